// `@name(...)` calls: a function of the script, a member of an import, a
// built-in command, a retired one, or a name nothing declares; then the
// arguments against the callee's parameters.
#include <algorithm>

#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Analysis/CallLabel.h"
#include "Wendril.Language/Analysis/Scope.h"
#include "Wendril.Language/Analysis/WrittenArguments.h"
#include "Wendril.Language/Catalog/LanguageCatalog.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Grammar/ForeignHabits.h"
#include "Wendril.Syntax/Markup/MarkupNode.h"
#include "Wendril.Syntax/Metadata/CallableInfo.h"
#include "Wendril.Syntax/Metadata/RetiredInfo.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Language {

// Literals compared as views: their length is known without counting.
using namespace std::string_view_literals;

using Syntax::ArgumentNode;
using Syntax::CommandCallNode;
using Syntax::DiagnosticSeverity;
using Syntax::ExprPtr;
using Syntax::QuickFix;
using Syntax::TextSpan;
using Syntax::Wording;

namespace {

// Resolves an @name call and checks its arguments against whatever it names. AnalyzeCommand tries
// the scope's functions first, then dotted names, built-in commands and retired ones, and reports
// what is left as unknown with the nearest spelling. Functions go to CheckFunctionCall, dotted
// names to AnalyzeAliasCommand, and built-ins, also those reached through a package import, to
// AnalyzeBuiltInCommand. Named arguments are checked before the count, and the count is skipped
// when that check has already dealt with the call. HasRest finds a parameter whose name ends in
// "...", which exempts a function from the count check.
bool HasRest(const Symbol& function) {
  for (const FunctionParameter& p : function.Parameters)
    if (p.Name.ends_with(u"...")) return true;
  return false;
}

}  // namespace

// The order of the lookups is the language's precedence: a script function hides a built-in of the
// same name, and a retired name is looked at once no live command has it. Each step that
// recognises the name returns, so one call isn't reported as unknown after being resolved. extra
// is the number of arguments piped in from outside the brackets.
void Analyzer::AnalyzeCommand(const CommandCallNode& call, const ExpressionRegion& region,
                              Analysis::Scope& scope, int32_t extra, ExprPtr piped) {
  const WrittenArguments written(call.Arguments());
  const WrittenArguments::List& arguments = written.Nodes();
  const TextSpan call_span = region.ToSource(call.NameSpan);
  // Leaves out the leading @, so a call span of 10 with length 4 gives a name span of 11 with
  // length 3. The max keeps an empty span from going negative.
  const TextSpan name_span{call_span.Start + 1, std::max(0, call_span.Length - 1)};
  // -1 marks a bare @name with no brackets and nothing piped in, which is different from an empty
  // call: @now gives -1, @now() gives 0, and a bare name with one piped value gives 1. Argument
  // checks are skipped for -1.
  const int32_t count =
      !call.ArgumentList && extra == 0 ? -1 : static_cast<int32_t>(arguments.size()) + extra;
  const std::u16string name(call.Name);
  if (name.empty()) return;
  Symbol* symbol = scope.Lookup(name, name_span.Start, true);
  if (symbol && symbol->Kind == SymbolKind::Function) {
    analysis_->AddReference({symbol, false, false, false, name_span, false});
    ReportIfDeprecated(*symbol, name_span);
    if (count != -1) CheckFunctionCall(*symbol, arguments, extra, region, scope, call_span);
    if (reports_ && !FaultsHandled()) CheckGenericCall(*symbol, call, region);
    return;
  }
  // A variable, parameter or anything else the scope holds may hold a function;
  // a package's variable of a command's name ($env beside @env) is not the command.
  if (symbol && (symbol->Kind != SymbolKind::BuiltIn || !catalog_.GetCommand(name))) return;
  // The dot must come after at least one character, so there is an alias to look up: ui.card
  // splits at 2. A name starting with a dot goes on to the lookups below.
  if (const size_t dot = name.find(u'.'); dot != std::u16string::npos && dot > 0) {
    AnalyzeAliasCommand(call, dot, region, scope, count, call_span);
    return;
  }
  if (const Syntax::CallableInfo* command = catalog_.GetCommand(name)) {
    RequirePackage(command->Package, name_span, u"@" + name + u"()");
    AnalyzeBuiltInCommand(*command, name, call, count, extra, piped, region, name_span, call_span);
    return;
  }
  if (const Syntax::RetiredInfo* retired = catalog_.GetRetiredCommand(name)) {
    Report(call_span, DiagnosticSeverity::Error, u"WD5002",
           Wording(u"@" + name + u" was removed in Wendril 2. " + retired->Replacement));
    return;
  }
  // Inside a type, a model or the like the body's own members answer bare
  // names the checker doesn't declare yet.
  if (!region.Element || IsInsideDeclaration(*region.Element)) return;
  // This comes before the spelling search, so a name with its own explanation gets that instead of
  // a merely similar command.
  if (std::optional<std::u16string> habit = Syntax::ForeignHabits::UnknownCommand(name)) {
    Report(call_span, DiagnosticSeverity::Error, u"WD5001", Wording(*habit));
    return;
  }
  // Built-ins and the functions visible at this position compete for the closest spelling.
  std::vector<std::u16string> names;
  for (const auto& command : catalog_.Commands()) names.push_back(command->Name);
  for (const Symbol* function : analysis_->VisibleFunctions(name_span.Start))
    names.push_back(function->Name.Copy());
  std::optional<std::u16string> closest = Syntax::Spelling::Closest(name, names);
  std::u16string message = u"Unknown command @" + name + u".";
  std::vector<QuickFix> fixes;
  if (closest) {
    message += u" Did you mean @" + *closest + u"?";
    // name_span leaves out the @, so the replacement is the bare name; adding the sign here would
    // double it.
    fixes.push_back(QuickFix::Replace(u"Change to @" + *closest, name_span, *closest));
  } else {
    message += u" Declare it with " + FnHint(name) + u".";
  }
  Report(call_span, DiagnosticSeverity::Error, u"WD5001", Wording(message), std::move(fixes));
}

// Checks named arguments first and then the count, where a piped value counts as one more
// argument. Functions with a container or an owning type are left alone.
void Analyzer::CheckFunctionCall(const Symbol& function,
                                 const std::vector<const ArgumentNode*>& arguments, int32_t extra,
                                 const ExpressionRegion& region, Analysis::Scope& scope,
                                 TextSpan call_span) {
  if (!reports_) return;
  if (function.Container || function.MethodOwner()) return;
  // A function of another file whose parameters weren't read isn't judged.
  if (function.SourcePath() && function.Parameters.empty()) return;
  const CallLabel label(u"@", function.Name);
  // The slot lists are borrowed and must go back once the named check is done with them. No return
  // may be added between the two calls without handing them back.
  SlotLists slots = TakeSpareSlots();
  SlotsOf(function, scope, slots);
  const bool examined =
      CheckNamedArguments(label.View(), arguments, extra, slots, region, call_span);
  GiveBackSlots(std::move(slots));
  const auto count = static_cast<int32_t>(arguments.size()) + extra;
  // A rest parameter sets no upper limit, so the count isn't judged for such a function.
  if (!examined && !HasRest(function)) CheckFunctionArgumentCount(function, count, call_span);
}

// Runs the checks special to certain commands first, then the named arguments, then the count
// against the signatures. Without reporting there is nothing to do, as the caller has already
// noted the package.
void Analyzer::AnalyzeBuiltInCommand(const Syntax::CallableInfo& callable, std::u16string_view name,
                                     const CommandCallNode& call, int32_t count, int32_t extra,
                                     ExprPtr piped, const ExpressionRegion& region,
                                     TextSpan name_span, TextSpan call_span) {
  if (!reports_) return;
  const std::u16string written(name);
  // A planned command is reported but not abandoned, so mistakes in its arguments show up in the
  // same pass.
  if (callable.Planned()) {
    Report(name_span, DiagnosticSeverity::Error, u"WD5006",
           Wording(u"@" + written + u"() is planned but not built yet, so it can't run."));
  }
  const WrittenArguments given(call.Arguments());
  const WrittenArguments::List& arguments = given.Nodes();
  // The package is compared as well as the name, so another package's command called sql doesn't
  // get these checks.
  if (written == u"sql"sv && callable.Package == u"Wendril.Data"sv && region.Scope) {
    CheckSqlTextIsNotFilledIn(arguments, region);
    ReferenceSqlValues(arguments, region, *region.Scope);
  }
  // A null list tells the deprecation check that the command was written bare, as opposed to
  // called with no arguments.
  ReportDeprecatedCall(callable, u"@" + written, name_span, count == -1 ? nullptr : &arguments,
                       extra, region);
  // A bare name may be a reference and not a call, so nothing past this point, which judges
  // arguments, applies to it.
  if (count == -1) return;
  if (UserFieldsParameter(&callable)) CheckUserFields(callable, arguments, region);
  if (written == u"db"sv && callable.Package == u"Wendril.Data"sv) CheckDbTable(arguments, region);
  if (written == u"view"sv && callable.Package == u"Wendril.Http"sv) {
    CheckViewName(arguments, region, call_span);
  } else if (written == u"env"sv) {
    NoteEnvNames(arguments, region, call_span);
  }
  // The piped value is the first argument: text the command needs nonempty.
  if (piped && !callable.Signatures.empty() && !callable.Signatures[0].Parameters.empty()) {
    const Syntax::ParameterInfo& first = callable.Signatures[0].Parameters[0];
    if (first.IsNonEmptyText()) CheckNonEmptyText(piped, first.Name, region);
  }
  // Such a command reads its arguments as written; their words are its own.
  if (callable.KeepsWords || callable.KeepsArgumentsAsGiven) return;
  if (CheckNamedArguments(CallLabel(u"@", written).View(), arguments, extra,
                          SlotsOf({&callable}, true), region, call_span)) {
    return;
  }
  if (callable.Signatures.empty()) return;
  // One fitting signature is enough. With signatures of 1 to 2 and of 4 arguments, a count of 3
  // fits neither and is reported. A negative maximum means no upper limit, and TakesMissing waives
  // the minimum but not the maximum.
  for (const Syntax::Signature& signature : callable.Signatures) {
    const int32_t most = signature.MaxArgs();
    const bool enough = signature.MinArgs() <= count || callable.TakesMissing;
    if (enough && (most < 0 || count <= most)) return;
  }
  // The labels of the accepted forms are joined with "or" to end the message.
  std::u16string labels;
  for (const std::u16string& label : callable.Labels()) {
    if (!labels.empty()) labels += u" or ";
    labels += label;
  }
  Report(call_span, DiagnosticSeverity::Error, u"WD5004",
         Wording(u"@" + written + u" doesn't take " + Syntax::Utf8::Decode(std::to_string(count)) +
                 u" argument" + (count == 1 ? u"" : u"s") +
                 (extra > 0 ? u" (including the piped value)" : u"") + u". Use " + labels + u"."));
}

// Handles alias.member. An import of a package leads to that package's built-in command; any other
// import leads to its own members, checked like a script function. The name is split at the first
// dot, so later dots stay in the member.
void Analyzer::AnalyzeAliasCommand(const CommandCallNode& call, size_t dot,
                                   const ExpressionRegion& region, Analysis::Scope& scope,
                                   int32_t count, TextSpan call_span) {
  const std::u16string name(call.Name);
  const std::u16string alias = name.substr(0, dot);
  const std::u16string member = name.substr(dot + 1);
  // Skips the @. For @ui.card starting at 10, the alias covers 11 to 13 and the member starts at
  // 14, past the dot.
  const int32_t start = call_span.Start + 1;
  const TextSpan alias_span{start, static_cast<int32_t>(alias.size())};
  const TextSpan member_span{start + static_cast<int32_t>(dot) + 1,
                             static_cast<int32_t>(member.size())};
  Symbol* import = scope.Lookup(alias, start, false);
  if (!import || import->Kind != SymbolKind::Import) {
    // A variable or a type may own the member; only a name nothing declares is reported.
    if (import || !region.Element || IsInsideDeclaration(*region.Element)) return;
    // Imports alone are offered as corrections, since no other kind of symbol can stand before the
    // dot here.
    std::vector<std::u16string> imports;
    for (const Symbol* symbol : analysis_->Symbols) {
      if (symbol->Kind == SymbolKind::Import) imports.push_back(symbol->Name.Copy());
    }
    const std::u16string hint =
        IsCode() ? u"import Wendril.Name as " + alias + u" or import \"...\" as " + alias + u"."
                 : u"<import package=\"...\" as=\"" + alias +
                       u"\" /> or <import path=\"...\" as=\"" + alias + u"\" />.";
    Report(alias_span, DiagnosticSeverity::Error, u"WD4005",
           Wording(u"Nothing is imported as '" + alias + u"'. Import it with " + hint),
           SuggestFix(alias_span, alias, imports).value_or(std::vector<QuickFix>{}));
    return;
  }
  if (import->PackageName()) {
    const Syntax::CallableInfo* command = catalog_.GetCommand(member);
    // The member must be a command of this very package; a command of the same name elsewhere
    // doesn't match, and the call is then left unjudged.
    if (command && command->Package && *command->Package == *import->PackageName()) {
      needed_packages_.insert(*import->PackageName());
      AnalyzeBuiltInCommand(*command, name, call, count, 0, nullptr, region, member_span,
                            call_span);
    }
    return;
  }
  Symbol* const* found = import->Members.Find(member);
  if (!found || !*found) {
    // An import with no members listed gives nothing to compare with, and a name among the fields
    // of its shape is a value it does have. Neither is reported.
    if (import->Members.empty() || (import->Shape && import->Shape->Fields.Contains(member)))
      return;
    std::vector<std::u16string> names;
    for (const auto& entry : import->Members) names.push_back(entry.Name);
    Report(member_span, DiagnosticSeverity::Error, u"WD4005",
           Wording(u"The import '" + alias + u"' has no '" + member + u"'."),
           SuggestFix(member_span, member, names).value_or(std::vector<QuickFix>{}));
    return;
  }
  const Symbol& function = **found;
  // Members that aren't functions have no parameters to check, and a bare reference has no
  // arguments.
  if (function.Kind != SymbolKind::Function || count == -1) return;
  // As in CheckFunctionCall, an empty parameter list from another file may mean it wasn't read, so
  // the call isn't judged by it.
  if (function.SourcePath() && function.Parameters.empty()) return;
  const bool examined = CheckNamedArguments(u"@" + alias + u"." + function.Name + u"()",
                                            WrittenArguments(call.Arguments()).Nodes(), 0,
                                            SlotsOf(function, scope), region, call_span);
  if (!examined && !HasRest(function)) CheckFunctionArgumentCount(function, count, call_span);
}

}  // namespace Wendril::Language
