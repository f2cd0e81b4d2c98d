// Attributes that name functions: one function (`@name`), a list of functions, and a middleware
// list, whose names may also be built-in middleware words (with their arguments after a colon)
// and the project's middleware groups. Each function named must take what the attribute passes
// it.
#include <algorithm>
#include <limits>

#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Catalog/LanguageCatalog.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Markup/TextBits.h"
#include "Wendril.Syntax/Metadata/AttributeInfo.h"
#include "Wendril.Syntax/Metadata/CallableInfo.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

namespace {

// Ties function names written in attributes to what they name, and reports the ones that name
// nothing. CheckFunctionList takes a whole list and settles middleware words and groups itself;
// ReferenceFunctionByName takes a single name. Both hand over to ReferenceFunction, which tries an
// import's member for a dotted name, or else a function in scope and then a catalogue command, and
// records references to the symbols it finds. When the caller passes an expected signature,
// CheckSignature then compares parameter counts. Spans are narrowed along with the names, so each
// report and quick fix covers just the piece it is about.
void AddOnce(std::vector<std::u16string>& names, const std::u16string& name) {
  for (const std::u16string& known : names) {
    if (known == name) return;
  }
  names.push_back(name);
}

// A name list's entries as the middleware reader takes them: blanks split names too.
std::vector<std::pair<std::u16string, TextSpan>> SplitAtBlanks(
    const std::vector<std::pair<std::u16string, TextSpan>>& names) {
  std::vector<std::pair<std::u16string, TextSpan>> out;
  for (const auto& [name, span] : names) {
    std::size_t start = 0;
    while (start < name.size()) {
      while (start < name.size() && CharClass::IsWhiteSpace(name[start])) ++start;
      std::size_t end = start;
      while (end < name.size() && !CharClass::IsWhiteSpace(name[end])) ++end;
      // Blanks at the end of a name leave start and end equal, and no empty entry is added for
      // them.
      if (end > start) {
        // With "auth  log" at 10, the entries are "auth" at 10 and "log" at 16. Each unit of the
        // name is counted as one unit of source.
        out.emplace_back(
            name.substr(start, end - start),
            TextSpan(span.Start + static_cast<int32_t>(start), static_cast<int32_t>(end - start)));
      }
      start = end;
    }
  }
  return out;
}

}  // namespace

const std::vector<std::u16string>& Analyzer::MiddlewareGroups() {
  if (middleware_groups_) return *middleware_groups_;
  // Filled before the project is asked for, so having no project is remembered as an empty list
  // and the lookup runs once.
  middleware_groups_.emplace();
  if (const Core::ProjectConfig* project = ProjectFor()) {
    for (const auto& [name, unused] : project->Http.Groups) middleware_groups_->push_back(name);
  }
  return *middleware_groups_;
}

void Analyzer::CheckFunctionList(const MarkupAttribute& attribute, const AttributeInfo& described,
                                 Analysis::Scope& scope) {
  if (!attribute.Value) return;
  std::u16string_view value = attribute.Value->Value();
  // Braces and variables are the run's to work out.
  if (value.find(u'{') != std::u16string::npos || value.find(u'$') != std::u16string::npos) return;
  // An empty word list means a plain list of functions: names are not split at blanks or cut at a
  // colon, and each one goes straight to ReferenceFunction.
  const std::vector<std::u16string> words = described.Options();
  std::vector<std::pair<std::u16string, TextSpan>> names = SplitNames(*attribute.Value);
  if (!words.empty()) names = SplitAtBlanks(names);
  // May be null, in which case the functions are looked up but their parameters are not counted.
  const Signature* expected = described.Callback.get();
  for (auto [name, span] : names) {
    if (!words.empty()) {
      // throttle:30 names throttle; what follows the colon is the middleware's argument.
      const std::size_t colon = name.find(u':');
      // A colon at the very start names nothing before it, so such an entry is left whole.
      if (colon != std::u16string::npos && colon > 0) {
        name = std::u16string(TextBits::TrimEnd(std::u16string_view(name).substr(0, colon)));
        // The span shrinks with the name: "throttle:30" covers 11 units, "throttle" covers 8.
        span.Length = static_cast<int32_t>(name.size());
      }
      bool allowed = false;
      for (const std::u16string& word : words) allowed = allowed || word == name;
      for (const std::u16string& group : MiddlewareGroups()) {
        // Group names match in any case, while the built-in words above must match exactly.
        allowed = allowed || TextCase::EqualsIgnoringCase(group, name);
      }
      if (allowed) continue;
    }
    // The search starts at the second unit, as in ReferenceFunction, so both agree on what is
    // dotted; a dot in first place does not count.
    const bool dotted = name.find(u'.', 1) != std::u16string::npos;
    Symbol* found =
        dotted ? nullptr : scope.Lookup(name, std::numeric_limits<int32_t>::max(), true);
    // ReferenceFunction reports on dotted names itself. The middleware message below is left for
    // plain names that are neither a command nor a function, including those that find a symbol of
    // another kind.
    if (words.empty() || dotted || catalog_.GetCommand(name) ||
        (found && found->Kind == SymbolKind::Function)) {
      ReferenceFunction(name, span, scope, expected);
      continue;
    }
    // Gathered only once a name has failed. The same list serves the quick fixes and the "Did you
    // mean" text.
    std::vector<std::u16string> candidates;
    for (const std::u16string& word : words) AddOnce(candidates, word);
    for (const std::u16string& group : MiddlewareGroups()) AddOnce(candidates, group);
    for (const Symbol* function : analysis_->VisibleFunctions(span.Start)) {
      AddOnce(candidates, function->Name.Copy());
    }
    std::u16string message = u"No middleware named '" + name + u"'.";
    std::optional<std::vector<QuickFix>> fixes = SuggestFix(span, name, candidates);
    if (std::optional<std::u16string> closest = Spelling::Closest(name, candidates)) {
      message += u" Did you mean " + *closest + u"?";
    } else {
      message += u" Use a built-in (" + TextBits::Join(words, u", ") +
                 u"), a group, or a function taking ($request, $next).";
    }
    Report(span, DiagnosticSeverity::Error, u"WD4005", Wording(message),
           fixes.value_or(std::vector<QuickFix>{}));
  }
}

Symbol* Analyzer::ReferenceFunctionByName(const DecodedText& text, Analysis::Scope& scope) {
  std::u16string_view name = Trimming::Trim(text.Value());
  if (name.empty()) return nullptr;
  TextSpan span = TrimmedSpan(text);
  // For "@save" at 5 the span becomes 6 with length 4, so reports leave the at sign out. A lone
  // "@" ends up with an empty name and gives null without a report.
  if (name.front() == u'@') span = TextSpan(span.Start + 1, std::max(0, span.Length - 1));
  while (!name.empty() && name.front() == u'@') name.remove_prefix(1);
  if (name.empty()) return nullptr;
  return ReferenceFunction(name, span, scope, nullptr);
}

// Returns the symbol named, or null. Null does not mean that an error was reported: a package's
// command, a catalogue command and a member of an import with no known members give null too.
Symbol* Analyzer::ReferenceFunction(std::u16string_view name, TextSpan span, Analysis::Scope& scope,
                                    const Signature* expected) {
  // Only the first dot found splits the name, so "a.b.c" looks for the member "b.c" in "a".
  const std::size_t dot = name.find(u'.', 1);
  if (dot != std::u16string_view::npos) {
    const std::u16string alias(name.substr(0, dot));
    const std::u16string member(name.substr(dot + 1));
    const TextSpan alias_span(span.Start, static_cast<int32_t>(alias.size()));
    // An alias is looked up from the place where the name is written, unlike a plain function
    // below, which is looked up from the largest position there is.
    Symbol* imported = scope.Lookup(alias, span.Start, false);
    // A package imported under an alias: its commands are the catalogue's to know.
    if (imported && imported->PackageName()) return nullptr;
    if (!imported || imported->Kind != SymbolKind::Import) {
      std::vector<std::u16string> aliases;
      for (const Symbol* symbol : analysis_->Symbols) {
        if (symbol->Kind == SymbolKind::Import) AddOnce(aliases, symbol->Name.Copy());
      }
      const std::u16string said = u"Nothing is imported as '" + alias + u"'. Import it with ";
      Report(alias_span, DiagnosticSeverity::Error, u"WD4005",
             Wording(said + u"<import path=\"...\" as=\"" + alias + u"\" />.",
                     said + u"import \"...\" as " + alias + u"."),
             SuggestFix(alias_span, alias, aliases).value_or(std::vector<QuickFix>{}));
      return nullptr;
    }
    // Recorded before the member is checked, so the import counts as referenced even when the
    // member turns out to be wrong.
    analysis_->AddReference({imported, false, false, false, alias_span, false});
    // For "tools.save" at 20 the alias covers 20 to 25 and the member 26 to 30. The min keeps the
    // start from passing the end of the span.
    const TextSpan member_span = TextSpan::FromBounds(
        std::min(span.End(), span.Start + static_cast<int32_t>(dot) + 1), span.End());
    if (member.empty()) {
      // With nothing after the dot the member's span is empty, so the whole name is marked
      // instead.
      Report(span, DiagnosticSeverity::Error, u"WD4005",
             Wording(u"Name a function of the import '" + alias + u"' after the dot."));
      return nullptr;
    }
    Symbol* const* target = imported->Members.Find(member);
    if (!target) {
      // An import whose members are unknown (its file unread) is left to the run.
      if (imported->Members.empty()) return nullptr;
      std::vector<std::u16string> members;
      for (const auto& entry : imported->Members) members.push_back(entry.Name);
      Report(member_span, DiagnosticSeverity::Error, u"WD4005",
             Wording(u"The import '" + alias + u"' has no '" + member + u"'."),
             SuggestFix(member_span, member, members).value_or(std::vector<QuickFix>{}));
      return nullptr;
    }
    analysis_->AddReference({*target, false, false, false, member_span, false});
    ReportIfDeprecated(**target, member_span);
    // A member that is not a function is still referenced and returned; its parameters are just
    // not compared.
    if (expected && (*target)->Kind == SymbolKind::Function) {
      CheckSignature(**target, member_span, *expected);
    }
    return *target;
  }
  Symbol* found = scope.Lookup(name, std::numeric_limits<int32_t>::max(), true);
  // A function in scope wins over a catalogue command of the same name. A symbol of another kind
  // does not stop the search.
  if (found && found->Kind == SymbolKind::Function) {
    analysis_->AddReference({found, false, false, false, span, false});
    ReportIfDeprecated(*found, span);
    if (expected) CheckSignature(*found, span, *expected);
    return found;
  }
  if (const CallableInfo* command = catalog_.GetCommand(name)) {
    // A command has no symbol to reference or return; all that is left to report is its
    // deprecation.
    ReportDeprecated(command->Deprecated, u"@" + std::u16string(name), span, span);
    return nullptr;
  }
  std::vector<std::u16string> functions;
  for (const Symbol* function : analysis_->VisibleFunctions(span.Start)) {
    AddOnce(functions, function->Name.Copy());
  }
  const std::u16string written(name);
  std::u16string message =
      u"No function named '" + written + u"'. Declare it with " + FnHint(written) + u".";
  if (std::optional<std::u16string> closest = Spelling::Closest(written, functions)) {
    message += u" Did you mean '" + *closest + u"'?";
  }
  Report(span, DiagnosticSeverity::Error, u"WD4005", Wording(message),
         SuggestFix(span, written, functions).value_or(std::vector<QuickFix>{}));
  return nullptr;
}

// Reports when the function could not be called with as many arguments as `expected` passes. If
// two are passed, ($a, $b, $c?) needs 2 and takes up to 3, so it fits; ($a) takes too few, and
// three required ones ask for too many.
void Analyzer::CheckSignature(const Symbol& function, TextSpan span, const Signature& expected) {
  // Counted as a run counts: the types are the function's own business.
  std::size_t required = 0;
  std::size_t positional = 0;
  bool rest = false;
  auto count = [&](std::u16string_view name, bool optional) {
    // A rest parameter, with its dots on either side, is not counted; it only lifts the upper
    // limit.
    if (name.ends_with(u"...") || name.starts_with(u"...")) {
      rest = true;
      return;
    }
    ++positional;
    if (!optional) ++required;
  };
  if (function.Element && ElementInfo::BareName(function.Element->Name) == u"fn") {
    // The written list keeps what the symbol's parameters lose: a name? is optional.
    std::vector<ParameterProblem> problems;
    // An `fn` without `params` is counted as taking nothing, so it fails as soon as one argument
    // is passed. In the other branch an empty parameter list ends the check without a report.
    const std::u16string_view* params = function.Element->GetAttributeValue(u"params");
    const std::vector<ParameterEntry> list =
        params ? ParameterList::Read(*params, &problems) : std::vector<ParameterEntry>{};
    // A list that does not read cleanly cannot be counted, so no mismatch is reported on top of
    // its own problems.
    if (!problems.empty()) return;
    for (const ParameterEntry& parameter : list) {
      count(parameter.Name, parameter.Default || parameter.IsOptional);
    }
  } else {
    // A function of another file, known by its parameters.
    if (function.Parameters.empty()) return;
    // A default or a group of zero or above makes a parameter optional here.
    for (const FunctionParameter& parameter : function.Parameters) {
      count(parameter.Name, parameter.Default.has_value() || parameter.Group >= 0);
    }
  }
  const auto given = static_cast<std::size_t>(expected.Parameters.size());
  if (required <= given && (positional >= given || rest)) return;
  Report(
      span, DiagnosticSeverity::Error, u"WD5005",
      Wording::Format(u"'", function.Name, u"' must accept ", expected.FunctionLabel(), u" here."));
}

}  // namespace Wendril::Language
