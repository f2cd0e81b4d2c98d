// The JSON Schema writer of Shapes: documents of declared record types in the
// draft 2020-12 dialect, and the schemas of single type references for the
// writers that keep their own definitions.
#include <charconv>

#include "Wendril.Core/Runtime/Shapes/RecordType.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Types/EnumType.h"
#include "Wendril.Core/Runtime/Types/RefinedType.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Metadata/NativeTypes.h"
#include "Wendril.Syntax/Text/BasicTypes.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Core {

namespace {

Ref<MapObject> Map() { return MapObject::Make(); }

Ref<MapObject> StringSchema(std::u16string_view format) {
  auto schema = Map();
  schema->Set(u"type", Value::Text(u"string"));
  schema->Set(u"format", Value::Text(format));
  return schema;
}

// The built-in semantic names with a fixed schema.
Ref<MapObject> FixedSchema(std::u16string_view name) {
  // For these three the type name is also the value of the format keyword.
  if (name == u"email" || name == u"uuid" || name == u"regex") return StringSchema(name);
  if (name == u"handle") {
    auto schema = Map();
    schema->Set(u"type", Value::Text(u"string"));
    // After the @ comes one letter, digit or underscore, then up to 29 more characters that may
    // also be dots or hyphens. So @a matches, @.a does not, and the longest match has 31
    // characters with the @.
    schema->Set(u"pattern", Value::Text(u"^@[A-Za-z0-9_][A-Za-z0-9_.-]{0,29}$"));
    return schema;
  }
  if (name == u"password") {
    auto schema = StringSchema(u"password");
    schema->Set(u"writeOnly", Value::Boolean(true));
    return schema;
  }
  if (name == u"port") {
    auto schema = Map();
    schema->Set(u"type", Value::Text(u"integer"));
    schema->Set(u"minimum", Value::Number(1));
    schema->Set(u"maximum", Value::Number(65535));
    return schema;
  }
  // Null tells SchemaOf that the name has no fixed form and that it should go on to its other
  // tables.
  return nullptr;
}

// Turns a min or max option into a number. Nullopt stands for both a missing option and one that
// is not a number, and RefinedSchema then leaves the keyword as it was.
std::optional<double> ReadBound(const Value& option) {
  if (option.IsNull()) return std::nullopt;
  std::u16string text(Syntax::Trimming::Trim(Values::ToStr(option)));
  std::string ascii;
  for (char16_t c : text) {
    // from_chars reads plain char, so the text is narrowed first. Refusing anything above 0x7F
    // keeps the cast from turning another character into a digit.
    if (c > 0x7F) return std::nullopt;
    ascii.push_back(static_cast<char>(c));
  }
  const char* begin = ascii.data();
  // from_chars accepts a leading minus but not a plus, so the plus is stepped over: +5 reads as 5.
  if (!ascii.empty() && ascii[0] == '+') ++begin;
  double number = 0;
  auto [end, ec] = std::from_chars(begin, ascii.data() + ascii.size(), number);
  // The whole text must be used up, so 10px is refused rather than read as 10. A value out of
  // range for double is refused as well.
  if (ascii.empty() || ec != std::errc() || end != ascii.data() + ascii.size()) return std::nullopt;
  return number;
}

}  // namespace

Ref<MapObject> Shapes::Schema(const RecordType& type) {
  auto definitions = Map();
  auto document = Map();
  document->Set(u"$schema", Value::Text(kDialect));
  // The type is passed as its own root, so a reference back to it becomes # instead of an entry in
  // $defs. This call also fills definitions, so it has to run before the count is tested.
  Ref<MapObject> object = ObjectSchema(type, &type, *definitions, kDefsPrefix);
  document->SetAll(*object);
  if (definitions->Count() > 0) document->Set(u"$defs", Value::Object(definitions));
  return document;
}

Ref<MapObject> Shapes::ObjectSchema(const RecordType& type, const RecordType* root,
                                    MapObject& definitions, std::u16string_view prefix) {
  auto properties = Map();
  auto required = ListObject::Make();
  auto unlisted = type.Unlisted();
  std::vector<std::pair<const FieldDefinition*, const RecordType*>> pairs;
  // A record kind chooses its own fields and may pair a field with a record it refers to. Plain
  // records pair each field with null, which makes the loop use the field's declared type.
  if (type.RecordKind) {
    pairs = type.RecordKind->SchemaFields(type);
  } else {
    for (const FieldPtr& field : type.Fields()) pairs.emplace_back(field.get(), nullptr);
  }
  for (const auto& [field, refers_to] : pairs) {
    if (unlisted && unlisted->count(field->Name)) continue;
    // Type names are resolved where the field was declared. For a field with another owner, this
    // type's scope might not know the name or might give it another meaning.
    const RecordType& owner = field->Owner ? *field->Owner : type;
    TypeRefPtr reference = field->Type ? field->Type : TypeRef::Any(false);
    // A field that refers to a record is written as a $ref, wrapped once for each list level of
    // its declared type; the rest of that type is not consulted.
    Ref<MapObject> schema =
        refers_to
            ? WithListDepth(RecordSchema(*refers_to, root, definitions, prefix),
                            reference->ListDepth)
            : SchemaOf(reference, owner.Scope(), owner.Module(), root, definitions, prefix, false);
    // An empty schema accepts any value, so the field stays listed even when nothing is known of
    // its type.
    if (!schema) schema = Map();
    if (field->Description) schema->Set(u"description", Value::Text(*field->Description));
    if (field->IsComputed()) schema->Set(u"readOnly", Value::Boolean(true));
    properties->Set(field->Name, Value::Object(schema));
    // A computed field is marked readOnly above and is never required, even when it is not
    // optional.
    if (!field->Optional && !field->IsComputed()) required->Append(Value::Text(field->Name));
  }
  auto result = Map();
  result->Set(u"type", Value::Text(u"object"));
  result->Set(u"title", Value::Text(type.TypeNameText));
  if (type.Description) result->Set(u"description", Value::Text(*type.Description));
  result->Set(u"properties", Value::Object(properties));
  if (required->Count() > 0) result->Set(u"required", Value::Object(required));
  // With the $defs prefix the keyword is always written: true for Keep, false for any other
  // policy. With another prefix, Drop leaves it out altogether.
  if (prefix == kDefsPrefix || type.Extra != ExtraPolicy::Drop) {
    result->Set(u"additionalProperties", Value::Boolean(type.Extra == ExtraPolicy::Keep));
  }
  // Runs last, so the record kind sees the finished schema and can add to it or change it.
  if (type.RecordKind) type.RecordKind->DescribeSchema(type, *result);
  return result;
}

// Always returns a small $ref object; the full schema goes into definitions on first use. The root
// is recognised by address, the others by their type name.
Ref<MapObject> Shapes::RecordSchema(const RecordType& type, const RecordType* root,
                                    MapObject& definitions, std::u16string_view prefix) {
  auto reference = Map();
  if (root && &type == root) {
    reference->Set(u"$ref", Value::Text(u"#"));
    return reference;
  }
  if (!definitions.Contains(type.TypeNameText)) {
    // Held first as null, so a type met again while its own schema is being
    // written finds its name and refers to it.
    definitions.Set(type.TypeNameText, Value());
    // Replaces the null placeholder once the nested call returns. By then that call may have added
    // further definitions of its own.
    definitions.Set(type.TypeNameText,
                    Value::Object(ObjectSchema(type, root, definitions, prefix)));
  }
  reference->Set(u"$ref", Value::Text(std::u16string(prefix) + type.TypeNameText));
  return reference;
}

Ref<MapObject> Shapes::WithListDepth(Ref<MapObject> schema, std::int32_t count) {
  // Wrapped from the inside out: a loop, however deep the list.
  for (std::int32_t i = 0; i < count; ++i) {
    auto array = Map();
    array->Set(u"type", Value::Text(u"array"));
    // A depth of 2 around a string schema gives an array whose items are an array whose items are
    // strings. A null schema from SchemaOf becomes null items at the innermost level, and a count
    // of 0 returns the schema untouched.
    array->Set(u"items", schema ? Value::Object(std::move(schema)) : Value());
    schema = std::move(array);
  }
  return schema;
}

// Starts from the base's schema, resolved in the refined type's own scope, and lays the rules over
// it. With port as base and a min of 1024, minimum changes from 1 to 1024 while maximum stays
// 65535.
Ref<MapObject> Shapes::RefinedSchema(const RefinedType& type, const RecordType* root,
                                     MapObject& definitions, std::u16string_view prefix) {
  Ref<MapObject> schema =
      SchemaOf(type.Base, type.Scope, type.Module, root, definitions, prefix, false);
  if (!schema) schema = Map();
  Value kind = schema->Get(u"type");
  // These name the keywords that min and max turn into: value for numbers, length for strings,
  // item count for arrays. They stay empty for date-time strings and for schemas without a type,
  // such as a $ref, and the bounds are then skipped.
  std::u16string_view low, high;
  if (kind.IsText()) {
    std::u16string_view text = kind.TextView();
    if (text == u"integer" || text == u"number") {
      low = u"minimum";
      high = u"maximum";
    } else if (text == u"string" && schema->Get(u"format").TextOrEmpty() != u"date-time") {
      low = u"minLength";
      high = u"maxLength";
    } else if (text == u"array") {
      low = u"minItems";
      high = u"maxItems";
    }
  }
  if (type.Rules) {
    const TypeRules& rules = *type.Rules;
    if (!low.empty()) {
      if (auto bound = ReadBound(rules.Options->Get(u"min")))
        schema->Set(low, Value::Number(*bound));
      if (auto bound = ReadBound(rules.Options->Get(u"max")))
        schema->Set(high, Value::Number(*bound));
    }
    if (auto pattern = rules.PatternText()) schema->Set(u"pattern", Value::Text(*pattern));
    if (Value one_of = rules.OneOf(); !one_of.IsNull()) schema->Set(u"enum", one_of);
    // JSON Schema has no keyword for refused values, so they are written as an enum inside not.
    if (Value refused = rules.Not(); !refused.IsNull()) {
      auto none = Map();
      none->Set(u"enum", refused);
      schema->Set(u"not", Value::Object(none));
    }
  }
  if (type.Description) schema->Set(u"description", Value::Text(*type.Description));
  return schema;
}

// The order of the tests decides which form wins: list, options, carried declaration, built-in
// tables, then names in scope. Null comes back only for an unknown name when unknown_is_null is
// set; otherwise such a name gives an empty schema.
Ref<MapObject> Shapes::SchemaOf(const TypeRefPtr& type, const ITypeScope* scope,
                                const ITypeModule* module, const RecordType* root,
                                MapObject& definitions, std::u16string_view prefix,
                                bool unknown_is_null) {
  if (type->ListDepth > 0) {
    // The innermost item's schema, wrapped once per list level.
    auto item = std::make_shared<TypeRef>(*type);
    // Clearing the depth on the copy ends the recursion after one step, and the caller's reference
    // keeps its own depth.
    item->ListDepth = 0;
    item->Optional = false;
    return WithListDepth(SchemaOf(item, scope, module, root, definitions, prefix, unknown_is_null),
                         type->ListDepth);
  }
  if (type->Options && !type->Declared.IsHeap()) {
    return RefinedSchema(*type->Refined(scope, module), root, definitions, prefix);
  }
  // A record carried by the reference itself is written out in place, whereas one found by name
  // below goes through RecordSchema and becomes a $ref.
  if (RecordType* record = AsRecordType(type->Declared)) {
    return ObjectSchema(*record, root, definitions, prefix);
  }
  if (auto* refined = dynamic_cast<RefinedType*>(type->Declared.Object())) {
    return RefinedSchema(*refined, root, definitions, prefix);
  }
  const std::u16string& name = type->Name;
  // Asked before the basic and native tables, so a fixed schema wins over an entry of the same
  // name there.
  if (Ref<MapObject> fixed = FixedSchema(name)) return fixed;
  if (const Syntax::BasicTypeInfo* basic = Syntax::BasicTypes::Get(name)) {
    auto schema = Map();
    if (basic->SchemaType) schema->Set(u"type", Value::Text(*basic->SchemaType));
    if (basic->SchemaFormat) schema->Set(u"format", Value::Text(*basic->SchemaFormat));
    return schema;
  }
  if (auto native = Syntax::NativeTypes::Get(name)) {
    auto schema = Map();
    schema->Set(u"type", Value::Text(u"string"));
    if (native->JsonFormat) schema->Set(u"format", Value::Text(*native->JsonFormat));
    if (native->Secret) schema->Set(u"writeOnly", Value::Boolean(true));
    // Works on a copy, because the single quotes around the example are stripped for the schema
    // but must stay in the native type's entry.
    std::u16string example = native->Example;
    while (!example.empty() && example.front() == u'\'') example.erase(0, 1);
    while (!example.empty() && example.back() == u'\'') example.pop_back();
    schema->Set(u"example", Value::Text(example));
    return schema;
  }
  Value declared;
  try {
    declared = Resolve(*type, scope, module);
  } catch (const WendrilException&) {
    // url and uri are matched in any letter case, but only after resolving has failed, so a type
    // declared under that name takes precedence.
    const std::u16string lower = Syntax::TextCase::ToLowerInvariant(name);
    if (lower == u"url" || lower == u"uri") return StringSchema(u"uri");
    return unknown_is_null ? nullptr : Map();
  }
  HeapObject* object = declared.Object();
  if (auto* enum_type = dynamic_cast<EnumType*>(object)) {
    auto schema = Map();
    schema->Set(u"type", Value::Text(u"string"));
    auto members = ListObject::Make();
    for (const std::u16string& member : enum_type->Members()) members->Append(Value::Text(member));
    schema->Set(u"enum", Value::Object(members));
    // With the $defs prefix an enum is repeated in place wherever it is used. Other writers get it
    // once in definitions, under its name, and a $ref to it.
    if (prefix == kDefsPrefix) return schema;
    if (!definitions.Contains(enum_type->Name()))
      definitions.Set(enum_type->Name(), Value::Object(schema));
    // A separate object, so a description that ObjectSchema or RefinedSchema adds to the result
    // does not end up in the shared definition.
    auto reference = Map();
    reference->Set(u"$ref", Value::Text(std::u16string(prefix) + enum_type->Name()));
    return reference;
  }
  if (auto* refined = dynamic_cast<RefinedType*>(object)) {
    return RefinedSchema(*refined, root, definitions, prefix);
  }
  if (RecordType* record = AsRecordType(declared)) {
    return RecordSchema(*record, root, definitions, prefix);
  }
  // A union has no schema form of its own: any of its members may stand.
  return Map();
}

}  // namespace Wendril::Core
