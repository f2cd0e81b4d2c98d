// Decides, for one signature, which parameter each written argument of a call
// fills and what is wrong with the call, without evaluating any argument. The
// interpreter's binder and the checker call it with the same inputs, so a call
// the checker accepts binds the same way at run time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace Wendril::Syntax {

class ParameterInfo;

struct BindingSlot {
  std::u16string Name;
  bool Required = false;
  bool Variadic = false;
  std::optional<std::vector<std::u16string>> Values;
  std::optional<std::u16string> RawText;
  bool NamedOnly = false;
  bool PositionalOnly = false;

  bool IsEnum() const { return Values && !Values->empty(); }
  static BindingSlot From(const ParameterInfo& parameter);
  // The slot value a bare word stands for, or nothing.
  std::optional<std::u16string> Match(std::u16string_view word) const;
  bool operator==(const BindingSlot&) const = default;
};

enum class ArgumentForm : uint8_t { Value = 0, Piped = 1, Bare = 2, Named = 3, Late = 4 };

struct ArgumentShape {
  ArgumentForm Form = ArgumentForm::Value;
  std::u16string Name;
  std::optional<std::u16string> Word;
  bool Negated = false;
  bool AfterNamed = false;

  bool IsBare() const { return Word.has_value(); }
  bool operator==(const ArgumentShape&) const = default;
};

enum class BindingRole : uint8_t {
  Value = 0,
  Word = 1,
  Flag = 2,
  Kept = 3,
  Inferred = 4,
  Rest = 5,
  Unclaimed = 6
};

struct ArgumentBinding {
  int32_t Argument = -1;
  int32_t Slot = -1;
  int32_t Position = -1;
  BindingRole Role = BindingRole::Value;
  std::optional<std::u16string> Text;
  bool operator==(const ArgumentBinding&) const = default;
};

enum class BindingProblemKind : uint8_t {
  NotAValue = 0,
  TooMany = 1,
  NamedOnly = 2,
  UnknownName = 3,
  PositionalOnly = 4,
  GivenTwice = 5,
  NoSlotLeft = 6,
  Missing = 7
};

struct BindingProblem {
  BindingProblemKind Kind = BindingProblemKind::Missing;
  int32_t Argument = -1;
  int32_t Slot = -1;
  std::optional<std::u16string> Name;
  int32_t First = -1;
  bool FirstInPlace = false;
  bool AsFlag = false;
  int32_t Count = 0;
  bool operator==(const BindingProblem&) const = default;
};

struct BindingOptions {
  // (argument, slot or -1): whether the bare word there can stand for a value.
  std::function<bool(int32_t, int32_t)> Infers;
  bool KeepWords = false;
  bool AllowExtra = false;
};

// A list held in its owner up to N items, on the heap past them: a plan's bindings and problems,
// and the binder's working lists, are few, so most plans allocate nothing.
template <typename T, std::size_t N>
class InlineList {
 public:
  InlineList() = default;
  InlineList(const InlineList& other) {
    Reserve(other.size_);
    for (const T& item : other) push_back(item);
  }
  InlineList(InlineList&& other) noexcept { Take(other); }
  InlineList& operator=(const InlineList& other) {
    if (this != &other) {
      clear();
      Reserve(other.size_);
      for (const T& item : other) push_back(item);
    }
    return *this;
  }
  InlineList& operator=(InlineList&& other) noexcept {
    if (this != &other) {
      clear();
      Free();
      Take(other);
    }
    return *this;
  }
  ~InlineList() {
    clear();
    Free();
  }

  T* data() { return heap_ ? heap_ : Inline(); }
  const T* data() const { return heap_ ? heap_ : Inline(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](std::size_t i) { return data()[i]; }
  const T& operator[](std::size_t i) const { return data()[i]; }
  T& back() { return data()[size_ - 1]; }
  T* begin() { return data(); }
  T* end() { return data() + size_; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size_; }

  void push_back(T item) {
    if (size_ == capacity_) Reserve(capacity_ * 2);
    ::new (static_cast<void*>(data() + size_)) T(std::move(item));
    ++size_;
  }
  // Grows by default items (the list only ever grows this way from empty).
  void resize(std::size_t n) {
    Reserve(n);
    while (size_ < n) {
      ::new (static_cast<void*>(data() + size_)) T();
      ++size_;
    }
  }
  void clear() {
    if constexpr (!std::is_trivially_destructible_v<T>) {
      for (T& item : *this) item.~T();
    }
    size_ = 0;
  }

 private:
  T* Inline() { return std::launder(reinterpret_cast<T*>(inline_)); }
  const T* Inline() const { return std::launder(reinterpret_cast<const T*>(inline_)); }
  void Reserve(std::size_t n) {
    if (n <= capacity_) return;
    T* grown = static_cast<T*>(::operator new(n * sizeof(T)));
    T* from = data();
    for (std::size_t i = 0; i < size_; ++i) {
      ::new (static_cast<void*>(grown + i)) T(std::move(from[i]));
      from[i].~T();
    }
    Free();
    heap_ = grown;
    capacity_ = n;
  }
  void Free() {
    if (heap_) ::operator delete(heap_);
    heap_ = nullptr;
    capacity_ = N;
  }
  // Leaves `other` empty: its heap block changes hands, its inline items move one by one.
  void Take(InlineList& other) {
    if (other.heap_) {
      heap_ = other.heap_;
      capacity_ = other.capacity_;
      size_ = other.size_;
      other.heap_ = nullptr;
      other.capacity_ = N;
      other.size_ = 0;
      return;
    }
    for (T& item : other) push_back(std::move(item));
    other.clear();
  }

  T* heap_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = N;
  alignas(T) std::byte inline_[N * sizeof(T)];
};

class BindingPlan {
 public:
  using Slots = std::vector<BindingSlot>;
  // A signature's slots where its caller keeps them (a signature's own list,
  // or a call's short-lived working memory).
  using SlotSpan = std::span<const BindingSlot>;

  static BindingPlan Make(SlotSpan slots, std::span<const ArgumentShape> shapes,
                          const BindingOptions* options = nullptr);
  static std::vector<int32_t> Order(std::span<const SlotSpan> signatures,
                                    std::span<const ArgumentShape> shapes);
  // The first plan that binds cleanly with its signature's index, else the
  // plan of the first signature tried; nothing and -1 without signatures.
  static std::pair<std::optional<BindingPlan>, int32_t> Choose(
      std::span<const SlotSpan> signatures, std::span<const ArgumentShape> shapes,
      const BindingOptions* options = nullptr);

  std::span<const ArgumentBinding> Bindings() const { return {bindings_.data(), bindings_.size()}; }
  std::span<const BindingProblem> Problems() const { return {problems_.data(), problems_.size()}; }
  bool Binds() const { return problems_.empty(); }
  // The slots and indexes looked at while planning (tests keep it linear).
  int64_t Steps() const { return steps_; }

 private:
  // A call has a few arguments and most bind cleanly.
  InlineList<ArgumentBinding, 4> bindings_;
  InlineList<BindingProblem, 2> problems_;
  int64_t steps_ = 0;
};

}  // namespace Wendril::Syntax
