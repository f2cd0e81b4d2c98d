/*
 * Records and checks what a native type declares about operators: binary ones, unary minus, ranges
 * and a falsiness test. Each declaring method checks its types and summary first and stores last,
 * so a fault throws with nothing recorded. Binary, Negate and Range store twice: the function to
 * run, and an entry in infos_ that describes the operator and that NativeType::Info copies. Falsy
 * keeps its summary in a field of its own instead.
 */
#include "Wendril.Core/Runtime/Natives/NativeOperators.h"

#include <array>
#include <stdexcept>

#include "Wendril.Core/Runtime/Natives/NativeType.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {

namespace {

constexpr std::array<std::u16string_view, 9> kAllowed = {u"+",  u"-",  u"*",  u"/", u"%",
                                                         u"%%", u"~/", u"**", u"in"};
constexpr std::array<std::u16string_view, 6> kBasic = {u"number", u"string", u"bool",
                                                       u"date",   u"list",   u"map"};

[[noreturn]] void Fault(const std::u16string& message) {
  throw std::logic_error(Syntax::Utf8::Encode(message));
}

std::u16string Joined(const auto& items) {
  std::u16string out;
  for (const auto& item : items) {
    if (!out.empty()) out += u", ";
    out += item;
  }
  return out;
}

}  // namespace

NativeOperators::NativeOperators(const NativeType& type) : type_(type), name_(type.Name()) {}

void NativeOperators::CheckSide(std::u16string_view side, std::u16string_view what) const {
  if (side.empty()) {
    Fault(u"Native type " + name_ + u" declares " + std::u16string(what) + u" without a type.");
  }
  std::u16string_view item = side;
  // A list side is checked by its item type, so "ip[]" is tested as "ip". A bare "[]" is too short
  // to be cut and fails below on its brackets.
  if (item.size() > 2 && item.substr(item.size() - 2) == u"[]") item.remove_suffix(2);
  bool ok = false;
  for (auto basic : kBasic) ok = ok || item == basic;
  if (!ok && !item.empty()) {
    // Only the shape of the name is tested, not whether such a type is registered. This is also
    // how "any" and "null" pass, though kBasic doesn't list them.
    ok = true;
    for (char16_t c : item) {
      ok = ok && ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_');
    }
  }
  if (!ok) {
    Fault(u"Native type " + name_ + u" declares " + std::u16string(what) + u" with type '" +
          std::u16string(side) + u"': a side is " + Joined(kBasic) + u" or a native type's name.");
  }
}

void NativeOperators::RequireSummary(std::u16string_view summary, std::u16string_view what) const {
  // Starts as true, so an empty summary is refused as well.
  bool blank = true;
  for (char16_t c : summary) blank = blank && (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r');
  if (blank) {
    Fault(u"Native type " + name_ + u" declares " + std::u16string(what) +
          u" without a summary: the editor shows it on hover.");
  }
}

NativeOperators& NativeOperators::Binary(std::u16string_view op, std::u16string_view left,
                                         std::u16string_view right, std::u16string_view result,
                                         std::u16string_view summary, BinaryFunction run) {
  bool allowed = false;
  for (auto a : kAllowed) allowed = allowed || a == op;
  if (!allowed) {
    Fault(u"Native type " + name_ + u" declares operator '" + std::u16string(op) +
          u"': a native type declares " + Joined(kAllowed) +
          u", unary - (Negate), ranges (Range) and Falsy. == comes from Equality and < > from "
          u"Ordering.");
  }
  std::u16string display =
      std::u16string(left) + u" " + std::u16string(op) + u" " + std::u16string(right);
  // The match is with the plain name, not its list form. Type ip may declare "ip in ip[]", since
  // the left side is ip, but not "number + ip[]".
  if (left != name_ && right != name_) {
    Fault(u"Native type " + name_ + u" declares " + display +
          u": one side of an operator a type declares is that type.");
  }
  CheckSide(left, display);
  CheckSide(right, display);
  CheckSide(result, u"the result of " + display);
  // The result type isn't part of the key, so the same operator and sides with another result are
  // still a repeat.
  for (const auto& b : binaries_) {
    if (b.Operator == op && b.Left == left && b.Right == right) {
      Fault(u"Native type " + name_ + u" declares " + display + u" twice.");
    }
  }
  RequireSummary(summary, display);
  binaries_.push_back({std::u16string(op), std::u16string(left), std::u16string(right), run});
  // The description keeps the result and summary, which running the operator doesn't need.
  infos_.push_back({std::u16string(op), std::u16string(left), std::u16string(right),
                    std::u16string(result), std::u16string(summary), name_});
  return *this;
}

NativeOperators& NativeOperators::Negate(std::u16string_view result, std::u16string_view summary,
                                         std::function<Value(const Value&)> run) {
  // An empty function stands for "not declared", so the repeat is noticed only if the first call
  // passed a real function.
  if (negation_) Fault(u"Native type " + name_ + u" declares unary - twice.");
  CheckSide(result, u"the result of unary -");
  RequireSummary(summary, u"unary -");
  negation_ = std::move(run);
  // The missing left side is what sets this entry apart from binary minus; the operand stands on
  // the right.
  infos_.push_back(
      {u"-", std::nullopt, name_, std::u16string(result), std::u16string(summary), name_});
  return *this;
}

NativeOperators& NativeOperators::Range(std::u16string_view values, std::u16string_view step,
                                        std::u16string_view summary, RangeFunction run) {
  std::u16string v(values), st(step);
  // A type may supply only the step, and so declare ranges over values of a different type.
  if (v != name_ && st != name_) {
    Fault(u"Native type " + name_ + u" declares a range of " + v + u" by " + st +
          u": either the values or the step is that type.");
  }
  CheckSide(values, u"a range's values");
  CheckSide(step, u"a range's step");
  for (const auto& r : ranges_) {
    // Ranges are keyed by their values alone: a second one over the same values is refused even if
    // its step differs.
    if (r.Values == v) Fault(u"Native type " + name_ + u" declares ranges of " + v + u" twice.");
  }
  RequireSummary(summary, u"a range");
  ranges_.push_back({v, st, std::move(run)});
  // The values and step take the places of the left and right sides, and the result is a list of
  // the values: "date" gives "date[]".
  infos_.push_back({u"..", v, st, v + u"[]", std::u16string(summary), name_});
  return *this;
}

NativeOperators& NativeOperators::Falsy(std::u16string_view summary,
                                        std::function<bool(const Value&)> test) {
  if (falsy_) Fault(u"Native type " + name_ + u" declares Falsy twice.");
  RequireSummary(summary, u"Falsy");
  falsy_ = std::move(test);
  falsy_summary_ = std::u16string(summary);
  return *this;
}

}  // namespace Wendril::Core
