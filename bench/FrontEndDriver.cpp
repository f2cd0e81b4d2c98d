// The Wendril side of the front-end comparison with other languages'
// compilers (make bench-front-end): `wendril_front_end FILE REPS [--exprs]`
// reads FILE, decodes it before any clock starts, parses it once untimed and
// then REPS times, and prints one JSON line with the code parser's times,
// the times to free its tree and, with --exprs, the times of one pass of the
// expression parser over every expression text the tree keeps (conditions,
// values, loop sources and statement lines) and of freeing those trees.
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Wendril.Syntax/Code/CodeParser.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Text/SourceText.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace {

using namespace Wendril::Syntax;
using Clock = std::chrono::steady_clock;

struct Expression {
  std::shared_ptr<const std::u16string> text;
  // A statement line (the text of a do element) rather than one expression.
  bool statements = false;
};

// The attributes whose values the interpreter parses as expressions.
bool IsExpressionAttribute(std::u16string_view name) {
  return name == u"test" || name == u"value" || name == u"in";
}

void Collect(const MarkupNodeList& nodes, bool in_do, std::vector<Expression>& out,
             size_t& elements);

void CollectElement(const MarkupElement& element, std::vector<Expression>& out, size_t& elements) {
  ++elements;
  for (const auto& attribute : element.Attributes) {
    if (attribute.Value && IsExpressionAttribute(attribute.Name)) {
      out.push_back({std::make_shared<const std::u16string>(attribute.Value->Value()), false});
    }
  }
  Collect(element.Children, element.Name == u"do", out, elements);
  for (const auto& block : element.FunctionBlocks) CollectElement(*block, out, elements);
}

void Collect(const MarkupNodeList& nodes, bool in_do, std::vector<Expression>& out,
             size_t& elements) {
  for (const auto& node : nodes) {
    if (const auto* element = AsElement(node.get())) {
      CollectElement(*element, out, elements);
    } else if (const auto* text = AsText(node.get()); text && in_do) {
      out.push_back({std::make_shared<const std::u16string>(text->Text.Value()), true});
    }
  }
}

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

std::string List(const std::vector<double>& values) {
  std::string out = "[";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += ", ";
    char number[32];
    std::snprintf(number, sizeof(number), "%.9f", values[i]);
    out += number;
  }
  return out + "]";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: wendril_front_end FILE REPS [--exprs]\n";
    return 2;
  }
  // As the program does: freed memory stays with the process and big blocks
  // come from the heap, so a parse does not depend on what the ones before
  // it freed.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  const std::string path = argv[1];
  const int reps = std::stoi(argv[2]);
  const bool exprs = argc > 3 && std::string(argv[3]) == "--exprs";
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::cerr << "cannot read " << path << "\n";
    return 2;
  }
  std::stringstream bytes;
  bytes << file.rdbuf();
  const std::string utf8 = bytes.str();
  auto source = std::make_shared<const SourceText>(Utf8::Decode(utf8));

  std::vector<double> times;
  std::vector<double> free_times;
  std::vector<double> expr_times;
  std::vector<double> expr_free_times;
  size_t diagnostics = 0;
  size_t elements = 0;
  size_t expression_errors = 0;
  // UTF-16 code units of the expression texts, all ASCII in the generated
  // programs, so bytes too.
  size_t expression_bytes = 0;
  std::vector<Expression> expressions;
  for (int rep = -1; rep < reps; ++rep) {
    const auto start = Clock::now();
    auto document = std::make_unique<MarkupDocument>(CodeParser::Parse(source));
    const auto parsed = Clock::now();
    if (rep < 0) {
      diagnostics = document->Diagnostics.size();
      Collect(document->Nodes, false, expressions, elements);
      for (const auto& expression : expressions) expression_bytes += expression.text->size();
    }
    const auto freeing = Clock::now();
    document.reset();
    const auto freed = Clock::now();
    if (exprs) {
      std::vector<ParseResult> results;
      results.reserve(expressions.size());
      const auto expr_start = Clock::now();
      for (const auto& expression : expressions) {
        results.push_back(expression.statements
                              ? ExpressionParser::ParseStatements(expression.text)
                              : ExpressionParser::ParseExpression(expression.text));
      }
      const auto expr_end = Clock::now();
      if (rep < 0) {
        for (const auto& result : results) expression_errors += result.Errors.size();
      }
      results.clear();
      const auto expr_freed = Clock::now();
      if (rep >= 0) {
        expr_times.push_back(Seconds(expr_start, expr_end));
        expr_free_times.push_back(Seconds(expr_end, expr_freed));
      }
    }
    if (rep >= 0) {
      times.push_back(Seconds(start, parsed));
      free_times.push_back(Seconds(freeing, freed));
    }
  }
  std::cout << "{\"tool\": \"wendril\", \"file\": \"" << path << "\", \"bytes\": " << utf8.size()
            << ", \"diagnostics\": " << diagnostics << ", \"elements\": " << elements
            << ", \"times\": " << List(times) << ", \"free_times\": " << List(free_times)
            << ", \"expressions\": " << expressions.size()
            << ", \"expression_bytes\": " << expression_bytes
            << ", \"expression_errors\": " << expression_errors
            << ", \"expr_times\": " << List(expr_times)
            << ", \"expr_free_times\": " << List(expr_free_times) << "}\n";
  return 0;
}
