// Bare words where a value is expected: a name written without its `$` or
// `@`, and unquoted text in arithmetic (`red + 1`). The run refuses both
// ("Unknown name"), so they are reported where the run would read them as
// values; words given to a call are the binding's to judge (a parameter may
// take them as written), a lambda's may be SQL words (a query reads it), and
// names that may be types are left alone.
#include <set>

#include "Wendril.Core/Runtime/Values/ErrorTypes.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Grammar/OperatorTable.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Metadata/NativeTypes.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Language {

// Literals compared as views: their length is known without counting.
using namespace std::string_view_literals;

using namespace Wendril::Syntax;

namespace {

bool StartsUpper(std::u16string_view name) {
  return !name.empty() && name[0] >= u'A' && name[0] <= u'Z';
}

// Three capitals that name a currency, then digits: GBP9 reads as money.
bool AmountName(std::u16string_view name) {
  if (name.size() < 4) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    if (i < 3 ? !(c >= u'A' && c <= u'Z') : !(c >= u'0' && c <= u'9')) return false;
  }
  return true;
}

}  // namespace

bool Analyzer::JudgesBareWords(const ExpressionRegion& region) const {
  // An attribute read as a template may hold a literal map its element reads
  // itself ({ port: 1 }), whose keys look like words.
  if (region.Kind == RegionKind::Template && region.Attribute) return false;
  return reports_ && argument_depth_ == 0 && !FaultsHandled() && !PageContext() &&
         !(region.Element && IsInOrInsideDeclaration(*region.Element)) && !ForTheError(region);
}

bool Analyzer::MayBeLiteralWord(std::u16string_view name) const {
  // A money amount (GBP9) reads as money; an upper-case name may be a type
  // the checker doesn't know of.
  return name.empty() || name == u"_"sv || name == u"this"sv || StartsUpper(name) ||
         AmountName(name);
}

bool Analyzer::CheckMoneyLiteral(ExprPtr node, const ExpressionRegion& region,
                                 Analysis::Scope* scope, bool report) {
  // GBP9, or GBP9.50 written without a space: an amount name, a point and digits.
  const IdentifierNode* name = node ? node->As<IdentifierNode>() : nullptr;
  if (const auto* binary = node ? node->As<BinaryNode>() : nullptr; binary && !name) {
    const auto* digits = binary->Right ? binary->Right->As<LiteralNode>() : nullptr;
    name = binary->Left ? binary->Left->As<IdentifierNode>() : nullptr;
    if (binary->Operator != u"."sv || !name || !digits || digits->Kind != LiteralKind::Number ||
        digits->Text.empty() || name->Span.End() + 1 != digits->Span.Start) {
      return false;
    }
    for (char16_t c : digits->Text) {
      if (c < u'0' || c > u'9') return false;
    }
  }
  if (!name || !AmountName(name->Name)) return false;
  const TextSpan span = region.ToSource(node->Span);
  if (!scope) {
    if (!analysis_->RootScope) return false;
    scope = analysis_->RootScope->Innermost(span.Start);
  }
  // A variable of that name makes it an ordinary expression.
  if (scope->Lookup(name->Name, span.Start, false)) return false;
  if (!report) return true;
  const std::u16string_view value = region.Source.Value();
  const auto start = static_cast<std::size_t>(node->Span.Start);
  if (node->Span.Start < 0 || start > value.size()) return false;
  const std::u16string_view written = value.substr(
      start, std::min(value.size() - start, static_cast<std::size_t>(node->Span.Length)));
  const std::size_t at = written.find(name->Name);
  if (at == std::u16string_view::npos) return false;
  std::size_t end = at + name->Name.size();
  if (end < written.size() && written[end] == u'.') {
    ++end;
    while (end < written.size() && written[end] >= u'0' && written[end] <= u'9') ++end;
  }
  const TextSpan money =
      TextSpan::FromBounds(region.ToSource(node->Span.Start + static_cast<int32_t>(at)),
                           region.ToSource(node->Span.Start + static_cast<int32_t>(end)));
  analysis_->MoneyLiterals.emplace(span, money);
  if (reports_) {
    CheckLiteralFits({std::u16string(written.substr(at, end - at)), 0}, u"money", money, *scope,
                     span.Start, false, std::nullopt);
  }
  return true;
}

void Analyzer::AnalyzeBareIdentifier(const IdentifierNode& identifier,
                                     const ExpressionRegion& region, Analysis::Scope& scope) {
  if (CheckMoneyLiteral(&identifier, region, &scope, true)) return;
  if (!JudgesBareWords(region)) return;
  if (TryPatternLiteral(identifier, region, scope, ReportsPatternWords(region))) return;
  const std::u16string name(identifier.Name);
  const TextSpan span = region.ToSource(identifier.Span);
  Symbol* symbol = scope.Lookup(name, span.Start, false);
  // A capitalised name nothing declares is a type the script lacks, unless
  // the checker knows it as a type of its own.
  bool unknown_type = StartsUpper(identifier.Name) && !symbol && !DeclaresErrorType(name) &&
                      !Core::ErrorTypes::FindExact(name);
  if (unknown_type) {
    const TypeShape* known = Inference().TypeNamed(name, span.Start);
    unknown_type = !known || known->IsVague();
  }
  if (MayBeLiteralWord(identifier.Name) && !unknown_type) return;
  if (symbol) {
    const bool value = symbol->Kind == SymbolKind::Variable ||
                       symbol->Kind == SymbolKind::LoopVariable ||
                       symbol->Kind == SymbolKind::Parameter;
    if (symbol->Kind == SymbolKind::Function) {
      Report(span, DiagnosticSeverity::Error, u"WD2004",
             Wording(u"'" + name + u"' isn't a value. To pass the function, write @" + name + u"."),
             {QuickFix::Replace(u"Change to @" + name, span, u"@" + name)});
    } else if (value && !symbol->EnumValues() &&
               (!symbol->Shape || symbol->Shape->Type() != u"type"sv)) {
      Report(span, DiagnosticSeverity::Error, u"WD2004",
             Wording(u"'" + name + u"' isn't a value. Did you mean $" + name + u"?"),
             {QuickFix::Replace(u"Change to $" + name, span, u"$" + name)});
    }
    return;
  }
  const QuickFix quote = QuickFix::Replace(u"Quote as '" + name + u"'", span, u"'" + name + u"'");
  // A capitalised word names a type: say where it lives when another file has it.
  if (name.front() >= u'A' && name.front() <= u'Z') {
    std::u16string elsewhere = NestedElsewhere(name);
    std::vector<QuickFix> fixes;
    if (!elsewhere.empty()) {
      fixes = NestedElsewhereFix(name).value_or(std::vector<QuickFix>{});
    } else {
      elsewhere = DeclaredElsewhere(name).value_or(u" Text needs quotes ('" + name + u"').");
      fixes = ImportTypeFixes(name, span);
    }
    fixes.push_back(quote);
    Report(span, DiagnosticSeverity::Error, u"WD4001",
           Wording(u"No type named " + name + u" is declared or imported here." + elsewhere),
           std::move(fixes));
    return;
  }
  Report(span, DiagnosticSeverity::Error, u"WD2004",
         Wording(u"'" + name + u"' isn't a value. Variables start with $ ($" + name +
                 u"), and text needs quotes ('" + name + u"')."),
         {quote});
}

bool Analyzer::UnquotedWords(ExprPtr node, const ExpressionRegion& region, Analysis::Scope& scope,
                             std::vector<std::u16string>& words) const {
  if (!node) return false;
  if (const auto* binary = node->As<BinaryNode>()) {
    if (!OperatorTable::IsArithmetic(binary->Operator)) return false;
    return UnquotedWords(binary->Left, region, scope, words) &&
           UnquotedWords(binary->Right, region, scope, words);
  }
  if (const auto* literal = node->As<LiteralNode>()) return literal->Kind == LiteralKind::Number;
  if (const auto* identifier = node->As<IdentifierNode>()) {
    const std::u16string_view name = identifier->Name;
    if (name.empty() || name == u"_"sv || name == u"this"sv || AmountName(name)) return false;
    if (scope.Lookup(identifier->Name, region.ToSource(identifier->Span.Start), false))
      return false;
    words.emplace_back(identifier->Name);
    return true;
  }
  return false;
}

Analyzer::UnquotedVerdict Analyzer::JudgeUnquoted(ExprPtr node, const ExpressionRegion& region,
                                                  Analysis::Scope& scope) {
  if (!node) return {};
  ++analysis_->Steps;
  if (const auto* binary = node->As<BinaryNode>()) {
    if (!OperatorTable::IsArithmetic(binary->Operator)) return {};
    // The verdicts are kept so that every operator of a chain is judged once; an operator over
    // two operands that are no operators is judged in a few steps and not kept.
    const bool chained = (binary->Left && binary->Left->Is<BinaryNode>()) ||
                         (binary->Right && binary->Right->Is<BinaryNode>());
    if (chained) {
      if (auto known = unquoted_verdicts_.find(binary); known != unquoted_verdicts_.end())
        return known->second;
    }
    UnquotedVerdict verdict = JudgeUnquoted(binary->Left, region, scope);
    if (verdict.Qualifies) {
      const UnquotedVerdict right = JudgeUnquoted(binary->Right, region, scope);
      verdict = {right.Qualifies, right.Qualifies && (verdict.HasWords || right.HasWords)};
    }
    if (chained) unquoted_verdicts_.emplace(binary, verdict);
    return verdict;
  }
  if (const auto* literal = node->As<LiteralNode>())
    return {literal->Kind == LiteralKind::Number, false};
  if (const auto* identifier = node->As<IdentifierNode>()) {
    const std::u16string_view name = identifier->Name;
    if (name.empty() || name == u"_"sv || name == u"this"sv || AmountName(name)) return {};
    if (scope.Lookup(identifier->Name, region.ToSource(identifier->Span.Start), false)) return {};
    return {true, true};
  }
  return {};
}

bool Analyzer::ReportUnquotedText(const BinaryNode& node, const ExpressionRegion& region,
                                  Analysis::Scope& scope) {
  if (!JudgesBareWords(region)) return false;
  const UnquotedVerdict verdict = JudgeUnquoted(&node, region, scope);
  if (!verdict.Qualifies || !verdict.HasWords) return false;
  std::vector<std::u16string> found;
  if (!UnquotedWords(&node, region, scope, found) || found.empty()) return false;
  std::vector<std::u16string> words;
  std::set<std::u16string> seen;
  for (std::u16string& word : found) {
    if (seen.insert(word).second) words.push_back(std::move(word));
  }
  std::u16string listed;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i) listed += i + 1 == words.size() ? u" and " : u", ";
    listed += words[i];
  }
  const TextSpan span = region.ToSource(node.Span);
  const std::u16string_view value = region.Source.Value();
  if (node.Span.Start < 0 || node.Span.End() > static_cast<int32_t>(value.size())) return false;
  const std::u16string text(Trimming::Trim(value.substr(
      static_cast<std::size_t>(node.Span.Start), static_cast<std::size_t>(node.Span.Length))));
  std::u16string message = text + u" isn't a value: " + listed +
                           (words.size() == 1 ? u" isn't a variable" : u" aren't variables") +
                           u", so it can't be worked out. Text needs quotes ('" + text + u"').";
  std::vector<QuickFix> fixes = {
      QuickFix::Replace(u"Quote as '" + text + u"'", span, u"'" + text + u"'")};
  if (DatePattern(text) && NativeTypes::Get(u"date_format")) {
    message += u" For a date pattern, give the variable the date_format type.";
    if (std::optional<int32_t> name_end = IsCode() ? AssignedNameEnd(span.Start) : std::nullopt) {
      const std::u16string written(
          std::u16string_view(source_->Text()).substr(span.Start, span.Length));
      fixes.push_back(QuickFix(
          u"Make it a date_format",
          {TextChange{TextSpan(*name_end, 0), u": date_format"}, TextChange{span, written}}));
    }
  }
  Report(span, DiagnosticSeverity::Error, u"WD2004", Wording(message), std::move(fixes));
  return true;
}

bool Analyzer::DatePattern(std::u16string_view text) {
  static constexpr std::u16string_view kCharacters = u"dMyHhmsfaEtz-/.: ";
  for (char16_t c : text) {
    if (kCharacters.find(c) == std::u16string_view::npos) return false;
  }
  return !text.empty();
}

std::optional<int32_t> Analyzer::AssignedNameEnd(int32_t start) const {
  // The line so far must be `name =` or `$name =`, blanks allowed around.
  const std::u16string_view text = source_->Text();
  int32_t line = start;
  while (line > 0 && text[line - 1] != u'\n') --line;
  auto blank = [&](int32_t at) { return text[at] == u' ' || text[at] == u'\t'; };
  auto word = [&](int32_t at, bool first) {
    const char16_t c = text[at];
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' ||
           (!first && c >= u'0' && c <= u'9');
  };
  int32_t at = line;
  while (at < start && blank(at)) ++at;
  if (at < start && text[at] == u'$') ++at;
  if (at >= start || !word(at, true)) return std::nullopt;
  while (at < start && word(at, false)) ++at;
  const int32_t name_end = at;
  while (at < start && blank(at)) ++at;
  if (at >= start || text[at] != u'=') return std::nullopt;
  ++at;
  while (at < start && blank(at)) ++at;
  if (at != start) return std::nullopt;
  return name_end;
}

void Analyzer::ReferenceSqlValues(const std::vector<const ArgumentNode*>& arguments,
                                  const ExpressionRegion& region, Analysis::Scope& scope) {
  if (arguments.empty() || arguments.front()->Name || !arguments.front()->Value) return;
  const auto* literal = arguments.front()->Value->As<LiteralNode>();
  if (!literal || literal->Kind != LiteralKind::String || literal->Template) return;
  // The database binds what the {...} placeholders name, so their variables
  // are used here though the text is no template.
  const std::u16string_view text = literal->Text;
  const TextSpan span = region.ToSource(literal->Span);
  auto word = [](char16_t c, bool first) {
    return c == u'_' || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
           (!first && c >= u'0' && c <= u'9');
  };
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'{') {
      if (depth == 0 && i + 1 < text.size() && text[i + 1] == u'{') {
        ++i;
        continue;
      }
      ++depth;
    } else if (c == u'}') {
      if (depth > 0) --depth;
    } else if (c == u'$' && depth > 0 && i + 1 < text.size() && word(text[i + 1], true)) {
      std::size_t end = i + 1;
      while (end < text.size() && word(text[end], false)) ++end;
      const std::u16string_view name = text.substr(i + 1, end - i - 1);
      // Inside a try the run's refusal of a name it can't find is the script's to catch.
      if (scope.Innermost(span.Start)->LookupVariable(name, span.Start) || !FaultsHandled()) {
        ReferenceVariable(name, span, *scope.Innermost(span.Start), false, false, span.Start);
      }
      i = end - 1;
    }
  }
}

}  // namespace Wendril::Language
