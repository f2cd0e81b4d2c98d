#include <chrono>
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
  // Keys that never ran are left out; the longest total comes first.
  ASSERT_EQ(totals.size(), 2u);
  EXPECT_EQ(totals[0], (TimingTotal{TimingKind::Phase, u"run", std::nullopt, 1, 40, 20, 40}));
  EXPECT_EQ(totals[1],
            (TimingTotal{TimingKind::Function, u"fib", u"fib.wendril:2", 2, 20, 20, 20}));
  EXPECT_EQ(totals[1].Average(), 10);
  EXPECT_EQ(recorder.EventCount(), 3u);
  auto threads = recorder.Threads();
  ASSERT_EQ(threads.size(), 1u);
  EXPECT_EQ(threads[0].Id, 1);
  ASSERT_EQ(threads[0].Events.size(), 3u);
  // By start: the outer call before the calls it made.
  EXPECT_EQ(threads[0].Events[0].Key, &run);
  EXPECT_EQ(threads[0].Events[2].Duration, 5);
  EXPECT_FALSE(threads[0].Events[2].Outermost);
  EXPECT_TRUE(threads[0].Events[1].Outermost);
}

TEST(TimingRecorder, AnInnerFrameNeverLeftEndsUnrecordedWithItsCaller) {
  now = 0;
  TimingRecorder recorder;
  recorder.SetClock(FakeClock);
  TimingKey& a = recorder.Key(TimingKind::Function, u"a");
  TimingKey& b = recorder.Key(TimingKind::Function, u"b");
  auto fa = recorder.Enter(a);
  auto fb = recorder.Enter(b);
  now = 5;
  fa.Leave();
  now = 7;
  fb.Leave();
  ASSERT_EQ(recorder.Totals().size(), 1u);
  EXPECT_EQ(recorder.Totals()[0].Name, u"a");
  // Both depths were restored: the next runs are outermost again.
  auto again = recorder.Enter(b);
  now = 9;
  again.Leave();
  auto threads = recorder.Threads();
  ASSERT_EQ(threads[0].Events.size(), 2u);
  EXPECT_TRUE(threads[0].Events[1].Outermost);
  EXPECT_EQ(threads[0].Events[1].Duration, 2);
}

TEST(TimingRecorder, EventsPastTheLimitCountOnlyInTheTotals) {
  now = 0;
  TimingRecorder recorder(2);
  recorder.SetClock(FakeClock);
  TimingKey& a = recorder.Key(TimingKind::Phase, u"a");
  for (int i = 0; i < 3; ++i) recorder.Enter(a).Leave();
  EXPECT_EQ(recorder.EventCount(), 3u);
  EXPECT_EQ(recorder.Dropped(), 1u);
  EXPECT_EQ(recorder.Totals()[0].Count, 3);
  // A run shorter than a tick has no own time.
  EXPECT_EQ(recorder.Totals()[0].Self, 0);

  // Threads keep lists of their own, numbered as they first record.
  std::thread other([&] { recorder.Enter(a).Leave(); });
  other.join();
  EXPECT_EQ(recorder.Totals()[0].Count, 4);
  EXPECT_EQ(recorder.Threads().size(), 1u);
  EXPECT_EQ(TimingRecorder::Current(), nullptr);
  EXPECT_EQ(TimingKindName(TimingKind::Request), u"request");
}

TEST(TimingRecorder, DetachedRunsGoToTheRequestsList) {
  now = 100;
  TimingRecorder recorder;
  recorder.SetClock(FakeClock);
  now = 130;
  recorder.Detached(TimingKind::Request, u"GET /", u"200", 110);
  std::thread other([&] { recorder.Detached(TimingKind::Request, u"GET /", u"404", 120); });
  other.join();
  auto threads = recorder.Threads();
  ASSERT_EQ(threads.size(), 1u);
  EXPECT_EQ(threads[0].Id, 0);
  EXPECT_EQ(threads[0].Name, u"requests");
  ASSERT_EQ(threads[0].Events.size(), 2u);
  EXPECT_EQ(threads[0].Events[0].Duration, 20);
  EXPECT_EQ(threads[0].Events[0].Where, u"200");
  EXPECT_EQ(recorder.Totals()[0].Count, 2);
}

TEST(TimingRecorder, TheTimeBeforeTheRecorderIsTheFirstPhase) {
  using namespace std::chrono;
  TimingRecorder none(std::nullopt, 10);
  EXPECT_TRUE(none.Totals().empty());
  const auto before = system_clock::now();
  TimingRecorder late(before - minutes(2), 10);
  ASSERT_EQ(late.Totals().size(), 1u);
  EXPECT_EQ(late.Totals()[0].Name, u"start wendril");
  EXPECT_EQ(late.Totals()[0].Total, 60'000'000'000);
  // Started stands for the origin: a minute back, not two.
  const auto back = duration_cast<seconds>(before - late.Started()).count();
  EXPECT_GE(back, 59);
  EXPECT_LE(back, 60);
}

}  // namespace
}  // namespace Wendril::Core
