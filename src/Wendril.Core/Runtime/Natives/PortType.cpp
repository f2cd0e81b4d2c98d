/*
 * Turns text into a checked port number and supplies the equality and ordering for the stored
 * values. Parse is the gate: it trims, reads digits and enforces the range, then stores a plain
 * number. Equality and ordering both read values back through NumberOf, so they agree on which
 * ports are the same.
 */
#include "Wendril.Core/Runtime/Natives/PortType.h"

#include <cstdint>

#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {

namespace {

bool IsSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0xA0; }

// A value that isn't a number counts as 0, which Parse refuses, so it sorts before every real
// port.
double NumberOf(const Value& v) {
  const Value& u = Values::Unwrap(v);
  return u.IsNumber() ? u.AsNumber() : 0;
}

}  // namespace

bool PortType::Parse(std::u16string_view text, Value& result,
                     std::optional<std::u16string>& problem) const {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  std::int64_t n = 0;
  bool ok = !text.empty();
  for (char16_t c : text) {
    ok = ok && c >= u'0' && c <= u'9';
    if (!ok) break;
    n = n * 10 + (c - u'0');
    // Checked after each digit so that n can't overflow however long the text is: 9999999999 stops
    // here, while 70000 gets through to the range message below.
    ok = n <= INT32_MAX;
  }
  if (!ok) {
    problem = u"it must be a whole number from 1 to 65535";
    return false;
  }
  if (n < 1 || n > 65535) {
    problem = u"it must be from 1 to 65535";
    return false;
  }
  result = Value::Number(static_cast<double>(n));
  return true;
}

const Equality& PortType::GetEquality() const {
  static const Equality equality{
      u"value", [](const Value& a, const Value& b) { return NumberOf(a) == NumberOf(b); }};
  return equality;
}

const Ordering& PortType::GetOrdering() const {
  static const Ordering ordering{u"value", [](const Value& a, const Value& b) {
                                   double x = NumberOf(a), y = NumberOf(b);
                                   return x < y ? -1 : x > y ? 1 : 0;
                                 }};
  return ordering;
}

}  // namespace Wendril::Core
