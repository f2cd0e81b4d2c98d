// A printer bound to one writer with a fixed colour choice and width: headings,
// labelled message blocks (INFO, DONE, WARN, ERROR and callers' own labels),
// dot-leader lines, task results, bullets, definition lists and box tables.
// Every command prints through it; it keeps no state between calls.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Wendril.Core/Output/CliStyle.h"

namespace Wendril::Output {

class TextWriter;

enum class CliAlign { Left = 0, Right = 1, Center = 2 };

class CliOutput {
 public:
  // No writer: everything is discarded. No colour choice: `CliStyle::Supports`
  // of the writer. No width: `DetectWidth`. The width is never below 40.
  explicit CliOutput(TextWriter* writer = nullptr, std::optional<bool> colour = std::nullopt,
                     std::optional<int> width = std::nullopt);

  static int DetectWidth(bool colour);
  static int DetectWidth(bool colour, const EnvLookup& env, int window_width);

  const CliStyle& Style() const { return style_; }
  TextWriter& Writer() const { return *writer_; }
  int Width() const { return width_; }

  bool ClearScreen();
  void NewLine();
  void Heading(std::u16string_view text);
  void Comment(std::u16string_view text);
  void Info(std::u16string_view text) { Label(u"INFO", u"1;97;44", text, true); }
  void Success(std::u16string_view text) { Label(u"DONE", u"1;97;42", text, true); }
  void Warn(std::u16string_view text) { Label(u"WARN", u"1;30;43", text, true); }
  void Error(std::u16string_view text, bool wrap = true) {
    Label(u"ERROR", u"1;97;41", text, wrap);
  }
  void Label(std::u16string_view label, std::u16string_view code, std::u16string_view text,
             bool wrap);

  // Marks [words] in bold (colour only).
  std::u16string Highlight(std::u16string_view text) const;
  void TwoColumn(std::u16string_view left, std::u16string_view right);
  void FinishTask(std::u16string_view name, bool ok, std::chrono::nanoseconds elapsed);
  void Bullets(const std::vector<std::u16string>& items);
  void Definitions(const std::vector<std::pair<std::u16string, std::u16string>>& pairs,
                   int indent = 2, std::optional<int> term_width = std::nullopt);
  // The text cut at spaces to lines of at most `width` visible units; only
  // when colour is on, so redirected output is never wrapped.
  std::vector<std::u16string> Wrap(std::u16string_view text, int width) const;

  void Table(const std::vector<std::u16string>* headers,
             const std::vector<std::vector<std::u16string>>& rows,
             const std::vector<CliAlign>* aligns = nullptr);
  std::u16string RenderTable(const std::vector<std::u16string>* headers,
                             const std::vector<std::vector<std::u16string>>& rows,
                             const std::vector<CliAlign>* aligns = nullptr) const;

  // The task time text: "999ms", "1.0s".
  static std::u16string TaskTime(std::chrono::nanoseconds elapsed);

 private:
  // Writes text built with LF line ends in one write, LF turned into the
  // writer's own line end.
  void WriteBlock(std::u16string_view text);

  TextWriter* writer_;
  CliStyle style_;
  int width_;
};

// A command-line mistake: the message with the ERROR label, exit code 2.
struct CliFail {
  static int Usage(TextWriter& writer, std::u16string_view message);
};

}  // namespace Wendril::Output
