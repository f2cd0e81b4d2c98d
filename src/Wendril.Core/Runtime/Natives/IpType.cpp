/*
 * Reads IPv4 and IPv6 addresses, writes them in one standard form and does arithmetic on them as
 * 128-bit numbers with a family flag. Parse goes through ReadAddress to Of, which stores the bytes
 * beside the text; Address rebuilds the number from those bytes, so later work never reads the
 * text again. Moves and distances are offsets made of a sign and a size, with Huge set when the
 * size doesn't fit. Whole makes one from a script's number, Distance from two addresses, and Moved
 * applies it and raises an error outside the family's range.
 */
#include "Wendril.Core/Runtime/Natives/IpType.h"

#include <cmath>
#include <string>

#include <arpa/inet.h>
#include <net/if.h>

#include "Wendril.Core/Runtime/Natives/NativeOperators.h"
#include "Wendril.Core/Runtime/Values/BigInt.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {

namespace {

using U128 = unsigned __int128;

constexpr char16_t kNotAnAddress[] =
    u"it isn't an IPv4 address (such as 192.168.0.1) or an IPv6 address (such as 2001:db8::1)";

bool IsSpace(char16_t c) {
  return c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0xA0 || c == 0x2028 || c == 0x2029 ||
         c == 0x3000 || c == 0xFEFF || (c >= 0x2000 && c <= 0x200A);
}

std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

int Digit(char16_t c, int base) {
  // Starting at 99, above any base used here, makes a character that is no digit fail the same
  // test as a digit too big for the base, such as 8 in octal.
  int d = 99;
  if (c >= u'0' && c <= u'9') d = c - u'0';
  if (c >= u'a' && c <= u'f') d = c - u'a' + 10;
  if (c >= u'A' && c <= u'F') d = c - u'A' + 10;
  return d < base ? d : -1;
}

// One part of the classic dotted form: decimal, octal after a leading 0, or
// hexadecimal after 0x.
bool ReadV4Part(std::u16string_view part, std::uint32_t& out) {
  if (part.empty()) return false;
  int base = 10;
  // A lone 0 is too short for either prefix and stays decimal. 010 is octal and gives 8, 0x10
  // gives 16, and 08 is refused.
  if (part.size() >= 2 && part[0] == u'0' && (part[1] == u'x' || part[1] == u'X')) {
    base = 16;
    part.remove_prefix(2);
    if (part.empty()) return false;
  } else if (part.size() >= 2 && part[0] == u'0') {
    base = 8;
    part.remove_prefix(1);
  }
  std::uint32_t n = 0;
  for (char16_t c : part) {
    int d = Digit(c, base);
    if (d < 0) return false;
    n = n * base + d;
    // Testing inside the loop keeps n small, so a long run of digits can't overflow it.
    if (n > 255) return false;
  }
  out = n;
  return true;
}

bool ReadV4(std::u16string_view text, IpAddress& address) {
  std::uint32_t value = 0;
  int parts = 0;
  while (true) {
    std::size_t dot = text.find(u'.');
    std::uint32_t part;
    if (!ReadV4Part(text.substr(0, dot), part)) return false;
    value = (value << 8) | part;
    ++parts;
    if (dot == std::u16string_view::npos) break;
    // A dot after the fourth part means that a fifth would follow.
    if (parts == 4) return false;
    text.remove_prefix(dot + 1);
  }
  if (parts != 4) return false;
  address = IpAddress{false, value};
  return true;
}

// Whether a zone names a scope of this machine: a non-zero number, or the
// name of one of its network interfaces.
bool ZoneNamesScope(std::u16string_view zone) {
  bool digits = !zone.empty();
  bool zero = true;
  for (char16_t c : zone) {
    digits = digits && c >= u'0' && c <= u'9';
    zero = zero && c == u'0';
  }
  // A number is settled without asking the system. For a name, the answer depends on the
  // interfaces of the machine this runs on.
  if (digits) return !zero;
  std::string name = Syntax::Utf8::Encode(zone);
  // IF_NAMESIZE counts the closing zero, hence the strict comparison.
  return !name.empty() && name.size() < IF_NAMESIZE && if_nametoindex(name.c_str()) != 0;
}

// Has three outcomes: false for text that is no address, true with an address, and true with a
// problem set when the zone names a scope. In the last case address is left alone, so callers must
// look at problem as well. A zone that names no scope is dropped: fe80::1%0 reads as fe80::1.
bool ReadV6(std::u16string_view text, IpAddress& address, std::optional<std::u16string>& problem) {
  std::u16string_view zone;
  bool has_zone = false;
  if (std::size_t percent = text.find(u'%'); percent != std::u16string_view::npos) {
    zone = text.substr(percent + 1);
    text = text.substr(0, percent);
    has_zone = true;
  }
  std::string ascii;
  for (char16_t c : text) {
    // Must come before the cast to char, which could cut a wider character down to an ASCII one:
    // U+0131 would turn into 0x31, the digit 1.
    if (c > 0x7F) return false;
    ascii.push_back(static_cast<char>(c));
  }
  // The C library's reader takes exactly the forms of RFC 4291 section 2.2.
  unsigned char bytes[16];
  if (inet_pton(AF_INET6, ascii.c_str(), bytes) != 1) return false;
  if (has_zone && ZoneNamesScope(zone)) {
    problem = u"an IPv6 zone (%...) can't be kept";
    return true;
  }
  U128 n = 0;
  // inet_pton writes the most significant byte first, so shifting left builds the number in order.
  for (unsigned char b : bytes) n = (n << 8) | b;
  address = IpAddress{true, n};
  return true;
}

void AppendHex(std::uint32_t group, std::u16string& out) {
  char buffer[8];
  int length = std::snprintf(buffer, sizeof buffer, "%x", group);
  for (int i = 0; i < length; ++i) out.push_back(static_cast<char16_t>(buffer[i]));
}

std::u16string DottedV4(std::uint32_t n) {
  std::u16string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    if (shift != 24) out.push_back(u'.');
    out += Values::FormatNumber(static_cast<double>((n >> shift) & 0xFF));
  }
  return out;
}

const U128 kV4Limit = static_cast<U128>(1) << 32;

bool Fits(bool v6, U128 n) { return v6 || n < kV4Limit; }

[[noreturn]] void PastTheEnd(bool v6) {
  throw WendrilException(
      std::u16string(u"That goes past the ") + (v6 ? u"IPv6" : u"IPv4") +
          u" addresses: they run from " +
          (v6 ? u":: to ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff" : u"0.0.0.0 to 255.255.255.255") +
          u".",
      u"Value");
}

// a + offset in the family, or the range error.
IpAddress Moved(const IpAddress& a, const IpOffset& offset) {
  // Comes first because a Huge offset has no usable Magnitude.
  if (offset.Huge) PastTheEnd(a.V6);
  if (offset.Negative) {
    // Compared before subtracting, since the unsigned difference would wrap round to a large
    // address.
    if (offset.Magnitude > a.Number) PastTheEnd(a.V6);
    return IpAddress{a.V6, a.Number - offset.Magnitude};
  }
  U128 sum = a.Number + offset.Magnitude;
  if (sum < a.Number || !Fits(a.V6, sum)) PastTheEnd(a.V6);
  return IpAddress{a.V6, sum};
}

}  // namespace

// Most significant byte first, filled from the back. Entries from Size() on stay zero, so readers
// must stop there, as Of does.
std::array<std::uint8_t, 16> IpAddress::Bytes() const {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t size = Size();
  U128 n = Number;
  for (std::size_t i = size; i-- > 0;) {
    bytes[i] = static_cast<std::uint8_t>(n & 0xFF);
    n >>= 8;
  }
  return bytes;
}

// A colon decides the family, and one pair of square brackets round the address is taken off, as
// in [::1]. problem must be empty on entry, because the result is read from it at the end.
bool IpType::ReadAddress(std::u16string_view text, IpAddress& address,
                         std::optional<std::u16string>& problem) {
  text = Trim(text);
  if (text.size() >= 2 && text.front() == u'[' && text.back() == u']') {
    text = text.substr(1, text.size() - 2);
  }
  if (text.empty()) {
    problem = u"it is empty";
    return false;
  }
  bool read = text.find(u':') != std::u16string_view::npos ? ReadV6(text, address, problem)
                                                           : ReadV4(text, address);
  if (!read) {
    problem = kNotAnAddress;
    return false;
  }
  // ReadV6 also returns true for a zone that can't be kept; its own message then stands and the
  // read still fails.
  return !problem;
}

bool IpType::Parse(std::u16string_view text, Value& result,
                   std::optional<std::u16string>& problem) const {
  IpAddress address;
  if (!ReadAddress(text, address, problem)) return false;
  result = Of(address);
  return true;
}

std::u16string IpType::Canonical(const IpAddress& address) {
  if (!address.V6) return DottedV4(static_cast<std::uint32_t>(address.Number));
  std::uint32_t groups[8];
  for (int i = 0; i < 8; ++i) {
    groups[i] = static_cast<std::uint32_t>((address.Number >> (16 * (7 - i))) & 0xFFFF);
  }
  bool leading_zero = groups[0] == 0 && groups[1] == 0 && groups[2] == 0 && groups[3] == 0;
  bool dotted = (leading_zero && groups[6] != 0 &&
                 ((groups[4] == 0 && groups[5] == 0) || (groups[4] == 0 && groups[5] == 0xFFFF) ||
                  (groups[4] == 0xFFFF && groups[5] == 0))) ||
                (groups[4] == 0 && groups[5] == 0x5EFE);
  // Groups shown as IPv4 are kept out of the search for zeros, so :: can't swallow part of the
  // dotted tail.
  int hex_groups = dotted ? 6 : 8;
  // The longest run of two or more zero groups, the first of equal ones.
  int best = -1, best_length = 1;
  for (int i = 0; i < hex_groups;) {
    if (groups[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < hex_groups && groups[j] == 0) ++j;
    if (j - i > best_length) {
      best = i;
      best_length = j - i;
    }
    i = j;
  }
  std::u16string out;
  for (int i = 0; i < hex_groups; ++i) {
    if (i == best) {
      out += u"::";
      // The loop adds the last step itself. In 2001:db8::1 the run starts at 2 and is 5 long: i
      // goes to 6, then to 7, the group holding 1.
      i += best_length - 1;
      continue;
    }
    // After :: the colon is already there, so none is added.
    if (!out.empty() && out.back() != u':') out.push_back(u':');
    AppendHex(groups[i], out);
  }
  if (dotted) {
    if (!out.empty() && out.back() != u':') out.push_back(u':');
    out += DottedV4(static_cast<std::uint32_t>(address.Number & 0xFFFFFFFFu));
  }
  return out;
}

// The bytes part has 4 or 16 entries, and Address tells the family from that count. The version
// part has to agree with it.
Value IpType::Of(const IpAddress& address) {
  std::vector<Value> bytes;
  auto raw = address.Bytes();
  for (std::size_t i = 0; i < address.Size(); ++i) bytes.push_back(Value::Number(raw[i]));
  std::map<std::u16string, Value> parts;
  parts.emplace(u"address", Value::Object(MakeRef<ListObject>(std::move(bytes))));
  parts.emplace(u"version", Value::Number(address.V6 ? 6 : 4));
  return NativeText::Make(u"ip", Canonical(address), std::move(parts));
}

// A value that isn't native text or has no bytes gives a default IpAddress and no error, so
// callers check the type themselves where it matters.
IpAddress IpType::Address(const Value& value) {
  const Value& v = Values::Unwrap(value);
  auto* text = dynamic_cast<NativeText*>(v.Object());
  IpAddress address;
  if (!text) return address;
  const Value* bytes = text->Part(u"address");
  if (!bytes) return address;
  std::size_t count = Values::ListCount(*bytes);
  address.V6 = count == 16;
  for (std::size_t i = 0; i < count; ++i) {
    address.Number =
        (address.Number << 8) | static_cast<std::uint8_t>(Values::ListAt(*bytes, i).AsNumber());
  }
  return address;
}

IpAddress IpType::FromNumber(bool v6, bool negative, U128 n) {
  // A negative zero is let through as zero.
  if (negative && n != 0) PastTheEnd(v6);
  if (!Fits(v6, n)) PastTheEnd(v6);
  return IpAddress{v6, n};
}

int IpType::CompareAddresses(const Value& a, const Value& b) {
  IpAddress x = Address(a), y = Address(b);
  if (x.V6 != y.V6) return x.V6 ? 1 : -1;
  return x.Number < y.Number ? -1 : x.Number > y.Number ? 1 : 0;
}

// Takes a big integer or a double, and refuses anything that isn't a whole number. When Huge is
// set, the sign is valid but Magnitude isn't filled in.
IpOffset IpType::Whole(const Value& number, std::u16string_view operation) {
  const Value& v = Values::Unwrap(number);
  IpOffset offset;
  if (v.Kind() == ValueKind::BigInt) {
    const BigInt& big = static_cast<BigIntObject*>(v.Object())->Get();
    offset.Negative = big.Sign() < 0;
    // Flagged before the digits are rebuilt, because Magnitude has no room for more than 128 bits.
    if (big.BitLength() > 128) {
      offset.Huge = true;
      return offset;
    }
    BigInt magnitude = offset.Negative ? -big : big;
    std::string digits = magnitude.ToDecimal8();
    for (char c : digits) offset.Magnitude = offset.Magnitude * 10 + static_cast<U128>(c - '0');
    return offset;
  }
  // A value that is no number becomes NaN and so gets the same error as 1.5 or infinity.
  double d = v.IsNumber() ? v.AsNumber() : std::nan("");
  if (!std::isfinite(d) || d != std::trunc(d)) {
    throw WendrilException(u"An address moves by a whole number, so " + std::u16string(operation) +
                               u" " + Values::ToStr(number) + u" doesn't work.",
                           u"Value");
  }
  offset.Negative = d < 0;
  double magnitude = std::fabs(d);
  // 2^128: no move of that size stays inside either family.
  if (magnitude >= 340282366920938463463374607431768211456.0) {
    offset.Huge = true;
    return offset;
  }
  // A whole double is an exact multiple of a power of two: split it so the
  // conversion stays exact.
  int exponent = 0;
  double mantissa = std::frexp(magnitude, &exponent);
  // frexp gives a mantissa from 0.5 up to 1, so an exponent of at most 64 means the value is below
  // 2^64 and converts directly. Above that, the mantissa is scaled to 64 bits and shifted the rest
  // of the way: 2^70 is 0.5 with exponent 71, so 2^63 shifted by 7.
  if (exponent <= 64) {
    offset.Magnitude = static_cast<U128>(static_cast<std::uint64_t>(magnitude));
  } else {
    auto top = static_cast<std::uint64_t>(std::ldexp(mantissa, 64));
    offset.Magnitude = static_cast<U128>(top) << (exponent - 64);
  }
  return offset;
}

Value IpType::Move(const Value& value, const IpOffset& offset) {
  return Of(Moved(Address(value), offset));
}

// The offset that leads from a to b, negative when b comes first. Equal addresses give a zero that
// isn't negative, which AddressRange counts on.
IpOffset IpType::Distance(const Value& a, const Value& b) {
  IpAddress x = Address(a), y = Address(b);
  if (x.V6 != y.V6) {
    // Names b first because the - operator passes its operands swapped, so the message shows them
    // in the order the script has them.
    throw WendrilException(Values::ToStr(b) + u" and " + Values::ToStr(a) +
                               u" aren't both IPv4 or both IPv6, so there is no distance between "
                               u"them.",
                           u"Value");
  }
  IpOffset d;
  d.Negative = y.Number < x.Number;
  d.Magnitude = d.Negative ? x.Number - y.Number : y.Number - x.Number;
  return d;
}

// Joins the two 64-bit halves. A double has 53 bits of precision, so larger distances may be
// rounded.
double IpType::ToDouble(const IpOffset& offset) {
  auto high = static_cast<std::uint64_t>(offset.Magnitude >> 64);
  auto low = static_cast<std::uint64_t>(offset.Magnitude);
  double magnitude = high ? std::ldexp(static_cast<double>(high), 64) + static_cast<double>(low)
                          : static_cast<double>(low);
  return offset.Negative ? -magnitude : magnitude;
}

void IpType::AddressRange(const Value& first, const Value& last, const Value* step, bool inclusive,
                          const std::function<bool(const Value&)>& yield) {
  IpOffset distance = Distance(first, last);
  IpOffset by;
  if (step) {
    by = Whole(*step, u"a step of");
  } else {
    by.Negative = distance.Negative && distance.Magnitude != 0;
    by.Magnitude = 1;
  }
  // Huge is tested too, as such a step leaves Magnitude unfilled and must not be mistaken for 0.
  if (!by.Huge && by.Magnitude == 0) {
    throw WendrilException(u"A range can't have a step of 0.", u"Argument");
  }
  IpAddress start = Address(first);
  // Offsets are signed (negative, magnitude) pairs with zero never negative;
  // the walk stops before passing the distance, so it never leaves the family.
  auto compare = [](bool an, U128 am, bool bn, U128 bm) {
    if (an != bn) return an ? -1 : 1;
    if (am == bm) return 0;
    // Between two negative offsets the larger size is the lower one, so the result is turned
    // round: -5 comes before -3.
    return (am < bm) != an ? -1 : 1;
  };
  bool on = false;
  U128 om = 0;
  while (true) {
    int c = compare(on, om, distance.Negative, distance.Magnitude);
    bool go = by.Negative ? c > 0 : c < 0;
    if (!go && !(inclusive && c == 0)) return;
    // The receiver ends the walk early by returning false.
    if (!yield(Of(Moved(start, IpOffset{on, false, om})))) return;
    // A Huge step still gives the first address, but the next would lie outside either family.
    if (by.Huge) return;
    if (on == by.Negative) {
      U128 sum = om + by.Magnitude;
      // The sum wrapped past 2^128, so it is beyond any possible end.
      if (sum < om) return;
      om = sum;
    } else if (om >= by.Magnitude) {
      om -= by.Magnitude;
    } else {
      // The step outweighs the offset and the sign flips. A downward walk starts this way: from 0
      // with step -1 the offset becomes size 1, negative.
      om = by.Magnitude - om;
      on = !on;
    }
    if (om == 0) on = false;
  }
}

bool IpType::IsLoopback(const IpAddress& a) {
  if (!a.V6) return (a.Number >> 24) == 127;
  return a.Number == 1 || a.Number == ((static_cast<U128>(0xFFFF) << 32) | 0x7F000001u);
}

// Counts loopback as private too. The IPv6 ranges are fe80::/10, fc00::/7 and fec0::/10.
bool IpType::IsPrivate(const IpAddress& a) {
  if (IsLoopback(a)) return true;
  if (a.V6) {
    auto top = static_cast<std::uint32_t>(a.Number >> 112);
    return (top & 0xFFC0) == 0xFE80 || (top & 0xFE00) == 0xFC00 || (top & 0xFFC0) == 0xFEC0;
  }
  auto n = static_cast<std::uint32_t>(a.Number);
  return (n >> 24) == 10 || (n >> 20) == ((172u << 4) | 1) || (n >> 16) == ((192u << 8) | 168) ||
         (n >> 16) == ((169u << 8) | 254) || (n >> 22) == ((100u << 2) | 1);
}

std::vector<std::u16string> IpType::OptionProblems(const Value& value,
                                                   const MapObject& options) const {
  Value version;
  auto* text = dynamic_cast<NativeText*>(Values::Unwrap(value).Object());
  if (!text || text->TypeName() != u"ip" || !options.TryGet(u"version", version)) return {};
  // Compared as text, so the version may be given as a number or as a string.
  std::u16string wanted = Values::ToStr(version);
  if (wanted == u"any") return {};
  if (wanted == Values::FormatNumber(Address(value).V6 ? 6 : 4)) return {};
  return {u"must be an IPv" + wanted + u" address"};
}

const Ordering& IpType::GetOrdering() const {
  static const Ordering ordering{u"value", &IpType::CompareAddresses};
  return ordering;
}

void IpType::DeclareOperators(NativeOperators& ops) const {
  ops.Binary(u"+", u"ip", u"number", u"ip",
             u"The address this many places after: 10.0.0.1 + 5 is 10.0.0.6.",
             [](const Value& a, const Value& b) { return Move(a, Whole(b, u"ip +")); })
      .Binary(u"-", u"ip", u"number", u"ip",
              u"The address this many places before: 10.0.0.6 - 5 is 10.0.0.1.",
              [](const Value& a, const Value& b) {
                IpOffset offset = Whole(b, u"ip -");
                // Turns the sign round for subtraction while keeping zero from becoming negative.
                // Huge needs its own test, since its Magnitude says nothing about its size.
                offset.Negative = !offset.Negative && (offset.Huge || offset.Magnitude != 0);
                return Move(a, offset);
              })
      .Binary(
          u"-", u"ip", u"ip", u"number",
          u"How many places the second address is before the first: 10.0.0.10 - 10.0.0.1 "
          u"is 9.",
          [](const Value& a, const Value& b) { return Value::Number(ToDouble(Distance(b, a))); })
      .Range(u"ip", u"number",
             u"The addresses from the start up to (not including) the end, a step apart: "
             u"$first..$last step 2. Without a step, every address. $first..=$last takes in the "
             u"last one.",
             [](const Value& from, const Value& to, const Value* step, bool inclusive,
                const RangeYield& yield) { AddressRange(from, to, step, inclusive, yield); });
}

}  // namespace Wendril::Core
