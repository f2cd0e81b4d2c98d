// Deprecated elements and attributes as a package marks them: the warnings where a script
// writes them, in both forms (each in its own words), with a rename fix only where the
// replacement can be written.
// No package marks one yet, so the tests install a package of their own (which also has an
// element whose attribute names a variable it assigns).
#include <string>
#include <vector>

#include "AnalysisFixture.h"
#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"

namespace Wendril::Language::Testing {
namespace {

using Syntax::AttributeInfo;
using Syntax::AttributeKind;
using Syntax::Deprecation;
using Syntax::ElementInfo;

class MarksPackage final : public Core::WendrilPackage {
 public:
  MarksPackage() : WendrilPackage(u"Wendril.Marks", u"Marks pages, the old way and the new.") {}

 protected:
  void Register(Core::PackageBuilder& builder) override {
    auto element = [&](std::u16string name, std::vector<AttributeInfo> attributes,
                       std::optional<Deprecation> deprecated) {
      ElementInfo info;
      info.Name = std::move(name);
      info.Description = u"Marks the page.";
      info.Attributes = std::move(attributes);
      info.Deprecated = std::move(deprecated);
      info.Context = Syntax::ElementContext::Script;
      builder.Element(std::move(info), [](Core::ElementRun&) { return Core::ElementResult{}; });
    };
    AttributeInfo ink(u"ink", AttributeKind::String, u"The old name of the color.");
    ink.Deprecated = Deprecation{u"", u"color"};
    AttributeInfo shade(u"shade", AttributeKind::String, u"How dark the mark is.");
    shade.Deprecated = Deprecation{u"Marks are one shade now.", u"tone"};
    element(u"seal",
            {ink, shade, AttributeInfo(u"color", AttributeKind::String, u"The mark's color.")},
            std::nullopt);
    element(u"stamp", {AttributeInfo(u"color", AttributeKind::String, u"The mark's color.")},
            Deprecation{u"It stamped every page twice.", u"seal"});
    // More attributes than most elements have, the last one deprecated.
    std::vector<AttributeInfo> wide;
    for (const char16_t* name : {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i"})
      wide.emplace_back(name, AttributeKind::String, u"A part of the banner.");
    AttributeInfo hue(u"hue", AttributeKind::String, u"The old name of the color.");
    hue.Deprecated = Deprecation{u"", u"color"};
    wide.push_back(hue);
    element(u"banner", std::move(wide), std::nullopt);
    // No package of Wendril's own has an attribute that names a variable it assigns but set.
    element(u"tally", {AttributeInfo(u"total", AttributeKind::Variable, u"Where the count goes.")},
            std::nullopt);
  }
};

struct Case {
  const char* Name;
  std::u16string Text;
  std::vector<std::string> Expected;
};

class DeprecatedElementsTest : public AnalysisTest {
 protected:
  void SetUp() override {
    // A registry and catalogue of their own, so no other test sees the package.
    static const Catalog::LanguageCatalog* marked = [] {
      static const std::vector<Core::PackageRegistry::Entry> packages = [] {
        std::vector<Core::PackageRegistry::Entry> list = Core::CorePackage::Factories();
        list.push_back({u"Wendril.Marks",
                        [] { return std::unique_ptr<Core::WendrilPackage>(new MarksPackage); }});
        return list;
      }();
      const std::vector<Core::PackageRegistry::Entry>* before =
          Core::PackageRegistry::InstalledFactories();
      Core::PackageRegistry::InstallFactories(&packages);
      // Kept for the whole run: the catalogue reads the registry it was made from.
      static Core::PackageRegistry* const registry = new Core::PackageRegistry();
      auto* catalog = new Catalog::LanguageCatalog(*registry);
      Core::PackageRegistry::InstallFactories(before);
      return catalog;
    }();
    catalog_ = marked;
  }
};

TEST_F(DeprecatedElementsTest, BothForms) {
  const std::u16string code = u"import Wendril.Marks\n";
  const std::u16string xml = u"<import package=\"Wendril.Marks\"/>";
  const std::vector<FormsCase> cases = {
      {"a deprecated element with a one-name replacement",
       code + u"stamp(color: 'red')\n",
       xml + u"<stamp color=\"red\"/>",
       {"WD4008 w 'stamp' <stamp> is deprecated. It stamped every page twice. Use seal instead. "
        "[Change to seal: seal]"}},
      {"a deprecated attribute whose replacement isn't given yet",
       code + u"seal(ink: 'red')\n",
       xml + u"<seal ink=\"red\"/>",
       {"WD4008 w 'ink' The 'ink' attribute of <seal> is deprecated. Use color instead. "
        "[Change to color: color]"}},
      {"its replacement given as well: no fix",
       code + u"seal(ink: 'red', color: 'blue')\n",
       xml + u"<seal ink=\"red\" color=\"blue\"/>",
       {"WD4008 w 'ink' The 'ink' attribute of <seal> is deprecated. Use color instead."}},
      {"a replacement the element doesn't have: no fix",
       code + u"seal(shade: 'dark')\n",
       xml + u"<seal shade=\"dark\"/>",
       {"WD4008 w 'shade' The 'shade' attribute of <seal> is deprecated. Marks are one shade "
        "now. Use tone instead."}},
      {"what isn't marked says nothing",
       code + u"seal(color: 'red')\n",
       xml + u"<seal color=\"red\"/>",
       {}},
  };
  // The code form names an element and its arguments as a code file writes them.
  const auto in_code = [](std::vector<std::string> lines) {
    for (std::string& line : lines) {
      for (const auto& [xml, code] : std::vector<std::pair<std::string, std::string>>{
               {"<stamp>", "stamp"}, {"attribute of <seal>", "argument of seal"}}) {
        if (const std::size_t at = line.find(xml); at != std::string::npos) {
          line.replace(at, xml.size(), code);
        }
      }
    }
    return lines;
  };
  for (const FormsCase& c : cases) {
    EXPECT_EQ(Reports(u"<wendril>" + c.Xml + u"</wendril>", u"/project/main.wd.xml"), c.Expected)
        << c.Name << " (XML form)";
    EXPECT_EQ(Reports(c.Code, u"/project/main.wendril"), in_code(c.Expected))
        << c.Name << " (code form)";
  }
}

// The descriptions of an element's attributes are kept by index while its checks ask: many
// elements in turn, with the deprecated attribute at each place and among more attributes
// than are kept together, each report its own.
TEST_F(DeprecatedElementsTest, EachElementsAttributesAnswerForThemselves) {
  std::u16string xml = u"<wendril><import package=\"Wendril.Marks\"/>";
  std::vector<std::string> expected;
  const std::string ink =
      "WD4008 w 'ink' The 'ink' attribute of <seal> is deprecated. Use color instead.";
  for (int i = 0; i < 100; ++i) {
    switch (i % 3) {
      case 0:
        xml += u"<seal ink=\"red\" shade=\"dark\"/>";
        expected.push_back(ink + " [Change to color: color]");
        expected.push_back(
            "WD4008 w 'shade' The 'shade' attribute of <seal> is deprecated. Marks are one shade "
            "now. Use tone instead.");
        break;
      case 1:
        xml += u"<seal color=\"blue\" ink=\"red\"/>";
        expected.push_back(ink);
        break;
      default:
        xml +=
            u"<seal color=\"blue\"/><banner a=\"1\" b=\"2\" c=\"3\" d=\"4\" e=\"5\" "
            u"f=\"6\" g=\"7\" h=\"8\" i=\"9\" hue=\"red\"/>";
        expected.push_back(
            "WD4008 w 'hue' The 'hue' attribute of <banner> is deprecated. Use color instead.");
        break;
    }
  }
  EXPECT_EQ(ReportsOf("WD4008", xml + u"</wendril>", u"/project/main.wd.xml"), expected);
}

// An attribute that names a variable the element assigns writes it as a statement would.
TEST_F(DeprecatedElementsTest, AnAttributeNamingTheVariableItAssigns) {
  const std::u16string xml = u"<import package=\"Wendril.Marks\"/>";
  const std::vector<Case> cases = {
      {"declared before", u"<let name=\"n\" value=\"0\"/><tally total=\"$n\"/>", {}},
      {"not declared",
       u"<tally total=\"count\"/>",
       {"WD4002 e 'count' $count is not defined. Declare it first with <let name=\"count\" ... "
        "/>."}},
      {"a constant",
       u"<const name=\"n\" value=\"0\"/><tally total=\"n\"/>",
       {"WD4003 e 'n' $n is const, so it can't be changed."}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Reports(u"<wendril>" + xml + c.Text + u"</wendril>", u"/project/main.wd.xml"),
              c.Expected)
        << c.Name;
  }
}

}  // namespace
}  // namespace Wendril::Language::Testing
