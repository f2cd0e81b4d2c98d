#include <thread>

#include "AnalysisFixture.h"
#include "Wendril.Language/Analysis/Analyzer.h"

namespace Wendril::Language::Testing {
namespace {

using AnalyzerTest = AnalysisTest;

Symbol* Find(const DocumentAnalysis& analysis, std::u16string_view name, SymbolKind kind) {
  for (Symbol* symbol : analysis.Symbols) {
    if (symbol->Name == name && symbol->Kind == kind) return symbol;
  }
  return nullptr;
}

TEST_F(AnalyzerTest, FunctionsAreKnownBeforeTheyAreWritten) {
  auto analysis = Code(u"$total = @add(1, 2)\nfn add(a, b) {\n  return $a + $b\n}\n");
  Symbol* add = Find(*analysis, u"add", SymbolKind::Function);
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(N(add->ReturnShape->Display(0)), "number");
  Symbol* total = Find(*analysis, u"total", SymbolKind::Variable);
  ASSERT_NE(total, nullptr);
  // The call's result is known once the function's result is: a second run.
  EXPECT_EQ(N(total->Shape->Display(0)), "number");
}

TEST_F(AnalyzerTest, ResultsSettleAcrossFunctionsInBothForms) {
  struct Case {
    bool Code;
    std::u16string Text;
  } cases[] = {
      {true, u"fn first() {\n  return @second()\n}\nfn second() {\n  return 'x'\n}\n"},
      {false,
       u"<fn name=\"first\"><return value=\"@second()\"/></fn>"
       u"<fn name=\"second\"><return value=\"'x'\"/></fn>"},
  };
  for (const Case& c : cases) {
    auto analysis = c.Code ? Code(c.Text) : Xml(c.Text);
    Symbol* first = Find(*analysis, u"first", SymbolKind::Function);
    ASSERT_NE(first, nullptr) << N(c.Text);
    EXPECT_EQ(N(first->ReturnShape->Display(0)), "string") << N(c.Text);
    EXPECT_LE(Analyzer::LastRunCount(), 5);
    EXPECT_GE(Analyzer::LastRunCount(), 2);
  }
}

TEST_F(AnalyzerTest, LoopItemsTakeTheListsItemShape) {
  struct Case {
    bool Code;
    std::u16string Text;
  } cases[] = {
      {true, u"for item in ['a', 'b'] {\n  echo $item\n}\n"},
      {false, u"<for each=\"item\" in=\"['a', 'b']\"><echo>{ $item }</echo></for>"},
  };
  for (const Case& c : cases) {
    auto analysis = c.Code ? Code(c.Text) : Xml(c.Text);
    Symbol* item = Find(*analysis, u"item", SymbolKind::LoopVariable);
    ASSERT_NE(item, nullptr) << N(c.Text);
    EXPECT_EQ(N(item->Shape->Display(0)), "string") << N(c.Text);
  }
}

TEST_F(AnalyzerTest, AFileWithoutFunctionsStopsAfterOneRun) {
  Code(u"$x = 1\n");
  EXPECT_EQ(Analyzer::LastRunCount(), 1);
}

// The first run of a document with functions only gathers shapes; the
// reports are the last run's, also when every function gives any and the
// first run would have been the last.
TEST_F(AnalyzerTest, ReportsOfTheCheckingRunsAreKept) {
  struct Case {
    bool Code;
    std::u16string Text;
    int Runs;
  } cases[] = {
      {true, u"fn f() {\n  return 1\n}\necho @f(2)\n", 2},
      {false, u"<fn name=\"f\" returns=\"any\"><return value=\"1\"/></fn><echo>{ @f(2) }</echo>",
       1},
  };
  for (const Case& c : cases) {
    auto analysis = c.Code ? Code(c.Text) : Xml(c.Text);
    int count = 0;
    for (const Syntax::Diagnostic& d : analysis->Diagnostics) count += d.Code == u"WD5004";
    EXPECT_EQ(count, 1) << N(c.Text);
    EXPECT_EQ(Analyzer::LastRunCount(), c.Runs) << N(c.Text);
  }
}

// A later run declares the functions from what the first one read of the tree, unless
// that reading had a mistake to report: each report is made once, by the checking run.
TEST_F(AnalyzerTest, FunctionsHoistedAgainReportAsTheFirstReading) {
  struct Case {
    bool Code;
    std::u16string Text;
    std::vector<std::string> Expected;
  } cases[] = {
      {true, u"fn f(a, b = 2) {\n  return $a\n}\necho @f(1)\n", {}},
      {true,
       u"fn f(a) {\n  return $a\n}\nfn f(b) {\n  return $b\n}\necho @f(1)\n",
       {"WD4004 A function named 'f' is already declared."}},
      {true,
       u"fn f(a, a) {\n  return $a\n}\necho @f(1, 2)\n",
       {"WD4004 The parameter 'a' is listed twice."}},
      {true,
       u"fn f(a = 1, b) {\n  return $a\n}\necho @f(1, 2)\n",
       {"WD3006 'b' needs a default value because an earlier parameter has one."}},
      {false,
       u"<!--- Adds.\n@param b the other -->\n<fn name=\"add\" params=\"a\"><return "
       u"value=\"$a\"/></fn><echo>{ @add(1) }</echo>",
       {"WD4007 The doc comment describes a parameter called b, but add has no parameter by "
        "that name. Its parameters: a."}},
  };
  for (const Case& c : cases) {
    auto analysis = c.Code ? Code(c.Text) : Xml(c.Text);
    EXPECT_GE(Analyzer::LastRunCount(), 2) << N(c.Text);
    std::vector<std::string> reported;
    for (const Syntax::Diagnostic& d : analysis->Diagnostics) {
      if (d.Code == u"WD4004" || d.Code == u"WD3006" || d.Code == u"WD4007") {
        reported.push_back(N(d.Code) + " " + N(d.Message));
      }
    }
    EXPECT_EQ(reported, c.Expected) << N(c.Text);
  }
  // What the first reading gave stays whole: the parameters, their defaults and the
  // description, and the call checks made with them.
  auto analysis =
      Xml(u"<fn name=\"f\" params=\"a: number, b = 2\" description=\"Adds.\"><return "
          u"value=\"$a\"/></fn><echo>{ @f(1, 2, 3) }</echo>");
  EXPECT_GE(Analyzer::LastRunCount(), 2);
  Symbol* f = Find(*analysis, u"f", SymbolKind::Function);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->Parameters.size(), 2u);
  EXPECT_EQ(N(f->Parameters[0].Name), "a");
  EXPECT_EQ(N(f->Parameters[0].Type.value_or(u"")), "number");
  EXPECT_EQ(N(f->Parameters[1].Default.value_or(u"")), "2");
  ASSERT_TRUE(f->Description());
  EXPECT_EQ(N(*f->Description()), "Adds.");
  int too_many = 0;
  for (const Syntax::Diagnostic& d : analysis->Diagnostics) too_many += d.Code == u"WD5004";
  EXPECT_EQ(too_many, 1);
}

// A gathering run passes over the checks that only report; the checking run still makes
// them, once, in a document whose results need more than one run.
TEST_F(AnalyzerTest, ChecksAGatheringRunPassesOverReportInTheCheckingRun) {
  auto analysis = Xml(
      u"<fn name=\"bad name\"><return value=\"1\"/></fn>"
      u"<fn name=\"g\"><return value=\"@h()\"/></fn><fn name=\"h\"><return value=\"'x'\"/></fn>");
  EXPECT_GE(Analyzer::LastRunCount(), 2);
  std::vector<std::string> reported;
  for (const Syntax::Diagnostic& d : analysis->Diagnostics) {
    reported.push_back(N(d.Code) + " " + N(d.Message));
  }
  EXPECT_EQ(reported, std::vector<std::string>{"WD3006 'bad name' isn't a valid name. Use letters, "
                                               "digits and _, starting with a letter."});
  Symbol* g = Find(*analysis, u"g", SymbolKind::Function);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(N(g->ReturnShape->Display(0)), "string");
}

// A gathering run passes over the checks of a value that only reads variables and plain
// literals; the value still declares its variable with the shape it gives, and a value that
// calls still passes its arguments' shapes on.
TEST_F(AnalyzerTest, ValuesAGatheringRunDoesNotCheckStillGiveTheirShapes) {
  struct Case {
    std::u16string Text;
    std::u16string Function;
    std::string Result;
    // As many runs as when every value is checked: a first run that knew less would take more.
    int Runs;
  } cases[] = {
      {u"<let name=\"b\" value=\"'x'\"/><fn name=\"g\"><return value=\"@f()\"/></fn>"
       u"<fn name=\"f\"><let name=\"c\" value=\"$b\"/><return value=\"$c\"/></fn>",
       u"g", "string", 3},
      {u"<fn name=\"f\" params=\"n\"><let name=\"m\" value=\"$n * 2\"/><return "
       u"value=\"[$m, 1]\"/></fn><let name=\"a\" value=\"@f(2)\"/>",
       u"f", "number[]", 2},
  };
  for (const Case& c : cases) {
    auto analysis = Xml(c.Text);
    Symbol* function = Find(*analysis, c.Function, SymbolKind::Function);
    ASSERT_NE(function, nullptr) << N(c.Text);
    EXPECT_EQ(N(function->ReturnShape->Display(0)), c.Result) << N(c.Text);
    EXPECT_EQ(Analyzer::LastRunCount(), c.Runs) << N(c.Text);
  }
  auto called = Xml(cases[1].Text);
  Symbol* n = Find(*called, u"n", SymbolKind::Parameter);
  ASSERT_NE(n, nullptr);
  EXPECT_TRUE(n->ShapeFromCalls);
  EXPECT_EQ(N(n->Shape->Display(0)), "number");
}

TEST_F(AnalyzerTest, ParameterShapesComeFromTheCalls) {
  auto analysis = Code(u"fn twice(n) {\n  return $n\n}\n$a = @twice(2)\n$b = @twice(3)\n");
  Symbol* twice = Find(*analysis, u"twice", SymbolKind::Function);
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(N(twice->ReturnShape->Display(0)), "number");
  Symbol* n = Find(*analysis, u"n", SymbolKind::Parameter);
  ASSERT_NE(n, nullptr);
  EXPECT_TRUE(n->ShapeFromCalls);
}

// The first run leaves out loops and branches that call, assign and return
// nothing; one that does any of these still gives the next run its shapes.
TEST_F(AnalyzerTest, LoopsAndBranchesStillGiveTheShapesTheyHold) {
  struct Case {
    bool Code;
    std::u16string Text;
    std::u16string Function;
    std::string Result;
  } cases[] = {
      // A call in a loop's branch passes its argument's shape.
      {true,
       u"fn twice(n) {\n  return $n\n}\n"
       u"for i in [1] {\n  if $i > 0 {\n    echo @twice(2)\n  }\n}\n",
       u"twice", "number"},
      {false,
       u"<fn name=\"twice\" params=\"n\"><return value=\"$n\"/></fn>"
       u"<for each=\"i\" in=\"[1]\"><echo>{ @twice(2) }</echo></for>",
       u"twice", "number"},
      // A return in a branch gives the function's result.
      {true, u"fn pick(n) {\n  if $n > 0 {\n    return 'x'\n  }\n}\necho @pick(1)\n", u"pick",
       "string"},
      // An assignment in a loop widens what a function further down returns.
      {true, u"$x = 1\nfor i in [1] {\n  $x = 'a'\n}\nfn f() {\n  return $x\n}\necho @f()\n", u"f",
       "any"},
      // A top-level assignment that a call passes on, and one that reaches a function only
      // through another assignment, still give their shapes.
      {true, u"$items = ['a']\nfn first(n) {\n  return $n\n}\n@first($items)\n", u"first",
       "string[]"},
      {true, u"$a = 'x'\n$b = $a\nfn f() {\n  return $b\n}\necho @f()\n", u"f", "string"},
      // Assignments nothing else reads change nothing a function gives.
      {true,
       u"$ns = [1, 2]->map(fn(x) => $x + 1)\nfor n in $ns {\n  echo $n\n}\n"
       u"fn f(v) {\n  return $v\n}\necho @f(1)\n",
       u"f", "number"},
  };
  for (const Case& c : cases) {
    auto analysis = c.Code ? Code(c.Text) : Xml(c.Text);
    Symbol* function = Find(*analysis, c.Function, SymbolKind::Function);
    ASSERT_NE(function, nullptr) << N(c.Text);
    EXPECT_EQ(N(function->ReturnShape->Display(0)), c.Result) << N(c.Text);
    if (Symbol* n = Find(*analysis, u"n", SymbolKind::Parameter); n && c.Function == u"twice") {
      EXPECT_TRUE(n->ShapeFromCalls) << N(c.Text);
      EXPECT_EQ(N(n->Shape->Display(0)), "number") << N(c.Text);
    }
  }
}

// A loop's call is seen by the first run wherever its text holds the call's mark, in a short
// text or a long one, up to its last units (after six units of a text of fifteen, the call
// stands past the text's last whole block of eight): a first run that left the loop out would
// settle with the parameter's shape unknown.
TEST_F(AnalyzerTest, ALoopCallsWhereverItsTextHoldsTheCall) {
  const std::u16string pads[] = {u"",
                                 u"1234",
                                 u"123456",
                                 u"1234567",
                                 u"12345678",
                                 u"123456789012345",
                                 u"some words to pass over first, then "};
  for (const std::u16string& pad : pads) {
    for (bool code : {true, false}) {
      const std::u16string text =
          code ? u"fn t(n) {\n  return $n\n}\nfor i in [1] {\n  echo \"" + pad + u"{ @t(2) }\"\n}\n"
               : u"<fn name=\"t\" params=\"n\"><return value=\"$n\"/></fn>"
                 u"<for each=\"i\" in=\"[1]\"><echo>" +
                     pad + u"{ @t(2) }</echo></for>";
      auto analysis = code ? Code(text) : Xml(text);
      Symbol* n = Find(*analysis, u"n", SymbolKind::Parameter);
      ASSERT_NE(n, nullptr) << N(text);
      EXPECT_TRUE(n->ShapeFromCalls) << N(text);
      EXPECT_EQ(N(n->Shape->Display(0)), "number") << N(text);
    }
  }
}

// A first run leaves out top-level assignments only when nothing it walks reads their
// variables: a function further up then knows the result of one further down after as many
// runs as when every assignment is walked.
TEST_F(AnalyzerTest, TopLevelAssignmentsStillReachTheFunctionsThatReadThem) {
  struct Case {
    std::u16string Text;
    std::string Result;
    int Runs;
  } cases[] = {
      // Read by the function itself.
      {u"$b = 'x'\nfn g() {\n  return @f()\n}\nfn f() {\n  return $b\n}\necho @g()\n", "string", 3},
      // Read through another assignment.
      {u"$a = 'x'\n$b = $a\nfn g() {\n  return @f()\n}\nfn f() {\n  return $b\n}\n"
       u"echo @g()\n",
       "string", 3},
      // Passed by a call.
      {u"$a = 'x'\nfn g() {\n  return @f(1)\n}\nfn f(n) {\n  return $n\n}\n@f($a)\n", "any", 1},
      // Read where the text around it holds units past ASCII, or a long name before it.
      {u"$b = 'x'\nfn g() {\n  return @f()\n}\nfn f() {\n  // \u00e9t\u00e9\n  return $b\n}\n"
       u"echo @g()\n",
       "string", 3},
      {u"$b = 'x'\nfn g() {\n  return @f()\n}\nfn f() {\n  $a_rather_long_name = $b\n  return "
       u"$a_rather_long_name\n}\necho @g()\n",
       "string", 3},
  };
  for (const Case& c : cases) {
    auto analysis = Code(c.Text);
    Symbol* g = Find(*analysis, u"g", SymbolKind::Function);
    ASSERT_NE(g, nullptr) << N(c.Text);
    EXPECT_EQ(N(g->ReturnShape->Display(0)), c.Result) << N(c.Text);
    EXPECT_EQ(Language::Analyzer::LastRunCount(), c.Runs) << N(c.Text);
  }
}

// A first run declares a function body's assignments of plain values, and takes its calls of
// the script's functions, without walking their checks: what they declare still makes the
// function's result and the shapes its calls pass.
TEST_F(AnalyzerTest, PlainAssignmentsInAFunctionStillGiveItsResult) {
  struct Case {
    std::u16string Text;
    std::string Result;
  } cases[] = {
      {u"fn f(v) {\n  $s = $v * 2\n  $t = [$s, $v]\n  return $t\n}\necho @f(1)\n", "number[]"},
      // A later assignment widens what an earlier one declared.
      {u"fn f() {\n  $s = 1\n  $s = 'a'\n  return $s\n}\necho @f()\n", "any"},
      // The assigned value passed on by a call.
      {u"fn g(n) {\n  return $n\n}\nfn f() {\n  $s = 'a' + 'b'\n  return @g($s)\n}\n"
       u"echo @f()\n",
       "string"},
      // A result given by a call of the script's own function, whose checks a first run
      // leaves unwalked.
      {u"fn g(n) {\n  return [$n]\n}\nfn f(v) {\n  return @g($v + 1)\n}\necho @f(2)\n", "number[]"},
  };
  for (const Case& c : cases) {
    auto analysis = Code(c.Text);
    Symbol* f = Find(*analysis, u"f", SymbolKind::Function);
    ASSERT_NE(f, nullptr) << N(c.Text);
    EXPECT_EQ(N(f->ReturnShape->Display(0)), c.Result) << N(c.Text);
  }
}

TEST_F(AnalyzerTest, MixedCallsGiveABareMapAndAnyCallGivesNothing) {
  auto analysis =
      Code(u"fn use(p, q) {\n  return 1\n}\n@use({a: 1, b: 2}, 1)\n@use({a: 1, c: 2}, $nothing)\n");
  Symbol* p = Find(*analysis, u"p", SymbolKind::Parameter);
  Symbol* q = Find(*analysis, u"q", SymbolKind::Parameter);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(N(p->Shape->Display(0)), "map");
  EXPECT_FALSE(q->ShapeFromCalls);
}

TEST_F(AnalyzerTest, DuplicateFunctionsAndParameters) {
  auto analysis = Code(u"fn go() {\n}\nfn go() {\n}\nfn pair(a, a) {\n}\nfn late(a = 1, b) {\n}\n");
  std::vector<std::string> messages;
  for (const Syntax::Diagnostic& d : analysis->Diagnostics) {
    if (d.Code == u"WD4004" || d.Code == u"WD3006") messages.push_back(N(d.Message));
  }
  EXPECT_EQ(messages,
            (std::vector<std::string>{
                "A function named 'go' is already declared.", "The parameter 'a' is listed twice.",
                "'b' needs a default value because an earlier parameter has one."}));
}

TEST_F(AnalyzerTest, VariablesWidenToAnyForGood) {
  auto analysis = Code(u"$x = 1\n$x = 'a'\n$x = 2\n");
  Symbol* x = Find(*analysis, u"x", SymbolKind::Variable);
  ASSERT_NE(x, nullptr);
  EXPECT_TRUE(x->Widened);
  EXPECT_EQ(x->Shape, TypeShape::Unknown());
}

TEST_F(AnalyzerTest, DeclaredResultThatIsNeverReturned) {
  auto analysis =
      Xml(u"<fn name=\"name\" returns=\"string\"><log value=\"1\"/></fn>"
          u"<fn name=\"maybe\" returns=\"string?\"><log value=\"1\"/></fn>");
  int count = 0;
  for (const Syntax::Diagnostic& d : analysis->Diagnostics) {
    if (d.Code != u"WD5005") continue;
    ++count;
    EXPECT_EQ(N(d.Message),
              "name() says it returns string, but it never returns a value, so every call gets "
              "null. Return one: return ..., or write string? if it may give nothing.");
  }
  EXPECT_EQ(count, 1);
}

TEST_F(AnalyzerTest, DescriptionsComeFromTheAttributeOrTheDocCommentBefore) {
  // A tree with no doc comment reads only description attributes; one doc comment
  // anywhere and each element looks at its own siblings again.
  struct Case {
    std::u16string Text;
    std::u16string_view Name;
    SymbolKind Kind;
    const char* Description;  // null: none
  } cases[] = {
      {u"<fn name=\"f\" description=\"Adds.\"><return value=\"1\"/></fn>", u"f",
       SymbolKind::Function, "Adds."},
      {u"<fn name=\"f\"><return value=\"1\"/></fn>", u"f", SymbolKind::Function, nullptr},
      {u"<!--- Adds one. -->\n<fn name=\"f\"><return value=\"1\"/></fn>", u"f",
       SymbolKind::Function, "Adds one."},
      {u"<!--- About g. -->\n<fn name=\"g\"/>\n<fn name=\"f\"/>", u"f", SymbolKind::Function,
       nullptr},
      {u"<!--- About g. -->\n<fn name=\"g\"/>\n<fn name=\"f\"/>", u"g", SymbolKind::Function,
       "About g."},
      {u"<fn name=\"f\"><let name=\"x\" value=\"1\" description=\"Local.\"/></fn>", u"x",
       SymbolKind::Variable, "Local."},
      {u"<fn name=\"f\">\n<!--- The count. -->\n<let name=\"x\" value=\"1\"/></fn>", u"x",
       SymbolKind::Variable, "The count."},
      {u"<!-- plain -->\n<let name=\"x\" value=\"1\"/>", u"x", SymbolKind::Variable, nullptr},
  };
  for (const Case& c : cases) {
    auto analysis = Xml(c.Text);
    Symbol* symbol = Find(*analysis, c.Name, c.Kind);
    ASSERT_NE(symbol, nullptr) << N(c.Text);
    if (!c.Description) {
      EXPECT_FALSE(symbol->Description()) << N(c.Text);
    } else {
      ASSERT_TRUE(symbol->Description()) << N(c.Text);
      EXPECT_EQ(N(*symbol->Description()), c.Description) << N(c.Text);
    }
  }
}

TEST_F(AnalyzerTest, BuiltInsAndFrontMatter) {
  auto script = Code(u"$x = 1\n");
  EXPECT_NE(Find(*script, u"args", SymbolKind::BuiltIn), nullptr);
  EXPECT_EQ(Find(*script, u"event", SymbolKind::BuiltIn), nullptr);
  auto page = Analyzer::Analyze(u"---\ntitle: Hello\n---\n# { $title }\n", u"/project/page.md",
                                &files_, nullptr);
  Symbol* title = Find(*page, u"title", SymbolKind::FrontMatter);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(N(*title->Description()), "Set in the front matter: Hello");
  // A built-in of no package is not declared in a page.
  EXPECT_EQ(Find(*page, u"args", SymbolKind::BuiltIn), nullptr);
}

TEST_F(AnalyzerTest, PartialPaths) {
  struct Case {
    const char16_t* Path;
    bool Partial;
  } cases[] = {
      {u"pages/_header.html", true},     {u"_parts/menu.html", true},
      {u"site/views/list.html", true},   {u"site\\views\\list.html", true},
      {u"site/viewsx/list.html", false}, {u"site/Views/list.html", false},
      {u"pages/index.html", false},      {u"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Analyzer::IsPartialPath(c.Path), c.Partial) << N(c.Path);
  EXPECT_FALSE(Analyzer::IsPartialPath(std::nullopt));
}

TEST_F(AnalyzerTest, TheCodeParserIsChosenByKindAndExtension) {
  auto upper = Analyzer::Analyze(u"$x = 1\n", u"/p/MAIN.WENDRIL", &files_, nullptr, 0);
  EXPECT_EQ(upper->Markup->Syntax, Syntax::SourceSyntax::Code);
  auto page = Analyzer::Analyze(u"<p>x</p>", u"/p/main.wendril", &files_, nullptr, 1);
  EXPECT_EQ(page->Markup->Syntax, Syntax::SourceSyntax::Xml);
}

// Every input gives an analysis: odd text never escapes Analyze.
TEST_F(AnalyzerTest, OddInputsNeverThrow) {
  const std::u16string inputs[] = {
      u"",
      u"fn",
      u"fn (",
      u"$x = [",
      u"<wendril><fn name=\"\"/></wendril>",
      u"{{{{{{",
      u"fn a(b: T[]) generics: \"T\" {\n return $b->first()\n}\n@a([1])\n",
      std::u16string(3000, u'['),
  };
  for (const std::u16string& input : inputs) {
    EXPECT_NO_THROW(Code(input)) << N(input);
    EXPECT_NO_THROW(Xml(input)) << N(input);
  }
}

TEST_F(AnalyzerTest, JsonFilesGiveTheirShape) {
  files_.AddFile(u"/project/data.json", u"{\"name\": \"x\", \"tags\": [\"a\"]}");
  auto analysis = Code(u"$x = 1\n");
  ASSERT_TRUE(analysis->JsonShapeOf);
  TypeShape* data = analysis->JsonShapeOf(u" /data.json ");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(N(data->Display(0)), "{ name: string, tags: string[] }");
  EXPECT_EQ(analysis->JsonShapeOf(u"data.json"), data);
  EXPECT_EQ(analysis->JsonShapeOf(u"missing.json"), nullptr);
  EXPECT_EQ(analysis->JsonShapeOf(u"{name}.json"), nullptr);
}

TEST_F(AnalyzerTest, ImportedFileSummaries) {
  files_.AddFile(u"/p/lib.wendril",
                 u"fn helper(n: number) {\n  return [$n]\n}\nconst limit = 10\n$count = 'x'\n");
  Analyzer analyzer(std::make_shared<const Syntax::SourceText>(std::u16string(u"$x = 1\n")),
                    u"/p/main.wendril", 0, &files_, nullptr);
  analyzer.Run();
  auto names = analyzer.ImportedTypes(u"/p/lib.wendril");
  ASSERT_NE(names, nullptr);
  ASSERT_TRUE(names->Names.count(u"helper"));
  EXPECT_EQ(names->Names.at(u"helper").Kind, SymbolKind::Function);
  EXPECT_EQ(N(names->Names.at(u"helper").Shape->Display(0)), "number[]");
  EXPECT_EQ(N(names->Names.at(u"limit").Shape->Display(0)), "number");
  EXPECT_EQ(N(names->Names.at(u"count").Shape->Display(0)), "string");
  // Asked again: the same summary, not a second analysis.
  EXPECT_EQ(analyzer.ImportedTypes(u"/p/lib.wendril"), names);
  EXPECT_EQ(analyzer.ImportedTypes(u"/p/missing.wendril"), nullptr);
}

// A script of N functions, N lets in one scope and N uses costs N steps per
// run: twice the script costs twice the steps.
TEST_F(AnalyzerTest, AnalysisStaysLinear) {
  auto script = [](int n) {
    std::u16string text;
    for (int i = 0; i < n; ++i) {
      const std::u16string k = Syntax::Utf8::Decode(std::to_string(i));
      text += u"fn f" + k + u"(a) {\n  return $a + 1\n}\n";
      text += u"$v" + k + u" = @f" + k + u"(" + k + u")\n";
      text += u"$w" + k + u" = $v" + k + u" + $v0\n";
    }
    return text;
  };
  int64_t steps[2] = {};
  int i = 0;
  for (int n : {400, 800}) {
    auto analysis = Code(script(n));
    steps[i++] = analysis->Steps;
  }
  EXPECT_LT(steps[1], steps[0] * 5 / 2) << steps[0] << " " << steps[1];
}

// An N-term sum is judged for unquoted words once per term, not once per term
// at each of its N levels: of numbers only, with a known name last, with
// unknown words (reported once, for the whole sum), and nested to the right.
TEST_F(AnalyzerTest, SumsAreJudgedOncePerTerm) {
  const std::vector<std::pair<std::u16string, std::u16string>> cases = {
      {u"", u""}, {u"", u" + $v"}, {u"a + ", u""}};
  for (const auto& [first, last] : cases) {
    int64_t steps[2] = {};
    int i = 0;
    for (int n : {500, 1000}) {
      std::u16string text = u"$v = 1\n$x = " + first + u"1";
      for (int k = 0; k < n; ++k) text += u" + " + Syntax::Utf8::Decode(std::to_string(k));
      auto analysis = Code(text + last + u"\n");
      steps[i++] = analysis->Steps;
    }
    EXPECT_LT(steps[1], steps[0] * 5 / 2) << N(first + last) << " " << steps[0] << " " << steps[1];
  }
  // A sum of numbers nested to the right, each term's operator the right operand of the one
  // before (the first operand a variable, so that only the inner operators are judged whole).
  int64_t steps[2] = {};
  int i = 0;
  for (int n : {50, 100}) {
    std::u16string text = u"$v = 1\n$x = $v";
    for (int k = 0; k < n; ++k) text += u" + (" + Syntax::Utf8::Decode(std::to_string(k));
    auto analysis = Code(text + std::u16string(n, u')') + u"\n");
    steps[i++] = analysis->Steps;
  }
  EXPECT_LT(steps[1], steps[0] * 5 / 2) << steps[0] << " " << steps[1];
}

// Two analyses at once on two threads share only the catalogue.
TEST_F(AnalyzerTest, TwoAnalysesAtOnce) {
  Catalog::LanguageCatalog::Default();
  std::string shapes[2];
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&shapes, t] {
      Wendril::Testing::FakeFileSystem files;
      for (int round = 0; round < 20; ++round) {
        auto analysis = Analyzer::Analyze(u"fn f(a) {\n  return [$a]\n}\n$x = @f(1)\n",
                                          u"/p/main.wendril", &files, nullptr);
        for (Symbol* symbol : analysis->Symbols) {
          if (symbol->Name == u"x") shapes[t] = N(symbol->Shape->Display(0));
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(shapes[0], "number[]");
  EXPECT_EQ(shapes[1], "number[]");
}

}  // namespace
}  // namespace Wendril::Language::Testing

namespace Wendril::Language::Testing {
namespace {

TEST(SplitNamesTest, LeadingSigilsAreDroppedFromNamesAndSpans) {
  const Syntax::DecodedText value = Syntax::DecodedText::Plain(u"$first, @second, third", 10);
  auto names = Analyzer::SplitNames(value);
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(N(names[0].first), "first");
  EXPECT_EQ(names[0].second, Syntax::TextSpan(11, 5));
  EXPECT_EQ(N(names[1].first), "second");
  EXPECT_EQ(names[1].second, Syntax::TextSpan(19, 6));
  EXPECT_EQ(N(names[2].first), "third");
  EXPECT_EQ(names[2].second, Syntax::TextSpan(27, 5));
}

}  // namespace
}  // namespace Wendril::Language::Testing

namespace Wendril::Language::Testing {
namespace {

using ExportsTest = AnalysisTest;

TEST_F(ExportsTest, WhatAScriptExportsAndImports) {
  auto analysis = Xml(
      u"<import path=\"a.wendril\"/><import package=\"Wendril.Http\" path=\"b.wendril\"/>"
      u"<fn name=\"top\"/><if test=\"true\"><fn name=\"inside_if\"/></if>"
      u"<listener name=\"l\"><fn name=\"handler\"/></listener>"
      u"<let name=\"a\" const=\"true\" value=\"1\"/><let name=\"b\" const=\"false\" value=\"1\"/>"
      u"<let name=\"c\" value=\"1\"/><const name=\"d\" value=\"1\"/>"
      u"<enum name=\" $Color \" values=\"red, green\"/><Enum name=\"Other\" values=\"x\"/>");
  std::vector<std::string> functions;
  for (const auto* fn : Analyzer::ReadExports(*analysis->Markup)) {
    functions.push_back(N(*fn->GetAttributeValue(u"name")));
  }
  EXPECT_EQ(functions, (std::vector<std::string>{"top", "inside_if"}));
  std::vector<std::string> constants;
  for (const auto* element : Analyzer::ReadConstantExports(*analysis->Markup)) {
    constants.push_back(N(element->Name) + ":" + N(*element->GetAttributeValue(u"name")));
  }
  EXPECT_EQ(constants, (std::vector<std::string>{"let:a", "const:d", "enum: $Color "}));
  std::vector<const Syntax::MarkupElement*> top;
  for (const auto* e : analysis->Markup->DescendantElements()) {
    if (e->Name == u"import") top.push_back(e);
  }
  ASSERT_EQ(Analyzer::ImportsOf(top).size(), 1u);
  EXPECT_EQ(N(*Analyzer::ImportsOf(top)[0]->GetAttributeValue(u"path")), "a.wendril");
  Analyzer analyzer(analysis->Source, u"/project/main.wd.xml", 0, &files_, nullptr);
  EXPECT_EQ(analyzer.DeclaredEnums(), std::vector<std::u16string>{u"Color"});
  std::vector<std::u16string> suggestions = analyzer.PackageSuggestions();
  EXPECT_EQ(std::count(suggestions.begin(), suggestions.end(), u"Wendril.Core"), 0);
}

}  // namespace
}  // namespace Wendril::Language::Testing
