// The console as the output kit sees it: the standard streams as writers and
// readers, whether a stream is a terminal, the window width and the process
// environment. Everything that asks the operating system about the console is
// here, so the colour and width rules above it can be tested with fakes.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Wendril.Core/Output/CliPrompt.h"
#include "Wendril.Core/Output/TextWriter.h"

namespace Wendril::Output {

// Reads one environment variable; nullopt when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

struct Console {
  // The console's standard output and error as writers (UTF-8 on the wire),
  // and its standard input as a reader. Process-wide and stateless.
  static TextWriter& Out();
  static TextWriter& Error();
  static TextReader& In();

  // Whether the stream is a terminal; false for `None` and whenever the
  // question fails.
  static bool IsTerminal(ConsoleStream stream);
  // Whether standard input is a terminal (not redirected).
  static bool InputIsTerminal();
  // One key press from the terminal, without echo; Enter at the end of the input.
  static KeyPress ReadKey();
  // The console window's width in columns, or 0 when it can't be told.
  static int WindowWidth();
  // The process environment.
  static std::optional<std::string> GetEnv(const char* name);
  static const EnvLookup& Environment();
};

}  // namespace Wendril::Output
