// A fenced text block, the language's many-line string: three or more
// backticks, an optional tag, the lines, and a closing fence whose
// indentation is removed from every line. Read by the lexer wherever a block
// stands; every character of the text keeps the source offset it came from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Syntax/Text/TextSpan.h"

namespace Wendril::Syntax {

struct StringBlock {
  // The opening fence's first backtick.
  int32_t Start = 0;
  // After the closing fence's backticks; the range's end when unclosed.
  int32_t End = 0;
  // The first body line, after the opening line's LF.
  int32_t BodyStart = 0;
  // The closing fence's line, or the range's end.
  int32_t BodyEnd = 0;
  // The rest of the opening line, trimmed; empty when none.
  std::u16string Tag;
  TextSpan TagSpan{};
  std::u16string Text;
  // The source offset of every character of Text, then the offset where the
  // last line ends.
  std::vector<int32_t> Offsets;
  // The first problem found.
  std::optional<std::u16string> Problem;
  TextSpan ProblemSpan{};

  // For a tag "<Name>": Name, trimmed.
  std::optional<std::u16string> TypeName() const;
  // The tag, when it names a language or extension (not empty, not "<...>").
  std::optional<std::u16string> Language() const;

  static bool StartsAt(std::u16string_view text, int32_t index);
  // The block starting at `start`, or nothing when no three backticks stand
  // there. A negative end, or one past the text, means the text's end.
  static std::optional<StringBlock> Read(std::u16string_view text, int32_t start, int32_t end = -1);
  // Only spaces and tabs between start and end.
  static bool IsBlank(std::u16string_view text, int32_t start, int32_t end);
  static bool ValidTag(std::u16string_view tag);
  // "string", "markdown", "csv", "latex" or "formatted_file".
  static std::u16string_view ValueType(std::optional<std::u16string_view> tag);
  static std::u16string FileExtension(std::u16string_view tag);
};

}  // namespace Wendril::Syntax
