// The direct call of a built-in method of a list, map, text, number, bool, date or null that a
// call site already found: the evaluator and every compiled tier ask here first, so the method
// is found once per site and kind and called with the positional values as they are, the
// binder running only for values its parameters would check or convert. The evaluator calls a
// record's own method (the one its type declares, remembered per site) the same way.
#include <array>

#include "Wendril.Core/Runtime/Interpreter/ArgumentBinder.h"
#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/DirectEvaluation.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptTypes.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Timing/TimingRecorder.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/NativeHooks.h"

namespace Wendril::Core {

const MethodDefinition* Interpreter::CachedMethod(const Value& target, const ExprPlan& node,
                                                  const Module* from) const {
  // Kinds whose methods the search finds by the kind alone: no record's, native value's or
  // refined type's own methods come first.
  const ValueKind kind = target.Kind();
  if (kind != ValueKind::List && kind != ValueKind::Map && kind != ValueKind::Text &&
      kind != ValueKind::Number && kind != ValueKind::Bool && kind != ValueKind::Null &&
      kind != ValueKind::Date) {
    return nullptr;
  }
  if (!CachedFor(node, static_cast<std::uint8_t>(kind))) return nullptr;
  const MethodDefinition* method = node.CachedMethod.load(std::memory_order_acquire);
  // Bare words bind to the parameters they name: the general call reads them.
  if (!method || (!method->Parsed && !method->Bare->Empty())) return nullptr;
  if (from && from->ExtensionCount.load(std::memory_order_relaxed) != 0) return nullptr;
  // A list of native values may answer the name itself: only a name no native list type
  // declares (known once per site, as InvokeMethod keeps it).
  if (kind == ValueKind::List) {
    const NativeHooks& hooks = NativeHooks::Get();
    if (hooks.HasListMethod) {
      std::uint8_t known = node.ListMethodName.load(std::memory_order_relaxed);
      if (known == 0) {
        if (!hooks.IsListMethodName) return nullptr;
        known = hooks.IsListMethodName(node.Text) ? 1 : 2;
        node.ListMethodName.store(known, std::memory_order_relaxed);
      }
      if (known != 2) return nullptr;
    }
  }
  if (TimingRecorder::Current()) return nullptr;
  return method;
}

Value Interpreter::CallCached(const MethodDefinition& method, const Value& target,
                              const ExprPlan& node, std::span<const Value> values,
                              ArgumentSource& held, Scope& scope, const EvalContext& context,
                              const Value* stored_back) {
  if (method.Parsed && !ArgumentBinder::TakesAsGiven(*method.Parsed, values)) {
    return InvokeBound(method, target, true, node, scope, context, &held, stored_back);
  }
  CallContext call(*this, node.Text, values, nullptr, &scope, context.From);
  call.ReceiverUnique = HeldOnlyHere(target, node, scope, stored_back);
  return method.Handler(target, call);
}

Value Interpreter::CallCachedNamed(const MethodDefinition& method, const Value& target,
                                   const ExprPlan& node, std::span<Value> written,
                                   ArgumentSource& held, Scope& scope, const EvalContext& context,
                                   const Value* stored_back) {
  NamedPlaces places;
  if (ArgumentBinder::PlaceNamed(*method.Parsed, node, places)) {
    std::array<Value, NamedPlaces::kMost> values;
    for (std::size_t i = 0; i < written.size(); ++i) values[places.At[i]] = std::move(written[i]);
    const std::span<const Value> placed(values.data(), places.Size);
    if (ArgumentBinder::TakesAsGiven(*method.Parsed, placed, places.Omitted)) {
      CallContext call(*this, node.Text, placed, nullptr, &scope, context.From);
      call.Omitted = places.Omitted;
      call.ReceiverUnique = HeldOnlyHere(target, node, scope, stored_back);
      return method.Handler(target, call);
    }
    for (std::size_t i = 0; i < written.size(); ++i) written[i] = std::move(values[places.At[i]]);
  }
  return InvokeBound(method, target, true, node, scope, context, &held, stored_back);
}

inline bool Interpreter::CallRecordMethod(const Value& target, const ExprPlan& node, Scope& scope,
                                          const EvalContext& context, Value& result) {
  Record* receiver = nullptr;
  const Syntax::MarkupElement* const element =
      OwnRecordMethod(target, node, context.From, receiver);
  if (!element) return false;
  RecordType& type = receiver->Type();
  if (type.HasPrivate()) GuardPrivateHeld(target, node.Text, true, scope, node, context);
  const std::size_t count = node.Arguments.size();
  // Only as many values as given are made and let go.
  ScriptTypes::FewValues values(count);
  for (std::size_t i = 0; i < count; ++i) {
    values.Data()[i] = EvaluateDirect(*node.Arguments[i].Value, scope, context);
  }
  const std::span<Value> given(values.Data(), count);
  // Where nothing is compiled, a type without handlers calls through its kept receiver scope
  // first, as TryCallRecordMethod would.
  if ((!Compiles() && type.Catches.empty() &&
       Types().CallRebound(*receiver, *element, given, nullptr, result)) ||
      Types().TryCallRecordMethod(*receiver, node.Text, given, nullptr, result, element)) {
    return true;
  }
  // Not bound: the rest of the lookup answers, with the values evaluated once.
  HeldArguments held(given, scope);
  result = InvokeMethod(target, node, scope, context, &held);
  return true;
}

Value Interpreter::EvaluateMethodCall(const ExprPlan& node, Scope& scope,
                                      const EvalContext& context) {
  Value target = EvaluateDirect(*node.A, scope, context);
  // As many values as the compiled tiers keep on the stack.
  constexpr std::size_t kHeld = 4;
  const std::size_t count = node.Arguments.size();
  if (count <= kHeld && node.PositionalArguments) {
    // A record's own methods come first; no built-in method is cached for a record.
    if (target.Kind() == ValueKind::Record) {
      if (Value result; CallRecordMethod(target, node, scope, context, result)) return result;
      return InvokeMethod(target, node, scope, context);
    }
    if (const MethodDefinition* method = CachedMethod(target, node, context.From)) {
      // One value pushed onto a list nobody else holds is appended here, as the push's handler
      // appends it, without the call's checks and context.
      if (method->AppendsItems && count == 1 && target.Kind() == ValueKind::List) {
        Value item = EvaluateDirect(*node.Arguments[0].Value, scope, context);
        if (!item.IsFunction() && item.Kind() != ValueKind::Refined &&
            HeldOnlyHere(target, node, scope, nullptr)) {
          target.As<ListObject>()->Append(std::move(item));
          return target;
        }
        HeldArguments held(std::span<Value>(&item, 1), scope);
        return CallCached(*method, target, node, std::span<const Value>(&item, 1), held, scope,
                          context, nullptr);
      }
      std::array<Value, kHeld> values;
      for (std::size_t i = 0; i < count; ++i) {
        values[i] = Evaluate(*node.Arguments[i].Value, scope, context);
      }
      HeldArguments held(std::span<Value>(values.data(), count), scope);
      return CallCached(*method, target, node, std::span<const Value>(values.data(), count), held,
                        scope, context, nullptr);
    }
  } else if (node.NamedValues && target.Kind() != ValueKind::Record) {
    const MethodDefinition* method = CachedMethod(target, node, context.From);
    if (method && method->Parsed) {
      std::array<Value, NamedPlaces::kMost> values;
      for (std::size_t i = 0; i < count; ++i) {
        values[i] = Evaluate(*node.Arguments[i].Value, scope, context);
      }
      HeldArguments held(std::span<Value>(values.data(), count), scope);
      return CallCachedNamed(*method, target, node, std::span<Value>(values.data(), count), held,
                             scope, context, nullptr);
    }
  }
  return InvokeMethod(target, node, scope, context);
}

const Syntax::MarkupElement* Interpreter::OwnRecordMethod(const Value& target, const ExprPlan& node,
                                                          const Module* from, Record*& record) {
  if (target.Kind() != ValueKind::Record) return nullptr;
  if (from && from->ExtensionCount.load(std::memory_order_relaxed) != 0) return nullptr;
  record = AsRecord(target);
  return record ? Types().MethodAt(node, record->Type()) : nullptr;
}

}  // namespace Wendril::Core
