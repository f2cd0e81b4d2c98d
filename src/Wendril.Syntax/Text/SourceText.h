// An immutable script, page or expression text with its line-start table.
// Built once per parse and shared read-only by everything that reports on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Syntax/Text/TextSpan.h"

namespace Wendril::Syntax {

// A text too large to be a script or page. Raised when one is made into a
// SourceText, the boundary every reader of a file or an editor's buffer passes.
class SourceTooLarge : public std::length_error {
 public:
  explicit SourceTooLarge(std::u16string message);
  const std::u16string& Message() const { return message_; }

 private:
  std::u16string message_;
};

class SourceText {
 public:
  // Offsets, lengths and line starts are 32-bit, and sums of them (a span's
  // end, a line's end) must not overflow: a text holds at most 2^28 UTF-16
  // code units (512 MiB), a thousand times the largest real script.
  static constexpr std::size_t kMaxLength = std::size_t{1} << 28;

  // Raises SourceTooLarge for a text longer than kMaxLength.
  explicit SourceText(std::u16string text);

  // The message for a text of this many code units (or bytes of UTF-8, which
  // are never fewer), or none when it fits. Readers may ask before reading.
  static std::optional<std::u16string> SizeProblem(std::size_t length);

  const std::u16string& Text() const { return text_; }
  std::int32_t Length() const { return static_cast<std::int32_t>(text_.size()); }
  // Offsets at which each line begins, ascending; element 0 is always 0.
  const std::vector<std::int32_t>& LineStarts() const { return line_starts_; }
  std::int32_t LineCount() const { return static_cast<std::int32_t>(line_starts_.size()); }

  // The text under the span, cut at the end of the text. A start outside the
  // text throws std::out_of_range.
  std::u16string_view operator[](TextSpan span) const;

  // Offsets are clamped to the text; found by halving over the line starts.
  LinePosition GetPosition(std::int32_t offset) const;
  std::int32_t GetOffset(std::int32_t line, std::int32_t column) const;

 private:
  std::u16string text_;
  std::vector<std::int32_t> line_starts_;
};

}  // namespace Wendril::Syntax
