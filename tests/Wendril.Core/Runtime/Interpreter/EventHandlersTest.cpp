// Event handlers run against a script's variables and a component record:
// statements, one value naming a function or method, and shorthand steps,
// with the exact errors of each refusal located in the script.
#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/EventHandlers.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/Names.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Convert/ScriptConverter.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

namespace Utf8 = Syntax::Utf8;

// A component record `this` with its fields copied into the scope, as the
// page runtime gives a handler; the handler text sits in a comment at the
// end, so errors point into the script.
constexpr const char16_t* kComponent =
    u"enum View { list, grid, table }\n"
    u"type Box {\n"
    u"  stock: int(min: 0) = 5\n"
    u"  title: string = 'untitled'\n"
    u"  done: bool = false\n"
    u"  view: View = 'list'\n"
    u"  tags: string[] = []\n"
    u"  fn save() {\n"
    u"    $saved += 1\n"
    u"  }\n"
    u"}\n"
    u"$this = Box(stock: 1)\n"
    u"$stock = 1\n"
    u"$title = 'changed'\n"
    u"$done = true\n"
    u"$view = 'table'\n"
    u"$tags = ['a']\n"
    u"$count = 3\n"
    u"$open = false\n"
    u"$mode = 'grid'\n"
    u"$saved = 0\n"
    u"$draft = 'b'\n"
    u"$event = { key: 'Enter', ctrl: false, alt: false, shift: false, meta: false }\n"
    u"fn bump(by = 1) {\n"
    u"  $count += $by\n"
    u"}\n";

// Runs event handlers against a small component script and compares either the variables they
// leave behind or the exact error. A Case names the handler, the variables to print and the
// expected text. Handle runs the script in a new interpreter, so no case sees another's changes,
// then runs the handler in the module's top scope and prints the variables through Show. The tests
// are tables of cases: shorthand steps that work, statements and single values, and handlers that
// are refused.
struct Case {
  const char* name;
  std::u16string handler;
  // Variables to show after the handler ran, or the error it raised.
  std::u16string show;
  // For a handler that runs, name=value pairs in the order of show, separated by spaces; for a
  // refused one, the full error with file, row and column.
  std::string expected;
  // Runs the handler as one of a window instead of a page. This changes the outcome: a bare $open
  // flips the value in a window and is an error on a page.
  bool window = false;
};

// Lists are written item by item with brackets, nested ones by recursion, and anything else by its
// ordinary text form, so ['a', 'b'] shows as [a, b].
std::string Show(const Value& value) {
  if (!value.IsList()) return Utf8::Encode(Values::ToStr(value));
  std::string out = "[";
  for (std::size_t i = 0; i < Values::ListCount(value); ++i)
    out += (i ? ", " : "") + Show(Values::ListAt(value, i));
  return out + "]";
}

// Returns the requested variables as text, or the error's text when the handler is refused. With
// an empty show and no error the result is an empty string, so a refusal that fails to happen
// can't match its expected message.
std::string Handle(const Case& c) {
  Syntax::ScriptConverter::Install();
  PackageRegistry::InstallFactories(&CorePackage::Factories());
  // The handler is in a comment, so running the module does not execute it, yet its characters
  // have a real place in the source for errors to point to.
  const std::u16string script = std::u16string(kComponent) + u"// " + c.handler + u"\n";
  // The offset of the handler's first character: the script's length less the handler and the
  // final line break. The component text fills 26 rows and "// " takes three columns, so a handler
  // starts at row 27, column 4.
  const std::int32_t at = static_cast<std::int32_t>(script.size() - c.handler.size() - 1);
  Interpreter interpreter(WendrilHost::Text());
  Module& module = interpreter.LoadText(script, u"/t/page.wendril");
  // The script runs before the handler, since that gives the variables their starting values and
  // defines bump.
  interpreter.Run(module);
  Scope& scope = *module.TopScope;
  try {
    // The offset goes along with the text, so that a position inside the handler is reported as a
    // position in the script.
    EventHandlers::RunHandler(interpreter, Syntax::DecodedText::Plain(c.handler, at), scope, module,
                              c.window);
  } catch (const WendrilException& error) {
    return Utf8::Encode(error.ToString());
  }
  std::string out;
  std::u16string_view names = c.show;
  while (!names.empty()) {
    // Takes the names off the front one at a time. Without a further space, find gives npos and
    // substr returns all that is left.
    const size_t space = names.find(u' ');
    const std::u16string_view name = names.substr(0, space);
    Value value;
    // The result of the lookup is ignored; a name the scope lacks is printed from an empty Value
    // instead of failing here.
    scope.TryGet(Names::Intern(name), value);
    out += (out.empty() ? "" : " ") + Utf8::Encode(name) + "=" + Show(value);
    names = space == std::u16string_view::npos ? u"" : names.substr(space + 1);
  }
  return out;
}

TEST(EventHandlers, ShorthandSteps) {
  // The results follow from the values in kComponent. $stock is 1, so taking 2 off would give -1
  // and is held at the field's minimum of 0, while $count has no minimum and goes from 3 to 1.
  // $mode is 'grid' and $view is 'table', the last of their choices, so cycle wraps to the first;
  // $title is not in the list and starts at the first as well. The event's key is Enter with ctrl
  // not held, which decides the three key cases.
  const Case cases[] = {
      {"increment", u"increment: $count", u"count", "count=4"},
      {"increment by", u"increment: $count, by: 5", u"count", "count=8"},
      {"decrement keeps the min", u"decrement: $stock, by: 2", u"stock", "stock=0"},
      {"decrement without a min", u"decrement: $count, by: 2", u"count", "count=1"},
      {"toggle", u"toggle: $open", u"open", "open=true"},
      {"set", u"set: $title, to: 'notes'", u"title", "title=notes"},
      {"add", u"add: $draft, to: $tags", u"tags", "tags=[a, b]"},
      {"remove", u"remove: 'a', from: $tags", u"tags", "tags=[]"},
      {"steps run left to right", u"increment: $count, set: $title, to: 'x', toggle: $open",
       u"count title open", "count=4 title=x open=true"},
      {"cycle through a list", u"cycle: $mode, through: ['list', 'grid']", u"mode", "mode=list"},
      {"cycle from outside the list", u"cycle: $title, through: ['list', 'grid']", u"title",
       "title=list"},
      {"cycle through the enum", u"cycle: $view", u"view", "view=list"},
      {"reset to the declared defaults", u"reset: [$title, $done]", u"title done",
       "title=untitled done=false"},
      {"call a function with arguments", u"call: $bump, with: [10]", u"count", "count=13"},
      {"call a function with one argument", u"call: $bump, with: 2", u"count", "count=5"},
      {"call a method of the component", u"call: $save", u"saved", "saved=1"},
      {"a key that fits", u"increment: $count, key: enter", u"count", "count=4"},
      {"a key that does not fit runs nothing", u"increment: $count, key: escape", u"count",
       "count=3"},
      {"a key with a modifier that is not held", u"increment: $count, key: [ctrl, enter]", u"count",
       "count=3"},
  };
  // The case's name is added to a mismatch, since the loop gives no other hint of which row
  // failed.
  for (const Case& c : cases) EXPECT_EQ(Handle(c), c.expected) << c.name;
}

TEST(EventHandlers, StatementsAndValues) {
  // A function or method named alone is called without arguments, so bump uses its default of 1
  // and $count becomes 4. The element written as a call sets $count in the same scope the handler
  // was given.
  const Case cases[] = {
      {"statements", u"$count = $count * 2; $title = 'y'", u"count title", "count=6 title=y"},
      {"a function by name", u"$bump", u"count", "count=4"},
      {"a method by name", u"$save", u"saved", "saved=1"},
      {"a window flips a bool", u"$open", u"open", "open=true", true},
      {"an element written as a call", u"let(name: \"count\", value: 9)", u"count", "count=9"},
  };
  for (const Case& c : cases) EXPECT_EQ(Handle(c), c.expected) << c.name;
}

TEST(EventHandlers, Refusals) {
  // Columns point at the part at fault, not at the start of the handler. In cycle: $mode, through:
  // 'list' the value begins 23 characters in, and 4 + 23 gives column 27; a misspelt shorthand is
  // reported at column 4, where the handler begins. Changing kComponent's number of rows would
  // shift the row in all of these messages.
  const Case cases[] = {
      {"a bare bool on a page", u"$open", u"",
       "page.wendril:27:5: Syntax: A handler's value is an action to run, and $open is a bool. "
       "Write toggle: $open to flip it."},
      {"one value that is no function", u"$count", u"",
       "page.wendril:27:5: Type: A handler that is one value calls a function, and $count is "
       "a number (3). Write statements instead, such as count = \u2026."},
      {"reset of a method call", u"reset: $title->upper()", u"",
       "page.wendril:27:11: Syntax: reset: takes a field, such as reset: $draft, or a list of "
       "them: reset: [$title, $done]."},
      {"reset without a default", u"reset: $count", u"",
       "page.wendril:27:11: Name: reset: puts a field back to the value it starts with, and "
       "$count has none here. Use set: $count, to: \u2026 instead."},
      {"cycle without an enum", u"cycle: $count", u"",
       "page.wendril:27:11: Type: cycle: goes through an enum's values, and $count is a "
       "number (3). Give the values with through: [...]."},
      {"through that is no list", u"cycle: $mode, through: 'list'", u"",
       "page.wendril:27:27: Type: through: takes a list of the values to go through: through: "
       "['list', 'grid']."},
      {"through an empty list", u"cycle: $mode, through: []", u"",
       "page.wendril:27:18: Value: through: needs at least one value."},
      {"a field of the wrong type", u"toggle: $count", u"",
       "page.wendril:27:12: Type: toggle: works on a bool field, and $count is a number (3). "
       "Flips a bool field: toggle: $open is open = not $open."},
      {"call of nothing", u"call: $nothing", u"",
       "page.wendril:27:10: Name: call: needs a function or one of the component's methods, and "
       "$nothing is not defined."},
      {"call of a value", u"call: 'x'", u"",
       "page.wendril:27:10: Type: call: needs a function or one of the component's methods."},
      {"a shorthand problem", u"togle: $open", u"",
       "page.wendril:27:4: Syntax: A handler has no 'togle:' shorthand. It takes toggle:, call:, "
       "increment:, decrement:, set:, add:, remove:, reset:, cycle:, save:, delete:, emit:, go: "
       "(with confirm:, key:, prevent, debounce:, throttle:, once, self, disable), a function to "
       "call, or statements."},
      {"an element call with an attribute it lacks", u"let(name: \"count\", colour: 9)", u"",
       "page.wendril:27:23: Syntax: let has no argument 'colour'. Its arguments are: name, value, "
       "type, const."},
      {"an element call with a flag that is no bool",
       u"let(name: \"n\", value: 1, const: \"maybe\")", u"",
       "page.wendril:27:37: Syntax: const=\"maybe\" should be true or false."},
      {"a modifier in a window", u"toggle: $open, prevent", u"",
       "page.wendril:27:19: Syntax: prevent: works on pages, where the browser runs it. A window "
       "handler takes actions only, such as toggle: or call:.",
       true},
  };
  for (const Case& c : cases) EXPECT_EQ(Handle(c), c.expected) << c.name;
}

}  // namespace
}  // namespace Wendril::Core
