// What the analyzer tests share: the core package installed once, analysis of
// a text in either form, and a shape for an expression written at a place of
// an analysed document.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Support/FakeFileSystem.h"
#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Catalog/LanguageCatalog.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Metadata/OldSpellings.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Language::Testing {

inline std::string N(std::u16string_view text) { return Syntax::Utf8::Encode(text); }

// A diagnostic as "CODE 'spanned text' message [fix title: new texts]".
inline std::string Described(const std::u16string& text, const Syntax::Diagnostic& d) {
  std::string line =
      N(d.Code) + " '" + N(text.substr(d.Span.Start, d.Span.Length)) + "' " + N(d.Message);
  for (const Syntax::QuickFix& fix : d.Fixes) {
    line += " [" + N(fix.Title) + ":";
    for (const Syntax::TextChange& change : fix.Changes) line += " " + N(change.NewText);
    line += "]";
  }
  return line;
}

// One mistake written in both forms, with the reports both give.
struct FormsCase {
  const char* Name;
  std::u16string Code;
  std::u16string Xml;
  std::vector<std::string> Expected;
};

class AnalysisTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Core::PackageRegistry::InstallFactories(&Core::CorePackage::Factories());
  }

  std::unique_ptr<DocumentAnalysis> Code(std::u16string text) {
    return Analyzer::Analyze(std::move(text), u"/project/main.wendril", &files_, nullptr);
  }
  std::unique_ptr<DocumentAnalysis> Xml(std::u16string text) {
    return Analyzer::Analyze(u"<wendril>" + text + u"</wendril>", u"/project/main.wd.xml", &files_,
                             nullptr);
  }

  // The text followed by a long comment, so that expressions read as if
  // written after the statements still lie inside the document.
  static std::u16string Padded(std::u16string text) {
    return text + u"\n// " + std::u16string(20000, u'x') + u"\n";
  }

  // The shape of `expression` read as if written at `offset` of the analysis.
  TypeShape* InferAt(DocumentAnalysis& analysis, std::u16string expression, int32_t offset) {
    auto* region = analysis.New<ExpressionRegion>();
    region->Source =
        *analysis.New<Syntax::DecodedText>(Syntax::DecodedText::Plain(expression, offset));
    region->Parse =
        *analysis.New<Syntax::ParseResult>(Syntax::ExpressionParser::ParseExpression(expression));
    region->Scope = analysis.RootScope;
    TypeInference inference(Catalog::LanguageCatalog::Default(), analysis);
    return inference.Infer(region->Parse->Root(), *region);
  }
  std::string ShapeAt(DocumentAnalysis& analysis, std::u16string expression, int32_t offset) {
    return N(InferAt(analysis, std::move(expression), offset)->Display(0));
  }

  // Each diagnostic as "CODE e|w 'spanned text' message [fix title: new texts]".
  std::vector<std::string> Reports(const std::u16string& text, const std::u16string& path) {
    auto analysis = Analyzer::Analyze(text, path, &files_, catalog_);
    std::vector<std::string> out;
    for (const Syntax::Diagnostic& d : analysis->Diagnostics) {
      if (std::find(left_out_.begin(), left_out_.end(), d.Code) != left_out_.end()) continue;
      std::string line = N(d.Code) +
                         (d.Severity == Syntax::DiagnosticSeverity::Error ? " e '" : " w '") +
                         N(text.substr(d.Span.Start, d.Span.Length)) + "' " + N(d.Message);
      for (const Syntax::QuickFix& fix : d.Fixes) {
        line += " [" + N(fix.Title) + ":";
        for (const Syntax::TextChange& change : fix.Changes) line += " " + N(change.NewText);
        line += "]";
      }
      out.push_back(line);
    }
    return out;
  }

  // Reports of one code only.
  std::vector<std::string> ReportsOf(const std::string& code, const std::u16string& text,
                                     const std::u16string& path) {
    std::vector<std::string> out;
    for (std::string& line : Reports(text, path)) {
      if (line.rfind(code + " ", 0) == 0) out.push_back(std::move(line));
    }
    return out;
  }

  // Each case's code form and XML form (inside a wendril root when `wrap`) give its reports.
  template <class Report>
  void ExpectBothForms(const std::vector<FormsCase>& cases, Report report, bool wrap = false) {
    for (const FormsCase& c : cases) {
      EXPECT_EQ(report(c.Code, u"/project/main.wendril"), c.Expected) << c.Name << " (code form)";
      EXPECT_EQ(
          report(wrap ? u"<wendril>" + c.Xml + u"</wendril>" : c.Xml, u"/project/main.wd.xml"),
          c.Expected)
          << c.Name << " (XML form)";
    }
  }

  // The same with `Reports`: every code but those left out.
  void ExpectReportsInBothForms(const std::vector<FormsCase>& cases, bool wrap = false) {
    ExpectBothForms(
        cases,
        [this](const std::u16string& text, const std::u16string& path) {
          return Reports(text, path);
        },
        wrap);
  }

  Wendril::Testing::FakeFileSystem files_;
  // Codes Reports leaves out: checks a suite doesn't test.
  std::vector<std::u16string> left_out_;
  // The catalogue Reports analyses against; the shared one when null.
  const Catalog::LanguageCatalog* catalog_ = nullptr;
};

}  // namespace Wendril::Language::Testing
