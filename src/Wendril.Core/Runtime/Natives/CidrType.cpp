#include "Wendril.Core/Runtime/Natives/CidrType.h"

#include <cmath>

#include "Wendril.Core/Runtime/Natives/NativeOperators.h"
#include "Wendril.Core/Runtime/Natives/NativeTypeRegistry.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {

namespace {

using U128 = unsigned __int128;

bool IsSpace(char16_t c) {
  return c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0xA0 || c == 0x2028 || c == 0x2029 ||
         c == 0x3000 || c == 0xFEFF || (c >= 0x2000 && c <= 0x200A);
}

// The result is a view into the caller's text, so it must not outlive it.
std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// The mask of the first `prefix` bits of a family's value.
U128 Mask(std::uint32_t bits, std::uint32_t prefix) {
  // Without this case the shift below would be by 128, the full width of the type, which is
  // undefined.
  if (prefix == 0) return 0;
  U128 all = ~static_cast<U128>(0);
  U128 mask = all << (128 - prefix);
  // An IPv4 value sits in the low 32 bits, so the mask is moved down there: prefix 8 gives
  // 0xFF000000.
  return bits == 32 ? mask >> 96 : mask;
}

// The complement of Mask, cut to the family's width so that an IPv4 result has no bits above the
// 32nd. An IPv4 /8 gives 0x00FFFFFF.
U128 HostMask(std::uint32_t bits, std::uint32_t prefix) {
  U128 family = bits == 32 ? (static_cast<U128>(1) << 32) - 1 : ~static_cast<U128>(0);
  return family & ~Mask(bits, prefix);
}

const NativeText* TextOf(const Value& value) {
  return dynamic_cast<const NativeText*>(Values::Unwrap(value).Object());
}

// Gives 0 for a value that isn't a NativeText or lacks the part, so a caller can't tell that from
// a real prefix of 0.
double PartNumber(const Value& block, std::u16string_view name) {
  const NativeText* text = TextOf(block);
  const Value* part = text ? text->Part(name) : nullptr;
  return part && part->IsNumber() ? part->AsNumber() : 0;
}

}  // namespace

bool CidrType::Parse(std::u16string_view text, Value& result,
                     std::optional<std::u16string>& problem) const {
  text = Trim(text);
  std::size_t slash = text.find(u'/');
  if (slash == std::u16string_view::npos) {
    problem = u"it needs / and a prefix length, as in 10.0.0.0/8";
    return false;
  }
  std::u16string_view before = text.substr(0, slash);
  IpAddress address;
  std::optional<std::u16string> address_problem;
  if (!IpType::ReadAddress(before, address, address_problem)) {
    problem = u"'" + std::u16string(before) + u"' isn't an IP address";
    return false;
  }
  std::u16string_view after = text.substr(slash + 1);
  std::uint32_t bits = address.Bits(), prefix = 0;
  bool ok = !after.empty();
  for (char16_t c : after) {
    ok = ok && c >= u'0' && c <= u'9';
    if (!ok) break;
    prefix = prefix * 10 + (c - u'0');
    // Checking after each digit stops a long run of digits before it can overflow: for IPv4, "999"
    // already fails at 99.
    ok = prefix <= bits;
  }
  if (!ok) {
    problem = u"the prefix length must be 0 to " + Values::FormatNumber(bits);
    return false;
  }
  address.Number &= Mask(bits, prefix);
  result = Of(address, prefix);
  return true;
}

// Doesn't mask the address itself: the caller must pass one whose host bits are already clear, as
// Parse does.
Value CidrType::Of(const IpAddress& network, std::uint32_t prefix) {
  std::map<std::u16string, Value> parts;
  parts.emplace(u"network", IpType::Of(network));
  parts.emplace(u"prefix", Value::Number(prefix));
  parts.emplace(u"bits", Value::Number(network.Bits()));
  return NativeText::Make(u"cidr", IpType::Canonical(network) + u"/" + Values::FormatNumber(prefix),
                          std::move(parts));
}

Value CidrType::Make(const NativeType& type, std::u16string_view text) {
  Value result;
  std::optional<std::u16string> problem;
  if (type.Parse(text, result, problem)) return result;
  throw WendrilException(u"'" + std::u16string(text) + u"' isn't " + type.WithArticle() + u": " +
                             problem.value_or(u"") + u".",
                         u"Value");
}

IpAddress CidrType::Network(const Value& block) {
  const NativeText* text = TextOf(block);
  const Value* network = text ? text->Part(u"network") : nullptr;
  return network ? IpType::Address(*network) : IpAddress{};
}

std::uint32_t CidrType::Prefix(const Value& block) {
  return static_cast<std::uint32_t>(PartNumber(block, u"prefix"));
}

std::uint32_t CidrType::Bits(const Value& block) {
  return static_cast<std::uint32_t>(PartNumber(block, u"bits"));
}

IpAddress CidrType::Last(const Value& block) {
  IpAddress network = Network(block);
  network.Number |= HostMask(network.Bits(), Prefix(block));
  return network;
}

bool CidrType::Contains(const Value& block, const IpAddress& address_in) {
  IpAddress network = Network(block), address = address_in;
  // An IPv4-mapped IPv6 address (::ffff:a.b.c.d) counts as a.b.c.d in an IPv4 block.
  const U128 mapped = static_cast<U128>(0xFFFF) << 32;
  if (address.V6 && !network.V6 && (address.Number >> 32) == 0xFFFF) {
    // The XOR removes the 0xFFFF marker, which the test above has found, and leaves the IPv4
    // number: 0xFFFF0A010203 becomes 0x0A010203, or 10.1.2.3.
    address = IpAddress{false, address.Number ^ mapped};
  }
  if (address.V6 != network.V6) return false;
  U128 mask = Mask(network.Bits(), Prefix(block));
  return (address.Number & mask) == (network.Number & mask);
}

bool CidrType::Inside(const Value& inner, const Value& outer) {
  return Prefix(inner) >= Prefix(outer) && Contains(outer, Network(inner));
}

double CidrType::Size(const Value& block) {
  // A double holds any power of two up to 2^128 exactly, where an integer shift would overflow for
  // large IPv6 blocks. An IPv4 /8 gives 2^24, or 16777216.
  return std::ldexp(1.0, static_cast<int>(Bits(block) - Prefix(block)));
}

std::vector<Value> CidrType::Walk(const Value& block) {
  std::uint32_t host_bits = Bits(block) - Prefix(block);
  if (host_bits > kMaxWalkBits) {
    std::u16string count;
    // Written as a plain whole number: digits past the 15th significant one print as zeros.
    char digits[64];
    int length = std::snprintf(digits, sizeof digits, "%.0f", std::ldexp(1.0, host_bits));
    int significant = 0;
    for (int i = 0; i < length; ++i) {
      // For an IPv6 /64, 18446744073709551616 is written as 18446744073709500000.
      count.push_back(++significant > 15 ? u'0' : static_cast<char16_t>(digits[i]));
    }
    throw WendrilException(Values::ToStr(block) + u" holds " + count +
                               u" addresses, and a for loop walks a block of at most 65536. Use "
                               u"its .network and .last, or loop over a smaller block.",
                           u"Limit");
  }
  // The limit check above keeps the shift at 16 or less, so it fits in 32 bits.
  return WalkFrom(Network(block), static_cast<std::uint32_t>(1) << host_bits);
}

// Adds 0 to count - 1 to the start address without a bounds check. From Walk the host bits start
// clear, so the additions stay inside the block.
std::vector<Value> CidrType::WalkFrom(const IpAddress& start, std::uint32_t count) {
  std::vector<Value> items;
  items.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    items.push_back(IpType::Of(IpAddress{start.V6, start.Number + i}));
  }
  return items;
}

const Ordering& CidrType::GetOrdering() const {
  static const Ordering ordering{u"value", [](const Value& a, const Value& b) {
                                   int c = IpType::CompareAddresses(IpType::Of(Network(a)),
                                                                    IpType::Of(Network(b)));
                                   if (c) return c;
                                   std::uint32_t x = Prefix(a), y = Prefix(b);
                                   return x < y ? -1 : x > y ? 1 : 0;
                                 }};
  return ordering;
}

const Iteration& CidrType::GetIteration() const {
  // Walk builds the whole list before the loop starts, which is why it limits the block size.
  static const Iteration iteration{u"ip", &CidrType::Walk};
  return iteration;
}

void CidrType::DeclareOperators(NativeOperators& ops) const {
  ops.Binary(u"in", u"ip", u"cidr", u"bool",
             u"True when the address is in the block: 10.1.2.3 in 10.0.0.0/8 is true.",
             [](const Value& a, const Value& b) {
               // The address is the left operand, while Contains takes the block first, so the two
               // are swapped here.
               return Value::Boolean(Contains(b, IpType::Address(a)));
             })
      .Binary(u"in", u"cidr", u"cidr", u"bool",
              u"True when the first block lies inside the second: 10.1.0.0/16 in 10.0.0.0/8 is "
              u"true.",
              [](const Value& a, const Value& b) { return Value::Boolean(Inside(a, b)); });
}

}  // namespace Wendril::Core
