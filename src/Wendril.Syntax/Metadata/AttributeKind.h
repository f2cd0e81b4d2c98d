// The twenty kinds of what an attribute holds, written once as one table
// with the labels the documentation site and the editor's hover show.
#pragma once

#include <cstdint>
#include <string_view>

namespace Wendril::Syntax {

// Name, documentation label, editor label ("" shows the String label).
#define WENDRIL_ATTRIBUTE_KINDS(X)                                                    \
  X(Expression, u"expression", u"expression")                                         \
  X(Expressions, u"expressions, comma separated", u"expressions")                     \
  X(TemplateText, u"a <code>string</code> with <code>{ }</code>", u"string with { }") \
  X(DeclareVariable, u"a new variable's name", u"name (declares)")                    \
  X(DeclareVariables, u"new variable names", u"names (declares)")                     \
  X(Variable, u"a variable's name", u"variable name")                                 \
  X(Parameters, u"parameters", u"parameters")                                         \
  X(FunctionName, u"a function name", u"function name (declares)")                    \
  X(Function, u"a function: <code>@name</code>", u"function name")                    \
  X(Functions, u"a list of functions: <code>[a, b]</code>", u"function names")        \
  X(Path, u"a file path", u"file path")                                               \
  X(Selector, u"a CSS selector", u"CSS selector")                                     \
  X(Enum, u"one of a set of words", u"one of a set")                                  \
  X(Bool, u"<code>true</code> or <code>false</code>", u"true/false")                  \
  X(String, u"a <code>string</code>", u"string")                                      \
  X(Statements, u"statements", u"")                                                   \
  X(Type, u"a type", u"")                                                             \
  X(BaseTypes, u"", u"")                                                              \
  X(Fields, u"fields", u"")                                                           \
  X(ErrorTypeName, u"an error type", u"")

// Each row of the table becomes one enumerator, numbered from 0 in table order: Expression is 0,
// String is 14 and ErrorTypeName is 19. The label lookup uses this number as an index into rows
// made from the same table, so adding or moving a row keeps the two in step but renumbers the rows
// after it.
enum class AttributeKind : uint8_t {
// Takes the name column and drops both labels.
#define WENDRIL_KIND_ENUM(name, doc, editor) name,
  WENDRIL_ATTRIBUTE_KINDS(WENDRIL_KIND_ENUM)
#undef WENDRIL_KIND_ENUM
};

// Lookups by kind. The views returned point at string literals, so they stay valid for the whole
// run.
struct AttributeKinds {
  // Gives the enumerator's own spelling, such as "TemplateText".
  static std::u16string_view Name(AttributeKind kind);
  // The label may hold HTML tags, as in the Bool row, so it is markup rather than plain text.
  // BaseTypes has an empty label and gets the String one.
  static std::u16string_view DocumentationLabel(AttributeKind kind);
  // Labels here hold no tags. Statements, Type, BaseTypes, Fields and ErrorTypeName are empty and
  // give "string".
  static std::u16string_view EditorLabel(AttributeKind kind);
};

}  // namespace Wendril::Syntax
