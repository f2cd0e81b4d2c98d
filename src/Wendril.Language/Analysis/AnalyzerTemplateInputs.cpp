// What a page passes to the components, layouts and includes it draws: every prop the file
// requires, given and not null, and a component's onLoad callback a function of one
// parameter. The files are found as the page renderer finds them, under the site root.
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
#include "Wendril.Syntax/Text/SourceText.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

namespace {

std::u16string FileName(std::u16string_view path) {
  const std::size_t slash = path.find_last_of(u"/\\");
  return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

bool IsScript(std::u16string_view path) {
  return TextCase::EndsWithIgnoringCase(path, u".wendril") ||
         TextCase::EndsWithIgnoringCase(path, u".wd.xml");
}

}  // namespace

bool Analyzer::IsNullTemplateValue(std::u16string_view text) {
  text = TextBits::Trim(text);
  if (text.size() < 2 || text.front() != u'{' || text.back() != u'}') return false;
  return TextBits::Trim(text.substr(1, text.size() - 2)) == u"null";
}

const std::optional<std::u16string>& Analyzer::SiteRoot() {
  if (site_root_read_) return site_root_;
  site_root_read_ = true;
  if (!folder_) return site_root_;
  const Core::IFileSystem& system = files_.System();
  std::u16string folder = *folder_;
  while (!folder.empty()) {
    for (std::u16string_view marker :
         {u"wendril.json", u"_layout.html", u"_components", u"_layouts"}) {
      const std::u16string entry = folder + u"/" + std::u16string(marker);
      try {
        if (system.FileExists(entry) || system.DirectoryExists(entry)) {
          site_root_ = folder;
          return site_root_;
        }
      } catch (const std::exception&) {
        // A folder that can't be read holds no marker.
      }
    }
    const std::size_t slash = folder.rfind(u'/');
    if (slash == std::u16string::npos || slash == 0) break;
    folder.resize(slash);
  }
  return site_root_;
}

std::optional<std::u16string> Analyzer::SiteFile(std::u16string_view written) {
  const std::optional<std::u16string>& root = SiteRoot();
  if (!root) return std::nullopt;
  while (!written.empty() && (written.front() == u'/' || written.front() == u'\\')) {
    written.remove_prefix(1);
  }
  if (written.empty() || written.find(u"..") != std::u16string_view::npos) return std::nullopt;
  return *root + u"/" + std::u16string(written);
}

std::optional<std::u16string> Analyzer::ComponentFileOf(const MarkupElement& element) {
  if (!PageContext() || element.Name.empty()) return std::nullopt;
  // Tags of HTML and of the page language draw themselves.
  if (element.Name.find(u'-') == std::u16string::npos && catalog_.GetElement(element.Name)) {
    return std::nullopt;
  }
  const std::u16string key = TextCase::ToLowerAscii(element.Name);
  if (auto found = component_files_.find(key); found != component_files_.end()) {
    return found->second;
  }
  std::optional<std::u16string> file;
  if (SiteRoot()) {
    std::u16string folder = u"_components";
    if (const Core::ProjectConfig* project = ProjectFor()) folder = project->PathFor(u"components");
    if (std::optional<std::u16string> full = SiteFile(folder)) {
      file = ComponentScript::FindFile(
          *full, element.Name,
          [this](std::u16string_view path) { return files_.Exists(std::u16string(path)); },
          [this](std::u16string_view path) { return files_.Read(std::u16string(path)); });
    }
  }
  component_files_.emplace(key, file);
  return file;
}

void Analyzer::CheckTemplateInputs(const MarkupElement& element, const std::u16string& file) {
  if (!reports_) return;
  // A script component takes its props through its type, which the type checks read.
  if (IsScript(file)) return;
  const std::optional<std::u16string> text = files_.Read(file);
  if (!text) return;
  auto& inputs = template_inputs_[file];
  if (!inputs) {
    const MarkupDocument document = MarkupParser::Parse(std::make_shared<const SourceText>(*text),
                                                        MarkupParser::KindFromPath(file));
    inputs = TemplateContract::Inputs(document.Nodes);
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
    if (given && !(given->Value && IsNullTemplateValue(given->Value->Value()))) continue;
    Report(
        given ? given->NameSpan : element.NameSpan, DiagnosticSeverity::Error, u"WD3005",
        Wording::Format(u"Pass the required '", input.Name, u"' prop to ", FileName(file), u"."));
  }
}

bool Analyzer::CheckLoadCallback(const MarkupAttribute& attribute) {
  bool refused = !attribute.Value;
  if (!refused) {
    const Template parsed =
        TemplateParser::Parse(attribute.Value->Value(), false, TextLiterals::Interpolate);
    const std::vector<const TemplateSegment*> parts = parsed.Expressions();
    refused = parsed.Segments.size() != 1 || parts.size() != 1;
    if (!refused) {
      const ExprNode* root = parts.front()->Expression.Root();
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
