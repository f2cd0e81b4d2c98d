// The declarations of Shapes: reading a `type` element (from either script
// form) into a record type or a refined type, and resolving type names to
// the declared types that scopes hold.
#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <unordered_set>

#include "Wendril.Core/Runtime/Shapes/Neighbours.h"
#include "Wendril.Core/Runtime/Shapes/RecordType.h"
#include "Wendril.Core/Runtime/Shapes/SampleTypes.h"
#include "Wendril.Core/Runtime/Shapes/ShapeMapper.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Shapes/TypeScope.h"
#include "Wendril.Core/Runtime/Types/DerivedTypes.h"
#include "Wendril.Core/Runtime/Types/EnumType.h"
#include "Wendril.Core/Runtime/Types/RefinedType.h"
#include "Wendril.Core/Runtime/Types/UnionType.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Syntax/Code/ComponentScript.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Metadata/CodeArguments.h"
#include "Wendril.Syntax/Metadata/MaskContract.h"
#include "Wendril.Syntax/Metadata/NativeTypes.h"
#include "Wendril.Syntax/Metadata/OldSpellings.h"
#include "Wendril.Syntax/Metadata/TypeOptions.h"
#include "Wendril.Syntax/Metadata/WType.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/FlagText.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/TopLevel.h"
#include "Wendril.Syntax/Text/Trimming.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {

using Syntax::Trimming::Trim;

namespace {

constexpr std::u16string_view kQuote = u"\"";

// Null until SetElementSurfaces stores a lookup. It is stored with release and loaded with
// acquire, so a reader on another thread also sees what was set up before the store.
std::atomic<Shapes::ElementSurface> element_surface{nullptr};

void CheckFieldName(const DeclarationRun& run, const std::u16string& name,
                    std::optional<std::u16string_view> at) {
  // Must come first, since the test below reads name[0].
  if (name.empty()) {
    throw run.Error(u"A field needs a name, such as login or avatar_url?.", at, u"Syntax");
  }
  // The start has to be a letter or underscore and the rest may add the digits 0 to 9. So
  // avatar_url passes, while 2fa and first-name fail and are pointed to from=, which can read such
  // keys under another name.
  bool good = Syntax::CharClass::IsLetter(name[0]) || name[0] == u'_';
  for (char16_t c : name)
    good = good && (Syntax::CharClass::IsLetter(c) || (c >= u'0' && c <= u'9') || c == u'_');
  if (!good) {
    throw run.Error(u"'" + name +
                        u"' can't be a field name: use letters, digits and _, starting with a "
                        u"letter. To read a key like '" +
                        name + u"', use <field name=" + std::u16string(kQuote) + u"..." +
                        std::u16string(kQuote) + u" from=" + std::u16string(kQuote) + name +
                        std::u16string(kQuote) + u" />.",
                    at, u"Syntax");
  }
}

TypeRefPtr ParseFieldType(const DeclarationRun& run, std::u16string_view text,
                          const std::u16string& name, std::optional<std::u16string_view> at) {
  // A field written without a type accepts any value, so blank text isn't an error here. Past this
  // line a null from Parse always ends in a throw, and callers get a usable type.
  if (Trim(text).empty()) return TypeRef::Any(false);
  TypeRefPtr type = TypeRef::Parse(Trim(text));
  if (!type && TypeRef::NestsTooDeeply(text)) {
    throw run.Error(u"The type of the field '" + name +
                        u"' nests too deeply to read: brackets and list levels go at most 128 "
                        u"deep.",
                    at, u"Syntax");
  }
  if (!type) {
    throw run.Error(u"'" + std::u16string(Trim(text)) + u"' isn't a type for the field '" + name +
                        u"'. Write a name such as string, int or User, with [] for a list and ? "
                        u"to allow null.",
                    at, u"Syntax");
  }
  return type;
}

// A name with "?" on its end makes the field optional.
bool TakeOptional(std::u16string& name) {
  if (name.empty() || name.back() != u'?') return false;
  name.pop_back();
  name = std::u16string(Trim(name));
  return true;
}

// Reads one piece of the fields attribute by cutting the default off first and the type second.
// "size: int = 3" splits at "=" into "size: int" and "3", then at ":" into the name size and the
// type int.
FieldPtr ParseInlineField(const DeclarationRun& run, std::u16string_view piece) {
  std::u16string rest(piece);
  std::optional<std::u16string> default_text;
  // The first "=" is the divider, so a default may itself contain "=" or ":". Looking for the
  // colon first could cut inside a default such as a map.
  std::size_t equals = rest.find(u'=');
  if (equals != std::u16string::npos) {
    std::u16string before(Trim(std::u16string_view(rest).substr(0, equals)));
    std::u16string after = rest.substr(equals + 1);
    // Parsed just to find errors at load time; the field keeps the text of the default, not this
    // parse.
    auto parse = Syntax::ExpressionParser::ParseExpression(std::u16string_view(after));
    if (!parse.Errors.empty()) {
      throw run.Error(u"The default of '" + before + u"' isn't a valid expression: " +
                          parse.Errors.front().Message(),
                      u"fields", u"Syntax");
    }
    default_text = std::u16string(Trim(after));
    rest = before;
  }
  std::u16string name = rest;
  std::u16string type_text;
  std::size_t colon = rest.find(u':');
  if (colon != std::u16string::npos) {
    type_text = std::u16string(Trim(std::u16string_view(rest).substr(colon + 1)));
    name = std::u16string(Trim(std::u16string_view(rest).substr(0, colon)));
  }
  // Has to run before TakeOptional, which removes the "?" that this check looks at.
  if (run.IsCode) {
    if (auto message = Syntax::OldSpellings::OptionalIsOnName(name, type_text, true))
      throw run.Error(*message, u"fields", u"Syntax");
  }
  bool optional = TakeOptional(name);
  CheckFieldName(run, name, u"fields");
  TypeRefPtr type = ParseFieldType(run, type_text, name, u"fields");
  // Without a from, the field is read from the key that has its own name, so the path is a single
  // segment.
  return std::make_shared<FieldDefinition>(name, type, std::nullopt,
                                           FromPath{PathSegment{name, 0, false}}, default_text,
                                           std::nullopt, std::nullopt, optional);
}

FieldPtr ParseFieldElement(const DeclarationRun& run, const Syntax::MarkupElement& element) {
  // Attributes and errors go through this copy, which is tied to the field's element, so a message
  // points at the field and not at the whole type. Scope and module are still taken from run.
  DeclarationRun at = run.For(&element);
  std::u16string name(Trim(at.Raw(u"name").value_or(u"")));
  std::u16string type_text(Trim(at.Raw(u"type").value_or(u"")));
  if (run.IsCode) {
    if (auto message = Syntax::OldSpellings::OptionalIsOnName(name, type_text, true))
      throw at.Error(*message, std::nullopt, u"Syntax");
  }
  bool optional = TakeOptional(name);
  CheckFieldName(at, name, std::nullopt);
  TypeRefPtr type = ParseFieldType(at, type_text, name, std::nullopt);
  std::optional<std::u16string> from;
  std::optional<FromPath> path;
  if (auto written = at.Raw(u"from")) {
    // The written text is kept beside the parsed path. An empty from later means that none was
    // written, which the check on computed fields depends on.
    from = std::u16string(Trim(*written));
    path = FieldDefinition::ParsePath(*from);
    if (!path) {
      throw at.Error(u"from=" + std::u16string(kQuote) + *from + std::u16string(kQuote) +
                         u" on the field '" + name +
                         u"' isn't a path. Write keys joined by dots, with [0] for a list item: "
                         u"owner.login, items[0].name.",
                     std::nullopt, u"Syntax");
    }
  } else {
    path = FromPath{PathSegment{name, 0, false}};
  }
  // Can only switch optional on: a name with "?" stays optional even when the attribute says
  // false.
  if (Syntax::FlagText::Read(at.Raw(u"optional")).value_or(false)) optional = true;
  std::optional<std::u16string> computed = at.Raw(u"value");
  std::optional<std::u16string> default_text = at.Raw(u"default");
  // Tests from and not path, because path is filled for every field, also when no from was
  // written.
  if (computed && (from || default_text)) {
    throw at.Error(u"The field '" + name +
                       u"' has a value, so it is worked out rather than read: it can't also have "
                       u"from or default.",
                   std::nullopt, u"Syntax");
  }
  // Checked here so a bad expression stops the load at its field, not the
  // first construction at a place inside the attribute's text.
  for (const auto& [text, what] : {std::pair{&default_text, u"default"}, {&computed, u"value"}}) {
    if (!*text) continue;
    auto parse = Syntax::ExpressionParser::ParseExpression(std::u16string_view(**text));
    if (!parse.Errors.empty()) {
      throw at.Error(u"The " + std::u16string(what) + u" of '" + name +
                         u"' isn't a valid expression: " + parse.Errors.front().Message(),
                     std::nullopt, u"Syntax");
    }
  }
  TypeRulesPtr rules = TypeRules::Read(at);
  // Rules on a field turn its type into an unnamed layer: a refined type that bears the name of
  // the type it wraps. With no options read, the type is left alone.
  if (rules && rules->Options->Count() > 0) {
    // Null is taken off before wrapping and put back on the reference. For string? the layer is
    // made from string, is called "string", and the field's type becomes that layer with "?"
    // again.
    TypeRefPtr plain = type->WithOptional(false);
    std::u16string refined_name = plain->ToString();
    auto refined = MakeRef<RefinedType>(refined_name, plain, rules, std::nullopt, run.Scope,
                                        run.ModuleRef, nullptr);
    // Asked of the root type, the one at the bottom of the chain, so a rule that doesn't suit it
    // is refused at the field when the type loads.
    if (auto problem = rules->ProblemFor(refined->Root(), u"the field '" + name + u"'"))
      throw at.Error(*problem, std::nullopt, u"Syntax");
    type = TypeRef::To(Value::Object(refined), refined_name)->WithOptional(type->Optional);
  }
  auto field = std::make_shared<FieldDefinition>(name, type, from, path, default_text, computed,
                                                 at.Raw(u"description"), optional);
  field->Private = Syntax::FlagText::Read(at.Raw(u"private")).value_or(false);
  return field;
}

// What a reference is made from at heart: options stand for their base, and a
// refined type named as its own base steps down to it; the text without "?".
std::u16string BaseName(const TypeRef& given) {
  TypeRefPtr type = given.Options && given.Base ? given.Base->WithOptional(given.Optional)
                                                : given.WithOptional(given.Optional);
  // Walks down through layers that share their base's name, as ParseFieldElement makes them for
  // rules on a field. A string field with rules gives "string", but a declared Email made from
  // string stops at once and gives "Email". The bound of 64 steps keeps the walk finite.
  for (int guard = 0; guard < 64; ++guard) {
    auto* refined = dynamic_cast<RefinedType*>(type->Declared.Object());
    if (!refined || !refined->Base ||
        refined->TypeNameText != refined->Base->WithOptional(false)->ToString())
      break;
    type = refined->Base->WithOptional(type->Optional);
  }
  return type->WithOptional(false)->ToString();
}

// Tells whether a field declared again may replace the inherited one. List depths must match; then
// the same base is enough, or a refined type whose chain of bases reaches the old type, or a
// record that is a kind of the old record. With string before, an Email made from string passes
// and int doesn't.
bool Narrows(const TypeRef& given, const TypeRef& old, const ITypeScope* scope) {
  if (given.ListDepth != old.ListDepth) return false;
  std::u16string target = BaseName(old);
  if (BaseName(given) == target || given.WithOptional(false)->ToString() == target) return true;
  Value found = given.Declared;
  // Fills found from the scope when the reference has just a name. Built-ins are left out, as they
  // have no declaration to find.
  if (!found.IsHeap() && !given.IsBuiltIn()) IsHeld(scope, given.Name, found);
  // A name the scope doesn't hold is let through. A built-in that gets this far has another base
  // than the old type, so it fails.
  if (!found.IsHeap()) return !given.IsBuiltIn();
  // Goes one step down and asks again, so a type made from a type made from string still counts as
  // a string.
  if (auto* refined = dynamic_cast<RefinedType*>(found.Object()))
    return refined->Base && Narrows(*refined->Base, old, scope);
  if (RecordType* record = AsRecordType(found)) {
    auto* wanted = Held<RecordType>(scope, target);
    return wanted ? record->IsA(*wanted) : true;
  }
  return false;
}

}  // namespace

// Takes the lookup that AddFields uses to find the surface of a component's render method. It must
// be set before such types are declared, because it is loaded while their body is read.
void Shapes::SetElementSurfaces(ElementSurface lookup) noexcept {
  element_surface.store(lookup, std::memory_order_release);
}

Shapes::ElementSurface Shapes::ElementSurfaces() noexcept {
  return element_surface.load(std::memory_order_acquire);
}

namespace {

WendrilException Placed(WendrilException error, const Syntax::MarkupElement* element,
                        std::optional<std::u16string_view> attribute) {
  // Without an element there is no place to point at, so the error goes back with no offset set.
  if (!element) return error;
  const Syntax::MarkupAttribute* at = attribute ? element->GetAttribute(*attribute) : nullptr;
  // Points at the start of the attribute's value when the attribute was written with one, and
  // otherwise at the element's name. So an error may name an attribute that is missing and still
  // land in the right element.
  error.SetOffset(at && at->Value ? at->Value->OffsetAt(0) : element->NameSpan.Start);
  return error;
}

}  // namespace

WendrilException DeclarationRun::Error(std::u16string message,
                                       std::optional<std::u16string_view> attribute,
                                       std::u16string_view type) const {
  // Messages are written in the XML form; their code-form wording is derived.
  return Placed(WendrilException(Syntax::Wording::Prose(message), type), Node, attribute);
}

WendrilException DeclarationRun::Error(const Syntax::MarkupElement& element,
                                       const Syntax::Wording& message,
                                       std::optional<std::u16string_view> attribute,
                                       std::u16string_view type) const {
  return Placed(WendrilException(message, type), &element, attribute);
}

WendrilException DeclarationRun::Located(const WendrilException& error, std::int32_t offset) const {
  // Works on a copy, so the error passed in keeps its own offset.
  WendrilException located = error;
  located.SetOffset(offset);
  return located;
}

// A missing attribute gives nullopt and an empty one gives empty text, and callers rely on the
// difference. The text is copied, so the result doesn't depend on the markup staying alive.
std::optional<std::u16string> DeclarationRun::Raw(std::u16string_view attribute) const {
  if (!Node) return std::nullopt;
  const std::u16string_view* value = Node->GetAttributeValue(attribute);
  return value ? std::optional<std::u16string>(*value) : std::nullopt;
}

namespace {

// Builds a type made from one base by adding rules and methods, with no fields of its own. Declare
// calls it only after IsRefinable has accepted base_text, and the parsed base is used on that
// ground.
Value DeclareRefined(const DeclarationRun& run, const std::u16string& name,
                     const std::u16string& base_text) {
  std::u16string q(kQuote);
  TypeRefPtr base = TypeRef::Parse(base_text);
  // Null belongs to the place where a type is used, not to the type, so "string?" as a base is
  // refused.
  if (base->Optional) {
    throw run.Error(u"with=" + q + base_text + q + u": a type's base can't allow null. Write " +
                        name + u"? where the type is used instead.",
                    u"with", u"Syntax");
  }
  // Options that make sense for records alone are refused at the attribute itself instead of being
  // dropped without a word.
  for (const std::u16string& word : Syntax::TypeOptions::RecordOnly()) {
    if (run.Raw(word)) {
      throw run.Error(Syntax::TypeOptions::NotOnRefinement(word, name, base_text), word, u"Syntax");
    }
  }
  // Swaps the bare name for a reference that carries the declared type, so the new type is built
  // on that declaration. Lists, built-ins and bases with options keep the parsed form.
  if (!base->IsBuiltIn() && !base->Options && base->ListDepth == 0) {
    Value held;
    if (IsHeld(run.Scope, base->Name, held) && dynamic_cast<RefinedType*>(held.Object()))
      base = TypeRef::To(held, base->Name);
  }
  TypeRulesPtr read = TypeRules::Read(run);
  // Works on its own copy, because TryAddChild adds the rules of child elements to it. With
  // nothing read it starts as an empty set, so rules is never null below.
  auto rules = std::make_shared<TypeRules>(read ? *read : TypeRules());
  Ref<MapObject> methods;
  for (const Syntax::MarkupElement* child : run.Node->ChildElements()) {
    // Left for the second loop: a catch entry needs a pointer to the type, which can't be made
    // until the rules and methods have been read.
    if (child->Name == u"catch") continue;
    if (child->Name != u"fn" && TypeRules::TryAddChild(*rules, *child, run, true)) continue;
    if (child->Name != u"fn") {
      throw run.Error(u"<type name=" + q + name + q + u"> is made from " + base_text +
                          u", so it can only hold <validate>, <normalize> and <value> rules or "
                          u"<fn> methods, not <" +
                          child->Name + u">.",
                      std::nullopt, u"Syntax");
    }
    std::u16string method(
        Trim(child->GetAttributeValue(u"name") ? *child->GetAttributeValue(u"name") : u""));
    // "@area" is stored as "area". The mark goes before the empty test, so a lone "@" is refused
    // as a method without a name.
    if (!method.empty() && method.front() == u'@') method.erase(0, 1);
    if (method.empty()) throw run.Error(u"A method needs a name.", std::nullopt, u"Syntax");
    // Made at the first method, so a type without methods passes a null map.
    if (!methods) methods = MapObject::Make();
    methods->Set(method, Value::Object(MakeRef<MethodElement>(child)));
  }
  if (auto variants = run.Raw(u"variants")) {
    throw run.Error(Syntax::TypeFactory::VariantsRetired(*variants), u"variants", u"Syntax");
  }
  auto type = MakeRef<RefinedType>(name, base, rules, run.Raw(u"description"), run.Scope,
                                   run.ModuleRef, methods);
  type->SetDeclared(run.ModuleRef, run.Node->NameSpan.Start);
  // Catch clauses shared by the type's methods: its own, then those of the type it is made from.
  for (const Syntax::MarkupElement* child : run.Node->ChildElements()) {
    if (child->Name == u"catch") type->Catches.emplace_back(child, type.Get());
  }
  // The parent's clauses come after the type's own, and one that is already in the list isn't
  // added again. The copied entries keep the owner they were made with.
  if (type->Parent) {
    for (const auto& inherited : type->Parent->Catches) {
      if (std::find(type->Catches.begin(), type->Catches.end(), inherited) == type->Catches.end()) {
        type->Catches.push_back(inherited);
      }
    }
  }
  if (const auto* factory = run.Node->GetAttribute(u"factory"); factory && factory->Value)
    type->Factory = *factory->Value;
  // Rules that can't work together or don't fit the root are looked for once the whole type is
  // built. The first problem is the one reported, at the attribute its Rule names.
  auto problems = TypeRules::DeclarationProblems(
      [&run](std::u16string_view word) { return run.Raw(word); }, type->Root(), name);
  if (!problems.empty()) {
    throw run.Error(problems.front().Message, problems.front().Rule, u"Syntax");
  }
  return Value::Object(type);
}

// Joins the bases into the new type; returns the conflicts between them.
std::vector<std::pair<std::u16string, std::u16string>> JoinBases(
    RecordType& type, const std::vector<std::u16string>& bases, const DeclarationRun& run,
    Shapes::FieldFilter filter) {
  std::u16string q(kQuote);
  // Conflicts are collected and not thrown, because the type's own body is read later and may
  // settle them by declaring the member. Declare throws for those that remain.
  std::vector<std::pair<std::u16string, std::u16string>> conflicts;
  // Keeps one message for each key. When a third base clashes over the same member, the newer
  // message takes the older one's place in the list.
  auto conflict = [&conflicts](std::u16string key, std::u16string message) {
    for (auto& entry : conflicts) {
      if (entry.first == key) {
        entry.second = std::move(message);
        return;
      }
    }
    conflicts.emplace_back(std::move(key), std::move(message));
  };
  // These two lists remember which base first gave a method or field, so that a conflict message
  // can name it. They have no effect on what the type inherits.
  std::vector<std::pair<std::u16string, const RecordType*>> method_sources;
  std::vector<std::pair<std::u16string, const RecordType*>> origins;
  const RecordType* pattern_source = nullptr;
  for (const std::u16string& name : bases) {
    // Only a record can be joined. The message tells a name that exists but has no fields, such as
    // a built-in or refined type, from one that isn't declared yet.
    auto* base = Held<RecordType>(run.Scope, name);
    if (!base) {
      std::u16string reason =
          Held<RefinedType>(run.Scope, name) || Shapes::IsRefinable(name, run.Scope)
              ? name + u" isn't a type with fields, and a type made from one (" + name +
                    u") can't join others. Use with=" + q + name + q +
                    u" on its own for rules on a " + name + u"."
              : name + u" isn't a type declared before this one.";
      throw run.Error(
          u"<type name=" + q + type.TypeNameText + q + u" with=" + q + u"..." + q + u">: " + reason,
          u"with", u"Type");
    }
    bool twice = base->IsA(type);
    // Compares the types and not their names, so one type held under two names counts as joined
    // twice.
    for (const Ref<RecordType>& joined : type.Bases) twice = twice || joined.Get() == base;
    if (twice) {
      throw run.Error(u"<type name=" + q + type.TypeNameText + q + u"> joins " + name + u" twice.",
                      u"with", u"Syntax");
    }
    type.Bases.emplace_back(base);
    // Two bases may share a base of their own, and then both bring the same block. The search
    // keeps it from being added twice, and the order of the bases is kept. Validators follow the
    // same rule, compared by pointer.
    for (const ConstructBlock& block : base->ConstructBlocks)
      if (std::find(type.ConstructBlocks.begin(), type.ConstructBlocks.end(), block) ==
          type.ConstructBlocks.end())
        type.ConstructBlocks.push_back(block);
    for (const ValidatorPtr& validator : base->Validators)
      if (std::find(type.Validators.begin(), type.Validators.end(), validator) ==
          type.Validators.end())
        type.Validators.push_back(validator);
    for (const auto& [method, element] : base->Methods) {
      const Syntax::MarkupElement* existing = type.Method(method);
      if (!existing) {
        type.Methods.emplace_back(method, element);
        type.NoteMethod(element);
        // Noted only for the base that supplied the element; later bases with the same method are
        // judged against it.
        method_sources.emplace_back(method, base);
      } else if (existing != element) {
        // The same element coming through two bases isn't a conflict; two different elements are.
        // The first one stays in the type until the body replaces it.
        const RecordType* source = base;
        for (const auto& [key, from] : method_sources)
          if (key == method) source = from;
        conflict(u"fn " + method, type.TypeNameText + u" gets the method '" + method + u"' from " +
                                      source->TypeNameText + u" and " + name + u". Declare fn " +
                                      method + u" in " + type.TypeNameText + u" to choose.");
      }
    }
    if (base->Pattern) {
      // Thrown at once, unlike a clash of fields or methods. Two bases that share the very same
      // pattern object are fine.
      if (type.Pattern && type.Pattern.Get() != base->Pattern.Get()) {
        throw run.Error(type.TypeNameText + u" joins two types read from text (" +
                            pattern_source->TypeNameText + u" and " + name +
                            u"), so it can't tell which pattern to use.",
                        u"with", u"Syntax");
      }
      if (!type.Pattern) {
        type.Pattern = base->Pattern;
        pattern_source = base;
      }
    }
    // The first base with a parse decides; those of later bases are passed over.
    if (base->Parse && !type.Parse) type.Parse = base->Parse;
    for (const FieldPtr& field : base->Fields()) {
      // The filter applies to fields alone: methods, validators and construct blocks of the base
      // have been joined by now.
      if (filter && !filter(*field)) continue;
      const FieldDefinition* existing = type.Field(field->Name);
      if (!existing) {
        type.SetField(field);
        origins.emplace_back(field->Name, base);
        continue;
      }
      const TypeRef& earlier = *existing->Type;
      const TypeRef& later = *field->Type;
      // Fields with the same base type and list depth don't clash. The first one stays and the
      // rules of the later one are put on top, so string with one rule joined to string with
      // another ends up with both.
      if (BaseName(earlier) == BaseName(later) && earlier.ListDepth == later.ListDepth) {
        Ref<RefinedType> rules;
        // The rules come either from a declared or layered refined type, or from options written
        // on the type itself, which are first turned into a refined type in the scope of the base
        // they came from.
        if (auto* refined = dynamic_cast<RefinedType*>(later.Declared.Object())) {
          rules = Ref<RefinedType>(refined);
        } else if (later.Options && later.ListDepth == 0) {
          rules = later.Refined(base->Scope(), base->Module());
        }
        if (rules) {
          TypeRefPtr plain = earlier.WithOptional(false);
          // The earlier type becomes the base and the later rules the new layer. Null is taken off
          // first and decided again on the reference below.
          auto layered = MakeRef<RefinedType>(rules->TypeNameText, plain, rules->Rules,
                                              std::nullopt, rules->Scope, rules->Module, nullptr);
          // Takes the stricter of the two: null is allowed only if both fields allow it, and the
          // field is optional only if both are. So string? joined with a ruled string no longer
          // takes null.
          TypeRefPtr reference = TypeRef::To(Value::Object(layered), rules->TypeNameText)
                                     ->WithOptional(earlier.Optional && later.Optional);
          type.SetField(existing->WithType(reference, existing->Optional && field->Optional));
        }
        continue;
      }
      const RecordType* origin = base;
      for (const auto& [key, from] : origins)
        if (key == field->Name) origin = from;
      // Fields use their bare name as key and methods use "fn " and the name, the same keys that
      // AddFields returns. Declare matches the two lists by these, so a change to one form must be
      // made in both.
      conflict(field->Name, type.TypeNameText + u" gets '" + field->Name + u"' from " +
                                origin->TypeNameText + u" (" + earlier.ToString() + u") and " +
                                name + u" (" + later.ToString() + u"). Declare " + field->Name +
                                u" in " + type.TypeNameText + u" to choose.");
    }
  }
  return conflicts;
}

}  // namespace

// Reads the type's own members from the fields attribute and the child elements, and returns their
// keys. JoinBases must have run before, since own fields are compared with inherited ones and own
// methods replace them. With full_body off, only field elements are accepted.
std::vector<std::u16string> Shapes::AddFields(const DeclarationRun& run, RecordType& type,
                                              bool full_body) {
  std::u16string q(kQuote);
  std::vector<std::u16string> own;
  // A set beside the list: a type with thousands of fields checks each once.
  std::unordered_set<std::u16string> own_names;
  auto is_own = [&own_names](const std::u16string& key) { return own_names.count(key) > 0; };
  auto add_own = [&](std::u16string key) {
    own_names.insert(key);
    own.push_back(std::move(key));
  };
  auto set_own_field = [&](FieldPtr field) {
    // With bases present, a field already in the type must be narrowed, not changed to something
    // else. A field listed twice in the body doesn't get here, because callers test is_own first.
    if (const FieldDefinition* old = type.Field(field->Name); old && !type.Bases.empty()) {
      if (!Narrows(*field->Type, *old->Type, run.Scope)) {
        std::u16string written = field->Type->ToString(), before = old->Type->ToString();
        throw run.Error(type.TypeNameText + u" declares '" + field->Name + u"' as " + written +
                            u", but it joins a type where it is " + before + u". Use " + before +
                            u", or a type made from it.",
                        std::nullopt, u"Type");
      }
    }
    type.SetField(std::move(field));
  };
  if (auto fields = run.Raw(u"fields")) {
    for (const std::u16string& piece : Syntax::TopLevel::Split(*fields, u',')) {
      // A trailing comma, as in "login, name,", leaves a blank piece, which is skipped and not
      // reported as a field without a name.
      if (Trim(piece).empty()) continue;
      FieldPtr field = ParseInlineField(run, Trim(piece));
      if (is_own(field->Name)) {
        throw run.Error(u"<" + run.Node->Name + u" name=" + q + type.TypeNameText + q +
                            u"> lists the field '" + field->Name + u"' twice.",
                        u"fields", u"Syntax");
      }
      // The name is recorded before the field is moved away; after the move the pointer is empty
      // and can't be read.
      add_own(field->Name);
      set_own_field(std::move(field));
    }
  }
  // Collects the rules of all child elements during the loop, to be added to the type in one go
  // after it.
  TypeRules code_rules;
  for (const Syntax::MarkupElement* child : run.Node->ChildElements()) {
    const std::u16string& name = child->Name;
    if (!full_body && name != u"field") {
      throw run.Error(
          u"<" + run.Node->Name + u"> can only hold <field> elements, not <" + name + u">.",
          std::nullopt, u"Syntax");
    }
    if (name == u"field") {
      FieldPtr field = ParseFieldElement(run, *child);
      if (is_own(field->Name)) {
        DeclarationRun at = run.For(child);
        throw at.Error(u"<" + run.Node->Name + u" name=" + q + type.TypeNameText + q +
                           u"> lists the field '" + field->Name + u"' twice.",
                       std::nullopt, u"Syntax");
      }
      add_own(field->Name);
      set_own_field(std::move(field));
    } else if (name == u"catch") {
      // Typed catch clauses are run by the interpreter around each method call.
      type.Catches.emplace_back(child, &type);
    } else if (name == u"validate" || name == u"normalize" || name == u"value") {
      if (!TypeRules::TryAddChild(code_rules, *child, run, false)) {
        throw run.Error(
            u"<type> can only hold <field>, <construct>, <validate>, <normalize>, "
            u"<value> and <fn> elements, not <" +
                name + u">.",
            std::nullopt, u"Syntax");
      }
    } else if (name == u"type" || name == u"model" || name == u"enum" || name == u"error") {
      // Nested declarations: the interpreter runs them inside a component type.
      if (run.Raw(u"extends").value_or(u"") != u"Component") {
        throw run.For(child).Error(u"<" + name +
                                       u"> can only be declared inside a component type "
                                       u"(extends=" +
                                       q + u"Component" + q + u").",
                                   std::nullopt, u"Syntax");
      }
    } else if (name == u"construct") {
      for (const ConstructBlock& block : type.ConstructBlocks) {
        // Blocks joined from bases are in this list too, with another owner, so a type may add one
        // block of its own to those it inherits.
        if (block.Owner == &type) {
          throw run.Error(type.TypeNameText + u" has two construct blocks. Keep one.", std::nullopt,
                          u"Syntax");
        }
      }
      for (const Syntax::MarkupElement* input : child->ChildElements()) {
        // Other elements inside construct are skipped here without an error; the block itself is
        // kept with its element below.
        if (input->Name != u"field") continue;
        FieldPtr field = ParseFieldElement(run, *input);
        // A caller passes the inputs of construct, so a field that is worked out has no place
        // among them.
        if (field->IsComputed()) {
          throw run.For(input).Error(u"construct lists what a caller may pass, so '" + field->Name +
                                         u"' can't be worked out with =>. Declare it below "
                                         u"construct.",
                                     std::nullopt, u"Syntax");
        }
        // Inputs share one set of names with the ordinary fields, so a field can't be listed both
        // in construct and outside it.
        if (is_own(field->Name)) {
          throw run.For(input).Error(u"<" + run.Node->Name + u" name=" + q + type.TypeNameText + q +
                                         u"> lists the field '" + field->Name + u"' twice.",
                                     std::nullopt, u"Syntax");
        }
        // Marks the field as an input; apart from that it is an ordinary field of the type. The
        // mark must be set before the pointer is moved.
        field->ConstructInput = true;
        add_own(field->Name);
        set_own_field(std::move(field));
      }
      // Goes after the inherited blocks, which JoinBases has already put in the list, and records
      // this type as owner for the check above.
      type.ConstructBlocks.push_back(ConstructBlock{child, &type});
    } else if (name == u"fn") {
      std::u16string method(
          Trim(child->GetAttributeValue(u"name") ? *child->GetAttributeValue(u"name") : u""));
      if (!method.empty() && method.front() == u'@') method.erase(0, 1);
      if (method.empty()) {
        throw run.Error(u"A method needs a name: <fn name=" + q + u"area" + q + u" value=" + q +
                            u"$width * $height" + q + u" />.",
                        std::nullopt, u"Syntax");
      }
      bool base_has_field = false;
      // A name clash counts only if no base has a field of that name, so a method may take the
      // name of an inherited field.
      for (const Ref<RecordType>& base : type.Bases)
        base_has_field = base_has_field || base->Field(method);
      if (type.Field(method) && !base_has_field) {
        throw run.Error(
            type.TypeNameText + u" has a field and a method both called '" + method + u"'.",
            std::nullopt, u"Syntax");
      }
      if (Syntax::ComponentScript::IsRender(child)) {
        // A component keeps one render method per surface, under its key.
        const std::optional<std::u16string> surface = Syntax::ComponentScript::SurfaceOf(
            *child, element_surface.load(std::memory_order_acquire));
        if (!surface) {
          throw run.Error(Syntax::ComponentScript::NameTheSurface(type.TypeNameText), std::nullopt,
                          u"Syntax");
        }
        const std::u16string key = Syntax::ComponentScript::RenderKey(*surface);
        if (is_own(u"fn " + key)) {
          throw run.Error(Syntax::ComponentScript::TwoRenders(type.TypeNameText, *surface),
                          std::nullopt, u"Syntax");
        }
        // Recorded under the render key and not the method's own name, so render methods for two
        // surfaces can stand side by side and a second one for the same surface is caught.
        add_own(u"fn " + key);
        type.Methods.emplace_back(key, child);
        type.NoteMethod(child);
        continue;
      }
      if (is_own(u"fn " + method)) {
        throw run.Error(type.TypeNameText + u" declares the method '" + method + u"' twice.",
                        std::nullopt, u"Syntax");
      }
      add_own(u"fn " + method);
      // A signature promises a method without a body. It goes to Signatures and not to Methods,
      // and Declare later asks types that extend this one for a method of that name. The optional
      // attribute has meaning here alone.
      if (const std::u16string_view* signature = child->GetAttributeValue(u"signature")) {
        type.Signatures.emplace_back(method, *signature);
      } else if (child->GetAttribute(u"optional")) {
        throw run.Error(u"Only a method signature can be optional (" + method + u").", std::nullopt,
                        u"Syntax");
      } else {
        // An inherited method of this name has its element replaced where it stands, so the type
        // keeps one entry for the name. Since the name is now among the own keys, a conflict
        // between bases over it is settled too.
        bool replaced = false;
        for (auto& entry : type.Methods) {
          if (entry.first == method) {
            entry.second = child;
            replaced = true;
          }
        }
        if (!replaced) type.Methods.emplace_back(method, child);
        type.NoteMethod(child);
      }
    } else {
      throw run.Error(
          u"<type> can only hold <field>, <construct>, <validate>, <normalize>, "
          u"<value> and <fn> elements, not <" +
              name + u">.",
          std::nullopt, u"Syntax");
    }
  }
  // Own validators follow the inherited ones that JoinBases put in first. Each becomes a shared
  // object of its own, and types that join this one share that pointer, which lets JoinBases spot
  // a repeat.
  for (const Validator& validator : code_rules.Validators)
    type.Validators.push_back(std::make_shared<Validator>(validator));
  // Inherited handlers run after the type's own.
  for (const Ref<RecordType>& base : type.Bases) {
    for (const auto& inherited : base->Catches) {
      if (std::find(type.Catches.begin(), type.Catches.end(), inherited) == type.Catches.end()) {
        type.Catches.push_back(inherited);
      }
    }
  }
  return own;
}

// Turns one type element into a refined or a record type, or throws at the first thing wrong. For
// a record the order matters: bases, pattern and parse, samples, own members, then the conflicts
// that are left, and last the extends contract, which needs the finished set of methods.
Value Shapes::Declare(const DeclarationRun& run,
                      const std::optional<std::vector<std::u16string>>& given_bases,
                      FieldFilter filter, bool allow_no_fields) {
  std::u16string q(kQuote);
  std::u16string name(Trim(run.Raw(u"name").value_or(u"")));
  // "$Repo" declares Repo. One mark is taken off, so a second one fails the name check below.
  if (!name.empty() && name.front() == u'$') name.erase(0, 1);
  bool good_name = !name.empty() && (Syntax::CharClass::IsLetter(name[0]) || name[0] == u'_');
  for (char16_t c : name)
    good_name =
        good_name && (Syntax::CharClass::IsLetter(c) || (c >= u'0' && c <= u'9') || c == u'_');
  if (!good_name) {
    throw run.Error(
        name.empty() ? u"<type> needs a name." : u"'" + name + u"' isn't a name for a <type>.",
        u"name", u"Syntax");
  }
  // Keeps built-in names free, so that a name such as string can't come to mean a declared type.
  if (Syntax::WType::IsBuiltInName(name)) {
    throw run.Error(u"'" + name + u"' is a built-in type, so a <type> can't use it as its name.",
                    u"name", u"Syntax");
  }
  // Bases passed by the caller take the place of the with attribute, which then isn't read.
  std::vector<std::u16string> bases = given_bases ? *given_bases : TypeNames(run.Raw(u"with"));
  // A single base that can be refined makes a refined type. A record base, several bases or none
  // go on to the record path below.
  if (bases.size() == 1 && IsRefinable(bases.front(), run.Scope)) {
    bool has_signature = false;
    // Signatures and extends describe methods that a record must have, so either one rules out a
    // refined type.
    for (const Syntax::MarkupElement* child : run.Node->ChildElements())
      has_signature = has_signature || child->GetAttribute(u"signature");
    if (!run.Raw(u"extends") && !has_signature) return DeclareRefined(run, name, bases.front());
    throw run.Error(u"Method signatures and extends require a record type.", u"extends", u"Type");
  }
  for (const std::u16string& base : bases) {
    TypeRefPtr reference = TypeRef::Parse(base);
    std::u16string base_name = reference ? reference->Name : base;
    Value held;
    // Looks only for unknown names, to offer a close spelling. A built-in passes here even though
    // it can't be joined; JoinBases then refuses it with a reason that fits.
    if (Syntax::WType::IsBuiltInName(base_name) || IsHeld(run.Scope, base_name, held)) continue;
    std::u16string message = u"Unknown type '" + base_name + u"' in with.";
    if (auto near = Syntax::Spelling::Closest(base_name, Shapes::NearTypeNames(run.Scope)))
      message += u" Did you mean " + *near + u"?";
    message +=
        u" Build on a <type> declared before this one, or on a built-in type such as "
        u"string, int or email.";
    throw run.Error(message, u"with", u"Type");
  }
  // The reverse of the check in DeclareRefined: options meant for refined types are refused on a
  // record.
  for (const std::u16string& word : Syntax::TypeOptions::RefinementOnly()) {
    if (run.Raw(word))
      throw run.Error(Syntax::TypeOptions::NotOnRecord(word, name), word, u"Syntax");
  }
  // Trimmed and lowercased, so " Keep " counts as keep. A missing attribute, and any word other
  // than keep or error, ends as Drop.
  const std::u16string extra_text =
      Syntax::TextCase::ToLowerInvariant(Trim(run.Raw(u"extra").value_or(u"")));
  ExtraPolicy extra = extra_text == u"keep"    ? ExtraPolicy::Keep
                      : extra_text == u"error" ? ExtraPolicy::Error
                                               : ExtraPolicy::Drop;
  auto type = RecordType::Make(name, run.Raw(u"description"), extra, run.Scope, run.ModuleRef);
  type->SetDeclared(run.ModuleRef, run.Node->NameSpan.Start);
  // Comes before the type's own body is read, so AddFields can check own fields against inherited
  // ones. The conflicts wait until it is known what the body declares.
  auto conflicts = JoinBases(*type, bases, run, filter);
  // Read after the bases, so a pattern written here takes the place of an inherited one. A bad
  // expression stops the load now instead of at the first text that is read.
  if (auto pattern = run.Raw(u"pattern")) {
    Ref<RegexValue> regex;
    std::u16string problem;
    if (!RegexValue::TryParse(*pattern, regex, problem)) {
      throw run.Error(u"pattern on <type name=" + q + name + q + u"> isn't a regular expression: " +
                          problem + u".",
                      u"pattern", u"Syntax");
    }
    type->Pattern = regex;
  }
  // An empty parse counts as none and leaves the one from a base in place.
  if (auto parse = run.Raw(u"parse"); parse && !parse->empty()) type->Parse = *parse;
  // Runs before AddFields, so what the body declares is set after whatever the samples bring.
  if (auto path = run.Raw(u"path")) SampleTypes::Load(run, *type, *path);
  std::vector<std::u16string> own = AddFields(run, *type, true);
  for (const auto& [key, message] : conflicts) {
    // A conflict is settled when the body declares the same key. If two bases clash over "fn area"
    // and the body has its own area, own holds "fn area" and nothing is thrown.
    if (std::find(own.begin(), own.end(), key) == own.end())
      throw run.Error(message, u"with", u"Syntax");
  }
  std::u16string extends(Trim(run.Raw(u"extends").value_or(u"")));
  // Mask and Component are fixed words that set a flag on the type. Any other name must be a
  // declared type with method signatures.
  if (extends == u"Mask") {
    type->IsMask = true;
    if (!type->Field(u"layout"))
      throw run.Error(Syntax::MaskContract::Needs(name), u"extends", u"Type");
    // Added after the body has been read, and only if nothing has declared it, so a symbols field
    // from the type or a base is kept. The added one is optional and may be null.
    if (!type->Field(u"symbols")) {
      type->SetField(std::make_shared<FieldDefinition>(
          u"symbols", TypeRef::Parse(u"map?"), std::nullopt,
          FromPath{PathSegment{u"symbols", 0, false}}, std::nullopt, std::nullopt,
          u"What each symbol of the layout stands for.", true));
    }
  } else if (extends == u"Component") {
    type->IsComponent = true;
  } else if (!extends.empty()) {
    auto* contract = Held<RecordType>(run.Scope, extends);
    if (!contract || contract->Signatures.empty()) {
      Value held;
      std::u16string message;
      if (IsHeld(run.Scope, extends, held)) {
        message = u"'" + extends + u"' does not declare method signatures.";
      } else {
        message = u"Unknown type '" + extends + u"'.";
        std::vector<std::u16string> contracts;
        // Suggests only types that have signatures, so the name offered is one that extends would
        // accept.
        for (const std::u16string& known : KnownTypes(run.Scope)) {
          auto* candidate = Held<RecordType>(run.Scope, known);
          if (candidate && !candidate->Signatures.empty()) contracts.push_back(known);
        }
        if (auto near = Syntax::Spelling::Closest(extends, contracts)) {
          message += u" Did you mean " + *near + u"?";
        } else {
          message += u" Declare it before " + name + u" or import its file.";
        }
      }
      throw run.Error(message, u"extends", u"Type");
    }
    for (const auto& [method, signature] : contract->Signatures) {
      // Checks by name alone: an inherited method satisfies the contract as well, and the text of
      // the signature isn't compared here.
      if (!type->Method(method)) {
        throw run.Error(name + u" must declare fn " + method + u" to extend " + extends + u".",
                        u"extends", u"Type");
      }
    }
  }
  // An empty type is refused unless the caller allows it. Inherited fields and methods count, and
  // so does extends, so a component with no members of its own is accepted.
  if (!allow_no_fields && type->Fields().empty() && type->Methods.empty() &&
      type->Signatures.empty() && extends.empty()) {
    throw run.Error(*run.Node, Syntax::CodeArguments::TypeNeedsFields(name), std::nullopt,
                    u"Syntax");
  }
  return Value::Object(type);
}

}  // namespace Wendril::Core
