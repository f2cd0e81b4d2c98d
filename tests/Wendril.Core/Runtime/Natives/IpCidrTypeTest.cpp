/*
 * Checks the ip and cidr types: reading to canonical text, address arithmetic, ordering, ranges,
 * walks over a block, and the loopback, private and version checks. Ip and Cidr build operands
 * from text, and Binary and Range pass them to the registry. Outcome turns either a result or a
 * raised error into one string, so tables can list successes and refusals side by side, with !
 * marking the refusals. Read does the same for problems found while parsing, which are returned
 * and not thrown.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Natives/CidrType.h"
#include "Wendril.Core/Runtime/Natives/IpType.h"
#include "Wendril.Core/Runtime/Natives/NativeTypeRegistry.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Encode;

// The canonical text, or "!" and the problem.
std::string Read(std::u16string_view type, std::u16string_view text) {
  Value v;
  std::optional<std::u16string> problem;
  // Parse reports a refusal by returning false and leaving a phrase in problem, so v is used only
  // after it succeeds.
  if (!NativeTypeRegistry::Get(type)->Parse(text, v, problem)) {
    return "!" + Encode(problem.value_or(u""));
  }
  return Encode(Values::ToStr(v));
}

// Make is given the type to build, so CidrType::Make serves for addresses as well as blocks.
Value Ip(std::u16string_view text) { return CidrType::Make(*NativeTypeRegistry::Get(u"ip"), text); }
Value Cidr(std::u16string_view text) {
  return CidrType::Make(*NativeTypeRegistry::Get(u"cidr"), text);
}

// The result's text, or "!" and the error's type and message.
template <typename F>
std::string Outcome(F&& f) {
  // Both the call and the conversion to text are inside the try, so an error from building the
  // operands is caught as well. Other kinds of exception pass through and fail the test.
  try {
    return Encode(Values::ToStr(f()));
  } catch (const WendrilException& e) {
    return "!" + Encode(e.Type()) + ": " + Encode(e.Message());
  }
}

Value Binary(std::u16string_view op, const Value& a, const Value& b) {
  Value result;
  // An operator the types don't handle gives a marker text instead of a failure, so it shows up as
  // a mismatch in the row that caused it.
  if (!NativeTypeRegistry::TryBinary(op, a, b, result)) return Value::Text(u"(not handled)");
  return result;
}

// In IPv4 a leading 0 means octal and 0x means hex, so 010 is 8 and 08 is refused; four parts are
// required. In IPv6 the longest run of zero groups becomes ::, the first one on a tie, and a
// single zero group stays 0. Some forms end in dotted IPv4, where c000:0201 is 192.0.2.1. Zones %0
// and %nosuchinterface9 are dropped, while %1 and %lo are refused.
TEST(IpCidrTypeTest, ReadsAddresses) {
  const std::string kNot =
      "!it isn't an IPv4 address (such as 192.168.0.1) or an IPv6 address (such as "
      "2001:db8::1)";
  struct Case {
    std::u16string text;
    std::string result;
  } cases[] = {
      {u"192.168.0.1", "192.168.0.1"},
      {u" [::1] ", "::1"},
      {u"2001:DB8:0:0:0:0:0:1", "2001:db8::1"},
      {u"2001:db8:0:1:0:0:0:1", "2001:db8:0:1::1"},
      {u"2001:0:0:1:0:0:1:1", "2001::1:0:0:1:1"},
      {u"::ffff:c000:0201", "::ffff:192.0.2.1"},
      {u"::192.0.2.1", "::192.0.2.1"},
      {u"::ffff:0:c000:0201", "::ffff:0:192.0.2.1"},
      {u"1:2:3:4:0:5efe:c000:201", "1:2:3:4:0:5efe:192.0.2.1"},
      {u"::", "::"},
      {u"::1", "::1"},
      {u"1:0:2:3:4:5:6:7", "1:0:2:3:4:5:6:7"},
      {u"010.1.1.1", "8.1.1.1"},
      {u"0x0A.0.0.0X1", "10.0.0.1"},
      {u"0.0.0.0", "0.0.0.0"},
      {u"08.0.0.1", kNot},
      {u"10.1", kNot},
      {u"127.1", kNot},
      {u"1.2.3.4.", kNot},
      {u"256.1.1.1", kNot},
      {u"1.2.3.4.5", kNot},
      {u"1..2.3", kNot},
      {u"0x.1.2.3", kNot},
      {u"1:2:3", kNot},
      {u"1::2::3", kNot},
      {u"12345::", kNot},
      {u"fe80::1%0", "fe80::1"},
      {u"fe80::1%nosuchinterface9", "fe80::1"},
      {u"fe80::1%1", "!an IPv6 zone (%...) can't be kept"},
      {u"fe80::1%lo", "!an IPv6 zone (%...) can't be kept"},
      {u"", "!it is empty"},
      {u"  ", "!it is empty"},
      {u"[]", "!it is empty"},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(u"ip", c.text), c.result) << Encode(c.text);
}

TEST(IpCidrTypeTest, ReadsBlocks) {
  struct Case {
    std::u16string text;
    std::string result;
  } cases[] = {
      {u"10.1.2.3/8", "10.0.0.0/8"},
      {u" 192.168.1.77/24 ", "192.168.1.0/24"},
      {u"10.0.0.0/008", "10.0.0.0/8"},
      {u"::/0", "::/0"},
      {u"2001:db8:abcd:12:ffff::1/52", "2001:db8:abcd::/52"},
      {u"1.2.3.4/32", "1.2.3.4/32"},
      {u"10.0.0.0", "!it needs / and a prefix length, as in 10.0.0.0/8"},
      {u"10.0.0/8", "!'10.0.0' isn't an IP address"},
      {u"/8", "!'' isn't an IP address"},
      {u"10.0.0.0/33", "!the prefix length must be 0 to 32"},
      {u"::/129", "!the prefix length must be 0 to 128"},
      {u"10.0.0.0/+8", "!the prefix length must be 0 to 32"},
      {u"10.0.0.0/ 8", "!the prefix length must be 0 to 32"},
      {u"10.0.0.0/", "!the prefix length must be 0 to 32"},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(u"cidr", c.text), c.result) << Encode(c.text);
}

TEST(IpCidrTypeTest, Arithmetic) {
  const std::string kV4End =
      "!Value: That goes past the IPv4 addresses: they run from 0.0.0.0 to 255.255.255.255.";
  // The right operand is a block for in, an address when right_ip is set, and number otherwise;
  // the fields a row doesn't use hold fillers.
  struct Case {
    std::u16string op, left, right;
    bool right_ip;
    double number;
    std::string result;
  } cases[] = {
      {u"+", u"10.0.0.1", u"", false, 5, "10.0.0.6"},
      {u"-", u"10.0.0.6", u"", false, 5, "10.0.0.1"},
      {u"+", u"10.0.0.6", u"", false, -6, "10.0.0.0"},
      {u"-", u"10.0.0.6", u"", false, -250, "10.0.1.0"},
      {u"+", u"255.255.255.255", u"", false, 1, kV4End},
      {u"-", u"0.0.0.0", u"", false, 1, kV4End},
      {u"+", u"255.255.255.255", u"", false, 1e300, kV4End},
      {u"+", u"::", u"", false, 4294967296.0, "::1:0:0"},
      {u"+", u"ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe", u"", false, 1,
       "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
      {u"+", u"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", u"", false, 1,
       "!Value: That goes past the IPv6 addresses: they run from :: to "
       "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff."},
      {u"+", u"::", u"", false, 1.8446744073709552e19, "0:0:0:1::"},
      {u"+", u"10.0.0.1", u"", false, 1.5,
       "!Value: An address moves by a whole number, so ip + 1.5 doesn't work."},
      {u"-", u"10.0.0.1", u"", false, 0.25,
       "!Value: An address moves by a whole number, so ip - 0.25 doesn't work."},
      {u"-", u"10.0.0.10", u"10.0.0.1", true, 0, "9"},
      {u"-", u"10.0.0.1", u"10.0.0.10", true, 0, "-9"},
      {u"-", u"10.0.0.1", u"::1", true, 0,
       "!Value: 10.0.0.1 and ::1 aren't both IPv4 or both IPv6, so there is no distance between "
       "them."},
      {u"in", u"10.1.2.3", u"10.0.0.0/8", false, 0, "true"},
      {u"in", u"11.1.2.3", u"10.0.0.0/8", false, 0, "false"},
      {u"in", u"::ffff:10.1.2.3", u"10.0.0.0/8", false, 0, "true"},
      {u"in", u"10.1.2.3", u"::ffff:10.0.0.0/104", false, 0, "false"},
      {u"in", u"::1", u"10.0.0.0/8", false, 0, "false"},
      {u"in", u"8.8.8.8", u"0.0.0.0/0", false, 0, "true"},
  };
  for (const auto& c : cases) {
    // The operands are built inside the lambda so that Outcome also covers errors raised by Ip and
    // Cidr.
    std::string got = Outcome([&] {
      Value right = c.op == u"in" ? Cidr(c.right)
                    : c.right_ip  ? Ip(c.right)
                                  : Value::Number(c.number);
      return Binary(c.op, Ip(c.left), right);
    });
    EXPECT_EQ(got, c.result) << Encode(c.op) << " " << Encode(c.left);
  }
  // A block lies in itself and in a wider one, but the wider /7 doesn't lie in the /8 even though
  // both start at 10.0.0.0.
  EXPECT_EQ(Outcome([] { return Binary(u"in", Cidr(u"10.0.0.0/8"), Cidr(u"10.0.0.0/8")); }),
            "true");
  EXPECT_EQ(Outcome([] { return Binary(u"in", Cidr(u"10.1.0.0/16"), Cidr(u"10.0.0.0/8")); }),
            "true");
  EXPECT_EQ(Outcome([] { return Binary(u"in", Cidr(u"10.0.0.0/7"), Cidr(u"10.0.0.0/8")); }),
            "false");
}

TEST(IpCidrTypeTest, Ordering) {
  const Ordering& order = NativeTypeRegistry::Get(u"ip")->GetOrdering();
  EXPECT_EQ(order.Compare(Ip(u"192.168.0.1"), Ip(u"::1")), -1);
  EXPECT_EQ(order.Compare(Ip(u"10.0.0.2"), Ip(u"10.0.0.10")), -1);
  EXPECT_EQ(order.Compare(Ip(u"10.0.0.10"), Ip(u"10.0.0.10")), 0);
  const Ordering& blocks = NativeTypeRegistry::Get(u"cidr")->GetOrdering();
  EXPECT_EQ(blocks.Compare(Cidr(u"10.0.0.0/8"), Cidr(u"10.0.0.0/16")), -1);
  EXPECT_EQ(blocks.Compare(Cidr(u"10.0.0.0/16"), Cidr(u"9.0.0.0/8")), 1);
}

// Joins a range's addresses with blanks, or gives ! and the error. A null step leaves the choice
// of step to TryRange.
std::string Range(std::u16string_view from, std::u16string_view to, const Value* step,
                  bool inclusive) {
  return Outcome([&] {
    Value result;
    NativeTypeRegistry::TryRange(Ip(from), Ip(to), step, inclusive, result);
    std::string joined;
    for (std::size_t i = 0; i < Values::ListCount(result); ++i) {
      joined += (joined.empty() ? "" : " ") + Encode(Values::ToStr(Values::ListAt(result, i)));
    }
    // Outcome converts a Value to text, so the joined string is wrapped back into one.
    return Value::Text(Syntax::Utf8::Decode(joined));
  });
}

// Without a step the range moves by one towards its end, up or down. A step against that direction
// gives nothing, and equal ends give one address when inclusive and none otherwise.
TEST(IpCidrTypeTest, Ranges) {
  Value two = Value::Number(2), minus_one = Value::Number(-1), zero = Value::Number(0);
  Value half = Value::Number(0.5);
  EXPECT_EQ(Range(u"10.0.0.1", u"10.0.0.4", nullptr, false), "10.0.0.1 10.0.0.2 10.0.0.3");
  EXPECT_EQ(Range(u"10.0.0.1", u"10.0.0.4", nullptr, true), "10.0.0.1 10.0.0.2 10.0.0.3 10.0.0.4");
  EXPECT_EQ(Range(u"10.0.0.4", u"10.0.0.1", nullptr, false), "10.0.0.4 10.0.0.3 10.0.0.2");
  EXPECT_EQ(Range(u"10.0.0.1", u"10.0.0.6", &two, false), "10.0.0.1 10.0.0.3 10.0.0.5");
  EXPECT_EQ(Range(u"10.0.0.1", u"10.0.0.4", &minus_one, false), "");
  EXPECT_EQ(Range(u"10.0.0.1", u"10.0.0.1", nullptr, true), "10.0.0.1");
  EXPECT_EQ(Range(u"10.0.0.1", u"10.0.0.1", nullptr, false), "");
  // The range ends on the highest address there is. Going one further would raise the error seen
  // under Arithmetic, so the walk has to stop without computing a next address past it.
  EXPECT_EQ(Range(u"255.255.255.254", u"255.255.255.255", nullptr, true),
            "255.255.255.254 255.255.255.255");
  EXPECT_EQ(Range(u"10.0.0.1", u"10.0.0.4", &zero, false),
            "!Argument: A range can't have a step of 0.");
  EXPECT_EQ(Range(u"10.0.0.1", u"10.0.0.4", &half, false),
            "!Value: An address moves by a whole number, so a step of 0.5 doesn't work.");
  // The distance is taken from the start to the end, so the message names the end first.
  EXPECT_EQ(Range(u"10.0.0.1", u"::4", nullptr, false),
            "!Value: ::4 and 10.0.0.1 aren't both IPv4 or both IPv6, so there is no distance "
            "between them.");
}

TEST(IpCidrTypeTest, BlockFieldsAndWalks) {
  Value all = Cidr(u"::/0");
  EXPECT_EQ(Encode(IpType::Canonical(CidrType::Last(all))),
            "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff");
  // 2^128 is a power of two, so a double holds it exactly and the comparison can be exact.
  EXPECT_EQ(CidrType::Size(all), 340282366920938463463374607431768211456.0);
  EXPECT_EQ(Encode(IpType::Canonical(CidrType::Last(Cidr(u"10.0.0.0/8")))), "10.255.255.255");
  EXPECT_EQ(CidrType::Size(Cidr(u"10.0.0.0/24")), 256);
  EXPECT_EQ(Encode(IpType::Canonical(CidrType::Last(Cidr(u"1.2.3.4/32")))), "1.2.3.4");

  // A /16 leaves 16 bits free, 2^16 = 65536 addresses, which is exactly the most a walk allows.
  // The first and last addresses of the block are part of the walk.
  std::vector<Value> items = CidrType::Walk(Cidr(u"192.168.0.0/16"));
  ASSERT_EQ(items.size(), 65536u);
  EXPECT_EQ(Encode(Values::ToStr(items.front())), "192.168.0.0");
  EXPECT_EQ(Encode(Values::ToStr(items.back())), "192.168.255.255");
  // A /15 is the smallest IPv4 block over the limit, with 2^17 = 131072 addresses.
  EXPECT_EQ(Outcome([] {
              CidrType::Walk(Cidr(u"10.0.0.0/15"));
              // Gives the lambda a Value to return, as Outcome needs; the expected error leaves
              // before this line.
              return Value();
            }),
            "!Limit: 10.0.0.0/15 holds 131072 addresses, and a for loop walks a block of at most "
            "65536. Use its .network and .last, or loop over a smaller block.");
  // The size has to be checked before addresses are listed, since a walk of 2^128 of them would
  // never end. The count in the message is rounded to 15 significant digits and filled up with
  // zeros.
  EXPECT_EQ(Outcome([] {
              CidrType::Walk(Cidr(u"::/0"));
              return Value();
            }),
            "!Limit: ::/0 holds 340282366920938000000000000000000000000 addresses, and a for loop "
            "walks a block of at most 65536. Use its .network and .last, or loop over a smaller "
            "block.");
}

TEST(IpCidrTypeTest, PrivateLoopbackAndVersionOption) {
  struct Case {
    std::u16string text;
    bool loopback, is_private;
  } cases[] = {
      {u"127.0.0.1", true, true},
      {u"127.255.0.9", true, true},
      {u"::1", true, true},
      {u"::ffff:127.0.0.1", true, true},
      {u"::ffff:10.0.0.1", false, false},
      {u"10.0.0.1", false, true},
      {u"172.16.0.1", false, true},
      {u"172.31.255.255", false, true},
      {u"172.32.0.1", false, false},
      {u"192.168.3.4", false, true},
      {u"169.254.1.1", false, true},
      {u"100.64.0.1", false, true},
      {u"100.128.0.1", false, false},
      {u"8.8.8.8", false, false},
      {u"fe80::1", false, true},
      {u"fd12::1", false, true},
      {u"fec0::1", false, true},
      {u"2001:db8::1", false, false},
  };
  for (const auto& c : cases) {
    IpAddress a = IpType::Address(Ip(c.text));
    EXPECT_EQ(IpType::IsLoopback(a), c.loopback) << Encode(c.text);
    EXPECT_EQ(IpType::IsPrivate(a), c.is_private) << Encode(c.text);
  }
  const NativeType& ip = *NativeTypeRegistry::Get(u"ip");
  // Checks an address against a version option, using a fresh map for each call. The problems are
  // joined without a separator, and empty text means the option is met.
  auto problems = [&](std::u16string_view text, Value version) {
    auto options = MakeRef<MapObject>();
    options->Set(u"version", version);
    std::string joined;
    for (const auto& p : ip.OptionProblems(Ip(text), *options)) joined += Encode(p);
    return joined;
  };
  EXPECT_EQ(problems(u"10.0.0.1", Value::Text(u"any")), "");
  EXPECT_EQ(problems(u"::1", Value::Text(u"any")), "");
  EXPECT_EQ(problems(u"10.0.0.1", Value::Number(4)), "");
  EXPECT_EQ(problems(u"10.0.0.1", Value::Number(6)), "must be an IPv6 address");
  // The version may be given as text as well as a number, and any accepts both kinds of address.
  EXPECT_EQ(problems(u"::1", Value::Text(u"4")), "must be an IPv4 address");
}

}  // namespace
}  // namespace Wendril::Core
