// What the data layer knows of one declared model or mixin: its table, key, settings, fields,
// columns and relations. `Declare` reads a `model` element into a record type that carries it
// as its kind; `Ready` completes it on first use (relations and their key fields). The
// interpreter reaches it through `IRecordKind` for relation members, relation methods and
// scopes.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "Wendril.Core/Runtime/Shapes/RecordType.h"
#include "Wendril.Data/Column.h"
#include "Wendril.Syntax/Models/ModelComposition.h"

namespace Wendril::Core {
class CallContext;
class ElementRun;
class Interpreter;
class Record;
}  // namespace Wendril::Core

namespace Wendril::Data {

class Database;
class Query;
class Relation;
class ModelInfo;

// Whose a record of an owned model is: the signed-in user's or the browser's guest's.
struct Owner {
  // "user" or "guest".
  std::u16string Relation;
  Core::Value Key;
  bool operator==(const Owner& other) const;
};

// Set by the sign-in package when it registers; empty without it, so nobody is the current
// owner and no scope waits for a guest's rows to move.
using CurrentOwnerHook = std::function<std::optional<Owner>(Core::CallContext&, ModelInfo&)>;
using BeforeOwnedScopeHook = std::function<void(Core::CallContext&)>;

class ModelInfo final : public Core::IRecordKind {
 public:
  // The type owns its kind, so this points back without a count.
  Core::RecordType* Definition = nullptr;
  std::optional<std::u16string> Table;
  std::optional<std::u16string> Connection;
  std::u16string Key = u"id";
  Syntax::ModelComposition::Options Options;
  std::set<std::u16string> DeclaredFields;
  std::vector<std::vector<std::u16string>> Unique, Index;
  std::set<std::u16string> Hidden, Guarded, Required;
  // Field name to its relation options (by, through, pivot, scope, on_delete) as text.
  std::map<std::u16string, std::map<std::u16string, std::u16string>> RelationOptions;
  // In field order.
  std::vector<std::shared_ptr<Relation>> Relations;
  std::map<std::u16string, Relation*> ForeignKeys;
  Core::Interpreter* Interpreter = nullptr;
  bool Timestamps = false;
  bool SoftDeletes = false;
  bool AutoCreate = false;
  bool IsMixin = false;
  // Records belong to a user or a guest: the model extends an owner mixin.
  bool IsOwned = false;

  // Mixins whose models are owned, each with the package that ships it; a mixin of that name
  // makes its models owned only when it was loaded from that package's source (or the
  // project's copy of it).
  static void AddOwnerMixin(std::u16string mixin, std::u16string package);
  static bool IsOwnerMixin(std::u16string_view mixin, std::u16string_view package);
  static void SetOwnerHooks(CurrentOwnerHook current_owner, BeforeOwnedScopeHook before_scope);
  static std::optional<Owner> CurrentOwner(Core::CallContext& call, ModelInfo& model);
  static void BeforeOwnedScope(Core::CallContext& call);

  // The `model` element: declares the record type as a constant of the running scope.
  static Core::Value Declare(Core::ElementRun& run);
  // The ready model of a record or a model type, or null (plain records, mixins, other values).
  static ModelInfo* Of(const Core::Value& value);
  static ModelInfo* OfType(const Core::RecordType& type);

  const std::u16string& Name() const { return Definition->TypeNameText; }
  void Ready();
  bool IsReady() const { return ready_.load(std::memory_order_acquire); }

  // One per stored field in field order (computed fields and relations left out).
  const std::vector<std::shared_ptr<const Column>>& Columns();
  std::shared_ptr<const Column> ColumnNamed(std::u16string_view name);
  std::shared_ptr<const Column> KeyColumn();
  // The column, or the `Name` error "<Model> has no column '<name>'<suffix>."
  std::shared_ptr<const Column> Need(std::u16string_view name, std::u16string_view suffix);
  Relation* RelationNamed(std::u16string_view name);
  Relation& NeedRelation(std::u16string_view name, std::u16string_view suffix);
  // A related record's key, or the `Value` error that it hasn't been saved.
  Core::Value KeyOfTarget(const Relation& relation, const Core::Value& record);

  // The model's database; an auto_create model's missing tables are made first.
  Database& DatabaseFor(Core::CallContext& call);
  // A fresh query over the model's table.
  Core::Ref<Query> NewQuery(Core::CallContext& call);

  // Scopes: type methods whose first parameter is `query`.
  bool IsScope(std::u16string_view name) const;
  Core::Value ApplyScope(Core::CallContext& call, const Core::Value& query,
                         std::u16string_view name, std::span<const Core::Value> positional,
                         const std::vector<std::pair<std::u16string, Core::Value>>* named);

  // IRecordKind.
  void Ready(const Core::RecordType& type) override;
  void FieldSet(Core::Record& record, std::u16string_view name, const Core::Value& value) override;
  bool TryCallTypeMethod(Core::CallContext& context, const Core::RecordType& type,
                         std::u16string_view name, Core::Value& result) override;
  std::vector<std::pair<const Core::FieldDefinition*, const Core::RecordType*>> SchemaFields(
      const Core::RecordType& type) override;
  void DescribeSchema(const Core::RecordType& type, Core::MapObject& schema) override;
  bool TryGetMember(Core::Interpreter& interpreter, Core::Record& record, std::u16string_view name,
                    Core::Value& result) override;
  bool HasMethod(std::u16string_view name) override;
  bool TryCallMethod(Core::CallContext& context, Core::Record& record, std::u16string_view name,
                     Core::Value& result) override;
  bool TryFind(Core::CallContext& context, const Core::RecordType& type, const Core::Value& key,
               Core::Value& record) override;
  Core::Value KeySchema() override;

  // Owners. The owned models with a table that the interpreter declared.
  static std::vector<ModelInfo*> Owned(Core::Interpreter& interpreter);
  // The belongs-to relation "user" or "guest", or the `Type` error that the owned model lost it.
  Relation& OwnerRelation(std::u16string_view name);
  // Gives the guest's rows of every owned model to the user; `handled` lists the tables done
  // already (the caller keeps it between requests) and grows by the tables done now.
  static double AdoptOwner(Core::CallContext& call, const Core::Value& guest_key,
                           const Core::Value& user_key, std::vector<std::u16string>& handled);

  // The model a field's type names (a plain name or a list of one), or null.
  ModelInfo* ModelOf(const Core::FieldDefinition& field) const;

 private:
  std::shared_ptr<const Column> ColumnFor(const Core::FieldDefinition& field,
                                          const Relation* relation);
  std::mutex lock_;
  std::atomic<bool> ready_{false};
  std::once_flag columns_once_, key_once_;
  std::vector<std::shared_ptr<const Column>> columns_;
  std::shared_ptr<const Column> key_column_;
};

}  // namespace Wendril::Data
