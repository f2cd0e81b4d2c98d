#include "Wendril.Core/Runtime/Interpreter/FieldBindings.h"

#include <mutex>

#include "Wendril.Core/Runtime/Interpreter/Scope.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Shapes/RecordPlan.h"
#include "Wendril.Core/Runtime/Values/SpinLock.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {

// Each watched record heads the list of the scopes bound to it, linked through the scopes; one
// lock for the process guards every list (a method's call binds on entry and releases on
// return, so a list is short and the lock uncontended).
class FieldBindings::Watch final : public IRecordWatch {
 public:
  Watch() { Record::SetWatch(this); }

  void Add(Scope& scope, Record& record, IShapeEvaluator* evaluator) {
    std::lock_guard<SpinLock> guard(lock_);
    Scope::Binding& binding = scope.binding_;
    binding.Of.store(&record, std::memory_order_relaxed);
    binding.Evaluator = evaluator;
    binding.Next = record.Watchers();
    record.SetWatchers(&scope);
  }
  void Remove(Scope& scope) noexcept {
    std::lock_guard<SpinLock> guard(lock_);
    Scope::Binding& binding = scope.binding_;
    Record* record = binding.Of.load(std::memory_order_relaxed);
    if (!record) return;
    if (record->Watchers() == &scope) {
      record->SetWatchers(binding.Next);
    } else {
      for (Scope* s = record->Watchers(); s; s = s->binding_.Next) {
        if (s->binding_.Next != &scope) continue;
        s->binding_.Next = binding.Next;
        break;
      }
    }
    binding.Of.store(nullptr, std::memory_order_relaxed);
    binding.Next = nullptr;
  }
  bool Find(const Scope& scope, Record*& record, IShapeEvaluator*& evaluator) {
    std::lock_guard<SpinLock> guard(lock_);
    record = scope.binding_.Of.load(std::memory_order_relaxed);
    evaluator = scope.binding_.Evaluator;
    return record != nullptr;
  }

  void Changed(Record& record, std::u16string_view name, std::uint32_t number,
               const Value& value) override {
    const NameId id = number != 0 ? number : Names::Intern(name);
    // A refresh takes the scope's own lock, which nothing holds while it takes this one.
    std::lock_guard<SpinLock> guard(lock_);
    for (Scope* scope = record.Watchers(); scope; scope = scope->binding_.Next) {
      scope->RefreshField(id, value);
    }
  }
  void Gone(Record& record) noexcept override {
    std::lock_guard<SpinLock> guard(lock_);
    for (Scope* scope = record.Watchers(); scope;) {
      Scope* next = scope->binding_.Next;
      scope->binding_.Of.store(nullptr, std::memory_order_relaxed);
      scope->binding_.Next = nullptr;
      scope = next;
    }
    record.SetWatchers(nullptr);
  }

 private:
  SpinLock lock_;
};

FieldBindings::Watch& FieldBindings::TheWatch() {
  static Watch watch;
  return watch;
}

void FieldBindings::Bind(Scope& scope, Record& record, IShapeEvaluator* evaluator) {
  TheWatch().Add(scope, record, evaluator);
}

void FieldBindings::Release(Scope& scope) noexcept { TheWatch().Remove(scope); }

bool FieldBindings::StoreAlone(Scope& scope, NameId name, std::uint8_t at, Value& item,
                               const Value& value) {
  // No thread runs, so the binding is read without the watch's lock.
  Record* of = scope.binding_.Of.load(std::memory_order_relaxed);
  if (!of || of->Watchers() != &scope || scope.binding_.Next) return false;
  const RecordPlan& plan = of->Type().CurrentPlan();
  if (NameId id = 0; at >= plan.Count() || !plan.NumberOf(at, id) || id != name) return false;
  // Held while the old value goes, which may hold the last other reference.
  const Ref<Record> record(of);
  if (!record->PutFieldAt(at, value)) return false;
  item = value;
  if (scope.IsShared()) Values::MarkShared(item);
  return true;
}

bool FieldBindings::Store(Scope& scope, NameId name, std::uint8_t at, const Value& value) {
  Record* of = nullptr;
  IShapeEvaluator* evaluator = nullptr;
  if (!TheWatch().Find(scope, of, evaluator)) return false;
  // Held while it converts: the record's validators may drop the last other reference.
  const Ref<Record> record(of);
  const RecordPlan& plan = record->Type().CurrentPlan();
  if (NameId id = 0; at < plan.Count() && plan.NumberOf(at, id) && id == name) {
    record->SetFieldAt(evaluator, at, value);
  } else {
    record->SetField(evaluator, Names::Text(name), value);
  }
  return true;
}

}  // namespace Wendril::Core
