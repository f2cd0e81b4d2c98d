// The shorthands a page or window event handler may be written in
// (`toggle: $open`, `increment: $count, by: 5`, `key: [ctrl, s]`, `prevent`):
// the fixed actions and modifiers, the reader of a handler text into steps
// and modifiers with problems, the statement each step stands for, key
// matching, and the messages other parts raise. The interpreter runs the
// steps; the checker, editor, page renderer and desktop package read them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Wendril.Syntax/Expressions/ParseResult.h"
#include "Wendril.Syntax/Text/TextSpan.h"

namespace Wendril::Syntax {

class ArgumentNode;
class ExprNode;

struct HandlerShorthands {
  struct Action {
    std::u16string Name;
    std::optional<std::u16string> Companion;
    bool CompanionRequired = false;
    bool FieldIsCompanion = false;
    std::optional<std::u16string> FieldType;
    std::optional<std::u16string> Statement;
    std::u16string Description;
    bool operator==(const Action&) const = default;
  };

  enum class ModifierValue : uint8_t { Text = 0, Keys = 1, Duration = 2, Flag = 3 };

  struct Modifier {
    std::u16string Name;
    ModifierValue Value = ModifierValue::Text;
    std::u16string Description;
    std::u16string Written() const { return Value == ModifierValue::Flag ? Name : Name + u":"; }
    bool operator==(const Modifier&) const = default;
  };

  struct Step {
    const HandlerShorthands::Action* Action = nullptr;
    const ArgumentNode* Value = nullptr;
    const ArgumentNode* Companion = nullptr;
    // The field the step changes, or null.
    const ExprNode* Field() const;
    TextSpan Span() const;
    bool operator==(const Step&) const = default;
  };

  struct Problem {
    std::u16string Message;
    std::optional<std::u16string> Suggestion;
    TextSpan Span{};
  };

  struct Reading {
    std::vector<Step> Steps;
    std::vector<std::pair<const Modifier*, const ArgumentNode*>> Modifiers;
    std::vector<Problem> Problems;
    // The handler text read as named arguments; callers report its syntax
    // errors before the problems. Owns every node above.
    ParseResult ParsedArguments;
    const ArgumentNode* ModifierArgument(std::u16string_view name) const;
  };

  // A step as a statement, with one source offset per character and one
  // after the last.
  struct StatementText {
    bool Found = false;
    std::u16string Text;
    std::vector<int32_t> Offsets;
  };

  // What a key event held, for KeyMatches: the key and the modifier keys
  // that were bool entries (none where the entry was missing or no bool).
  struct KeyEvent {
    std::optional<std::u16string> Key;
    std::optional<bool> Ctrl;
    std::optional<bool> Alt;
    std::optional<bool> Shift;
    std::optional<bool> Meta;
  };

  static const std::vector<Action>& AllActions();
  static const std::vector<Modifier>& AllModifiers();
  static const std::vector<std::u16string>& ActionNames();
  static const std::vector<std::u16string>& WindowWords();
  static const std::vector<std::u16string>& ShorthandWords();
  // Key words a script may write, to the browser's key value.
  static std::optional<std::u16string_view> KeyName(std::u16string_view word);
  static const std::vector<std::u16string>& ModifierKeys();

  static const Action* Get(std::u16string_view name);
  static const Modifier* GetModifier(std::u16string_view name);
  static Reading Read(std::u16string_view text);
  static StatementText Statement(const Step& step, std::u16string_view source);
  // The key and modifier keys of a `key:` value that Read accepted.
  static std::pair<std::u16string, std::vector<std::u16string>> Keys(const ExprNode& key_value);
  static bool KeyMatches(const ExprNode& key_value, const std::optional<KeyEvent>& event);

  static std::u16string UnknownMessage(std::u16string_view name);
  static std::u16string FlagMessage(std::u16string_view name);
  static std::u16string FieldTypeMessage(const Action& action, std::u16string_view field,
                                         std::u16string_view type);
  static std::u16string BareBoolMessage(std::u16string_view field);
  static std::u16string WindowModifierMessage(std::u16string_view name);
  static std::optional<std::u16string> ModifierProblem(const Modifier& modifier,
                                                       const ExprNode* value);
};

}  // namespace Wendril::Syntax
