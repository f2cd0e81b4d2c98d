// Where a Markdown code span or fenced code block starting at an offset ends,
// so that the markup parser leaves tags inside code alone.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Wendril::Syntax {

struct MarkdownCode {
  // The end of the code that starts at `offset`, or `offset` when none does.
  static int32_t EndAt(std::u16string_view text, int32_t offset);
  // At most three spaces after a line feed or the start of the text.
  static bool IsFencePosition(std::u16string_view text, int32_t offset);
  // An odd number of backslashes stands just before the offset.
  static bool Escaped(std::u16string_view text, int32_t offset);
};

// MarkdownCode::EndAt asked at the offsets of one page in ascending order, as
// the markup parser does. An inline search that finds no closing run has read
// every backtick run up to where it stopped; later searches that start inside
// that stretch are answered from those runs, so a page of many unmatched runs
// is read once, not once per run.
class MarkdownCodeScan {
 public:
  explicit MarkdownCodeScan(std::u16string_view text) : text_(text) {}
  // The answer of MarkdownCode::EndAt(text, offset).
  int32_t EndAt(int32_t offset);
  // Characters the searches examined.
  int64_t Steps() const { return steps_; }

 private:
  int32_t InlineEnd(size_t from, size_t n);

  std::u16string_view text_;
  // The stretch [from, to) that the last failed inline search read, and the
  // starts of the backtick runs in it by their length.
  size_t read_from_ = 0;
  size_t read_to_ = 0;
  std::unordered_map<size_t, std::vector<size_t>> runs_;
  int64_t steps_ = 0;
};

}  // namespace Wendril::Syntax
