// The lazy list of numbers of a range such as 0..10 or 0..1 step 0.1: a start,
// a step and a count; items are computed when read, never held.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class NumberRange final : public HeapObject {
 public:
  NumberRange(double start, double step, std::int32_t count) noexcept
      : HeapObject(ValueKind::Range), start_(start), step_(step), count_(count < 0 ? 0 : count) {}
  static Ref<NumberRange> Make(double start, double step, std::int32_t count) {
    return MakeRef<NumberRange>(start, step, count);
  }

  double Start() const noexcept { return start_; }
  double Step() const noexcept { return step_; }
  std::int32_t Count() const noexcept { return count_; }
  // Item `index` (0 to Count - 1): Start plus index times Step.
  double ItemAt(std::size_t index) const noexcept {
    return start_ + static_cast<double>(index) * step_;
  }
  Value At(std::size_t index) const noexcept {
    return index < static_cast<std::size_t>(count_) ? Value::Number(ItemAt(index)) : Value();
  }

  // The number of items from `from` to `to` by `step`, with a tolerance
  // against rounding so that a step landing on the end counts.
  static double CountOf(double from, double to, double step, bool inclusive) noexcept;
  // The count for compiled loops: -1 for a step of 0, a NaN count or one past
  // 2,147,483,647; 0 for a negative count; else the count.
  static std::int32_t LoopCount(double from, double to, double step, bool inclusive) noexcept;

  // The numbers a for loop walks over a range, or over a number n (0 to n - 1, at most
  // 2,147,483,647 turns; none for n below 1 or NaN): false, leaving `walk`, for any other value.
  struct Walk {
    double Start = 0;
    double Step = 1;
    std::int64_t Count = 0;
  };
  static bool WalkOf(const Value& source, Walk& walk) noexcept {
    if (source.IsRange()) {
      const auto* range = source.As<NumberRange>();
      walk = {range->Start(), range->Step(), range->Count()};
      return true;
    }
    if (!source.IsNumber()) return false;
    const double n = source.AsNumber();
    walk = {0, 1, !(n > 0) ? 0 : n > 2147483647.0 ? 2147483647 : static_cast<std::int64_t>(n)};
    return true;
  }

  std::u16string_view ClassName() const override { return u"list"; }

  // A cursor over the items; each enumeration has its own.
  class Cursor {
   public:
    explicit Cursor(const NumberRange& range) noexcept : range_(range) {}
    bool Next(double& item) noexcept {
      if (at_ >= static_cast<std::size_t>(range_.count_)) return false;
      item = range_.ItemAt(at_++);
      return true;
    }

   private:
    const NumberRange& range_;
    std::size_t at_ = 0;
  };

 private:
  const double start_;
  const double step_;
  const std::int32_t count_;
};

}  // namespace Wendril::Core
