// What a page passes to the components, layouts and includes it draws: every prop the file
// requires, given and not null, and a component's onLoad callback a function of one
// parameter. The files are found as the page renderer finds them, under the site root.
#include <algorithm>
#include <array>

#include "Wendril.Core/Host/IFileSystem.h"
#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Catalog/LanguageCatalog.h"
#include "Wendril.Syntax/Code/ComponentScript.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Expressions/TemplateParser.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Markup/MarkupParser.h"
#include "Wendril.Syntax/Markup/TemplateContract.h"
#include "Wendril.Syntax/Markup/TextBits.h"
#include "Wendril.Syntax/Metadata/TypeBody.h"
#include "Wendril.Syntax/Text/SourceText.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

namespace {

// Finds the file a tag or path stands for and compares the tag's attributes with what that file
// takes. SiteRoot climbs to the site's folder, SiteFile joins a written path to it, and
// ComponentFileOf searches the components folder through both. CheckTemplateInputs then takes a
// file path: it checks markup files itself and hands script files to CheckScriptComponentInputs,
// which follows different rules. The site root, the file of each tag name and the inputs of each
// markup file are worked out on first use and kept in the analyzer.
std::u16string FileName(std::u16string_view path) {
  const std::size_t slash = path.find_last_of(u"/\\");
  return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

// Goes by the ending alone, without opening the file. The second ending is matched whole, so
// `card.wd.xml` is a script and `card.xml` is not.
bool IsScript(std::u16string_view path) {
  return TextCase::EndsWithIgnoringCase(path, u".wendril") ||
         TextCase::EndsWithIgnoringCase(path, u".wd.xml");
}

}  // namespace

// True only for a value that is nothing but null in braces, such as ` { null } `. Plain `null` is
// text, and `{}` leaves an empty middle, so both give false. The length test comes first because
// front and back need a character to read.
bool Analyzer::IsNullTemplateValue(std::u16string_view text) {
  text = TextBits::Trim(text);
  if (text.size() < 2 || text.front() != u'{' || text.back() != u'}') return false;
  return TextBits::Trim(text.substr(1, text.size() - 2)) == u"null";
}

const std::optional<std::u16string>& Analyzer::SiteRoot() {
  if (site_root_read_) return site_root_;
  // Set before the search, so that finding nothing is remembered too; an empty `site_root_` alone
  // could not tell "not found" from "not looked for yet".
  site_root_read_ = true;
  if (!folder_) return site_root_;
  const Core::IFileSystem& system = files_.System();
  std::u16string folder = *folder_;
  while (!folder.empty()) {
    for (std::u16string_view marker :
         {u"wendril.json", u"_layout.html", u"_components", u"_layouts"}) {
      const std::u16string entry = folder + u"/" + std::u16string(marker);
      try {
        // Any one marker is enough, as a file or as a folder, and the nearest folder wins: with
        // markers in both `/a` and `/a/b`, a page in `/a/b/c` belongs to `/a/b`.
        if (system.FileExists(entry) || system.DirectoryExists(entry)) {
          site_root_ = folder;
          return site_root_;
        }
      } catch (const std::exception&) {
        // A folder that can't be read holds no marker.
      }
    }
    // Cuts off the last step of the path: `/site/pages` becomes `/site`. There the only slash is
    // at 0, so the climb ends and the file system's root is not tried.
    const std::size_t slash = folder.rfind(u'/');
    if (slash == std::u16string::npos || slash == 0) break;
    folder.resize(slash);
  }
  return site_root_;
}

std::optional<std::u16string> Analyzer::SiteFile(std::u16string_view written) {
  const std::optional<std::u16string>& root = SiteRoot();
  if (!root) return std::nullopt;
  // A leading slash means the site root, not the disk's: with the root `/site`, `/nav.html`
  // becomes `/site/nav.html`.
  while (!written.empty() && (written.front() == u'/' || written.front() == u'\\')) {
    written.remove_prefix(1);
  }
  // Two dots in a row are refused wherever they stand, even inside a name such as `a..b.html`, so
  // the joined path gets no parent step from the written text.
  if (written.empty() || written.find(u"..") != std::u16string_view::npos) return std::nullopt;
  return *root + u"/" + std::u16string(written);
}

std::optional<std::u16string> Analyzer::ComponentFileOf(const MarkupElement& element) {
  if (!PageContext() || element.Name.empty()) return std::nullopt;
  // Tags of HTML and of the page language draw themselves.
  if (element.Name.find(u'-') == std::u16string::npos && catalog_.GetElement(element.Name)) {
    // A name with a hyphen never ends here, even if the catalogue knows it, and goes on to the
    // component search.
    return std::nullopt;
  }
  // Tags that differ only in case share one entry, and the search sees the spelling of whichever
  // came first.
  const std::u16string key = TextCase::ToLowerAscii(element.Name);
  if (auto found = component_files_.find(key); found != component_files_.end()) {
    return found->second;
  }
  std::optional<std::u16string> file;
  if (std::optional<std::pair<std::u16string, std::u16string>> folder = ComponentsFolder()) {
    file = ComponentScript::FindFile(
        folder->second, element.Name,
        [this](std::u16string_view path) { return files_.Exists(std::u16string(path)); },
        [this](std::u16string_view path) { return files_.Read(std::u16string(path)); });
  }
  // A miss is stored as well, so a tag without a file is searched for only once.
  component_files_.emplace(key, file);
  return file;
}

// Gives the folder twice: as the project or the default writes it, which FindFile needs, and as a
// full path under the site root.
std::optional<std::pair<std::u16string, std::u16string>> Analyzer::ComponentsFolder() {
  if (!SiteRoot()) return std::nullopt;
  std::u16string folder = u"_components";
  if (const Core::ProjectConfig* project = ProjectFor()) folder = project->PathFor(u"components");
  std::optional<std::u16string> full = SiteFile(folder);
  if (!full) return std::nullopt;
  return std::pair{std::move(folder), std::move(*full)};
}

bool Analyzer::IsComponentPage() {
  if (kind_ == 0 || !path_ || !folder_) return false;
  const std::optional<std::pair<std::u16string, std::u16string>> components = ComponentsFolder();
  // The folders must be equal as text, so a page in a subfolder of the components folder does not
  // count.
  return components && components->second == *folder_;
}

void Analyzer::CheckTemplateInputs(const MarkupElement& element, const std::u16string& file) {
  // The findings are the only result, so nothing is read or parsed when reports are off.
  if (!reports_) return;
  if (IsScript(file)) return CheckScriptComponentInputs(element, file);
  const std::optional<std::u16string> text = files_.Read(file);
  if (!text) return;
  // A reference into the cache: it is empty for a file met for the first time, and filling it
  // below spares the next tag the parse.
  auto& inputs = template_inputs_[file];
  if (!inputs) {
    const MarkupDocument document = MarkupParser::Parse(std::make_shared<const SourceText>(*text),
                                                        MarkupParser::KindFromPath(file));
    inputs = TemplateContract::Inputs(document.Nodes);
    // The elements belong to `document`, which ends with this block while the inputs stay cached,
    // so the pointers are cleared before they would dangle.
    for (TemplateContract::Input& input : *inputs) input.Element = nullptr;
  }
  for (const TemplateContract::Input& input : *inputs) {
    if (!input.Required) continue;
    const std::u16string key = TemplateContract::PropKey(input.Name);
    const MarkupAttribute* given = nullptr;
    for (const MarkupAttribute& attribute : element.Attributes) {
      if (TemplateContract::PropKey(attribute.Name) == key) {
        given = &attribute;
        break;
      }
    }
    // An attribute without a value counts as given; only a null in braces is treated like a
    // missing prop.
    if (given && !(given->Value && IsNullTemplateValue(given->Value->Value()))) continue;
    Report(
        given ? given->NameSpan : element.NameSpan, DiagnosticSeverity::Error, u"WD3005",
        Wording::Format(u"Pass the required '", input.Name, u"' prop to ", FileName(file), u"."));
  }
}

// A script component is made from the tag's props as its type is made from named fields: its
// own state is refused, and a name it doesn't take is dropped, refused or kept as the type
// says. A prop left out starts from its type's empty value, so none is required here.
void Analyzer::CheckScriptComponentInputs(const MarkupElement& element,
                                          const std::u16string& file) {
  const MarkupDocument* document = ProjectDocument(file);
  const MarkupElement* type =
      document ? ComponentScript::FindType(*document, element.Name) : nullptr;
  // A file without the type fails the run with its own message.
  if (!type) return;
  // The component's own state: fields that have no `value` attribute and are not inputs. A
  // trailing question mark is not part of the name, so `count?` is kept as `count`.
  std::vector<std::u16string> own;
  for (const MarkupElement* field : TypeBody::Fields(type)) {
    if (field->GetAttribute(u"value") || TypeBody::IsInput(field)) continue;
    const std::u16string_view* written = field->GetAttributeValue(u"name");
    std::u16string_view name = written ? TextBits::Trim(*written) : std::u16string_view();
    if (!name.empty() && name.back() == u'?') name.remove_suffix(1);
    if (!name.empty()) own.emplace_back(name);
  }
  // Repeated names are dropped but the order stays, since the message below lists the props in
  // this order.
  std::vector<std::u16string> props;
  for (const std::u16string& input : InputNames(*type)) {
    if (std::find(props.begin(), props.end(), input) == props.end()) props.push_back(input);
  }
  // Mixins may bring props of their own.
  const std::optional<DiagnosticSeverity> unknown =
      type->GetAttribute(u"with") ? std::nullopt : UnknownFieldSeverity(*type);
  // Keeps a repeated attribute from being reported twice as own state. Unknown props are not held
  // back by it.
  std::vector<std::u16string> seen;
  for (const MarkupAttribute& attribute : element.Attributes) {
    if (attribute.Name == u"live-id" || TemplateContract::IsLoadCallback(attribute.Name)) continue;
    const std::u16string key = TemplateContract::PropKey(attribute.Name);
    const bool first = std::find(seen.begin(), seen.end(), key) == seen.end();
    if (first) seen.push_back(key);
    if (std::find(own.begin(), own.end(), key) != own.end()) {
      if (first) {
        Report(attribute.NameSpan, DiagnosticSeverity::Error, u"WD5007",
               Wording(u"'" + attribute.Name +
                       u"' is the component's own state and can't be passed in. Its construct "
                       u"block lists what it takes."));
      }
      continue;
    }
    // Without a severity, names the type doesn't list are accepted in silence, as happens for a
    // type with mixins.
    if (!unknown || std::any_of(props.begin(), props.end(), [&](const std::u16string& prop) {
          return TemplateContract::PropKey(prop) == key;
        })) {
      continue;
    }
    std::u16string message = u"<" + element.Name + u"> has no prop '" + attribute.Name + u"'.";
    std::vector<QuickFix> fixes;
    if (std::optional<std::u16string> closest = Spelling::Closest(attribute.Name, props)) {
      message += u" Did you mean " + *closest + u"?";
      fixes.push_back(QuickFix::Replace(u"Change to " + *closest, attribute.NameSpan, *closest));
    } else if (props.empty()) {
      message += u" It takes no props.";
    } else {
      message += u" Its props are: " + TextBits::Join(props, u", ") + u".";
    }
    Report(attribute.NameSpan, *unknown, u"WD5007", Wording(message), std::move(fixes));
  }
}

// Returns true when the callback is refused, even if reports are off and nothing was written.
bool Analyzer::CheckLoadCallback(const MarkupAttribute& attribute) {
  bool refused = !attribute.Value;
  if (!refused) {
    const Template parsed =
        TemplateParser::Parse(attribute.Value->Value(), false, TextLiterals::Interpolate);
    const std::vector<const TemplateSegment*> parts = parsed.Expressions();
    // The value must be one expression and nothing else: `{a}{b}` has two segments and `x{a}` has
    // text beside the expression, so both are refused.
    refused = parsed.Segments.size() != 1 || parts.size() != 1;
    if (!refused) {
      const ExprNode* root = parts.front()->Expression.Root();
      // Only what the syntax alone proves wrong is refused: a literal, or a lambda with no
      // parameter or more than one. A variable or a call may still give a suitable function, so it
      // passes, as does an expression without a root.
      refused =
          root && (root->Is<LiteralNode>() ||
                   (root->Is<LambdaNode>() && root->As<LambdaNode>()->Parameters.size() != 1));
    }
  }
  if (!refused) return false;
  if (reports_) {
    Report(attribute.Value ? attribute.Span : attribute.NameSpan, DiagnosticSeverity::Error,
           u"WD3006",
           Wording::Prose(u"onLoad needs a function with one parameter, such as {fn(data) => "
                          u"@note_loaded($data)}."));
  }
  return true;
}

}  // namespace Wendril::Language
