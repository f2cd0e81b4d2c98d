// List methods that give a changed copy change a receiver nobody else holds in place instead
// (CallContext::ReceiverUnique), so that $xs = $xs->push(x) and $xs = $xs->pop() in a loop
// stay linear; a receiver held elsewhere is left as it was.
#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {
namespace {

TEST(ListInPlace, PushAndPopChangeOnlyAReceiverHeldByTheCallAlone) {
  PackageRegistry::InstallFactories(&CorePackage::Factories());
  auto host = WendrilHost::Text();
  Interpreter interpreter(host);
  CorePackage core;
  core.EnsureRegistered();
  struct Case {
    const char* label;
    const char16_t* method;
    bool unique;
    std::size_t count;
  };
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

}  // namespace
}  // namespace Wendril::Core
