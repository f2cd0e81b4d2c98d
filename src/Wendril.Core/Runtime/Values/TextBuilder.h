// Builds a text from pieces on the stack and makes the text object once, at its final size:
// templates join short literal parts with numbers and texts, and most results fit the inline
// buffer, so building one costs a single allocation. Longer results move to the heap.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Values/CopyUnits.h"
#include "Wendril.Core/Runtime/Values/NumberWriting.h"
#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {

class TextBuilder {
 public:
  TextBuilder() noexcept = default;
  TextBuilder(const TextBuilder&) = delete;
  TextBuilder& operator=(const TextBuilder&) = delete;

  void Append(std::u16string_view text) {
    if (spilled_) {
      spill_ += text;
    } else if (text.size() <= kInline - size_) {
      CopyUnits(text.data(), text.size(), units_ + size_);
      size_ += text.size();
    } else {
      Spill();
      spill_ += text;
    }
  }
  // A whole number of any size, as its digits.
  void AppendWhole(std::int64_t whole) {
    if (!spilled_ && kInline - size_ >= Values::kMaxWholeText) {
      size_ += Values::WriteWhole(whole, units_ + size_);
      return;
    }
    char16_t digits[Values::kMaxWholeText];
    Append(std::u16string_view(digits, Values::WriteWhole(whole, digits)));
  }
  void AppendNumber(double number) {
    std::int64_t whole;
    if (!spilled_ && kInline - size_ >= Values::kMaxWholeText &&
        Values::WholeBelow53(number, whole)) {
      size_ += Values::WriteWhole(whole, units_ + size_);
      return;
    }
    if (!spilled_) Spill();
    Values::AppendNumber(number, spill_);
  }
  // The text form of any value, as `Values::AppendStr` writes it.
  void AppendValue(const Value& value) {
    const ValueKind kind = value.Kind();
    if (kind == ValueKind::Text) {
      Append(value.TextView());
    } else if (kind == ValueKind::Number) {
      AppendNumber(value.AsNumber());
    } else if (kind == ValueKind::Bool) {
      Append(value.AsBool() ? u"true" : u"false");
    } else if (kind != ValueKind::Null && kind != ValueKind::Unset) {
      if (!spilled_) Spill();
      Values::AppendStr(value, spill_);
    }
  }

  std::u16string_view View() const noexcept {
    return spilled_ ? std::u16string_view(spill_) : std::u16string_view(units_, size_);
  }
  Value Take() const { return Value::Text(View()); }

 private:
  // Most template results (keys, labels, short lines) fit in 120 units; the buffer stays
  // under 256 bytes of stack.
  static constexpr std::size_t kInline = 120;

  void Spill() {
    spill_.reserve(size_ * 2 + 32);
    spill_.assign(units_, size_);
    spilled_ = true;
  }

  char16_t units_[kInline];
  std::size_t size_ = 0;
  bool spilled_ = false;
  std::u16string spill_;
};

}  // namespace Wendril::Core
