// Text read from the source (an attribute value, a text run) together with the
// source offset of every character, so that a position inside a decoded value
// maps back to the file, also through entities such as "&lt;". Immutable.
// Plain text a parser read where it lies is a view into its source, which the
// document's arena holds; decoded text, and any copy, owns its characters.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Syntax/Text/TextSpan.h"

namespace Wendril::Syntax {

class DecodedText {
 public:
  // The empty text at offset 0.
  DecodedText() = default;
  // `offsets` holds one entry per character plus the end; a list of the wrong
  // length is cut or padded with its last entry so the invariant always holds.
  DecodedText(std::u16string value, std::vector<int32_t> offsets);
  // A copy owns its characters, so that it may outlive the tree it came from.
  DecodedText(const DecodedText& other);
  DecodedText& operator=(const DecodedText& other);
  // A move keeps a view a view; the moved-from text is empty.
  DecodedText(DecodedText&& other) noexcept;
  DecodedText& operator=(DecodedText&& other) noexcept;
  ~DecodedText() = default;

  // Text that needed no decoding: offsets start, start+1, ..., start+length.
  // No offset table is built for it; the characters are copied.
  static DecodedText Plain(std::u16string_view text, int32_t start);
  // The same, read where it lies: `text` must outlive this value and every
  // value moved from it (a parser's source, held by its document's arena, or
  // a literal). Copies own their characters.
  static DecodedText View(std::u16string_view text, int32_t start);

  const std::u16string_view& Value() const { return value_; }
  const std::u16string_view& ToString() const { return value_; }
  bool IsPlain() const { return !owned_ || owned_->Offsets.empty(); }
  // The characters as a string of their own, or null for a view.
  const std::u16string* OwnedValue() const { return owned_ ? &owned_->Value : nullptr; }

  // Entry i of the offset table, 0 <= i <= length.
  int32_t OffsetAt(size_t i) const {
    return IsPlain() ? start_ + static_cast<int32_t>(i) : owned_->Offsets[i];
  }
  // The whole table (length + 1 entries), built on request.
  std::vector<int32_t> Offsets() const;

  int32_t ToSource(int32_t index) const;
  TextSpan ToSource(TextSpan span) const;
  // The decoded index for a source offset, -1 outside the table's range.
  int32_t FromSource(int32_t offset) const;
  TextSpan SourceSpan() const;

  bool operator==(const DecodedText& other) const;

 private:
  // The characters of decoded or copied text, and the offset table of
  // decoded text (empty for plain text, else Value.size() + 1 entries).
  // On the heap, so that a view costs no more than a pointer for it, and so
  // that value_ stays valid when the text moves.
  struct Owned {
    std::u16string Value;
    std::vector<int32_t> Offsets;
  };

  void Own(std::u16string value, std::vector<int32_t> offsets);

  std::u16string_view value_;
  int32_t start_ = 0;
  std::unique_ptr<Owned> owned_;
};

}  // namespace Wendril::Syntax
