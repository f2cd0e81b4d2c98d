/*
 * Sorts type names that hold | or . into unions and dotted names and turns them into declared type
 * values. Resolve sends a union to Union, which builds a UnionType or an EnumType, and sends the
 * rest to Fields, which hands over to the installed field resolver. The two resolvers are
 * process-wide function pointers in atomics: while they are null, Fields raises a Type error and
 * SafeResolve gives a null value. Canonical works on the text alone and calls neither of them.
 */
#include "Wendril.Core/Runtime/Types/DerivedTypes.h"

#include <atomic>

#include "Wendril.Core/Runtime/Types/DeclaredType.h"
#include "Wendril.Core/Runtime/Types/EnumType.h"
#include "Wendril.Core/Runtime/Types/TypeContext.h"
#include "Wendril.Core/Runtime/Types/TypeRef.h"
#include "Wendril.Core/Runtime/Types/UnionType.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Metadata/NativeTypes.h"
#include "Wendril.Syntax/Metadata/WType.h"
#include "Wendril.Syntax/Metadata/WordUnion.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/TopLevel.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Core {

using Syntax::Trimming::Trim;

namespace {

std::atomic<DerivedTypes::FieldResolver> field_resolver{nullptr};
std::atomic<DerivedTypes::TypeResolver> type_resolver{nullptr};

// Splits at each dot and keeps empty pieces: `Post.` gives `Post` and an empty segment, which
// Canonical refuses. There is at least one segment even for empty text, so Fields may call front()
// untested. The segments are views into `name` and must not outlive it.
std::vector<std::u16string_view> Segments(std::u16string_view name) {
  std::vector<std::u16string_view> segments;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = name.find(u'.', start);
    segments.push_back(name.substr(start, dot == std::u16string_view::npos ? dot : dot - start));
    if (dot == std::u16string_view::npos) break;
    start = dot + 1;
  }
  return segments;
}

Value Fields(const TypeRef& reference, const ITypeScope* scope, const ITypeModule* module) {
  // The pointer is loaded once, so the test and the call see the same resolver even if another
  // thread installs a different one in between.
  if (DerivedTypes::FieldResolver resolver = field_resolver.load(std::memory_order_acquire)) {
    return resolver(reference, scope, module);
  }
  // Without record types no name has fields.
  const TypeRef* named = reference.Base ? reference.Base.get() : &reference;
  // The message names only the part before the first dot, `Post` for `Post.title`; a reference
  // with a Base has its name there.
  const std::u16string head(Segments(named->Name).front());
  if (head == u"Self") {
    throw WendrilException(
        u"Self is only inside a model or type. Name the type instead: "
        u"Post.fields.",
        u"Type");
  }
  throw WendrilException(
      head + u" has no fields: .fields and .name work on a model or a type with fields.", u"Type");
}

}  // namespace

// A plain character search, so a | or . anywhere counts, even inside quotes or arguments. IsUnion
// is stricter and asks TopLevel::Parts for more than one part.
bool DerivedTypes::IsDerivedName(std::u16string_view name) {
  return name.find(u'|') != std::u16string_view::npos ||
         name.find(u'.') != std::u16string_view::npos;
}

bool DerivedTypes::IsUnion(std::u16string_view name) {
  return Syntax::TopLevel::Parts(name, u'|').size() > 1;
}

std::optional<std::u16string> DerivedTypes::Canonical(std::optional<std::u16string_view> given) {
  const std::u16string_view text = Trim(given.value_or(std::u16string_view()));
  if (text.empty()) return std::nullopt;
  if (IsUnion(text)) {
    std::u16string joined;
    bool first = true;
    for (const auto& part : Syntax::TopLevel::Parts(text, u'|')) {
      std::u16string member;
      if (auto word = Syntax::WordUnion::QuotedWord(part.Text)) {
        // Quoted words are written back in single quotes whichever quotes they came with, so both
        // spellings share one canonical text.
        member = u"'" + *word + u"'";
      } else {
        TypeRefPtr reference = TypeRef::Parse(Trim(part.Text));
        // One member that can't be parsed leaves the whole union without a canonical form.
        if (!reference) return std::nullopt;
        member = reference->ToString();
      }
      if (!first) joined += u"|";
      joined += member;
      first = false;
    }
    return joined;
  }
  const std::vector<std::u16string_view> segments = Segments(text);
  for (std::u16string_view segment : segments) {
    if (segment.empty()) return std::nullopt;
    // Each segment starts with a letter or underscore and goes on with identifier characters, so
    // `Post..title` and `1a` give none.
    if (!Syntax::CharClass::IsLetter(segment.front()) && segment.front() != u'_') {
      return std::nullopt;
    }
    for (char16_t c : segment) {
      if (!Syntax::CharClass::IsIdentifierChar(c)) return std::nullopt;
    }
  }
  // Only an undotted built-in name may change case: a native one keeps its text as given, the
  // others are lowered. Dotted and declared names keep their case.
  if (segments.size() == 1 && Syntax::WType::IsBuiltInName(text)) {
    if (Syntax::NativeTypes::Get(text)) return std::u16string(text);
    return Syntax::TextCase::ToLowerInvariant(text);
  }
  return std::u16string(text);
}

Value DerivedTypes::Resolve(const TypeRef& reference, const ITypeScope* scope,
                            const ITypeModule* module) {
  // A derived name with arguments sits in Base, as in `Post.title(max: 80)`. Fields gets the outer
  // reference, so the arguments reach the resolver.
  if (reference.Base && reference.Base->IsDerived()) {
    if (IsUnion(reference.Base->Name)) {
      throw WendrilException(reference.ToString() +
                                 u": a union takes no arguments. Put them on its members: "
                                 u"int(min: 1)|uuid.",
                             u"Type");
    }
    return Fields(reference, scope, module);
  }
  if (IsUnion(reference.Name)) return Union(reference.Name, scope, module);
  return Fields(reference, scope, module);
}

Value DerivedTypes::SafeResolve(const TypeRef& reference, const ITypeScope* scope,
                                const ITypeModule* module) {
  TypeResolver resolver = GetTypeResolver();
  if (!resolver) return Value();
  try {
    return resolver(reference, scope, module);
  } catch (const WendrilException&) {
    // Only script errors end as null; other exceptions pass on to the caller.
    return Value();
  }
}

bool DerivedTypes::IsTypeName(std::u16string_view name, const ITypeScope* scope) {
  Value value;
  if (!scope || !scope->TryGet(name, value) || !value.Object()) return false;
  HeapObject* object = value.Object();
  // A UnionType is turned down even if it is an IDeclaredType.
  return dynamic_cast<IDeclaredType*>(object) != nullptr && !dynamic_cast<UnionType*>(object);
}

Value DerivedTypes::Union(std::u16string_view text, const ITypeScope* scope,
                          const ITypeModule* module) {
  std::vector<TypeRefPtr> types;
  std::vector<std::u16string> words;
  for (const auto& part : Syntax::TopLevel::Parts(text, u'|')) {
    std::u16string_view member = Trim(part.Text);
    // The size test keeps out a lone quote character, whose front and back are the same and for
    // which size() - 2 would wrap round. Quoted text is a word even when it spells a type, such as
    // 'int'.
    if (!member.empty() && (member.front() == u'\'' || member.front() == u'"') &&
        member.size() >= 2 && member.back() == member.front()) {
      words.emplace_back(member.substr(1, member.size() - 2));
      continue;
    }
    TypeRefPtr reference = TypeRef::Parse(member);
    if (!reference) {
      words.emplace_back(member);
      continue;
    }
    // A member with rule arguments or an item type is a type whatever its name.
    if (reference->ListDepth > 0 || reference->Optional || reference->Options ||
        reference->SetItem || reference->IsBuiltIn() || reference->IsDerived() ||
        IsTypeName(reference->Name, scope)) {
      types.push_back(reference);
    } else {
      words.push_back(reference->Name);
    }
  }
  // One type among the members is enough: `int|auto` becomes a UnionType with `int` as a type and,
  // when `auto` names no type, `auto` as a word.
  if (!types.empty()) {
    return Value::Object(MakeRef<UnionType>(std::u16string(text), std::move(types),
                                            std::move(words), scope, module));
  }
  Ref<EnumType> words_enum = MakeRef<EnumType>(std::u16string(text), words);
  // Without this noun the enum's messages would say `must be a asc|desc`, since its name is the
  // whole union text; now they say `must be one of these words: asc, desc`.
  words_enum->SetNoun(u"one of these words");
  return Value::Object(words_enum);
}

std::u16string DerivedTypes::Or(const std::vector<std::u16string>& texts) {
  if (texts.empty()) return {};
  if (texts.size() == 1) return texts.front();
  std::u16string out;
  // Stops before the last text: for int, uuid and string the loop gives `int, uuid` and the return
  // adds ` or string`.
  for (std::size_t i = 0; i + 1 < texts.size(); ++i) out += (i ? u", " : u"") + texts[i];
  return out + u" or " + texts.back();
}

void DerivedTypes::SetFieldResolver(FieldResolver resolver) noexcept {
  // Pairs with the acquire load in Fields, so a thread that sees the pointer also sees what was
  // written before it was installed.
  field_resolver.store(resolver, std::memory_order_release);
}

void DerivedTypes::SetTypeResolver(TypeResolver resolver) noexcept {
  type_resolver.store(resolver, std::memory_order_release);
}

DerivedTypes::TypeResolver DerivedTypes::GetTypeResolver() noexcept {
  return type_resolver.load(std::memory_order_acquire);
}

}  // namespace Wendril::Core
