// A type given to a parameter that constrains the types it takes (a declared record, a list,
// something a loop walks, something that maps), in both forms. No package constrains one
// yet, so the tests constrain `as` of ->from() in a catalogue of their own.
#include <string>
#include <vector>

#include "AnalysisFixture.h"

namespace Wendril::Language::Testing {
namespace {

using Syntax::TypeArgumentConstraint;

// Points as_ at one parameter of a catalogue that is used for the analysis, so a test changes what
// `as` accepts by writing to it. The catalogue outlives a single test, which is why a constraint
// has to be taken off again afterwards.
class TypeConstraintsTest : public AnalysisTest {
 protected:
  void SetUp() override {
    // Static, so the copy is built at the first SetUp and later ones reuse it; as_ then points
    // into the same object again.
    static Catalog::LanguageCatalog* marked = new Catalog::LanguageCatalog();
    catalog_ = marked;
    for (const auto& method : marked->Methods()) {
      if (method->Name != u"from") continue;
      // Only the first signature of `from` is searched, so a parameter named `as` in a later
      // overload would not be found.
      for (Syntax::ParameterInfo& parameter : method->Signatures.front().Parameters) {
        if (parameter.Name == u"as") as_ = &parameter;
      }
    }
    ASSERT_NE(as_, nullptr);
    left_out_ = {u"WD6020"};
  }
  // Without this the last constraint set would still be in the shared catalogue when the next test
  // starts.
  void TearDown() override { as_->TypeConstraint = TypeArgumentConstraint::None; }

  Syntax::ParameterInfo* as_ = nullptr;
};

TEST_F(TypeConstraintsTest, BothForms) {
  struct Case {
    const char* Name;
    TypeArgumentConstraint Constraint;
    std::u16string Value;
    std::vector<std::string> Expected;
  };
  const std::string record_only =
      "WD5005 e 'Size' The 'as' argument requires a type with the DeclaredRecord constraint.";
  const std::vector<Case> cases = {
      {"a declared record for a declared record",
       TypeArgumentConstraint::DeclaredRecord,
       u"Point",
       {}},
      {"an enum for a declared record",
       TypeArgumentConstraint::DeclaredRecord,
       u"Size",
       {record_only}},
      {"a record for a list",
       TypeArgumentConstraint::Array,
       u"Point",
       {"WD5005 e 'Point' The 'as' argument requires a type with the Array constraint."}},
      {"a record maps", TypeArgumentConstraint::Mappable, u"Point", {}},
      {"a record is walked", TypeArgumentConstraint::Iterable, u"Point", {}},
      {"a type named in text is told its quotes first",
       TypeArgumentConstraint::Array,
       u"'Point'",
       {"WD5005 e ''Point'' A type is written without quotes: as: Point. [Change to Point: "
        "Point]"}},
      {"a value that is no type",
       TypeArgumentConstraint::Mappable,
       u"5",
       {"WD5005 e '5' The 'as' argument requires a type with the Mappable constraint."}},
      {"null for a parameter that may be left out", TypeArgumentConstraint::Array, u"null", {}},
      {"no constraint", TypeArgumentConstraint::None, u"Point", {}},
  };
  for (const Case& c : cases) {
    // Has to come before both Reports calls, since the analysis sees the constraint through the
    // catalogue. Under DeclaredRecord, for example, Size gives one WD5005 report because it is an
    // enum, while Point gives none.
    as_->TypeConstraint = c.Constraint;
    const std::u16string code =
        u"type Point {\n  x: number\n}\nenum Size { small, large }\necho '{}'->from(json, as: " +
        c.Value + u")\n";
    // The value goes into a double-quoted attribute as it is, so a case may use single quotes, as
    // 'Point' does, but not double ones.
    const std::u16string xml =
        u"<wendril><type name=\"Point\"><field name=\"x\" type=\"number\"/></type>"
        u"<enum name=\"Size\" values=\"small, large\"/>"
        u"<echo value=\"'{}'->from(json, as: " +
        c.Value + u")\"/></wendril>";
    EXPECT_EQ(Reports(code, u"/project/main.wendril"), c.Expected) << c.Name;
    EXPECT_EQ(Reports(xml, u"/project/main.wd.xml"), c.Expected) << c.Name << " (XML form)";
  }
}

}  // namespace
}  // namespace Wendril::Language::Testing
