// The rules of a refined type, of options written where a type is used
// (string(min: 1)) and of a project's type defaults: plain rules, database
// rules and native options in one ordinal map, the code rules and the
// compiled pattern. Built once, then shared read-only. This header also
// declares the value checks (TypeRulesCheck.cpp) and the declaration checks
// (RuleProblems.cpp) that read them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Types/RuleProblem.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/RegexValue.h"
#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Syntax/Markup/DecodedText.h"

namespace Wendril::Syntax {
class ExprNode;
class MarkupElement;
}  // namespace Wendril::Syntax

namespace Wendril::Core {

class ITypeInterpreter;
class ITypeScope;
class ITypeModule;
class ITypeElementRun;

struct Validator {
  Syntax::DecodedText Test;
  std::optional<std::u16string> Message;
};

class TypeRules;
using TypeRulesPtr = std::shared_ptr<const TypeRules>;

class TypeRules {
 public:
  using OptionList = std::vector<std::pair<std::u16string, Value>>;
  // Answers `unique` and `exists` (installed by the data package): a problem
  // message, or none.
  using DatabaseHook = std::optional<std::u16string> (*)(
      ITypeInterpreter* interpreter, const ITypeScope* scope, const ITypeModule* module,
      std::u16string_view word, std::u16string_view rule_text, const Value& value);
  // Turns one listed one_of or not item into a value of the base type.
  using ItemConverter = std::function<Value(const Value&)>;
  // Gets each message in order; answering false stops the sequence.
  using Sink = std::function<bool(const std::u16string&)>;
  using ProblemSink = std::function<bool(const RuleProblem&)>;
  // An option's raw text by word, or none.
  using RawReader = std::function<std::optional<std::u16string>(std::u16string_view word)>;

  TypeRules() : Options(MapObject::Make()) {}

  // Every option as written, in written order (never null; not changed
  // once the rules are built).
  Ref<MapObject> Options;
  std::optional<Syntax::DecodedText> Normalize;
  std::optional<Syntax::DecodedText> ValueRule;
  std::vector<Validator> Validators;
  Ref<RegexValue> Pattern;

  // -- Read-only views -------------------------------------------------------

  // A regex option in its slash form, else the option's text form trimmed.
  std::optional<std::u16string> PatternText() const;
  // The option when it is a list, else null.
  Value OneOf() const;
  Value Not() const;
  // The option's text form trimmed; none when absent or null.
  std::optional<std::u16string> Text(std::u16string_view word) const;
  // The option, or false when absent.
  bool TryGetOption(std::u16string_view word, Value& value) const;
  bool IsEmpty() const;

  // -- Building ----------------------------------------------------------------

  // "unique", "exists".
  static const std::vector<std::u16string>& DatabaseWords();
  static bool IsDatabaseWord(std::u16string_view word);
  static DatabaseHook DatabaseRule() noexcept;
  // Set once while packages register; null empties it.
  static void SetDatabaseRule(DatabaseHook hook) noexcept;

  // Rules from options; null with the pattern's compile message on failure.
  static TypeRulesPtr FromOptions(const OptionList& options, std::u16string& problem);
  // The rules laid over the defaults: the rules win on each word.
  static TypeRulesPtr Over(const TypeRulesPtr& rules, const TypeRulesPtr& defaults);
  // The plain rules of a type element's attributes; raises Syntax errors.
  static TypeRulesPtr Read(const ITypeElementRun& run);
  // Adds a validate, normalize or value child; false for any other child.
  // Only a type made from exactly one other type may hold code rules.
  static bool TryAddChild(TypeRules& rules, const Syntax::MarkupElement& child,
                          const ITypeElementRun& run, bool may_have_code_rules);
  // The problem of a project file's rule map for a built-in type, with the
  // label ("types.password") naming the type in the message; what the
  // project reader's ProjectServices::TypeRulesProblem answers.
  static std::optional<std::u16string> ProjectProblem(std::u16string_view type_name,
                                                      const Value& rules,
                                                      std::u16string_view label);

  // The plain value an option's expression stands for; none when it is not plain.
  static std::optional<Value> PlainValue(const Syntax::ExprNode* node);
  // A one_of or not text as a list value, or null.
  static Value PlainItems(std::u16string_view text);
  // Why a list text is not plain.
  static std::u16string ListProblem(std::u16string_view word, std::u16string_view text);
  // The text that patterns and lengths are measured on.
  static std::u16string TextOf(const Value& value);
  // The rules of a refined type that adds none.
  static const TypeRulesPtr& Empty();

  // -- Checking values (TypeRulesCheck.cpp) ------------------------------------

  // Every message of a broken rule, in order: plain rules with choices, then
  // (only when those passed) database rules and validators.
  void Check(ITypeInterpreter* interpreter, const Value& value, const ITypeScope* scope,
             const ITypeModule* module, const ItemConverter& converter, const Value* receiver,
             const Sink& sink) const;
  std::vector<std::u16string> Check(ITypeInterpreter* interpreter, const Value& value,
                                    const ITypeScope* scope, const ITypeModule* module,
                                    const ItemConverter& converter, const Value* receiver) const;
  // Returns false when the sink stopped the sequence.
  bool CheckPlain(const Value& value, const ItemConverter* converter, ITypeInterpreter* interpreter,
                  bool include_choices, const Sink& sink) const;
  std::vector<std::u16string> CheckPlain(const Value& value, const ItemConverter* converter,
                                         ITypeInterpreter* interpreter, bool include_choices) const;
  bool OptionProblems(const Value& value, const Sink& sink) const;
  bool AcceptsKnownChoice(const Value& value) const;

  struct Measure {
    bool Has = false;
    double Amount = 0;
    // "item", "key", "character", or empty for none.
    std::u16string_view Unit;
  };
  static Measure Size(const Value& value);
  // Whether the value is out of range, with the message when it is.
  static std::pair<bool, std::u16string> OutOfRange(const Value& value, std::u16string_view bound,
                                                    bool is_min);

  // -- Declaration problems (RuleProblems.cpp) -----------------------------------

  bool Problems(std::u16string_view base, std::u16string_view type_name,
                const ProblemSink& sink) const;
  std::vector<RuleProblem> Problems(std::u16string_view base, std::u16string_view type_name) const;
  std::optional<std::u16string> ProblemFor(std::u16string_view base,
                                           std::u16string_view type_name) const;
  static std::vector<RuleProblem> DeclarationProblems(const RawReader& reader,
                                                      std::u16string_view base,
                                                      std::u16string_view type_name);
  static bool ItemFits(std::u16string_view base, const Value& item);
  static bool PatternCanMatchNumber(const RegexValue& pattern, std::u16string_view base);
  static std::u16string ValueWords(std::u16string_view base, std::int64_t count);
  static std::u16string Join(const std::vector<std::u16string>& items);

 private:
  // Compiles `PatternText`; false with the message on failure.
  bool CompilePattern(std::u16string& problem);
};

}  // namespace Wendril::Core
