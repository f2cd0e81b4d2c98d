// Reading environment files line by line, by hand rather than by pattern, so
// that every line costs time in its length only.

#include "Wendril.Core/Runtime/Services/DotEnv.h"

#include <unordered_map>

#include <unicode/uchar.h>

#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core::DotEnv {
namespace {

bool IsSpace(char16_t c) { return u_isUWhiteSpace(c); }

std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// ASCII letters and underscore only, so a name can't begin with a digit, dot or hyphen.
bool IsNameStart(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

std::size_t SkipSpace(std::u16string_view text, std::size_t i) {
  while (i < text.size() && IsSpace(text[i])) ++i;
  return i;
}

// NAME=value after `from`: the name and the raw value, or false.
bool Assignment(std::u16string_view line, std::size_t from, std::u16string_view& name,
                std::u16string_view& raw) {
  // `name` may already be set when this returns false, so callers use the outputs only after true.
  // For `A = b` the name is `A` and the raw value `b`; for `A=` the raw value is empty, which is
  // still a match.
  std::size_t i = from;
  if (i >= line.size() || !IsNameStart(line[i])) return false;
  std::size_t start = i++;
  while (i < line.size() &&
         (IsNameStart(line[i]) || IsDigit(line[i]) || line[i] == u'.' || line[i] == u'-')) {
    ++i;
  }
  name = line.substr(start, i - start);
  i = SkipSpace(line, i);
  if (i >= line.size() || line[i] != u'=') return false;
  raw = line.substr(SkipSpace(line, i + 1));
  return true;
}

// ^\s*(?:export\s+)?NAME\s*=\s*(.*)$, trying the `export` form first as a
// pattern would, then `export` itself as the name.
bool Line(std::u16string_view line, std::u16string_view& name, std::u16string_view& raw) {
  std::size_t i = SkipSpace(line, 0);
  constexpr std::u16string_view kExport = u"export";
  // Space must follow the word, so `export=1` goes straight to the plain form. `export = 1` enters
  // here, fails because `=` can't start a name, and then also sets a variable called `export`.
  if (line.substr(i, kExport.size()) == kExport && i + kExport.size() < line.size() &&
      IsSpace(line[i + kExport.size()])) {
    if (Assignment(line, SkipSpace(line, i + kExport.size()), name, raw)) return true;
  }
  return Assignment(line, i, name, raw);
}

std::u16string Number(std::size_t n) { return Syntax::Utf8::Decode(std::to_string(n)); }

[[noreturn]] void Fail(std::u16string_view file, std::size_t line, std::u16string_view text) {
  std::u16string message(file);
  message += u" line ";
  message += Number(line);
  message += u": ";
  message += text;
  throw WendrilException(std::move(message), u"Format");
}

}  // namespace

// Works in three passes: line ends are made uniform, all lines are split and checked, then
// assignments are read. A NUL or an overlong line anywhere is therefore reported before a
// malformed assignment higher up. Absent text acts as empty text and gives no pairs.
std::vector<Pair> Parse(std::optional<std::u16string_view> text_in, const Lookup& lookup,
                        std::optional<std::u16string_view> file_name) {
  std::u16string_view file = file_name ? *file_name : u".env";
  std::u16string text(text_in.value_or(u""));
  // "\r\n" ends a line as "\n" does.
  std::size_t w = 0;
  // Compacts in place: `w` never passes `r`, so no unread character is overwritten. Only a CR
  // directly before LF is dropped; a lone CR stays in the text.
  for (std::size_t r = 0; r < text.size(); ++r) {
    if (text[r] == u'\r' && r + 1 < text.size() && text[r + 1] == u'\n') continue;
    text[w++] = text[r];
  }
  text.resize(w);

  // These are views into `text`, which must not change from here on.
  std::vector<std::u16string_view> lines;
  for (std::size_t start = 0;;) {
    std::size_t end = text.find(u'\n', start);
    std::u16string_view line =
        std::u16string_view(text).substr(start, end == std::u16string::npos ? end : end - start);
    std::size_t number = lines.size() + 1;
    if (line.size() > kMaxLine) {
      Fail(file, number, u"the line is longer than " + Number(kMaxLine) + u" characters.");
    }
    if (line.find(u'\0') != std::u16string_view::npos) {
      Fail(file, number, u"a NUL character can't stand in an environment file.");
    }
    lines.push_back(line);
    if (end == std::u16string::npos) break;
    start = end + 1;
  }

  std::vector<Pair> pairs;
  std::unordered_map<std::u16string, std::u16string> own;
  // Values set higher up in this file win over `lookup`. A name is recorded only after its value
  // is expanded, so in `A=${A}/x` the inner `A` is an earlier line's value or, failing that, the
  // one from `lookup`.
  Lookup find = [&](std::u16string_view name) -> std::optional<std::u16string> {
    auto found = own.find(std::u16string(name));
    if (found != own.end()) return found->second;
    if (lookup) return lookup(name);
    return std::nullopt;
  };
  for (std::size_t index = 0; index < lines.size(); ++index) {
    std::u16string_view line = lines[index];
    std::size_t number = index + 1;
    std::u16string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == u'#') continue;
    std::u16string_view name;
    std::u16string_view raw;
    if (!Line(line, name, raw)) {
      Fail(file, number, u"expected NAME=value, but got: " + std::u16string(trimmed));
    }
    std::u16string value;
    // Single quotes keep the value literally, with no escapes or `${}`, and must close on the same
    // line.
    if (!raw.empty() && raw.front() == u'\'') {
      std::size_t close = raw.find(u'\'', 1);
      if (close == std::u16string_view::npos) {
        Fail(file, number,
             u"the ' quote around " + std::u16string(name) + u"'s value isn't closed.");
      }
      value = raw.substr(1, close - 1);
    } else if (!raw.empty() && raw.front() == u'"') {
      std::u16string collected(raw.substr(1));
      // The scan goes on where it stopped, so a value over many lines costs their length once.
      std::size_t scan = 0;
      std::ptrdiff_t close = -1;
      for (;;) {
        for (; scan < collected.size(); ++scan) {
          if (collected[scan] == u'\\') {
            // Steps over the escaped character so that `\"` doesn't close the value. After a
            // backslash at the end of a line, `scan` stands one past the end, which is the first
            // character of the next line once the newline and that line are appended. With `a\` it
            // goes from 1 to 3, and the newline lands at 2.
            ++scan;
          } else if (collected[scan] == u'"') {
            close = static_cast<std::ptrdiff_t>(scan);
            break;
          }
        }
        if (close >= 0) break;
        if (index + 1 >= lines.size()) {
          Fail(file, number,
               u"the \" quote around " + std::u16string(name) + u"'s value isn't closed.");
        }
        collected += u'\n';
        // Moves the outer loop's index too, so lines taken into the value aren't parsed again as
        // assignments. `number` keeps the opening line for the error message.
        collected += lines[++index];
      }
      // What follows the closing quote is ignored.
      value = Expand(Unescape(std::u16string_view(collected).substr(0, close)), find);
    } else {
      // A `#` starts a comment only after a space: `x#1 # note` gives `x#1`. Without one,
      // `comment` is npos and the whole raw value is taken.
      std::size_t comment = raw.find(u" #");
      value = Expand(Trim(raw.substr(0, comment)), find);
    }
    // Copied before the move below empties `value`. A repeated name replaces the entry here, while
    // `pairs` keeps both in file order.
    own[std::u16string(name)] = value;
    pairs.emplace_back(std::u16string(name), std::move(value));
  }
  return pairs;
}

// Index of the first unescaped double quote, or -1. In `a\"b"` the quote at 2 is skipped and 4 is
// returned.
std::ptrdiff_t ClosingQuote(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\\') {
      ++i;
    } else if (text[i] == u'"') {
      return static_cast<std::ptrdiff_t>(i);
    }
  }
  return -1;
}

// `\n`, `\r` and `\t` become control characters; before any other character the backslash is
// simply dropped, so `\\` gives one backslash and an escaped line end stays a line end.
std::u16string Unescape(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash with nothing after it is kept.
    if (text[i] != u'\\' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    char16_t c = text[++i];
    out += c == u'n' ? u'\n' : c == u'r' ? u'\r' : c == u't' ? u'\t' : c;
  }
  return out;
}

std::u16string Expand(std::u16string_view text, const Lookup& find) {
  if (text.find(u"${") == std::u16string_view::npos) return std::u16string(text);
  std::u16string out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t at = text.find(u"${", i);
    if (at == std::u16string_view::npos) break;
    out.append(text.substr(i, at - i));
    // ${NAME}, ${NAME:-default} or ${NAME-default}; anything else stays as written.
    std::size_t j = at + 2;
    bool matched = false;
    std::size_t end = 0;
    std::u16string_view name;
    std::optional<std::u16string_view> fallback;
    // Unlike in assignments, a dot or hyphen isn't part of the name here, since the hyphen
    // introduces the default. `${a.b}` stays as written, and `${A-B}` reads `A` with the default
    // `B`.
    if (j < text.size() && IsNameStart(text[j])) {
      std::size_t start = j++;
      while (j < text.size() && (IsNameStart(text[j]) || IsDigit(text[j]))) ++j;
      name = text.substr(start, j - start);
      std::size_t k = j;
      if (k < text.size() && text[k] == u':' && k + 1 < text.size() && text[k + 1] == u'-') {
        k += 2;
      } else if (k < text.size() && text[k] == u'-') {
        k += 1;
      }
      // `k` has moved only if a default was begun. For `${PORT:-80}`, `j` is 6, `k` 8, the brace
      // is at 10 and `end` is 11. The default runs to the first `}` and is inserted as it stands,
      // without expansion.
      if (k != j) {
        std::size_t close = text.find(u'}', k);
        if (close != std::u16string_view::npos) {
          fallback = text.substr(k, close - k);
          matched = true;
          end = close + 1;
        }
      } else if (j < text.size() && text[j] == u'}') {
        matched = true;
        end = j + 1;
      }
    }
    // Emits just the `$` and goes on behind it, so the loop advances and a later reference is
    // still found: with `A` as `x`, `${1} ${A}` gives `${1} x`.
    if (!matched) {
      out += u'$';
      i = at + 1;
      continue;
    }
    std::optional<std::u16string> value = find ? find(name) : std::nullopt;
    // An empty value counts as unset; with no default either, the reference vanishes.
    if (!value || value->empty()) {
      out.append(fallback.value_or(u""));
    } else {
      out += *value;
    }
    // Continues after the reference in the input, so a `${` inside an inserted value isn't
    // expanded again and values can't recurse.
    i = end;
  }
  out.append(text.substr(std::min(i, text.size())));
  return out;
}

}  // namespace Wendril::Core::DotEnv
