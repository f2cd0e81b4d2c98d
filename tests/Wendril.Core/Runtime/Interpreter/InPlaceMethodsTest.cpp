// List and map methods that give a changed copy change a receiver nobody else holds in place
// instead (CallContext::ReceiverUnique), so that $xs = $xs->push(x), $xs = $xs->pop() and
// $m = $m->set(k, v) in a loop stay linear; a receiver held elsewhere is left as it was.
#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {
namespace {

// A method's call as the interpreter makes it, the receiver's uniqueness given by the case.
class InPlaceMethods : public ::testing::Test {
 protected:
  struct Case {
    const char* label;
    const char16_t* method;
    bool unique;
    std::size_t count;
  };
  void SetUp() override {
    PackageRegistry::InstallFactories(&CorePackage::Factories());
    core.EnsureRegistered();
  }
  std::shared_ptr<WendrilHost> host = WendrilHost::Text();
  Interpreter interpreter{host};
  CorePackage core;
};

TEST_F(InPlaceMethods, ListPushAndPopChangeOnlyAReceiverHeldByTheCallAlone) {
  const Case cases[] = {{"push, held by the call alone", u"push", true, 4},
                        {"push, held elsewhere too", u"push", false, 4},
                        {"pop, held by the call alone", u"pop", true, 2},
                        {"pop, held elsewhere too", u"pop", false, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const MethodDefinition* method = core.FindMethod(u"list", c.method);
    ASSERT_NE(method, nullptr);
    const Value list =
        Value::Object(ListObject::Make({Value::Number(1), Value::Number(2), Value::Number(3)}));
    const Value item = Value::Number(4);
    CallContext call(interpreter, c.method, std::span<const Value>(&item, 1), nullptr, nullptr,
                     nullptr);
    if (std::u16string_view(c.method) == u"pop") call.Positional = {};
    call.ReceiverUnique = c.unique;
    const Value result = method->Handler(list, call);
    EXPECT_EQ(Values::ListCount(result), c.count);
    // Changed in place: the result is the receiver, no copy made. Otherwise the receiver keeps
    // its three items.
    EXPECT_EQ(result.Object() == list.Object(), c.unique);
    EXPECT_EQ(Values::ListCount(list), c.unique ? c.count : 3u);
  }
}

TEST_F(InPlaceMethods, MapSetAndRemoveChangeOnlyAPlainMapHeldByTheCallAlone) {
  const Case cases[] = {{"set, held by the call alone", u"set", true, 3},
                        {"set, held elsewhere too", u"set", false, 3},
                        {"remove, held by the call alone", u"remove", true, 1},
                        {"remove, held elsewhere too", u"remove", false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const MethodDefinition* method = core.FindMethod(u"map", c.method);
    ASSERT_NE(method, nullptr);
    auto made = MapObject::Make();
    made->Set(u"a", Value::Number(1));
    made->Set(u"b", Value::Number(2));
    const Value map = Value::Object(made);
    const Value given[2] = {
        Value::Text(std::u16string(std::u16string_view(c.method) == u"set" ? u"c" : u"a")),
        Value::Number(3)};
    CallContext call(interpreter, c.method, std::span<const Value>(given, 2), nullptr, nullptr,
                     nullptr);
    if (std::u16string_view(c.method) == u"remove") call.Positional = {given, 1};
    call.ReceiverUnique = c.unique;
    const Value result = method->Handler(map, call);
    EXPECT_EQ(result.As<MapObject>()->Count(), c.count);
    EXPECT_EQ(result.Object() == map.Object(), c.unique);
    EXPECT_EQ(made->Count(), c.unique ? c.count : 2u);
  }
}

}  // namespace
}  // namespace Wendril::Core
