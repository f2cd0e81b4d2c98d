/*
 * Turns dotted references such as Post.title or Post.fields into type values. Resolve is the way
 * in: it tells references with options from bare ones, then passes the name to FieldNames for an
 * enum of field names or to FieldType for the type of one field. Both find the record that holds
 * the last field through Holder, which uses Head for the first segment and Walk for longer paths.
 * On the way, scope and module follow the record that declared each field, because that is where
 * the names in its type are looked up. A path that can't be followed raises a Type error.
 */
#include "Wendril.Core/Runtime/Shapes/DerivedFields.h"

#include <string>
#include <vector>

#include "Wendril.Core/Runtime/Shapes/Neighbours.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Shapes/RecordType.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Types/DerivedTypes.h"
#include "Wendril.Core/Runtime/Types/EnumType.h"
#include "Wendril.Core/Runtime/Types/RefinedType.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {

namespace {

using Segments = std::vector<std::u16string>;

// The result has at least one segment, even for an empty name, so callers may use segments[0] and
// back() without a check. Two dots in a row give an empty segment between them.
Segments Split(std::u16string_view name) {
  Segments segments;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = name.find(u'.', start);
    // Without a further dot the length is npos, which makes substr take the rest of the name.
    segments.emplace_back(name.substr(start, dot == std::u16string_view::npos ? dot : dot - start));
    if (dot == std::u16string_view::npos) break;
    start = dot + 1;
  }
  return segments;
}

std::u16string Join(const Segments& segments, std::size_t count) {
  std::u16string text;
  for (std::size_t i = 0; i < count && i < segments.size(); ++i)
    text += (i ? u"." : u"") + segments[i];
  return text;
}

[[noreturn]] void Fail(std::u16string message) {
  throw WendrilException(std::move(message), u"Type");
}

WendrilException NoField(const RecordType& type, std::u16string_view name) {
  std::vector<std::u16string> names;
  for (const FieldPtr& field : type.Fields()) names.push_back(field->Name);
  return WendrilException(NoFieldMessage(type.TypeNameText, name, names), u"Type");
}

// Ready runs before the lookup for types that have a RecordKind, so Field is asked only
// afterwards. FieldNames keeps the same order. A missing field raises an error, so callers can use
// the reference directly.
const FieldDefinition& FieldOf(const RecordType& type, std::u16string_view name) {
  if (type.RecordKind) type.RecordKind->Ready(type);
  const FieldDefinition* field = type.Field(name);
  if (!field) throw NoField(type, name);
  return *field;
}

const RecordType& Head(const std::u16string& first, const ITypeScope* scope,
                       const ITypeModule* module) {
  // The record in `this` comes before the name Self in the scope, so inside a method the type of
  // the actual record is used. If `this` holds something other than a record, Self is still tried.
  if (first == u"Self") {
    Value held;
    if (scope && scope->TryGet(u"this", held)) {
      if (Record* record = AsRecord(held)) return record->Type();
    }
    if (scope && scope->TryGet(u"Self", held)) {
      if (RecordType* type = AsRecordType(held)) return *type;
    }
    Fail(u"Self is only inside a model or type. Name the type instead: Post.fields.");
  }
  // A name that fails to resolve leaves this value empty and ends in the same message as a name
  // that resolves to something without fields. The resolver's own error is dropped on purpose of
  // that single message.
  Value found;
  try {
    found = Shapes::Resolve(*TypeRef::Named(first), scope, module);
  } catch (const WendrilException&) {
  }
  if (RecordType* type = AsRecordType(found)) return *type;
  Fail(first + u" has no fields: .fields and .name work on a model or a type with fields.");
}

// What Walk carries from step to step. Type is the record to look in, FieldType the type of the
// field just reached, and Scope and Module the place where the names in FieldType are resolved.
struct Place {
  const RecordType* Type = nullptr;
  TypeRefPtr FieldType;
  const ITypeScope* Scope = nullptr;
  const ITypeModule* Module = nullptr;
};

const RecordType& ToRecord(const TypeRefPtr& field_type, const Place& at, const Segments& segments,
                           std::size_t count, const std::u16string& whole) {
  Value found;
  // Lists and built-in types can't hold fields, so they skip the lookup and go straight to the
  // error. A list has to be opened with .item first.
  if (field_type->ListDepth == 0 && !field_type->IsBuiltIn()) {
    found = DerivedTypes::SafeResolve(*field_type, at.Scope, at.Module);
    // A refined type is looked through to the record it is based on. Its base is resolved in the
    // refined type's own scope and module, not in those of the field that uses it.
    if (auto* refined = dynamic_cast<RefinedType*>(found.Object())) {
      if (refined->Base && refined->Base->ListDepth == 0 && !refined->Base->IsBuiltIn())
        found = DerivedTypes::SafeResolve(*refined->Base, refined->Scope, refined->Module);
    }
  }
  if (RecordType* type = AsRecordType(found)) return *type;
  Fail(whole + u": " + Join(segments, count) + u" is " + field_type->ToString() +
       u", which has no fields.");
}

// Walks the first `count` segments: the record type that holds the next
// field, with the type of the last field walked (none for the head alone).
Place Walk(const Segments& segments, std::size_t count, const ITypeScope* scope,
           const ITypeModule* module, const std::u16string& whole) {
  const RecordType& head = Head(segments[0], scope, module);
  Place at{&head, nullptr, head.Scope(), head.Module()};
  // Turning a field's type into a record waits until the next named segment, or the end, so that
  // item can first take a list layer off. For Order.lines.item, lines sets FieldType to the list,
  // item replaces it with the type of one item, and the step after the loop finds that item's
  // record.
  for (std::size_t i = 1; i < count; ++i) {
    if (segments[i] == u"item") {
      if (!at.FieldType || at.FieldType->ListDepth == 0) {
        Fail(whole + u": .item is one item of a list field, and " + Join(segments, i) +
             u" isn't a list.");
      }
      at.FieldType = at.FieldType->Item();
      continue;
    }
    if (at.FieldType) at.Type = &ToRecord(at.FieldType, at, segments, i, whole);
    const FieldDefinition& field = FieldOf(*at.Type, segments[i]);
    at.FieldType = field.Type;
    // A field can carry an Owner other than the record it was found on. The names in its type
    // belong to the owner's declaration, so they are resolved there.
    const RecordType& owner = field.Owner ? *field.Owner : *at.Type;
    at.Scope = owner.Scope();
    at.Module = owner.Module();
  }
  // After the last segment the place moves to the record that was reached, so its own scope and
  // module replace those of the field's owner.
  if (at.FieldType) {
    at.Type = &ToRecord(at.FieldType, at, segments, count, whole);
    at.Scope = at.Type->Scope();
    at.Module = at.Type->Module();
  }
  return at;
}

// `position` is the index of the segment to look up, and the result is the record it is looked up
// in. In Order.customer.name, position 2 walks Order and customer and gives the record that has
// name.
const RecordType& Holder(const Segments& segments, std::size_t position, const ITypeScope* scope,
                         const ITypeModule* module, const std::u16string& whole) {
  if (position == 1) return Head(segments[0], scope, module);
  return *Walk(segments, position, scope, module, whole).Type;
}

// List layers are taken off first, so a list of models counts as a relation just as a single one
// does. A record type without a RecordKind doesn't count.
bool IsRelation(const FieldDefinition& field, const RecordType& type) {
  TypeRefPtr plain = field.Type;
  while (plain->ListDepth > 0) plain = plain->Item();
  if (plain->IsBuiltIn()) return false;
  const RecordType& owner = field.Owner ? *field.Owner : type;
  RecordType* target =
      AsRecordType(DerivedTypes::SafeResolve(*plain, owner.Scope(), owner.Module()));
  return target && target->RecordKind;
}

// Lets only: and except: take either a single name or a list of names.
std::vector<std::u16string> NamesIn(const Value& value) {
  std::vector<std::u16string> names;
  const Value& given = Values::Unwrap(value);
  if (given.IsList()) {
    for (std::size_t i = 0; i < Values::ListCount(given); ++i)
      names.push_back(Values::ToStr(Values::ListAt(given, i)));
  } else {
    names.push_back(Values::ToStr(given));
  }
  return names;
}

Value FieldNames(const std::u16string& whole, const Ref<MapObject>& arguments,
                 const std::u16string& display, const ITypeScope* scope,
                 const ITypeModule* module) {
  Segments segments = Split(whole);
  // The last segment is the word fields itself, so the holder is whatever the segments before it
  // lead to.
  const RecordType& type = Holder(segments, segments.size() - 1, scope, module, whole);
  if (type.RecordKind) type.RecordKind->Ready(type);
  std::vector<const FieldDefinition*> fields;
  for (const FieldPtr& field : type.Fields()) fields.push_back(field.get());
  if (arguments) {
    // The option names are checked before any filtering, so an unknown one fails whatever the
    // other options say.
    for (const MapObject::Entry& entry : arguments->Snapshot()) {
      std::u16string_view key = entry.Key.TextView();
      if (key != u"only" && key != u"except" && key != u"relations") {
        Fail(display + u": .fields takes only:, except: or relations:, not " + std::u16string(key) +
             u":.");
      }
    }
    // The filters run in a fixed order, only:, except:, then relations:, each narrowing what the
    // last one kept and leaving the field order alone. Names are checked against the whole type,
    // so except: may name a field that only: already dropped.
    for (std::u16string_view word : {u"only", u"except"}) {
      Value given;
      if (!arguments->TryGet(word, given)) continue;
      std::vector<std::u16string> named = NamesIn(given);
      for (const std::u16string& name : named)
        if (!type.Field(name)) throw NoField(type, name);
      std::vector<const FieldDefinition*> kept;
      for (const FieldDefinition* field : fields) {
        bool listed = std::find(named.begin(), named.end(), field->Name) != named.end();
        // For only: a field stays when it is listed, for except: when it isn't. With id, title and
        // body, only: id and title followed by except: id leaves title.
        if (listed == (word == u"only")) kept.push_back(field);
      }
      fields = std::move(kept);
    }
    Value relations;
    if (arguments->TryGet(u"relations", relations)) {
      std::u16string text = Values::ToStr(relations);
      if (text != u"true" && text != u"True" && text != u"false" && text != u"False" &&
          text != u"only") {
        Fail(display + u": relations: is true, false or only, not " + text + u".");
      }
      // True keeps the fields as they are. For false the comparison below keeps fields that aren't
      // relations, and for only it keeps those that are.
      if (text != u"true" && text != u"True") {
        std::vector<const FieldDefinition*> kept;
        for (const FieldDefinition* field : fields)
          if (IsRelation(*field, type) == (text == u"only")) kept.push_back(field);
        fields = std::move(kept);
      }
    }
  }
  std::vector<std::u16string> names;
  names.reserve(fields.size());
  for (const FieldDefinition* field : fields) names.push_back(field->Name);
  auto result = MakeRef<EnumType>(display, names);
  // With two segments the type's own name is used, so Self.fields on Post speaks of Post. Longer
  // paths are named as they were written.
  std::u16string owner =
      segments.size() == 2 ? type.TypeNameText : Join(segments, segments.size() - 1);
  result->SetNoun(u"one of " + owner + u"'s fields");
  return Value::Object(result);
}

Value FieldType(const Segments& segments, const std::u16string& whole, const ITypeScope* scope,
                const ITypeModule* module) {
  if (segments.back() == u"item") {
    // The list field is the segment just before item: in Order.lines.item that is lines, at
    // position 1.
    std::size_t position = segments.size() - 2;
    const RecordType& holder = Holder(segments, position, scope, module, whole);
    const FieldDefinition& field = FieldOf(holder, segments[position]);
    if (field.Type->ListDepth == 0) {
      Fail(whole + u": .item is one item of a list field, and " +
           Join(segments, segments.size() - 1) + u" isn't a list.");
    }
    const RecordType& owner = field.Owner ? *field.Owner : holder;
    // Item() takes off one list layer only, so for a list of lists the result is still a list. The
    // owner's scope goes along, for the names inside the item type.
    return Value::Object(MakeRef<RefinedType>(whole, field.Type->Item(), TypeRules::Empty(),
                                              std::nullopt, owner.Scope(), owner.Module(),
                                              nullptr));
  }
  const RecordType& holder = Holder(segments, segments.size() - 1, scope, module, whole);
  const FieldDefinition& field = FieldOf(holder, segments.back());
  const RecordType& owner = field.Owner ? *field.Owner : holder;
  // A field that simply names an enum gives back that enum itself instead of a refined type around
  // it. Resolve depends on this when it tests the target for EnumType.
  if (field.Type->IsSimple() && !field.Type->IsBuiltIn() && !field.Type->Options) {
    Value found = DerivedTypes::SafeResolve(*field.Type, owner.Scope(), owner.Module());
    if (dynamic_cast<EnumType*>(found.Object())) return found;
  }
  // The other fields get a refined type without rules, named after the path, which keeps the
  // field's description and resolves names where the field was declared.
  return Value::Object(MakeRef<RefinedType>(whole, field.Type, TypeRules::Empty(),
                                            field.Description, owner.Scope(), owner.Module(),
                                            nullptr));
}

}  // namespace

Value DerivedFields::CheckRefined(CallContext& context, const RefinedType& type,
                                  const Value& data) {
  // The interpreter of the call, read as record types read it for their own check.
  RecordType::EvaluatorReader reader = RecordType::GetEvaluatorReader();
  // Without a reader the check still runs, with a null evaluator passed on to Problems.
  IShapeEvaluator* evaluator = reader ? reader(context) : nullptr;
  return Value::Object(ListObject::Make(Shapes::Problems(
      evaluator, data,
      TypeRef::To(Value::Borrowed(const_cast<RefinedType*>(&type)), type.TypeNameText), type.Scope,
      type.Module)));
}

Value DerivedFields::Resolve(const TypeRef& reference, const ITypeScope* scope,
                             const ITypeModule* module) {
  if (reference.Base && reference.Base->IsDerived()) {
    const std::u16string& base = reference.Base->Name;
    std::u16string whole = reference.ToString();
    // The suffix .fields is 7 characters long. Asking for more than 7 makes sure a name stands
    // before it and keeps the subtraction from wrapping. Options on .fields are filters, so they
    // go to FieldNames and never reach TypeRules.
    if (base.size() > 7 && base.compare(base.size() - 7, 7, u".fields") == 0)
      return FieldNames(base, reference.Options, whole, scope, module);
    // The field's type is found first, without the options. The options then become rules on a new
    // refined type built over it.
    Value target = FieldType(Split(base), base, scope, module);
    TypeRules::OptionList options;
    if (reference.Options) {
      for (const MapObject::Entry& entry : reference.Options->Snapshot())
        options.emplace_back(std::u16string(entry.Key.TextView()), entry.Item);
    }
    std::u16string problem;
    TypeRulesPtr rules = TypeRules::FromOptions(options, problem);
    if (!rules) Fail(whole + u": " + problem);
    TypeRefPtr based;
    // An enum is referred to by its name, other targets directly by the value just found.
    if (auto* enum_type = dynamic_cast<EnumType*>(target.Object())) {
      based = TypeRef::Parse(enum_type->Name());
    } else {
      based = TypeRef::To(target, base);
    }
    // The scope here is that of the reference, where the rules were written, not that of the
    // field's owner as in FieldType.
    auto refined = MakeRef<RefinedType>(whole, based, rules, std::nullopt, scope, module, nullptr);
    // Whether the rules suit the type can only be asked once the refined type exists, since Root()
    // is read from it.
    if (auto message = rules->ProblemFor(refined->Root(), whole)) Fail(*message);
    return Value::Object(refined);
  }
  const std::u16string& name = reference.Name;
  Segments segments = Split(name);
  // A bare reference has no options, so .fields gives the full list of names.
  if (segments.back() == u"fields") return FieldNames(name, nullptr, name, scope, module);
  return FieldType(segments, name, scope, module);
}

// Resolve and CheckRefined are static, so their addresses can be handed over with no object to
// keep alive.
void DerivedFields::Install() noexcept {
  DerivedTypes::SetFieldResolver(&DerivedFields::Resolve);
  DerivedTypes::SetTypeResolver(&Shapes::Resolve);
  RefinedType::SetCheckHook(&DerivedFields::CheckRefined);
  RefinedType::SetNeighboursHook(&Neighbours::MethodMentions);
}

}  // namespace Wendril::Core
