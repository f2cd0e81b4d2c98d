// The IP address type: one IPv4 or IPv6 address kept in its canonical text
// (dotted decimal, or the RFC 5952 form), with the address arithmetic that
// ranges and blocks (`CidrType`) share. Values are `NativeText`s.
#pragma once

#include <array>
#include <cstdint>

#include "Wendril.Core/Runtime/Natives/NativeType.h"

namespace Wendril::Core {

// An address as the arithmetic sees it: its family and its numeric value
// (the bytes read in network order; IPv4 values stay below 2^32).
struct IpAddress {
  bool V6 = false;
  unsigned __int128 Number = 0;

  std::array<std::uint8_t, 16> Bytes() const;
  std::size_t Size() const { return V6 ? 16 : 4; }
  std::uint32_t Bits() const { return V6 ? 128 : 32; }
};

// An offset by which an address moves: a sign and an exact magnitude, which
// is "huge" when it reaches past every address of either family.
struct IpOffset {
  bool Negative = false;
  bool Huge = false;
  unsigned __int128 Magnitude = 0;
};

class IpType final : public NativeType {
 public:
  std::u16string Name() const override { return u"ip"; }
  std::u16string Description() const override {
    return u"An IPv4 or IPv6 address, written the standard way: 192.168.0.1 or 2001:db8::1.";
  }
  std::u16string Example() const override { return u"192.168.0.1"; }
  bool Parse(std::u16string_view text, Value& result,
             std::optional<std::u16string>& problem) const override;
  std::vector<std::u16string> Options() const override { return {u"version"}; }
  std::vector<std::u16string> OptionProblems(const Value& value,
                                             const MapObject& options) const override;
  const Equality& GetEquality() const override { return Equality::Text(); }
  const Ordering& GetOrdering() const override;
  void DeclareOperators(NativeOperators& operators) const override;
  void DeclareMembers(NativeMembers& members) const override;
  std::vector<std::u16string> Completions() const override {
    return {u"127.0.0.1", u"0.0.0.0", u"192.168.0.1", u"::1"};
  }
  std::optional<std::vector<std::u16string>> StringMethods() const override {
    auto methods = Syntax::NativeTypeInfo::DefaultStringMethods();
    methods.emplace_back(u"split");
    return methods;
  }
  std::optional<std::u16string> Article() const override { return u"an"; }
  std::optional<std::u16string> JsonFormat() const override { return u"ip"; }

  // Reads an address without making a value: false with the problem.
  static bool ReadAddress(std::u16string_view text, IpAddress& address,
                          std::optional<std::u16string>& problem);
  static std::u16string Canonical(const IpAddress& address);
  static Value Of(const IpAddress& address);
  // The address of an `ip` value.
  static IpAddress Address(const Value& value);
  // The number n as an address of the family; the Value error past its ends.
  static IpAddress FromNumber(bool v6, bool negative, unsigned __int128 n);
  static int CompareAddresses(const Value& a, const Value& b);
  // A script number made whole; the Value error naming `operation` otherwise.
  static IpOffset Whole(const Value& number, std::u16string_view operation);
  static Value Move(const Value& value, const IpOffset& offset);
  // value(b) - value(a) as a sign and a magnitude; the Value error across families.
  static IpOffset Distance(const Value& a, const Value& b);
  static double ToDouble(const IpOffset& offset);
  static void AddressRange(const Value& first, const Value& last, const Value* step, bool inclusive,
                           const std::function<bool(const Value&)>& yield);
  static bool IsLoopback(const IpAddress& address);
  static bool IsPrivate(const IpAddress& address);
};

}  // namespace Wendril::Core
