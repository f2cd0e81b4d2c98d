#include "Wendril.Syntax/Text/SourceText.h"

#include <algorithm>
#include <stdexcept>

#include "Wendril.Syntax/Text/UnitScan.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {

SourceTooLarge::SourceTooLarge(std::u16string message)
    : std::length_error(Utf8::Encode(message)), message_(std::move(message)) {}

std::optional<std::u16string> SourceText::SizeProblem(std::size_t length) {
  if (length <= kMaxLength) return std::nullopt;
  static_assert(kMaxLength == 268435456, "the message names the ceiling");
  return u"This text is too large to read as a script or page: one holds at most 268,435,456 "
         u"characters.";
}

SourceText::SourceText(std::u16string text) : text_(std::move(text)) {
  if (std::optional<std::u16string> problem = SizeProblem(text_.size())) {
    throw SourceTooLarge(std::move(*problem));
  }
  line_starts_.push_back(0);
  const std::int32_t n = Length();
  const char16_t* const units = text_.data();
  // Where the next line may start: the LF of a CR LF is passed.
  std::int32_t next = 0;
  auto at = [&](std::int32_t i) {
    if (i < next) return;
    const char16_t c = units[i];
    if (c == u'\r') {
      next = i + 1 < n && units[i + 1] == u'\n' ? i + 2 : i + 1;
      line_starts_.push_back(next);
    } else if (c == u'\n') {
      next = i + 1;
      line_starts_.push_back(next);
    }
  };
  // Eight units a step: only the units at or below CR (breaks, tabs) are looked at.
  constexpr auto kStep = static_cast<std::int32_t>(UnitScan::kStep);
  std::int32_t i = 0;
  for (; n - i >= kStep; i += kStep) {
    UnitScan::Hits hits = UnitScan::AtOrBelow(units + i, u'\r');
    while (hits.Any()) at(i + static_cast<std::int32_t>(hits.TakeFirst()));
  }
  for (; i < n; ++i) {
    if (units[i] <= u'\r') at(i);
  }
}

std::u16string_view SourceText::operator[](TextSpan span) const {
  if (span.Start < 0 || span.Start > Length()) {
    throw std::out_of_range("span starts outside the text");
  }
  std::int32_t length = std::min(span.Length, Length() - span.Start);
  if (length < 0) length = 0;
  return std::u16string_view(text_).substr(span.Start, length);
}

LinePosition SourceText::GetPosition(std::int32_t offset) const {
  offset = std::clamp(offset, 0, Length());
  // The last line start at or below the offset.
  auto it = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
  std::int32_t line = static_cast<std::int32_t>(it - line_starts_.begin()) - 1;
  return LinePosition{line, offset - line_starts_[line]};
}

std::int32_t SourceText::GetOffset(std::int32_t line, std::int32_t column) const {
  if (line < 0) return 0;
  if (line >= LineCount()) return Length();
  std::int32_t start = line_starts_[line];
  std::int32_t next = line + 1 < LineCount() ? line_starts_[line + 1] : Length();
  // Editors send huge columns to mean the end of a line: added in 64 bits, so
  // that no column wraps round to a negative offset.
  const std::int64_t wanted = static_cast<std::int64_t>(start) + std::max(column, 0);
  return static_cast<std::int32_t>(std::min<std::int64_t>(next, wanted));
}

}  // namespace Wendril::Syntax
