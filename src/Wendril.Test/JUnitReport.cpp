// The JUnit XML report of a run, for continuous-integration servers: one
// testsuite per test file, a testcase per result, and a "(load)" case for a
// file that could not run. Every text passes Clean, so the file is always
// well-formed XML.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Test/TestCommand.h"

namespace Wendril::Testing {
namespace {

namespace fs = std::filesystem;

// In an attribute, a"b becomes a&quot;b; in element text the quote stays. The ">" is escaped in
// both, so "]]>", which XML forbids in text, can't appear.
std::u16string Escape(std::u16string_view text, bool attribute) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    switch (c) {
      case u'&':
        out.append(u"&amp;");
        break;
      case u'<':
        out.append(u"&lt;");
        break;
      case u'>':
        out.append(u"&gt;");
        break;
      case u'"':
        if (attribute) {
          out.append(u"&quot;");
        } else {
          out.push_back(c);
        }
        break;
      // Line breaks and tabs inside an attribute would be read back as spaces.
      case u'\n':
        if (attribute) {
          out.append(u"&#xA;");
        } else {
          out.push_back(c);
        }
        break;
      // Escaped in element text too, because an XML parser turns a raw carriage return into a line
      // feed.
      case u'\r':
        out.append(u"&#xD;");
        break;
      case u'\t':
        if (attribute) {
          out.append(u"&#x9;");
        } else {
          out.push_back(c);
        }
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

// Rounds to milliseconds: 1,234,567,890 ns gives "1.235", and 400,000 ns gives "0.000".
std::u16string Seconds(std::chrono::nanoseconds duration) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", std::chrono::duration<double>(duration).count());
  return Syntax::Utf8::Decode(text);
}

std::u16string Number(std::size_t n) { return Syntax::Utf8::Decode(std::to_string(n)); }

// Running totals for one file or for the whole run, depending on how many files are added. A
// file's load error counts as one test and one error, to match the "(load)" case that WriteJUnit
// writes. A file with a load error, one failed assertion and one skipped test gives 3 tests, 1
// failure, 1 error and 1 skipped.
struct Counts {
  std::size_t Tests = 0, Failures = 0, Errors = 0, Skipped = 0;
  void Add(const TestFileResult& file) {
    Tests += file.Tests.size() + (file.Error ? 1 : 0);
    Errors += file.Error ? 1 : 0;
    for (const TestResult& test : file.Tests) {
      if (test.Outcome == TestOutcome::Skipped) ++Skipped;
      if (test.Outcome != TestOutcome::Failed) continue;
      // A failed test with another error type, or with none, is an error. WriteJUnit makes the
      // same choice for the element's name, and the two must agree or the totals won't fit the
      // cases.
      if (test.ErrorType && *test.ErrorType == u"Assertion") {
        ++Failures;
      } else {
        ++Errors;
      }
    }
  }
  // Begins with a space, so it can follow a tag name or another attribute directly.
  std::u16string Attributes() const {
    return u" tests=\"" + Number(Tests) + u"\" failures=\"" + Number(Failures) + u"\" errors=\"" +
           Number(Errors) + u"\" skipped=\"" + Number(Skipped) + u"\"";
  }
};

// Gathers the document in memory. Line writes its text as it is, so what goes in must already be
// escaped; Element and Attribute escape the text and values they are given, but not names. The
// caller keeps the depth and closes the tags it opens with Line.
class Xml {
 public:
  void Line(int depth, std::u16string_view text) {
    text_.append(static_cast<std::size_t>(depth) * 2, u' ').append(text).push_back(u'\n');
  }
  // No text gives a self-closing tag, while empty text gives an opening and a closing one. Line
  // breaks in the text get no indentation, so the content stays as it was.
  void Element(int depth, std::u16string_view name, std::u16string_view attributes,
               std::optional<std::u16string_view> text) {
    std::u16string line = u"<" + std::u16string(name) + std::u16string(attributes);
    if (!text) {
      Line(depth, line + u" />");
      return;
    }
    Line(depth, line + u">" + Escape(*text, false) + u"</" + std::u16string(name) + u">");
  }
  std::u16string Attribute(std::u16string_view name, std::u16string_view value) {
    return u" " + std::u16string(name) + u"=\"" + Escape(value, true) + u"\"";
  }
  const std::u16string& Text() const { return text_; }

 private:
  std::u16string text_;
};

}  // namespace

// The whole report is built before the file is opened, so an exception while building it leaves an
// earlier report untouched.
void TestCommand::WriteJUnit(const std::u16string& path, const std::vector<TestFileResult>& files,
                             std::chrono::nanoseconds elapsed) {
  Xml xml;
  xml.Line(0, u"<?xml version=\"1.0\" encoding=\"utf-8\"?>");
  Counts all;
  // The totals stand in the root's opening tag, ahead of the suites, so the files are gone through
  // once beforehand.
  for (const TestFileResult& file : files) all.Add(file);
  xml.Line(0, u"<testsuites" + xml.Attribute(u"name", u"wendril test") + all.Attributes() +
                  xml.Attribute(u"time", Seconds(elapsed)) + u">");
  for (const TestFileResult& file : files) {
    Counts counts;
    counts.Add(file);
    const std::u16string shown = *Clean(file.Display);
    xml.Line(1, u"<testsuite" + xml.Attribute(u"name", shown) + xml.Attribute(u"file", shown) +
                    counts.Attributes() + xml.Attribute(u"time", Seconds(file.Duration)) + u">");
    // Not an alternative to the tests: a file with both an error and results gets the "(load)"
    // case and then a case for each result.
    if (file.Error) {
      xml.Line(2, u"<testcase" + xml.Attribute(u"name", u"(load)") +
                      xml.Attribute(u"classname", shown) + xml.Attribute(u"time", u"0") + u">");
      xml.Element(3, u"error", xml.Attribute(u"message", FirstLine(*file.Error)),
                  *Clean(*file.Error));
      xml.Line(2, u"</testcase>");
    }
    for (const TestResult& test : file.Tests) {
      xml.Line(2, u"<testcase" + xml.Attribute(u"name", *Clean(test.FullName)) +
                      xml.Attribute(u"classname", shown) + xml.Attribute(u"file", shown) +
                      xml.Attribute(u"line", Number(static_cast<std::size_t>(test.Line))) +
                      xml.Attribute(u"time", Seconds(test.Duration)) + u">");
      // A passed test gets no element for its outcome; a case without one reads as passed.
      if (test.Outcome == TestOutcome::Skipped) {
        // With a missing or empty reason the message attribute is left out altogether.
        const bool reason = test.Message && !test.Message->empty();
        xml.Element(3, u"skipped", reason ? xml.Attribute(u"message", *Clean(*test.Message)) : u"",
                    std::nullopt);
      } else if (test.Outcome == TestOutcome::Failed) {
        const bool assertion = test.ErrorType && *test.ErrorType == u"Assertion";
        const std::u16string message = test.Message.value_or(u"");
        std::u16string body = *Clean(message);
        // The place goes on a line of its own after the message, in the body and not in the
        // message attribute.
        if (test.Location) body += u"\nat " + *Clean(*test.Location);
        xml.Element(3, assertion ? u"failure" : u"error",
                    xml.Attribute(u"message", FirstLine(message)) +
                        xml.Attribute(u"type", *Clean(test.ErrorType.value_or(u"Error"))),
                    body);
      }
      if (!test.Output.empty()) xml.Element(3, u"system-out", u"", *Clean(test.Output));
      xml.Line(2, u"</testcase>");
    }
    xml.Line(1, u"</testsuite>");
  }
  xml.Line(0, u"</testsuites>");

  const fs::path file(Syntax::Utf8::Encode(path));
  // A bare file name has no folder part, so there is nothing to create. Folders that already exist
  // are no error.
  if (file.has_parent_path()) fs::create_directories(file.parent_path());
  // Binary keeps the line feeds and the UTF-8 bytes as they are on every platform; an earlier
  // report is replaced.
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  if (!stream) {
    // The stream doesn't say why it failed to open, so the error code is a fixed one and not the
    // system's own.
    throw fs::filesystem_error("cannot write the report", file,
                               std::make_error_code(std::errc::permission_denied));
  }
  const std::string bytes = Syntax::Utf8::Encode(xml.Text());
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!stream) {
    throw fs::filesystem_error("cannot write the report", file,
                               std::make_error_code(std::errc::io_error));
  }
}

}  // namespace Wendril::Testing
