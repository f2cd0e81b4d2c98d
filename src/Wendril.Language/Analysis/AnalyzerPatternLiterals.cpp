// Bare words that a declared type's pattern reads as its values (SKU-42 for
// a type made from string with the pattern /^[A-Z]{3}-\d+$/). The types
// visible at a place form a vocabulary; each vocabulary remembers the words
// it resolved, so a word is matched once per vocabulary and run. Patterns
// run under the engine's limits: a word that makes one run too long has no
// type, and nothing is reported for it.
#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "Wendril.Core/Runtime/Types/PatternLiterals.h"
#include "Wendril.Core/Runtime/Types/TypeRules.h"
#include "Wendril.Core/Runtime/Values/ErrorTypes.h"
#include "Wendril.Core/Runtime/Values/RegexValue.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Analysis/RuleStep.h"
#include "Wendril.Language/Catalog/LanguageCatalog.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

// Decides whether a bare word, alone or compound, is a value of a declared type, by matching it
// against the patterns visible at its place. The Try methods turn away words that already mean
// something, take a vocabulary from LiteralPatternsAt and keep each outcome in its Words. The full
// vocabulary is built once from the root scope, and places that hide some types share a reduced
// one. A compound word that fails marks its inner names in Examined, so it has to be tried before
// those names are. CheckDuplicateLiteralPatterns uses the root's vocabulary to warn of types with
// equal patterns.
struct Analyzer::LiteralVocabulary {
  struct Entry {
    Symbol* Type = nullptr;
    std::u16string Name;
    Core::Ref<Core::RegexValue> Pattern;
  };
  // With neither member set the word is no literal. A problem alone means that no single type
  // could be chosen; both together mean that the type was chosen but the word breaks one of its
  // rules.
  struct Resolved {
    Symbol* Type = nullptr;
    std::optional<std::u16string> Problem;
  };
  std::vector<Entry> Entries;
  std::unordered_map<std::u16string, Resolved> Words;
};

// LiteralPatternsAt hands out references into this state. A std::map keeps its elements in place
// when others are added, so a reduced vocabulary stays valid while more are made; a container that
// moves its elements would break that.
struct Analyzer::LiteralState {
  std::optional<LiteralVocabulary> Full;
  std::map<std::u16string, LiteralVocabulary> Reduced;
  // Names inside a compound word that was not a literal: never one alone.
  std::unordered_set<const ExprNode*> Examined;
};

namespace {

// These words are refused before any pattern is tried, so a type with a pattern like /^[a-z]+$/
// can't take over `and` or `true`.
constexpr std::u16string_view kNeverWords[] = {
    u"_",  u"and", u"or",   u"not",  u"eq",    u"ne",   u"lt", u"le",    u"gt",
    u"ge", u"in",  u"step", u"true", u"false", u"null", u"fn", u"match", u"catch"};

}  // namespace

// Made on first use and then kept, so vocabularies and resolved words carry over from one call to
// the next.
Analyzer::LiteralState& Analyzer::Literals() {
  if (!literals_) literals_ = std::make_shared<LiteralState>();
  return *literals_;
}

// Tells whether a word is still free to be a literal: not reserved, not a name visible at the
// position, not a usable command and not an error type. Each of those meanings goes before a
// pattern.
bool Analyzer::IsUnboundLiteralWord(std::u16string_view word, Analysis::Scope& scope,
                                    int32_t position) {
  if (std::find(std::begin(kNeverWords), std::end(kNeverWords), word) != std::end(kNeverWords)) {
    return false;
  }
  if (scope.Innermost(position)->Lookup(word, position, false)) return false;
  // A command from a package takes the word only once that package is imported; a command without
  // a package takes it regardless.
  if (const CallableInfo* command = catalog_.GetCommand(word)) {
    if (!command->Package || imported_packages_.count(*command->Package) > 0) return false;
  }
  if (DeclaresErrorType(word)) return false;
  return Core::ErrorTypes::FindExact(word) == nullptr;
}

// Returns the types whose patterns count at a position. The reference points into the kept state,
// so words resolved through it are remembered for later places with the same types.
Analyzer::LiteralVocabulary& Analyzer::LiteralPatternsAt(Analysis::Scope& scope, int32_t position) {
  LiteralState& state = Literals();
  if (!state.Full) {
    state.Full.emplace();
    Analysis::Scope* root = analysis_->RootScope;
    // The root's declarations visible from the start, latest first, each symbol once: only
    // the one a lookup of its name finds counts, so no list of every visible name is made.
    const std::span<const Analysis::Scope::Declaration> declarations =
        root ? root->Declarations() : std::span<const Analysis::Scope::Declaration>();
    std::unordered_set<const Symbol*> taken;
    for (auto it = declarations.rbegin(); it != declarations.rend(); ++it) {
      Symbol* symbol = it->Target;
      if (it->VisibleFrom > 0) continue;
      const MarkupElement* element = symbol->Element;
      const bool declares =
          symbol->IsTypeDeclaration || (symbol->Shape && symbol->Shape->Type() == u"type");
      if (!declares || !element || !IsTypeElement(*element)) continue;
      // The symbol must carry its element's own declared name, and a lookup from the start must
      // lead back to it. A declaration hidden by another of the same name is thereby left out.
      if (DeclarationName(*element) != symbol->Name) continue;
      if (root->Lookup(symbol->Name, 0, false) != symbol) continue;
      if (!taken.insert(symbol).second) continue;
      // The hoisting kept the pattern of a type whose words it reads.
      const TypeShape* declaration = symbol->Shape;
      if (!declaration || !declaration->PatternGroups()) continue;
      state.Full->Entries.push_back(
          {symbol, symbol->Name.Copy(), declaration->PatternGroups()->Pattern});
    }
  }
  LiteralVocabulary& full = *state.Full;
  if (full.Entries.empty()) return full;
  Analysis::Scope* inner = scope.Innermost(position);
  std::vector<const LiteralVocabulary::Entry*> kept;
  for (const LiteralVocabulary::Entry& entry : full.Entries) {
    // A type counts only while its name still means that type here; a local variable of the same
    // name removes it.
    if (inner->Lookup(entry.Name, position, false) == entry.Type) kept.push_back(&entry);
  }
  // With nothing hidden the full vocabulary itself is returned, so its remembered words are
  // shared.
  if (kept.size() == full.Entries.size()) return full;
  // The kept names, in the full vocabulary's order, form the key: Sku, Zip and Lot with Zip hidden
  // give "Sku Lot". The order never changes, so the same set of types leads to the same key.
  std::u16string key;
  for (const LiteralVocabulary::Entry* entry : kept)
    key += (key.empty() ? u"" : u" ") + entry->Name;
  auto [found, made] = state.Reduced.try_emplace(key);
  if (made) {
    // Only the entries are copied, not the words: one that matched two types in the full
    // vocabulary may match just one here.
    for (const LiteralVocabulary::Entry* entry : kept) found->second.Entries.push_back(*entry);
  }
  return found->second;
}

// Checks a word against the rules of the type its pattern chose. A type whose root is not string
// goes through LiteralProblem; the others are tried against the static rules kept on the shape,
// and without such rules there is no problem to find.
std::optional<std::u16string> Analyzer::PatternLiteralProblem(const Symbol& type,
                                                              std::u16string_view word,
                                                              Analysis::Scope& scope,
                                                              int32_t position) {
  if (!type.Element) return std::nullopt;
  const std::optional<std::u16string> root = RefinedRoot(*type.Element);
  if (root && *root != u"string") {
    return LiteralProblem({std::u16string(word), 0}, type.Name, scope, position);
  }
  // Each static rule the hoisting kept is paired with the word itself.
  if (!type.Shape || !type.Shape->StaticRules()) return std::nullopt;
  const Core::Value text = Core::Value::Text(std::u16string(word));
  std::vector<RuleStep> steps;
  for (const Core::TypeRulesPtr& rules : *type.Shape->StaticRules()) steps.push_back({rules, text});
  return RefinementProblem(type.Name, word, u"string", steps);
}

bool Analyzer::TryPatternLiteral(const IdentifierNode& node, const ExpressionRegion& region,
                                 Analysis::Scope& scope, bool report) {
  // The name belongs to a compound word that was already tried and refused, so it may not become a
  // literal by itself.
  if (Literals().Examined.count(&node) > 0) return false;
  return TryPatternLiteral(&node, node.Name, region, scope, report);
}

// Returns true when the word has a type or a problem, so a word that several types match counts as
// handled too. With `report` false the answer is the same, but nothing is reported or recorded.
bool Analyzer::TryPatternLiteral(ExprPtr node, std::u16string_view word,
                                 const ExpressionRegion& region, Analysis::Scope& scope,
                                 bool report) {
  if (!node || word.empty()) return false;
  const TextSpan span = region.ToSource(node->Span);
  if (!IsUnboundLiteralWord(word, scope, span.Start)) return false;
  LiteralVocabulary& vocabulary = LiteralPatternsAt(scope, span.Start);
  if (vocabulary.Entries.empty()) return false;
  const std::u16string key(word);
  auto found = vocabulary.Words.find(key);
  if (found == vocabulary.Words.end()) {
    LiteralVocabulary::Resolved resolved;
    std::vector<Core::PatternLiterals::Candidate> candidates;
    // The candidates follow the order of Entries, so the index that Resolve returns fits both
    // lists.
    for (const LiteralVocabulary::Entry& entry : vocabulary.Entries) {
      candidates.push_back({entry.Name, entry.Pattern.Get()});
    }
    try {
      if (std::optional<std::size_t> hit = Core::PatternLiterals::Resolve(word, candidates)) {
        resolved.Type = vocabulary.Entries[*hit].Type;
      }
    } catch (const Core::WendrilException& error) {
      // Several types match; a pattern that ran too long gives no type.
      if (error.Type() != u"Timeout") resolved.Problem = error.Message();
    }
    if (resolved.Type) {
      resolved.Problem = PatternLiteralProblem(*resolved.Type, word, scope, span.Start);
    }
    // Words without a type are stored as well, including those that ran too long, so a slow
    // pattern is not run again for the same word.
    found = vocabulary.Words.emplace(key, std::move(resolved)).first;
  }
  const LiteralVocabulary::Resolved& resolved = found->second;
  // This stands outside the lookup branch, so a remembered problem is reported at each place the
  // word is used, not just the first.
  if (resolved.Problem && report) {
    std::vector<QuickFix> fixes;
    // Quoting is offered only when no type was chosen: SKU-42 becomes 'SKU-42', which is plain
    // text.
    if (!resolved.Type) {
      fixes.push_back(QuickFix::Replace(u"Quote as '" + key + u"'", span, u"'" + key + u"'"));
    }
    Report(span, DiagnosticSeverity::Error, u"WD5012", Wording(*resolved.Problem),
           std::move(fixes));
  }
  if (!resolved.Type || !report) return resolved.Type || resolved.Problem;
  // A single name is found by its start alone. A compound word needs its whole span, because
  // SKU-42 starts at the same place as the name SKU inside it.
  if (node->Is<IdentifierNode>()) {
    analysis_->PatternLiteralsAt[span.Start] = resolved.Type;
  } else {
    analysis_->PatternLiteralSpans[span] = resolved.Type;
  }
  analysis_->AddReference({resolved.Type, false, false, true, span, false});
  return true;
}

bool Analyzer::TryCompoundPatternLiteral(ExprPtr node, const ExpressionRegion& region,
                                         Analysis::Scope& scope) {
  if (!node) return false;
  // Most scripts declare no pattern types: one look decides for them.
  LiteralState& state = Literals();
  if (state.Full && state.Full->Entries.empty()) return false;
  const TextSpan span = region.ToSource(node->Span);
  if (LiteralPatternsAt(scope, span.Start).Entries.empty()) return false;
  // The names inside the compound are put to the same test as a lone word, at the position where
  // the whole compound starts.
  const std::optional<std::u16string> word = Core::PatternLiterals::WordOf(
      node, region.Source.Value(), [](const ExprNode* part) { return IsRawWordNode(part); },
      [&](std::u16string_view name) { return IsUnboundLiteralWord(name, scope, span.Start); });
  // Nothing is marked as examined here: where the expression forms no word, its names may still be
  // literals one by one.
  if (!word) return false;
  if (TryPatternLiteral(node, *word, region, scope, ReportsPatternWords(region))) return true;
  for (const ExprNode* inner : node->DescendantsAndSelf()) {
    if (inner->Is<IdentifierNode>()) state.Examined.insert(inner);
  }
  return false;
}

bool Analyzer::ReportsPatternWords(const ExpressionRegion& region) const {
  // A value written for a typed name is read by that type, whichever
  // other types its pattern also matches.
  if (region.Element && region.Element->GetAttribute(u"type")) return false;
  return JudgesBareWords(region);
}

// Warns once for each group of types with the same pattern, as a word matching one of them matches
// the others too.
void Analyzer::CheckDuplicateLiteralPatterns() {
  if (!analysis_->RootScope) return;
  const LiteralVocabulary& vocabulary = LiteralPatternsAt(*analysis_->RootScope, 0);
  // By the pattern as written and its flags, in the vocabulary's order.
  std::map<std::pair<std::u16string, std::u16string>, std::vector<const LiteralVocabulary::Entry*>>
      groups;
  for (const LiteralVocabulary::Entry& entry : vocabulary.Entries) {
    // The flags are part of the key, so /^a$/ and /^a$/i are not duplicates.
    groups[{entry.Pattern->Pattern(), entry.Pattern->Flags()}].push_back(&entry);
  }
  for (const auto& [pattern, entries] : groups) {
    if (entries.size() < 2) continue;
    std::vector<Symbol*> here;
    for (const LiteralVocabulary::Entry* entry : entries) {
      Symbol* symbol = entry->Type;
      // Only types without a container, or brought in by an import element, offer a place to
      // report at. A group with none of these is passed over.
      if (!symbol->Container || (symbol->Element && symbol->Element->Name == u"import")) {
        here.push_back(symbol);
      }
    }
    if (here.empty()) continue;
    // Symbols with a container sort first and the rest by position, so the last one is the latest
    // type declared without a container, if there is one. With types at 10 and 80, the one at 80
    // is marked.
    std::stable_sort(here.begin(), here.end(), [](const Symbol* a, const Symbol* b) {
      if ((a->Container != nullptr) != (b->Container != nullptr)) return a->Container != nullptr;
      return a->Span.Start < b->Span.Start;
    });
    const Symbol* reported = here.back();
    TextSpan span = reported->Span;
    // A type without a container is marked at its written pattern; an imported one keeps the span
    // of its symbol.
    if (!reported->Container && reported->Element) {
      if (const MarkupAttribute* written = reported->Element->GetAttribute(u"pattern");
          written && written->Value) {
        span = written->Value->SourceSpan();
      }
    }
    std::vector<std::u16string> names;
    for (const LiteralVocabulary::Entry* entry : entries) names.push_back(entry->Name);
    // The vocabulary lists the latest declaration first; sorting makes the message independent of
    // that order.
    std::sort(names.begin(), names.end());
    std::u16string joined;
    for (const std::u16string& name : names) joined += (joined.empty() ? u"" : u", ") + name;
    Report(span, DiagnosticSeverity::Warning, u"WD5015",
           Wording::Format(u"The literal types ", joined,
                           u" declare the same pattern. Name the intended type when using a "
                           u"matching word."));
  }
}

}  // namespace Wendril::Language
