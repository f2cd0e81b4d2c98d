// Builds a text from pieces on the stack and makes the text object once, at its final size:
// templates join short literal parts with numbers and texts, and most results fit the inline
// buffer, so building one costs a single allocation. Longer results move to the heap.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Values/CopyUnits.h"
#include "Wendril.Core/Runtime/Values/NumberWriting.h"
#include "Wendril.Core/Runtime/Values/TextObject.h"
#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {

class TextBuilder {
 public:
  TextBuilder() noexcept = default;
  TextBuilder(const TextBuilder&) = delete;
  TextBuilder& operator=(const TextBuilder&) = delete;

  // The pieces that fit the buffer are written in line; the rest (and everything once the
  // text has spilled, when `room_` is 0) takes the out-of-line paths.
  void Append(std::u16string_view text) {
    if (text.size() <= room_) [[likely]] {
      CopyUnits(text.data(), text.size(), units_ + size_);
      Wrote(text.size());
    } else {
      AppendLong(text);
    }
  }
  // A whole number of any size, as its digits.
  void AppendWhole(std::int64_t whole) {
    if (room_ >= Values::kMaxWholeText) [[likely]] {
      Wrote(Values::WriteWhole(whole, units_ + size_));
    } else {
      AppendWholeLong(whole);
    }
  }
  void AppendNumber(double number) {
    std::int64_t whole;
    if (room_ >= Values::kMaxWholeText && Values::WholeBelow53(number, whole)) [[likely]] {
      Wrote(Values::WriteWhole(whole, units_ + size_));
    } else {
      AppendNumberLong(number);
    }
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
      AppendOther(value);
    }
  }

  std::u16string_view View() const noexcept {
    return spilled_ ? std::u16string_view(spill_) : std::u16string_view(units_, size_);
  }
  Value Take() const {
    if (spilled_) [[unlikely]]
      return Value::Text(spill_);
    return Value::Object(TextObject::Make(std::u16string_view(units_, size_), 0));
  }

 private:
  // Most template results (keys, labels, short lines) fit in 120 units; the buffer stays
  // under 256 bytes of stack.
  static constexpr std::size_t kInline = 120;

  void Wrote(std::size_t count) noexcept {
    size_ += count;
    room_ -= count;
  }
  // Moves the text to the heap; from then on every piece goes there.
  void Spill() {
    if (spilled_) return;
    spill_.reserve(size_ * 2 + 32);
    spill_.assign(units_, size_);
    spilled_ = true;
    room_ = 0;
  }
  [[gnu::noinline]] void AppendLong(std::u16string_view text) {
    Spill();
    spill_ += text;
  }
  [[gnu::noinline]] void AppendWholeLong(std::int64_t whole) {
    char16_t digits[Values::kMaxWholeText];
    AppendLong(std::u16string_view(digits, Values::WriteWhole(whole, digits)));
  }
  [[gnu::noinline]] void AppendNumberLong(double number) {
    Spill();
    Values::AppendNumber(number, spill_);
  }
  [[gnu::noinline]] void AppendOther(const Value& value) {
    Spill();
    Values::AppendStr(value, spill_);
  }

  char16_t units_[kInline];
  std::size_t size_ = 0;
  std::size_t room_ = kInline;
  bool spilled_ = false;
  std::u16string spill_;
};

}  // namespace Wendril::Core
