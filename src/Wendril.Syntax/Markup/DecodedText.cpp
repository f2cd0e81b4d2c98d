/*
 * Ties text to its place in the source, either by a start offset alone (plain text, index i at
 * start + i) or by a table with an entry per character plus the end. Construction settles the
 * form, and lookups in both directions then work the same for either. When owned_ is set, value_
 * views the string inside that heap block, so the two must change together.
 */
#include "Wendril.Syntax/Markup/DecodedText.h"

#include <algorithm>

namespace Wendril::Syntax {

DecodedText::DecodedText(std::u16string value, std::vector<int32_t> offsets) {
  size_t want = value.size() + 1;
  if (offsets.size() != want) {
    int32_t last = offsets.empty() ? 0 : offsets.back();
    offsets.resize(want, last);
  }
  start_ = offsets.front();
  Own(std::move(value), std::move(offsets));
}

DecodedText::DecodedText(const DecodedText& other) : start_(other.start_) {
  if (other.owned_) {
    // An empty table is copied as empty, so a copy of plain text still computes its offsets from
    // start_.
    Own(other.owned_->Value, other.owned_->Offsets);
  } else if (!other.value_.empty()) {
    Own(std::u16string(other.value_), {});
  }
}

DecodedText& DecodedText::operator=(const DecodedText& other) {
  if (this != &other) *this = DecodedText(other);
  return *this;
}

DecodedText::DecodedText(DecodedText&& other) noexcept
    : value_(other.value_), start_(other.start_), owned_(std::move(other.owned_)) {
  // The block has changed hands, so the old view must not keep pointing into it.
  other.value_ = {};
}

DecodedText& DecodedText::operator=(DecodedText&& other) noexcept {
  if (this != &other) {
    value_ = other.value_;
    start_ = other.start_;
    owned_ = std::move(other.owned_);
    other.value_ = {};
  }
  return *this;
}

void DecodedText::Own(std::u16string value, std::vector<int32_t> offsets) {
  owned_ = std::make_unique<Owned>(Owned{std::move(value), std::move(offsets)});
  value_ = owned_->Value;
}

DecodedText DecodedText::Plain(std::u16string_view text, int32_t start) {
  DecodedText d;
  d.start_ = start;
  if (!text.empty()) d.Own(std::u16string(text), {});
  return d;
}

DecodedText DecodedText::View(std::u16string_view text, int32_t start) {
  DecodedText d;
  d.value_ = text;
  d.start_ = start;
  return d;
}

std::vector<int32_t> DecodedText::Offsets() const {
  if (!IsPlain()) return owned_->Offsets;
  std::vector<int32_t> all(value_.size() + 1);
  for (size_t i = 0; i < all.size(); ++i) all[i] = start_ + static_cast<int32_t>(i);
  return all;
}

int32_t DecodedText::ToSource(int32_t index) const {
  auto length = static_cast<int32_t>(value_.size());
  return OffsetAt(static_cast<size_t>(std::clamp(index, 0, length)));
}

TextSpan DecodedText::ToSource(TextSpan span) const {
  int32_t start = ToSource(span.Start);
  int32_t end = ToSource(span.Start + span.Length);
  return TextSpan{start, std::max(0, end - start)};
}

int32_t DecodedText::FromSource(int32_t offset) const {
  auto length = static_cast<int32_t>(value_.size());
  if (offset < OffsetAt(0) || offset > OffsetAt(value_.size())) return -1;
  if (IsPlain()) return std::min(offset - start_, length);
  // Offsets never decrease, so the first entry at or past the offset is found by halving.
  const std::vector<int32_t>& offsets = owned_->Offsets;
  // The end entry is left out of the search, so a miss yields the length. For "a<b" read from
  // "a&lt;b" at 10 the table is 10, 11, 15, 16; offset 13, inside the entity, gives index 2.
  auto it = std::lower_bound(offsets.begin(), offsets.end() - 1, offset);
  return static_cast<int32_t>(it - offsets.begin());
}

TextSpan DecodedText::SourceSpan() const {
  int32_t start = OffsetAt(0);
  return TextSpan{start, std::max(0, OffsetAt(value_.size()) - start)};
}

bool DecodedText::operator==(const DecodedText& other) const {
  if (value_ != other.value_) return false;
  // Storage form does not count: plain text equals decoded text whose table runs start, start + 1
  // and so on.
  for (size_t i = 0; i <= value_.size(); ++i) {
    if (OffsetAt(i) != other.OffsetAt(i)) return false;
  }
  return true;
}

}  // namespace Wendril::Syntax
