/*
 * Turns type texts into TypeRef objects, and those into names, refined types and derived types for
 * a given scope. Parse answers from a process-wide table and otherwise calls ParseText, which
 * reads the head and then applies the suffixes from left to right, each step wrapping or copying
 * the result before it. Since parsed references are shared through that table, ListOf, Item and
 * WithOptional return copies instead of changing the object. Refined and Derived build the runtime
 * type on first use and remember the latest one with its scope, while ToString writes a reference
 * back as type text.
 */
#include "Wendril.Core/Runtime/Types/TypeRef.h"

#include <optional>

#include "Wendril.Core/Runtime/Types/BoundedCache.h"
#include "Wendril.Core/Runtime/Types/DerivedTypes.h"
#include "Wendril.Core/Runtime/Types/RefinedType.h"
#include "Wendril.Core/Runtime/Types/TypeContext.h"
#include "Wendril.Core/Runtime/Types/TypeDefaults.h"
#include "Wendril.Core/Runtime/Values/TextHash.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Metadata/NativeTypes.h"
#include "Wendril.Syntax/Metadata/WType.h"
#include "Wendril.Syntax/Text/TopLevel.h"
#include "Wendril.Syntax/Text/Trimming.h"
#include "Wendril.Syntax/Text/TypeText.h"

namespace Wendril::Core {

using Syntax::Trimming::Trim;

// Scope and type are published together as one immutable object, so a reader can't pair the type
// with the wrong scope.
struct TypeRef::RefinedCache {
  const ITypeScope* Scope;
  Ref<RefinedType> Type;
};

struct TypeRef::DerivedCache {
  const ITypeScope* Scope;
  Value Type;
};

namespace {

// Type texts are parsed wherever typed values are made or checked, so one
// process-wide table answers repeats; 4,096 entries bound it, and the texts
// in use stay when a script floods it with new ones.
constexpr std::size_t kParseCacheLimit = 4096;

// A parse counts only while the native type registry's version is the one
// it was made under: a text read before a package registers a type is read
// again after.
struct CachedParse {
  // Null when the text isn't a type; failures are kept too, so a bad text isn't parsed again under
  // the same version.
  TypeRefPtr Result;
  std::int32_t Version;
};

// Type texts come from scripts: hashed under the process seed, so that no
// script can choose texts that collide. Looks a view up without a copy.
struct SeededTextHash {
  using is_transparent = void;
  std::size_t operator()(std::u16string_view text) const noexcept {
    return static_cast<std::size_t>(TextHash(text));
  }
};

using ParseCache = BoundedCache<std::u16string, CachedParse, SeededTextHash>;

ParseCache& Cache() {
  static ParseCache cache(kParseCacheLimit);
  return cache;
}

RefinedType* AsRefined(const Value& value) {
  HeapObject* object = value.Object();
  return object ? dynamic_cast<RefinedType*>(object) : nullptr;
}

}  // namespace

// Copies everything except the two remembered types and SkipsDefaults. A copy is usually about to
// get another depth or optional mark, so it resolves its types anew; Base and SetItem are shared,
// not cloned.
TypeRef::TypeRef(const TypeRef& other)
    : std::enable_shared_from_this<TypeRef>(other),
      Name(other.Name),
      Declared(other.Declared),
      Base(other.Base),
      SetItem(other.SetItem),
      Options(other.Options),
      OptionsText(other.OptionsText),
      ListDepth(other.ListDepth),
      Optional(other.Optional) {}

TypeRefPtr TypeRef::Named(std::u16string name, std::int32_t list_depth, bool optional) {
  auto made = std::make_shared<TypeRef>();
  made->Name = std::move(name);
  made->ListDepth = list_depth;
  made->Optional = optional;
  return made;
}

TypeRefPtr TypeRef::To(Value declared, std::u16string name) {
  auto made = std::make_shared<TypeRef>();
  made->Name = std::move(name);
  made->Declared = std::move(declared);
  return made;
}

// The name alone isn't enough: WithArgs gives int(min: 1) the name int as well, and the Options
// test tells the two apart. List depth plays no part, so int[] passes too.
bool TypeRef::IsBuiltIn() const {
  return Declared.IsNull() && !Options && Syntax::WType::IsBuiltInName(Name);
}

bool TypeRef::IsDerived() const {
  for (const TypeRef* r = this; r; r = r->Base.get()) {
    if (!r->Declared.IsNull()) return false;
    if (DerivedTypes::IsDerivedName(r->Name)) return true;
  }
  return false;
}

// Takes off one list level and the optional mark: int[][]? gives int[]. At depth 0 the depth stays
// 0.
TypeRefPtr TypeRef::Item() const {
  auto copy = std::make_shared<TypeRef>(*this);
  copy->ListDepth = ListDepth > 0 ? ListDepth - 1 : 0;
  copy->Optional = false;
  return copy;
}

// Returns this very object when nothing changes, so it must already be owned by a shared pointer,
// or shared_from_this throws.
TypeRefPtr TypeRef::WithOptional(bool optional) const {
  if (Optional == optional) return shared_from_this();
  auto copy = std::make_shared<TypeRef>(*this);
  copy->Optional = optional;
  return copy;
}

TypeRefPtr TypeRef::ListOf() const {
  auto copy = std::make_shared<TypeRef>(*this);
  copy->ListDepth = ListDepth + 1;
  // The mark belongs to the whole type, so the list of int? is int[] and the items' mark is
  // dropped.
  copy->Optional = false;
  return copy;
}

// Used by Refined once it has merged the project's defaults into its own rules, so that the base
// is marked as not needing them again.
TypeRefPtr TypeRef::WithoutDefaults() const {
  auto copy = std::make_shared<TypeRef>(*this);
  copy->ListDepth = ListDepth;
  copy->Optional = Optional;
  copy->SkipsDefaults = true;
  return copy;
}

TypeRefPtr TypeRef::Any(bool optional) {
  static const TypeRefPtr plain = Named(u"any");
  static const TypeRefPtr maybe = Named(u"any", 0, true);
  return optional ? maybe : plain;
}

TypeRefPtr TypeRef::WithArgs(const TypeRefPtr& base, Ref<MapObject> options,
                             std::u16string_view options_text) {
  auto made = std::make_shared<TypeRef>();
  made->Name = base->Name;
  // The base keeps its own list depth while the new reference starts at 0: int[](min: 1) is a
  // refinement of a list, not a list of refined ints.
  made->Base = base;
  made->Options = std::move(options);
  made->OptionsText = std::u16string(Trim(options_text));
  return made;
}

Ref<MapObject> TypeRef::ParseArgs(std::u16string_view inside) {
  using namespace Syntax;
  // Braces make the options readable as a map literal: min: 1, max: 5 becomes {min: 1, max: 5}. A
  // parse error or a value that isn't plain makes the whole result null.
  const std::u16string text = u"{" + std::u16string(inside) + u"}";
  ParseResult parse = ExpressionParser::ParseExpression(text);
  if (!parse.Errors.empty() || !parse.Root()) return nullptr;
  const auto* map = parse.Root()->As<MapNode>();
  if (!map) return nullptr;
  Ref<MapObject> options = MapObject::Make();
  for (const MapEntryPtr& entry : map->Entries) {
    if (!entry->Value) return nullptr;
    // Only rates may hold a map, one level deep and with plain values; a repeated key inside it
    // rejects all the options.
    if (entry->Key == u"rates") {
      if (const auto* rates = entry->Value->As<MapNode>()) {
        Ref<MapObject> nested = MapObject::Make();
        for (const MapEntryPtr& rate : rates->Entries) {
          auto plain = TypeRules::PlainValue(rate->Value);
          if (!plain || nested->Contains(rate->Key)) return nullptr;
          nested->Set(rate->Key, std::move(*plain));
        }
        options->Set(entry->Key, Value::Object(nested));
        continue;
      }
    }
    auto plain = TypeRules::PlainValue(entry->Value);
    if (!plain) return nullptr;
    options->Set(entry->Key, std::move(*plain));
  }
  return options;
}

// Runs before any parsing, because ParseText calls itself through Parse for groups and set items.
// Brackets inside quotes don't count, and exactly kMaxNesting levels still pass.
bool TypeRef::NestsTooDeeply(std::u16string_view text) {
  std::int32_t depth = 0;
  std::int32_t lists = 0;
  char16_t quote = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (quote) {
      if (c == u'\\') {
        // Skips the escaped character, so an escaped quote doesn't end the string.
        ++i;
      } else if (c == quote) {
        quote = 0;
      }
      continue;
    }
    // An empty pair adds a list level without nesting, so runs of them have their own count:
    // int[][][] reaches 3.
    if (c == u'[' && i + 1 < text.size() && text[i + 1] == u']') {
      if (++lists > kMaxNesting) return true;
      ++i;
      continue;
    }
    // Question marks and spaces don't break a run, so int[]? [] still counts 2.
    if (c != u'?' && c != u' ') lists = 0;
    if (c == u'\'' || c == u'"') {
      quote = c;
    } else if (c == u'(' || c == u'[' || c == u'{') {
      // The kinds of bracket aren't told apart, and the count never drops below zero. Otherwise
      // closing brackets at the start would give later opening ones extra room.
      if (++depth > kMaxNesting) return true;
    } else if ((c == u')' || c == u']' || c == u'}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

TypeRefPtr TypeRef::ParseText(std::optional<std::u16string_view> given) {
  const std::u16string_view text = Trim(given.value_or(std::u16string_view()));
  if (text.empty() || NestsTooDeeply(text)) return nullptr;
  if (DerivedTypes::IsUnion(text)) {
    auto canonical = DerivedTypes::Canonical(text);
    if (!canonical) return nullptr;
    return Named(std::move(*canonical));
  }
  std::optional<Syntax::TypeText> read = Syntax::TypeText::Read(text);
  if (!read) return nullptr;
  std::u16string head = read->Head;
  if (read->IsGroup()) {
    std::u16string inside(Trim(std::u16string_view(head).substr(1, head.size() - 2)));
    // A group with nothing after it but an optional mark may hold a complete type. For (int[])?
    // the inside parses to a list, and WithOptional makes int[]? from a copy, leaving the shared
    // int[] unchanged.
    if (!DerivedTypes::IsUnion(inside) && read->Suffixes.empty()) {
      TypeRefPtr single = Parse(inside);
      if (single && (single->ListDepth > 0 || single->Optional)) {
        return read->Optional ? single->WithOptional(true) : single;
      }
    }
    head = std::move(inside);
  }
  auto name = DerivedTypes::Canonical(head);
  if (!name) return nullptr;
  TypeRefPtr result = Named(std::move(*name));
  // Order matters: int(min: 1)[] is a list of refined ints, while int[](min: 1) puts the rule on
  // the list.
  for (const std::u16string& suffix : read->Suffixes) {
    if (suffix == u"[]") {
      result = result->ListOf();
      continue;
    }
    if (suffix.size() < 2 || suffix.front() != u'(' || suffix.back() != u')') return nullptr;
    const std::u16string_view inside = std::u16string_view(suffix).substr(1, suffix.size() - 2);
    // The first bracket after a bare set names its item type; once SetItem is filled, a further
    // bracket is read as options.
    if (result->Name == u"set" && result->ListDepth == 0 && !result->SetItem && !result->Options) {
      auto item_text = Syntax::TypeText::SetItemInside(inside);
      if (!item_text) return nullptr;
      TypeRefPtr item = Parse(*item_text);
      if (!item) return nullptr;
      auto set = std::make_shared<TypeRef>();
      set->Name = u"set";
      set->SetItem = std::move(item);
      result = std::move(set);
      continue;
    }
    Ref<MapObject> options = ParseArgs(inside);
    if (!options) return nullptr;
    result = WithArgs(result, std::move(options), inside);
  }
  // Applied last, because ListOf and WithArgs don't carry the mark over.
  if (read->Optional) result = result->WithOptional(true);
  return result;
}

TypeRefPtr TypeRef::Parse(std::optional<std::u16string_view> given) {
  const std::u16string_view key = given.value_or(std::u16string_view());
  // Read before parsing: if a type is registered meanwhile, the entry keeps the older version and
  // the next lookup parses again.
  const std::int32_t version = Syntax::NativeTypes::Version();
  ParseCache& cache = Cache();
  if (std::optional<CachedParse> found = cache.Find(key); found && found->Version == version) {
    return found->Result;
  }
  TypeRefPtr result = ParseText(key);
  cache.Put(std::u16string(key), CachedParse{result, version});
  return result;
}

std::size_t TypeRef::CacheSize() { return Cache().Size(); }

// Follows bases and declared names down to the type they rest on. A list depth at any step ends
// the walk with "list", and a name that leads to no refined type is returned as it stands.
std::u16string TypeRef::Root(const ITypeScope* scope) const {
  const TypeRef* reference = this;
  const ITypeScope* in = scope;
  // Keeps the refined type whose base is being walked alive.
  Ref<RefinedType> holder;
  // A refined type's chain is finite, but a scope may name a type after
  // itself; the bound stops such a loop.
  for (int steps = 0; steps < 1000; ++steps) {
    if (reference->ListDepth > 0) return u"list";
    if (reference->Base) {
      reference = reference->Base.get();
      continue;
    }
    if (reference->IsBuiltIn()) return reference->Name;
    Value declared = reference->Declared;
    if (declared.IsNull()) {
      if (reference->IsDerived()) {
        declared = reference->TryDerived(in);
      } else if (in) {
        in->TryGet(reference->Name, declared);
      }
    }
    RefinedType* refined = AsRefined(declared);
    if (!refined || !refined->Base) return reference->Name;
    // The holder must take over before declared goes out of scope at the end of this pass, since
    // reference then points into the refined type. Names in its base are looked up in the scope
    // that type was made with.
    holder = Ref<RefinedType>(refined);
    reference = refined->Base.get();
    in = refined->Scope;
  }
  return reference->Name;
}

std::u16string TypeRef::RuntimeName(const ITypeScope* scope) const {
  std::u16string root;
  if (ListDepth == 0 && !Optional) {
    root = Root(scope);
  } else {
    // Root answers "list" for any depth above 0, so a copy without it finds the item's root, and
    // the brackets are added back below: int[][] gives int, then number, then number[][].
    auto copy = std::make_shared<TypeRef>(*this);
    copy->ListDepth = 0;
    copy->Optional = false;
    root = copy->Root(scope);
  }
  if (root == u"int" || root == u"float" || root == u"port") {
    root = u"number";
  } else if (root == u"text") {
    root = u"string";
  } else if (root == u"list") {
    // Reached when the list lies in a base, as in int[](min: 1), where the item type isn't carried
    // along.
    root = u"any[]";
  }
  for (std::int32_t i = 0; i < ListDepth; ++i) root += u"[]";
  return root;
}

Ref<RefinedType> TypeRef::Refined(const ITypeScope* scope, const ITypeModule* module) const {
  if (auto cached = refined_.load(); cached && cached->Scope == scope) return cached->Type;
  TypeRules::OptionList options;
  if (Options) {
    for (const MapObject::Entry& entry : Options->Snapshot()) {
      options.emplace_back(std::u16string(entry.Key.TextView()), entry.Item);
    }
  }
  std::u16string problem;
  TypeRulesPtr rules = TypeRules::FromOptions(options, problem);
  if (!rules) throw WendrilException(ToString() + u": " + problem, u"Type");
  TypeRefPtr base = Base;
  // A built-in base is where the project's type defaults come in; they are combined with the
  // options written here.
  if (base && base->IsBuiltIn()) {
    rules = TypeRules::Over(rules, TypeDefaults::For(module, base->Name));
    base = base->WithoutDefaults();
  }
  const std::u16string name = ToItemString();
  auto type = MakeRef<RefinedType>(name, base, rules, std::nullopt, scope, module, nullptr);
  if (auto message = type->Rules->ProblemFor(type->Root(), name)) {
    throw WendrilException(*message, u"Type");
  }
  // Stored only after the rules have passed, so a type with a problem throws on each call. Another
  // scope replaces the remembered type.
  refined_.store(std::make_shared<const RefinedCache>(RefinedCache{scope, type}));
  return type;
}

Value TypeRef::Derived(const ITypeScope* scope, const ITypeModule* module) const {
  if (auto cached = derived_.load(); cached && cached->Scope == scope) return cached->Type;
  Value type = DerivedTypes::Resolve(*this, scope, module);
  derived_.store(std::make_shared<const DerivedCache>(DerivedCache{scope, type}));
  return type;
}

// Resolves without a module and doesn't remember the result; with no scope the value is null, and
// Root falls back to the name.
Value TypeRef::TryDerived(const ITypeScope* scope) const {
  if (!scope) return Value();
  return DerivedTypes::SafeResolve(*this, scope, nullptr);
}

std::u16string TypeRef::ToItemString() const {
  if (SetItem) return u"set(of: " + SetItem->ToString() + u")";
  if (!Options) return Name;
  // The base brings its own brackets and options along, so refinements stack: int(min: 1) with
  // max: 5 on top reads int(min: 1)(max: 5).
  std::u16string base = Base ? Base->ToString() : Name;
  // A union written bare before the bracket would read back as a union
  // whose last member has the options, so it keeps its own brackets.
  if (DerivedTypes::IsUnion(base) && base.front() != u'(') base = u"(" + base + u")";
  return base + u"(" + OptionsText.value_or(u"") + u")";
}

std::u16string TypeRef::ToString() const {
  std::u16string text = ToItemString();
  // An optional union is bracketed too: draft|live? would read back as a
  // union whose last member is optional.
  if ((ListDepth > 0 || Optional) && !Options && !SetItem && DerivedTypes::IsUnion(Name)) {
    text = u"(" + Name + u")";
  }
  // List brackets come before the optional mark, the order ParseText reads them in: draft|live at
  // depth 1 and optional gives (draft|live)[]?.
  for (std::int32_t i = 0; i < ListDepth; ++i) text += u"[]";
  if (Optional) text += u"?";
  return text;
}

}  // namespace Wendril::Core
