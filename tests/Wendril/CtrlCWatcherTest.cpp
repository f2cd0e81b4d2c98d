#include <gtest/gtest.h>

#include "Wendril/CtrlCWatcher.h"

namespace Wendril {
namespace {

TEST(CtrlCWatcherDeathTest, APressWithoutAHandlerEndsTheProcessWith130) {
  EXPECT_EXIT(
      {
        CtrlCWatcher watcher;
        watcher.Pressed();
      },
      ::testing::ExitedWithCode(130), "");
}

TEST(CtrlCWatcherDeathTest, TheNewestHandlerDecidesAndRemovedOnesAreSkipped) {
  EXPECT_EXIT(
      {
        CtrlCWatcher watcher;
        Core::CancellationSource source;
        int outer = watcher.Install([&] { return CommandLine::StopOnFirstCtrlC(source); });
        int inner = watcher.Install([] { return false; });
        watcher.Remove(inner);
        // The first press only cancels; the second ends the process.
        watcher.Pressed();
        if (!source.IsCancelled()) std::_Exit(1);
        watcher.Pressed();
        watcher.Remove(outer);
        std::_Exit(2);
      },
      ::testing::ExitedWithCode(130), "");
}

}  // namespace
}  // namespace Wendril
