/*
 * Connects the output kit to the C library's standard streams and to the terminal calls of a POSIX
 * system. Writers turn UTF-16 into UTF-8 bytes as they write, and the reader turns each line of
 * bytes back. Line input goes through the buffered stdin, while ReadKey reads the descriptor
 * itself and changes the terminal mode around each key.
 */
#include "Wendril.Core/Output/Console.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <sys/ioctl.h>

#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Output {
namespace {

class ConsoleWriter final : public TextWriter {
 public:
  ConsoleWriter(std::FILE* file, ConsoleStream stream) : file_(file), stream_(stream) {}

  void Write(std::u16string_view text) override {
    std::string bytes = Syntax::Utf8::Encode(text);
    std::fwrite(bytes.data(), 1, bytes.size(), file_);
    // Standard error is unbuffered by the C library; a line-at-a-time flush
    // keeps standard output and error in order for a person at a terminal.
    if (stream_ == ConsoleStream::Error) std::fflush(file_);
  }
  void Flush() override { std::fflush(file_); }
  ConsoleStream Console() const override { return stream_; }

 private:
  std::FILE* file_;
  ConsoleStream stream_;
};

class ConsoleReader final : public TextReader {
 public:
  // Bytes are gathered up to the line feed and decoded together, so a multi-byte character is
  // never split.
  bool ReadLine(std::u16string& line) override {
    std::string bytes;
    int c;
    bool any = false;
    while ((c = std::fgetc(stdin)) != EOF) {
      any = true;
      if (c == '\n') break;
      bytes.push_back(static_cast<char>(c));
    }
    // Nothing read at all means the end of the input. An empty line has read its line feed and
    // returns true, and so does a last line without one.
    if (!any) return false;
    // Drops the carriage return of a CRLF line end, so answers compare the same for both kinds of
    // file.
    if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
    line = Syntax::Utf8::Decode(bytes);
    return true;
  }
};

}  // namespace

TextWriter& Console::Out() {
  // Built on first use and kept for the process, so the returned reference stays valid. The other
  // two accessors work the same way.
  static ConsoleWriter writer(stdout, ConsoleStream::Out);
  return writer;
}

TextWriter& Console::Error() {
  static ConsoleWriter writer(stderr, ConsoleStream::Error);
  return writer;
}

TextReader& Console::In() {
  static ConsoleReader reader;
  return reader;
}

bool Console::IsTerminal(ConsoleStream stream) {
  switch (stream) {
    case ConsoleStream::None:
      return false;
    case ConsoleStream::Out:
      return isatty(STDOUT_FILENO) == 1;
    case ConsoleStream::Error:
      return isatty(STDERR_FILENO) == 1;
  }
  return false;
}

bool Console::InputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

KeyPress Console::ReadKey() {
  termios saved{};
  // Fails when standard input isn't a terminal. The mode is then neither changed nor restored, and
  // bytes are read as they come.
  const bool raw = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (raw) {
    termios quiet = saved;
    // Without ICANON a key arrives before Enter is pressed, and without ECHO it isn't shown.
    // Signal keys are left on, so Ctrl+C still interrupts.
    quiet.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // Makes read wait, without a time limit, until one byte is there.
    quiet.c_cc[VMIN] = 1;
    quiet.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  auto next = []() -> int {
    unsigned char c = 0;
    return read(STDIN_FILENO, &c, 1) == 1 ? c : -1;
  };
  KeyPress key;
  const int c = next();
  // The end of the input and a failed read count as Enter, so a loop waiting for a key, such as
  // SelectWithKeys, ends with the current choice.
  if (c < 0 || c == '\r' || c == '\n') {
    key.Code = KeyPress::Key::Enter;
  } else if (c == 0x1b) {
    // Arrow keys arrive as ESC [ A and ESC [ B (or ESC O A in application mode).
    const int second = next();
    const int third = second == '[' || second == 'O' ? next() : -1;
    if (third == 'A') key.Code = KeyPress::Key::Up;
    if (third == 'B') key.Code = KeyPress::Key::Down;
  } else {
    key.Char = static_cast<char16_t>(c);
  }
  // The saved mode is put back after each key, so the terminal is in its earlier state between
  // calls.
  if (raw) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return key;
}

int Console::WindowWidth() {
  // Any of the three streams may be the terminal when the others are redirected.
  for (int fd : {STDOUT_FILENO, STDERR_FILENO, STDIN_FILENO}) {
    winsize size{};
    // A terminal that reports 0 columns is passed over and the next stream is asked.
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  }
  return 0;
}

std::optional<std::string> Console::GetEnv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  // Copied because a later change to the environment may invalidate the pointer getenv returned.
  return std::string(value);
}

const EnvLookup& Console::Environment() {
  static const EnvLookup lookup = [](const char* name) { return GetEnv(name); };
  return lookup;
}

}  // namespace Wendril::Output
