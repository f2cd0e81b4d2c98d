// The interpreter fuzz targets' shared harness: runs one script in every compile mode with a
// step limit and aborts when a mode's output, error or step count differs from the
// interpreter's.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "Wendril.Core/Runtime/Compiler/FastBlocks.h"
#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Syntax/Convert/ScriptConverter.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace ModesHarness {

using namespace Wendril::Core;

// Enough for loops and calls to get hot (trees are built on a body's 64th run) while each
// input stays quick.
constexpr std::int64_t kMaxSteps = 20000;

struct Outcome {
  std::string Output;
  std::string Error;
  std::int64_t Steps = 0;
};

inline Outcome RunIn(const std::u16string& text, Compilation mode) {
  Wendril::Syntax::ScriptConverter::Install();
  PackageRegistry::InstallFactories(&CorePackage::Factories());
  FastBlocks::Install();
  InterpreterOptions options;
  options.Mode = mode;
  options.MaxSteps = kMaxSteps;
  auto host = WendrilHost::Text();
  Interpreter interpreter(host, nullptr, std::move(options));
  Outcome out;
  try {
    Module& module = interpreter.LoadText(text, std::u16string(u"/fuzz/a.wendril"));
    interpreter.Run(module);
  } catch (const WendrilException& error) {
    out.Error = Wendril::Syntax::Utf8::Encode(error.ToString());
  }
  out.Output = Wendril::Syntax::Utf8::Encode(host->OutText() + host->ErrorText());
  out.Steps = interpreter.StepsTaken();
  return out;
}

// Every mode gives the interpreter's output and error, and its step count.
inline void CheckModes(const std::u16string& text) {
  const Outcome interpreted = RunIn(text, Compilation::Off);
  for (Compilation mode : {Compilation::Scopes, Compilation::Regions, Compilation::Full}) {
    const Outcome compiled = RunIn(text, mode);
    if (compiled.Output == interpreted.Output && compiled.Error == interpreted.Error &&
        compiled.Steps == interpreted.Steps) {
      continue;
    }
    std::fprintf(stderr,
                 "mode %d differs from the interpreter on:\n%s\n--- interpreted (%lld "
                 "steps)\n%s%s\n--- compiled (%lld steps)\n%s%s\n",
                 static_cast<int>(mode), Wendril::Syntax::Utf8::Encode(text).c_str(),
                 static_cast<long long>(interpreted.Steps), interpreted.Output.c_str(),
                 interpreted.Error.c_str(), static_cast<long long>(compiled.Steps),
                 compiled.Output.c_str(), compiled.Error.c_str());
    std::abort();
  }
}

}  // namespace ModesHarness
