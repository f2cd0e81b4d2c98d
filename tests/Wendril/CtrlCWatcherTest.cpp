#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sys/wait.h>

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

// Once the watcher is gone its thread is gone too: a press then ends the
// process the ordinary way, by the signal, and never reaches the dead
// watcher's handlers.
TEST(CtrlCWatcherDeathTest, APressAfterTheWatcherIsGoneEndsTheProcessByTheSignal) {
  EXPECT_EXIT(
      {
        {
          CtrlCWatcher watcher;
          watcher.Install([] {
            std::_Exit(3);
            return true;
          });
        }
        kill(getpid(), SIGINT);
        // The signal is delivered before kill returns; this is never reached.
        std::_Exit(4);
      },
      ::testing::KilledBySignal(SIGINT), "");
}

TEST(CtrlCWatcherDeathTest, AForkedChildGetsCtrlCAgain) {
  EXPECT_EXIT(
      {
        CtrlCWatcher watcher;
        pid_t child = fork();
        if (child == 0) {
          sigset_t mask;
          pthread_sigmask(SIG_BLOCK, nullptr, &mask);
          std::_Exit(sigismember(&mask, SIGINT) ? 1 : 0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        std::_Exit(WIFEXITED(status) ? WEXITSTATUS(status) + 10 : 99);
      },
      ::testing::ExitedWithCode(10), "");
}

}  // namespace
}  // namespace Wendril
