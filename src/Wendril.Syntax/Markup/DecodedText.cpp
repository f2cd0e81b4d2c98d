#include "Wendril.Syntax/Markup/DecodedText.h"

#include <algorithm>

namespace Wendril::Syntax {

DecodedText::DecodedText(std::u16string value, std::vector<int32_t> offsets)
    : value_(std::move(value)), offsets_(std::move(offsets)) {
  size_t want = value_.size() + 1;
  if (offsets_.size() != want) {
    int32_t last = offsets_.empty() ? 0 : offsets_.back();
    offsets_.resize(want, last);
  }
  start_ = offsets_.front();
}

DecodedText DecodedText::Plain(std::u16string_view text, int32_t start) {
  DecodedText d;
  d.value_ = std::u16string(text);
  d.start_ = start;
  return d;
}

std::vector<int32_t> DecodedText::Offsets() const {
  if (!offsets_.empty()) return offsets_;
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
  if (offsets_.empty()) return std::min(offset - start_, length);
  // Offsets never decrease, so the first entry at or past the offset is found by halving.
  auto it = std::lower_bound(offsets_.begin(), offsets_.end() - 1, offset);
  return static_cast<int32_t>(it - offsets_.begin());
}

TextSpan DecodedText::SourceSpan() const {
  int32_t start = OffsetAt(0);
  return TextSpan{start, std::max(0, OffsetAt(value_.size()) - start)};
}

bool DecodedText::operator==(const DecodedText& other) const {
  if (value_ != other.value_) return false;
  for (size_t i = 0; i <= value_.size(); ++i) {
    if (OffsetAt(i) != other.OffsetAt(i)) return false;
  }
  return true;
}

}  // namespace Wendril::Syntax
