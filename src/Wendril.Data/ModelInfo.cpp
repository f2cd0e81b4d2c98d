/*
 * Turns a declared model's fields into relations and database columns, and answers the runtime
 * when a script uses the model or one of its records. The work waits for first use: Ready infers
 * the relations, adds their link fields to the type and fills ForeignKeys, and the column list is
 * built from that result. A new entry point that touches Relations or ForeignKeys therefore has to
 * go through Ready first. Scope calls on the type and lookups by key go through NewQuery, which
 * picks the database and sees to the table when the model has AutoCreate.
 */
#include "Wendril.Data/ModelInfo.h"

#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptTypes.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Types/EnumType.h"
#include "Wendril.Core/Runtime/Types/RefinedType.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Data/Database.h"
#include "Wendril.Data/ModelRegistry.h"
#include "Wendril.Data/ModelTables.h"
#include "Wendril.Data/Query.h"
#include "Wendril.Data/Records.h"
#include "Wendril.Data/Relation.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Metadata/WType.h"
#include "Wendril.Syntax/Models/ModelNames.h"
#include "Wendril.Syntax/Text/NameCase.h"
#include "Wendril.Syntax/Text/Spelling.h"

namespace Wendril::Data {

using Core::FieldDefinition;
using Core::RecordType;
using Core::Value;
using Core::WendrilException;

ModelInfo* ModelInfo::OfType(const RecordType& type) {
  return dynamic_cast<ModelInfo*>(type.RecordKind);
}

// Accepts a record or a model type, and gives null for other values and for mixins. A model that
// comes back is ready, so its relations can be read at once; a failure in Ready passes through to
// the caller.
ModelInfo* ModelInfo::Of(const Value& given) {
  const Value& value = Core::Values::Unwrap(given);
  const RecordType* type = nullptr;
  if (const Core::Record* record = Core::AsRecord(value)) {
    type = &record->Type();
  } else {
    type = Core::AsRecordType(value);
  }
  ModelInfo* model = type ? OfType(*type) : nullptr;
  if (!model || model->IsMixin) return nullptr;
  model->Ready();
  return model;
}

// Looks for the named type in three places in turn: the scope the field was written in, the
// registry, and the project's model files. Null means the field isn't a relation.
ModelInfo* ModelInfo::ModelOf(const FieldDefinition& field) const {
  // An inherited field is resolved where it was declared, so a name there keeps its meaning in a
  // model from another file.
  const RecordType* owner = field.Owner ? field.Owner : Definition;
  const Core::TypeRef& type = *field.Type;
  // One list level is allowed, so Post[] can be a relation while Post[][] can't. Declare has
  // already taken relation options off, so options still present here mean another sort of type.
  if (type.ListDepth > 1 || type.Options || type.IsBuiltIn() || type.Name.empty()) return nullptr;
  for (char16_t c : type.Name) {
    if (c == u'.' || c == u'(' || c == u'|' || c == u'<') return nullptr;
  }
  Value held;
  if (owner->Scope() && owner->Scope()->TryGet(type.Name, held)) {
    const RecordType* named = Core::AsRecordType(held);
    ModelInfo* model = named ? OfType(*named) : nullptr;
    return model && !model->IsMixin ? model : nullptr;
  }
  if (!Interpreter) return nullptr;
  if (ModelInfo* found = ModelRegistry::Find(*Interpreter, type.Name)) return found;
  // The project's file for that model, run once: two model files may refer to each other
  // without importing one another.
  const Core::ITypeModule* module = owner->Module();
  const std::u16string folder = module ? module->Directory() : std::u16string();
  if (folder.empty()) return nullptr;
  const std::optional<std::u16string> file =
      Core::ProjectConfig::ModelFileFor(Interpreter->ProjectModelFiles(folder), type.Name);
  if (!file) return nullptr;
  // Run for its effect: a model declared in that file enters the registry, where the second Find
  // picks it up. A file without that model gives null.
  Interpreter->RunModule(Interpreter->Load(*file));
  return ModelRegistry::Find(*Interpreter, type.Name);
}

void ModelInfo::Ready() {
  // Pairs with the release store at the end: a thread that sees true here also sees the finished
  // Relations and ForeignKeys without taking the lock. The second test, under the lock, stops a
  // thread that waited from doing the work again.
  if (ready_.load(std::memory_order_acquire)) return;
  std::lock_guard guard(lock_);
  if (ready_.load(std::memory_order_relaxed)) return;
  // Infer errors leave the model not ready, so the next use tries again.
  std::vector<std::shared_ptr<Relation>> relations;
  std::map<std::u16string, Relation*> foreign_keys;
  const std::vector<Core::FieldPtr> fields = Definition->Fields();
  for (const Core::FieldPtr& field : fields) {
    if (field->IsComputed()) continue;
    ModelInfo* target = ModelOf(*field);
    if (!target) continue;
    // This loop just gathers. The type isn't changed until each Infer call has succeeded, so a
    // retry starts from the fields as they were declared.
    relations.push_back(Relation::Infer(*this, *field, *target));
  }
  for (const auto& relation : relations) {
    const FieldDefinition* field = Definition->Field(relation->Name);
    // The relation field becomes optional because a record may be read without it. Infer has seen
    // the field as declared by now, and ColumnFor takes the link column's nullability from the
    // relation, not from this changed field.
    Definition->SetField(field->WithType(field->Type->WithOptional(true), true));
    if (relation->Kind != RelationKind::BelongsTo) continue;
    const std::u16string& link = *relation->LinkColumn;
    foreign_keys[link] = relation.get();
    if (Definition->Field(link)) continue;
    // The link field takes the type of the target's key, made optional: a uuid key gives uuid?,
    // and a target without its key field falls back to int?.
    const FieldDefinition* key =
        relation->TargetModel->Definition->Field(relation->TargetModel->Key);
    std::size_t position = 0;
    // The list grows with each insert, so the position is searched afresh. With id, title, author,
    // body the relation sits at 2 and its link field goes in at 3, before body.
    for (; position < Definition->Fields().size(); ++position) {
      if (Definition->Fields()[position]->Name == relation->Name) break;
    }
    Definition->InsertField(
        position + 1,
        std::make_shared<FieldDefinition>(
            link, key ? key->Type->WithOptional(true) : Core::TypeRef::Parse(u"int?"), std::nullopt,
            Core::FromPath{Core::PathSegment{link, 0, false}}, std::nullopt, std::nullopt,
            u"The " + relation->TargetModel->Key + u" of the " + relation->Name + u" (a " +
                relation->TargetModel->Name() + u").",
            true));
  }
  // These lists may name a relation, which has no column of its own. Such a name becomes the link
  // column here, so an index on author and slug is made of author's link column and slug. Names of
  // other relation kinds stay as they are.
  for (auto* groups : {&Unique, &Index}) {
    for (auto& group : *groups) {
      for (auto& name : group) {
        for (const auto& relation : relations) {
          if (relation->Name == name && relation->Kind == RelationKind::BelongsTo) {
            name = *relation->LinkColumn;
          }
        }
      }
    }
  }
  Relations = std::move(relations);
  ForeignKeys = std::move(foreign_keys);
  ready_.store(true, std::memory_order_release);
}

// Built once into a local list and then moved in, so a throw from ColumnFor leaves nothing half
// filled and the next call tries again. The returned reference stays good since the list isn't
// rebuilt.
const std::vector<std::shared_ptr<const Column>>& ModelInfo::Columns() {
  Ready();
  std::call_once(columns_once_, [this] {
    std::vector<std::shared_ptr<const Column>> columns;
    for (const Core::FieldPtr& field : Definition->Fields()) {
      // Computed fields and relation fields have no column; a BelongsTo relation is stored through
      // its link field instead, which ForeignKeys connects back to the relation.
      if (field->IsComputed() || RelationNamed(field->Name)) continue;
      auto link = ForeignKeys.find(field->Name);
      columns.push_back(ColumnFor(*field, link == ForeignKeys.end() ? nullptr : link->second));
    }
    columns_ = std::move(columns);
  });
  return columns_;
}

std::shared_ptr<const Column> ModelInfo::ColumnNamed(std::u16string_view name) {
  for (const auto& column : Columns()) {
    if (column->Name == name) return column;
  }
  return nullptr;
}

std::shared_ptr<const Column> ModelInfo::KeyColumn() {
  // Built on its own, not through the columns: two models whose foreign keys point at each
  // other each need the other's key column while building their columns.
  std::call_once(key_once_, [this] {
    const FieldDefinition* field = Definition->Field(Key);
    if (!field) {
      throw WendrilException(Name() + u" has no field '" + Key + u"' to be its key.", u"Type");
    }
    key_column_ = ColumnFor(*field, nullptr);
  });
  return key_column_;
}

namespace {

// "<head>." then a near name, or the names there are, or the hint when there are none.
std::u16string Unknown(std::u16string head, std::u16string_view name,
                       const std::vector<std::u16string>& names, std::u16string_view listed,
                       std::u16string_view none) {
  std::u16string message = std::move(head) + u".";
  if (auto close = Syntax::Spelling::Closest(name, names)) {
    message += u" Did you mean " + *close + u"?";
  } else if (!names.empty()) {
    message += listed;
    for (std::size_t i = 0; i < names.size(); ++i) message += (i ? u", " : u"") + names[i];
    message += u".";
  } else {
    message += none;
  }
  return message;
}

}  // namespace

std::shared_ptr<const Column> ModelInfo::Need(std::u16string_view name,
                                              std::u16string_view suffix) {
  if (auto column = ColumnNamed(name)) return column;
  std::vector<std::u16string> names;
  for (const auto& column : Columns()) names.push_back(column->Name);
  throw WendrilException(
      Unknown(Name() + u" has no column '" + std::u16string(name) + u"'" + std::u16string(suffix),
              name, names, u" Its columns are: ", u""),
      u"Name");
}

std::shared_ptr<const Column> ModelInfo::ColumnFor(const FieldDefinition& field,
                                                   const Relation* relation) {
  const Core::TypeRef& type = *field.Type;
  const bool optional = field.Optional || type.Optional;
  const bool is_key = field.Name == Key;
  auto column = std::make_shared<Column>();
  column->Name = field.Name;
  column->Field = field.Name;
  column->TypeName = type.ToString();
  Value max;
  if (type.Options && type.Options->TryGet(u"max", max) && max.IsNumber()) {
    column->HasMax = true;
    const double limit = max.AsNumber();
    // Clamped before the cast, because converting a double outside the int32 range is undefined.
    // So 12.9 gives 12, -5 gives 0 and 4000000000 gives 2147483647.
    column->Max = limit >= 2147483647 ? 2147483647
                  : limit <= 0        ? 0
                                      : static_cast<std::int32_t>(limit);
  }
  const RecordType* owner = field.Owner ? field.Owner : Definition;
  if (type.ListDepth > 0) {
    column->Kind = ColumnKind::Json;
  } else if (Syntax::WType::IsBuiltInName(type.Name) && type.Declared.IsNull()) {
    column->Kind = Syntax::ModelNames::KindOf(type.Name);
  } else {
    // Resolved without its question mark, in the scope of the type that declared the field, so an
    // optional enum is stored like a required one. A refined type takes the kind of its root, and
    // what is neither, a record type for one, becomes Json.
    Value resolved =
        Core::Shapes::TryResolve(*type.WithOptional(false), owner->Scope(), owner->Module());
    if (auto* words = dynamic_cast<Core::EnumType*>(resolved.Object())) {
      column->Kind = ColumnKind::Enum;
      column->EnumWords = words->Members();
    } else if (dynamic_cast<Core::RefinedType*>(resolved.Object())) {
      column->Kind = Syntax::ModelNames::KindOf(type.Root(owner->Scope()));
    } else {
      column->Kind = ColumnKind::Json;
    }
  }
  if (column->Kind == ColumnKind::Email && !column->HasMax) {
    column->HasMax = true;
    column->Max = 254;
  }
  // True for the id field Declare adds: an integer key with no default. This has to come after the
  // kind is settled above, and a link column has it switched off again below.
  column->AutoKey = is_key && column->Kind == ColumnKind::Integer && !field.HasDefault();
  if (is_key) {
    switch (column->Kind) {
      case ColumnKind::Text:
      case ColumnKind::Integer:
      case ColumnKind::Email:
      case ColumnKind::Handle:
      case ColumnKind::Uuid:
      case ColumnKind::Enum:
        break;
      case ColumnKind::Real:
      case ColumnKind::Bool:
      case ColumnKind::Date:
      case ColumnKind::Password:
      case ColumnKind::Json:
        throw WendrilException(Name() + u"." + field.Name +
                                   u" is the model's key, so it must be an int, string, uuid, "
                                   u"handle, email or enum, not " +
                                   type.ToString() + u".",
                               u"Type");
    }
  }
  if (relation) {
    // A link column has to store the same values as the key it points at, so it takes over the
    // kind, limit and enum words, replacing what was worked out from its own field above.
    auto target = relation->TargetModel->KeyColumn();
    column->Kind = target->Kind;
    column->HasMax = target->HasMax;
    column->Max = target->Max;
    column->EnumWords = target->EnumWords;
    column->Nullable = relation->Optional;
    column->IsKey = false;
    column->AutoKey = false;
  } else {
    column->Nullable = optional && !is_key;
    column->IsKey = is_key;
  }
  return column;
}

Relation* ModelInfo::RelationNamed(std::u16string_view name) {
  Ready();
  for (const auto& relation : Relations) {
    if (relation->Name == name) return relation.get();
  }
  return nullptr;
}

Relation& ModelInfo::NeedRelation(std::u16string_view name, std::u16string_view suffix) {
  if (Relation* relation = RelationNamed(name)) return *relation;
  std::vector<std::u16string> names;
  for (const auto& relation : Relations) names.push_back(relation->Name);
  throw WendrilException(
      Unknown(Name() + u" has no relation '" + std::u16string(name) + u"'" + std::u16string(suffix),
              name, names, u" Its relations are: ",
              u" A relation is a field whose type is a model, such as author: User."),
      u"Name");
}

// Needs a record whose key is present and not null. A record made in the script but not yet saved
// has none and ends in the error that says to save it first.
Value ModelInfo::KeyOfTarget(const Relation& relation, const Value& given) {
  const Core::Record* record = Core::AsRecord(Core::Values::Unwrap(given));
  Value key;
  if (record && record->TryGet(relation.TargetModel->Key, key) && !key.IsNull()) return key;
  const std::u16string target = relation.TargetModel->Name();
  throw WendrilException(relation.Where() + u" was given a " + target +
                             u" that hasn't been saved, so it has no " + relation.TargetModel->Key +
                             u" yet. Save it first: $" + Syntax::NameCase::Snake(target) +
                             u"->save().",
                         u"Value");
}

Database& ModelInfo::DatabaseFor(Core::CallContext& call) {
  Database& db = Database::For(call, Connection);
  if (AutoCreate) ModelTables::Ensure(db, &call.Owner, *this);
  return db;
}

Ref<Query> ModelInfo::NewQuery(Core::CallContext& call) {
  return Query::OfModel(DatabaseFor(call), *this);
}

// A method is a scope when its first parameter is called query. From (query, status: string) the
// opening bracket is skipped and the reading stops at the comma, leaving query; a method with no
// parameters isn't a scope.
bool ModelInfo::IsScope(std::u16string_view name) const {
  const Syntax::MarkupElement* method = Definition->Method(name);
  if (!method) return false;
  const std::u16string_view* params = method->GetAttributeValue(u"params");
  if (!params) return false;
  std::u16string_view text = *params;
  while (!text.empty() && (text.front() == u' ' || text.front() == u'(')) text.remove_prefix(1);
  std::size_t end = 0;
  while (end < text.size() && text[end] != u',' && text[end] != u':' && text[end] != u' ' &&
         text[end] != u')' && text[end] != u'=') {
    ++end;
  }
  return text.substr(0, end) == u"query";
}

// The caller must have checked IsScope, since the method is used here without a null test. It runs
// in the module and scope of the type that declared it, which may be a base, and gets the query
// ahead of the script's own arguments.
Value ModelInfo::ApplyScope(Core::CallContext& call, const Value& query, std::u16string_view name,
                            std::span<const Value> positional,
                            const std::vector<std::pair<std::u16string, Value>>* named) {
  if (IsOwned) BeforeOwnedScope(call);
  const Syntax::MarkupElement* method = Definition->Method(name);
  const RecordType* owner = Definition->MethodOwner(name, method);
  if (!owner) owner = Definition;
  Core::ScriptTypes& types = call.Owner.Types();
  Value function = types.BindMethod(*method, owner->Module(), owner->Scope(), query, false);
  std::vector<Value> arguments{query};
  arguments.insert(arguments.end(), positional.begin(), positional.end());
  Value result = call.Owner.Call(function, arguments, named, nullptr,
                                 Core::ScriptTypes::ModuleOf(owner->Module()));
  if (!dynamic_cast<Query*>(result.Object())) {
    throw WendrilException(u"The scope " + Name() + u"->" + std::u16string(name) +
                               u"() must return the query it is given: fn " + std::u16string(name) +
                               u"(query) => $query->where(...).",
                           u"Type");
  }
  return result;
}

void ModelInfo::Ready(const RecordType&) { Ready(); }

// Keeps a relation and its link column in step in both directions. Setting author to a saved user
// with key 7 writes 7 to the link column; setting the link column to 8 afterwards drops that
// loaded user, while setting it to 7 again keeps it.
void ModelInfo::FieldSet(Core::Record& record, std::u16string_view name, const Value& value) {
  Ready();
  if (Relation* relation = RelationNamed(name)) {
    if (relation->Kind != RelationKind::BelongsTo) {
      // Taken out before the throw, so a script that catches the error isn't left with a record
      // holding the refused value.
      record.Remove(name);
      std::u16string message = relation->Where() + u" " + relation->Describe() +
                               u", so it can't be set on the record. Add to it with $" +
                               Syntax::NameCase::Snake(Name()) + u"->" + relation->Name +
                               u"()->create(...)";
      message += relation->Kind == RelationKind::ManyToMany
                     ? u", or link records with ->" + relation->Name + u"()->attach(...)."
                     : u".";
      throw WendrilException(message, u"Type");
    }
    const Value& given = Core::Values::Unwrap(value);
    record.Set(*relation->LinkColumn,
               Core::AsRecord(given) ? KeyOfTarget(*relation, given) : Value());
    return;
  }
  auto link = ForeignKeys.find(std::u16string(name));
  if (link == ForeignKeys.end()) return;
  Value loaded;
  if (!record.TryGet(link->second->Name, loaded)) return;
  Value key;
  const Core::Record* target = Core::AsRecord(loaded);
  if (target && target->TryGet(link->second->TargetModel->Key, key) &&
      Records::SameKey(key, value)) {
    return;
  }
  // With the stale record gone, the next read of the relation goes through TryGetMember and loads
  // the new one.
  record.Remove(link->second->Name);
}

bool ModelInfo::TryCallTypeMethod(Core::CallContext& context, const RecordType&,
                                  std::u16string_view name, Value& result) {
  if (IsMixin || !IsScope(name)) return false;
  Ready();
  result = ApplyScope(context, Value::Object(NewQuery(context)), name, context.Positional,
                      context.Named);
  return true;
}

std::vector<std::pair<const FieldDefinition*, const RecordType*>> ModelInfo::SchemaFields(
    const RecordType&) {
  Ready();
  std::vector<std::pair<const FieldDefinition*, const RecordType*>> pairs;
  for (const Core::FieldPtr& field : Definition->Fields()) {
    const Relation* relation = RelationNamed(field->Name);
    pairs.emplace_back(field.get(), relation ? relation->TargetModel->Definition : nullptr);
  }
  return pairs;
}

void ModelInfo::DescribeSchema(const RecordType&, Core::MapObject& schema) {
  Value properties;
  if (!schema.TryGet(u"properties", properties) || !properties.IsMap()) return;
  auto* map = properties.As<Core::MapObject>();
  // The key and the generated dates are marked read-only where the schema has them; a model
  // without timestamps has no such property and is passed over.
  for (std::u16string_view name :
       {std::u16string_view(Key), std::u16string_view(u"created_at"),
        std::u16string_view(u"updated_at"), std::u16string_view(u"deleted_at")}) {
    Value property;
    if (map->TryGet(name, property) && property.IsMap()) {
      property.As<Core::MapObject>()->Set(u"readOnly", Value::Boolean(true));
    }
  }
  Ready();
  Value required;
  schema.TryGet(u"required", required);
  for (const auto& relation : Relations) {
    Value property;
    if (!map->TryGet(relation->Name, property) || !property.IsMap()) continue;
    // Older JSON Schema drafts ignore keys next to $ref, so the description below would be lost.
    // The reference is moved into an allOf list, and the wrapper takes the description.
    if (property.As<Core::MapObject>()->Contains(u"$ref")) {
      Ref<Core::MapObject> wrapped = Core::MapObject::Make();
      wrapped->Set(u"allOf", Value::Object(Core::ListObject::Make(std::vector<Value>{property})));
      property = Value::Object(wrapped);
      map->Set(relation->Name, property);
    }
    property.As<Core::MapObject>()->Set(
        u"description",
        Value::Text(u"Only there when the query loads it: ->with(" + relation->Name + u")."));
    if (required.IsList()) {
      auto* list = required.As<Core::ListObject>();
      std::vector<Value> kept;
      for (const Value& item : list->Snapshot()) {
        if (Core::Values::ToStr(item) != relation->Name) kept.push_back(item);
      }
      schema.Set(u"required", Value::Object(Core::ListObject::Make(std::move(kept))));
      // Read back so the next relation starts from the shortened list; with the old one it would
      // put the names removed so far back in.
      schema.TryGet(u"required", required);
    }
  }
}

// Loads a relation the first time a script reads it. Returning false leaves the read to the
// ordinary lookup, which is right for other names and for values already there.
bool ModelInfo::TryGetMember(Core::Interpreter& interpreter, Core::Record& record,
                             std::u16string_view name, Value& result) {
  if (IsMixin) return false;
  Relation* relation = RelationNamed(name);
  if (!relation) return false;
  // A record read from the database never holds an unread relation; one made from values
  // holds null for it until it is read.
  Value present;
  if (record.TryGet(name, present) && (!present.IsNull() || Records::StateOf(record))) {
    return false;
  }
  std::vector<Value> none;
  Core::CallContext call(interpreter, name, none, nullptr, nullptr,
                         Core::ScriptTypes::ModuleOf(Definition->Module()));
  // The records read with this one that lack the relation load it with it.
  std::vector<Ref<Core::Record>> held;
  std::vector<Core::Record*> records;
  bool self = false;
  if (RecordState* state = Records::StateOf(record); state && state->Batch) {
    for (Core::Record* other : state->Batch->Items) {
      // Records that already have the relation are left as they are. Reading author on one of
      // fifty posts read together makes one Load call with the posts that lack it.
      if (!other || other->Contains(name)) continue;
      self = self || other == &record;
      held.emplace_back(other);
      records.push_back(other);
    }
  }
  if (!self) records.push_back(&record);
  relation->Load(call, records, Value());
  result = record.Get(name);
  return true;
}

bool ModelInfo::HasMethod(std::u16string_view name) {
  return !IsMixin && RelationNamed(name) != nullptr;
}

// The call form of a relation gives a query to build on, where the plain read in TryGetMember
// loads the value into the record.
bool ModelInfo::TryCallMethod(Core::CallContext& context, Core::Record& record,
                              std::u16string_view name, Value& result) {
  Relation* relation = IsMixin ? nullptr : RelationNamed(name);
  if (!relation) return false;
  if (!context.Positional.empty() || (context.Named && !context.Named->empty())) {
    const std::u16string n(name);
    throw WendrilException(u"->" + n + u"() is the " + n +
                               u" relation as a query, so it takes no arguments: $" +
                               Syntax::NameCase::Snake(Name()) + u"->" + n + u"()->where(...).",
                           u"Argument");
  }
  result = Value::Object(relation->For(context, record));
  return true;
}

namespace {

// A whole number written in text, white space around it and a leading sign allowed.
std::optional<std::int64_t> WholeNumber(std::u16string_view text) {
  auto space = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == u'+' || text.front() == u'-')) {
    negative = text.front() == u'-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t number = 0;
  const std::uint64_t most = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - u'0');
    // Tests before multiplying, so number can't overflow. For a positive number,
    // 922337203685477580 followed by 7 passes; followed by 8 the limit drops to 922337203685477579
    // and the text is refused.
    if (number > (most - digit) / 10) return std::nullopt;
    number = number * 10 + digit;
  }
  // INT64_MIN has no positive counterpart in int64, so it can't be reached by negating and is
  // returned by name.
  if (negative) return number == most ? INT64_MIN : -static_cast<std::int64_t>(number);
  return static_cast<std::int64_t>(number);
}

}  // namespace

// An integer key may be given as a number or as text such as ' 42 '. A key that can't be an
// integer is reported as not found without making a query.
bool ModelInfo::TryFind(Core::CallContext& context, const Core::RecordType& type, const Value& key,
                        Value& record) {
  (void)type;
  if (IsMixin) return false;
  Ready();
  Value wanted = Core::Values::Unwrap(key);
  if (KeyColumn()->Kind == ColumnKind::Integer) {
    auto number = wanted.IsNumber() ? std::optional<std::int64_t>()
                                    : WholeNumber(Core::Values::ToStr(wanted));
    if (wanted.IsNumber()) {
      const double given = wanted.AsNumber();
      // 12.0 survives the trip to an integer and back and becomes 12; 12.5 comes back as 12,
      // differs, and leaves number empty.
      if (given == static_cast<double>(static_cast<std::int64_t>(given))) {
        number = static_cast<std::int64_t>(given);
      }
    }
    if (!number) throw Records::NotFound(this, Table.value_or(u""), key);
    wanted = Value::Number(static_cast<double>(*number));
  }
  record = NewQuery(context)->ById(wanted)->FirstOrFail(context, key);
  return true;
}

Value ModelInfo::KeySchema() {
  Ready();
  auto schema = Core::MapObject::Make();
  // ColumnFor refuses keys of other kinds, so what isn't an integer here is text, an email, a
  // handle, a uuid or an enum, and string fits each.
  schema->Set(u"type",
              Value::Text(KeyColumn()->Kind == ColumnKind::Integer ? u"integer" : u"string"));
  schema->Set(u"description", Value::Text(u"The " + Key + u" of the " + Name() + u"."));
  return Value::Object(schema);
}

}  // namespace Wendril::Data
