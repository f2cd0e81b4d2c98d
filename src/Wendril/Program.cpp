#include "Wendril/Program.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "Wendril.Core/ExitCodes.h"
#include "Wendril.Core/Output/Console.h"
#include "Wendril.Core/Runtime/Compiler/FastBlocks.h"
#include "Wendril.Core/Runtime/Natives/NativeTypeRegistry.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril/BuiltServices.h"
#include "Wendril/CommandLine.h"
#include "Wendril/CtrlCWatcher.h"

namespace Wendril {
namespace {

// The error-report service, for failures that escape the command line (other
// threads end in std::terminate). Set once in Main before any thread starts.
std::atomic<const CommandServices*> unhandled_services{nullptr};

[[noreturn]] void OnTerminate() {
  if (std::exception_ptr failure = std::current_exception()) Program::ReportUnhandled(failure);
  std::_Exit(Core::ExitCodes::Internal);
}

// After the set-up: a compiled program, a switch to another version, or the
// command line.
int Start(CommandLine& line, const std::vector<std::u16string>& arguments) {
  if (line.Services.RunCompiled) {
    if (auto code = line.Services.RunCompiled(line, arguments)) return *code;
  }
  if (line.Services.SwitchVersion) {
    if (auto code = line.Services.SwitchVersion(arguments)) return *code;
  }
  if (line.Services.InstallStrictChecker) line.Services.InstallStrictChecker();
  return line.Run(arguments);
}

}  // namespace

std::u16string Program::RememberStartFolder() {
  std::error_code error;
  auto folder = std::filesystem::current_path(error);
  if (!error) return Syntax::Utf8::Decode(folder.string());
  auto pwd = Output::Console::GetEnv("PWD");
  return pwd ? Syntax::Utf8::Decode(*pwd) : std::u16string();
}

void Program::ReportUnhandled(const std::exception_ptr& failure) {
  // The console's own standard error, not a command line's writer.
  CommandLine reporter;
  if (const CommandServices* services = unhandled_services.load()) reporter.Services = *services;
  reporter.WriteFailure(Output::Console::Error(), failure);
}

int Program::Main(const std::vector<std::u16string>& arguments) {
  CtrlCWatcher ctrl_c;
  CommandLine line;
  line.StartFolder = RememberStartFolder();
  line.CtrlC = &ctrl_c;
  BuiltServices::Install(line.Services);
  // Values, conversions and the metadata table reach the native types through it.
  Core::NativeTypeRegistry::Install();
  // Interpreters compile the bodies they run.
  Core::FastBlocks::Install();
  unhandled_services = &line.Services;
  std::set_terminate(OnTerminate);

  int result;
  try {
    result = Start(line, arguments);
  } catch (...) {
    ReportUnhandled(std::current_exception());
    result = Core::ExitCodes::Internal;
  }
  // The services die with `line`; a failure after this is reported plainly.
  unhandled_services = nullptr;
  return result;
}

}  // namespace Wendril
