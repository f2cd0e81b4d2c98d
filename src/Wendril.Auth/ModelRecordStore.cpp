/*
 * Lets the sign-in code work with users as plain maps while each one is stored as a record of a
 * data model. Load checks that the model has the fields sign-in needs before a store is built on
 * it. Reads go through Map, which turns a record into a map with `password_hash` and a text `id`;
 * writes go through FieldValues, which turns such a map back into column values. Present goes the
 * other way for scripts and looks the model record up again by the map's `id`.
 */
#include "Wendril.Auth/ModelRecordStore.h"

#include "Wendril.Core/Output/TextWriter.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Data/ModelInfo.h"
#include "Wendril.Data/PasswordHash.h"

namespace Wendril::Auth {
namespace {

using Core::MapObject;
using Core::Value;
using Core::WendrilException;

// Columns a caller's map can't change: FieldValues neither clears them nor takes values for them.
bool Kept(std::u16string_view name) {
  return name == u"id" || name == u"created_at" || name == u"updated_at";
}

}  // namespace

std::shared_ptr<Data::ModelStore> ModelRecordStore::Load(const std::u16string& project_folder,
                                                         const std::u16string& model,
                                                         bool passkey_signup) {
  // The model file runs in a host of its own, whose output nobody reads.
  auto host = std::make_shared<Core::WendrilHost>(&Output::NullWriter::Instance(),
                                                  &Output::NullWriter::Instance(), nullptr);
  host->SetWorkingFolder(project_folder);
  auto store = Data::ModelStore::Load(host, project_folder, model, u"http.auth.users");
  const std::u16string& name = store->Name();
  auto email = store->Model().ColumnNamed(u"email");
  if (!email) {
    throw WendrilException(
        u"http.auth.users is " + name + u", so " + name + u" needs an email field: email: email.",
        u"Config");
  }
  auto password = store->PasswordField();
  if (!password) {
    throw WendrilException(u"http.auth.users is " + name + u", so " + name +
                               u" needs a password field: password: password.",
                           u"Config");
  }
  if (passkey_signup) {
    for (auto [field, type] : {std::pair<std::u16string, std::u16string>{u"email", u"email"},
                               {*password, u"password"}}) {
      // Both columns are known to exist by now: email was checked above and the password name came
      // from the model. A required email field, for example, gives an error asking for `email?:
      // email`.
      if (!store->Model().ColumnNamed(field)->Nullable) {
        throw WendrilException(
            u"http.auth.passkey_signup is on, so people can sign up with "
            u"only a passkey, and " +
                name + u"." + field + u" must be optional: " + field + u"?: " + type + u".",
            u"Config");
      }
    }
  }
  return store;
}

ModelRecordStore::ModelRecordStore(std::shared_ptr<Data::ModelStore> model)
    : model_(std::move(model)), password_field_(model_->PasswordField().value_or(u"password")) {}

std::u16string ModelRecordStore::KeyText(const Value& record) const {
  return Core::Values::ToStr(record.As<MapObject>()->Get(model_->Key()));
}

// Null gives null, so Get and FindBy can pass on a lookup that found nothing.
Value ModelRecordStore::Map(const Value& record) const {
  if (record.IsNull()) return Value();
  auto map = MapObject::Make();
  for (const auto& entry : record.As<MapObject>()->Snapshot()) {
    std::u16string_view name = entry.Key.TextView();
    if (name == password_field_) {
      // A password value that isn't a hash object, such as null, shows as a null `password_hash`;
      // its content isn't passed on.
      const Data::PasswordHash* hash = Data::AsPasswordHash(entry.Item);
      map->Set(u"password_hash", hash ? Value::Text(hash->Hash()) : Value());
    } else if (name == model_->Key()) {
      // The key is given as text, so a numeric key 7 becomes "7", the same form KeyText gives.
      map->Set(name, Value::Text(Core::Values::ToStr(entry.Item)));
    } else {
      map->Set(name, entry.Item);
    }
  }
  // A model whose key has another name still gets an `id`: with the key `code`, the map holds both
  // `code` and `id`.
  if (!map->Contains(u"id")) map->Set(u"id", Value::Text(KeyText(record)));
  return Value::Object(map);
}

// With replace, the result covers the fields the map leaves out as well, for Put; without it, just
// the given fields are listed, for Add.
Data::ModelStore::Values ModelRecordStore::FieldValues(const Value& given, bool replace) const {
  Data::ModelStore::Values values;
  // Overwrites an earlier value of the same name, so a field first cleared below and then given
  // ends up in the list once, with the given value.
  auto set = [&values](std::u16string name, Value value) {
    for (auto& [known, held] : values) {
      if (known == name) {
        held = std::move(value);
        return;
      }
    }
    values.emplace_back(std::move(name), std::move(value));
  };
  if (replace) {
    // A field the map leaves out is cleared; the password stays as it was.
    for (const auto& column : model_->Model().Columns()) {
      if (column->Name != password_field_ && column->Name != model_->Key() && !Kept(column->Name)) {
        set(column->Name, Value());
      }
    }
  }
  const std::u16string& model = model_->Name();
  for (const auto& entry : given.As<MapObject>()->Snapshot()) {
    const std::u16string name(entry.Key.TextView());
    // Skipped without an error, because maps made by Map carry these names and come back through
    // Put.
    if (Kept(name) || name == model_->Key()) continue;
    if (name == u"password_hash") {
      // A null hash leaves the password out of the values, so an update doesn't touch the stored
      // one. Text is wrapped as a ready hash, not hashed again.
      if (!entry.Item.IsNull()) {
        set(password_field_, Data::PasswordHash::Make(Core::Values::ToStr(entry.Item)));
      }
      continue;
    }
    // The password field's own name is refused like an unknown one; a password is accepted only as
    // `password_hash`.
    if (name == password_field_ || !model_->Model().ColumnNamed(name)) {
      throw WendrilException(model + u" has no field '" + name +
                                 u"', so a user can't have one. Add it to the " + model +
                                 u" model.",
                             u"Argument");
    }
    set(name, entry.Item);
  }
  return values;
}

Value ModelRecordStore::Get(std::u16string_view key) { return Map(model_->Find(key)); }

void ModelRecordStore::Put(std::u16string_view key, const Value& map) {
  Value record = model_->Find(key);
  if (record.IsNull()) {
    throw WendrilException(u"There is no " + model_->Name() + u" with the " + model_->Key() +
                               u" '" + std::u16string(key) + u"'.",
                           u"NotFound");
  }
  // The map is taken as the whole user: if the stored record has a name and the map has none, the
  // name is set to null.
  model_->Update(*Core::AsRecord(record), FieldValues(map, true));
}

bool ModelRecordStore::Delete(std::u16string_view key) {
  Value record = model_->Find(key);
  if (record.IsNull()) return false;
  model_->Delete(*Core::AsRecord(record));
  return true;
}

RecordStore::Pairs ModelRecordStore::All() {
  Pairs pairs;
  for (const Value& record : model_->All()) pairs.emplace_back(KeyText(record), Map(record));
  return pairs;
}

std::u16string ModelRecordStore::Add(const Value& map) {
  Value record = model_->Create(FieldValues(map, false));
  std::u16string key = KeyText(record);
  // The caller's map is changed too: it gains the new record's key as `id`, which Present needs
  // later to find the record.
  map.As<MapObject>()->Set(u"id", Value::Text(key));
  return key;
}

Value ModelRecordStore::FindBy(std::u16string_view field, const Value& value) {
  return Map(model_->FindBy(field, value));
}

std::size_t ModelRecordStore::Count() { return static_cast<std::size_t>(model_->Count()); }

Value ModelRecordStore::Present(const Value& map, const Value& shown) {
  // Scripts get the model record, with its relations and methods.
  Value id;
  // A map without an `id`, or whose record is gone, falls through to the plain `shown` value.
  if (map.IsMap() && map.As<MapObject>()->TryGet(u"id", id) && !id.IsNull()) {
    Value record = model_->Find(Core::Values::ToStr(id));
    // Made by the store's interpreter, read by the request's.
    Core::Values::MarkShared(record);
    if (!record.IsNull()) return record;
  }
  return shown;
}

}  // namespace Wendril::Auth
