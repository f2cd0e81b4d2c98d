// Names a call takes from the project's files: the view @view renders (a page
// under the views folder) and the variable @env reads (a name the project's
// .env files set). Both are offered for completion; a view that has no file
// is reported, as the run refuses it.
#include <algorithm>
#include <exception>

#include "Wendril.Core/Host/IFileSystem.h"
#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Analysis/ProjectUsage.h"
#include "Wendril.Language/Analysis/ViewInputs.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Language {

using Syntax::ArgumentNode;
using Syntax::DiagnosticSeverity;
using Syntax::LiteralNode;
using Syntax::QuickFix;
using Syntax::TextSpan;
using Syntax::Wording;

namespace {

// The first argument without a name or named `name`, when it is plain text.
const LiteralNode* NameLiteral(const std::vector<const ArgumentNode*>& arguments) {
  // The first argument that is unnamed or called name decides alone. In (layout: 'a', 'home') the
  // layout is skipped and 'home' is found; in (x, name: 'home') the x ends the search with null,
  // though a text follows.
  for (const ArgumentNode* argument : arguments) {
    if (argument->Name && argument->Name.value() != u"name") continue;
    const auto* literal = argument->Value ? argument->Value->As<LiteralNode>() : nullptr;
    if (literal && literal->Kind == Syntax::LiteralKind::String && !literal->Template &&
        !literal->BlockTag) {
      return literal;
    }
    return nullptr;
  }
  return nullptr;
}

// Only ASCII letters, digits and the underscore pass, and a digit may come first: "2_KEY" is a
// name, "APP.KEY" and an empty text are not.
bool IsEnvName(std::u16string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_';
  });
}

// Both kinds of slash end a folder, whatever the platform. The result is a view into the path, so
// the path must outlive it.
std::u16string_view FileName(std::u16string_view path) {
  const size_t slash = path.find_last_of(u"/\\");
  return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

// An empty result means that nothing may be read from the project, and the checks that ask for it
// then do nothing.
std::optional<std::u16string> Analyzer::ProjectRootOfFile() {
  if (!analysis_->ReadsProject || !folder_) return std::nullopt;
  return ProjectUsage::ProjectRoot(*folder_, files_.System());
}

// True means that NameLiteral found a plain text in these arguments; CheckViewName relies on this.
// The names are recorded for completion in one more case, an empty argument list, but the result
// is then false because there is no name to check.
bool Analyzer::NoteCallNames(const std::vector<const ArgumentNode*>& arguments,
                             const ExpressionRegion& region, TextSpan call_span,
                             std::u16string_view type, const std::vector<std::u16string>& names) {
  const std::u16string_view source = analysis_->Source->Text();
  // A negative end is raised to 0 before the cast, which would otherwise turn it into a huge
  // position.
  auto at = static_cast<size_t>(std::max(0, call_span.End()));
  while (at < source.size() && (source[at] == u' ' || source[at] == u'\t')) ++at;
  if (arguments.empty()) {
    // The names are expected at an empty span just behind the bracket. No quotes are written there
    // yet, so each name is offered with its own: 'home' and not home.
    if (at < source.size() && source[at] == u'(') {
      std::vector<std::u16string> quoted;
      for (const std::u16string& name : names) quoted.push_back(u"'" + name + u"'");
      analysis_->ExpectedTypes.push_back(
          {TextSpan(static_cast<int32_t>(at) + 1, 0), std::u16string(type), quoted, nullptr});
    }
    return false;
  }
  const LiteralNode* literal = NameLiteral(arguments);
  if (!literal) return false;
  analysis_->ExpectedTypes.push_back(
      {region.ToSource(literal->Span), std::u16string(type), names, nullptr});
  return true;
}

void Analyzer::CheckViewName(const std::vector<const ArgumentNode*>& arguments,
                             const ExpressionRegion& region, TextSpan call_span) {
  const std::optional<std::u16string> root = ProjectRootOfFile();
  if (!root) return;
  // The run looks in the folder the project's http.views names.
  std::u16string views = u"views";
  if (const Core::ProjectConfig* project = ProjectFor()) views = project->Http.Views;
  while (!views.empty() && (views.back() == u'/' || views.back() == u'\\')) views.pop_back();
  while (!views.empty() && (views.front() == u'/' || views.front() == u'\\')) views.erase(0, 1);
  // There are two levels of empty here: the outer one means the names haven't been read yet, the
  // inner one that ViewNames gave no list. The second is kept as well, so the folder isn't asked
  // again at the next call, and such a project gets neither completion nor report.
  if (!view_names_) view_names_ = ViewInputs::ViewNames(*root, files_.System(), views);
  const std::optional<std::vector<std::u16string>>& names = *view_names_;
  if (!names || !NoteCallNames(arguments, region, call_span, u"view", *names)) return;
  // This can't be null: NoteCallNames has just returned true for the same arguments, which it does
  // only when NameLiteral finds a literal.
  const LiteralNode* literal = NameLiteral(arguments);
  const std::u16string name(literal->Text);
  // Existence is asked of ViewExists and not of the list of names, which serves only for
  // completion and the wording of the message. An empty name is left unreported.
  if (name.empty() || ViewInputs::ViewExists(*root, name, files_.System(), views) ||
      FaultsHandled()) {
    return;
  }
  std::u16string message = u"There's no view '" + name + u"' in the views folder.";
  const std::optional<std::u16string> closest = Syntax::Spelling::Closest(name, *names);
  const TextSpan span = region.ToSource(literal->Span);
  std::vector<QuickFix> fixes;
  if (closest) {
    message += u" Did you mean " + *closest + u"?";
    // The replacement brings its own quotes, since it takes the place of the whole literal.
    fixes.push_back(QuickFix::Replace(u"Change to " + *closest, span, u"'" + *closest + u"'"));
  } else if (!names->empty()) {
    message += u" Its views are: ";
    // At most ten names are shown, so that a project with many views doesn't flood the message.
    for (size_t i = 0; i < std::min<size_t>(names->size(), 10); ++i) {
      message += (i ? u", " : u"") + (*names)[i];
    }
    message += u".";
  }
  Report(span, DiagnosticSeverity::Error, u"WD5009", Wording(message), std::move(fixes));
}

// Gathers the names set in the files directly listed for the root, each name once and in the order
// first met. A folder that can't be listed gives no names, and a file that can't be read is
// skipped without losing the others. The values are not kept.
std::vector<std::u16string> Analyzer::EnvNames(const std::u16string& root) {
  std::vector<std::u16string> paths;
  try {
    for (std::u16string& path : files_.System().ListFiles(root)) {
      // This is a test of the beginning only, so ".env.local" counts just as ".env" does.
      if (FileName(path).starts_with(u".env")) paths.push_back(std::move(path));
    }
  } catch (const std::exception&) {
    paths.clear();
  }
  // Sorting makes the order of the names independent of the order in which the file system lists
  // the files.
  std::sort(paths.begin(), paths.end());
  std::vector<std::u16string> names;
  for (const std::u16string& path : paths) {
    const std::optional<std::u16string> text = files_.Read(path);
    if (!text) continue;
    // Read line by line, so one line the run would refuse hides no other name.
    std::u16string_view rest = *text;
    // The line "export PORT = 80" loses its first seven characters, is cut at the equals sign and
    // trimmed, and gives PORT. Blank lines, lines starting with "#", lines without "=" and lines
    // that start with it give nothing.
    while (!rest.empty()) {
      const size_t end = rest.find(u'\n');
      std::u16string_view line = Syntax::Trimming::Trim(rest.substr(0, end));
      rest = end == std::u16string_view::npos ? std::u16string_view() : rest.substr(end + 1);
      if (line.starts_with(u"export ")) line = Syntax::Trimming::Trim(line.substr(7));
      const size_t equals = line.find(u'=');
      if (line.empty() || line.starts_with(u'#') || equals == 0 ||
          equals == std::u16string_view::npos) {
        continue;
      }
      const std::u16string_view name = Syntax::Trimming::Trim(line.substr(0, equals));
      if (IsEnvName(name) && std::find(names.begin(), names.end(), name) == names.end()) {
        names.emplace_back(name);
      }
    }
  }
  return names;
}

// Only feeds completion: the result of NoteCallNames is ignored and an unknown variable is not
// reported. The names are read at the first call and kept for the later ones.
void Analyzer::NoteEnvNames(const std::vector<const ArgumentNode*>& arguments,
                            const ExpressionRegion& region, TextSpan call_span) {
  const std::optional<std::u16string> root = ProjectRootOfFile();
  if (!root) return;
  if (!env_names_) env_names_ = EnvNames(*root);
  const std::vector<std::u16string>& names = *env_names_;
  if (!names.empty()) NoteCallNames(arguments, region, call_span, u"env", names);
}

}  // namespace Wendril::Language
