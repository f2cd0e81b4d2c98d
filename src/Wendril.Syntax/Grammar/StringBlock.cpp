/*
 * Reads fenced ``` string blocks and interprets the tag after the opening fence. Read finds the
 * fence, tag and closing fence, then builds the text with the closing fence's indentation removed
 * from each line, and records for each unit of the text where it came from in the source. Faults
 * in the block are kept in the result, first one only, rather than failing the read; null means
 * that no block starts there. The tag helpers work on the tag text alone and can be called without
 * a block.
 */
#include "Wendril.Syntax/Grammar/StringBlock.h"

#include "Wendril.Syntax/Grammar/Lexicon.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Syntax {

namespace {

// Longer tags are not a language or an extension anyone writes.
constexpr size_t kMaxTagLength = 64;

bool IsTagPartChar(char16_t c) {
  return CharClass::IsAsciiLetter(c) || CharClass::IsAsciiDigit(c) || c == u'-' || c == u'_';
}

// A body line: from its start to its LF (or the range's end).
struct Line {
  int32_t Start;
  int32_t End;
};

}  // namespace

// "< Repo >" gives "Repo", while "<>" is too short and gives null. The name isn't checked by
// ValidTag here, so a block that carries a problem can still return one.
std::optional<std::u16string> StringBlock::TypeName() const {
  if (Tag.size() > 2 && Tag.front() == u'<' && Tag.back() == u'>') {
    return std::u16string(Trimming::Trim(std::u16string_view(Tag).substr(1, Tag.size() - 2)));
  }
  return std::nullopt;
}

std::optional<std::u16string> StringBlock::Language() const {
  if (Tag.empty() || Tag.front() == u'<') return std::nullopt;
  return Tag;
}

bool StringBlock::StartsAt(std::u16string_view text, int32_t index) {
  // Looks at three backticks and no further; Read measures how long the fence really is.
  return index >= 0 && static_cast<size_t>(index) + 3 <= text.size() &&
         text.substr(static_cast<size_t>(index), 3) == u"```";
}

bool StringBlock::IsBlank(std::u16string_view text, int32_t start, int32_t end) {
  // The range is clipped to the text, and an empty or reversed range counts as blank.
  end = std::min<int32_t>(end, static_cast<int32_t>(text.size()));
  for (int32_t i = std::max(start, 0); i < end; ++i) {
    if (!Trimming::IsBlank(text[i])) return false;
  }
  return true;
}

bool StringBlock::ValidTag(std::u16string_view tag) {
  if (tag.empty()) return true;
  if (tag.front() == u'<') {
    if (tag.size() <= 2 || tag.back() != u'>') return false;
    const std::u16string_view inside = Trimming::Trim(tag.substr(1, tag.size() - 2));
    // A type name may use letters beyond ASCII, unlike a language tag, and has no length limit.
    // Blanks just inside the brackets are trimmed, but one in the middle fails the loop below.
    if (inside.empty() || !(CharClass::IsLetter(inside.front()) || inside.front() == u'_')) {
      return false;
    }
    for (char16_t c : inside) {
      if (!(CharClass::IsLetter(c) || CharClass::IsDigit(c) || c == u'-' || c == u'.' ||
            c == u'_')) {
        return false;
      }
    }
    return true;
  }
  if (tag.size() > kMaxTagLength) return false;
  size_t part = 0;
  // Runs one step past the end so that the last part is checked like one before a dot: "d.ts"
  // passes, while ".sql", "a..b" and "sql." each have an empty part and fail.
  for (size_t i = 0; i <= tag.size(); ++i) {
    if (i == tag.size() || tag[i] == u'.') {
      if (part == 0) return false;
      part = 0;
    } else if (!IsTagPartChar(tag[i])) {
      return false;
    } else {
      ++part;
    }
  }
  return true;
}

std::u16string_view StringBlock::ValueType(std::optional<std::u16string_view> tag) {
  // Null and empty differ: no tag gives "string", an empty tag gives "markdown".
  if (!tag) return u"string";
  const std::u16string lower = TextCase::ToLowerInvariant(*tag);
  if (lower.empty() || lower == u"md" || lower == u"markdown") return u"markdown";
  if (lower == u"csv") return u"csv";
  if (lower == u"tex" || lower == u"latex") return u"latex";
  // Tested before the block languages, so these tags give "formatted_file" whether or not that set
  // contains them.
  if (lower == u"wendril" || lower == u"ps1") return u"formatted_file";
  if (Lexicon::BlockLanguages().Contains(lower)) return u"string";
  return u"formatted_file";
}

std::u16string StringBlock::FileExtension(std::u16string_view tag) {
  std::u16string lower = TextCase::ToLowerInvariant(tag);
  if (lower.empty() || lower == u"md" || lower == u"markdown") return u"md";
  if (lower == u"latex" || lower == u"tex") return u"tex";
  return lower;
}

std::optional<StringBlock> StringBlock::Read(std::u16string_view text, int32_t start, int32_t end) {
  const auto size = static_cast<int32_t>(text.size());
  if (end < 0 || end > size) end = size;
  // The text is cut at end first, so a fence that runs past the range doesn't count as a start.
  if (start < 0 || end - start < 3 || !StartsAt(text.substr(0, end), start)) return std::nullopt;

  StringBlock block;
  block.Start = start;
  int32_t fence_end = start;
  while (fence_end < end && text[fence_end] == u'`') ++fence_end;
  // The closing fence needs at least this many backticks, so a block opened with four can hold
  // lines of three.
  const int32_t n = fence_end - start;

  int32_t line_end = fence_end;
  while (line_end < end && text[line_end] != u'\n') ++line_end;
  int32_t tag_start = fence_end;
  while (tag_start < line_end && Trimming::IsBlank(text[tag_start])) ++tag_start;
  const std::u16string_view tag = Trimming::TrimEnd(text.substr(tag_start, line_end - tag_start));
  block.Tag = std::u16string(tag);
  block.TagSpan = TextSpan(tag_start, static_cast<int32_t>(tag.size()));

  auto report = [&block](std::u16string problem, TextSpan span) {
    // The first problem wins; later ones are dropped, and reading goes on.
    if (block.Problem) return;
    block.Problem = std::move(problem);
    block.ProblemSpan = span;
  };

  // A backtick after the fence means the block was written on one line, as in ```sql x```. The
  // block ends with that line, with no text and no offsets.
  if (tag.find(u'`') != std::u16string_view::npos) {
    report(
        u"A ``` block holds several lines: put its text on the lines after the opening fence, "
        u"and the closing fence on a line of its own.",
        TextSpan::FromBounds(start, line_end));
    block.End = block.BodyStart = block.BodyEnd = line_end;
    return block;
  }
  if (line_end >= end) {
    report(u"Start the text of a ``` block on the line after the fence.", TextSpan(start, n));
    block.End = block.BodyStart = block.BodyEnd = end;
    return block;
  }
  if (!ValidTag(tag)) {
    report(u"'" + block.Tag +
               u"' isn't a language, file extension or <Type>. Write ```sql, ```<Repo> or "
               u"nothing after the fence.",
           block.TagSpan);
  }
  block.BodyStart = line_end + 1;

  std::vector<Line> lines;
  bool closed = false;
  std::u16string_view indentation;
  for (int32_t at = block.BodyStart; at < end;) {
    int32_t stop = at;
    while (stop < end && text[stop] != u'\n') ++stop;
    int32_t first = at;
    while (first < stop && Trimming::IsBlank(text[first])) ++first;
    int32_t ticks = first;
    while (ticks < stop && text[ticks] == u'`') ++ticks;
    // Text after the backticks doesn't stop the line from closing the block; End lies right behind
    // them, so the rest is left to the caller.
    if (ticks - first >= n) {
      closed = true;
      block.End = ticks;
      block.BodyEnd = at;
      indentation = text.substr(at, first - at);
      break;
    }
    lines.push_back(Line{at, stop});
    at = stop + 1;
  }
  if (!closed) {
    block.End = block.BodyEnd = end;
    report(u"This ``` block is missing its closing " +
               std::u16string(static_cast<size_t>(n), u'`') + u".",
           TextSpan(start, n));
  }

  // Zero for an unclosed block, whose lines therefore keep their indentation.
  const auto indent = static_cast<int32_t>(indentation.size());
  int32_t last_end = block.BodyStart;
  for (size_t k = 0; k < lines.size(); ++k) {
    int32_t line_start = lines[k].Start;
    int32_t stop = lines[k].End;
    // A CR before the LF belongs to the line break, not the line.
    if (stop < end && stop > line_start && text[stop - 1] == u'\r') --stop;
    if (k > 0) {
      block.Text += u'\n';
      // The joining line feed maps to the LF in the source, also when a CR stands before it.
      block.Offsets.push_back(lines[k - 1].End);
    }
    int32_t from = line_start;
    int32_t matched = 0;
    // Compared unit by unit, so a tab doesn't match a space. With a closing fence indented by four
    // spaces, a line with six keeps two.
    while (matched < indent && line_start + matched < stop &&
           text[line_start + matched] == indentation[matched]) {
      ++matched;
    }
    if (matched == indent) {
      from = line_start + indent;
    } else if (IsBlank(text, line_start, stop)) {
      // A blank line shorter than the indentation becomes empty and is no problem.
      from = stop;
    } else {
      from = line_start + matched;
      report(u"This line is indented less than the closing fence of its ``` block.",
             TextSpan(line_start, matched));
    }
    for (int32_t i = from; i < stop; ++i) {
      block.Text += text[i];
      block.Offsets.push_back(i);
    }
    last_end = stop;
  }
  // One extra entry maps the end of the text, so Offsets is one longer than Text. For
  // "```\nab\n```" the text is "ab" and the offsets are 4, 5 and 6.
  block.Offsets.push_back(last_end);
  return block;
}

}  // namespace Wendril::Syntax
