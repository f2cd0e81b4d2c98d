// The project's native types: the `type` and `enum` declarations of the native-type files the
// project file lists, declared in every script's root scope as if imported, so that written
// types, values and members naming them resolve.
#include <filesystem>

#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Analysis/Scope.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Markup/TextBits.h"
#include "Wendril.Syntax/Metadata/EnumValues.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

void Analyzer::HoistProjectNatives(Analysis::Scope& root) {
  const Core::ProjectConfig* project = ProjectFor();
  if (!project) return;
  const MarkupElement* own_root = nullptr;
  for (const auto& node : analysis_->Markup->Nodes) {
    if ((own_root = AsElement(node.get()))) break;
  }
  if (!own_root) return;
  std::vector<std::u16string> files;
  try {
    files = files_.NativeFiles(*project);
  } catch (const std::exception&) {
    // A project whose folders can't be listed declares no native types.
    return;
  }
  std::optional<std::u16string> self;
  if (path_)
    self =
        Utf8::Decode(std::filesystem::absolute(Utf8::Encode(*path_)).lexically_normal().string());
  // Names declared before keep: an import wins over the native-type files, and a file's
  // name is declared once.
  auto taken = [&](std::u16string_view name) {
    for (const Analysis::Scope::Declaration& d : root.Declarations()) {
      if (d.Target->Name == name) return true;
    }
    return false;
  };
  const std::u16string& folder = project->Root;
  for (const std::u16string& file : files) {
    if (self && file == *self) continue;
    const MarkupDocument* document = ProjectDocument(file);
    if (!document) continue;
    const MarkupElement* file_root = nullptr;
    for (const auto& node : document->Nodes) {
      if ((file_root = AsElement(node.get()))) break;
    }
    if (!file_root) continue;
    std::u16string shown = file;
    if (!folder.empty() && shown.starts_with(folder + u"/"))
      shown = shown.substr(folder.size() + 1);
    for (const MarkupElement* candidate : file_root->ChildElements()) {
      const std::u16string_view kind = ElementInfo::BareName(candidate->Name);
      if (kind != u"type" && kind != u"enum") continue;
      const std::u16string name = DeclarationName(*candidate);
      if (name.empty() || taken(name)) continue;
      if (TypeElementIn(*analysis_->Markup, name)) continue;
      bool own_enum = false;
      for (const std::u16string& declared : DeclaredEnums())
        own_enum = own_enum || declared == name;
      if (own_enum) continue;
      auto* symbol = analysis_->New<Symbol>(name, SymbolKind::Constant);
      symbol->Span = own_root->NameSpan;
      symbol->Element = own_root;
      symbol->Edit().SourcePath = file;
      symbol->IsTypeDeclaration = true;
      symbol->Edit().Description =
          candidate->Documentation().value_or(u"A native type of this project, from " + shown);
      if (kind == u"enum") {
        const std::u16string_view* values = candidate->GetAttributeValue(u"values");
        GiveEnumValues(*symbol, values ? EnumValues::Read(*values) : std::vector<std::u16string>{});
      }
      analysis_->Symbols.push_back(symbol);
      root.Declare(symbol, 0);
    }
  }
}

}  // namespace Wendril::Language
