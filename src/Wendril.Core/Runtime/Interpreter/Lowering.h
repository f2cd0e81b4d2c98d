// Turns parsed expressions and checked elements of one module into plans
// (Plans.h), once, while the module loads. Parse errors become Syntax errors
// at their source offsets. Used by Interpreter::Load only.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Markup/DecodedText.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"

namespace Wendril::Syntax {
class Template;
}

namespace Wendril::Core {

class Interpreter;

class Lowering {
 public:
  Lowering(Interpreter& interpreter, Module& module) : interpreter_(interpreter), module_(module) {}

  // A whole module: the root element and everything under it.
  ElementPlan* Element(const Syntax::MarkupElement& element);
  StatementList Statements(const Syntax::MarkupElement& element);
  // An element made while the module runs (a handler's statement written as
  // a call): checked against its description as a loaded one is, then lowered.
  ElementPlan* CheckedElement(const Syntax::MarkupElement& element);

  // One expression, a comma-separated list, statements, or a template of a
  // text with its source offsets.
  const ExprPlan* Expression(const Syntax::DecodedText& text);
  // A typed value: null when the text stands as itself (it does not parse,
  // or it is a raw word such as small, en-US, @team.lead or config.name),
  // else its expression.
  // `type` is the declared type's text: where it reads text, dotted numbers are words too.
  const ExprPlan* TypedExpression(const Syntax::DecodedText& text, std::u16string_view type);
  // Words a typed value takes as written rather than as an expression; with
  // `dotted_numbers` (a type that reads text), numbers joined by dots too.
  static bool IsRawWord(const Syntax::ExprNode* node, bool dotted_numbers);
  // A raw word of names joined by - + or / (SKU-44, dark-blue), not numbers alone.
  static bool IsBareCompound(const Syntax::ExprNode* node);
  // Whether a native type (or a list of one) reads the value: then a list
  // literal's words are its items as written.
  static bool ReadsText(std::u16string_view type);
  std::vector<const ExprPlan*> ExpressionList(const Syntax::DecodedText& text);
  std::vector<const ExprPlan*> ExpressionStatements(const Syntax::DecodedText& text);
  // Element text and text attributes also fill in a bare $name or @cmd(...).
  const ExprPlan* Template(const Syntax::DecodedText& text, int literals,
                           bool bare_references = false);
  // A function's parameters from a params text.
  void Parameters(const Syntax::MarkupAttribute* params, FunctionShape& shape);
  // Once a shape is complete: whether compiled calls may bind it in place (`Binds`), and what
  // its typed parameters and result take as they are.
  static void MarkBinding(FunctionShape& shape);
  Module& From() { return module_; }
  // A typed literal's value (a duration, regex, url, ...) read from its text, or false with the
  // Syntax message of a text its type refuses. Without the native types it stays text.
  static bool ReadTypedLiteral(Syntax::LiteralKind kind, std::u16string_view text, Value& value,
                               std::u16string& problem);

 private:
  struct Origin {
    const Syntax::DecodedText* Text;
    std::shared_ptr<const std::u16string> Parsed;
  };
  const ExprPlan* Lower(const Syntax::ExprNode* node, const Origin& origin);
  const ExprPlan* LowerTemplate(const Syntax::Template& tpl, const Origin& origin);
  void LowerArguments(const Syntax::NodeList<Syntax::ArgumentNode>& arguments, const Origin& origin,
                      ExprPlan& plan);
  // The constant text of a double-quoted first argument of `sql`, as written; else null.
  static bool SqlTextKeepsParts(const ExprPlan& call, const Syntax::ArgumentNode& argument);
  const ExprPlan* SqlTextAsWritten(const ExprPlan& call, const Syntax::ArgumentNode& argument,
                                   const Origin& origin);
  std::shared_ptr<FunctionShape> LambdaShape(const Syntax::LambdaNode& node, const Origin& origin);
  const Syntax::ParseResult& Checked(Syntax::ParseResult parse, const Syntax::DecodedText& text);
  ExprPlan& Begin(ExprOp op, const Syntax::ExprNode* node, const Origin& origin,
                  std::int32_t point);
  void PrepareAttributes(ElementPlan& plan, const Syntax::MarkupElement& element);
  // One hashed text object per key or member name of the module, so a member
  // read of a map built by a literal finds its key by identity.
  Value KeyText(std::u16string_view text);

  Interpreter& interpreter_;
  Module& module_;
  // Lambdas and functions lowered so far: a block that made none captures
  // no scope.
  std::size_t closures_ = 0;
  // Reads of $loop lowered so far.
  std::size_t loop_reads_ = 0;
  // The members of each enumeration the module declares at its top level, read on first use:
  // an argument naming one (Color.red) is a value, not a word the binder must look at.
  bool enums_read_ = false;
  std::unordered_map<std::u16string, std::vector<std::u16string>> enums_;
  bool NamesEnumMember(const ExprPlan& value);
  // Bare-dot members read where they stand, lowered so far.
  std::size_t dot_reads_ = 0;
};

}  // namespace Wendril::Core
