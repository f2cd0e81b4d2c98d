// An immutable UTF-16 text held on the heap, with its seeded ordinal hash
// computed once on first use. Map keys and set items hash through it, so a
// key text used again costs no rehash. The characters live in the same
// allocation as the object: a text costs one allocation, not two, and a short
// one comes from `SmallBlocks` rather than the heap. A text that only its
// builder holds may grow at its end (`Append`): nobody else can see it change.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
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

  // `text` + `piece`, for a caller whose copy of `text` and the variable the sum replaces are
  // its only holders, so that nobody sees it change: the piece is written in the text's spare
  // room when it fits, else the sum moves to a new text with room for as many units again, so
  // a text built by appending copies each unit a bounded number of times. Null when the sum
  // would pass `kMaxLength` (the general `+` reports that).
  static Ref<TextObject> Append(TextObject& text, std::u16string_view piece);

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
    const std::size_t bytes = BytesFor(text->room_);
    text->~TextObject();
    SmallBlocks::Free(text, bytes);
  }

 private:
  TextObject(std::uint32_t size, std::uint32_t room, std::uint64_t hash) noexcept
      : HeapObject(ValueKind::Text), size_(size), room_(room), hash_(hash) {}

  static constexpr std::size_t BytesFor(std::size_t size) noexcept {
    return sizeof(TextObject) + size * sizeof(char16_t);
  }
  // A text of `size` units, not yet written, in room for `room` (at least `size`).
  static Ref<TextObject> Allocate(std::size_t size, std::uint64_t hash = 0) {
    return Allocate(size, size, hash);
  }
  static Ref<TextObject> Allocate(std::size_t size, std::size_t room, std::uint64_t hash) {
    const std::size_t bytes = BytesFor(room);
    // The shelves' own test, so that the two are one; only a block past them is measured.
    void* const block =
        bytes - 1 < SmallBlocks::kLargest ? SmallBlocks::Allocate(bytes) : AllocateLarge(room);
    auto* object = new (block)
        TextObject(static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(room), hash);
    object->AdoptNew();
    return Ref<TextObject>::Adopt(object);
  }
  // A block for `room` units past the shelves. Sizes are kept in 32 bits, which keeps the
  // object at 32 bytes; no text reaches 4G units.
  [[gnu::noinline]] static void* AllocateLarge(std::size_t room) {
    if (room > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    return ::operator new(BytesFor(room));
  }
  std::uint64_t ComputeHash() const noexcept;
  const char16_t* Chars() const noexcept { return reinterpret_cast<const char16_t*>(this + 1); }
  char16_t* Units() noexcept { return reinterpret_cast<char16_t*>(this + 1); }

  // Only `Append` changes the size, and only while the caller holds the text alone.
  std::uint32_t size_;
  // The units the allocation holds: `size_` and the spare room after it.
  const std::uint32_t room_;
  // 0 until computed; a race only computes the same number twice.
  mutable std::atomic<std::uint64_t> hash_;
};

static_assert(sizeof(TextObject) == 32, "a text's header is its count, kind, sizes and hash");

}  // namespace Wendril::Core
