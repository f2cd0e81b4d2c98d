// An immutable UTF-16 text held on the heap, with its seeded ordinal hash
// computed once on first use. Map keys and set items hash through it, so a
// key text used again costs no rehash. The characters live in the same
// allocation as the object: a text costs one allocation, not two, and a short
// one comes from `SmallBlocks` rather than the heap.
#pragma once

#include <atomic>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Values/CopyUnits.h"
#include "Wendril.Core/Runtime/Values/HeapObject.h"
#include "Wendril.Core/Runtime/Values/SmallBlocks.h"

namespace Wendril::Core {

class TextObject final : public HeapObject {
 public:
  // The longest text that `+`, `*` and the methods that grow a text build:
  // a hundred million characters, far past any real text, well under what
  // a machine holds.
  static constexpr std::size_t kMaxLength = 100'000'000;

  // A new text holding a copy of `text`.
  static Ref<TextObject> Make(std::u16string_view text);
  // As `Make`, with its hash already known (a reader that hashed the text).
  static Ref<TextObject> Make(std::u16string_view text, std::uint64_t hash) {
    Ref<TextObject> made = Allocate(text.size(), hash);
    // Most texts made here are short pieces (split parts, keys): copied in line.
    CopyUnits(text.data(), text.size(), const_cast<char16_t*>(made->Chars()));
    return made;
  }

  // A new text of `size` units, which `fill(char16_t* units)` writes (all of them): a method
  // that knows its result's length builds it in place instead of copying it in.
  template <class Fill>
  static Ref<TextObject> Build(std::size_t size, Fill&& fill) {
    Ref<TextObject> made = Allocate(size);
    fill(const_cast<char16_t*>(made->Chars()));
    return made;
  }

  std::u16string_view Text() const noexcept { return {Chars(), size_}; }
  std::u16string_view View() const noexcept { return Text(); }
  std::size_t Size() const noexcept { return size_; }

  // The ordinal hash of the text under the process seed (`TextHash`).
  std::uint64_t Hash() const noexcept {
    const std::uint64_t h = hash_.load(std::memory_order_relaxed);
    return h != 0 ? h : ComputeHash();
  }
  // Records a hash the caller already worked out for this text.
  void KnowHash(std::uint64_t hash) const noexcept {
    if (hash_.load(std::memory_order_relaxed) == 0) hash_.store(hash, std::memory_order_relaxed);
  }

  std::u16string OwnText() const override { return std::u16string(Text()); }
  std::u16string_view ClassName() const override { return u"string"; }

  // The object was placed in a block sized for its characters: the size is read before the
  // object ends, and the block goes back where it came from.
  static void operator delete(TextObject* text, std::destroying_delete_t) noexcept {
    const std::size_t bytes = BytesFor(text->size_);
    text->~TextObject();
    SmallBlocks::Free(text, bytes);
  }

 private:
  TextObject(std::size_t size, std::uint64_t hash) noexcept
      : HeapObject(ValueKind::Text), size_(size), hash_(hash) {}

  static constexpr std::size_t BytesFor(std::size_t size) noexcept {
    return sizeof(TextObject) + size * sizeof(char16_t);
  }
  // Room for `size` units, not yet written.
  static Ref<TextObject> Allocate(std::size_t size, std::uint64_t hash = 0) {
    auto* object = new (SmallBlocks::Allocate(BytesFor(size))) TextObject(size, hash);
    object->AdoptNew();
    return Ref<TextObject>::Adopt(object);
  }
  std::uint64_t ComputeHash() const noexcept;
  const char16_t* Chars() const noexcept { return reinterpret_cast<const char16_t*>(this + 1); }

  const std::size_t size_;
  // 0 until computed; a race only computes the same number twice.
  mutable std::atomic<std::uint64_t> hash_;
};

}  // namespace Wendril::Core
