// Something read from a registration's text the first time it is asked for, not at
// registration: a run calls a few dozen of the core package's methods, so reading every
// parameter text at start-up was a fifth of the start. `MethodDefinition` keeps its parsed
// signature and bare-word parameters in these; any thread may ask first.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

namespace Wendril::Core {

template <class T>
class ReadOnFirstUse {
 public:
  using Reader = T (*)(std::u16string_view text);

  ReadOnFirstUse() = default;
  ReadOnFirstUse(const ReadOnFirstUse&) = delete;
  ReadOnFirstUse& operator=(const ReadOnFirstUse&) = delete;

  // Reads `text` with `reader` on first use. The text must outlive this (the definition's own
  // parameter text, which never changes once registered).
  void From(std::u16string_view text, Reader reader) noexcept {
    text_ = text;
    reader_ = reader;
    given_ = true;
  }
  // A value already read (a caller building a definition of its own).
  ReadOnFirstUse& operator=(T value) {
    value_.emplace(std::move(value));
    given_ = true;
    ready_.store(&*value_, std::memory_order_release);
    return *this;
  }

  // Whether there is anything to read: false for a method registered without a text.
  explicit operator bool() const noexcept { return given_; }
  const T& operator*() const { return Get(); }
  const T* operator->() const { return &Get(); }
  operator const T&() const { return Get(); }  // NOLINT(google-explicit-constructor)
  // What was read, or null when nothing was given (as a shared pointer's `get`).
  const T* get() const { return given_ ? &Get() : nullptr; }

 private:
  const T& Get() const {
    if (const T* ready = ready_.load(std::memory_order_acquire)) [[likely]] {
      return *ready;
    }
    std::call_once(once_, [this] {
      if (!value_) value_.emplace(reader_ ? reader_(text_) : T());
      ready_.store(&*value_, std::memory_order_release);
    });
    return *value_;
  }

  std::u16string_view text_;
  Reader reader_ = nullptr;
  bool given_ = false;
  mutable std::once_flag once_;
  mutable std::optional<T> value_;
  mutable std::atomic<const T*> ready_{nullptr};
};

}  // namespace Wendril::Core
