// A native type's operator declarations: binary operators keyed by operator
// and side types, unary minus and a falsiness test. Declarations are checked
// as they are made; a faulty one is an internal error of the type's own code.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Values/NativeHooks.h"
#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Syntax/Metadata/NativeTypes.h"

namespace Wendril::Core {

class NativeType;

struct NativeBinaryOperator {
  std::u16string Operator;
  std::u16string Left;
  std::u16string Right;
  // A plain function, so an operator site calls it without a wrapper (the running interpreter's
  // host, which a few need, is `Interpreter::OperatorHost`).
  NativeBinaryRun Run = nullptr;
};

// A range function hands each value to `yield`, stopping when it says false.
using RangeYield = std::function<bool(const Value&)>;
using RangeFunction = std::function<void(const Value& from, const Value& to, const Value* step,
                                         bool inclusive, const RangeYield& yield)>;

struct NativeRange {
  std::u16string Values;
  std::u16string Step;
  RangeFunction Run;
};

class NativeOperators {
 public:
  explicit NativeOperators(const NativeType& type);

  using BinaryFunction = NativeBinaryRun;
  NativeOperators& Binary(std::u16string_view op, std::u16string_view left,
                          std::u16string_view right, std::u16string_view result,
                          std::u16string_view summary, BinaryFunction run);
  NativeOperators& Negate(std::u16string_view result, std::u16string_view summary,
                          std::function<Value(const Value&)> run);
  NativeOperators& Range(std::u16string_view values, std::u16string_view step,
                         std::u16string_view summary, RangeFunction run);
  NativeOperators& Falsy(std::u16string_view summary, std::function<bool(const Value&)> test);

  const NativeType& Type() const noexcept { return type_; }
  const std::vector<NativeBinaryOperator>& Binaries() const noexcept { return binaries_; }
  const std::vector<NativeRange>& Ranges() const noexcept { return ranges_; }
  const std::vector<Syntax::NativeOperatorInfo>& Infos() const noexcept { return infos_; }
  const std::function<Value(const Value&)>& Negation() const noexcept { return negation_; }
  const std::function<bool(const Value&)>& FalsyTest() const noexcept { return falsy_; }
  const std::optional<std::u16string>& FalsySummary() const noexcept { return falsy_summary_; }

 private:
  void CheckSide(std::u16string_view side, std::u16string_view what) const;
  void RequireSummary(std::u16string_view summary, std::u16string_view what) const;

  const NativeType& type_;
  std::u16string name_;
  std::vector<NativeBinaryOperator> binaries_;
  std::vector<NativeRange> ranges_;
  std::vector<Syntax::NativeOperatorInfo> infos_;
  std::function<Value(const Value&)> negation_;
  std::function<bool(const Value&)> falsy_;
  std::optional<std::u16string> falsy_summary_;
};

}  // namespace Wendril::Core
