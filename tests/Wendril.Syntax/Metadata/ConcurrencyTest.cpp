#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Syntax/Metadata/ArgumentKinds.h"
#include "Wendril.Syntax/Metadata/BindingPlan.h"
#include "Wendril.Syntax/Metadata/NativeTypes.h"
#include "Wendril.Syntax/Metadata/Signature.h"

namespace Wendril::Syntax {
namespace {

int g_initializer_runs = 0;

void RegisterFirstTypes() {
  ++g_initializer_runs;
  NativeTypeInfo info;
  info.Name = u"initial_type";
  NativeTypes::Register(info);
  // A question asked while the table fills sees what is there so far.
  EXPECT_NE(NativeTypes::Get(u"initial_type"), nullptr);
}

// The registry's initialiser runs once, before the first answer; whether a name is a type's is
// answered by the name check without it.
TEST(NativeTypesFirstUse, InitializerRunsOnce) {
  NativeTypes::SetInitializer(&RegisterFirstTypes);
  NativeTypes::SetNameCheck([](std::u16string_view name) { return name == u"initial_type"; });
  EXPECT_TRUE(NativeTypes::Has(u"initial_type"));
  EXPECT_FALSE(NativeTypes::Has(u"Initial_Type"));
  EXPECT_EQ(g_initializer_runs, 0);
  EXPECT_NE(NativeTypes::Get(u"initial_type"), nullptr);
  EXPECT_TRUE(NativeTypes::Has(u"initial_type"));
  NativeTypes::SetNameCheck(nullptr);
  EXPECT_NE(NativeTypes::Find(u"initial_type"), nullptr);
  EXPECT_EQ(g_initializer_runs, 1);
  NativeTypes::SetInitializer(nullptr);
}

// Slots, raw-text kinds and the kind cache are filled by whichever thread
// asks first while registrations move the table's version on.
TEST(MetadataThreads, SharedSignaturesWhileTypesRegister) {
  const Signature signature = Signature::Parse(u"who: handle_t, order?: asc|desc, n?: int");
  std::atomic<bool> wrong{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&signature, &wrong, t] {
      ArgumentShape bare;
      bare.Form = ArgumentForm::Bare;
      bare.Word = u"desc";
      const std::vector<ArgumentShape> shapes = {ArgumentShape{}, bare};
      for (int i = 0; i < 2000; ++i) {
        BindingPlan plan = BindingPlan::Make(signature.BindingSlots(), shapes);
        if (!plan.Binds() || plan.Bindings()[1].Text != u"desc") wrong = true;
        if (ArgumentKinds::Problem(u"int", t % 2 ? u"list" : u"map") == std::nullopt) wrong = true;
      }
    });
  }
  threads.emplace_back([] {
    for (int i = 0; i < 200; ++i) {
      NativeTypeInfo info;
      info.Name = u"handle_t";
      info.RawText = u"handle";
      NativeTypes::Register(info);
    }
  });
  for (std::thread& thread : threads) thread.join();
  EXPECT_FALSE(wrong);
  EXPECT_EQ(signature.BindingSlots()[0].RawText, u"handle");
}

}  // namespace
}  // namespace Wendril::Syntax
