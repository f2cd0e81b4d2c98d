#include <thread>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Timing/TimingRecorder.h"

namespace Wendril::Core {
namespace {

// A clock that moves only when a test says so.
std::int64_t now = 0;
std::int64_t FakeClock() { return now; }

TEST(TimingRecorder, TotalsSelfAndNesting) {
  now = 0;
  TimingRecorder recorder;
  recorder.SetClock(FakeClock);
  TimingKey& run = recorder.Key(TimingKind::Phase, u"run");
  TimingKey& fib = recorder.Key(TimingKind::Function, u"fib", u"fib.wendril:2");
  EXPECT_EQ(&recorder.Key(TimingKind::Function, u"fib", u"fib.wendril:2"), &fib);
  EXPECT_NE(&recorder.Key(TimingKind::Function, u"fib"), &fib);
  EXPECT_EQ(recorder.Key(TimingKind::Command, u"").Name, u"?");
  {
    auto outer = recorder.Enter(run);
    now = 10;
    {
      auto first = recorder.Enter(fib);
      now = 20;
      {
        // A recursive call: counted, but its time is not added to the total twice.
        auto inner = recorder.Enter(fib);
        now = 25;
      }
      now = 30;
    }
    now = 40;
    outer.Leave();
    outer.Leave();  // a second end changes nothing
  }
  auto totals = recorder.Totals();
  ASSERT_EQ(totals.size(), 4u);
  EXPECT_EQ(totals[0], (TimingTotal{TimingKind::Phase, u"run", std::nullopt, 1, 40, 20, 40}));
  EXPECT_EQ(totals[1],
            (TimingTotal{TimingKind::Function, u"fib", u"fib.wendril:2", 2, 20, 20, 20}));
  EXPECT_EQ(totals[1].Average(), 10);
  EXPECT_EQ(recorder.EventCount(), 3u);
  auto threads = recorder.Threads();
  ASSERT_EQ(threads.size(), 1u);
  ASSERT_EQ(threads[0].size(), 3u);
  EXPECT_EQ(threads[0][0].Duration, 5);
  EXPECT_FALSE(threads[0][0].Outermost);
  EXPECT_TRUE(threads[0][1].Outermost);
}

TEST(TimingRecorder, OutOfOrderEndsAndLimits) {
  now = 0;
  TimingRecorder recorder(2);
  recorder.SetClock(FakeClock);
  TimingKey& a = recorder.Key(TimingKind::Phase, u"a");
  TimingKey& b = recorder.Key(TimingKind::Phase, u"b");
  auto fa = recorder.Enter(a);
  auto fb = recorder.Enter(b);
  now = 5;
  fa.Leave();  // the outer frame first
  now = 7;
  fb.Leave();
  auto c = recorder.Enter(a);
  c.Leave();
  EXPECT_EQ(recorder.EventCount(), 3u);
  EXPECT_EQ(recorder.Dropped(), 1u);
  EXPECT_EQ(recorder.Totals()[0].Count, 2);

  // Threads keep lists of their own.
  std::thread other([&] { recorder.Enter(b).Leave(); });
  other.join();
  EXPECT_EQ(recorder.Totals()[1].Count, 2);
  EXPECT_EQ(TimingRecorder::Current(), nullptr);
  EXPECT_EQ(TimingKindName(TimingKind::Request), u"request");
}

}  // namespace
}  // namespace Wendril::Core
