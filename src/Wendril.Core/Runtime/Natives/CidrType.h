// The CIDR block type: a network address, '/' and a prefix length, kept with
// every host bit cleared. Blocks answer membership and can be walked by
// <for> when they hold at most 65536 addresses.
#pragma once

#include "Wendril.Core/Runtime/Natives/IpType.h"
#include "Wendril.Core/Runtime/Natives/NativeType.h"

namespace Wendril::Core {

class CidrType final : public NativeType {
 public:
  // The most addresses a <for> loop walks in one block: a /16 of IPv4.
  static constexpr std::uint32_t kMaxWalkBits = 16;

  std::u16string Name() const override { return u"cidr"; }
  std::u16string Description() const override {
    return u"A block of IP addresses: an address, / and a prefix length, such as 10.0.0.0/8.";
  }
  std::u16string Example() const override { return u"10.0.0.0/8"; }
  bool Parse(std::u16string_view text, Value& result,
             std::optional<std::u16string>& problem) const override;
  const Equality& GetEquality() const override { return Equality::Text(); }
  const Ordering& GetOrdering() const override;
  const Iteration& GetIteration() const override;
  void DeclareOperators(NativeOperators& operators) const override;
  void DeclareMembers(NativeMembers& members) const override;
  std::vector<std::u16string> Completions() const override {
    return {u"10.0.0.0/8", u"172.16.0.0/12", u"192.168.0.0/16", u"0.0.0.0/0"};
  }
  std::optional<std::vector<std::u16string>> StringMethods() const override {
    auto methods = Syntax::NativeTypeInfo::DefaultStringMethods();
    methods.emplace_back(u"split");
    return methods;
  }

  // Runs `type`'s reader on `text`: the value, or the Value error
  // "'<text>' isn't <a type>: <problem>.".
  static Value Make(const NativeType& type, std::u16string_view text);
  static Value Of(const IpAddress& network, std::uint32_t prefix);
  static IpAddress Network(const Value& block);
  static std::uint32_t Prefix(const Value& block);
  static std::uint32_t Bits(const Value& block);
  static IpAddress Last(const Value& block);
  static bool Contains(const Value& block, const IpAddress& address);
  // Whether block `inner` lies inside block `outer`.
  static bool Inside(const Value& inner, const Value& outer);
  // 2^(bits - prefix), as a number.
  static double Size(const Value& block);
  // The addresses of the block in order; the Limit error past 65536.
  static std::vector<Value> Walk(const Value& block);
  static std::vector<Value> WalkFrom(const IpAddress& start, std::uint32_t count);
};

}  // namespace Wendril::Core
