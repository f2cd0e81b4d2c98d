// The console lines of a test run: one or more lines per test, written into
// the file's capture while the file runs.
#include <cstdio>

#include "Wendril.Core/Output/CliStyle.h"
#include "Wendril.Core/Output/TextWriter.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Test/TestCommand.h"

namespace Wendril::Testing {

// Durations under one second come out as whole milliseconds, cut rather than rounded, and a
// negative one as "0 ms". From 1000 ms on the text has two decimals: 999.9 ms gives "999 ms" and
// 1534 ms gives "1.53 s".
std::u16string TestCommand::FormatDuration(std::chrono::nanoseconds duration) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
  if (ms < 1000) return Syntax::Utf8::Decode(std::to_string(ms < 0 ? 0 : ms)) + u" ms";
  char text[64];
  std::snprintf(text, sizeof text, "%.2f s", std::chrono::duration<double>(duration).count());
  return Syntax::Utf8::Decode(text);
}

// The pad goes in front of the text and after each newline, so an absent or empty text still
// returns the pad itself.
std::u16string TestCommand::Indent(std::optional<std::u16string_view> given, int spaces) {
  const std::u16string pad(static_cast<std::size_t>(spaces), u' ');
  std::u16string text;
  const std::u16string_view source = given.value_or(u"");
  std::u16string out = pad;
  for (std::size_t i = 0; i < source.size(); ++i) {
    // Drops the \r of a \r\n pair; a \r without a \n after it is kept.
    if (source[i] == u'\r' && i + 1 < source.size() && source[i + 1] == u'\n') continue;
    out.push_back(source[i]);
    if (source[i] == u'\n') out.append(pad);
  }
  return out;
}

std::u16string TestCommand::FirstLine(std::u16string_view text) {
  // Without a newline, end is npos and substr takes the whole text.
  std::size_t end = text.find(u'\n');
  std::u16string_view first = text.substr(0, end);
  if (!first.empty() && first.back() == u'\r') first.remove_suffix(1);
  // Clean returns nullopt just for nullopt, so there is a value to dereference here.
  return *Clean(first);
}

std::optional<std::u16string> TestCommand::Clean(std::optional<std::u16string_view> text) {
  if (!text) return std::nullopt;
  std::u16string out;
  out.reserve(text->size());
  for (std::size_t i = 0; i < text->size(); ++i) {
    const char16_t c = (*text)[i];
    // A surrogate pair is copied whole and ++i steps over its second half. A high half without its
    // partner is dropped here, and a lone low half fails the range test below.
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 < text->size() && (*text)[i + 1] >= 0xDC00 && (*text)[i + 1] <= 0xDFFF) {
        out.push_back(c);
        out.push_back((*text)[++i]);
      }
      continue;
    }
    const bool kept = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                      (c >= 0xE000 && c <= 0xFFFD);
    if (kept) out.push_back(c);
  }
  return out;
}

void TestCommand::PrintResult(Output::TextWriter& writer, const Output::CliStyle& style,
                              const TestResult& result) {
  std::u16string line = u"  ";
  switch (result.Outcome) {
    case TestOutcome::Passed:
      line += style.Apply(u"\u2713", u"32") + u" " + result.FullName +
              style.Apply(u" (" + FormatDuration(result.Duration) + u")", u"2");
      break;
    case TestOutcome::Skipped: {
      const bool reason = result.Message && !result.Message->empty();
      line += style.Apply(u"\u25CB", u"33") + u" " + result.FullName + u" " +
              style.Apply(reason ? u"(skipped: " + *result.Message + u")" : u"(skipped)", u"2");
      break;
    }
    case TestOutcome::Failed:
      line += style.Apply(u"\u2717", u"31") + u" " + result.FullName +
              style.Apply(u" (" + FormatDuration(result.Duration) + u")", u"2");
      break;
  }
  writer.WriteLine(line);
  // What a passed or skipped test printed is not shown; the message, location and output lines are
  // for failures.
  if (result.Outcome != TestOutcome::Failed) return;
  writer.WriteLine(style.Apply(Indent(result.Message, 6), u"31"));
  if (result.Location) writer.WriteLine(style.Apply(u"      at " + *result.Location, u"2"));
  if (!result.Output.empty()) {
    writer.WriteLine(style.Apply(u"      Output:\n" + Indent(result.Output, 8), u"2"));
  }
}

}  // namespace Wendril::Testing
