// The steps of one test file's run on its own thread, shared by the runner's
// two files: the file's host and top level, then each test with its hooks.
#pragma once

#include "Wendril.Test/TestFilePlan.h"
#include "Wendril.Test/TestRunner.h"

namespace Wendril::Testing::RunnerParts {

struct FileRun {
  const TestRunSettings& Settings;
  const TestRunner::OnResult& OnResult;
  TestFileResult& Result;
  TestFilePlan Plan;
};

// The file's host, dependency trace and clean-ups around RunFileIn.
void RunFileHere(FileRun& run);

}  // namespace Wendril::Testing::RunnerParts
