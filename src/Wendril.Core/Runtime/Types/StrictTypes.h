// Strict mode: a script that starts with `strict`, or whose project file sets
// "strict": true, must have no type errors, and one stops it before it runs.
// The analyzer installs the check at start-up; this subsystem never calls it
// directly. Answers are cached per folder and per module text (a bounded
// table keyed by a digest of the text).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Wendril::Syntax {
class MarkupDocument;
}

namespace Wendril::Core {

class ITypeModule;
class WendrilException;

struct StrictProblem {
  std::int32_t Offset = 0;
  std::u16string Code;
  std::u16string Message;

  bool operator==(const StrictProblem&) const = default;
  std::u16string ToString() const;
};

struct StrictTypes {
  // What one project file said about strict mode.
  struct ProjectEntry {
    std::optional<std::u16string> File;
    std::optional<std::int64_t> Modified;
    bool Strict = false;

    std::u16string ToString() const;
  };

  // The analyzer's check: a module path (empty for a module made from text)
  // and its text to its type errors in source order. It never raises for a
  // bad file.
  using Checker =
      std::function<std::vector<StrictProblem>(std::u16string_view path, std::u16string_view text)>;

  static bool Declares(const Syntax::MarkupDocument* document);
  static bool IsStrict(const ITypeModule& module);
  static bool ProjectIsStrict(std::optional<std::u16string_view> folder);
  static std::vector<StrictProblem> Problems(const ITypeModule& module);
  // Problem lists kept for later asks (for tests); the table is bounded.
  static std::size_t CachedProblemLists();
  // The message that stops a strict script; `problems` is not empty.
  static std::u16string Describe(const std::vector<StrictProblem>& problems);

  // The Type error that stops a strict script: Describe's message at the
  // first problem's offset (the interpreter adds the module's location).
  static WendrilException Error(const std::vector<StrictProblem>& problems);

  // Run once at program start (tests install their own); an empty function
  // removes the check.
  static void InstallChecker(Checker checker);
};

}  // namespace Wendril::Core
