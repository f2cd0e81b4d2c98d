// The blocks a component returns and the method contracts of components:
// signatures and what a method lacks, styles compared by module, sources
// filled in by their scope, templates checked as HTML when made.
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/ComponentSource.h"
#include "Wendril.Core/Runtime/Interpreter/ComponentStyle.h"
#include "Wendril.Core/Runtime/Interpreter/ComponentTemplate.h"
#include "Wendril.Core/Runtime/Interpreter/ComponentValue.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/MethodSignature.h"
#include "Wendril.Core/Runtime/Interpreter/Names.h"
#include "Wendril.Core/Runtime/Interpreter/ReturnedBlock.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Convert/ScriptConverter.h"
#include "Wendril.Syntax/Markup/MarkupDocument.h"
#include "Wendril.Syntax/Markup/MarkupParser.h"
#include "Wendril.Syntax/Text/SourceText.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

namespace Utf8 = Syntax::Utf8;

// Returns null when the document has no fn element, which MethodSignature::Problem reads as a
// method that isn't there. The pointer leads into the document, so the document must outlive it.
const Syntax::MarkupElement* FirstFn(const Syntax::MarkupDocument& document) {
  for (const Syntax::MarkupElement* e : document.DescendantElements()) {
    if (e->Name == u"fn") return e;
  }
  return nullptr;
}

// Parses without an interpreter: nothing is loaded or run, so signature checks work on the markup
// alone.
Syntax::MarkupDocument Parse(std::u16string text) {
  return Syntax::MarkupParser::Parse(std::make_shared<const Syntax::SourceText>(std::move(text)),
                                     Syntax::DocumentKind::Script);
}

TEST(MethodSignature, ComponentContract) {
  const MethodSignature& render = MethodSignature::Render();
  EXPECT_EQ(Utf8::Encode(render.Display()), "fn render(): Component");
  // Taken by its index in the contract, so reordering the contract breaks this test.
  const MethodSignature& style = MethodSignature::ComponentContract()[1];
  EXPECT_EQ(Utf8::Encode(style.Display()), "fn style(): ComponentStyle");
  // A missing method is a problem only when the contract requires it. Style may be absent and
  // gives no message, while an absent render gives the "implement" message.
  EXPECT_EQ(MethodSignature::Problem(style, nullptr), std::nullopt);
  EXPECT_EQ(Utf8::Encode(*MethodSignature::Problem(render, nullptr)),
            "implement fn render(): Component");

  // A render that declares no return type passes, but one that declares string doesn't, and
  // neither does one with an extra parameter. Both mismatches give the same message, which quotes
  // the whole signature.
  struct Case {
    std::u16string element;
    std::optional<std::string> problem;
  } cases[] = {
      {u"<type name=\"C\" extends=\"Component\"><fn name=\"render\" /></type>", std::nullopt},
      {u"<type name=\"C\" extends=\"Component\"><fn name=\"render\" params=\"x\" /></type>",
       "match the signature fn render(): Component"},
      {u"<fn name=\"render\" returns=\"string\" />", "match the signature fn render(): Component"},
  };
  for (const Case& c : cases) {
    // The parsed document is kept in a local because the element passed to Problem on the next
    // line points into it.
    const auto doc = Parse(u"<wendril>" + c.element + u"</wendril>");
    const auto problem = MethodSignature::Problem(render, FirstFn(doc));
    EXPECT_EQ(problem ? std::optional<std::string>(Utf8::Encode(*problem)) : std::nullopt,
              c.problem)
        << Utf8::Encode(c.element);
  }
}

TEST(MethodSignature, ParametersMatchByNameTypeAndDefault) {
  // With no return type given, Display ends after the parameter list and adds no colon.
  MethodSignature sized{u"resize", std::nullopt,
                        std::make_shared<const std::vector<Syntax::ParameterEntry>>(
                            Syntax::ParameterList::Read(u"size: int")),
                        false};
  EXPECT_EQ(Utf8::Encode(sized.Display()), "fn resize(size: int)");
  struct Case {
    const char16_t* params;
    bool fits;
  } cases[] = {
      {u"size: int", true},
      // An absent type counts as any.
      {u"size", false},
      {u"width: int", false},
      {u"size: int, more: int", false},
  };
  for (const Case& c : cases) {
    const auto doc = Parse(u"<wendril><fn name=\"resize\" params=\"" + std::u16string(c.params) +
                           u"\" /></wendril>");
    EXPECT_EQ(!MethodSignature::Problem(sized, FirstFn(doc)).has_value(), c.fits)
        << Utf8::Encode(c.params);
  }
  // Only the default differs from sized, so the problem found below must come from the method
  // lacking "= 1"; its name and type match.
  MethodSignature defaulted = sized;
  defaulted.Parameters = std::make_shared<const std::vector<Syntax::ParameterEntry>>(
      Syntax::ParameterList::Read(u"size: int = 1"));
  const auto plain = Parse(u"<wendril><fn name=\"resize\" params=\"size: int\" /></wendril>");
  EXPECT_TRUE(MethodSignature::Problem(defaulted, FirstFn(plain)).has_value());
  // Equality holds to the very parameter list.
  EXPECT_EQ(sized, sized);
  MethodSignature copy = sized;
  // The new list has the same contents but is a separate object, so the signatures compare
  // unequal: equality looks at the pointer and not at the entries.
  copy.Parameters = std::make_shared<const std::vector<Syntax::ParameterEntry>>(*sized.Parameters);
  EXPECT_FALSE(copy == sized);
}

class Blocks : public ::testing::Test {
 protected:
  // The interpreter_ member is built before SetUp runs, so these installs come after its
  // construction but before the first Load of a test.
  void SetUp() override {
    Syntax::ScriptConverter::Install();
    PackageRegistry::InstallFactories(&CorePackage::Factories());
  }
  // Runs the module as well as loading it, so the values of its let elements are in TopScope when
  // a block is filled or evaluated.
  Module& Load(const std::u16string& text) {
    Module& module = interpreter_.LoadText(text, u"/t/doc.wd.xml");
    interpreter_.Run(module);
    return module;
  }
  // The value attribute of the first fn.
  const Syntax::DecodedText& ValueOf(Module& module) {
    // Expects the module to have an fn with a value attribute; both lookups are dereferenced
    // without a check. The reference points into the module's document.
    return *FirstFn(*module.Document)->GetAttribute(u"value")->Value;
  }
  Interpreter interpreter_{WendrilHost::Text()};
};

// LaTeX and Markdown mark their values differently. In LaTeX $name is replaced in place and the
// braces around it stay, as does {x}. In Markdown the braces enclose the expression and disappear
// with it, so Hello { $name } becomes Hello world.
TEST_F(Blocks, SourcesAreFilledIn) {
  Module& latex = Load(
      u"<wendril><let name=\"name\" value=\"'A&amp;B'\" /><type name=\"Doc\" "
      u"extends=\"Component\"><fn name=\"render\" value=\"```latex&#10;\\textbf{$name} "
      u"{x}&#10;```\" /></type></wendril>");
  const auto source =
      ComponentSource::Make(*FirstFn(*latex.Document), ValueOf(latex), *latex.TopScope, latex);
  ASSERT_TRUE(source);
  EXPECT_TRUE(source->IsLatex());
  // Stands in for a LaTeX escaper that handles just the ampersand. The attribute's &amp; is
  // decoded first, so the value is A&B and this turns it into A\&B.
  auto escape = [](const std::u16string& text) -> std::optional<std::u16string> {
    std::u16string out;
    for (char16_t c : text) out += c == u'&' ? std::u16string(u"\\&") : std::u16string(1, c);
    return out;
  };
  EXPECT_EQ(Utf8::Encode(source->Fill(interpreter_, escape)), "\\textbf{A\\&B} {x}");

  Module& markdown = Load(
      u"<wendril><let name=\"name\" value=\"'world'\" /><type name=\"Doc\" "
      u"extends=\"Component\"><fn name=\"render\" value=\"```markdown&#10;Hello { $name "
      u"}&#10;```\" /></type></wendril>");
  const auto md = ComponentSource::Make(*FirstFn(*markdown.Document), ValueOf(markdown),
                                        *markdown.TopScope, markdown);
  ASSERT_TRUE(md);
  EXPECT_FALSE(md->IsLatex());
  // No escape function is passed, so the value goes into the text as it is.
  EXPECT_EQ(Utf8::Encode(md->Fill(interpreter_, nullptr)), "Hello world");

  // A value that is no source block gives no source.
  for (std::u16string value :
       {u"'plain'\" surface=\"document", u"```html&#10;&lt;p/&gt;&#10;```"}) {
    // The first value closes its own quote and opens a surface attribute, which the quote added
    // after it closes. That makes a document render with plain text. The second value is a fenced
    // block, but in html, which belongs to templates.
    Module& other = Load(
        u"<wendril><type name=\"Doc\" extends=\"Component\"><fn "
        u"name=\"render\" value=\"" +
        value + u"\" /></type></wendril>");
    EXPECT_FALSE(
        ComponentSource::Make(*FirstFn(*other.Document), ValueOf(other), *other.TopScope, other));
  }
}

TEST_F(Blocks, TemplatesAreCheckedAsHtml) {
  Module& module = Load(
      u"<wendril>\n<type name=\"Card\" extends=\"Component\">\n<fn name=\"render\" "
      u"value=\"```html&#10;&lt;p&gt;{$x}&lt;/p&gt;&#10;```\" />\n</type>\n</wendril>");
  const Syntax::DecodedText& value = ValueOf(module);
  const auto block = Syntax::ComponentScript::LeadingBlock(value.Value());
  ASSERT_TRUE(block);
  // Making the template already checks its HTML but fills in nothing: the expected text still
  // contains {$x}, although x is defined nowhere.
  const ComponentTemplate made = ComponentTemplate::Make(*block, *module.TopScope, module, value);
  EXPECT_EQ(Utf8::Encode(made.Html), "<p>{$x}</p>");
  EXPECT_EQ(made.Position, (std::pair<std::int32_t, std::int32_t>{4, 25}));

  Module& broken = Load(
      u"<wendril>\n<type name=\"Card\" extends=\"Component\">\n<fn name=\"render\" "
      u"value=\"```html&#10;&lt;p&gt;&lt;b&gt;x&lt;/p&gt;&#10;```\" />\n</type>\n</wendril>");
  const Syntax::DecodedText& bad = ValueOf(broken);
  const auto bad_block = Syntax::ComponentScript::LeadingBlock(bad.Value());
  // The expected column counts characters of the script, not of the decoded value. The value
  // starts at column 26; the fence with html takes 7 characters, &#10; takes 5, the escaped p tag
  // 9 and &lt; 4, which puts the b at column 51.
  try {
    ComponentTemplate::Make(*bad_block, *broken.TopScope, broken, bad);
    FAIL() << "an unclosed tag is refused";
  } catch (const WendrilException& error) {
    // At the tag's name in the script.
    EXPECT_EQ(Utf8::Encode(error.ToString()),
              "doc.wd.xml:3:51: Syntax: <b> is never closed. Add </b> or write <b />.");
  }
}

// The plan a function's value was lowered to.
const ExprPlan* ValuePlan(Module& module, const Syntax::MarkupElement& fn) {
  // The plan must exist and belong to a function: at() throws for an unknown element, and the cast
  // isn't checked. The returned pointer is valid while the module keeps the plan, because the
  // local shape goes away on return.
  const auto shape = std::static_pointer_cast<const FunctionShape>(module.Plans.at(&fn)->Prepared);
  return shape->Expression;
}

// Expects each fn it passes on the way to have a name attribute, since the value is dereferenced.
// It returns null when no name matches.
const Syntax::MarkupElement* FnNamed(const Syntax::MarkupDocument& document,
                                     std::u16string_view name) {
  for (const Syntax::MarkupElement* e : document.DescendantElements()) {
    if (e->Name == u"fn" && *e->GetAttributeValue(u"name") == name) return e;
  }
  return nullptr;
}

TEST_F(Blocks, ReturnedBlocksBecomeObjects) {
  Module& module = Load(
      u"<wendril>\n<let name=\"who\" value=\"'world'\" />\n"
      u"<type name=\"Doc\" extends=\"Component\"><fn name=\"render\" "
      u"value=\"```markdown&#10;Hello { $who }&#10;```\" /></type>\n"
      u"<fn name=\"page\" params=\"who\" returns=\"Component\" "
      u"value=\"```html&#10;&lt;p&gt;{ $who }&lt;/p&gt;&#10;```\" />\n"
      u"<fn name=\"look\" returns=\"ComponentStyle\"><return "
      u"value=\"```css&#10;p { }&#10;```\" /></fn>\n"
      u"<fn name=\"plain\" value=\"1 + 2\" />\n</wendril>");
  // EXPECT_TRUE is used because ASSERT_TRUE returns without a value and can't be used in a lambda
  // that returns a Value.
  auto call = [&](std::u16string_view name, std::vector<Value> arguments = {}) {
    Value function;
    EXPECT_TRUE(module.TopScope->TryGet(Names::Intern(name), function));
    return interpreter_.Call(function, arguments, nullptr, module.TopScope.Get(), &module);
  };

  // The template keeps the scope the function ran in.
  const Value page = call(u"page", {Value::Text(u"there")});
  const ComponentTemplate* html = ComponentValue<ComponentTemplate>::Of(page);
  ASSERT_TRUE(html);
  // The placeholder is still in the text, so calling the function doesn't fill the template.
  // Filling has to look up who later, through the scope kept with it.
  EXPECT_EQ(Utf8::Encode(html->Html), "<p>{ $who }</p>");
  EXPECT_EQ(html->From, &module);
  Value who;
  // The module also defines who, as 'world'. Finding "there" shows that the kept scope is the one
  // of the call and not the module's top scope.
  ASSERT_TRUE(html->Scope->TryGet(Names::Intern(u"who"), who));
  EXPECT_EQ(Utf8::Encode(Values::ToStr(who)), "there");
  EXPECT_EQ(Values::TypeOf(page), u"ComponentTemplate");

  // A return hands its block back like any value.
  const Value look = call(u"look");
  const ComponentStyle* style = ComponentValue<ComponentStyle>::Of(look);
  ASSERT_TRUE(style);
  EXPECT_EQ(*style, (ComponentStyle{u"p { }", u"css", &module}));
  // Of gives null when the value holds another kind of component object, so callers can test for
  // one kind after another.
  EXPECT_FALSE(ComponentValue<ComponentTemplate>::Of(call(u"look")));

  // A render's Markdown block is a source, filled in the render's scope.
  const ExprPlan* render = ValuePlan(module, *FnNamed(*module.Document, u"render"));
  ASSERT_EQ(render->Op, ExprOp::ComponentBlock);
  // The plan is evaluated directly in the module's top scope, with no component instance, so who
  // is the module's 'world'.
  const Value source = interpreter_.Evaluate(*render, *module.TopScope, EvalContext{&module});
  const ComponentSource* md = ComponentValue<ComponentSource>::Of(source);
  ASSERT_TRUE(md);
  EXPECT_EQ(Utf8::Encode(md->Fill(interpreter_, nullptr)), "Hello world");

  // A value without a block stays a plain expression.
  EXPECT_EQ(ValuePlan(module, *FnNamed(*module.Document, u"plain"))->Op, ExprOp::Binary);
  EXPECT_EQ(Values::ToStr(call(u"plain")), u"3");

  // A block whose fence is open does not count.
  const auto open = Parse(
      u"<wendril><fn name=\"open\" returns=\"Component\" value=\"```html&#10;&lt;p&gt;\" "
      u"/></wendril>");
  // The value opens an html fence and ends without closing it, so Find must return nothing even
  // though the declared return type is Component.
  const Syntax::MarkupElement& fn = *FirstFn(open);
  EXPECT_FALSE(ReturnedBlock::Find(fn, *fn.GetAttribute(u"value")->Value));
}

TEST_F(Blocks, SourceScansAreSharedAndBounded) {
  // More renders than the cache keeps, each with its own text.
  const std::size_t count = ComponentSource::kCacheBound + 8;
  std::u16string text = u"<wendril>";
  for (std::size_t i = 0; i < count; ++i) {
    const std::u16string n = Utf8::Decode(std::to_string(i));
    text += u"<type name=\"D" + n +
            u"\" extends=\"Component\"><fn name=\"render\" value=\"```"
            u"markdown&#10;Page " +
            n + u" { $x }&#10;```\" /></type>";
  }
  Module& module = Load(text + u"</wendril>");
  // The elements are collected once so that every make(i) passes the same fn again; a second call
  // then repeats a render instead of starting from a new element.
  std::vector<const Syntax::MarkupElement*> renders;
  for (const Syntax::MarkupElement* e : module.Document->DescendantElements()) {
    if (e->Name == u"fn") renders.push_back(e);
  }
  ASSERT_EQ(renders.size(), count);
  auto make = [&](std::size_t i) {
    const Syntax::MarkupElement& fn = *renders[i];
    return ComponentSource::Make(fn, *fn.GetAttribute(u"value")->Value, *module.TopScope, module);
  };

  // A render that runs again shares the first scan, from any thread.
  const auto first = make(0);
  ASSERT_TRUE(first);
  std::vector<std::thread> threads;
  // Sized before the threads start, so the vector never moves its storage while they write. Each
  // thread writes its own slot, and the slots are read after all threads have joined.
  std::vector<const ComponentSource::Scan*> seen(4);
  for (std::size_t t = 0; t < seen.size(); ++t) {
    // t is captured by value because the loop changes it while the threads run; the rest is shared
    // by reference and outlives them.
    threads.emplace_back([&, t] { seen[t] = make(0)->Body.get(); });
  }
  for (std::thread& thread : threads) thread.join();
  for (const ComponentSource::Scan* scan : seen) EXPECT_EQ(scan, first->Body.get());
  EXPECT_EQ(Utf8::Encode(first->Text().Value()), "Page 0 { $x }");

  // Together with render 0 this scans eight more texts than the cache holds, so renders 0 to 7 are
  // pushed out and the size stays at the bound.
  for (std::size_t i = 1; i < count; ++i) ASSERT_TRUE(make(i));
  EXPECT_EQ(ComponentSource::CacheSize(), ComponentSource::kCacheBound);
  // The oldest went first: the first render is scanned again, the last is kept.
  const auto last = make(count - 1);
  EXPECT_EQ(make(count - 1)->Body, last->Body);
  // first still holds the dropped scan, so a new scan can't reuse its address, and different
  // pointers really mean that the text was scanned again.
  EXPECT_NE(make(0)->Body, first->Body);
  EXPECT_EQ(Utf8::Encode(make(0)->Text().Value()), "Page 0 { $x }");
}

// Two styles are equal when text, language and module all match, and the module is compared by
// identity. Modules a and b are both empty, yet styles that differ in nothing else are unequal.
TEST(ComponentStyle, EqualWithinOneModule) {
  Module a;
  Module b;
  const ComponentStyle one{u"p { }", u"css", &a};
  EXPECT_EQ(one, (ComponentStyle{u"p { }", u"css", &a}));
  EXPECT_FALSE(one == (ComponentStyle{u"p { }", u"css", &b}));
  EXPECT_FALSE(one == (ComponentStyle{u"p { }", u"wd.css", &a}));
  EXPECT_EQ(Utf8::Encode(one.ToString()),
            "ComponentStyle(Text: 'p { }', Language: 'css', Module: script)");
  // As script values, compared the same way.
  using Style = ComponentValue<ComponentStyle>;
  // Each Make wraps its own copy, so equality has to come from the styles inside and not from the
  // two wrappers being one object.
  EXPECT_TRUE(Values::StrictEquals(Style::Make(one), Style::Make({u"p { }", u"css", &a})));
  EXPECT_FALSE(Values::StrictEquals(Style::Make(one), Style::Make({u"p { }", u"css", &b})));
  // Both modules show as "script": their texts are equal, the styles are not.
  EXPECT_TRUE(Values::LooseEquals(Style::Make(one), Style::Make({u"p { }", u"css", &a})));
  // Loose equality must not fall back on comparing the displayed text, which is the same for both
  // styles.
  EXPECT_FALSE(Values::LooseEquals(Style::Make(one), Style::Make({u"p { }", u"css", &b})));
  EXPECT_EQ(Values::ToStr(Style::Make(one)), one.ToString());
}

}  // namespace
}  // namespace Wendril::Core
