// Masks whose layout is a regex: every match over the text of a row (and, turned, of a row
// backwards and of a column either way) is a match of the mask, its named groups naming the
// parts; with `repeated`, the shortest first piece of the row that, stamped again and again,
// gives the row. A blank cell stands in the line text as U+E000, which the blank-tolerant
// rewrite of the regex lets every single-cell atom accept.
#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "Wendril.Core/Runtime/CorePackage/BlankRegex.h"
#include "Wendril.Core/Runtime/CorePackage/CoreShapes.h"
#include "Wendril.Core/Runtime/CorePackage/MethodSupport.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/RegexValue.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {

namespace {

using namespace Methods;

// The engine's spelling of U+E000; it reads no \u escapes.
constexpr std::u16string_view kPlaceholder = u"\\x{E000}";
// The single UTF-16 unit that RegexPoints puts into the line text for a blank cell. It must stay
// the same character as kPlaceholder, or rewritten patterns would stop accepting blanks.
constexpr char16_t kBlankChar = 0xE000;

bool IsHex(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// Whether a quantifier {n}, {n,} or {n,m} starts at `i`; its length in `length`.
bool Quantifier(std::u16string_view p, std::size_t i, std::size_t& length) {
  // Expects p[i] to be the opening brace. `length` is written only on success and counts both
  // braces: for `{2,}` at 0, j stops on the closing brace at 3 and length is 4.
  std::size_t j = i + 1;
  const std::size_t digits = j;
  while (j < p.size() && IsDigit(p[j])) ++j;
  // At least one digit must come first, so `{}` and `{,3}` are refused and the caller takes their
  // brace as a literal character.
  if (j == digits) return false;
  if (j < p.size() && p[j] == u',') {
    ++j;
    while (j < p.size() && IsDigit(p[j])) ++j;
  }
  if (j >= p.size() || p[j] != u'}') return false;
  length = j + 1 - i;
  return true;
}

// Gives the index just past the first `close` at or after `from`. With no such character it gives
// the pattern's end, so callers can cut and move on without a bounds check.
std::size_t Through(std::u16string_view p, std::size_t from, char16_t close) {
  const std::size_t at = p.find(close, from);
  return at == std::u16string_view::npos ? p.size() : at + 1;
}

}  // namespace

// Scans the pattern once from left to right, copying structure unchanged and wrapping what
// consumes a character as an alternative with the placeholder. For example `(?<a>\d)+` becomes
// `(?<a>(?:\d|\x{E000}))+`.
std::u16string BlankRegex::RewritePattern(std::u16string_view p, bool free_spacing) {
  std::u16string out;
  auto atom = [&](std::u16string_view a) {
    // The group makes a following quantifier apply to the whole alternation, as in `a{3}`. It is
    // non-capturing so that group numbers, and the backreferences that use them, stay as they
    // were.
    out += u"(?:";
    out += a;
    out += u'|';
    out += kPlaceholder;
    out += u')';
  };
  std::size_t i = 0;
  while (i < p.size()) {
    const char16_t c = p[i];
    // With the x flag, comments and loose whitespace match nothing, so they must go before the
    // atom step could make them consume a cell. Whitespace or `#` inside a class or after a
    // backslash is kept, because those branches take it whole.
    if (free_spacing && c == u'#') {
      while (i < p.size() && p[i] != u'\n') ++i;
      continue;
    }
    if (free_spacing && IsSpace(c)) {
      ++i;
      continue;
    }
    // The dot needs no wrapping, since it matches the placeholder character by itself. The others
    // are anchors, quantifiers, alternation and closing parentheses, which consume nothing of
    // their own.
    if (std::u16string_view(u"$)*+.?^|").find(c) != std::u16string_view::npos) {
      out += c;
      ++i;
      continue;
    }
    if (c == u'(') {
      if (i + 1 >= p.size() || p[i + 1] != u'?') {
        out += c;
        ++i;
        continue;
      }
      const std::u16string_view rest = p.substr(i);
      std::size_t end;
      // Lookbehinds must be tested before named groups: both begin with `(?<`, and the name branch
      // would search on for a `>` that belongs to something else.
      if (rest.starts_with(u"(?<!") || rest.starts_with(u"(?<=")) {
        end = i + 4;
      } else if (rest.starts_with(u"(?<")) {
        end = Through(p, i + 3, u'>');
      } else if (rest.starts_with(u"(?'")) {
        end = Through(p, i + 3, u'\'');
      } else if (rest.size() > 2 &&
                 std::u16string_view(u"!:=>").find(rest[2]) != std::u16string_view::npos) {
        end = i + 3;
      } else {
        // Inline flags: `(?i)` is copied whole, while for `(?i-s:ab)` the copy ends after the
        // colon and the main loop goes on to wrap `a` and `b`.
        end = i + 2;
        while (end < p.size() &&
               (IsDigit(p[end]) || p[end] == u'-' || (p[end] >= u'a' && p[end] <= u'z') ||
                (p[end] >= u'A' && p[end] <= u'Z'))) {
          ++end;
        }
        if (end < p.size() && (p[end] == u')' || p[end] == u':')) ++end;
      }
      out.append(p.substr(i, end - i));
      i = end;
      continue;
    }
    if (c == u'[') {
      // A class is one atom, however many characters it lists. A `]` directly after `[` or `[^` is
      // a member and not the end, so `[]a]` is taken as four characters.
      std::size_t j = i + 1;
      if (j < p.size() && p[j] == u'^') ++j;
      if (j < p.size() && p[j] == u']') ++j;
      while (j < p.size() && p[j] != u']') j += p[j] == u'\\' ? 2 : 1;
      // Steps past the closing bracket. The clamp covers an unclosed class, where skipping an
      // escape can also leave j beyond the end.
      j = std::min(j + 1, p.size());
      atom(p.substr(i, j - i));
      i = j;
      continue;
    }
    if (c == u'\\') {
      if (i + 1 >= p.size()) {
        out += c;
        ++i;
        continue;
      }
      const char16_t n = p[i + 1];
      // These assertions have no width. Wrapped, they could consume a blank cell where they should
      // only test a position.
      if (std::u16string_view(u"bBAzZG").find(n) != std::u16string_view::npos) {
        out.append(p.substr(i, 2));
        i += 2;
        continue;
      }
      // Backreferences are copied with all their digits and not widened: a group that captured a
      // blank is matched again only by another blank.
      if (n >= u'1' && n <= u'9') {
        std::size_t j = i + 1;
        while (j < p.size() && IsDigit(p[j])) ++j;
        out.append(p.substr(i, j - i));
        i = j;
        continue;
      }
      if (n == u'k' && i + 2 < p.size() &&
          (p[i + 2] == u'<' || p[i + 2] == u'\'' || p[i + 2] == u'{')) {
        const char16_t close = p[i + 2] == u'<' ? u'>' : p[i + 2] == u'{' ? u'}' : u'\'';
        const std::size_t end = Through(p, i + 3, close);
        out.append(p.substr(i, end - i));
        i = end;
        continue;
      }
      std::size_t end = i + 2;
      if ((n == u'p' || n == u'P' || n == u'x') && end < p.size() && p[end] == u'{') {
        end = Through(p, end, u'}');
      } else if (n == u'u') {
        while (end < p.size() && end < i + 6 && IsHex(p[end])) ++end;
      } else if (n == u'x') {
        while (end < p.size() && end < i + 4 && IsHex(p[end])) ++end;
      } else if (n == u'c' && end < p.size()) {
        ++end;
      }
      atom(p.substr(i, end - i));
      i = end;
      continue;
    }
    if (c == u'{') {
      std::size_t length = 0;
      if (Quantifier(p, i, length)) {
        out.append(p.substr(i, length));
        i += length;
      } else {
        // A brace that opens no quantifier is a literal. It is escaped so that it can't be read as
        // syntax in the rewritten pattern.
        atom(u"\\{");
        ++i;
      }
      continue;
    }
    // One character, a surrogate pair kept whole.
    const std::size_t width =
        (c >= 0xD800 && c <= 0xDBFF && i + 1 < p.size() && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF)
            ? 2
            : 1;
    atom(p.substr(i, width));
    i += width;
  }
  return out;
}

// Returns the blank-tolerant form of a regex, cached by its canonical text for all threads. A
// rewritten pattern that doesn't parse throws, and nothing is cached for it.
Ref<RegexValue> BlankRegex::Rewrite(const RegexValue& regex) {
  // Bounded: a script that makes regexes in a loop cannot grow it without end.
  constexpr std::size_t kMaxEntries = 256;
  static std::mutex lock;
  static std::unordered_map<std::u16string, Ref<RegexValue>> cache;
  {
    // The lock is dropped before parsing, so slow work doesn't hold up other threads. Two threads
    // may therefore build the same entry at once.
    std::lock_guard<std::mutex> hold(lock);
    if (auto found = cache.find(regex.Canonical()); found != cache.end()) return found->second;
  }
  const bool free_spacing = regex.Flags().find(u'x') != std::u16string::npos;
  const std::u16string pattern = RewritePattern(regex.Pattern(), free_spacing);
  Ref<RegexValue> rewritten;
  std::u16string problem;
  if (!RegexValue::TryParse(u"/" + pattern + u"/" + regex.Flags(), rewritten, problem)) {
    throw WendrilException(
        u"The regex " + regex.Canonical() + u" can't take blank cells: " + problem + u".",
        u"Value");
  }
  std::lock_guard<std::mutex> hold(lock);
  if (cache.size() >= kMaxEntries) cache.clear();
  // emplace leaves an existing entry alone, so a thread that lost the race returns the regex
  // stored first and drops its own.
  return cache.emplace(regex.Canonical(), rewritten).first->second;
}

namespace ShapeSearch {
namespace {

// One cell of a match with its place in the source. HasSymbol stays false when no named group
// covers the cell.
struct FoundCell {
  Value Cell;
  std::u16string Symbol;
  bool HasSymbol = false;
  std::int32_t Layer = 0, Row = 0, Column = 0;
};

// Joins the cells' texts into one string, runs the regex over it and maps each match back to whole
// cells. The result holds one list per match, in the line's order.
std::vector<std::vector<FoundCell>> RegexPoints(const RegexValue& regex,
                                                const std::vector<LineCell>& line,
                                                const Blank& blank) {
  std::u16string text;
  std::vector<std::size_t> starts;
  for (const LineCell& cell : line) {
    starts.push_back(text.size());
    if (blank.Is(cell.Cell)) {
      text += kBlankChar;
    } else {
      Values::AppendStr(cell.Cell, text);
    }
  }
  // The extra entry marks the text's end. It lets a match that ends there resolve to a cell index,
  // and gives the last cell a starts[i + 1].
  starts.push_back(text.size());
  // Turns a text offset into a cell index, or -1 when it falls inside a cell. For cells `ab` and
  // `c` the starts are 0, 2, 3, so offset 2 gives 1 and offset 1 gives -1.
  auto cell_at = [&](std::size_t offset) -> std::ptrdiff_t {
    auto found = std::lower_bound(starts.begin(), starts.end(), offset);
    return found != starts.end() && *found == offset ? found - starts.begin() : -1;
  };
  std::vector<std::vector<FoundCell>> found;
  regex.Run([&](const CompiledRegex& matcher) {
    std::vector<std::pair<std::u16string, int>> groups;
    for (const std::u16string& name : RegexValue::GroupOrder(matcher)) {
      // Names made only of digits belong to unnamed groups, which give a cell no symbol.
      if (name.find_first_not_of(u"0123456789") == std::u16string::npos) continue;
      groups.emplace_back(name, RegexValue::EngineGroup(matcher, name));
    }
    RegexMatch match;
    std::size_t at = 0;
    while (at <= text.size() && matcher.Match(text, at, match)) {
      const auto whole = *match.Groups[0];
      // Matches don't overlap. An empty match moves on by one unit, without which the loop would
      // find it again forever.
      at = whole.Start + whole.Length + (whole.Length == 0 ? 1 : 0);
      if (whole.Length == 0) continue;
      const std::ptrdiff_t first = cell_at(whole.Start);
      const std::ptrdiff_t end = cell_at(whole.Start + whole.Length);
      // A match that starts or ends partway through a cell is dropped, as a mask can only hold
      // whole cells.
      if (first < 0 || end < 0) continue;
      std::vector<FoundCell> cells;
      for (std::ptrdiff_t i = first; i < end; ++i) {
        const LineCell& cell = line[std::size_t(i)];
        FoundCell out{cell.Cell, {}, false, cell.Layer, cell.Row, cell.Column};
        // The shortest group covering the whole cell names it, so an inner group wins over the one
        // around it. On equal lengths the group earlier in the order stays.
        std::size_t shortest = SIZE_MAX;
        for (const auto& [name, number] : groups) {
          if (number < 0 || std::size_t(number) >= match.Groups.size()) continue;
          const auto& capture = match.Groups[std::size_t(number)];
          if (!capture) continue;
          if (capture->Start <= starts[std::size_t(i)] &&
              capture->Start + capture->Length >= starts[std::size_t(i) + 1] &&
              capture->Length < shortest) {
            shortest = capture->Length;
            out.Symbol = name;
            out.HasSymbol = true;
          }
        }
        cells.push_back(std::move(out));
      }
      found.push_back(std::move(cells));
    }
    return 0;
  });
  return found;
}

std::vector<Value> PointsOf(const Cells& cells, std::vector<FoundCell> found, std::u16string& key) {
  // Sorting by position makes a row read backwards list its cells in the same order as one read
  // forwards, so the key doesn't depend on the reading direction.
  std::stable_sort(found.begin(), found.end(), [](const FoundCell& a, const FoundCell& b) {
    return std::tie(a.Layer, a.Row, a.Column) < std::tie(b.Layer, b.Row, b.Column);
  });
  std::vector<MaskCell> positions;
  std::vector<Value> points;
  for (const FoundCell& f : found) {
    const MaskCell cell{f.Layer, f.Row, f.Column, f.Symbol, f.HasSymbol};
    positions.push_back(cell);
    points.push_back(Point(cells, cell, f.Cell));
  }
  key = PositionKey(positions, false);
  return points;
}

// Looks for the text in the later copies of the same place, `step` cells apart, and returns that
// cell's own value, which keeps its type; plain text is the fallback.
Value FilledFrom(const std::vector<LineCell>& line, std::size_t index, std::size_t step,
                 const std::u16string& text) {
  for (std::size_t i = index + step; i < line.size(); i += step) {
    if (Values::ToStr(line[i].Cell) == text) return line[i].Cell;
  }
  return Value::Text(text);
}

// Tries piece lengths from 1 up and returns the first whose copies agree and whose filled piece
// the anchored regex accepts. For A, blank, A, B, length 1 fails because A and B differ; length 2
// gives A, B with the blank filled from the fourth cell, and copies is 2.
std::optional<Value> ShortestCutter(const Cells& cells, std::u16string_view name,
                                    const RegexValue& anchored, const std::vector<LineCell>& line,
                                    const Blank& blank) {
  const std::size_t n = line.size();
  std::vector<bool> blanks(n);
  std::vector<std::u16string> texts(n);
  for (std::size_t i = 0; i < n; ++i) {
    blanks[i] = blank.Is(line[i].Cell);
    if (!blanks[i]) texts[i] = Values::ToStr(line[i].Cell);
  }
  for (std::size_t p = 1; p <= n; ++p) {
    std::vector<std::optional<std::u16string>> places(p);
    bool agrees = true;
    // Cells with the same i % p must have equal text. Blanks agree with anything, and the last
    // copy may be cut short.
    for (std::size_t i = 0; i < n && agrees; ++i) {
      if (blanks[i]) continue;
      auto& place = places[i % p];
      if (!place) {
        place = texts[i];
      } else {
        agrees = *place == texts[i];
      }
    }
    if (!agrees) continue;
    std::vector<LineCell> copy(line.begin(), line.begin() + std::ptrdiff_t(p));
    for (std::size_t i = 0; i < p; ++i) {
      // A place that is blank in every copy has no text to take, so it stays blank and the regex
      // has to accept it as such.
      if (blanks[i] && places[i]) copy[i].Cell = FilledFrom(line, i, p, *places[i]);
    }
    auto found = RegexPoints(anchored, copy, blank);
    if (found.empty()) continue;
    std::u16string key;
    Value match = Match(name, PointsOf(cells, std::move(found[0]), key));
    // Rounds up so that a partial last copy counts: 7 cells with a piece of 3 give (7 + 2) / 3 =
    // 3.
    match.As<MapObject>()->Set(u"copies",
                               Value::Number(double(std::max<std::size_t>(1, (n + p - 1) / p))));
    return match;
  }
  return std::nullopt;
}

}  // namespace

// Appends the matches to `out`, skipping those whose key is already in `keys`. The caller owns
// both, so passing the same set again also removes duplicates between calls.
void RegexMaskMatches(CallContext& context, const Cells& cells, std::u16string_view mask_name,
                      const Value& regex_value, bool rotated, bool repeated, const Blank& blank,
                      std::unordered_set<std::u16string>& keys, std::vector<Value>& out) {
  const RegexValue& given = *Values::Unwrap(regex_value).As<RegexValue>();
  // The rewrite is made only when the caller gave a blank. Otherwise the Ref shares the given
  // regex, and the cast is there just because Ref takes a non-const pointer.
  const Ref<RegexValue> regex =
      blank.Given() ? BlankRegex::Rewrite(given) : Ref<RegexValue>(const_cast<RegexValue*>(&given));
  if (!repeated) {
    for (const auto& line : cells.Lines(rotated)) {
      context.Owner.Step();
      for (auto& found : RegexPoints(*regex, line, blank)) {
        std::u16string key;
        std::vector<Value> points = PointsOf(cells, std::move(found), key);
        if (keys.insert(key).second) out.push_back(Match(mask_name, std::move(points)));
      }
    }
    return;
  }
  std::vector<std::vector<LineCell>> lines;
  // Columns are left out here even when `rotated` is set, and empty lines are dropped before the
  // count, so they don't trigger the error below.
  for (auto& line : cells.Lines(false)) {
    if (!line.empty()) lines.push_back(std::move(line));
  }
  if (lines.size() > 1) {
    throw WendrilException(
        u"repeated with a regex layout reads one row, and this has several. Call ->shapes() on "
        u"each line: $text->lines()->map(fn(line) => $line->shapes(Instructions, repeated)).",
        u"Argument");
  }
  if (rotated) {
    // The count is fixed first because the loop appends to the list it reads; otherwise the
    // reversed rows would be reversed again without end.
    const std::size_t kept = lines.size();
    for (std::size_t i = 0; i < kept; ++i) lines.emplace_back(lines[i].rbegin(), lines[i].rend());
  }
  Ref<RegexValue> anchored;
  std::u16string problem;
  // The group keeps alternatives inside both anchors: without it `a|b` would read as `\Aa` or
  // `b\z`, and a piece could match in part.
  if (!RegexValue::TryParse(u"/\\A(?:" + regex->Pattern() + u")\\z/" + regex->Flags(), anchored,
                            problem)) {
    throw WendrilException(
        u"The regex " + regex->Canonical() + u" can't be anchored: " + problem + u".", u"Value");
  }
  for (const auto& line : lines) {
    context.Owner.Step();
    std::optional<Value> cutter = ShortestCutter(cells, mask_name, *anchored, line, blank);
    if (!cutter) continue;
    // The key is the text of the points joined with semicolons, under a prefix that marks it as a
    // repeated match. A reversed row giving the same points adds nothing.
    std::u16string key = u"repeated:";
    const Value points = cutter->As<MapObject>()->Get(u"points");
    const std::size_t count = Values::ListCount(points);
    for (std::size_t i = 0; i < count; ++i) {
      if (i) key += u';';
      key += Values::ToStr(Values::ListAt(points, i));
    }
    if (keys.insert(key).second) out.push_back(*cutter);
  }
}

}  // namespace ShapeSearch
}  // namespace Wendril::Core
