// The operations on records of a model: a row read into a record, the state a record keeps of
// its stored values, and creating, saving, updating and deleting with the model's hooks,
// timestamps and soft deletes.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Data/Clients/DbClient.h"
#include "Wendril.Data/Column.h"

namespace Wendril::Core {
class CallContext;
class FieldDefinition;
class MapObject;
}  // namespace Wendril::Core

namespace Wendril::Data {

class ModelInfo;
class Query;

// The records one query read together, so that reading a relation of one of them loads it
// for all. A record leaves its place empty when it is freed.
struct RecordBatch {
  std::vector<Core::Record*> Items;
};

class RecordState final : public Core::IRecordState {
 public:
  ~RecordState() override;
  // Field name to the kept copy of its value as last read or written.
  std::map<std::u16string, Core::Value, std::less<>> Stored;
  std::shared_ptr<RecordBatch> Batch;
  std::size_t BatchIndex = 0;
  bool Saved = false;
};

namespace Records {

RecordState* StateOf(const Core::Record& record);

// Where each stored field of a model is found in the rows of one result, worked out once for
// all its rows.
struct RowPlan {
  struct Step {
    const Core::FieldDefinition* Field;
    std::shared_ptr<const Column> Described;
    // The row's column, or -1 when the result has none for the field.
    std::ptrdiff_t At;
  };
  std::vector<Step> Steps;
  // "<relation>_count" columns and where they stand.
  std::vector<std::pair<std::u16string, std::size_t>> Counts;
  bool Computes = false;
};
RowPlan PlanFor(const Query& query, const std::vector<std::u16string>& columns);
// One row of a model query as a record.
Core::Value Load(Core::CallContext& call, ModelInfo& model, const RowPlan& plan,
                 const std::vector<DbValue>& row);
// A map or list read from a Json column converted to the field's declared type.
Core::Value Typed(Core::CallContext& call, ModelInfo& model, const Core::FieldDefinition& field,
                  const Core::Value& value);
// A value converted to the declared type of the model's field of that name.
Core::Value Convert(Core::CallContext& call, ModelInfo& model, std::u16string_view name,
                    const Core::Value& value);
// Evaluates the record's computed fields.
void Compute(Core::CallContext& call, Core::Record& record);
Core::Value Kept(const Core::Value& value);
void Remember(Core::Record& record);
bool SameKey(const Core::Value& a, const Core::Value& b);
bool IsSame(const Core::Record& record, const Core::Value& other);
Core::WendrilException NotFound(const ModelInfo* model, std::u16string_view table,
                                const std::optional<Core::Value>& key);
// The values without the model's guarded fields.
std::vector<std::pair<std::u16string, Core::Value>> Fillable(
    ModelInfo& model, std::vector<std::pair<std::u16string, Core::Value>> values);

// An unsaved record made from values (related records become their keys).
Core::Ref<Core::Record> Prepare(Core::CallContext& call, ModelInfo& model,
                                const std::vector<std::pair<std::u16string, Core::Value>>& values,
                                bool fillable_only);
// As Prepare, with password hashes among the values stored as they are.
Core::Ref<Core::Record> PrepareKeepingHashes(
    Core::CallContext& call, ModelInfo& model,
    const std::vector<std::pair<std::u16string, Core::Value>>& values);
Core::Record& Save(Core::CallContext& call, Core::Record& record);
Core::Record& Update(Core::CallContext& call, Core::Record& record,
                     const std::vector<std::pair<std::u16string, Core::Value>>& values);
bool Delete(Core::CallContext& call, Core::Record& record, bool force);
Core::Record& Restore(Core::CallContext& call, Core::Record& record);
Core::Record& Touch(Core::CallContext& call, Core::Record& record);
Core::Value Fresh(Core::CallContext& call, Core::Record& record);
Core::Record& Increment(Core::CallContext& call, Core::Record& record, std::u16string_view field,
                        double amount, std::u16string_view method);
std::vector<std::u16string> Dirty(ModelInfo& model, const Core::Record& record);
// An unsaved copy without key, timestamps and the except fields (null, or their defaults);
// stored password hashes are copied as they are.
Core::Ref<Core::Record> Replicate(Core::CallContext& call, Core::Record& record,
                                  const std::vector<std::u16string>& except);
// Owners of owned models: the owner fields of a new record's values filled in from the current
// owner or the given one, and the rule that an owner never changes afterwards.
void FillOwner(Core::CallContext& call, ModelInfo& model,
               const std::vector<std::pair<std::u16string, Core::Value>>& given,
               Core::MapObject& prepared);
// Makes the guest's row when the guest model has none for the key yet.
void StoreGuest(Core::CallContext& call, ModelInfo& guest_model, const Core::Value& key);
bool ChangesOwner(ModelInfo& model, std::u16string_view name);
bool SameOwner(ModelInfo& model, const Core::Record& record, std::u16string_view name,
               const Core::Value& value);
Core::WendrilException OwnerIsFixed(const ModelInfo& model);

// The query of the record's own row (soft-deleted rows included); the record must be saved.
Core::Ref<Query> ThisRow(Core::CallContext& call, ModelInfo& model, const Core::Record& record);

}  // namespace Records

}  // namespace Wendril::Data
