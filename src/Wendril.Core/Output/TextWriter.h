// Where text goes: the console, a string (tests, reports built in memory) or
// nowhere. Text is UTF-16 inside; a writer that meets bytes converts at its own
// edge. Commands and the output kit only ever see this interface.
#pragma once

#include <string>
#include <string_view>

namespace Wendril::Output {

// Which console stream a writer is, so that colour can follow whether that
// stream is a terminal. Every writer but the console's own is `None`.
enum class ConsoleStream { None, Out, Error };

class TextWriter {
 public:
  virtual ~TextWriter() = default;
  virtual void Write(std::u16string_view text) = 0;
  virtual void Flush() {}
  // The writer's own line end, which the kit puts where it means "new line".
  virtual std::u16string_view NewLine() const { return u"\n"; }
  virtual ConsoleStream Console() const { return ConsoleStream::None; }

  void WriteLine(std::u16string_view text);
  void WriteLine() { Write(NewLine()); }
};

// Discards everything: the writer of a `CliOutput` made without one.
class NullWriter final : public TextWriter {
 public:
  void Write(std::u16string_view) override {}
  static NullWriter& Instance();
};

// Collects what is written, for tests and for text built before it is shown.
class StringWriter final : public TextWriter {
 public:
  void Write(std::u16string_view text) override { text_.append(text); }
  const std::u16string& Text() const { return text_; }
  void Clear() { text_.clear(); }

 private:
  std::u16string text_;
};

// Reads lines of text; the console's standard input unless a test gives another.
class TextReader {
 public:
  virtual ~TextReader() = default;
  // False at the end of the input.
  virtual bool ReadLine(std::u16string& line) = 0;
};

}  // namespace Wendril::Output
