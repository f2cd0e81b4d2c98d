// The language's vocabulary: statement keywords with their role, snippet and
// help, header words, the words and operators that continue a code-form line,
// units, model settings, rule words and block languages. Every layer (lexer,
// parsers, formatter, analyzer, completion, docs) reads these tables instead
// of spelling words itself. Built once on first use, read-only afterwards.
#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "Wendril.Syntax/Grammar/WordSet.h"

namespace Wendril::Syntax {

enum class StatementKind : int {
  Flow = 0,
  // A statement that only follows another one (elif, else, catch, finally).
  Continuation = 1,
  Declaration = 2,
  Value = 3,
};

// What follows the keyword on its line.
enum class StatementFollows : int {
  Other = 0,
  Value = 1,
  Condition = 2,
};

struct Statement {
  std::u16string_view Word;
  StatementKind Kind = StatementKind::Flow;
  StatementFollows Follows = StatementFollows::Other;
  // For a continuation, the keyword of the statement it follows.
  std::optional<std::u16string_view> Continues;
  // Editor snippet with tab stops ($0, ${1:name}); "\$" keeps a literal "$".
  std::optional<std::u16string_view> Snippet;
  std::optional<std::u16string_view> Usage;
  std::optional<std::u16string_view> Doc;
  // A declaration that makes a named type-like block.
  bool TypeLike = false;

  // Records compare by value over all their fields.
  friend bool operator==(const Statement&, const Statement&) = default;
};

enum class ModelSettingForm : int {
  Text = 0,
  Flag = 1,
  List = 2,
};

struct ModelSetting {
  std::u16string_view Word;
  ModelSettingForm Form = ModelSettingForm::Text;
  // A model takes the setting over from the models and mixins it builds on.
  bool Merges = false;

  friend bool operator==(const ModelSetting&, const ModelSetting&) = default;
};

// A word of a declaration or loop header, with its help text and the
// statement whose documentation it belongs to.
struct HeaderWord {
  std::u16string_view Word;
  std::u16string_view Help;
  std::u16string_view Statement;
};

// A unit word and its length (seconds for duration units, months for
// calendar units).
struct UnitLength {
  std::u16string_view Unit;
  double Length = 0;
};

struct Lexicon {
  // The 31 statements in table order.
  static const std::vector<Syntax::Statement>& Statements();
  static const WordMap<Syntax::Statement>& StatementsByWord();
  // The statement of a keyword (ordinal, case-sensitive), or null.
  static const Syntax::Statement* Statement(std::u16string_view word);

  static const WordSet& HeaderJoiners();
  static const std::vector<HeaderWord>& HeaderWordList();
  static const WordMap<HeaderWord>& HeaderWords();
  static const WordSet& ContinuationWords();
  static const WordSet& LineEndOperators();
  static const WordSet& LineStartOperators();
  static const WordSet& LineJoinWords();
  static const WordSet& OperatorWords();
  // After one of these words a value may start.
  static const WordSet& ValueStartWords();
  static const WordSet& ValueFollowWords();

  static const std::vector<UnitLength>& DurationUnitSeconds();
  static const std::vector<UnitLength>& CalendarUnits();
  static const WordSet& UnitNames();

  static const std::vector<Syntax::ModelSetting>& ModelSettings();
  static const WordSet& ModelSettingWords();
  // The first model setting spelt exactly so, or null.
  static const Syntax::ModelSetting* ModelSetting(std::u16string_view word);

  static const WordSet& RuleWords();
  static const WordSet& HookWords();
  static const WordSet& FactoryWords();
  static const WordSet& TypeBodyWords();
  static const WordSet& BlockLanguages();
  static const WordSet& TextBlockLanguages();

  // Whether a value (and so a regex literal or a path) may start after
  // punctuation that ends with this character.
  static bool RegexCanFollow(char16_t c);
};

}  // namespace Wendril::Syntax
