// The project's models that this document's models name as field types: each is declared
// in the root scope as if imported from its file in the models folder, so that a field of
// type User resolves without an import.
#include <algorithm>
#include <filesystem>
#include <unordered_set>

#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Analysis/Scope.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Markup/TextBits.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

namespace {

// "User[]?" and "list<User>" as "User": the name a field's written type is made of.
std::u16string BareModelName(std::u16string_view written) {
  std::u16string name = TypeInference::WithoutTypeArguments(written);
  // Blanks and question marks are taken off the end by turns, so "User[] ? ?" is down to "User[]"
  // before the brackets are looked for.
  for (;;) {
    while (!name.empty() && (name.back() == u' ' || name.back() == u'\t')) name.pop_back();
    if (name.empty() || name.back() != u'?') break;
    name.pop_back();
  }
  // Each search starts again from the front, so "User[][]" loses both pairs.
  for (std::size_t at = name.find(u"[]"); at != std::u16string::npos; at = name.find(u"[]")) {
    name.erase(at, 2);
  }
  return std::u16string(TextBits::Trim(name));
}

}  // namespace

// Gives the first match, or null when there is none. The written name is trimmed but the name
// passed in is compared as it stands, so callers must pass it already trimmed, as BareModelName
// leaves it.
const MarkupElement* Analyzer::ModelNamed(const MarkupDocument& document,
                                          std::u16string_view name) {
  for (const MarkupElement* element : document.DescendantElements()) {
    if (ElementInfo::BareName(element->Name) != u"model") continue;
    const std::u16string_view* written = element->GetAttributeValue(u"name");
    if (written && TextBits::Trim(*written) == name) return element;
  }
  return nullptr;
}

// The steps run from cheap to dear: the models folder is listed only once a field is known to name
// a type this document lacks. A name counts as taken only if its symbol is in the analysis when
// this runs, so the document's own symbols must be added before.
void Analyzer::HoistProjectModels(Analysis::Scope& root) {
  const MarkupElement* own_root = nullptr;
  for (const auto& node : analysis_->Markup->Nodes) {
    if ((own_root = AsElement(node.get()))) break;
  }
  if (!own_root) return;
  // Nearly every script has no model: the tree is not walked for none.
  const std::vector<const MarkupElement*>& sites = DeclarationSites();
  if (std::none_of(sites.begin(), sites.end(),
                   [this](const MarkupElement* site) { return IsModelElement(*site); })) {
    return;
  }
  // The stack hands back the last child first, so the models, and the symbols declared from them,
  // don't follow the order of the text. Deep nesting costs heap here, not call depth.
  std::vector<const MarkupElement*> models;
  std::vector<const MarkupElement*> work{own_root};
  while (!work.empty()) {
    const MarkupElement* element = work.back();
    work.pop_back();
    if (IsModelElement(*element)) models.push_back(element);
    for (const auto& child : element->Children) {
      if (const MarkupElement* inner = AsElement(child.get())) work.push_back(inner);
    }
  }
  if (models.empty()) return;
  const Core::ProjectConfig* project = ProjectFor();
  if (!project) return;

  // Serves two ends: it holds the names the document already has, and each wanted name is added to
  // it, so a type named by two fields is looked up once.
  std::unordered_set<std::u16string> known;
  for (const Symbol* symbol : analysis_->Symbols) known.insert(symbol->Name.Copy());
  std::vector<std::u16string> wanted;
  for (const MarkupElement* model : models) {
    for (const ModelFieldType& field : ModelFieldTypes(*model)) {
      std::u16string name = BareModelName(field.Type);
      // A name that doesn't start with an upper-case letter, such as string, is not looked for
      // among the model files.
      if (name.empty() || !CharClass::IsUpper(name.front())) continue;
      if (TypeElementIn(*analysis_->Markup, name) || !known.insert(name).second) continue;
      wanted.push_back(std::move(name));
    }
  }
  if (wanted.empty()) return;

  std::vector<std::u16string> files;
  try {
    files = files_.ModelFiles(*project);
  } catch (const std::exception&) {
    // A models folder that can't be listed gives no models.
    return;
  }
  // Stays empty for a document without a path, and an empty value equals no found file. Otherwise
  // the path is made absolute and normalized, so that a spelling with ".." in it can still compare
  // equal.
  std::optional<std::u16string> self;
  if (path_) {
    self =
        Utf8::Decode(std::filesystem::absolute(Utf8::Encode(*path_)).lexically_normal().string());
  }
  const std::u16string& folder = project->Root;
  for (const std::u16string& name : wanted) {
    const std::optional<std::u16string> file = Core::ProjectConfig::ModelFileFor(files, name);
    // A model whose file is this very document is passed over, so it isn't declared a second time
    // from the project's copy.
    if (!file || file == self) continue;
    const MarkupDocument* document = ProjectDocument(*file);
    const MarkupElement* declared = document ? ModelNamed(*document, name) : nullptr;
    if (!declared) continue;
    std::u16string shown = *file;
    // The slash is part of the test: with the root "/app", "/app/models/User" is shown as
    // "models/User", while "/app2/models/User" stays whole.
    if (!folder.empty() && shown.starts_with(folder + u"/"))
      shown = shown.substr(folder.size() + 1);
    auto* symbol = analysis_->New<Symbol>(name, SymbolKind::Constant);
    // The declaration's own span counts positions in another file's text, so the symbol is
    // anchored at this document's root element and SourcePath tells where the model really is.
    symbol->Span = own_root->NameSpan;
    symbol->Element = own_root;
    symbol->Edit().SourcePath = *file;
    symbol->IsTypeDeclaration = true;
    symbol->Edit().Description =
        declared->Documentation().value_or(u"A model of this project, from " + shown);
    analysis_->Symbols.push_back(symbol);
    root.Declare(symbol, 0);
  }
}

}  // namespace Wendril::Language
