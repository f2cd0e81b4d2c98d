// The spellings of the older language that the code form refuses, found in
// parsed scripts, and the messages that name the new spelling. The interpreter
// refuses a code-form script at the first one in its expressions; the code
// parser, the type declarations and the analyzer build their texts here, so
// every layer names the new spelling the same way.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Syntax/Text/QuickFix.h"
#include "Wendril.Syntax/Text/TextSpan.h"

namespace Wendril::Syntax {

class AttributeInfo;
class ExprNode;
class LiteralNode;
class MarkupAttribute;
class MarkupElement;
class Template;

// One retired spelling found: where (in the text the recogniser was given),
// its diagnostic code, the message and, where the rewrite is mechanical, a fix.
struct OldSpelling {
  TextSpan Span{};
  std::u16string Code;
  std::u16string Message;
  std::optional<QuickFix> Fix;

  bool operator==(const OldSpelling&) const = default;
};

struct OldSpellings {
  // The spellings inside expressions parsed from `text`: comparison words in
  // the code form, "$" on lambda parameters, assignments to a name without
  // its "$", and bare references in double-quoted code-form strings. Given a
  // list, the same walk adds to it every literal outside a string's filled-in
  // parts, in the order met, for a check that reads the same trees.
  static std::vector<OldSpelling> InExpression(const std::vector<const ExprNode*>& roots,
                                               std::u16string_view text, bool code_form,
                                               std::vector<const LiteralNode*>* literals = nullptr);
  // WD6019: a bare $name inside one double-quoted string.
  static std::vector<OldSpelling> InQuotedTemplate(const Template& quoted,
                                                   std::u16string_view text);
  // WD6010: parameters of a fn element declared with "$".
  static std::vector<OldSpelling> InParameters(const MarkupElement& element);
  // WD6006, WD6009, WD6011 and WD6012 of one code-form argument.
  static std::vector<OldSpelling> InArgument(const MarkupElement* element,
                                             const MarkupAttribute* argument,
                                             const AttributeInfo* info,
                                             std::optional<std::u16string_view> source);
  // WD6006: a list of names written as one string.
  static std::optional<OldSpelling> NameListString(const MarkupElement* element,
                                                   const MarkupAttribute* argument,
                                                   const AttributeInfo* info,
                                                   std::optional<std::u16string_view> source);
  // The options written inside a model's block, and the lines that say the
  // same in its brackets.
  struct ModelOptions {
    std::vector<const MarkupAttribute*> Attributes;
    std::vector<std::u16string> Lines;
  };
  using OptionKindLookup = const AttributeInfo* (*)(std::u16string_view option);
  static ModelOptions ModelOptionLines(const MarkupElement& model, std::u16string_view source,
                                       OptionKindLookup options);

  // The variable or name at an assignment target's root, through members and indexes.
  static const ExprNode* AssignmentRoot(const ExprNode* target);
  static bool IsWrittenName(std::u16string_view text, const ExprNode* name);
  static bool StartsWithSigil(std::u16string_view text, TextSpan span);
  static bool SourceIs(std::u16string_view text, TextSpan span, std::u16string_view word);
  static bool IsPlainValue(std::u16string_view text);
  static TextSpan ValueSpan(const MarkupAttribute& argument, std::u16string_view source);
  static TextSpan TrimmedSpan(const MarkupAttribute& argument);

  // WD6006, WD6009, WD6010, WD6011, WD6012, WD6014 and WD6019.
  static bool IsOldSpelling(std::u16string_view code);
  // A variable set without its "$": "Write $name = ...: ...".
  static std::u16string AssignBare(std::u16string_view name, std::u16string_view op);
  static std::u16string TypeIsBare(std::u16string_view name);
  // The "?" written on the type instead of the name; nothing unless the
  // type text ends with "?" and has at least two characters.
  static std::optional<std::u16string> OptionalIsOnName(std::u16string_view name,
                                                        std::u16string_view type, bool code_form);
  // Model options written as lines of the block instead of in the brackets.
  static std::u16string ModelOptionsInBrackets(std::u16string_view model,
                                               const std::vector<std::u16string>& options);
};

}  // namespace Wendril::Syntax
