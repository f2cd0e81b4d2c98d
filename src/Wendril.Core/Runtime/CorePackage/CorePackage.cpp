/*
 * Declares the language's own elements and starts the registration of the rest of the core
 * package. Register calls one step after another on the same builder and hands it three more to
 * run later. The elements are first gathered as rows of a local table, each pairing a name, a kind
 * of content and a handler with attributes and optional extras. One loop at the end turns every
 * row into an ElementInfo, adds the rules on what may follow what, and gives it to the builder. A
 * new element therefore needs a row, and an entry in that loop only if its position depends on the
 * element before it.
 */
#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"

#include "Wendril.Core/Runtime/CorePackage/CoreHandlers.h"
#include "Wendril.Core/Runtime/Interpreter/ComponentElements.h"
#include "Wendril.Core/Runtime/Interpreter/Extensions.h"
#include "Wendril.Syntax/Grammar/OperatorTable.h"
#include "Wendril.Syntax/Metadata/AttributeInfo.h"
#include "Wendril.Syntax/Metadata/ElementInfo.h"

namespace Wendril::Core {
namespace {

using Syntax::AttributeInfo;
using Syntax::AttributeKind;
using Syntax::ContentKind;
using Syntax::ElementInfo;
namespace H = CoreHandlers;

// Keeps the rows below short. An attribute is optional unless the last argument says otherwise.
AttributeInfo A(std::u16string name, AttributeKind kind, std::u16string description,
                bool required = false) {
  return AttributeInfo(std::move(name), kind, std::move(description), required);
}

// A rule of a type or field (min, max, pattern, one_of, not): read as written,
// so a pattern's {2,3} is no value to fill in.
AttributeInfo Rule(std::u16string name, std::u16string description) {
  AttributeInfo info(std::move(name), AttributeKind::String, std::move(description));
  info.Literal = true;
  return info;
}

// An attribute with a fixed set of choices. They go into Type as one text, separated by bars, as
// in drop|keep|error.
AttributeInfo Words(std::u16string name, std::u16string type, std::u16string description) {
  AttributeInfo info(std::move(name), AttributeKind::Enum, std::move(description));
  info.Type = std::move(type);
  return info;
}

// The quoted choices of <set op>, from the operators the XML form takes there.
std::u16string SetOperatorWords() {
  // Puts each operator in quotes with a bar between them, so operators a and b would give 'a'|'b'.
  // The bar is added before every word but the first, which leaves none at the end.
  std::u16string words;
  for (const std::u16string_view op : Syntax::OperatorTable::SetOperators()) {
    if (!words.empty()) words += u'|';
    words += u'\'';
    words += op;
    words += u'\'';
  }
  return words;
}

// The condition shared by if, guard, elif and while. It is required, so none of them can stand
// without a test.
AttributeInfo Test() {
  return A(u"test", AttributeKind::Expression,
           u"The condition, for example `$n < 10 and $name != ''` (in an XML attribute, `$n lt 10 "
           u"and $name ne ''`).",
           true);
}

// One element of the table. The rows fill it by position, so the order of the fields is part of
// every row: a field put in the middle would shift the values after it. A row that needs a late
// field spells out the ones before it, as item does with {}, false and nullptr to reach Opaque.
struct Row {
  // Points at a string literal, so a row needs no copy of its name.
  const char16_t* Name;
  ContentKind Content;
  ElementHandler Handler;
  std::vector<AttributeInfo> Attributes;
  // The elements this one may stand in. Left empty, no such list is passed on.
  std::vector<std::u16string> Parents = {};
  std::u16string Example = {};
  bool Loop = false;
  // An optional second function beside the handler. A row without one passes null to the builder.
  ElementPreparer Prepare = nullptr;
  bool Opaque = false;
};

}  // namespace

CorePackage::CorePackage()
    : WendrilPackage(u"Wendril.Core",
                     u"The language itself: variables, branches, loops, functions, errors, imports "
                     u"and echo. Always imported.") {}

// Built on the first call and kept for the life of the program, so the reference stays valid for
// callers.
const std::vector<PackageRegistry::Entry>& CorePackage::Factories() {
  static const std::vector<PackageRegistry::Entry> kPackages = {
      {u"Wendril.Core", &CorePackage::Make},
  };
  return kPackages;
}

void CorePackage::Register(PackageBuilder& builder) {
  RegisterElements(builder);
  RegisterCommands(builder);
  RegisterVariables(builder);
  RegisterMethods(builder);
  RegisterLogging(builder);
  RegisterSecrets(builder);
  RegisterConfig(builder);
  // These three are passed as function pointers and not called here, unlike the steps above.
  builder.Later(&RegisterHelpTexts);
  builder.Later(&RegisterExamples);
  builder.Later(&RegisterAgentNotes);
}

// Fills the table row by row and hands it over in one pass at the end, so nothing reaches the
// builder until all the rows stand.
void CorePackage::RegisterElements(PackageBuilder& builder) {
  // Descriptions that several rows share, so that the same attribute reads the same in each of
  // them.
  const std::u16string kNewName = u"The variable's name, without $.";
  const std::u16string kValue = u"The value, an expression.";
  const std::u16string kType = u"The declared type, such as int or string.";
  std::vector<Row> rows;
  rows.push_back({u"wendril", ContentKind::Statements, H::Root, {}});
  // Name isn't marked as required here, while const below requires it.
  rows.push_back(
      {u"let",
       ContentKind::Expression,
       H::Let,
       {A(u"name", AttributeKind::DeclareVariable, kNewName),
        A(u"value", AttributeKind::Expression, kValue), A(u"type", AttributeKind::Type, kType),
        A(u"const", AttributeKind::Bool, u"Whether the variable can't change.")},
       {},
       u"<let name=\"count\" value=\"0\" />"});
  rows.push_back(
      {u"const",
       ContentKind::Expression,
       H::Const,
       {A(u"name", AttributeKind::DeclareVariable, kNewName, true),
        A(u"value", AttributeKind::Expression, kValue), A(u"type", AttributeKind::Type, kType),
        A(u"description", AttributeKind::String, u"What the constant is for.")},
       {},
       u"<const name=\"rate\" value=\"0.2\" />"});
  // The values come as one text and not as child elements, which is why the content is Empty.
  rows.push_back({u"enum",
                  ContentKind::Empty,
                  H::DeclareEnum,
                  {A(u"name", AttributeKind::DeclareVariable, kNewName, true),
                   A(u"values", AttributeKind::String,
                     u"The values: their names in one text, such as 'small, medium, large'.", true),
                   A(u"description", AttributeKind::String, u"What the type is for.")}});
  // Only the name is required. The limits and the pattern go through Rule and not A, because
  // braces in them, as in a{2,3}, must stay as written.
  const std::vector<AttributeInfo> type_attributes = {
      A(u"name", AttributeKind::DeclareVariable, u"The type's name.", true),
      A(u"fields", AttributeKind::Fields, u"The fields, in one text."),
      A(u"path", AttributeKind::Path, u"A file the fields come from."),
      Words(u"extra", u"drop|keep|error", u"What happens to fields the type lacks."),
      A(u"extends", AttributeKind::String, u"The type this one extends."),
      A(u"with", AttributeKind::BaseTypes, u"The type this one refines."),
      Rule(u"min", u"The smallest value."),
      Rule(u"max", u"The largest value."),
      Rule(u"pattern", u"A regular expression the text must match."),
      A(u"parse", AttributeKind::Expression, u"How a text is read."),
      Rule(u"one_of", u"The values allowed."),
      Rule(u"not", u"The values refused."),
      A(u"factory", AttributeKind::Expression, u"An expression of $value that makes the value."),
      A(u"description", AttributeKind::String, u"What the type is for.")};
  rows.push_back({u"type", ContentKind::Statements, H::DeclareType, type_attributes});
  rows.push_back({u"error",
                  ContentKind::Statements,
                  H::DeclareError,
                  {A(u"name", AttributeKind::DeclareVariable, u"The error type's name.", true),
                   A(u"extends", AttributeKind::ErrorTypeName, u"The error type it extends."),
                   A(u"message", AttributeKind::TemplateText, u"The message."),
                   A(u"status", AttributeKind::String, u"The HTTP status."),
                   A(u"fields", AttributeKind::Fields, u"The fields."),
                   A(u"description", AttributeKind::String, u"What the error is for.")}});
  // A field means something only inside its parent, so its handler is H::OnlyInParent, and the
  // last list names the parents it may have. Construct, validate, normalize, value, case, default
  // and item are set up the same way.
  rows.push_back({u"field",
                  ContentKind::Empty,
                  H::OnlyInParent,
                  {A(u"name", AttributeKind::String, u"The field's name.", true),
                   A(u"type", AttributeKind::Type, kType),
                   A(u"from", AttributeKind::String, u"Where the field is read from."),
                   A(u"default", AttributeKind::Expression, u"The value when none is given."),
                   A(u"optional", AttributeKind::Bool, u"Whether the field may be missing."),
                   A(u"value", AttributeKind::Expression, u"A computed value."),
                   Rule(u"min", u"The smallest value."), Rule(u"max", u"The largest value."),
                   Rule(u"pattern", u"A regular expression."),
                   Rule(u"one_of", u"The values allowed."), Rule(u"not", u"The values refused."),
                   A(u"description", AttributeKind::String, u"What the field is for."),
                   A(u"private", AttributeKind::Bool, u"Whether only the type's methods see it.")},
                  {u"type", u"error", u"model", u"job", u"event", u"construct"}});
  // Stands inside a type, and is itself among the parents a field may have.
  rows.push_back({u"construct",
                  ContentKind::Statements,
                  H::OnlyInParent,
                  {A(u"description", AttributeKind::String, u"What it makes.")},
                  {u"type"}});
  // The test must be given and the message may be left out. Unlike construct and normalize, it may
  // also stand in a model.
  rows.push_back({u"validate",
                  ContentKind::Empty,
                  H::OnlyInParent,
                  {A(u"test", AttributeKind::Expression, u"The condition.", true),
                   A(u"message", AttributeKind::String, u"The message when it fails.")},
                  {u"type", u"model"}});
  rows.push_back({u"normalize",
                  ContentKind::Empty,
                  H::OnlyInParent,
                  {A(u"value", AttributeKind::Expression, kValue, true)},
                  {u"type"}});
  rows.push_back({u"value",
                  ContentKind::Empty,
                  H::OnlyInParent,
                  {A(u"value", AttributeKind::Expression, kValue, true)},
                  {u"type"}});
  // Name is a Variable here and not a DeclareVariable as in let and const: set refers to a
  // variable and doesn't introduce one. The choices for op come from the operator table, so they
  // follow it without an edit here.
  rows.push_back({u"set",
                  ContentKind::Expression,
                  H::Set,
                  {A(u"name", AttributeKind::Variable, u"The variable's name, without $."),
                   A(u"value", AttributeKind::Expression, kValue),
                   Words(u"op", SetOperatorWords(), u"How the value is combined."),
                   A(u"type", AttributeKind::Type, kType)},
                  {},
                  u"<set name=\"count\" value=\"$count + 1\" />"});
  // The only row whose content is AssignmentStatements; the other blocks take plain Statements.
  rows.push_back({u"do", ContentKind::AssignmentStatements, H::Do, {}});
  // The text can come from the content, which is a template, or from value, so neither is marked
  // as required.
  rows.push_back({u"echo",
                  ContentKind::Template,
                  H::Echo,
                  {A(u"value", AttributeKind::Expression, u"One value to print."),
                   Words(u"format", u"text|'json'|'markdown'", u"How the value is printed."),
                   A(u"newline", AttributeKind::Bool, u"Whether a line end follows.")},
                  {},
                  u"<echo>Hello, {$name}!</echo>"});
  rows.push_back({u"if", ContentKind::Statements, H::If, {Test()}, {}, u"<if test=\"$n > 0\">"});
  rows.push_back({u"guard", ContentKind::Statements, H::Guard, {Test()}});
  // No parent is listed for elif and else. What they depend on is the element just before them,
  // which the loop at the end sets through Follows.
  rows.push_back({u"elif", ContentKind::Statements, H::Elif, {Test()}});
  rows.push_back({u"else", ContentKind::Statements, H::Else, {}});
  // The two values after the example are Loop and Prepare. Each and in are required, and at is
  // there for scripts that also want the position.
  rows.push_back({u"for",
                  ContentKind::Statements,
                  H::For,
                  {A(u"each", AttributeKind::DeclareVariables, u"The loop variable's name.", true),
                   A(u"in", AttributeKind::Expression, u"What to loop over.", true),
                   A(u"at", AttributeKind::DeclareVariable, u"The position's name.")},
                  {},
                  u"<for each=\"item\" in=\"$items\">",
                  true,
                  H::PrepareFor});
  // The two empty braces stand for Parents and Example, so that true lands on Loop. Along with
  // for, this is one of the two rows marked as loops.
  rows.push_back({u"while", ContentKind::Statements, H::While, {Test()}, {}, {}, true});
  // Neither break nor continue lists a parent, as either may sit deeper inside a loop, for example
  // within an if.
  rows.push_back({u"break", ContentKind::Empty, H::Break, {}});
  rows.push_back({u"continue", ContentKind::Empty, H::Continue, {}});
  // The false keeps Loop off and is written only to reach Prepare behind it.
  rows.push_back({u"match",
                  ContentKind::Statements,
                  H::Match,
                  {A(u"value", AttributeKind::Expression, u"The value to compare.", true)},
                  {},
                  {},
                  false,
                  H::PrepareMatch});
  // Both attributes are optional, so a case can go by values, by a condition, or by both.
  rows.push_back({u"case",
                  ContentKind::Statements,
                  H::OnlyInParent,
                  {A(u"is", AttributeKind::Expressions, u"The values that match."),
                   A(u"when", AttributeKind::Expression, u"A condition that must hold.")},
                  {u"match"}});
  rows.push_back({u"default", ContentKind::Statements, H::OnlyInParent, {}, {u"match"}});
  // The handler comes from Extensions and not from the core handlers; the row is otherwise like
  // the rest.
  rows.push_back({u"extend",
                  ContentKind::Statements,
                  &Extensions::Declare,
                  {A(u"type", AttributeKind::String, u"The type to extend.", true),
                   A(u"description", AttributeKind::String, u"What it adds.")}});
  // Only the name is required. The body can be the content or a single expression in value, and
  // the row doesn't enforce a choice between them.
  rows.push_back({u"fn",
                  ContentKind::Statements,
                  H::Fn,
                  {A(u"name", AttributeKind::FunctionName, u"The function's name.", true),
                   A(u"generics", AttributeKind::String, u"Type parameters."),
                   A(u"params", AttributeKind::Parameters, u"The parameters."),
                   A(u"value", AttributeKind::Expression, u"An expression body."),
                   A(u"returns", AttributeKind::String, u"The result's type."),
                   A(u"signature", AttributeKind::String, u"The signature."),
                   A(u"optional", AttributeKind::String, u"Optional parameters."),
                   Words(u"surface", u"page|window|terminal|'document'", u"The render surface."),
                   A(u"private", AttributeKind::Bool, u"Whether only this script sees it."),
                   A(u"override", AttributeKind::Bool, u"Whether it replaces a method."),
                   A(u"description", AttributeKind::String, u"What the function does.")},
                  {},
                  u"<fn name=\"greet\" params=\"who\">",
                  false,
                  H::PrepareFn});
  // Lists fn as its parent and leaves the example empty; the false after it only fills the place
  // of Loop.
  rows.push_back({u"return",
                  ContentKind::Empty,
                  H::Return,
                  {A(u"value", AttributeKind::Expression, u"The result.")},
                  {u"fn"},
                  {},
                  false,
                  H::PrepareReturn});
  // The function is required. Into names a variable for the result, which spawn below doesn't
  // offer.
  rows.push_back({u"call",
                  ContentKind::Empty,
                  H::CallElement,
                  {A(u"fn", AttributeKind::Function, u"The function: @name.", true),
                   A(u"args", AttributeKind::Expressions, u"The arguments."),
                   A(u"into", AttributeKind::DeclareVariable, u"The variable for the result.")}});
  rows.push_back({u"spawn",
                  ContentKind::Empty,
                  H::Spawn,
                  {A(u"fn", AttributeKind::Function, u"The function: @name.", true),
                   A(u"args", AttributeKind::Expressions, u"The arguments.")}});
  rows.push_back({u"try", ContentKind::Statements, H::Try, {}, {}, {}, false, H::PrepareTry});
  // Takes the handler H::Nothing, as finally does, so running a catch by itself has no handler of
  // its own to do the work. Besides try, it may stand in a fn, a type or a model.
  rows.push_back({u"catch",
                  ContentKind::Statements,
                  H::Nothing,
                  {A(u"as", AttributeKind::DeclareVariable, u"The error's name."),
                   A(u"when", AttributeKind::Expression, u"A condition that must hold."),
                   A(u"type", AttributeKind::ErrorTypeName, u"The error type it takes.")},
                  {u"try", u"fn", u"type", u"model"}});
  rows.push_back({u"finally", ContentKind::Statements, H::Nothing, {}, {u"try"}});
  {
    // Built apart from the row because FromContent can't be set through A. It marks the message as
    // one that the element's content can supply. The braces around the block keep the name local.
    AttributeInfo message(u"message", AttributeKind::TemplateText, u"The message.");
    message.FromContent = true;
    rows.push_back({u"throw",
                    ContentKind::Template,
                    H::Throw,
                    {A(u"type", AttributeKind::ErrorTypeName, u"The error type."), message,
                     A(u"value", AttributeKind::Expression, u"An error value to raise again."),
                     A(u"cause", AttributeKind::Expression, u"The error that caused it.")}});
  }
  // No attribute is required, so a missing package and path isn't something this row catches.
  rows.push_back({u"import",
                  ContentKind::Empty,
                  H::Import,
                  {A(u"package", AttributeKind::String, u"A package, such as Wendril.Terminal."),
                   A(u"path", AttributeKind::Path, u"A script file."),
                   A(u"as", AttributeKind::DeclareVariable, u"The alias."),
                   A(u"names", AttributeKind::Functions, u"The names to import.")}});
  rows.push_back({u"strict", ContentKind::Empty, H::Nothing, {}});
  rows.push_back({u"exit",
                  ContentKind::Empty,
                  H::Exit,
                  {A(u"code", AttributeKind::Expression, u"The exit code.")}});
  {
    // Needs a variable of its own for the same reason as the message of throw: A has no argument
    // for Type. Here Type names a kind of value and isn't a list of choices as in Words.
    AttributeInfo duration(u"duration", AttributeKind::Expression, u"How long to wait.", true);
    duration.Type = u"duration";
    rows.push_back({u"wait", ContentKind::Empty, H::Wait, {duration}});
  }
  rows.push_back({u"collection",
                  ContentKind::Statements,
                  H::Collection,
                  {A(u"name", AttributeKind::DeclareVariable, kNewName, true),
                   A(u"const", AttributeKind::Bool, u"Whether the variable can't change.")}});
  // An item may stand in another item, which allows nested collections. The final true is Opaque,
  // set in no other row.
  rows.push_back({u"item",
                  ContentKind::Template,
                  H::OnlyInParent,
                  {A(u"key", AttributeKind::String, u"The key in a map."),
                   A(u"value", AttributeKind::Expression, kValue)},
                  {u"collection", u"item"},
                  {},
                  false,
                  nullptr,
                  true});
  // The table isn't read again after this loop, so each row's lists are moved out and not copied.
  for (Row& row : rows) {
    ElementInfo info;
    info.Name = row.Name;
    // The description starts out as the bare element name, since the rows carry no text for it.
    info.Description = row.Name;
    info.Attributes = std::move(row.Attributes);
    info.Content = row.Content;
    info.Loop = row.Loop;
    // Parents and Example are set only when the row has them, so an element without parents keeps
    // the default of ElementInfo and doesn't get an empty list.
    if (!row.Parents.empty()) info.Parents = std::move(row.Parents);
    if (!row.Example.empty()) info.Example = std::move(row.Example);
    if (info.Name == u"wendril") info.Context = Syntax::ElementContext::Script;
    // The branches of a chain stand straight after what they continue.
    if (info.Name == u"elif") info.Follows = std::vector<std::u16string>{u"if", u"elif"};
    // An else may also come after a for, which elif may not.
    if (info.Name == u"else") info.Follows = std::vector<std::u16string>{u"if", u"elif", u"for"};
    // This has to come last, because info is moved away here and the lines above still read its
    // name.
    builder.Element(std::move(info), row.Handler, row.Prepare, row.Opaque);
  }
  // The slot element brings a ready ElementInfo from ComponentElements, so it skips the table.
  builder.Element(ComponentElements::SlotInfo(), &ComponentElements::Slot);
}

}  // namespace Wendril::Core
