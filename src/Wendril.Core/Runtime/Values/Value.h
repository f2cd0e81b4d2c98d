// A script value: 16 bytes, a payload and a kind tag. Null, booleans, numbers
// (64-bit floats, -0 kept), date-times and the internal unset marker are held
// inline; every other kind points at an intrusively counted `HeapObject`.
// Everything that runs scripts works on this type; `Values` holds the rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "Wendril.Core/Runtime/Values/HeapObject.h"
#include "Wendril.Core/Runtime/Values/TextObject.h"
#include "Wendril.Core/Runtime/Values/ValueKind.h"

namespace Wendril::Core {

// How a date-time's ticks are meant (as the host clock reports them).
enum class DateKind : std::uint8_t { Unspecified, Utc, Local };

class Value {
 public:
  // Null.
  constexpr Value() noexcept : bits_(0), kind_(ValueKind::Null) {}
  constexpr Value(std::nullptr_t) noexcept : Value() {}

  static Value Unset() noexcept { return Value(ValueKind::Unset, 0); }
  static Value Boolean(bool b) noexcept { return Value(ValueKind::Bool, b ? 1 : 0); }
  static Value Number(double d) noexcept {
    Value v(ValueKind::Number, 0);
    std::memcpy(&v.bits_, &d, sizeof d);
    return v;
  }
  // Ticks of 100 ns since 0001-01-01 00:00.
  static Value Date(std::int64_t ticks, DateKind kind) noexcept {
    Value v(ValueKind::Date, static_cast<std::uint64_t>(ticks));
    v.date_kind_ = kind;
    return v;
  }
  static Value Text(std::u16string_view text);
  static Value Text(const std::u16string& text) { return Text(std::u16string_view(text)); }
  static Value Text(const char16_t* text) { return Text(std::u16string_view(text)); }
  // A heap object as a value, tagged with the object's kind; a null ref is null.
  template <class T>
  static Value Object(Ref<T> object) noexcept {
    if (!object) return Value();
    HeapObject* p = object.Detach();
    Value v(p->Kind(), 0);
    v.object_ = p;
    return v;
  }
  // A new reference to a borrowed object.
  static Value Borrowed(HeapObject* object) noexcept { return Object(Ref<HeapObject>(object)); }

  Value(const Value& o) noexcept : bits_(o.bits_), kind_(o.kind_), date_kind_(o.date_kind_) {
    if (IsHeapKind(kind_)) object_->AddRef();
  }
  Value(Value&& o) noexcept : bits_(o.bits_), kind_(o.kind_), date_kind_(o.date_kind_) {
    o.kind_ = ValueKind::Null;
    o.bits_ = 0;
  }
  Value& operator=(const Value& o) noexcept {
    if (IsHeapKind(o.kind_)) o.object_->AddRef();
    Drop();
    bits_ = o.bits_;
    kind_ = o.kind_;
    date_kind_ = o.date_kind_;
    return *this;
  }
  // Kept inline by force: a copy of a caller the linker keeps from a large file would otherwise
  // call it out of line on the hottest paths (a number result stored into its place).
  [[gnu::always_inline]] Value& operator=(Value&& o) noexcept {
    if (this != &o) {
      Drop();
      bits_ = o.bits_;
      kind_ = o.kind_;
      date_kind_ = o.date_kind_;
      o.kind_ = ValueKind::Null;
      o.bits_ = 0;
    }
    return *this;
  }
  // Inline everywhere: the heap test is two instructions, the call it saves five.
  [[gnu::always_inline]] ~Value() { Drop(); }

  ValueKind Kind() const noexcept { return kind_; }
  bool IsNull() const noexcept { return kind_ == ValueKind::Null; }
  bool IsUnset() const noexcept { return kind_ == ValueKind::Unset; }
  bool IsBool() const noexcept { return kind_ == ValueKind::Bool; }
  bool IsNumber() const noexcept { return kind_ == ValueKind::Number; }
  bool IsDate() const noexcept { return kind_ == ValueKind::Date; }
  bool IsText() const noexcept { return kind_ == ValueKind::Text; }
  bool IsBigInt() const noexcept { return kind_ == ValueKind::BigInt; }
  // A float or a big whole number.
  bool IsNumeric() const noexcept { return IsNumber() || IsBigInt(); }
  // A list of any list kind: plain, typed or a number range.
  bool IsList() const noexcept { return IsListKind(kind_); }
  // A map of any map kind: plain, record or error value.
  bool IsMap() const noexcept { return IsMapKind(kind_); }
  bool IsSet() const noexcept { return kind_ == ValueKind::Set; }
  bool IsRange() const noexcept { return kind_ == ValueKind::Range; }
  bool IsRefined() const noexcept { return kind_ == ValueKind::Refined; }
  bool IsFunction() const noexcept { return kind_ == ValueKind::Function; }
  bool IsHeap() const noexcept { return IsHeapKind(kind_); }

  bool AsBool() const noexcept { return bits_ != 0; }
  double AsNumber() const noexcept {
    double d;
    std::memcpy(&d, &bits_, sizeof d);
    return d;
  }
  std::int64_t Ticks() const noexcept { return static_cast<std::int64_t>(bits_); }
  DateKind GetDateKind() const noexcept { return date_kind_; }
  // The heap object, or null for inline kinds.
  HeapObject* Object() const noexcept { return IsHeapKind(kind_) ? object_ : nullptr; }
  template <class T>
  T* As() const noexcept {
    return static_cast<T*>(Object());
  }
  // The text of a text value (must be `IsText`).
  std::u16string_view TextView() const noexcept {
    return static_cast<TextObject*>(object_)->Text();
  }
  // A text value's text, else empty.
  std::u16string_view TextOrEmpty() const noexcept {
    return IsText() ? TextView() : std::u16string_view();
  }

  // Same kind and same payload: the same inline value or the same object.
  bool SameAs(const Value& o) const noexcept {
    return kind_ == o.kind_ && bits_ == o.bits_ &&
           (kind_ != ValueKind::Date || date_kind_ == o.date_kind_);
  }

 private:
  constexpr Value(ValueKind kind, std::uint64_t bits) noexcept : bits_(bits), kind_(kind) {}
  [[gnu::always_inline]] void Drop() noexcept {
    if (IsHeapKind(kind_)) object_->Release();
  }

  union {
    std::uint64_t bits_;
    HeapObject* object_;
  };
  ValueKind kind_;
  DateKind date_kind_ = DateKind::Unspecified;
};

static_assert(sizeof(Value) == 16, "a value is a payload and a tag");

}  // namespace Wendril::Core
