// The checks a test makes: <expect> with its twelve checks, <expect_error>,
// @assert (which explains a false comparison by its sides) and @fail. A check
// that does not hold raises an "Assertion" error, shown as written.
#include <cmath>
#include <string>
#include <vector>

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/ElementRun.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/Names.h"
#include "Wendril.Core/Runtime/Interpreter/Plans.h"
#include "Wendril.Core/Runtime/Values/CompiledRegex.h"
#include "Wendril.Core/Runtime/Values/ErrorTypes.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Test/TestPackage.h"
#include "Wendril.Test/TestPackageParts.h"

namespace Wendril::Testing {
namespace {

using Core::ElementResult;
using Core::ElementRun;
using Core::Value;
using Core::WendrilException;
namespace Values = Core::Values;

// The fixed order of the checks: the order of every list that names them.
constexpr std::u16string_view kChecks[] = {u"equals",        u"not_equals", u"same", u"contains",
                                           u"not_contains",  u"matches",    u"type", u"count",
                                           u"count_at_most", u"close_to",   u"has",  u"throws"};

// What an <expect> fails with: its own message when it has one, at the attribute given.
WendrilException Failure(ElementRun& run, std::u16string_view attribute, std::u16string message) {
  // The <expect>'s own message is evaluated here, after a check has failed, so a passing check
  // doesn't run the expressions in it. An own message that comes out empty leaves the built one in
  // place.
  if (run.Attribute(u"message")) {
    std::u16string own = run.Text(u"message").value_or(u"");
    if (!own.empty()) message = std::move(own);
  }
  // An empty attribute name, or one the element doesn't carry, puts the error on the element as a
  // whole.
  const Core::AttributePlan* at = attribute.empty() ? nullptr : run.Attribute(attribute);
  return at ? run.FailAt(at, message, u"Assertion") : run.Fail(message, u"Assertion");
}

// Misuse of the element itself raises "Syntax" rather than "Assertion", and the element's own
// message attribute is not consulted. Like Failure, it returns the exception and leaves the throw
// to the caller.
WendrilException Usage(ElementRun& run, std::u16string_view attribute, std::u16string message) {
  const Core::AttributePlan* at = attribute.empty() ? nullptr : run.Attribute(attribute);
  return at ? run.FailAt(at, std::move(message), u"Syntax")
            : run.Fail(std::move(message), u"Syntax");
}

// Gives the attribute's source text, trimmed and not evaluated: value="$x" gives $x, which is how
// messages name the thing under test. An absent attribute gives empty text.
std::u16string Written(ElementRun& run, std::u16string_view attribute) {
  const Core::AttributePlan* at = run.Attribute(attribute);
  return at ? Parts::Trim(at->Text) : std::u16string();
}

// Error objects are named before Values::TypeOf is asked, so type="error" holds for an error value
// whatever TypeOf would call it.
std::u16string TypeName(const Value& value) {
  if (value.Object() && value.Object()->Kind() == Core::ValueKind::Error) return u"error";
  return Values::TypeOf(value);
}

std::u16string Number(double number) { return Values::FormatNumber(number); }

// Text is measured in UTF-16 units, so a character outside the basic plane counts as two. A map
// counts its entries, and other kinds of value have no size, which the count checks report as a
// failure.
std::optional<std::size_t> Size(const Value& value) {
  if (value.IsText()) return value.TextView().size();
  if (value.IsList()) return value.As<Core::ListObject>()->Count();
  if (value.IsMap()) return value.As<Core::MapObject>()->Count();
  return std::nullopt;
}

// Whether the value holds the looked-for item, text or key.
bool Contains(ElementRun& run, const Value& value, const Value& item, std::u16string_view check) {
  // List items are compared loosely, as equals compares, and the search stops at the first match.
  if (value.IsList()) {
    auto* list = value.As<Core::ListObject>();
    for (std::size_t i = 0, n = list->Count(); i < n; ++i) {
      if (Values::LooseEquals(list->At(i), item)) return true;
    }
    return false;
  }
  // The item is turned into text first, so the number 5 is found in 'a15'. An empty item is found
  // in every text.
  if (value.IsText()) {
    return value.TextView().find(Values::ToStr(item)) != std::u16string_view::npos;
  }
  // A map is searched by key; its values play no part.
  if (value.IsMap()) return value.As<Core::MapObject>()->Contains(Values::ToStr(item));
  // Thrown rather than returned as false, because not_contains negates the result: a number would
  // otherwise pass not_contains without having been searched.
  throw Failure(run, u"value",
                std::u16string(check) + u"=\"...\" checks a list, text or a map, but " +
                    Written(run, u"value") + u" is " + TestPackage::Show(value) + u".");
}

// The first key of `expected` that `actual` lacks or holds otherwise, as text.
std::optional<std::u16string> Missing(const Value& actual_value, const Value& expected,
                                      const std::u16string& path) {
  // Walks the expected map, so keys that only the actual map has are ignored. The path grows with
  // the depth: looking for { a: { b: 1 } } in { a: {} } gives "it has no 'a.b'". An empty path
  // stands for the value itself, worded as "it".
  const Value& actual = Values::Unwrap(actual_value);
  if (!actual.IsMap()) {
    return (path.empty() ? u"it" : u"'" + path + u"'") + u" is " + TestPackage::Show(actual) +
           u", not a map";
  }
  auto* map = actual.As<Core::MapObject>();
  for (const auto& entry : expected.As<Core::MapObject>()->Snapshot()) {
    const std::u16string key(entry.Key.TextView());
    const std::u16string at = path.empty() ? key : path + u"." + key;
    Value found;
    if (!map->TryGet(key, found)) return u"it has no '" + at + u"'";
    const Value& want = Values::Unwrap(entry.Item);
    // A nested map is again matched by the keys it names, whereas a list or plain value has to
    // equal the found one as a whole.
    if (want.IsMap()) {
      if (auto problem = Missing(found, want, at)) return problem;
    } else if (!Values::LooseEquals(found, entry.Item)) {
      return u"'" + at + u"' is " + TestPackage::Show(found) + u", not " +
             TestPackage::Show(entry.Item);
    }
  }
  return std::nullopt;
}

// The line that names the first difference after a failed equals, or empty text.
std::u16string Difference(const Value& actual, const Value& expected) {
  // Walks to the longer of the two lengths so that a surplus on either side is found. Positions
  // count from 0: actual [1, 2] against expected [1, 2, 3] has equal items 0 and 1, then at i = 2
  // reports "It is missing item 2: 3".
  if (actual.IsList() && expected.IsList()) {
    auto* a = actual.As<Core::ListObject>();
    auto* e = expected.As<Core::ListObject>();
    const std::size_t n = std::max(a->Count(), e->Count());
    for (std::size_t i = 0; i < n; ++i) {
      const std::u16string index = Number(static_cast<double>(i));
      // Both length tests have to come before the comparison below, which reads the two lists at
      // the same index.
      if (i >= a->Count()) {
        return u"\n  It is missing item " + index + u": " + TestPackage::Show(e->At(i));
      }
      if (i >= e->Count()) {
        return u"\n  It has an extra item " + index + u": " + TestPackage::Show(a->At(i));
      }
      if (!Values::LooseEquals(a->At(i), e->At(i))) {
        return u"\n  Item " + index + u" is " + TestPackage::Show(a->At(i)) + u", not " +
               TestPackage::Show(e->At(i));
      }
    }
    return u"";
  }
  if (actual.IsMap() && expected.IsMap()) {
    auto* a = actual.As<Core::MapObject>();
    auto* e = expected.As<Core::MapObject>();
    // Expected keys are checked first, so a missing or different value is reported ahead of an
    // extra key.
    for (const auto& entry : e->Snapshot()) {
      const std::u16string key(entry.Key.TextView());
      Value found;
      if (!a->TryGet(key, found)) {
        return u"\n  It has no '" + key + u"' (expected " + TestPackage::Show(entry.Item) + u")";
      }
      if (!Values::LooseEquals(found, entry.Item)) {
        return u"\n  '" + key + u"' is " + TestPackage::Show(found) + u", not " +
               TestPackage::Show(entry.Item);
      }
    }
    for (const auto& entry : a->Snapshot()) {
      if (!e->Contains(entry.Key.TextView())) {
        return u"\n  It has an extra '" + std::u16string(entry.Key.TextView()) + u"': " +
               TestPackage::Show(entry.Item);
      }
    }
  }
  // Other kinds of value need no extra line, since the message of equals already shows both sides.
  return u"";
}

// Whether an error stops at a check that looks for errors: a stop never does, and an
// "Assertion" only when that is the type looked for.
bool Catchable(const WendrilException& error, std::u16string_view type) {
  // The type looked for may be in any letter case. When it is empty, as in an <expect_error>
  // without a type, a failed assertion in the body passes through and fails the test with its own
  // message.
  if (error.Type() == u"Cancelled") return false;
  if (error.Type() == u"Assertion") return Syntax::TextCase::EqualsIgnoringCase(type, u"Assertion");
  return true;
}

// Evaluates the value itself, unlike the other checks, because the error has to arise inside this
// try. The type is taken as written and not evaluated.
void ExpectThrows(ElementRun& run) {
  const std::u16string type = Written(run, u"throws");
  const std::u16string v = Written(run, u"value");
  const std::u16string expected =
      u"Expected " + v + u" to throw " + TestPackage::Article(type) + u" " + type + u" error, ";
  Value value;
  try {
    value = run.Eval(u"value");
  } catch (const WendrilException& error) {
    // This test has to come before the type comparison: a stop or a nested failed assertion must
    // keep travelling up instead of being reworded as the wrong type of error.
    if (!Catchable(error, type)) throw;
    if (Core::ErrorTypes::Matches(error, type)) return;
    throw Failure(run, u"throws",
                  expected + u"but it threw " + error.Type() + u": " + error.Message());
  }
  // Reached when the value was evaluated without an error. The throw stands outside the try, so
  // the handler above can't take this failure for one that the value raised.
  throw Failure(run, u"value", expected + u"but it was " + TestPackage::Show(value) + u".");
}

// Decides one check against a value that is already evaluated, returning when it holds and
// throwing when it doesn't. Expect passes a name from kChecks other than throws, so whatever
// matches no branch below is has.
void Check(ElementRun& run, std::u16string_view check, const Value& actual) {
  const std::u16string v = Written(run, u"value");
  const std::u16string a = TestPackage::Show(actual);
  const std::u16string w = u"but it was " + a;
  auto fail = [&](std::u16string message) { return Failure(run, u"value", std::move(message)); };
  if (check == u"type") {
    // The type is a bare name and is read as written; the remaining checks evaluate their
    // attribute.
    const std::u16string type = Written(run, u"type");
    const std::u16string actual_type = TypeName(actual);
    if (Syntax::TextCase::EqualsIgnoringCase(actual_type, type)) return;
    throw fail(u"Expected " + v + u" to be a " + type + u", but it was " + a + u", a " +
               actual_type + u".");
  }
  if (check == u"matches") {
    // The pattern is compiled before the value is looked at, so an invalid one is reported as
    // misuse even when the value isn't text.
    const std::u16string pattern = Values::ToStr(run.Eval(u"matches"));
    Core::CompiledRegex::CompileError error;
    auto regex = Core::CompiledRegex::Compile(pattern, 0, error);
    if (!regex) {
      throw Usage(run, u"matches",
                  u"matches=\"...\" isn't a valid regular expression: " + error.Message);
    }
    // A value that isn't text fails the check; it is not converted to text first.
    if (actual.IsText() && regex->IsMatch(actual.TextView())) return;
    throw fail(u"Expected " + v + u" to match /" + pattern + u"/, " + w + u".");
  }
  const std::u16string label = u"<expect " + std::u16string(check) + u">";
  if (check == u"count" || check == u"count_at_most") {
    const double number = Values::ToNumber(run.Eval(check), label);
    const std::u16string shown = Number(number);
    std::optional<std::size_t> size = Size(actual);
    if (!size)
      throw fail(u"Expected " + v + u" to have " + shown + u" items, " + w +
                 u", which has no count.");
    const double have = static_cast<double>(*size);
    // Sizes are compared as doubles. A fractional count can therefore not equal a size, while
    // count_at_most="2.5" holds for 2 items and fails for 3.
    if (check == u"count" ? have == number : have <= number) return;
    const std::u16string unit = actual.IsText() ? u"characters" : u"items";
    throw fail(u"Expected " + v + u" to have " + (check == u"count" ? u"" : u"at most ") + shown +
               u" " + unit + u", but it has " + Number(have) + u": " + a + u".");
  }
  if (check == u"close_to") {
    const double target = Values::ToNumber(run.Eval(u"close_to"), label);
    // Without a within, the margin still absorbs rounding: 0.1 + 0.2 differs from 0.3 by far less
    // than this.
    double tolerance = 0.000000001;
    if (run.Attribute(u"within")) {
      // The sign is dropped, so within="-0.01" means the same as within="0.01".
      tolerance = std::fabs(Values::ToNumber(run.Eval(u"within"), u"<expect within>"));
    }
    const Value& plain = Values::Unwrap(actual);
    if (!plain.IsNumber()) {
      throw fail(u"Expected " + v + u" to be a number close to " + Number(target) + u", " + w +
                 u".");
    }
    const double distance = std::fabs(plain.AsNumber() - target);
    // The limit itself passes. A distance that is not a number, as between two equal infinities,
    // fails this comparison and ends in the failure below.
    if (distance <= tolerance) return;
    throw fail(u"Expected " + v + u" to be within " + Number(tolerance) + u" of " + Number(target) +
               u", " + w + u", which is " + Number(distance) + u" away.");
  }
  // The six checks from here on share one evaluated attribute. It is evaluated a single time,
  // after the special cases above, which read theirs in their own way.
  const Value expected = run.Eval(check);
  const std::u16string e = TestPackage::Show(expected);
  if (check == u"equals") {
    if (Values::LooseEquals(actual, expected)) return;
    throw fail(u"Expected " + v + u" to equal " + e + u", " + w + u"." +
               Difference(actual, expected));
  }
  if (check == u"not_equals") {
    if (!Values::LooseEquals(actual, expected)) return;
    throw fail(u"Expected " + v + u" not to equal " + e + u".");
  }
  if (check == u"same") {
    // Strict equality is used here, and the message adds both type names because values of
    // different types can print alike.
    if (Values::StrictEquals(actual, expected)) return;
    throw fail(u"Expected " + v + u" to be " + e + u" (" + TypeName(expected) + u"), " + w + u" (" +
               TypeName(actual) + u").");
  }
  if (check == u"contains") {
    if (Contains(run, actual, expected, check)) return;
    throw fail(u"Expected " + v + u" to contain " + e + u", " + w + u".");
  }
  if (check == u"not_contains") {
    if (!Contains(run, actual, expected, check)) return;
    throw fail(u"Expected " + v + u" not to contain " + e + u", " + w + u".");
  }
  // has
  const Value& want = Values::Unwrap(expected);
  // The has attribute must itself be a map, since Missing reads it as one without checking.
  if (!want.IsMap()) {
    throw Usage(run, u"has",
                u"has=\"...\" takes a map of the keys and values to look for, such as "
                u"has=\"{ status: 'paid' }\".");
  }
  const Value& plain = Values::Unwrap(actual);
  // A list is checked item by item, and the first item that falls short is reported by its
  // position from 0. An empty list passes, as there is no item to fail.
  if (plain.IsList()) {
    auto* list = plain.As<Core::ListObject>();
    for (std::size_t i = 0, n = list->Count(); i < n; ++i) {
      if (auto problem = Missing(list->At(i), want, u"")) {
        throw fail(u"Expected every item of " + v + u" to have " + e + u", but item " +
                   Number(static_cast<double>(i)) + u" doesn't: " + *problem + u".");
      }
    }
    return;
  }
  // For a single value, Missing also covers the case where it isn't a map, with the problem worded
  // as "it is ..., not a map".
  if (auto problem = Missing(plain, want, u"")) {
    throw fail(u"Expected " + v + u" to have " + e + u", " + w + u": " + *problem + u".");
  }
}

}  // namespace

// Settles that the element has exactly one check, and no stray within, before it evaluates the
// value. A misused <expect> therefore raises its error without running the value's expression.
ElementResult TestPackage::Expect(ElementRun& run) {
  std::vector<std::u16string_view> present;
  for (std::u16string_view check : kChecks) {
    if (run.Attribute(check)) present.push_back(check);
  }
  if (present.empty()) {
    std::u16string names;
    for (std::u16string_view check : kChecks) {
      if (!names.empty()) names.append(u", ");
      names.append(check);
    }
    throw Usage(run, u"",
                u"<expect> needs one check, such as equals=\"5\". Checks: " + names + u".");
  }
  if (present.size() > 1) {
    std::u16string names;
    for (std::u16string_view check : present) {
      if (!names.empty()) names.append(u" and ");
      names.append(check);
    }
    // The second name is second in the order of kChecks, not in the order written: type="int"
    // equals="5" is reported at type.
    throw Usage(run, present[1],
                u"<expect> takes one check, but has " + names + u". Write one <expect> for each.");
  }
  if (run.Attribute(u"within") && present[0] != u"close_to") {
    throw Usage(run, u"within",
                u"within=\"...\" goes with close_to=\"...\": <expect value=\"$x\" "
                u"close_to=\"0.3\" within=\"0.01\" />.");
  }
  // Must be split off before the value is evaluated below, where an error would leave the method
  // instead of being examined.
  if (present[0] == u"throws") {
    ExpectThrows(run);
    return {};
  }
  Check(run, present[0], run.Eval(u"value"));
  return {};
}

// Runs the body and requires it to fail, then narrows the error down by type and by message. Both
// type and as are read as written, while contains is evaluated before the body runs, so what the
// body does can't alter it.
ElementResult TestPackage::ExpectError(ElementRun& run) {
  const std::u16string type = Written(run, u"type");
  std::optional<std::u16string> contains;
  if (run.Attribute(u"contains")) contains = run.Text(u"contains");
  std::optional<std::u16string> as;
  if (const Core::AttributePlan* at = run.Attribute(u"as")) as = Parts::Trim(at->Text);
  const std::u16string described =
      type.empty() ? u"an error" : Article(type) + u" " + type + u" error";
  // The error is copied out of the handler so that the checks below run after the try and raise
  // their own failures from there.
  std::optional<WendrilException> caught;
  try {
    // The body gets a child scope of the element's scope. The name given in as is declared in the
    // outer one, so it outlives the body.
    Core::ScopeRef scope = Core::Scope::Child(&run.In);
    run.Owner.ExecuteNodes(run.Element.Children, *scope, run.From, true);
  } catch (const WendrilException& error) {
    if (!Catchable(error, type)) throw;
    caught = error;
  }
  if (!caught) {
    throw run.Fail(u"Expected " + described + u", but the body ran without one.", u"Assertion");
  }
  if (!type.empty() && !Core::ErrorTypes::Matches(*caught, type)) {
    throw run.Fail(
        u"Expected " + described + u", but got " + caught->Type() + u": " + caught->Message(),
        u"Assertion");
  }
  // The search is case-sensitive and takes any part of the message; an empty contains is no
  // condition at all.
  if (contains && !contains->empty() && caught->Message().find(*contains) == std::u16string::npos) {
    throw run.Fail(u"Expected the error message to contain '" + *contains + u"', but it was: " +
                       caught->Message(),
                   u"Assertion");
  }
  // Declared last, so the name comes into being only when the error has met every condition.
  if (as && !as->empty()) run.In.Declare(Core::Names::Intern(*as), caught->ToValue());
  return {};
}

// A missing condition fails just as a false one does. A message that is null or unset counts as
// not given, and the explanation is then built, a cost that a passing assertion doesn't pay.
Value TestPackage::Assert(Core::CallContext& context) {
  const Value* condition = context.Argument(0, u"condition");
  if (condition && Values::Truthy(*condition)) return Value::Boolean(true);
  const Value* message = context.Argument(1, u"message");
  std::u16string text = message && !message->IsNull() && !message->IsUnset()
                            ? Values::ToStr(*message)
                            : ExplainFalse(context);
  throw WendrilException(std::move(text), u"Assertion");
}

// Explains from the call's expression plan: it picks the parts worth showing and evaluates them in
// the caller's scope. For $a < 3 with $a at 7 the text is "Expected $a < 3 to be true." followed
// by "$a is 7"; the constant 3 gets no line.
std::u16string TestPackage::ExplainFalse(Core::CallContext& context) {
  const Value* condition = context.Argument(0, u"condition");
  const Core::ExprPlan* site = context.Site;
  const Core::ExprPlan* argument = nullptr;
  // A condition passed by name is not looked up in the plan, and takes the plain wording below.
  if (site && !site->Arguments.empty() && !site->Arguments[0].Name) {
    argument = site->Arguments[0].Value;
  }
  if (!argument || argument->Source.empty() || !context.CallScope) {
    return u"@assert() got " + Show(condition ? *condition : Value()) + u", which isn't true.";
  }
  std::u16string text = u"Expected " + Parts::Trim(argument->Source) + u" to be true.";
  std::vector<const Core::ExprPlan*> operands;
  switch (argument->Op) {
    case Core::ExprOp::Binary:
      // Relies on the declaration order of BinOp: the operators from Less to In are explained by
      // their two sides. Other binary operators, which yield one value, are shown whole.
      if (argument->Binary >= Core::BinOp::Less && argument->Binary <= Core::BinOp::In) {
        operands = {argument->A, argument->B};
      } else {
        operands = {argument};
      }
      break;
    case Core::ExprOp::Chain:
      operands = argument->Items;
      break;
    case Core::ExprOp::Not:
    case Core::ExprOp::Negate:
    case Core::ExprOp::Plus:
      operands = {argument->A};
      break;
    // Both sides are shown, whichever of them settled the result.
    case Core::ExprOp::And:
    case Core::ExprOp::Or:
      operands = {argument->A, argument->B};
      break;
    default:
      operands = {argument};
      break;
  }
  for (const Core::ExprPlan* operand : operands) {
    if (!operand || operand->Op == Core::ExprOp::Constant) continue;
    const std::u16string source = Parts::Trim(operand->Source);
    // Operands are evaluated again here, after the condition came out false. One that raises an
    // error adds a line saying so, and the remaining operands are still shown.
    try {
      Value value = context.Owner.Evaluate(*operand, *context.CallScope,
                                           Core::EvalContext{context.CallModule});
      text.append(u"\n  " + source + u" is " + Show(value));
    } catch (const WendrilException& error) {
      text.append(u"\n  " + source + u" fails: " + error.Message());
    }
  }
  return text;
}

Value TestPackage::Fail(Core::CallContext& context) {
  const Value* message = context.Argument(0, u"message");
  // The lowest bit of Omitted belongs to the first argument. Unlike in @assert, a null message is
  // not treated as missing and goes through ToStr.
  if (!message || message->IsUnset() || (context.Omitted & 1)) {
    throw WendrilException(u"@fail() was called.", u"Assertion");
  }
  throw WendrilException(Values::ToStr(*message), u"Assertion");
}

}  // namespace Wendril::Testing
