/*
 * Implements NativeText, the object behind native values that are text, and the shared behaviour
 * of NativeType. A NativeText gets its text when made or writes it from figures on first use, and
 * its rarer data sits in a separate Extra. A NativeType builds its name, operator, member and
 * description tables on first use, each behind its own once flag. Info draws on the other tables,
 * so a Declare method must not ask for Info or for the table it is filling: that would enter a
 * running call_once again.
 */
#include "Wendril.Core/Runtime/Natives/NativeType.h"

#include <unicode/uchar.h>

#include "Wendril.Core/Runtime/Natives/NativeMembers.h"
#include "Wendril.Core/Runtime/Natives/NativeOperators.h"
#include "Wendril.Core/Runtime/Natives/NativeTypeRegistry.h"
#include "Wendril.Core/Runtime/Values/TextHash.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {

// Holds what only some values need, so a plain one pays for a single null pointer. The once flag
// can't be copied or moved, which is why Extra stays in one place on the heap.
struct NativeText::Extra {
  std::u16string TypeName;
  std::map<std::u16string, Value> Parts;
  std::optional<std::u16string> Display;
  std::u16string ReadName;
  PartReader Reader = nullptr;
  std::once_flag ReadOnce;
  Value Read;
};

NativeText::NativeText(std::u16string type_name, std::u16string text,
                       std::map<std::u16string, Value> parts, std::optional<std::u16string> display)
    : HeapObject(ValueKind::Object),
      type_(NativeTypeRegistry::Get(type_name)),
      text_(std::move(text)) {
  // A registered type supplies its own name, so the given one is dropped. Otherwise the name is
  // kept in Extra, and ClassName relies on that: without a type_, extra_ is never null.
  if (type_) {
    SetNativeTag(type_->Index());
  } else {
    Extras().TypeName = std::move(type_name);
  }
  if (!parts.empty()) Extras().Parts = std::move(parts);
  if (display) Extras().Display = std::move(display);
}

// Creates Extra on first request, so call it only when there is something to store; readers test
// extra_ instead.
NativeText::Extra& NativeText::Extras() {
  if (!extra_) extra_ = std::make_unique<Extra>();
  return *extra_;
}

// The text stays empty until Written asks the writer for it. The type is kept as a pointer and
// must outlive the value.
NativeText::NativeText(const NativeType& type, NativeFigures figures, TextWriter writer)
    : HeapObject(ValueKind::Object), type_(&type), figures_(figures), writer_(writer) {
  SetNativeTag(type.Index());
}

NativeText::~NativeText() = default;

Value NativeText::Make(std::u16string type_name, std::u16string text,
                       std::map<std::u16string, Value> parts,
                       std::optional<std::u16string> display) {
  return Value::Object(MakeRef<NativeText>(std::move(type_name), std::move(text), std::move(parts),
                                           std::move(display)));
}

Value NativeText::MakeReading(std::u16string type_name, std::u16string text, std::u16string part,
                              PartReader reader) {
  auto made = MakeRef<NativeText>(std::move(type_name), std::move(text));
  // Both fields are set before the value is handed out, so Part can read them without a lock.
  made->Extras().ReadName = std::move(part);
  made->Extras().Reader = reader;
  return Value::Object(std::move(made));
}

Value NativeText::MakeFigured(const NativeType& type, NativeFigures figures, TextWriter writer) {
  auto* made = new NativeText(type, figures, writer);
  made->AdoptNew();
  return Value::Object(Ref<NativeText>::Adopt(made));
}

const std::u16string& NativeText::Written() const {
  // Without a writer the text was given at construction. With one, the first caller writes it and
  // others wait; if the writer throws, the flag stays unset and the next call tries again.
  if (writer_) std::call_once(written_once_, [this] { text_ = writer_(figures_); });
  return text_;
}

const std::optional<std::u16string>& NativeText::Display() const noexcept {
  // One shared empty optional lets this return a reference without creating an Extra.
  static const std::optional<std::u16string> none;
  return extra_ ? extra_->Display : none;
}

const INativeType* NativeText::OwnType() const { return Type(); }

const NativeText* NativeText::OfTypeSlow(const Value& value, const NativeType& type) {
  const Value& v = Values::Unwrap(value);
  // The tag comparison takes the place of a dynamic_cast, so the cast below holds only for types
  // whose values are NativeText objects.
  if (v.Kind() != ValueKind::Object || v.Object()->NativeTag() != type.Index()) return nullptr;
  return static_cast<const NativeText*>(v.Object());
}

std::u16string NativeText::TypeName() const { return std::u16string(ClassName()); }

std::u16string_view NativeText::ClassName() const {
  if (type_) return type_->KeptName();
  return extra_->TypeName;
}

const Value* NativeText::Part(std::u16string_view name) const {
  if (!extra_) return nullptr;
  // The part that is read on demand comes before the stored ones, so it wins if both have the
  // name.
  if (extra_->Reader && name == extra_->ReadName) {
    // Only MakeReading sets a Reader, and its values have their text from the start, so text_ can
    // be used directly. The result is kept in Extra, so the returned pointer lasts as long as the
    // object.
    std::call_once(extra_->ReadOnce, [this] { extra_->Read = extra_->Reader(text_); });
    return &extra_->Read;
  }
  auto it = extra_->Parts.find(std::u16string(name));
  return it == extra_->Parts.end() ? nullptr : &it->second;
}

bool NativeText::OwnEquals(const HeapObject& other) const {
  if (this == &other) return true;
  auto* o = dynamic_cast<const NativeText*>(&other);
  // Two values are equal when the type name and text match. Parts and display text don't count.
  return o && o->ClassName() == ClassName() && o->TextView() == TextView();
}

// Uses the same type name and text as OwnEquals, so equal values get equal hashes. A change to one
// of the two methods must be made in both.
std::size_t NativeText::OwnHash() const {
  return static_cast<std::size_t>(TextHash(ClassName()) * 31 + TextHash(TextView()));
}

// The kind alone says how to compare, so the function is null; callers must look at Kind before
// calling it. The other shared constants here work the same way.
const Equality& Equality::Text() {
  static const Equality e{u"text", nullptr};
  return e;
}
const Equality& Equality::Never() {
  static const Equality e{u"never", nullptr};
  return e;
}
const Iteration& Iteration::None() {
  static const Iteration i{std::nullopt, nullptr};
  return i;
}
const Ordering& Ordering::None() {
  static const Ordering o{u"none", nullptr};
  return o;
}
// NativeOperatorTable takes a Compare function only for the kind "value", so the null here never
// reaches its table of orders.
const Ordering& Ordering::TextOrder() {
  static const Ordering o{u"text", nullptr};
  return o;
}

NativeType::~NativeType() = default;

// Name() gives a new string each time. Keeping one copy lets ClassName return a view that lasts as
// long as the type.
const std::u16string& NativeType::KeptName() const {
  std::call_once(name_once_, [this] { name_ = Name(); });
  return name_;
}

const NativeOperators& NativeType::Operators() const {
  std::call_once(operators_once_, [this] {
    // The table is filled as a local and stored only when DeclareOperators returns. If a
    // declaration throws, operators_ stays null and the flag unset, so the next call declares
    // everything again.
    auto ops = std::make_unique<NativeOperators>(*this);
    DeclareOperators(*ops);
    operators_ = std::move(ops);
  });
  return *operators_;
}

const NativeMembers& NativeType::MemberTable() const {
  std::call_once(members_once_, [this] {
    auto members = std::make_unique<NativeMembers>(Name());
    DeclareMembers(*members);
    members_ = std::move(members);
  });
  return *members_;
}

const NativeListMembers& NativeType::ListMemberTable() const {
  // Has its own flag, apart from the one for members of single values, so either table can be
  // built without the other.
  std::call_once(list_members_once_, [this] {
    auto members = std::make_unique<NativeListMembers>(Name());
    DeclareListMembers(*members);
    list_members_ = std::move(members);
  });
  return *list_members_;
}

const Syntax::NativeTypeInfo& NativeType::Info() const {
  std::call_once(info_once_, [this] {
    auto info = std::make_unique<Syntax::NativeTypeInfo>();
    info->Name = Name();
    info->Description = Description();
    info->Example = Example();
    if (auto methods = StringMethods()) info->StringMethods = std::move(*methods);
    // Any form other than Handle and Slash is reported as "word".
    info->RawText = RawText() == RawTextForm::Handle  ? u"handle"
                    : RawText() == RawTextForm::Slash ? u"slash"
                                                      : u"word";
    info->Secret = Secret();
    info->IgnoresCase = IgnoresCase();
    info->TakesBareWords = TakesBareWords();
    info->HasLiteralForm = HasLiteralForm();
    info->Options = Options();
    info->JsonFormat = JsonFormat();
    info->Article = Article();
    // This may build the operator table while Info's flag is held, which works because the two
    // flags differ.
    const auto& ops = Operators();
    info->Operators = ops.Infos();
    info->Equality = GetEquality().Kind;
    info->Ordering = GetOrdering().Kind;
    // A type that can't be iterated has no item type and is reported with an empty string.
    info->Iteration = GetIteration().ItemType.value_or(u"");
    info->Falsy = ops.FalsySummary();
    info->Completions = Completions();
    for (const NativeMember& member : MemberTable().All()) {
      info->Members.push_back(
          {member.Name, member.Property, member.Parameters, member.Result, member.Summary});
    }
    const NativeListMembers& list = ListMemberTable();
    for (const NativeListMethodInfo& method : list.Methods()) {
      // The false is the property flag: a list entry is always a method.
      info->ListMembers.push_back(
          {method.Name, false, method.Parameters, method.Result, method.Summary});
    }
    for (const NativeListFilter& filter : list.Filters()) {
      info->ListFilters.push_back({filter.Name, filter.Summary});
    }
    info_ = std::move(info);
  });
  return *info_;
}

Value NativeType::Coerce(const Value& value) const {
  const Value& v = Values::Unwrap(value);
  std::u16string text;
  if (HeapObject* object = v.Object()) {
    // A value that already has this type is returned unwrapped as it is, without being parsed
    // again.
    if (IWObject* w = object->AsWObject(); w && w->TypeName() == Name()) return v;
  }
  // Numbers are written out as text and then parsed like any other input. For a type that doesn't
  // take numbers they fall through to Unset.
  if ((v.IsNumber() || v.Kind() == ValueKind::BigInt) && TakesNumbers()) {
    text = Values::ToStr(v);
  } else if (v.IsText()) {
    text = std::u16string(v.TextView());
  } else if (HeapObject* object = v.Object(); object && object->AsSemanticText()) {
    text = object->AsSemanticText()->Text();
  } else {
    return Value::Unset();
  }
  Value result;
  std::optional<std::u16string> problem;
  // The problem text is dropped, so a caller sees only Unset, whether the value was of the wrong
  // sort or its text didn't parse.
  if (!Parse(text, result, problem)) return Value::Unset();
  return result;
}

// The base version ignores the context and offers the type's completions with nothing added; a
// type that needs the context overrides it.
std::vector<NativeValueSuggestion> NativeType::Suggest(const NativeValueContext&) const {
  std::vector<NativeValueSuggestion> suggestions;
  for (auto& completion : Completions()) {
    suggestions.push_back({std::move(completion), std::nullopt, std::nullopt, false});
  }
  return suggestions;
}

// The result is a view into the caller's text, which must outlive it. Text that is all white space
// gives an empty view.
std::u16string_view NativeType::StripSpace(std::u16string_view text) {
  // White space is in the BMP, so code units suffice.
  while (!text.empty() && u_isUWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && u_isUWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::u16string NativeType::WithArticle() const {
  // An article the type gives itself comes first and skips the vowel rule below.
  if (auto article = Article()) return *article + u" " + Name();
  std::u16string name = Name();
  bool vowel = !name.empty() && std::u16string_view(u"aeiou").find(name[0]) != std::u16string::npos;
  // These two begin with a vowel letter but are spoken with a "y" sound, so the result is "a
  // uuid", while "ip" gives "an ip". Another such name needs its own Article or a place here.
  if (name == u"uuid" || name == u"url") vowel = false;
  return (vowel ? u"an " : u"a ") + name;
}

}  // namespace Wendril::Core
