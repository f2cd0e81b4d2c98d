/*
 * Reads colours in several notations into one stored form and computes with them. Parse
 * lower-cases the text, swaps a known name for its hex form, then reads either hex digits or an
 * rgb() list; both paths end in Of, which writes the hex text and keeps the channels r, g, b and a
 * as number parts. The calculations read the channels through Ch and, when they yield a colour, go
 * back through Of. Other turns an arbitrary value into a colour or throws.
 */
#include "Wendril.Core/Runtime/Natives/ColorType.h"

#include <charconv>
#include <cmath>
#include <map>
#include <vector>

#include "Wendril.Core/Runtime/Natives/NativeTypeRegistry.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {

namespace {

constexpr char16_t kHexProblem[] =
    u"a hex colour has 3, 4, 6 or 8 hex digits after the #, as in #ff8800";
constexpr char16_t kUseProblem[] = u"use #rrggbb, rgb(r, g, b) or a CSS colour name such as orange";

// Keys must be lower-case, since Parse lower-cases its text before the lookup. Each value is
// itself hex text that Parse goes on to read, so it has to be valid there; "transparent" uses the
// eight-digit form for its alpha of 0.
const std::map<std::u16string, std::u16string, std::less<>>& Names() {
  static const std::map<std::u16string, std::u16string, std::less<>> names = {
      {u"black", u"#000000"},     {u"white", u"#ffffff"},         {u"red", u"#ff0000"},
      {u"green", u"#008000"},     {u"blue", u"#0000ff"},          {u"yellow", u"#ffff00"},
      {u"orange", u"#ffa500"},    {u"purple", u"#800080"},        {u"pink", u"#ffc0cb"},
      {u"brown", u"#a52a2a"},     {u"gray", u"#808080"},          {u"grey", u"#808080"},
      {u"silver", u"#c0c0c0"},    {u"gold", u"#ffd700"},          {u"navy", u"#000080"},
      {u"teal", u"#008080"},      {u"lime", u"#00ff00"},          {u"aqua", u"#00ffff"},
      {u"cyan", u"#00ffff"},      {u"magenta", u"#ff00ff"},       {u"fuchsia", u"#ff00ff"},
      {u"maroon", u"#800000"},    {u"olive", u"#808000"},         {u"indigo", u"#4b0082"},
      {u"violet", u"#ee82ee"},    {u"coral", u"#ff7f50"},         {u"salmon", u"#fa8072"},
      {u"crimson", u"#dc143c"},   {u"tomato", u"#ff6347"},        {u"turquoise", u"#40e0d0"},
      {u"beige", u"#f5f5dc"},     {u"ivory", u"#fffff0"},         {u"khaki", u"#f0e68c"},
      {u"lavender", u"#e6e6fa"},  {u"plum", u"#dda0dd"},          {u"orchid", u"#da70d6"},
      {u"tan", u"#d2b48c"},       {u"chocolate", u"#d2691e"},     {u"skyblue", u"#87ceeb"},
      {u"steelblue", u"#4682b4"}, {u"slategray", u"#708090"},     {u"darkgray", u"#a9a9a9"},
      {u"lightgray", u"#d3d3d3"}, {u"transparent", u"#00000000"},
  };
  return names;
}

bool IsSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0xA0; }

// Only lower-case letters count, so the text must be lower-cased first; anything else gives -1.
int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// Rounds to steps of 1/scale: 0.50196 with scale 1000 gives 0.502. In the default rounding mode a
// tie goes to the even neighbour.
double Round(double x, double scale) { return std::nearbyint(x * scale) / scale; }

// Floating style: optional sign, point and exponent; "nan" reads as not-a-number.
bool ReadNumber(std::u16string_view s, double& out) {
  std::string a;
  for (char16_t c : s) {
    // Refused before the cast to char, which could otherwise turn a foreign character into a
    // digit: U+0131 would be cut to 0x31, which is '1'.
    if (c > 127) return false;
    a.push_back(static_cast<char>(c));
  }
  const char* begin = a.data();
  // std::from_chars doesn't accept a leading plus sign, so it is skipped here.
  if (!a.empty() && a[0] == '+') ++begin;
  if (begin == a.data() + a.size() || *begin == '+') return false;
  auto [end, ec] = std::from_chars(begin, a.data() + a.size(), out);
  // The whole text must be used up, so "12px" is refused, not read as 12.
  return ec == std::errc() && end == a.data() + a.size();
}

// Writes two hex digits, so 160 gives "a0". Only the low eight bits count: callers must keep n
// within 0 to 255.
void Pair(std::u16string& out, int n) {
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  out.push_back(kDigits[(n >> 4) & 15]);
  out.push_back(kDigits[n & 15]);
}

}  // namespace

bool ColorType::Parse(std::u16string_view text, Value& result,
                      std::optional<std::u16string>& problem) const {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  std::u16string s(text);
  for (auto& c : s) {
    if (c >= u'A' && c <= u'Z') c = c - u'A' + u'a';
  }
  if (s.empty()) {
    problem = u"it is empty";
    return false;
  }
  if (auto named = Names().find(s); named != Names().end()) s = named->second;
  if (s[0] == u'#') {
    std::u16string digits = s.substr(1);
    bool hex = true;
    for (char16_t c : digits) hex = hex && HexDigit(c) >= 0;
    std::size_t n = digits.size();
    if (!hex || (n != 3 && n != 4 && n != 6 && n != 8)) {
      problem = kHexProblem;
      return false;
    }
    if (n <= 4) {
      std::u16string doubled;
      // Short forms repeat each digit: f80 becomes ff8800, and a fourth digit becomes the alpha
      // pair.
      for (char16_t c : digits) doubled.append(2, c);
      digits = doubled;
    }
    auto pair = [&](std::size_t i) { return HexDigit(digits[i]) * 16 + HexDigit(digits[i + 1]); };
    // Three decimals are enough to get the same byte back in Of: 0x80 is 128 / 255, kept as 0.502,
    // and 0.502 * 255 rounds to 128 again.
    double a = digits.size() == 8 ? Round(pair(6) / 255.0, 1000) : 1;
    result = Of(pair(0), pair(2), pair(4), a);
    return true;
  }
  bool rgb = s.starts_with(u"rgb(") || s.starts_with(u"rgba(");
  if (!rgb || s.back() != u')') {
    problem = kUseProblem;
    return false;
  }
  std::u16string inner = s.substr(s.find(u'(') + 1);
  while (!inner.empty() && inner.back() == u')') inner.pop_back();
  std::vector<std::u16string> pieces;
  std::u16string piece;
  for (char16_t c : inner) {
    // Commas, spaces and the slash all separate alike, and empty pieces are skipped, so rgb(255,
    // 136, 0) and rgb(255 136 0 / 0.5) go through the same loop.
    if (c == u'/' || c == u',' || c == u' ') {
      if (!piece.empty()) pieces.push_back(piece);
      piece.clear();
    } else {
      piece.push_back(c);
    }
  }
  if (!piece.empty()) pieces.push_back(piece);
  if (pieces.size() != 3 && pieces.size() != 4) {
    problem = u"rgb() takes three numbers and an optional alpha, as in rgb(255, 136, 0)";
    return false;
  }
  // The last entry is the alpha, which stays 1 when only three pieces are given.
  double values[4] = {0, 0, 0, 1};
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    std::u16string_view p = pieces[i];
    bool percent = p.ends_with(u'%');
    while (p.ends_with(u'%')) p.remove_suffix(1);
    double v = 0;
    if (!ReadNumber(p, v)) {
      problem = u"'" + pieces[i] + u"' isn't a number";
      return false;
    }
    if (i < 3) {
      // A percentage is of 255 here, so 20% gives 51; for the alpha below it is of 1.
      if (percent) v *= 2.55;
      // Written as a negated range so that not-a-number, which ReadNumber accepts, fails too. The
      // test comes before the rounding, so 255.4 is refused and not rounded down to 255.
      if (!(v >= 0 && v <= 255)) {
        problem = u"'" + pieces[i] + u"' must be 0 to 255";
        return false;
      }
      v = std::nearbyint(v);
    } else {
      if (percent) v /= 100;
      if (!(v >= 0 && v <= 1)) {
        problem = u"the alpha '" + pieces[i] + u"' must be 0 to 1";
        return false;
      }
    }
    values[i] = v;
  }
  result = Of(values[0], values[1], values[2], values[3]);
  return true;
}

// Only the text is rounded and clamped; the parts keep the numbers as given. Repeated mixing
// therefore works on exact channels, not on rounded ones.
Value ColorType::Of(double r, double g, double b, double a) {
  std::u16string text = u"#";
  for (double c : {r, g, b}) {
    Pair(text, static_cast<int>(std::clamp(std::nearbyint(c), 0.0, 255.0)));
  }
  // An opaque colour gets no alpha pair, so #ff8800ff is kept as #ff8800.
  if (a < 1) Pair(text, static_cast<int>(std::nearbyint(std::clamp(a, 0.0, 1.0) * 255)));
  std::map<std::u16string, Value> parts;
  parts.emplace(u"r", Value::Number(r));
  parts.emplace(u"g", Value::Number(g));
  parts.emplace(u"b", Value::Number(b));
  parts.emplace(u"a", Value::Number(a));
  return NativeText::Make(u"color", std::move(text), std::move(parts));
}

// A value that isn't a NativeText, or lacks the channel, reads as 0, and that includes the alpha.
double ColorType::Ch(const Value& colour, std::u16string_view name) {
  auto* native = dynamic_cast<const NativeText*>(Values::Unwrap(colour).Object());
  const Value* part = native ? native->Part(name) : nullptr;
  return part && part->IsNumber() ? part->AsNumber() : 0;
}

Value ColorType::Other(const Value& value) {
  const NativeType* type = NativeTypeRegistry::Get(u"color");
  Value colour = type->Coerce(value);
  if (!colour.IsUnset()) return colour;
  std::u16string text = Values::ToStr(value);
  Value ignored;
  std::optional<std::u16string> problem;
  // Coerce gives no reason when it refuses, so the text is parsed once more just to get the
  // problem. If that parse succeeds, problem stays empty and the general hint is used in the
  // message.
  type->Parse(text, ignored, problem);
  throw WendrilException(u"'" + text + u"' isn't " + type->WithArticle() + u": " +
                             problem.value_or(kUseProblem) + u".",
                         u"Value");
}

// Undoes the sRGB curve for each channel, then adds them up with weights that total 1, so black
// gives 0 and white 1. The alpha plays no part.
double ColorType::Luminance(const Value& colour) {
  auto channel = [&](std::u16string_view name) {
    double c = Ch(colour, name) / 255;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  double l = 0.2126 * channel(u"r");
  l += 0.7152 * channel(u"g");
  l += 0.0722 * channel(u"b");
  return Round(l, 10000);
}

// The first seven characters are # and the six colour digits, so an alpha pair is cut off.
std::u16string ColorType::Hex(const Value& colour) { return Values::ToStr(colour).substr(0, 7); }

std::u16string ColorType::Css(const Value& colour) {
  double a = Ch(colour, u"a");
  // An opaque colour's text is already valid CSS. Otherwise the channels are written out:
  // #ff880080 gives rgb(255 136 0 / 0.502).
  if (a >= 1) return Values::ToStr(colour);
  return u"rgb(" + Values::FormatNumber(Ch(colour, u"r")) + u" " +
         Values::FormatNumber(Ch(colour, u"g")) + u" " + Values::FormatNumber(Ch(colour, u"b")) +
         u" / " + Values::FormatNumber(Round(a, 1000)) + u")";
}

// Moves each channel, the alpha included, in a straight line from this colour to the other: 0
// keeps this one and 1 gives the other. Here other must already be a colour, since Ch would read
// plain text as zeros.
Value ColorType::Mix(const Value& colour, const Value& other, double amount) {
  double out[4];
  const char16_t* names[] = {u"r", u"g", u"b", u"a"};
  for (int i = 0; i < 4; ++i) {
    double c = Ch(colour, names[i]);
    out[i] = c + (Ch(other, names[i]) - c) * amount;
  }
  return Of(out[0], out[1], out[2], out[3]);
}

// Moves each channel towards 255 and leaves the alpha alone: #ff8800 at 0.2 has green 136 + 119 *
// 0.2 = 159.8 and blue 51, which gives #ffa033.
Value ColorType::Lighten(const Value& colour, double amount) {
  auto up = [&](std::u16string_view name) {
    double c = Ch(colour, name);
    return c + (255 - c) * amount;
  };
  return Of(up(u"r"), up(u"g"), up(u"b"), Ch(colour, u"a"));
}

// Scales each channel towards 0 and keeps the alpha: at 0.2, green 136 becomes 108.8, written as
// 6d.
Value ColorType::Darken(const Value& colour, double amount) {
  return Of(Ch(colour, u"r") * (1 - amount), Ch(colour, u"g") * (1 - amount),
            Ch(colour, u"b") * (1 - amount), Ch(colour, u"a"));
}

double ColorType::ContrastRatio(const Value& colour, const Value& other) {
  double l1 = Luminance(colour), l2 = Luminance(Other(other));
  // Sorting the two makes the ratio the same whichever colour comes first, and never below 1.
  double high = std::max(l1, l2), low = std::min(l1, l2);
  // The 0.05 also keeps the divisor above zero for black: white against black is 1.05 / 0.05 = 21.
  return Round((high + 0.05) / (low + 0.05), 100);
}

}  // namespace Wendril::Core
