// Methods a package leaves for first use: added once, when a type they are for is first looked
// up or every method is listed, and never for lookups of other types.
#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"

namespace Wendril::Core {
namespace {

Value Nothing(const Value&, CallContext&) { return Value(); }

int gauge_adds = 0;

class GaugePackage final : public WendrilPackage {
 public:
  GaugePackage() : WendrilPackage(u"Wendril.Gauge", u"Leaves its gauge methods for first use.") {}

 protected:
  void Register(PackageBuilder& builder) override {
    builder.Method(u"list", u"twice", Nothing);
    builder.MethodsOnFirstUse(
        [](PackageBuilder& later) {
          ++gauge_adds;
          later.Method(u"gauge", u"read", Nothing, u"unit?: string");
          // What the package registered itself is not registered again.
          if (!later.Registered(u"list", u"twice")) later.Method(u"gauge", u"broken", Nothing);
        },
        [](std::u16string_view type) { return type == u"gauge"; });
  }
  // Its registrations skip the naming rules, as the core package's do, so the methods wait.
  bool RulesTested() const override { return true; }
};

TEST(PackageMethods, LeftForFirstUseUntilTheirTypeIsLookedUp) {
  gauge_adds = 0;
  GaugePackage package;
  package.EnsureRegistered();
  EXPECT_NE(package.FindMethod(u"list", u"twice"), nullptr);
  EXPECT_EQ(package.FindOwnMethod(u"list", u"read"), nullptr);
  EXPECT_EQ(package.FindMethod(u"map", u"read"), nullptr);
  EXPECT_EQ(gauge_adds, 0);
  const MethodDefinition* read = package.FindMethod(u"gauge", u"read");
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Display, u"->read()");
  EXPECT_EQ(read->Parameters, u"unit?: string");
  EXPECT_EQ(package.FindOwnMethod(u"gauge", u"read"), read);
  EXPECT_EQ(package.FindOwnMethod(u"gauge", u"broken"), nullptr);
  EXPECT_EQ(package.Methods().size(), 2u);
  EXPECT_EQ(gauge_adds, 1);
}

TEST(PackageMethods, ListingAddsThem) {
  gauge_adds = 0;
  GaugePackage package;
  package.EnsureRegistered();
  ASSERT_EQ(package.Methods().size(), 2u);
  EXPECT_EQ(package.Methods()[1]->Type, u"gauge");
  EXPECT_EQ(gauge_adds, 1);
  EXPECT_NE(package.FindOwnMethod(u"gauge", u"read"), nullptr);
  EXPECT_EQ(gauge_adds, 1);
}

// The core package's methods of native types bind bare flags and words through it.
TEST(PackageMethods, CoreFindsNativeTypesMethods) {
  PackageRegistry::InstallFactories(&CorePackage::Factories());
  WendrilPackage& core = PackageRegistry::Shared().Core();
  const MethodDefinition* cells = core.FindOwnMethod(u"csv", u"cells");
  ASSERT_NE(cells, nullptr);
  EXPECT_FALSE(cells->Parameters.empty());
  EXPECT_NE(core.FindMethod(u"csv", u"to_string"), nullptr);
  bool listed = false;
  for (const auto& method : core.Methods()) listed = listed || method.get() == cells;
  EXPECT_TRUE(listed);
}

}  // namespace
}  // namespace Wendril::Core
