// The name layer of the walk: written names checked as identifiers, names
// declared from attributes, variable uses resolved with a did-you-mean fix,
// argument counts against parameters, and the script's entry function with the calls of it
// that would run it twice.

#include <algorithm>
#include <array>
#include <limits>
#include <unordered_map>

#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Core/Runtime/Interpreter/EntryScript.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Analysis/ElementRecords.h"
#include "Wendril.Language/Analysis/Scope.h"
#include "Wendril.Language/Catalog/LanguageCatalog.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Grammar/Lexer.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Markup/ScriptFiles.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// The ASCII units a name may hold (CharClass::IsIdentifierChar's answers there), by a table:
// every declared name is checked, and nearly all are ASCII.
constexpr std::array<bool, 0x80> kNameUnits = [] {
  std::array<bool, 0x80> units{};
  for (char16_t c = u'a'; c <= u'z'; ++c) units[c] = units[c - u'a' + u'A'] = true;
  for (char16_t c = u'0'; c <= u'9'; ++c) units[c] = true;
  units[u'_'] = true;
  return units;
}();

// A name's characters, per code unit as the lexer reads them: letters,
// decimal digits and _, a letter or _ first.
bool IsIdentifier(std::u16string_view name) {
  if (name.empty() || !CharClass::IsIdentifierStart(name.front())) return false;
  for (char16_t c : name) {
    if (c < 0x80 ? !kNameUnits[c] : !CharClass::IsIdentifierChar(c)) return false;
  }
  return true;
}

std::u16string_view Trimmed(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

bool Analyzer::CheckIdentifier(const DecodedText* text, bool keywords, TextSpan* trimmed) {
  if (!text) return false;
  // Trimmed once: the span is the trimmed name's (what TrimmedSpan gives).
  const std::u16string_view value = text->Value();
  std::u16string_view name = Trimmed(value);
  const TextSpan span = text->ToSource(TextSpan(static_cast<int32_t>(name.data() - value.data()),
                                                static_cast<int32_t>(name.size())));
  if (trimmed) *trimmed = span;
  while (!name.empty() && name.front() == u'$') name.remove_prefix(1);
  if (name.empty()) {
    Report(span, DiagnosticSeverity::Error, u"WD3006", Wording(u"A name is needed here."));
    return false;
  }
  if (IsIdentifier(name)) {
    if (!keywords || !Lexer::ReservedWords().Contains(name)) return true;
    Report(span, DiagnosticSeverity::Error, u"WD3006",
           Wording::Format(u"'", std::u16string(name),
                           u"' is a keyword and can't be used as a name."));
    return false;
  }
  Report(span, DiagnosticSeverity::Error, u"WD3006",
         Wording::Format(u"'", std::u16string(name),
                         u"' isn't a valid name. Use letters, digits and _, starting with a "
                         u"letter."));
  return false;
}

Symbol* Analyzer::DeclareFromAttribute(const MarkupElement& element, std::u16string_view attribute,
                                       Analysis::Scope& scope, int32_t visible_from,
                                       SymbolKind kind, TypeShape* shape) {
  return DeclareFromAttribute(element, element.GetAttribute(attribute), scope, visible_from, kind,
                              shape);
}

Symbol* Analyzer::DeclareFromAttribute(const MarkupElement& element, const MarkupAttribute* found,
                                       Analysis::Scope& scope, int32_t visible_from,
                                       SymbolKind kind, TypeShape* shape) {
  if (!found || !found->Value) return nullptr;
  std::u16string_view text = Trimmed(found->Value->Value());
  if (text.empty()) return nullptr;
  TextSpan span;
  // A name found well formed stays so in the later runs (one found wrong is reported again).
  ElementRecord* record = record_ && record_->Element == &element ? record_ : nullptr;
  if (record && record->NameChecked == found) {
    span = record->CheckedSpan;
  } else if (!CheckIdentifier(&*found->Value, true, &span)) {
    return nullptr;
  } else if (record) {
    record->NameChecked = found;
    record->CheckedSpan = span;
  }
  if (text.front() == u'$') span = TextSpan(span.Start + 1, std::max(span.Length - 1, 0));
  while (!text.empty() && text.front() == u'$') text.remove_prefix(1);
  // The name's latest declaration here decides: a constant declared again once is reported
  // once, and a variable that took its name over may be declared again. Only the report reads
  // it: a run that gathers passes over the look.
  if (reports_) {
    const Symbol* earlier = scope.LatestOwnDeclaration(text, [](const Symbol* symbol) {
      return symbol->Kind != SymbolKind::Function && symbol->Kind != SymbolKind::BuiltIn;
    });
    if (earlier && earlier->Kind == SymbolKind::Constant) {
      Report(span, DiagnosticSeverity::Error, u"WD4003",
             Wording::Format(u"$", text, u" is a constant and is already declared."));
    }
  }
  Symbol* symbol = NewVariable(text, span, &element, kind, shape);
  scope.Declare(symbol, visible_from);
  return symbol;
}

Symbol* Analyzer::ReferenceVariableByName(const DecodedText* text, Analysis::Scope& scope,
                                          bool assigns, bool guard) {
  if (!text || !CheckIdentifier(text)) return nullptr;
  TextSpan span = TrimmedSpan(*text);
  std::u16string_view name = Trimmed(text->Value());
  if (name.front() == u'$') {
    name.remove_prefix(1);
    span = TextSpan(span.Start + 1, std::max(span.Length - 1, 0));
  }
  return ReferenceVariable(name, span, scope, assigns, guard, span.Start);
}

Symbol* Analyzer::ReferenceVariable(std::u16string_view name, TextSpan span, Analysis::Scope& scope,
                                    bool assigns, bool guard, int32_t position) {
  return ReferenceVariable(name, span, scope, assigns, guard, position,
                           scope.LookupVariable(name, position));
}

Symbol* Analyzer::ReferenceVariable(std::u16string_view name, TextSpan span, Analysis::Scope& scope,
                                    bool assigns, bool guard, int32_t position, Symbol* found) {
  if (found) {
    analysis_->AddReference({found, false, assigns, false, span, false});
    if (guard && found->Kind == SymbolKind::Constant) {
      Report(span, DiagnosticSeverity::Error, u"WD4003",
             Wording::Format(u"$", std::u16string(name), u" is const, so it can't be changed."));
    } else if (guard &&
               (found->Kind == SymbolKind::BuiltIn || found->Kind == SymbolKind::FrontMatter)) {
      Report(span, DiagnosticSeverity::Error, u"WD4003",
             Wording::Format(u"$", std::u16string(name),
                             u" is provided by Wendril and can't be changed. Declare your own "
                             u"with <let>."));
    }
    return found;
  }
  // Only a name that resolves to nothing is spelt out again, in the reports below.
  const std::u16string written(name);
  // A function is a value too: a run reads $name of one as the function.
  if (!assigns) {
    Symbol* function = scope.Lookup(name, std::numeric_limits<int32_t>::max(), true);
    if (function && function->Kind == SymbolKind::Function) {
      analysis_->AddReference({function, false, false, false, span, false});
      return nullptr;
    }
  }
  if (kind_ != 0 && analysis_->IsPartial && !assigns) {
    analysis_->PartialInputs.emplace(written, span);
    if (!IsComponentPage() || !analysis_->RootScope) return nullptr;
    // What a component page reads and doesn't declare is what the page drawing it passes.
    std::u16string attribute = written;
    std::replace(attribute.begin(), attribute.end(), u'_', u'-');
    Symbol* input = analysis_->New<Symbol>(written, SymbolKind::Parameter);
    input->Edit().Description = u"Passed to this component as the " + attribute + u" attribute.";
    analysis_->Symbols.push_back(input);
    analysis_->RootScope->Declare(input, 0);
    analysis_->AddReference({input, false, false, false, span, false});
    return input;
  }
  // A package's variable, in a script that doesn't import the package.
  if (kind_ == 0 && !assigns) {
    const std::u16string* package = catalog_.PackageOfVariable(name);
    if (package && !imported_packages_.count(*package)) {
      RequirePackage(*package, span, u"$" + written);
      return nullptr;
    }
  }
  std::vector<std::u16string> names;
  for (const Symbol* visible : scope.Innermost(position)->VisibleAt(position, false)) {
    if (visible->Kind != SymbolKind::Function && visible->Kind != SymbolKind::Import) {
      names.push_back(visible->Name.Copy());
    }
  }
  std::optional<std::u16string> closest = Spelling::Closest(name, names);
  if (!assigns) {
    if (std::vector<QuickFix> imports = ImportConstantFixes(name, span); !imports.empty()) {
      Report(span, DiagnosticSeverity::Error, u"WD4001",
             Wording(u"$" + written + u" is not defined here." + ConstantDeclaredElsewhere(name)),
             std::move(imports));
      return nullptr;
    }
  }
  std::u16string message;
  if (!assigns) {
    message = u"$" + written + u" is not defined.";
    if (closest) message += u" Did you mean $" + *closest + u"?";
  } else if (IsCode()) {
    message = u"$" + written + u" is not defined, so it can't be updated. Give it a starting " +
              u"value first: $" + written + u" = ...";
  } else {
    message = u"$" + written + u" is not defined. Declare it first with <let name=\"" + written +
              u"\" ... />.";
  }
  std::vector<QuickFix> fixes;
  if (closest) fixes.push_back(QuickFix::Replace(u"Change to $" + *closest, span, *closest));
  Report(span, DiagnosticSeverity::Error, assigns ? u"WD4002" : u"WD4001", Wording(message),
         std::move(fixes));
  return nullptr;
}

void Analyzer::CheckFunctionArgumentCount(const Symbol& function, int32_t given, TextSpan span) {
  const auto required = static_cast<int32_t>(function.RequiredParameterCount());
  const auto total = static_cast<int32_t>(function.Parameters.size());
  if (required <= given && given <= total) return;
  std::u16string count = required == total ? Utf8::Decode(std::to_string(total))
                                           : Utf8::Decode(std::to_string(required)) + u" to " +
                                                 Utf8::Decode(std::to_string(total));
  const bool plural = !(required == 1 && total == 1);
  Report(span, DiagnosticSeverity::Error, u"WD5004",
         Wording(function.Signature() + u" takes " + count + u" argument" + (plural ? u"s" : u"") +
                 u", but " + Utf8::Decode(std::to_string(given)) +
                 (given == 1 ? u" was" : u" were") + u" given."));
}

void Analyzer::CheckCallArguments(const MarkupElement& element) {
  const MarkupAttribute* fn = element.GetAttribute(u"fn");
  if (!fn || !fn->Value || !analysis_->RootScope) return;
  std::u16string_view name = Trimmed(fn->Value->Value());
  while (name.starts_with(u'@')) name.remove_prefix(1);
  if (name.empty()) return;
  const Symbol* function = analysis_->RootScope->Lookup(name, source_->Length(), false);
  if (!function || function->Kind != SymbolKind::Function) return;
  // A function of an imported file whose parameters weren't read isn't judged.
  if (function->SourcePath() && function->Parameters.empty()) return;
  const MarkupAttribute* args = element.GetAttribute(u"args");
  int32_t given = 0;
  if (args && args->Value && !Trimmed(args->Value->Value()).empty()) {
    given = static_cast<int32_t>(
        ExpressionParser::ParseExpressionList(args->Value->Value()).Nodes.size());
  }
  CheckFunctionArgumentCount(
      *function, given, args && args->Value ? TrimmedSpan(*args->Value) : TrimmedSpan(*fn->Value));
}

const std::u16string& Analyzer::EntryFunctionName() {
  if (entry_function_name_) return *entry_function_name_;
  const Core::ProjectConfig* project = ProjectFor();
  entry_function_name_ =
      project ? project->App.MainFunction.value_or(u"main") : std::u16string(u"main");
  return *entry_function_name_;
}

bool Analyzer::IsEntryFunction(const Symbol& symbol) const {
  if (html_mode_ || kind_ != 0 || (path_ && ScriptFiles::IsTest(*path_))) return false;
  if (symbol.Kind != SymbolKind::Function || symbol.SourcePath() || !symbol.Element) return false;
  const MarkupElement* root = nullptr;
  for (const auto& node : analysis_->Markup->Nodes) {
    if ((root = AsElement(node.get()))) break;
  }
  if (!root || symbol.Element->Parent != root || !ElementNamed(*symbol.Element, u"fn")) {
    return false;
  }
  return entry_function_name_ && symbol.Name == *entry_function_name_;
}

void Analyzer::CheckEntryFunction() {
  const std::u16string& name = EntryFunctionName();
  const Symbol* entry = nullptr;
  for (const Symbol* symbol : analysis_->Symbols) {
    // Only a symbol of that name can be the entry: the others are passed over at once.
    if (symbol->Name == name && IsEntryFunction(*symbol)) {
      entry = symbol;
      break;
    }
  }
  if (!entry) return;
  if (const std::u16string_view* params = entry->Element->GetAttributeValue(u"params")) {
    // Counted as a run counts them: without a default, not optional, not the rest.
    std::vector<ParameterProblem> problems;
    const std::vector<ParameterEntry> list = ParameterList::Read(*params, &problems);
    int required = 0;
    for (const ParameterEntry& parameter : list) {
      if (!parameter.Default && !parameter.IsOptional && !parameter.Name.ends_with(u"...")) {
        ++required;
      }
    }
    if (problems.empty() && required > 1) {
      Report(entry->Span, DiagnosticSeverity::Error, u"WD5004",
             Wording(Core::EntryScript::TooManyParameters(entry->Name)));
    }
  }
  CheckEntryFunctionCalls(*entry);
}

void Analyzer::CheckEntryFunctionCalls(const Symbol& entry) {
  const MarkupElement* root = entry.Element->Parent;
  const std::vector<const MarkupElement*> statements = root->ChildElements();
  // Where the first function literal of a statement ends (none: npos), found once each.
  std::unordered_map<const MarkupElement*, std::size_t> literal_ends;
  for (const SymbolReference* use : analysis_->ReferencesTo(&entry)) {
    if (use->IsDeclaration) continue;
    const int32_t at = use->Span.Start;
    // The statements are in source order: the last one starting at or before the use.
    auto after = std::upper_bound(
        statements.begin(), statements.end(), at,
        [](int32_t offset, const MarkupElement* e) { return offset < e->Span.Start; });
    if (after == statements.begin()) continue;
    const MarkupElement& statement = **(after - 1);
    if (at > statement.Span.End()) continue;
    bool declaration = false;
    for (std::u16string_view name : {u"fn", u"type", u"model", u"enum", u"extend", u"test"}) {
      declaration = declaration || ElementNamed(statement, name);
    }
    if (declaration) continue;
    auto [found, fresh] = literal_ends.try_emplace(&statement, std::u16string_view::npos);
    if (fresh) {
      found->second =
          FunctionLiteralEnd(source_->Text(), statement.Span.Start, statement.Span.End());
    }
    // Inside a function literal, the call runs when that function is called.
    if (found->second != std::u16string_view::npos &&
        found->second <= static_cast<std::size_t>(at)) {
      continue;
    }
    std::vector<QuickFix> fixes;
    if (ElementNamed(statement, u"do") || ElementNamed(statement, u"call")) {
      fixes.push_back(RemoveElementFix(statement, u"Remove the call to " + entry.Name));
    }
    Report(use->Span, DiagnosticSeverity::Warning, u"WD5019",
           Wording::Format(entry.Name,
                           u" runs by itself once the script's top-level code has run, so calling "
                           u"it here runs it twice. Remove this call."),
           std::move(fixes));
  }
}

std::size_t Analyzer::FunctionLiteralEnd(std::u16string_view text, int32_t start, int32_t end) {
  // "fn" as a word, blanks, then "(": the first such match ends before any later one begins.
  const std::size_t stop = std::min(text.size(), static_cast<std::size_t>(std::max(end, 0)));
  for (std::size_t i = static_cast<std::size_t>(std::max(start, 0)); i + 1 < stop; ++i) {
    if (text[i] != u'f' || text[i + 1] != u'n') continue;
    if (i > 0 && CharClass::IsIdentifierChar(text[i - 1])) continue;
    std::size_t k = i + 2;
    while (k < stop && CharClass::IsWhiteSpace(text[k])) ++k;
    if (k < stop && text[k] == u'(') return k + 1;
  }
  return std::u16string_view::npos;
}

}  // namespace Wendril::Language
