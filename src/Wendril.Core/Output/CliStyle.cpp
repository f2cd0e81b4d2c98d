/*
 * Decides whether colour is used and does the text work that colour makes harder. Supports and
 * Allowed both pass the process environment and the stored override to Decide, which holds the
 * rules. Apply adds SGR sequences, while Strip, VisibleWidth and the padding methods skip them
 * through one shared scanner, so styled and plain text line up alike.
 */
#include "Wendril.Core/Output/CliStyle.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "Wendril.Core/Output/TextWriter.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Output {
namespace {

// Unset (-1), off (0) or on (1). Written during start-up only; atomic so that a
// late read from another thread is still well defined.
std::atomic<int8_t> override_state{-1};

// An empty value is not a false word, so FORCE_COLOR set to nothing turns colour on.
bool IsFalseWord(const std::string& value) {
  if (value == "0") return true;
  return Syntax::TextCase::EqualsAscii(Syntax::Utf8::Decode(value), u"false");
}

// Length of the SGR sequence (ESC "[" digits-and-semicolons "m") starting at
// `at`, or 0 when none starts there.
size_t SgrLength(std::u16string_view text, size_t at) {
  if (text[at] != u'\x1b' || at + 1 >= text.size() || text[at + 1] != u'[') return 0;
  size_t i = at + 2;
  while (i < text.size() && ((text[i] >= u'0' && text[i] <= u'9') || text[i] == u';')) ++i;
  // ESC "[1;31m" gives 7. A sequence cut off before its "m" gives 0, and its characters then count
  // as ordinary text.
  if (i < text.size() && text[i] == u'm') return i + 1 - at;
  return 0;
}

}  // namespace

std::optional<bool> CliStyle::Override() {
  // Relaxed order is enough because the value stands alone and no other data is published through
  // it.
  int8_t state = override_state.load(std::memory_order_relaxed);
  if (state < 0) return std::nullopt;
  return state == 1;
}

void CliStyle::SetOverride(std::optional<bool> value) {
  override_state.store(value ? (*value ? 1 : 0) : -1, std::memory_order_relaxed);
}

// The first rule that applies wins: the override, FORCE_COLOR, a non-empty NO_COLOR, then the
// terminal checks. FORCE_COLOR=1 therefore gives colour in a redirected stream even with NO_COLOR
// set, and FORCE_COLOR=0 turns it off at a terminal.
bool CliStyle::Decide(const EnvLookup& env, std::optional<bool> override_value, bool terminal) {
  if (override_value) return *override_value;
  if (auto force = env("FORCE_COLOR")) return !IsFalseWord(*force);
  if (auto no_color = env("NO_COLOR"); no_color && !no_color->empty()) return false;
  if (!terminal) return false;
  if (auto term = env("TERM"); term && *term == "dumb") return false;
  return true;
}

// A null writer counts as no terminal, yet the override or FORCE_COLOR can still turn colour on
// for it.
bool CliStyle::Supports(const TextWriter* writer) {
  bool terminal = writer != nullptr && Console::IsTerminal(writer->Console());
  return Decide(Console::Environment(), Override(), terminal);
}

bool CliStyle::Allowed(bool terminal) {
  return Decide(Console::Environment(), Override(), terminal);
}

std::u16string CliStyle::Apply(std::u16string_view text, std::u16string_view code) const {
  if (!Enabled || text.empty()) return std::u16string(text);
  std::u16string out;
  // The 7 is the fixed part: three units for ESC, "[" and "m" before the text, four for the reset
  // after it.
  out.reserve(text.size() + code.size() + 7);
  out.append(u"\x1b[").append(code).append(u"m").append(text).append(u"\x1b[0m");
  return out;
}

std::u16string CliStyle::Strip(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (size_t n = SgrLength(text, i)) {
      i += n;
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

int CliStyle::VisibleWidth(std::u16string_view text) {
  int width = 0;
  for (size_t i = 0; i < text.size();) {
    if (size_t n = SgrLength(text, i)) {
      i += n;
    } else {
      ++width;
      ++i;
    }
  }
  return width;
}

// Text already wider than the width comes back whole, as the count of spaces stops at 0. The other
// two padding methods do the same.
std::u16string CliStyle::Pad(std::u16string_view text, int width) {
  int spaces = std::max(0, width - VisibleWidth(text));
  std::u16string out(text);
  out.append(spaces, u' ');
  return out;
}

std::u16string CliStyle::PadLeft(std::u16string_view text, int width) {
  int spaces = std::max(0, width - VisibleWidth(text));
  std::u16string out(spaces, u' ');
  out.append(text);
  return out;
}

std::u16string CliStyle::PadBoth(std::u16string_view text, int width) {
  int spaces = std::max(0, width - VisibleWidth(text));
  std::u16string out(spaces / 2, u' ');
  out.append(text);
  // The odd space goes to the right: "abc" at width 8 gets 2 spaces before and 3 after.
  out.append(spaces - spaces / 2, u' ');
  return out;
}

}  // namespace Wendril::Output
