// One relation of a model: a field whose type names another model (`author: User`,
// `posts: Post[]`, `tags: Tag[]`). `Infer` decides its kind and where the link is stored; the
// rest reads related rows: the query of one record's related rows, and loading a relation for
// a whole list of records in one statement per step (two for a pivot).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Data/Column.h"
#include "Wendril.Data/SqlExpr.h"
#include "Wendril.Syntax/Models/RelationRules.h"

namespace Wendril::Core {
class CallContext;
class FieldDefinition;
class Record;
}  // namespace Wendril::Core

namespace Wendril::Data {

class ModelInfo;
class Query;
using Syntax::RelationKind;

class Relation {
 public:
  std::u16string Name;
  ModelInfo* OwnerModel = nullptr;
  ModelInfo* TargetModel = nullptr;
  std::optional<std::u16string> LinkColumn;
  std::optional<std::u16string> Pivot, PivotOwnerName, PivotTargetName;
  std::optional<std::u16string> ViaName;
  std::optional<std::u16string> ScopeName;
  std::optional<std::u16string> OnDelete;
  RelationKind Kind = RelationKind::BelongsTo;
  bool Optional = false;

  // Raises the `Type` errors of a relation that can't be read from the two models.
  static std::shared_ptr<Relation> Infer(ModelInfo& owner, const Core::FieldDefinition& field,
                                         ModelInfo& target);

  // "Post.author".
  std::u16string Where() const;
  // "belongs to User (posts.author_id)" and the like.
  std::u16string Describe() const;
  bool ToMany() const;
  // What an owner record contributes to the link (its link column, or its key).
  Core::Value OwnerValue(const Core::Record& record) const;

  // The target's query with the relation's scope.
  Core::Ref<Query> Base(Core::CallContext& call) const;
  // The target rows related to any of the owner values.
  SqlNode Condition(Core::CallContext& call, const std::vector<Core::Value>& values) const;
  // The related rows of one record, pinned, knowing their relation and owner.
  Core::Ref<Query> For(Core::CallContext& call, Core::Record& record) const;
  // Loads the relation into every record: one statement (two for a pivot) for all of them.
  void Load(Core::CallContext& call, const std::vector<Core::Record*>& records,
            const Core::Value& function) const;
  // The relation paths of ->with() or ->load(), in order.
  static void LoadPaths(Core::CallContext& call, ModelInfo& model,
                        const std::vector<Core::Record*>& records,
                        const std::vector<std::pair<std::u16string, Core::Value>>& loads);
  // What a correlated subquery selects and adds to the relation's own condition.
  struct SubqueryParts {
    std::optional<std::u16string> Select;
    SqlNode SelectExpr;
    std::shared_ptr<const Column> Described;
    SqlNode Extra;
    std::optional<std::int64_t> Limit;
    // Whose conditions narrow the related rows; none takes the relation's scope.
    Core::Ref<Query> BaseQuery;
  };
  // The related rows of each row of `outer` (a table name or alias), under `alias`.
  std::shared_ptr<SqlSubquery> Subquery(Core::CallContext& call, const std::u16string& outer,
                                        const std::u16string& alias,
                                        const SubqueryParts& parts) const;
  // The count of each outer row's related rows, as a correlated subquery on `outer`.
  SqlNode CountSubquery(Core::CallContext& call, std::u16string_view outer,
                        const Core::Value& function) const;

  // Pivot writes; the owner must be saved. Each gives how many links changed.
  double Attach(Core::CallContext& call, Core::Record& owner, const Core::Value& targets) const;
  double Detach(Core::CallContext& call, Core::Record& owner, const Core::Value& targets,
                bool all) const;
  // { attached, detached }: sync keeps exactly the given links, toggle flips each one.
  Core::Value Sync(Core::CallContext& call, Core::Record& owner, const Core::Value& targets,
                   bool toggle) const;

  std::shared_ptr<const Column> PivotOwnerColumn() const;
  std::shared_ptr<const Column> PivotTargetColumn() const;
  // The owner relation a through relation goes along, and the relation of its target that
  // reaches this one's target; resolved on first use, raising their `Type` errors.
  const Relation* Via() const;
  const Relation* Next() const;

  // The column IN the values, each typed by the column.
  static SqlNode In(const std::shared_ptr<const Column>& column,
                    const std::vector<Core::Value>& values,
                    const std::optional<std::u16string>& alias = std::nullopt);
  // The condition with its unqualified columns (and those of `table`) under `alias`.
  static SqlNode Qualify(const SqlNode& condition, const std::u16string& alias,
                         const std::u16string& table);

 private:
  void NeedPivot(std::u16string_view method) const;
  Core::Value SavedKey(const Core::Record& record, std::u16string_view method) const;
  std::vector<Core::Value> KeysOf(Core::CallContext& call, const Core::Value& values,
                                  std::u16string_view method) const;
  std::vector<Core::Value> Linked(Core::CallContext& call, const Core::Value& owner_key) const;
  // The related records of a condition, through the relation's base and the function.
  std::vector<Core::Value> Related(Core::CallContext& call, const SqlNode& condition,
                                   const Core::Value& function) const;

  mutable std::atomic<const Relation*> via_{nullptr}, next_{nullptr};
  mutable std::once_flag pivot_owner_once_, pivot_target_once_;
  mutable std::shared_ptr<const Column> pivot_owner_, pivot_target_;
};

}  // namespace Wendril::Data
