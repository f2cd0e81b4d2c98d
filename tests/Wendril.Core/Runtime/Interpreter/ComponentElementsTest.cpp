// Components render to the surface that is drawing on the thread: a surface
// keeps instances between draws (the component's own state survives, what
// the caller passes is taken afresh) and receives what the render returned.
#include <map>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/ComponentElements.h"
#include "Wendril.Core/Runtime/Interpreter/ElementRun.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Convert/ScriptConverter.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

namespace Utf8 = Syntax::Utf8;

// A window surface that keeps one instance per id while it is active.
class FakeWindow final : public RenderSurface {
 public:
  // The test switches this by hand to begin and end a draw; Active() reports it, and that decides
  // whether a component renders here or to the host.
  bool Drawing = false;
  std::map<std::u16string, Value> Kept;
  std::vector<std::u16string> Returns;

  std::u16string Name() const override { return u"window"; }
  bool Active() const override { return Drawing; }
  // Hands make the instance kept under this id, or an empty Value on the first draw, and stores
  // what make gives back for the next draw. The surface doesn't merge state itself; make decides
  // what carries over.
  Value Instance(ElementRun& run, const Value& id, const Make& make) override {
    const std::u16string key = Values::ToStr(id);
    auto found = Kept.find(key);
    Value made = make(found == Kept.end() ? Value() : found->second);
    Kept[key] = made;
    return made;
  }
  void Returned(ElementRun& run, const Value& returned) override {
    Returns.push_back(Values::ToStr(returned));
  }
};

// The window render adds 1 to clicks and returns text, while the terminal render echoes. Which of
// them ran therefore shows in where the text ends up: in the window's Returns or in the host's
// output.
constexpr const char16_t* kScript =
    u"type Counter extends Component {\n"
    u"  id: string\n"
    u"  label: string\n"
    u"  clicks: int = 0\n"
    u"  fn render(window) {\n"
    u"    $this.clicks = $clicks + 1\n"
    u"    return \"{$label}:{$this.clicks}\"\n"
    u"  }\n"
    u"  fn render(terminal) {\n"
    u"    echo \"terminal {$label}\"\n"
    u"  }\n"
    u"}\n"
    u"fn draw(label) {\n"
    u"  Counter(id: \"c1\", label: $label)\n"
    u"}\n";

// Three draws with the window active share the id c1, so clicks goes 0, 1, 2, 3 while the label
// changes with each call. The fourth draw happens with the window inactive and must reach the
// terminal render, leaving Returns at three entries.
TEST(ComponentElements, SurfacesKeepInstancesAndReceiveReturns) {
  Syntax::ScriptConverter::Install();
  PackageRegistry::InstallFactories(&CorePackage::Factories());
  auto window = std::make_shared<FakeWindow>();
  ComponentElements::AddSurface(window);
  auto host = WendrilHost::Text();
  Interpreter interpreter(host);
  Module& module = interpreter.LoadText(kScript, u"/t/ui.wendril");
  interpreter.Run(module);
  Value draw;
  // The module has to run before this lookup, since the script's functions are read from its top
  // scope.
  ASSERT_TRUE(module.TopScope->TryGet(Names::Intern(u"draw"), draw));

  window->Drawing = true;
  for (auto label : {u"a", u"b", u"c"}) {
    const Value argument = Value::Text(label);
    interpreter.Call(draw, std::span<const Value>(&argument, 1), nullptr, module.TopScope.Get(),
                     &module);
  }
  window->Drawing = false;
  const Value argument = Value::Text(u"plain");
  interpreter.Call(draw, std::span<const Value>(&argument, 1), nullptr, module.TopScope.Get(),
                   &module);

  // The clicks survive each redraw; the label is what the caller passed.
  EXPECT_EQ(window->Returns, (std::vector<std::u16string>{u"a:1", u"b:2", u"c:3"}));
  EXPECT_EQ(Utf8::Encode(host->OutText()), "terminal plain\n");
  // Registering a surface of the same name replaces the first.
  ComponentElements::AddSurface(std::make_shared<FakeWindow>());
  // The replaced window is made active again while its successor is not. If the old one were still
  // registered, ActiveSurface would return it and the check below would fail.
  window->Drawing = true;
  EXPECT_NE(ComponentElements::ActiveSurface(), window);
  window->Drawing = false;
}

// Neither module is run, so the answer comes from what LoadText produced. A declared name must
// also start with a capital: card is declared just like Card and still gives false. Undeclared and
// empty names give false too.
TEST(ComponentElements, MayBeComponent) {
  Syntax::ScriptConverter::Install();
  PackageRegistry::InstallFactories(&CorePackage::Factories());
  Interpreter interpreter(WendrilHost::Text());
  Module& declares = interpreter.LoadText(
      u"type Card extends Component {\n  fn render(terminal) {\n    echo \"x\"\n  }\n}\n"
      u"type card extends Component {\n  fn render(terminal) {\n    echo \"y\"\n  }\n}\n",
      u"/t/a.wendril");
  Module& plain = interpreter.LoadText(u"echo 1\n", u"/t/b.wendril");
  struct Case {
    Module* module;
    std::u16string_view name;
    bool may;
  } cases[] = {
      {&declares, u"Card", true}, {&declares, u"card", false}, {&declares, u"Other", false},
      {&declares, u"", false},    {&plain, u"Card", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComponentElements::MayBeComponent(*c.module, c.name), c.may) << Utf8::Encode(c.name);
  }
  EXPECT_EQ(ComponentElements::ComponentInfo().Name, u"Component");
  EXPECT_TRUE(ComponentElements::ComponentInfo().AcceptsOtherAttributes);
  EXPECT_EQ(ComponentElements::SlotInfo().Attributes.size(), 1u);
}

}  // namespace
}  // namespace Wendril::Core
