/*
 * Checks how the analyser brings several shapes together: Unify for one answer out of many, Widen
 * for a symbol that is given further values, and the comparisons between collected returns and
 * parameters. The shapes are built by hand on the analysis of an empty document. Pointer
 * comparisons show where an existing shape is handed back and not a copy.
 */
#include "AnalysisFixture.h"

namespace Wendril::Language::Testing {
namespace {

class UnifyTest : public AnalysisTest {
 protected:
  // Has to run before the helpers, which allocate their shapes from this analysis.
  void SetUp() override { analysis_ = Code(u""); }
  TypeShape* Make(std::u16string type) { return analysis_->New<TypeShape>(std::move(type)); }
  TypeShape* Map(std::initializer_list<const char16_t*> names) {
    TypeShape* map = Make(u"map");
    for (const char16_t* name : names) map->Fields.Add(name, FieldInfo(name, Make(u"number")));
    return map;
  }
  std::string Unified(std::vector<TypeShape*> shapes) {
    return N(Analyzer::Unify(*analysis_, shapes)->Display(0));
  }
  std::unique_ptr<DocumentAnalysis> analysis_;
};

TEST_F(UnifyTest, Table) {
  // Kinds that disagree give Unknown, and so does an empty list of shapes. A null gives way to the
  // other shape, while nulls alone stay null. Maps are joined field by field.
  EXPECT_EQ(Analyzer::Unify(*analysis_, {Make(u"number"), Make(u"string")}), TypeShape::Unknown());
  EXPECT_EQ(Unified({Make(u"null"), Make(u"number")}), "number");
  TypeShape* only_null = Analyzer::Unify(*analysis_, {Make(u"null"), Make(u"null")});
  EXPECT_EQ(N(only_null->Type()), "null");
  EXPECT_NE(only_null, TypeShape::Unknown());
  EXPECT_EQ(Analyzer::Unify(*analysis_, {}), TypeShape::Unknown());
  EXPECT_EQ(Unified({Map({u"a", u"b"}), Map({u"b", u"c"})}), "{ a: number, b: number, c: number }");
  TypeShape* numbers = Make(u"list");
  numbers->SetElement(Make(u"number"));
  TypeShape* texts = Make(u"list");
  texts->SetElement(Make(u"string"));
  // Lists with different elements still unify: the first list is returned as it is.
  EXPECT_EQ(Analyzer::Unify(*analysis_, {numbers, texts}), numbers);
}

TEST_F(UnifyTest, RefinementsMeetAtTheirCommonBase) {
  TypeShape* base = Make(u"string");
  base->Name = u"Text";
  TypeShape* a = Make(u"string");
  a->Name = u"Slug";
  a->Base = base;
  TypeShape* b = Make(u"string");
  b->Name = u"Code";
  b->Base = base;
  // Two different refinements answer the base they share, by pointer; a shape unified with itself
  // stays itself.
  EXPECT_EQ(Analyzer::Unify(*analysis_, {a, b}), base);
  EXPECT_EQ(Analyzer::Unify(*analysis_, {a, a}), a);
}

TEST_F(UnifyTest, WidenKeepsTheFirstShapeOfConstants) {
  Symbol variable(u"x", SymbolKind::Variable);
  Analyzer::Widen(&variable, Make(u"number"));
  EXPECT_EQ(N(variable.Shape->Type()), "number");
  Analyzer::Widen(&variable, Make(u"string"));
  // The second, different kind marks the variable as widened. By the third call its shape is
  // Unknown and going back to number doesn't restore it.
  EXPECT_TRUE(variable.Widened);
  Analyzer::Widen(&variable, Make(u"number"));
  EXPECT_EQ(variable.Shape, TypeShape::Unknown());
  Symbol constant(u"c", SymbolKind::Constant);
  Analyzer::Widen(&constant, Make(u"number"));
  Analyzer::Widen(&constant, Make(u"string"));
  EXPECT_EQ(N(constant.Shape->Type()), "number");
  Symbol function(u"f", SymbolKind::Function);
  // A function's shape is left untouched, so it is still Unknown afterwards.
  Analyzer::Widen(&function, Make(u"number"));
  EXPECT_EQ(function.Shape, TypeShape::Unknown());
}

TEST_F(UnifyTest, ComparingCollections) {
  Analyzer::ReturnShapes now{{10, Make(u"number")}};
  // The shapes are made separately, so equality must come from their content and not their
  // pointers.
  Analyzer::ReturnShapes same{{10, Make(u"number")}};
  Analyzer::ReturnShapes other{{10, Make(u"string")}};
  EXPECT_TRUE(Analyzer::SameReturns(now, same));
  EXPECT_FALSE(Analyzer::SameReturns(now, other));
  EXPECT_FALSE(Analyzer::SameReturns(now, {}));
  Analyzer::ParameterShapes p{{{u"n", 10}, Make(u"number")}};
  EXPECT_TRUE(Analyzer::SameParameters(p, {{{u"n", 10}, Make(u"number")}}));
  EXPECT_FALSE(Analyzer::SameParameters(p, {{{u"m", 10}, Make(u"number")}}));
}

}  // namespace
}  // namespace Wendril::Language::Testing
