/*
 * Reads, compares, range-checks and bumps semantic versions. Read is the single way in: it
 * validates the text and stores a canonical form together with the named parts, and the other
 * methods work from those parts. Compare defines the order that equality, ordering and range
 * checks share. Satisfies splits a range into alternatives and passes each piece to Part, which
 * builds a bound with Read and tests the version against it. Bump computes new numbers and sends
 * them back through Require, so its result is an ordinary parsed version.
 */
#include "Wendril.Core/Runtime/Natives/SemverType.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {

namespace {

bool IsSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0xA0; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Keeps empty pieces and returns at least one, so '1..2' gives three pieces and empty text gives
// one empty piece. Callers rely on this to notice missing parts. The views point into the caller's
// text.
std::vector<std::u16string_view> Split(std::u16string_view s, char16_t at) {
  std::vector<std::u16string_view> pieces;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = s.find(at, start);
    if (end == std::u16string_view::npos) {
      pieces.push_back(s.substr(start));
      return pieces;
    }
    pieces.push_back(s.substr(start, end - start));
    start = end + 1;
  }
}

// Empty identifiers are refused, which rules out '1.0.0-' and '1.0.0-a..b'.
bool Identifiers(std::u16string_view text) {
  for (auto id : Split(text, u'.')) {
    if (id.empty()) return false;
    for (char16_t c : id) {
      bool ok = IsDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'-';
      if (!ok) return false;
    }
  }
  return true;
}

// Expects digits only. A double can't overflow the way an integer would, but it is exact only up
// to 2^53.
double Number(std::u16string_view digits) {
  double n = 0;
  for (char16_t c : digits) n = n * 10 + (c - u'0');
  return n;
}

// The cast is unchecked, so v must hold a native text such as Read makes. Everything below that
// takes a version has the same precondition.
const NativeText& Native(const Value& v) {
  return *static_cast<const NativeText*>(
      static_cast<const HeapObject*>(Values::Unwrap(v).Object()));
}

double PartNumber(const Value& v, std::u16string_view name) {
  const Value* p = Native(v).Part(name);
  return p && p->IsNumber() ? p->AsNumber() : 0;
}

std::u16string PartText(const Value& v, std::u16string_view name) {
  const Value* p = Native(v).Part(name);
  return p && p->IsText() ? std::u16string(p->TextView()) : std::u16string();
}

std::optional<long long> Numeric(std::u16string_view id) {
  std::string a;
  for (char16_t c : id) {
    // Narrowing a wider character could turn it into a digit: U+0131 would become 0x31, which is
    // '1'.
    if (c > 127) return std::nullopt;
    a.push_back(static_cast<char>(c));
  }
  long long n = 0;
  auto [end, ec] = std::from_chars(a.data(), a.data() + a.size(), n);
  // The whole identifier must be consumed, so 1a is not a number.
  if (ec != std::errc() || end != a.data() + a.size() || a.empty()) return std::nullopt;
  return n;
}

// Fixed notation keeps large numbers as digits, where an exponent would not read back as a
// version. The buffer has room for the 309 digits of the largest double.
std::u16string Whole(double n) {
  char buffer[400];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, n, std::chars_format::fixed, 0);
  return ec == std::errc() ? std::u16string(buffer, end) : u"0";
}

}  // namespace

// Accepts surrounding spaces and one leading v, so ' v1.4.2 ' is stored as 1.4.2. On failure
// result is left alone and problem holds a phrase without a full stop, which callers build into
// their own message.
bool SemverType::Read(std::u16string_view text, Value& result,
                      std::optional<std::u16string>& problem) {
  std::u16string_view s = Trim(text);
  if (!s.empty() && (s.front() == u'v' || s.front() == u'V')) s.remove_prefix(1);
  std::optional<std::u16string_view> build, prerelease;
  // The build part is cut off before looking for a dash, because it may contain dashes itself:
  // 1.0.0+a-b has a build of a-b and no prerelease.
  if (auto plus = s.find(u'+'); plus != std::u16string_view::npos) {
    build = s.substr(plus + 1);
    s = s.substr(0, plus);
  }
  if (auto dash = s.find(u'-'); dash != std::u16string_view::npos) {
    prerelease = s.substr(dash + 1);
    s = s.substr(0, dash);
  }
  auto pieces = Split(s, u'.');
  if (pieces.size() != 3) {
    problem = u"it needs three numbers, as in 1.4.2";
    return false;
  }
  for (auto piece : pieces) {
    bool digits = !piece.empty();
    for (char16_t c : piece) digits = digits && IsDigit(c);
    if (!digits) {
      problem = u"'" + std::u16string(piece) + u"' isn't a number";
      return false;
    }
    // A lone 0 is fine, but 01 is refused, so each number has just one spelling.
    if (piece.size() > 1 && piece[0] == u'0') {
      problem = u"'" + std::u16string(piece) + u"' can't start with 0";
      return false;
    }
  }
  for (const auto& extra : {prerelease, build}) {
    if (extra && !Identifiers(*extra)) {
      problem = u"'" + std::u16string(*extra) + u"' must be dot-separated letters, digits and -";
      return false;
    }
  }
  // Built from the original digits, not from the doubles, so long numbers keep every digit in the
  // text.
  std::u16string canonical = std::u16string(pieces[0]) + u"." + std::u16string(pieces[1]) + u"." +
                             std::u16string(pieces[2]);
  if (prerelease) canonical += u"-" + std::u16string(*prerelease);
  if (build) canonical += u"+" + std::u16string(*build);
  std::map<std::u16string, Value> parts;
  parts.emplace(u"major", Value::Number(Number(pieces[0])));
  parts.emplace(u"minor", Value::Number(Number(pieces[1])));
  parts.emplace(u"patch", Value::Number(Number(pieces[2])));
  parts.emplace(u"prerelease", Value::Text(prerelease.value_or(u"")));
  parts.emplace(u"build", Value::Text(build.value_or(u"")));
  result = NativeText::Make(u"semver", std::move(canonical), std::move(parts));
  return true;
}

// For callers that need a version or an error: throws where Read would return false.
Value SemverType::Require(std::u16string_view text) {
  Value v;
  std::optional<std::u16string> problem;
  if (!Read(text, v, problem)) {
    throw WendrilException(
        u"'" + std::u16string(text) + u"' isn't a semver: " + problem.value_or(u"") + u".",
        u"Value");
  }
  return v;
}

// Compares the three numbers first, then the prerelease; build metadata plays no part. It returns
// -1, 0 or 1, and 0 is also what equality means here.
int SemverType::Compare(const Value& a, const Value& b) {
  for (auto name : {u"major", u"minor", u"patch"}) {
    double x = PartNumber(a, name), y = PartNumber(b, name);
    if (x != y) return x < y ? -1 : 1;
  }
  std::u16string pa = PartText(a, u"prerelease"), pb = PartText(b, u"prerelease");
  if (pa.empty() && pb.empty()) return 0;
  // With equal numbers, the version without a prerelease is the higher one: 1.0.0 comes after
  // 1.0.0-rc.1.
  if (pa.empty()) return 1;
  if (pb.empty()) return -1;
  auto ia = Split(pa, u'.'), ib = Split(pb, u'.');
  for (std::size_t i = 0; i < ia.size() && i < ib.size(); ++i) {
    auto na = Numeric(ia[i]), nb = Numeric(ib[i]);
    int c = 0;
    // Two numbers compare by value, so alpha.2 comes before alpha.10, which a text comparison
    // would reverse. A number comes before text, so alpha.1 precedes alpha.beta.
    if (na && nb)
      c = *na < *nb ? -1 : *na > *nb ? 1 : 0;
    else if (na)
      c = -1;
    else if (nb)
      c = 1;
    else
      c = ia[i].compare(ib[i]) < 0 ? -1 : ia[i] == ib[i] ? 0 : 1;
    if (c != 0) return c;
  }
  // When all shared identifiers are equal, the shorter list comes first: alpha before alpha.1.
  return ia.size() < ib.size() ? -1 : ia.size() > ib.size() ? 1 : 0;
}

// Built on Compare so that it agrees with the ordering: 1.0.0+a equals 1.0.0+b although their
// texts differ.
const Equality& SemverType::GetEquality() const {
  static const Equality equality{u"value",
                                 [](const Value& a, const Value& b) { return Compare(a, b) == 0; }};
  return equality;
}

const Ordering& SemverType::GetOrdering() const {
  static const Ordering ordering{u"value", &SemverType::Compare};
  return ordering;
}

namespace {

// One part of an alternative; false with a problem when malformed.
bool Part(const Value& version, std::u16string_view part, bool& satisfied,
          std::optional<std::u16string>& problem) {
  // Takes the whole run of operator characters, so an unknown mix such as => reaches the error at
  // the end instead of being read as = and a bad version.
  std::size_t n = 0;
  while (n < part.size() && std::u16string_view(u"<=>^~").find(part[n]) != std::u16string::npos) {
    ++n;
  }
  std::u16string_view op = part.substr(0, n), rest = part.substr(n);
  if (rest == u"*") {
    satisfied = true;
    return true;
  }
  std::u16string_view bare = rest;
  while (!bare.empty() && bare.front() == u'v') bare.remove_prefix(1);
  std::vector<std::u16string_view> given;
  // Stops at a wildcard, so 1.x leaves just the 1. How many numbers were given decides below how
  // tightly the part binds.
  for (auto piece : Split(bare, u'.')) {
    if (piece == u"x" || piece == u"X" || piece == u"*" || given.size() == 3) break;
    given.push_back(piece);
  }
  if (given.empty()) {
    satisfied = true;
    return true;
  }
  std::u16string joined;
  // Fills the missing numbers with 0 to get a lower bound: 1.2 becomes 1.2.0.
  for (std::size_t i = 0; i < 3; ++i) {
    if (i) joined += u".";
    joined += i < given.size() ? std::u16string(given[i]) : u"0";
  }
  Value bound;
  std::optional<std::u16string> ignored;
  bool read = false;
  // Splitting at dots cuts a prerelease such as 1.2.3-beta.1 short, so the full text is read here
  // instead of the joined pieces.
  if (rest.find(u'-') != std::u16string_view::npos && given.size() == 3) {
    read = SemverType::Read(rest, bound, ignored);
  }
  if (!read && !SemverType::Read(joined, bound, ignored)) {
    problem = u"'" + std::u16string(part) +
              u"' isn't a version range part (use ^1.2.0, ~1.2, >=1.0.0, 1.x or 1.2.3)";
    return false;
  }
  int c = SemverType::Compare(version, bound);
  double M = PartNumber(bound, u"major"), m = PartNumber(bound, u"minor"),
         p = PartNumber(bound, u"patch");
  double vM = PartNumber(version, u"major"), vm = PartNumber(version, u"minor"),
         vp = PartNumber(version, u"patch");
  std::size_t g = given.size();
  // The minor only has to match if the range gave one: ~1.2 holds 1.2.9 but not 1.3.0, while ~1
  // holds both.
  bool same_minor = g < 2 || vm == m;
  if (op.empty() || op == u"=")
    satisfied = g == 3 ? c == 0 : vM == M && same_minor;
  else if (op == u"<")
    satisfied = c < 0;
  else if (op == u"<=")
    satisfied = c <= 0;
  else if (op == u">")
    satisfied = c > 0;
  else if (op == u">=")
    satisfied = c >= 0;
  else if (op == u"~")
    satisfied = c >= 0 && vM == M && same_minor;
  else if (op == u"^") {
    // A caret fixes the leftmost number that isn't 0. ^1.2.0 allows 1.9.0, ^0.2.3 allows 0.2.9 but
    // not 0.3.0, and ^0.0.3 allows patch 3 only. With fewer numbers given, ^0.0 allows any 0.0
    // patch.
    if (M > 0)
      satisfied = c >= 0 && vM == M;
    else if (m > 0 || g < 3)
      satisfied = c >= 0 && vM == 0 && same_minor;
    else
      satisfied = c >= 0 && vM == 0 && vm == 0 && vp == p;
  } else {
    problem =
        u"'" + std::u16string(op) + u"' isn't a version comparison (use ^, ~, >, >=, <, <= or =)";
    return false;
  }
  return true;
}

}  // namespace

bool SemverType::Satisfies(const Value& version, std::u16string_view range,
                           std::optional<std::u16string>& problem) {
  std::u16string_view rest = range;
  for (;;) {
    std::size_t bar = rest.find(u"||");
    std::u16string_view alternative = Trim(rest.substr(0, bar));
    // Starts true, so an empty alternative, and with it an empty range, accepts every version.
    bool all = true;
    std::size_t i = 0;
    while (i < alternative.size()) {
      while (i < alternative.size() && IsSpace(alternative[i])) ++i;
      std::size_t start = i;
      while (i < alternative.size() && !IsSpace(alternative[i])) ++i;
      if (i == start) continue;
      bool satisfied = false;
      if (!Part(version, alternative.substr(start, i - start), satisfied, problem)) return false;
      // Goes on after a part has failed, so that a malformed part further along is still reported.
      all = all && satisfied;
    }
    if (all) return true;
    if (bar == std::u16string_view::npos) return false;
    rest = rest.substr(bar + 2);
  }
}

Value SemverType::Bump(const Value& version, std::u16string_view part) {
  double M = PartNumber(version, u"major"), m = PartNumber(version, u"minor"),
         p = PartNumber(version, u"patch");
  // A prerelease comes before its own release, so a patch bump of 1.4.2-beta.1 gives 1.4.2, while
  // 1.4.2 gives 1.4.3.
  bool pre = !PartText(version, u"prerelease").empty();
  if (part == u"major")
    M += 1, m = 0, p = 0;
  else if (part == u"minor")
    m += 1, p = 0;
  else if (part == u"patch")
    p += pre ? 0 : 1;
  else {
    throw WendrilException(
        u"bump takes major, minor or patch, not '" + std::u16string(part) + u"'.", u"Value");
  }
  // Only the three numbers are written out, which drops the prerelease and build.
  return Require(Whole(M) + u"." + Whole(m) + u"." + Whole(p));
}

}  // namespace Wendril::Core
