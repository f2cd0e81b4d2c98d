// The immutable query value scripts build with `@db('orders')->where(...)->order_by(...)`: a
// table on one `Database` with its conditions, order, selected columns, paging, row lock and
// grouping. Every builder step returns a new query. Reads (records, aggregates, pages,
// chunks) are in QueryRead.cpp, writes in QueryWrite.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Values/HeapObject.h"
#include "Wendril.Core/Runtime/Values/IWObject.h"
#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Data/SqlExpr.h"
#include "Wendril.Data/SqlStatement.h"

namespace Wendril::Core {
class CallContext;
class RecordType;
}  // namespace Wendril::Core

namespace Wendril::Data {

class Database;
class Dialect;
class ModelInfo;
class Relation;
class SqlWriter;

struct OrderTerm {
  SqlNode Expression;
  bool Descending = false;
};

class Query final : public Core::HeapObject, public Core::IWObject {
 public:
  // The largest count or offset a query takes: every whole number up to it is exact as a
  // script number, and all three databases accept it.
  static constexpr std::int64_t kMaxCount = 9'007'199'254'740'991;
  // The most rows one page may ask for.
  static constexpr std::int64_t kMaxPerPage = 1000;

  Query(Database& db, std::u16string table)
      : HeapObject(Core::ValueKind::Object), Db(&db), Table(std::move(table)) {}
  Query(const Query& other);

  Database* Db;
  std::u16string Table;
  SqlNode Where, Pinned, Own;
  std::vector<OrderTerm> Order;
  std::optional<std::vector<std::u16string>> Columns;
  std::optional<std::u16string> LockMode;
  bool SkipLocked = false;
  std::vector<std::shared_ptr<const SqlColumn>> Groups;
  bool Distinct = false;
  std::optional<std::int64_t> Limit, Offset;
  // The model whose records the rows are (null for a table query); the type keeps it alive.
  ModelInfo* Model = nullptr;
  Core::Value ModelType;
  // Soft-deleted rows: left out (""), kept ("with") or alone ("only").
  std::u16string Trashed;
  // Relation paths to load, each with its function or null.
  std::vector<std::pair<std::u16string, Core::Value>> Loads;
  // Relations to count, each with its correlated count subquery.
  std::vector<std::pair<std::u16string, SqlNode>> Counts;
  // The relation and record a relation query was made for.
  const Relation* OwnerRelation = nullptr;
  Core::Value OwnerRecord;

  static Ref<Query> OfModel(Database& db, ModelInfo& model);
  Ref<Query> Trashing(std::u16string mode) const;

  Ref<Query> Copy() const;
  Ref<Query> Narrowed(SqlNode condition) const;
  Ref<Query> And(SqlNode condition) const;
  Ref<Query> Or(SqlNode condition) const;
  Ref<Query> OrderBy(SqlNode expression, bool descending) const;
  Ref<Query> Shuffled() const;
  Ref<Query> Locking(const std::optional<std::u16string>& mode, bool skip_locked) const;
  Ref<Query> Grouping(const std::vector<std::shared_ptr<const SqlColumn>>& columns) const;

  // The column for a name; `context` ends its messages (" for ->where()").
  std::shared_ptr<const SqlColumn> ColumnNamed(std::u16string_view name,
                                               std::u16string_view context) const;
  // The condition of name/value pairs, or null for none.
  SqlNode Equalities(const std::vector<std::pair<std::u16string, Core::Value>>& pairs,
                     std::u16string_view method) const;
  // The query's own conditions, with the soft-delete filter of its model.
  SqlNode Conditions() const;
  void WriteWhere(SqlWriter& writer) const;
  std::u16string SelectList() const;
  SqlStatement SelectStatement(const std::optional<std::u16string>& select, bool full) const;
  // { sql, params } of the full SELECT; runs nothing.
  Core::Value Describe() const;

  // Reads.
  Core::Value Get(Core::CallContext& call) const;
  Core::Value First(Core::CallContext& call) const;
  // The first record, or `ModelNotFound` naming the key when one is given.
  Core::Value FirstOrFail(Core::CallContext& call, const std::optional<Core::Value>& key) const;
  Ref<Query> ById(const Core::Value& key) const;
  double Count(Core::CallContext& call) const;
  Core::Value Aggregate(Core::CallContext& call, std::u16string_view function,
                        std::u16string_view column) const;
  Core::Value Grouped(Core::CallContext& call, std::u16string_view function,
                      const std::optional<std::u16string>& column) const;
  bool Exists(Core::CallContext& call) const;
  Core::Value Pluck(Core::CallContext& call, std::u16string_view column) const;
  Core::Value ValueOf(Core::CallContext& call, std::u16string_view column) const;
  Core::Value Paginate(Core::CallContext& call, std::int64_t per_page, std::int64_t page) const;
  Core::Value CursorPaginate(Core::CallContext& call, std::int64_t per_page,
                             const Core::Value& after, const std::optional<std::u16string>& key,
                             bool descending) const;
  void Chunk(Core::CallContext& call, std::int64_t size, const Core::Value& work) const;
  static std::u16string Method(std::u16string_view function);

  // Writes.
  void NeedNoLimit(std::u16string_view method) const;
  double Update(Core::CallContext& call,
                const std::vector<std::pair<std::u16string, Core::Value>>& pairs,
                std::u16string_view method) const;
  double Increment(Core::CallContext& call, std::u16string_view column, double amount,
                   std::u16string_view method) const;
  // On a model with soft deletes, unless forced, marks the rows deleted.
  double Delete(Core::CallContext& call, bool force = false) const;
  double Restore(Core::CallContext& call) const;
  double Insert(Core::CallContext& call, const Core::Value& rows) const;
  double Upsert(Core::CallContext& call, const Core::Value& values,
                const std::optional<std::u16string>& key) const;
  // The rows of an owned model that the guest owns given to the user; the number moved.
  static double Adopt(Core::CallContext& call, ModelInfo& model, const Core::Value& guest_key,
                      const Core::Value& user_key);
  static SqlStatement InsertStatement(
      const Dialect& dialect, std::u16string_view table,
      const std::vector<std::pair<std::u16string, SqlNode>>& columns,
      const std::optional<std::u16string>& returning);

  // Script value.
  std::u16string TypeName() const override { return Groups.empty() ? u"query" : u"grouped_query"; }
  bool TryGetMember(std::u16string_view name, Core::Value& result) override;
  // A scope of the query's model: `Post->where(...)->published()`.
  bool TryCallMethod(Core::CallContext& call, std::u16string_view name,
                     Core::Value& result) override;
  std::u16string ToText() const override;
  Core::IWObject* AsWObject() noexcept override { return this; }
  std::u16string OwnText() const override { return ToText(); }
  std::u16string_view ClassName() const override { return u"query"; }

 private:
  SqlStatement AggregateStatement(const SqlNode& expression) const;
  std::vector<Core::Value> Read(Core::CallContext& call, const SqlStatement& statement) const;
};

}  // namespace Wendril::Data
