// An immutable script, page or expression text with its line-start table.
// Built once per parse and shared read-only by everything that reports on it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Syntax/Text/TextSpan.h"

namespace Wendril::Syntax {

class SourceText {
 public:
  explicit SourceText(std::u16string text);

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
