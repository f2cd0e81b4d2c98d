// Text read from the source (an attribute value, a text run) together with the
// source offset of every character, so that a position inside a decoded value
// maps back to the file, also through entities such as "&lt;". Immutable.
#pragma once

#include <cstdint>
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

  // Text that needed no decoding: offsets start, start+1, ..., start+length.
  // No offset table is built for it.
  static DecodedText Plain(std::u16string_view text, int32_t start);

  const std::u16string& Value() const { return value_; }
  const std::u16string& ToString() const { return value_; }
  bool IsPlain() const { return offsets_.empty(); }

  // Entry i of the offset table, 0 <= i <= length.
  int32_t OffsetAt(size_t i) const {
    return offsets_.empty() ? start_ + static_cast<int32_t>(i) : offsets_[i];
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
  std::u16string value_;
  // Empty for plain text, else value_.size() + 1 entries.
  std::vector<int32_t> offsets_;
  int32_t start_ = 0;
};

}  // namespace Wendril::Syntax
