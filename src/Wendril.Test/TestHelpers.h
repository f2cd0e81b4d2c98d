// The helper commands tests use to fix the world a piece of code sees and to
// check web answers: @with_clock, @with_environment and @assert_response.
#pragma once

#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {
class CallContext;
class PackageBuilder;
}  // namespace Wendril::Core

namespace Wendril::Testing {

struct TestHelpers {
  // Registers the three commands; their check failures carry `failure_type`.
  static void Register(Core::PackageBuilder& builder, std::u16string_view failure_type);

  static Core::Value WithClock(Core::CallContext& context);
  static Core::Value WithEnvironment(Core::CallContext& context);
  static Core::Value AssertResponse(Core::CallContext& context);

  // The first place two JSON values differ: its path and the two parts found there.
  struct Found {
    std::u16string Path;
    Core::Value Expected;
    Core::Value Actual;
  };
  static Found Difference(std::u16string path, const Core::Value& expected,
                          const Core::Value& actual);
};

}  // namespace Wendril::Testing
