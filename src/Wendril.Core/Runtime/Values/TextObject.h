// An immutable UTF-16 text held on the heap, with its seeded ordinal hash
// computed once on first use. Map keys and set items hash through it, so a
// key text used again costs no rehash.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Values/HeapObject.h"

namespace Wendril::Core {

class TextObject final : public HeapObject {
 public:
  explicit TextObject(std::u16string text) noexcept
      : HeapObject(ValueKind::Text), text_(std::move(text)) {}

  const std::u16string& Text() const noexcept { return text_; }
  std::u16string_view View() const noexcept { return text_; }
  std::size_t Size() const noexcept { return text_.size(); }

  // The ordinal hash of the text under the process seed (`TextHash`).
  std::uint64_t Hash() const noexcept;

  std::u16string OwnText() const override { return text_; }
  std::u16string_view ClassName() const override { return u"string"; }

 private:
  const std::u16string text_;
  // 0 until computed; a race only computes the same number twice.
  mutable std::atomic<std::uint64_t> hash_{0};
};

}  // namespace Wendril::Core
