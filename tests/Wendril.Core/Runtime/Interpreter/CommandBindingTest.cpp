// How a command's written arguments bind to its parameter text: whole numbers, words of a word
// union, one-of groups, overloads, commands that keep bare words, and bare lists. Each case
// runs one line of the code form against a package of trial commands that echo what they got.
#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/CorePackage/MethodSupport.h"
#include "Wendril.Core/Runtime/Interpreter/ArgumentBinder.h"
#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Convert/ScriptConverter.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

// The positions as the handler sees them ("-" for one left out), then the named leftovers.
Value Show(CallContext& call) {
  std::u16string out;
  // Positional ends at the last position that was given. @t.pick(DESC) shows one position although
  // pick declares two, while @t.pick(last) shows "-" for order because the flag after it is
  // filled.
  for (std::size_t i = 0; i < call.Positional.size(); ++i) {
    if (i) out += u"|";
    // Bit i of Omitted marks position i as left out, lowest bit first. For @t.box(1, depth: 3) bit
    // 1 is set, so the middle position shows "-". The i < 64 test must come before the shift,
    // because shifting by a value's full width or more is undefined behavior.
    const bool omitted = i < 64 && (call.Omitted >> i & 1U) != 0;
    out += omitted ? u"-" : Values::Describe(call.Positional[i]);
  }
  if (call.Named) {
    // Leftovers use ToStr and positions use Describe, so the two can't be confused in the output:
    // a leftover prints as key7=7, a position as "a number (7)".
    for (const auto& [name, value] : *call.Named) out += u" " + name + u"=" + Values::ToStr(value);
  }
  return Value::Text(out);
}

Value ShowMethod(const Value& /*receiver*/, CallContext& call) { return Show(call); }

// The whole number a handler reads, in the 32-bit range handlers take.
Value Whole(CallContext& call) { return Value::Number(Methods::Int(call, 0, u"n")); }

// Most commands here share the handler Show and differ in their parameter text, so a difference in
// the printed line comes from binding and not from the handler. Changing a parameter text also
// changes the names and lists quoted in the expected error messages.
class TrialCommands final : public WendrilPackage {
 public:
  TrialCommands() : WendrilPackage(u"Wendril.Trial", u"Commands that show their arguments.") {}

 protected:
  void Register(PackageBuilder& builder) override {
    // count and whole declare the same parameter but read it differently: count shows the bound
    // value, while whole passes it through Methods::Int, which is where the 32-bit range is
    // enforced.
    builder.CommandWith(u"count", Show, u"n: int");
    builder.CommandWith(u"whole", Whole, u"n: int");
    builder.CommandWith(u"pick", Show, u"order?: asc|desc, last?: bool");
    // Each alternative has a position of its own: row 0, rows 1, column 2, columns 3. The first
    // group ends in "?" and may be left out; the second has no "?", so a call that names neither
    // column nor columns is refused.
    builder.CommandWith(u"cells", Show,
                        u"(row: number | rows: bool)?, (column: number | columns: bool)");
    builder.CommandWith(u"shape", Show, u"width: number, height: number",
                        {.Overload = u"size: string",
                         .Help = {},
                         .Result = {},
                         .KeepsWords = false,
                         .TakesMissing = false});
    builder.CommandWith(
        u"fields", Show, u"names...",
        {.Overload = {}, .Help = {}, .Result = {}, .KeepsWords = true, .TakesMissing = false});
    builder.CommandWith(u"kinds", Show, u"names: type");
    // The whole parameter text is a function shape, so the argument is taken by its place and a
    // call that writes fn: is refused.
    builder.CommandWith(u"call_back", Show, u"fn(item, index?)");
    builder.CommandWith(u"box", Show, u"width: number, height?: number, depth?: number");
    // A named argument that matches no parameter is accepted here and reaches the handler through
    // Named, unlike in box, which has no rest parameter and refuses unknown names.
    builder.CommandWith(u"gather", Show, u"first, rest...");
    builder.CommandWith(u"site", Show, u"host: domain, tag?: slug");
    builder.CommandWith(u"mention", Show, u"who: handle");
    builder.CommandWith(u"any_of", Show, u"value");
    // KeepsWords is set on the definition that Method returns. The cells method has the same
    // parameter text without the mark, so the two differ in nothing but how they treat bare words.
    builder.Method(u"map", u"columns", ShowMethod, u"names...").KeepsWords = true;
    builder.Method(u"map", u"cells", ShowMethod, u"names...");
  }
};

// InstallFactories receives the address of this list, so it is a function-local static: built once
// on first use and alive until the program ends.
const std::vector<PackageRegistry::Entry>& Entries() {
  static const std::vector<PackageRegistry::Entry> entries = [] {
    std::vector<PackageRegistry::Entry> list = CorePackage::Factories();
    list.push_back({u"Wendril.Trial", [] {
                      return std::unique_ptr<WendrilPackage>(std::make_unique<TrialCommands>());
                    }});
    return list;
  }();
  return entries;
}

// Runs `source` as the file `path`: what it printed, or that and the error it stopped with.
std::string RunSource(const std::u16string& source, const std::u16string& path) {
  // Both installs are repeated on every run, so a case doesn't rely on an earlier test having made
  // them.
  Syntax::ScriptConverter::Install();
  PackageRegistry::InstallFactories(&Entries());
  auto host = WendrilHost::Text();
  Interpreter interpreter(host);
  try {
    interpreter.Run(interpreter.LoadText(source, path));
  } catch (const WendrilException& error) {
    // Output printed before the error is kept in front of its text. This path returns as it is;
    // the newline is trimmed only after a run that succeeds.
    return Syntax::Utf8::Encode(host->OutText() + error.ToString());
  }
  std::string out = Syntax::Utf8::Encode(host->OutText());
  // Just one newline is removed, the one that ends the last echo. Blank lines the script printed
  // on purpose stay visible to the comparison.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string RunScript(const std::u16string& line) {
  return RunSource(u"import Wendril.Trial as t\necho " + line, u"/t/case.wendril");
}

// The same line in the markup form, echoed from a template.
std::string RunMarkup(const std::u16string& line) {
  return RunSource(u"<wendril>\n<import package=\"Wendril.Trial\" as=\"t\" />\n<echo>{ " + line +
                       u" }</echo>\n</wendril>",
                   u"/t/case.wd.xml");
}

struct Case {
  const char16_t* Line;
  const char* Printed;
};

void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases)
    EXPECT_EQ(RunScript(c.Line), c.Printed) << Syntax::Utf8::Encode(c.Line);
}

// An int parameter turns the text '4' into a number and drops the fraction of 1.5. Text that is no
// number fails during binding and is reported at the argument, column 15. The range error comes
// from the handler and is reported at the command, column 6.
TEST(CommandBinding, WholeNumbers) {
  Check({
      {u"@t.count(3)", "a number (3)"},
      {u"@t.count('4')", "a number (4)"},
      {u"@t.count(n: 5)", "a number (5)"},
      {u"@t.count(1.5)", "a number (1)"},
      {u"@t.count('many')",
       "case.wendril:2:15: Type: The 'n' argument needs a number, but 'many' is text."},
      {u"@t.whole(2147483647)", "2147483647"},
      {u"@t.whole(3000000000)",
       "case.wendril:2:6: Argument: Argument 1 of @whole() is too large: it must be a whole number "
       "between -2147483648 and 2147483647, but got 3000000000."},
      {u"@t.whole(-2147483649)",
       "case.wendril:2:6: Argument: Argument 1 of @whole() is too large: it must be a whole number "
       "between -2147483648 and 2147483647, but got -2147483649."},
  });
}

// A union word matches in any letter case and arrives as the union spells it, so DESC gives
// 'desc'. A word outside the union can still name a bool parameter: last gives true and not last
// gives false. A near miss such as dsc gets a suggestion, while up just gets the list of words.
TEST(CommandBinding, WordsAndFlags) {
  Check({
      {u"@t.pick(DESC)", "the string 'desc'"},
      {u"@t.pick(desc, last)", "the string 'desc'|a bool (true)"},
      {u"@t.pick(last)", "-|a bool (true)"},
      {u"@t.pick(not last)", "-|a bool (false)"},
      {u"@t.pick(order: Asc)", "the string 'asc'"},
      {u"@t.pick(dsc)",
       "case.wendril:2:14: Argument: 'dsc' isn't a valid order for @pick(). Did you mean asc? "
       "Use asc or desc."},
      {u"@t.pick(order: up)",
       "case.wendril:2:21: Argument: 'up' isn't a valid order for @pick(). Use asc or desc."},
      {u"@t.pick(last, last: false)",
       "case.wendril:2:26: Argument: @pick() was given 'last' twice."},
      {u"@t.pick(asc, not lst)",
       "case.wendril:2:19: Name: @pick() has no flag 'lst'. Did you mean last? Its parameters are: "
       "order, last."},
  });
}

// A bare rows sets its own position to true and leaves row as "-". The form not row gives false to
// a number parameter, so it fails on type before the rule against using both is reached. A plain 1
// is refused because members of a group are taken by name.
TEST(CommandBinding, OneOfGroups) {
  Check({
      {u"@t.cells(row: 1, column: 2)", "a number (1)|-|a number (2)"},
      {u"@t.cells(rows, columns)", "-|a bool (true)|-|a bool (true)"},
      {u"@t.cells(rows, not row, columns)",
       "case.wendril:2:15: Type: The 'row' argument needs a number, but this is true or false."},
      {u"@t.cells(row: 1, rows, column: 1)",
       "case.wendril:2:6: Argument: @cells() takes row: or rows:, not both."},
      {u"@t.cells(row: 1)", "case.wendril:2:6: Argument: @cells() needs column: or columns:."},
      {u"@t.cells(1, column: 2)",
       "case.wendril:2:15: Argument: @cells() takes 'row' by name, as one of a group: write row: "
       "and the value."},
  });
}

// The name size selects the second signature. Without a matching name the first signature decides:
// 'big' is checked as width and fails, and the error for depth lists width and height but not
// size.
TEST(CommandBinding, Overloads) {
  Check({
      {u"@t.shape(1, 2)", "a number (1)|a number (2)"},
      {u"@t.shape(size: 'big')", "the string 'big'"},
      {u"@t.shape('big')",
       "case.wendril:2:15: Type: The 'width' argument needs a number, but 'big' is text."},
      {u"@t.shape(depth: 1)",
       "case.wendril:2:22: Argument: @shape() has no parameter named 'depth'. Its parameters are: "
       "width, height."},
      {u"@t.shape(width: 1)", "case.wendril:2:6: Argument: @shape() needs a value for 'height'."},
  });
}

// A bracketed list fills one position, and a command that keeps words also keeps those inside the
// list. Where words aren't kept, the error names the first unknown one, here 'one'.
TEST(CommandBinding, KeptWordsAndBareLists) {
  Check({
      {u"@t.fields(id, name)", "the string 'id'|the string 'name'"},
      {u"@t.fields([id, name], 'x')", "a list (id, name)|the string 'x'"},
      {u"@t.kinds([Row, int])", "a list (Row, int)"},
      {u"@t.call_back(fn: fn(x) => $x)",
       "case.wendril:2:23: Argument: @call_back() takes its function in its place, not by name: "
       "write @call_back(fn(item) => ...)."},
      {u"@t.count([one, two])",
       "case.wendril:2:6: Name: Unknown name 'one' in @count(). Variables start with $ ($one), "
       "text needs quotes ('one')."},
  });
}

// A method marked to keep words takes them as a command does; an unmarked one refuses them.
TEST(CommandBinding, MethodsThatKeepWords) {
  Check({
      {u"{}->columns(id, name)", "the string 'id'|the string 'name'"},
      {u"{}->columns([id, 'name'], key)", "a list (id, name)|the string 'key'"},
      {u"{}->columns('id', 2)", "the string 'id'|a number (2)"},
      {u"{}->cells(id)",
       "case.wendril:2:16: Name: Unknown name 'id' in ->cells(). Variables start with $ ($id), "
       "text needs quotes ('id')."},
  });
}

// Dotted names, compound words and `@name` without brackets are words as written: a parameter
// that reads raw text takes them, and anything else words what they are not.
TEST(CommandBinding, DottedCompoundAndAtWords) {
  // What a bare word becomes depends on the parameter that reads it. The slug tag takes dark-blue
  // as one word, while the untyped value of any_of refuses it; the slug also refuses @ann, which
  // the handle parameter accepts. Errors point at the word itself: @ann in @t.site(a.b, @ann)
  // starts 13 characters after column 6, at 19.
  Check({
      {u"@t.site(example.com)", "the string 'example.com'"},
      {u"@t.site(host: shop.example.org)", "the string 'shop.example.org'"},
      {u"@t.site(example.com, dark-blue)", "the string 'example.com'|the string 'dark-blue'"},
      {u"@t.site(example.com, tag: item-2)", "the string 'example.com'|the string 'item-2'"},
      {u"@t.site(a.b, @ann)",
       "case.wendril:2:19: Name: Unknown name '@ann' in @site(). Variables start with $ ($@ann), "
       "text needs quotes ('@ann'), and a bare word must be one of its parameters (host, tag) "
       "used as a flag."},
      {u"@t.mention(@ann)", "the string '@ann'"},
      {u"@t.mention(who: @bo.b)", "the string '@bo.b'"},
      // A name that resolves is the function, not a word.
      {u"@t.mention(@t.site)", "a function"},
      {u"@t.any_of(foo.bar)",
       "case.wendril:2:16: Name: Unknown name 'foo.bar' in @any_of(). Variables start with $ "
       "($foo.bar), text needs quotes ('foo.bar'), and a bare word must be one of its parameters "
       "(value) used as a flag."},
      {u"@t.any_of(dark-blue)",
       "case.wendril:2:16: Name: Unknown name 'dark-blue' in @any_of(). Variables start with $ "
       "($dark-blue), text needs quotes ('dark-blue'), and a bare word must be one of its "
       "parameters (value) used as a flag."},
      {u"@t.any_of(@nobody)",
       "case.wendril:2:16: Name: Unknown name '@nobody' in @any_of(). Variables start with $ "
       "($@nobody), text needs quotes ('@nobody'), and a bare word must be one of its parameters "
       "(value) used as a flag."},
      // Numbers are arithmetic, and an amount with its decimals is money.
      {u"@t.any_of(2-1)", "a number (1)"},
      {u"@t.any_of(GBP9.50)", "a money (GBP 9.50)"},
  });
}

// The messages must match those of the code form apart from file name and position, so both forms
// have to hand the binder the same words.
TEST(CommandBinding, DottedCompoundAndAtWordsInMarkup) {
  const std::vector<Case> cases = {
      {u"@t.site(example.com, tag: dark-blue)", "the string 'example.com'|the string 'dark-blue'"},
      {u"@t.mention(@ann)", "the string '@ann'"},
      {u"@t.any_of(foo.bar)",
       "case.wd.xml:3:19: Name: Unknown name 'foo.bar' in @any_of(). Variables start with $ "
       "($foo.bar), text needs quotes ('foo.bar'), and a bare word must be one of its parameters "
       "(value) used as a flag."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunMarkup(c.Line), c.Printed) << Syntax::Utf8::Encode(c.Line);
  }
}

// Values land in declared order, whatever order the call names them in. A gap before a later value
// shows as "-", as with height when only depth is named, but a missing width is an error because
// width isn't optional. Naming width after giving it by position counts as giving it twice.
TEST(CommandBinding, NamedValuesInAnyOrder) {
  Check({
      {u"@t.box(height: 2, width: 1)", "a number (1)|a number (2)"},
      {u"@t.box(width: 1, height: 2)", "a number (1)|a number (2)"},
      {u"@t.box(1, depth: 3)", "a number (1)|-|a number (3)"},
      {u"@t.box(depth: 3)", "case.wendril:2:6: Argument: @box() needs a value for 'width'."},
      {u"@t.box(1, width: 2)",
       "case.wendril:2:23: Argument: @box() was given 'width' twice: as argument 1 and by name."},
      {u"@t.box(1, size: 2)",
       "case.wendril:2:22: Argument: @box() has no parameter named 'size'. Its parameters are: "
       "width, height, depth."},
  });
}

// Each shape of call a command meets is kept once, up to a bound: past it calls still bind,
// the full way.
TEST(CommandBinding, CallShapesKeptUpToTheirBound) {
  // Each line uses a different leftover name, key0 to key69, so the 70 calls have 70 distinct
  // shapes, six more than the bound of 64 checked at the end.
  std::u16string lines;
  for (int i = 0; i < 70; ++i) {
    const std::u16string n = Syntax::Utf8::Decode(std::to_string(i));
    lines += u"echo @t.gather(" + n + u", key" + n + u": " + n + u")\n";
  }
  std::string expected;
  for (int i = 0; i < 70; ++i) {
    // The last entry gets no newline because RunSource strips the final one from the output.
    expected += "a number (" + std::to_string(i) + ") key" + std::to_string(i) + "=" +
                std::to_string(i) + (i < 69 ? "\n" : "");
  }
  // RunScript puts "echo " before the text it is given, so '' completes that first echo. It prints
  // an empty line, which is the leading newline in the expected text.
  EXPECT_EQ(RunScript(u"''\n" + lines), "\n" + expected);
  const CommandDefinition* gather =
      PackageRegistry::Shared().Get(u"Wendril.Trial")->FindCommand(u"gather");
  ASSERT_NE(gather, nullptr);
  // The registry is shared by the whole process and keeps the shapes after the run. No other test
  // here calls gather, so the count comes from this loop alone: 70 offered, 64 kept.
  EXPECT_EQ(ArgumentBinder::QuickShapes(gather->Signatures->front()), 64U);
}

}  // namespace
}  // namespace Wendril::Core
