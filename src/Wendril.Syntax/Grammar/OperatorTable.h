// Every operator of the language with its kind, binding group and help text.
// The lexer takes its operator spellings from here; the parsers, the
// formatter, hover and the docs read the same entries.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Syntax/Grammar/WordSet.h"

namespace Wendril::Syntax {

// X(kind): the operator kinds, in value order (0..6).
#define WENDRIL_OPERATOR_KINDS(X) \
  X(Arithmetic)                   \
  X(Comparison)                   \
  X(Equality)                     \
  X(Logic)                        \
  X(Assignment)                   \
  X(Other)                        \
  X(Punctuation)

enum class OperatorKind : int {
#define WENDRIL_OPERATOR_KIND_ENUM(k) k,
  WENDRIL_OPERATOR_KINDS(WENDRIL_OPERATOR_KIND_ENUM)
#undef WENDRIL_OPERATOR_KIND_ENUM
};

std::u16string_view OperatorKindName(OperatorKind kind);

struct OperatorInfo {
  std::u16string_view Text;
  OperatorKind Kind = OperatorKind::Other;
  std::optional<std::u16string_view> Summary;
  bool Word = false;
  // The binding group of an arithmetic operator (5 additive, 4
  // multiplicative, 2 power); 0 for every other operator.
  int32_t Level = 0;

  // For a compound assignment ("+=", "??="), the operator it applies ("+",
  // "??"); null otherwise.
  std::optional<std::u16string_view> Applies() const;

  bool operator==(const OperatorInfo&) const = default;
  std::u16string ToString() const;
};

struct OperatorTable {
  // The 60 entries in table order.
  static const std::vector<OperatorInfo>& Operators();
  static const WordMap<OperatorInfo>& ByText();
  // The spellings that are not words, longest first, ties in table order.
  static const WordSet& Symbols();
  static const WordSet& ArithmeticTexts();
  static const WordSet& AssignmentTexts();
  // The spellings that have an Applies, longest first.
  static const WordSet& CompoundAssignments();
  // What the XML form's <set op="..."> takes, "=" first; other compound
  // assignments stay statement text there.
  static std::span<const std::u16string_view> SetOperators();

  // The entry spelt exactly so, or null.
  static const OperatorInfo* Find(std::u16string_view text);
  static bool IsArithmetic(std::u16string_view text);
  static const WordSet& Of(OperatorKind kind);
  // The operator that two punctuation tokens written apart spell together
  // ("*" and "*" give "**"), when it is a symbol operator other than plain
  // punctuation, "&&" and "||"; null otherwise.
  static std::optional<std::u16string_view> Joined(std::u16string_view left,
                                                   std::u16string_view right);
};

}  // namespace Wendril::Syntax
