// The rule book every package registration passes: snake_case actions, PascalCase things,
// ->count() for counting, get/set/has/remove for keyed stores, durations for lengths of time,
// one spelling per thing, "color" in identifiers. A registration that breaks a rule fails the
// package's load with a ConventionException naming the package, the registration and the rule.
// Plain character and table comparisons: these run whenever a package registers.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Wendril::Syntax {
class ElementInfo;
class Signature;
}  // namespace Wendril::Syntax

namespace Wendril::Core {

class WendrilPackage;
struct MethodDefinition;
struct CommandDefinition;

class ConventionException : public std::logic_error {
 public:
  explicit ConventionException(const std::u16string& problem);
  const std::u16string& Problem() const noexcept { return problem_; }

 private:
  std::u16string problem_;
};

// A command or method as the rules see it.
struct CallableShape {
  bool IsMethod = false;
  // The receiver type of a method; empty for a command.
  std::u16string_view Type;
  std::u16string_view Name;
  // Null when the callable was registered without a parameter list.
  const Syntax::Signature* Parameters = nullptr;
  // Parameter names of a command registered with names only.
  const std::vector<std::u16string>* Names = nullptr;
  // The declared result type ("bool", "Self[]"); empty when the registration gives none, and
  // then the rules about results don't apply.
  std::u16string_view Result;
  // The one-sentence description, when the registration gives one.
  std::optional<std::u16string_view> Description;
};

// A field read with a dot, as the rules see it.
struct FieldShape {
  std::u16string_view Type;
  std::u16string_view Name;
  // The value's type; empty when the registration gives none.
  std::u16string_view ValueType;
  std::optional<std::u16string_view> Description;
};

struct Conventions {
  using Problem = std::optional<std::u16string>;

  static bool IsSnakeCase(std::u16string_view name);
  static bool IsPascalCase(std::u16string_view name);
  static bool IsQuestionName(std::u16string_view name);
  static bool ConvertsOrAsks(std::u16string_view name);
  static bool IsTimeName(std::u16string_view name);
  static bool IsSettingName(std::u16string_view name);
  static bool SaysYes(std::u16string_view text);
  static bool SaysNoIf(std::u16string_view text);
  static bool SaysYesOrNo(std::optional<std::u16string_view> text);
  static bool HasWord(std::u16string_view text, std::u16string_view word, bool prefix);
  static std::u16string Meaning(std::optional<std::u16string_view> description);
  static bool HasColour(std::u16string_view text);

  // "{package} registers {thing}: {rule}."
  static std::u16string Said(std::u16string_view package, std::u16string_view thing,
                             std::u16string_view rule);
  // "type->name" for a method, "@name" for a command.
  static std::u16string Key(const CallableShape& callable);

  static Problem Element(std::u16string_view package, const Syntax::ElementInfo& element);
  static Problem Callable(std::u16string_view package, const CallableShape& callable);
  static Problem Field(std::u16string_view package, const FieldShape& field);
  // The single-registration rules for a method or field (a name starting with ".") or a
  // command as registered, with its help text and result type.
  static Problem Check(std::u16string_view package, const MethodDefinition& method);
  static Problem Check(std::u16string_view package, const CommandDefinition& command);
  // `what`: "variable", "echo format", "log provider", "type" or "filter".
  static Problem Name(std::u16string_view package, std::u16string_view what,
                      std::optional<std::u16string_view> name);
  static Problem ErrorTypeName(std::u16string_view name);
  static Problem SettingName(std::u16string_view section, std::u16string_view key);
  // The keys unchanged; the first refused key throws.
  static const std::vector<std::u16string>& Settings(std::u16string_view section,
                                                     const std::vector<std::u16string>& keys);

  // The rules across registrations, for the given packages in order (each already registered,
  // or being registered by the caller).
  static std::vector<std::u16string> Together(const std::vector<WendrilPackage*>& packages);
  // Throws one ConventionException for all problems, when there are any.
  static void Enforce(const std::vector<std::u16string>& problems);
};

}  // namespace Wendril::Core
