// Whether a writer gets ANSI colour, and the SGR wrapping, stripping and
// padding that every command's output is built with. The colour decision has
// one process-wide input set at start-up, the --ansi / --no-ansi override.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Wendril.Core/Output/Console.h"

namespace Wendril::Output {

class TextWriter;

class CliStyle {
 public:
  explicit CliStyle(bool enabled = false) : Enabled(enabled) {}

  // Whether SGR sequences are written.
  bool Enabled;

  // The process-wide colour choice of --ansi / --no-ansi that beats every
  // other rule; set once before a command is dispatched.
  static std::optional<bool> Override();
  static void SetOverride(std::optional<bool> value);

  // Whether this writer gets colour.
  static bool Supports(const TextWriter* writer);
  // The same decision for a caller that knows whether it writes to a terminal.
  static bool Allowed(bool terminal);
  // The decision itself, on an environment and override of the caller's.
  static bool Decide(const EnvLookup& env, std::optional<bool> override_value, bool terminal);

  // ESC "[" code "m" text ESC "[0m" when enabled and the text is not empty.
  std::u16string Apply(std::u16string_view text, std::u16string_view code) const;
  std::u16string Bold(std::u16string_view text) const { return Apply(text, u"1"); }
  std::u16string Red(std::u16string_view text) const { return Apply(text, u"31"); }
  std::u16string Green(std::u16string_view text) const { return Apply(text, u"32"); }
  std::u16string Yellow(std::u16string_view text) const { return Apply(text, u"33"); }
  std::u16string Cyan(std::u16string_view text) const { return Apply(text, u"36"); }

  // The text without SGR sequences, and its length in UTF-16 code units.
  static std::u16string Strip(std::u16string_view text);
  static int VisibleWidth(std::u16string_view text);

  // Spaces up to the visible width: after, before, or split (smaller half left).
  static std::u16string Pad(std::u16string_view text, int width);
  static std::u16string PadLeft(std::u16string_view text, int width);
  static std::u16string PadBoth(std::u16string_view text, int width);
};

}  // namespace Wendril::Output
