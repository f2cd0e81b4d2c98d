/*
 * Loads the script of one model into a private interpreter and lets host code read and write that
 * model's rows. Load finds the script, runs it and picks the declared model, and the other methods
 * work on what it found. The row operations run inside Locked, whose mutex is recursive so that
 * they may nest, and each makes its own CallContext before it builds a query or hands a record to
 * Records. UpdateOwned is the strictest path: it checks the fields, the key and the owner before
 * it writes, and does the writing in a transaction.
 */
#include "Wendril.Data/ModelStore.h"

#include <algorithm>

#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Core/Runtime/Interpreter/PackageSource.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptTypes.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Types/TypeRef.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Data/Database.h"
#include "Wendril.Data/ModelInfo.h"
#include "Wendril.Data/ModelRegistry.h"
#include "Wendril.Data/PasswordHash.h"
#include "Wendril.Data/Query.h"
#include "Wendril.Data/Records.h"
#include "Wendril.Data/Relation.h"

namespace Wendril::Data {

using Core::Value;
using Core::WendrilException;

namespace {

// Without a slash, find_last_of gives npos, and npos + 1 wraps round to 0, so the whole path comes
// back.
std::u16string FileName(const std::u16string& path) {
  return path.substr(path.find_last_of(u'/') + 1);
}

// The script of a model that a package ships, when the project has no file of its own.
const Core::PackageSource* PackageModel(Core::PackageRegistry& registry, std::u16string_view name) {
  // A package is registered before its sources are read, and the first package with a matching
  // model source wins.
  for (Core::WendrilPackage* package : registry.LoadAll()) {
    package->EnsureRegistered();
    for (const Core::PackageSource& source : package->Sources()) {
      if (!source.IsModel) continue;
      // A list of one name puts a package's source through the same matching rule as the project's
      // own files.
      if (Core::ProjectConfig::ModelFileFor({source.Name}, name)) return &source;
    }
  }
  return nullptr;
}

// A whole number written with decimal digits only (no sign, no space) that fits 64 bits.
std::optional<Value> Digits(std::u16string_view text) {
  // Leading zeros count towards the length, so twenty characters are refused even when they spell
  // a small number.
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::int64_t number = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
    number = number * 10 + (c - u'0');
  }
  if (text.size() == 19 && text > std::u16string_view(u"9223372036854775807")) {
    return std::nullopt;
  }
  return Value::Number(static_cast<double>(number));
}

bool IsTimestamp(std::u16string_view name) {
  return name == u"created_at" || name == u"updated_at" || name == u"deleted_at";
}

}  // namespace

// The module and the model are held as plain pointers to things the interpreter made, so they are
// good only for as long as interpreter_ lives.
ModelStore::ModelStore(std::unique_ptr<Core::Interpreter> interpreter, Core::Module& module,
                       ModelInfo& model)
    : interpreter_(std::move(interpreter)), module_(&module), model_(&model) {}

// Defined here because the header only forward-declares Interpreter, and unique_ptr needs the
// complete type to delete it.
ModelStore::~ModelStore() = default;

std::shared_ptr<ModelStore> ModelStore::Load(std::shared_ptr<Core::WendrilHost> host,
                                             const std::u16string& folder,
                                             std::u16string_view model_name,
                                             std::u16string_view label) {
  const std::u16string name(model_name), where(label);
  const std::optional<std::u16string> project_file = Core::ProjectConfig::Find(folder);
  if (!project_file) {
    throw WendrilException(where + u" is " + name + u", but " + folder +
                               u" is in no project (no wendril.json at or above it), so there "
                               u"are no model files to look in.",
                           u"Config");
  }
  const Core::ProjectConfig project = Core::ProjectConfig::Load(*project_file);
  const std::vector<std::u16string> files = project.ModelFiles();
  const std::optional<std::u16string> file = Core::ProjectConfig::ModelFileFor(files, name);

  Core::InterpreterOptions options;
  options.DefaultImports = project.Packages;
  auto interpreter = std::make_unique<Core::Interpreter>(std::move(host), nullptr, options);
  Core::Module* module = nullptr;
  std::u16string shown;
  // A model file of the project wins; packages are searched only when the project has none for
  // this name.
  if (file) {
    module = &interpreter->Load(*file);
    shown = FileName(*file);
  } else if (const Core::PackageSource* source = PackageModel(interpreter->Registry(), name)) {
    // For a source named "models/User.wendril" the file name is "User.wendril", the stem "User",
    // and the module path ends in "/wendril-User.wendril". The module's text is a single import of
    // the package, so the model gets declared through that import and not by loading the source's
    // text here.
    std::u16string stem = FileName(source->Name);
    stem = stem.substr(0, stem.find_last_of(u'.'));
    const std::u16string path = project.Root + u"/wendril-" + stem + u".wendril";
    module = &interpreter->LoadText(u"import " + source->Package + u"\n", path);
    shown = FileName(source->Name);
  } else {
    throw WendrilException(where + u" is " + name + u", but there is no " + name + u" model in " +
                               project.PathFor(u"models") + u". Make one with wendril make model " +
                               name + u", or publish one a package ships with wendril publish.",
                           u"Config");
  }
  // The registry is filled by declarations as they run, so the module has to run before DeclaredBy
  // is asked.
  interpreter->RunModule(*module);
  ModelInfo* found = nullptr;
  // Finding a file for the name doesn't prove that it declares the model, so an exact match among
  // the declared names is still required.
  for (ModelInfo* declared : ModelRegistry::DeclaredBy(*interpreter)) {
    if (declared->Name() == name) {
      found = declared;
      break;
    }
  }
  if (!found) {
    throw WendrilException(where + u" is " + name + u", but " + shown +
                               u" doesn't declare a model called " + name + u".",
                           u"Config");
  }
  // The store's own methods read the model's columns without calling Ready themselves, so it has
  // to happen before the store is handed out.
  found->Ready();
  // The constructor is private, which make_shared can't reach, hence the plain new. Moving the
  // unique_ptr doesn't move the interpreter itself, so the module and model references stay good.
  return std::shared_ptr<ModelStore>(new ModelStore(std::move(interpreter), *module, *found));
}

const std::u16string& ModelStore::Name() const { return model_->Name(); }

const std::u16string& ModelStore::Key() const { return model_->Key; }

std::vector<std::u16string> ModelStore::Fields() const {
  std::vector<std::u16string> fields;
  for (const auto& column : model_->Columns()) {
    // The record type is searched by the column's Field but the column's Name is returned, as the
    // two may differ. A column without a field in the record type is left out.
    const Core::FieldDefinition* field = model_->Definition->Field(column->Field);
    if (field && !field->Optional && !field->HasDefault()) fields.push_back(column->Name);
  }
  return fields;
}

std::optional<std::u16string> ModelStore::PasswordField() const {
  for (const auto& column : model_->Columns()) {
    if (column->Kind == ColumnKind::Password) return column->Name;
  }
  return std::nullopt;
}

Core::CallContext ModelStore::Call(std::u16string_view operation) const {
  return Core::CallContext(*interpreter_, operation, {}, nullptr, module_->TopScope.Get(), module_);
}

// Takes no lock itself: the methods here call it inside Locked, which is public so that other
// callers can do the same.
Core::Ref<Query> ModelStore::Rows() const {
  Core::CallContext call = Call(u"query");
  return model_->NewQuery(call);
}

// With an integer key "42" becomes the number 42, while "4x" and "-1" give nothing, which Find
// answers with an empty value and UpdateOwned with false, both without a query. For other key
// kinds any text passes.
std::optional<Value> ModelStore::KeyValue(std::u16string_view text) const {
  if (model_->KeyColumn()->Kind != ColumnKind::Integer) return Value::Text(std::u16string(text));
  return Digits(text);
}

Value ModelStore::Find(std::u16string_view key) {
  return Locked([&] {
    const std::optional<Value> wanted = KeyValue(key);
    if (!wanted) return Value();
    Core::CallContext call = Call(u"find");
    return Rows()->ById(*wanted)->First(call);
  });
}

Value ModelStore::FindBy(std::u16string_view field, const Value& value) {
  return Locked([&] {
    Core::CallContext call = Call(u"find");
    Core::Ref<Query> rows = Rows();
    // The value is compared as given: unlike Find, nothing here turns a text into a number for an
    // integer column.
    return rows->And(rows->Equalities({{std::u16string(field), value}}, u"where"))->First(call);
  });
}

std::vector<Value> ModelStore::All() {
  return Locked([&] {
    Core::CallContext call = Call(u"all");
    Core::Ref<Query> rows = Rows();
    Value list = rows->OrderBy(rows->ColumnNamed(Key(), u" for ->all()"), false)->Get(call);
    return list.As<Core::ListObject>()->Snapshot();
  });
}

std::int32_t ModelStore::Count() {
  return Locked([&] {
    Core::CallContext call = Call(u"count");
    return static_cast<std::int32_t>(Rows()->Count(call));
  });
}

Value ModelStore::Create(const Values& values) {
  return Locked([&] {
    Core::CallContext call = Call(u"create");
    // The record that Save receives is also the one returned, so whatever saving sets on it is
    // there for the caller.
    Core::Ref<Core::Record> record = Records::PrepareKeepingHashes(call, *model_, values);
    Records::Save(call, *record);
    return Value::Object(record);
  });
}

Value ModelStore::Update(Core::Record& record, const Values& values) {
  return Locked([&] {
    Core::CallContext call = Call(u"update");
    // Values go onto the caller's own record one by one. When a later one is refused, the earlier
    // ones stay set in memory although nothing has been saved.
    for (const auto& [name, value] : values) {
      // A ready hash goes in through Set, past SetField, so that it isn't taken for a plain
      // password and hashed a second time.
      if (AsPasswordHash(value)) {
        record.Set(name, value);
      } else {
        record.SetField(&interpreter_->Types(), name, value);
      }
    }
    Records::Save(call, record);
    return Value::Borrowed(&record);
  });
}

void ModelStore::Delete(Core::Record& record) {
  Locked([&] {
    Core::CallContext call = Call(u"delete");
    Records::Delete(call, record, true);
  });
}

void ModelStore::CheckFormFields(std::u16string_view owner,
                                 const std::vector<std::u16string>& allowed) {
  const std::u16string& model = Name();
  auto owner_column = model_->ColumnNamed(owner);
  // UpdateOwned compares the owner as text, or as a whole number for an integer column, so a
  // column of another kind can't serve as owner. The null test comes first because the name may
  // match no column.
  const bool usable =
      owner_column &&
      (owner_column->Kind == ColumnKind::Text || owner_column->Kind == ColumnKind::Integer ||
       owner_column->Kind == ColumnKind::Handle || owner_column->Kind == ColumnKind::Uuid);
  if (!usable) {
    throw WendrilException(
        model + u"." + std::u16string(owner) + u" must be a stored user ID field for a model form.",
        u"Config");
  }
  for (const std::u16string& name : allowed) {
    auto column = model_->ColumnNamed(name);
    // Refusing the owner field itself keeps a form from handing a record to another user. An
    // unknown name fails on the first test, before the column is read.
    const bool exposed = column && !column->IsKey && !model_->ForeignKeys.count(name) &&
                         column->Kind != ColumnKind::Password && name != owner &&
                         !IsTimestamp(name) && !model_->Hidden.count(name) &&
                         !model_->Guarded.count(name);
    if (!exposed) {
      throw WendrilException(model + u"." + name + u" cannot be exposed through a model form.",
                             u"Config");
    }
  }
}

// Throws when the setup or the set of submitted fields is wrong, but answers false both when the
// record doesn't exist and when it belongs to someone else, so the caller can't tell those two
// apart.
bool ModelStore::UpdateOwned(const std::optional<std::u16string>& key, std::u16string_view owner,
                             const std::optional<std::u16string>& owner_key,
                             const std::vector<std::u16string>& allowed, const Values& values) {
  return Locked([&] {
    CheckFormFields(owner, allowed);
    // An empty form starts out as unfit. With title and body allowed, a form that sends only title
    // passes, and one that sends title and role is refused as a whole.
    bool fits = !values.empty();
    for (const auto& entry : values) {
      fits = fits && std::find(allowed.begin(), allowed.end(), entry.first) != allowed.end();
    }
    if (!fits) {
      throw WendrilException(u"The form contained missing or unexpected fields.", u"Validation");
    }
    // Ends before any query, so an empty owner key can't match a row whose owner field is empty.
    if (!key || key->empty() || !owner_key || owner_key->empty()) return false;
    const std::optional<Value> wanted = KeyValue(*key);
    if (!wanted) return false;
    Value owner_value = Value::Text(*owner_key);
    if (model_->ColumnNamed(owner)->Kind == ColumnKind::Integer) {
      const std::optional<Value> number = Digits(*owner_key);
      if (!number) return false;
      owner_value = *number;
    }
    Core::CallContext call = Call(u"model form");
    Core::Ref<Query> rows = Rows()->ById(*wanted);
    // The key and the owner are both conditions of this one query, which serves the locking read
    // as well as the final update.
    rows = rows->And(rows->Equalities({{std::u16string(owner), owner_value}}, u"model form"));
    Database& db = *rows->Db;
    const Value done = db.InTransaction(
        interpreter_.get(),
        [&]() -> Value {
          // Reading with an update lock inside the transaction ties the checks below to the row
          // that is written at the end.
          Value found = rows->Locking(u"update", false)->First(call);
          Core::Record* row = Core::AsRecord(found);
          if (!row) return Value::Boolean(false);
          Value stored_owner, stored_key;
          row->TryGet(std::u16string(owner), stored_owner);
          row->TryGet(Key(), stored_key);
          // The database may match more loosely than the exact text. A key of "007" is turned into
          // 7 and finds row 7, but the stored key doesn't print as "007", so the update is
          // refused.
          if (Core::Values::ToStr(stored_owner) != *owner_key ||
              Core::Values::ToStr(stored_key) != *key) {
            return Value::Boolean(false);
          }
          const Core::RecordType& type = *model_->Definition;
          Values changes;
          for (const auto& [name, value] : values) {
            const Core::FieldDefinition* field = type.Field(name);
            std::u16string type_text = field->Type->ToString();
            // The mark tells ConvertRequest that the field is optional when the type's own text
            // doesn't say so; a type that already ends in "?" is left alone.
            if (field->Optional && !type_text.ends_with(u"?")) type_text += u"?";
            Value converted =
                Core::Shapes::ConvertRequest(&interpreter_->Types(), value, type_text,
                                             Name() + u"." + name, type.Scope(), type.Module());
            changes.emplace_back(name, converted);
            // The row in memory takes the new values so that the validators see them next to the
            // fields that weren't submitted, while changes keeps only the submitted ones for the
            // write.
            row->Set(name, converted);
          }
          if (!type.Validators.empty()) {
            // Computed fields are worked out again before validation, since they may depend on the
            // values just set. Only the first failure is reported, and the throw comes before the
            // update, so nothing is written.
            Records::Compute(call, *row);
            const std::vector<std::u16string> failures =
                Core::Shapes::Failures(&interpreter_->Types(), *row);
            if (!failures.empty()) {
              throw WendrilException(Name() + u" " + failures.front() + u".", u"Validation");
            }
          }
          // Writes the submitted fields through the query, still bound to key and owner; the row
          // object itself isn't saved.
          rows->Update(call, changes, u"update");
          return Value::Boolean(true);
        },
        0);
    return done.IsBool() && done.AsBool();
  });
}

}  // namespace Wendril::Data
