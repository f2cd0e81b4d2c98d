// The registration of the package's checks, its script elements and commands,
// in the order the package lists them.
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Syntax/Metadata/AttributeInfo.h"
#include "Wendril.Syntax/Metadata/ElementInfo.h"
#include "Wendril.Test/ScriptChecks.h"
#include "Wendril.Test/TestHelpers.h"
#include "Wendril.Test/TestPackage.h"

namespace Wendril::Testing {
namespace {

using Syntax::AttributeInfo;
using Syntax::AttributeKind;
using Syntax::ContentKind;
using Syntax::ElementInfo;

// Makes an optional attribute: it leaves out the constructor's fourth argument, which `value` and
// `into` pass as true to be required.
AttributeInfo Check(const char16_t* name, AttributeKind kind, const char16_t* help) {
  return AttributeInfo(name, kind, help);
}

}  // namespace

// Describes <expect> and <expect_error> to the builder; the checking itself is done by the
// handlers passed along with them, so an attribute added here needs matching code in its handler.
void TestPackage::RegisterChecks(Core::PackageBuilder& builder) {
  ElementInfo expect;
  expect.Name = u"expect";
  expect.Description =
      u"Checks a value and fails the test if the check doesn't hold. Give the value and one "
      u"check, such as equals=\"5\".";
  // Built apart from the list because Check has no parameter for Type, which holds the allowed
  // words parted by `|`.
  AttributeInfo type(u"type", AttributeKind::Enum, u"Its type is this.");
  type.Type = u"'string'|'number'|'bool'|'list'|'map'|'date'|'fn'|error|null";
  // The attribute kind decides how a value is written. Expression values are worked out, so
  // equals="5" means the number 5 and text needs its own quotes, as in equals="'Validation'";
  // message is TemplateText and takes plain words. With `close_to: 4.33, within: 0.01`, an average
  // of 4.3333 is about 0.0033 away and passes; with the default of 0.000000001 it would fail.
  expect.Attributes = {
      AttributeInfo(u"value", AttributeKind::Expression, u"The value to check.", true),
      Check(u"equals", AttributeKind::Expression,
            u"It equals this (== for text and numbers, item by item for lists and maps)."),
      Check(u"not_equals", AttributeKind::Expression, u"It doesn't equal this."),
      Check(u"same", AttributeKind::Expression,
            u"It is strictly equal (===): same type and value."),
      Check(u"contains", AttributeKind::Expression,
            u"A list has this item, text has this text, or a map has this key."),
      Check(u"not_contains", AttributeKind::Expression,
            u"A list doesn't have this item, text doesn't have this text, or a map doesn't have "
            u"this key."),
      Check(u"matches", AttributeKind::Expression,
            u"Text matches this regular expression, such as '^\\d+$'."),
      type,
      Check(u"count", AttributeKind::Expression,
            u"A list, map or text has this many items or characters."),
      Check(u"count_at_most", AttributeKind::Expression,
            u"A list, map or text has at most this many items or characters: "
            u"`expect(@queries(), count_at_most: 4)`."),
      Check(u"close_to", AttributeKind::Expression,
            u"A number is within `within` of this, for maths that floats can't hold exactly: "
            u"`expect(0.1 + 0.2, close_to: 0.3)`."),
      Check(u"within", AttributeKind::Expression,
            u"How far from close_to the number may be (0.000000001 by default): "
            u"`expect($average, close_to: 4.33, within: 0.01)`."),
      Check(u"has", AttributeKind::Expression,
            u"A map has these keys with these values, and may have others; for a list, every "
            u"item does: `expect($order, has: { status: 'paid' })`. Nested maps are checked the "
            u"same way."),
      Check(u"throws", AttributeKind::ErrorTypeName,
            u"Working out the value stops with an error of this type, or one that extends it: "
            u"throws=\"NotFound\"."),
      Check(u"message", AttributeKind::TemplateText,
            u"What to say when it fails, instead of the usual message."),
  };
  // No body: what is checked comes in through `value`, while <expect_error> below takes statements
  // as the thing under check.
  expect.Content = ContentKind::Empty;
  expect.Context = Syntax::ElementContext::Script;
  expect.Example =
      u"<expect value=\"2 + 3\" equals=\"5\" />\n"
      u"<expect value=\"[1, 2, 3]\" contains=\"2\" />\n"
      u"<expect value=\"'A-42'\" matches=\"'^A-\\d+$'\" />\n"
      u"<expect value=\"@read_file('missing.txt')\" throws=\"FileNotFound\" />";
  builder.Element(std::move(expect), &TestPackage::Expect);

  ElementInfo expect_error;
  expect_error.Name = u"expect_error";
  expect_error.Description =
      u"Fails the test unless its body stops with an error. `type` and `contains` check which "
      u"error; `as` keeps it for more checks.";
  // `contains` is TemplateText here but an Expression in <expect>: contains="email" is the word
  // itself on this element, where <expect> would need contains="'email'". None of the three is
  // required, so a bare <expect_error> is content with an error of whatever type.
  expect_error.Attributes = {
      Check(u"type", AttributeKind::ErrorTypeName,
            u"The error type it should be (or a type that extends it), such as Validation, "
            u"FileNotFound or an <error>."),
      Check(u"contains", AttributeKind::TemplateText, u"Text the error message should contain."),
      Check(u"as", AttributeKind::DeclareVariable,
            u"A variable for the error (type, message, line, and the fields of <throw>), declared "
            u"after the element."),
  };
  expect_error.Content = ContentKind::Statements;
  expect_error.Context = Syntax::ElementContext::Script;
  expect_error.Role = Syntax::ElementRole::ExpectError;
  // The message `The email is missing.` holds `email` and the type matches, so the element passes,
  // and `$e` is still there for the <expect> after it.
  expect_error.Example =
      u"<expect_error type=\"Validation\" contains=\"email\" as=\"e\">\n"
      u"  <throw type=\"Validation\" message=\"The email is missing.\" />\n"
      u"</expect_error>\n"
      u"<expect value=\"$e.type\" equals=\"'Validation'\" />";
  builder.Element(std::move(expect_error), &TestPackage::ExpectError);
}

// Registers <capture>, then the commands. Each Examples table comes after the registration of the
// commands it names, and spells them with the leading `@` that CommandWith leaves out.
void TestPackage::RegisterScripts(Core::PackageBuilder& builder) {
  ElementInfo capture;
  capture.Name = u"capture";
  capture.Description =
      u"Runs its body and keeps what it prints in a variable instead of showing it. `input` "
      u"gives it lines to read.";
  // `into` goes through the full constructor because it is required and Check can't say so.
  // `input` is an expression, so it can be a list such as ['yes', 'no'], one line per item.
  capture.Attributes = {
      AttributeInfo(u"into", AttributeKind::DeclareVariable,
                    u"The variable that receives the output (line endings are \\n, without the "
                    u"last one).",
                    true),
      Check(u"input", AttributeKind::Expression,
            u"What <input> and other prompts read: text, or a list of lines."),
  };
  capture.Content = ContentKind::Statements;
  capture.Context = Syntax::ElementContext::Script;
  capture.Example =
      u"<fn name=\"greet\" params=\"name\"><echo>Hello, {$name}!</echo></fn>\n"
      u"<capture into=\"out\"><do>@greet('Ada')</do></capture>\n"
      u"<expect value=\"$out\" equals=\"'Hello, Ada!'\" />";
  builder.Element(std::move(capture), &TestPackage::Capture);

  // The failure type is passed in, so a failed @assert_response carries the type `Assertion`. This
  // call also registers the three helper commands ahead of @fail.
  TestHelpers::Register(builder, u"Assertion");

  Core::PackageBuilder::CommandOptions fail;
  fail.Help = u"Fails the test now.";
  fail.Result = u"null";
  fail.TakesMissing = true;
  // The `?` in `message?` makes it optional, so `@fail()` alone is allowed.
  builder.CommandWith(u"fail", &TestPackage::Fail, u"message?", fail);
  // One table serves four commands: the three registered by TestHelpers, and @fail. In the first
  // example the clock is fixed to the first day of 2027 while the function runs, so
  // `@today().year` is 2027 whatever the real date.
  builder.Examples({
      {u"@with_clock",
       u"<test name=\"knows the year\">\n"
       u"  <let name=\"year\" value=\"@with_clock('2027-01-01'->to_date(), fn() => "
       u"@today().year)\" "
       u"/>\n"
       u"  <expect value=\"$year\" equals=\"2027\" />\n"
       u"</test>"},
      {u"@with_environment",
       u"<test name=\"reads the region\">\n"
       u"  <let name=\"region\" value=\"@with_environment({ REGION: 'eu' }, fn() => "
       u"@env('REGION'))\" />\n"
       u"  <expect value=\"$region\" equals=\"'eu'\" />\n"
       u"</test>"},
      {u"@assert_response",
       u"<test name=\"answers with JSON\">\n"
       u"  <do>@assert_response(@fetch('http://localhost:8080/api/items'), 200, { "
       u"'Content-Type': 'application/json' })</do>\n"
       u"</test>"},
      {u"@fail",
       u"<for each=\"price\" in=\"$prices\">\n"
       u"  <if test=\"$price lt 0\"><do>@fail('A price is below zero: {$price}')</do></if>\n"
       u"</for>"},
  });

  Core::PackageBuilder::CommandOptions assert;
  assert.Help =
      u"Fails the test unless the condition is true. A failed comparison shows the value of each "
      u"side. message is what to say instead.";
  assert.Result = u"bool";
  builder.CommandWith(u"assert", &TestPackage::Assert, u"condition, message?", assert);
  // Comparisons are written as words, `eq` and `gt`, so no bare `<` or `>` stands inside the
  // markup.
  builder.Examples({{u"@assert",
                     u"<do>@assert(1 + 2 eq 3)</do>\n"
                     u"<do>@assert($items->count() gt 0, 'The cart is empty.')</do>"}});

  // An error in the other script comes back as data: `code` is 3 and `error` is set. That is why
  // the example checks `code` against 0 as well as the output.
  Core::PackageBuilder::CommandOptions run_script;
  run_script.Help =
      u"Runs another script on its own and returns what happened: { output, code, error }. "
      u"`output` is what it printed, `code` its exit code (3 when it stopped with an error) and "
      u"`error` the error, or null.";
  run_script.Result = u"map";
  builder.CommandWith(u"run_script", &TestPackage::RunScript, u"path, options?", run_script);
  // Handled by ScriptChecks rather than this class. The help text lists the field names a test may
  // read, so it has to change along with the handler's result.
  Core::PackageBuilder::CommandOptions check_script;
  check_script.Help =
      u"Checks another script as wendril check does, without running it, and returns its "
      u"problems: a list of { line, column, end_line, end_column, severity, code, message, "
      u"fixes }, in the order they appear. fixes lists the titles of the quick fixes the editor "
      u"offers, such as 'Quote as '1.2.3''. The path is relative to the test file. The script is "
      u"checked even when lint.exclude leaves it out, so mistakes kept on purpose for a test can "
      u"sit in an excluded folder.";
  check_script.Result = u"list";
  builder.CommandWith(u"check_script", &ScriptChecks::Check, u"path: string", check_script);
  // `$problems[0]` is the problem that appears first in the checked script, so the example counts
  // on that script having at least one.
  builder.Examples({
      {u"@run_script",
       u"<let name=\"run\" value=\"@run_script('../bin/greet.wendril', { args: ['Ada'], input: "
       u"'yes' })\" />\n"
       u"<expect value=\"$run.output\" contains=\"'Hello, Ada'\" />\n"
       u"<expect value=\"$run.code\" equals=\"0\" />"},
      {u"@check_script",
       u"<let name=\"problems\" value=\"@check_script('fixtures/broken.wendril')\" />\n"
       u"<expect value=\"$problems[0].message\" contains=\"'unknown'\" />"},
  });
}

}  // namespace Wendril::Testing
