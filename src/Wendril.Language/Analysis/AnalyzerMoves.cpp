// Types declared inside a component belong to that component's file only:
// the advice for a file that names one anyway, and the fix that moves such a
// declaration to a file of its own in the project's folder for its kind.
#include <filesystem>

#include "Wendril.Core/Host/IFileSystem.h"
#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Analysis/DeclarationMove.h"
#include "Wendril.Syntax/Code/ComponentScript.h"
#include "Wendril.Syntax/Markup/MarkupDocument.h"
#include "Wendril.Syntax/Text/NameCase.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Trimming.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

namespace {

// Returns the first match in document order, or null. The pointer belongs to the document and is
// good only as long as that is.
const MarkupElement* NestedDeclarationIn(const MarkupDocument& document,
                                         std::u16string_view type_name) {
  for (const MarkupElement* element : document.DescendantElements()) {
    if (!ComponentScript::IsNestedDeclaration(element)) continue;
    const std::u16string_view* name = element->GetAttributeValue(u"name");
    if (name && Trimming::Trim(*name) == type_name) return element;
  }
  return nullptr;
}

// One leading `$` is dropped, so `$Tree` gives `Tree`. A missing name gives an empty view, which
// MoveTarget takes as a reason to give up.
std::u16string_view DeclaredName(const MarkupElement& element) {
  const std::u16string_view* written = element.GetAttributeValue(u"name");
  std::u16string_view name = written ? Trimming::Trim(*written) : std::u16string_view();
  if (name.starts_with(u'$')) name.remove_prefix(1);
  return name;
}

// An absolute name would replace the folder instead of being added to it, which is how
// std::filesystem joins paths.
std::u16string Joined(std::u16string_view folder, std::u16string_view name) {
  return Utf8::Decode(
      (std::filesystem::path(Utf8::Encode(folder)) / std::filesystem::path(Utf8::Encode(name)))
          .string());
}

}  // namespace

// Gives the advice as text with a leading space, to follow a message, or empty text when no
// imported document declares the type inside a component.
std::u16string Analyzer::NestedElsewhere(std::u16string_view type_name) {
  for (const MarkupDocument* document : ImportedDocuments()) {
    const MarkupElement* element = NestedDeclarationIn(*document, type_name);
    if (!element) continue;
    const std::u16string_view* component =
        element->Parent ? element->Parent->GetAttributeValue(u"name") : nullptr;
    return u" " + std::u16string(type_name) + u" is declared inside the component " +
           std::u16string(component ? Trimming::Trim(*component) : u"") +
           u", so only that file can use it. To share it, move it to its own file and import "
           u"that.";
  }
  return {};
}

// Builds one fix that moves the declaration out of the imported file and imports it here from its
// new place. The first file that holds the declaration decides: if the move cannot be made from
// there, no later file is tried.
std::optional<std::vector<QuickFix>> Analyzer::NestedElsewhereFix(std::u16string_view type_name) {
  if (!IsCode() || !path_) return std::nullopt;
  // The imported files read in this run, in the order the imports name them.
  std::vector<std::u16string> paths;
  for (const Symbol* symbol : analysis_->Symbols) {
    if (!symbol->SourcePath()) continue;
    if (std::find(paths.begin(), paths.end(), *symbol->SourcePath()) == paths.end()) {
      paths.push_back(*symbol->SourcePath());
    }
  }
  for (const std::u16string& path : paths) {
    auto cached = analysis_->ImportedMarkup.find(path);
    if (cached == analysis_->ImportedMarkup.end() || !cached->second) continue;
    const MarkupDocument& markup = *cached->second;
    const MarkupElement* declaration = NestedDeclarationIn(markup, type_name);
    if (!declaration) continue;
    // The move edits the other file, so both its parsed source and a readable file are needed.
    if (!markup.Source || !files_.Read(path)) return std::nullopt;
    const std::optional<std::u16string> target = MoveTarget(*declaration, path);
    // A file already at the target stops the fix, so that the move does not write over it.
    if (!target || files_.Exists(*target)) return std::nullopt;
    std::vector<TextChange> here;
    // ImportChange may give no change; the move is then offered without an edit to this file's
    // imports.
    if (std::optional<TextChange> import = DeclarationMove::ImportChange(
            *analysis_->Markup, DeclarationMove::Relative(*target, folder_.value_or(u"")))) {
      here.push_back(std::move(*import));
    }
    std::optional<QuickFix> fix = DeclarationMove::Fix(
        u"Move " + std::u16string(type_name) + u" to " + ProjectRelative(*target), path,
        *markup.Source, markup, *declaration, *target, false, std::move(here));
    if (!fix) return std::nullopt;
    return std::vector<QuickFix>{std::move(*fix)};
  }
  return std::nullopt;
}

// Builds the path from the project root, the folder for the declaration's kind and the name in
// kebab case, with the extension of the source file. Gives nothing without a name or a project
// root.
std::optional<std::u16string> Analyzer::MoveTarget(const MarkupElement& declaration,
                                                   std::u16string_view source_path) {
  const std::u16string_view name = DeclaredName(declaration);
  if (name.empty()) return std::nullopt;
  const Core::ProjectConfig* project = ProjectFor();
  if (!project || project->Root.empty()) return std::nullopt;
  std::u16string folder(DeclarationMove::Folder(declaration));
  if (project->Path) folder = project->PathFor(folder);
  // Slashes at both ends are removed, because a leading one would make the folder absolute and
  // Joined would then lose the project root. `/types/` becomes `types`, and a folder of slashes
  // alone becomes empty.
  const std::size_t first = folder.find_first_not_of(u"/\\");
  folder = first == std::u16string::npos
               ? std::u16string()
               : folder.substr(first, folder.find_last_not_of(u"/\\") - first + 1);
  std::u16string extension;
  // Tested on its own because the path's extension() returns only the last part, `.xml`, and the
  // new file would lose its `.wd`.
  if (TextCase::EndsWithIgnoringCase(source_path, u".wd.xml")) {
    extension = u".wd.xml";
  } else {
    extension = Utf8::Decode(std::filesystem::path(Utf8::Encode(source_path)).extension().string());
  }
  return Joined(Joined(project->Root, folder), NameCase::Kebab(name) + extension);
}

// Climbs from this file's folder to the nearest one that holds wendril.json and gives the path
// relative to it. If none is found, the bare file name is returned; the callers here use the
// result only in a fix's title.
std::u16string Analyzer::ProjectRelative(std::u16string_view full_path) const {
  if (folder_) {
    std::filesystem::path folder(Utf8::Encode(*folder_));
    for (int depth = 0; depth < 64; ++depth) {
      if (files_.Exists(Utf8::Decode((folder / "wendril.json").string()))) {
        return DeclarationMove::Relative(full_path, Utf8::Decode(folder.string()));
      }
      // The root folder is its own parent, so without this test the loop would repeat it until the
      // depth limit.
      if (!folder.has_parent_path() || folder.parent_path() == folder) break;
      folder = folder.parent_path();
    }
  }
  return Utf8::Decode(std::filesystem::path(Utf8::Encode(full_path)).filename().string());
}

// Offers the move in the file that holds the declarations, where NestedElsewhereFix serves a file
// that merely names one. Only direct children of the element are looked at, and each offer sits on
// the declared name.
void Analyzer::OfferNestedMoves(const MarkupElement& element) {
  if (!IsCode() || !path_) return;
  for (const MarkupElement* child : element.ChildElements()) {
    if (!ComponentScript::IsNestedDeclaration(child)) continue;
    const MarkupAttribute* name = child->GetAttribute(u"name");
    if (!name || !name->Value) continue;
    const std::optional<std::u16string> target = MoveTarget(*child, *path_);
    // Skips this child alone, so one name already taken by a file does not keep its siblings from
    // getting their offer.
    if (!target || files_.Exists(*target)) continue;
    std::optional<QuickFix> fix = DeclarationMove::Fix(
        u"Move " + std::u16string(DeclaredName(*child)) + u" to " + ProjectRelative(*target),
        *path_, *source_, *analysis_->Markup, *child, *target, true);
    if (fix) Offer(TrimmedSpan(*name->Value), std::move(*fix));
  }
}

}  // namespace Wendril::Language
