// Which packages a document has (the core, the project's, the test
// package, those named by qualified elements and those imported), the check
// of a package import, a package's alias, and the report with its add-import
// fix when the document uses a feature of a package it lacks.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Catalog/LanguageCatalog.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Markup/ScriptFiles.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Trimming.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

namespace {

// Asked for every element, command and method: a package's name is most often
// the one asked before, told at once by its size and then its bytes.
bool SameName(const std::u16string& a, const std::u16string& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}

// Marks a qualified element name. ResolvePackages cuts these 8 characters off and looks the rest
// up in the catalog.
constexpr std::u16string_view kPrefix = u"Wendril.";

}  // namespace

// Records a package and the ones WithRequired lists with it. Each set guards its vector on
// analysis_, so a package named twice is listed once, in the order first seen. The two sets differ
// in meaning: imported covers an aliased package too, available only those whose names can be used
// bare.
void Analyzer::ImportPackage(const std::u16string& package, bool aliased) {
  for (const std::u16string& name : catalog_.WithRequired(package)) {
    if (imported_packages_.insert(name).second) analysis_->ImportedPackages.push_back(name);
    // An aliased package is imported but not available itself, while the packages it requires
    // still become available. The comparison is exact, so the caller must pass the catalog's own
    // spelling, as HoistPackageImport does with *found.
    if (aliased && name == package) continue;
    if (available_packages_.insert(name).second) analysis_->AvailablePackages.push_back(name);
  }
}

// Climbs from the script's folder to the nearest wendril.json and returns the packages it names.
// The nearest file decides: if it can't be read or parsed the result is empty, and no folder
// further up is tried.
std::vector<std::u16string> Analyzer::ProjectPackages(bool test_file) {
  if (!folder_) return {};
  std::filesystem::path folder(Utf8::Encode(*folder_));
  // At most 64 folders are looked at, so the climb ends whatever the path looks like.
  for (int depth = 0; depth < 64; ++depth) {
    const std::u16string candidate = Utf8::Decode((folder / "wendril.json").string());
    if (files_.Exists(candidate)) {
      std::optional<std::u16string> text = files_.Read(candidate);
      if (!text) return {};
      try {
        // The parser reaches other files through files_ as well; one that can't be read arrives as
        // empty text rather than as a failure.
        Core::ProjectConfig config = Core::ProjectConfig::Parse(
            *text, candidate, [this](const std::u16string& p) { return files_.Exists(p); },
            [this](const std::u16string& p) { return files_.Read(p).value_or(u""); });
        std::vector<std::u16string> out = config.Packages;
        // A package in both lists appears twice here, which does no harm: the sets in
        // ImportPackage drop the repeat.
        if (test_file)
          out.insert(out.end(), config.Test.Packages.begin(), config.Test.Packages.end());
        return out;
      } catch (const std::exception&) {
        // A project file that doesn't parse names no packages here.
        return {};
      }
    }
    // The parent of a root such as / is the root itself, so without the equality test the loop
    // would look at the same folder until the depth runs out.
    if (!folder.has_parent_path() || folder.parent_path() == folder) break;
    folder = folder.parent_path();
  }
  return {};
}

// Fills the package sets that RequirePackage reads, so it has to run before uses are checked. A
// document whose kind_ isn't 0 gets the page packages and its own imports, then returns: project
// packages, the test package and qualified elements count only for kind 0.
void Analyzer::ResolvePackages() {
  ImportPackage(u"Wendril.Core", false);
  if (kind_ != 0) {
    for (const char16_t* package : {u"Wendril.IO", u"Wendril.Markdown", u"Wendril.Web"}) {
      // A package the catalog doesn't know is skipped without a report, since the document never
      // asked for it by name.
      if (catalog_.FindPackage(package)) ImportPackage(package, false);
    }
    for (const MarkupElement* element : DeclarationSites()) {
      // Case is ignored here, whereas the loop for kind 0 below accepts only the exact name
      // import.
      if (!TextCase::EqualsIgnoringCase(element->Name, u"import")) continue;
      const MarkupAttribute* package = element->GetAttribute(u"package");
      if (!package || !package->Value) continue;
      HoistPackageImport(*element, *package);
      page_packages_.insert(catalog_.FindPackage(package->Value->Value()).value_or(u""));
    }
    return;
  }
  if (path_ && ScriptFiles::IsTest(*path_) && catalog_.FindPackage(u"Wendril.Test")) {
    ImportPackage(u"Wendril.Test", false);
  }
  for (const std::u16string& package : ProjectPackages(path_ && ScriptFiles::IsTest(*path_))) {
    // Names from the project file are turned into the catalog's spelling; an unknown one is passed
    // over here, with no diagnostic in this script.
    if (std::optional<std::u16string> found = catalog_.FindPackage(package)) {
      ImportPackage(*found, false);
    }
  }
  for (const MarkupElement* element : DeclarationSites()) {
    const std::u16string& name = element->Name;
    // The size test demands at least one character after the prefix, so a bare "Wendril." is
    // ignored. The package comes from the catalog's entry for the remaining name, not from the
    // written text.
    if (name.size() > kPrefix.size() && name.starts_with(kPrefix)) {
      const ElementInfo* info =
          catalog_.GetElement(std::u16string_view(name).substr(kPrefix.size()));
      if (info && info->Package) ImportPackage(*info->Package, false);
    }
    if (name != u"import") continue;
    const MarkupAttribute* package = element->GetAttribute(u"package");
    if (package && package->Value) HoistPackageImport(*element, *package);
  }
}

// Resolves the written name, reports it and stops if unknown, otherwise imports it and, given an
// alias, declares a symbol for it. Callers must have checked that package.Value is set, because it
// is dereferenced at once.
void Analyzer::HoistPackageImport(const MarkupElement& element, const MarkupAttribute& package) {
  const std::u16string name(Trimming::Trim(package.Value->Value()));
  const TextSpan span = TrimmedSpan(*package.Value);
  std::optional<std::u16string> found = catalog_.FindPackage(name);
  if (!found) {
    std::vector<std::u16string> known;
    // The core is left out of the offered names because ResolvePackages imports it for every
    // document.
    for (const auto& [listed, description] : catalog_.Packages()) {
      if (listed != u"Wendril.Core") known.push_back(listed);
    }
    std::u16string message = u"There is no package called " + name + u".";
    if (std::optional<std::u16string> closest = Spelling::Closest(name, PackageSuggestions())) {
      message += u" Did you mean " + *closest + u"?";
    }
    message += u" Packages: ";
    for (std::size_t i = 0; i < known.size(); ++i) message += (i ? u", " : u"") + known[i];
    message += u".";
    Report(span, DiagnosticSeverity::Error, u"WD3010", Wording(message),
           SuggestFix(span, name, known).value_or(std::vector<QuickFix>{}));
    return;
  }
  // The catalog can list a package that contributes no element, command or method. That earns a
  // warning only, and the import below still goes ahead. As found holds a value here, an entry
  // without a package doesn't match it.
  bool registers = false;
  for (const ElementInfo* info : catalog_.Elements())
    registers = registers || info->Package == found;
  for (const auto& command : catalog_.Commands())
    registers = registers || command->Package == found;
  for (const auto& method : catalog_.Methods()) registers = registers || method->Package == found;
  if (!registers) {
    Report(span, DiagnosticSeverity::Warning, u"WD3010",
           Wording(*found + u" isn't installed in this copy of wendril."));
  }
  const MarkupAttribute* as = element.GetAttribute(u"as");
  // An alias of nothing but blanks counts as none, so the package then becomes available under its
  // bare names.
  const bool aliased = as && as->Value && !Trimming::Trim(as->Value->Value()).empty();
  ImportPackage(*found, aliased);
  if (!aliased) return;
  const TextSpan alias_span = TrimmedSpan(*as->Value);
  auto* alias = analysis_->New<Symbol>(std::u16string(Trimming::Trim(as->Value->Value())),
                                       SymbolKind::Import);
  alias->Span = alias_span;
  alias->Element = &element;
  alias->Edit().PackageName = *found;
  std::u16string description;
  for (const auto& [listed, text] : catalog_.Packages()) {
    if (listed == *found) description = text;
  }
  alias->Edit().Description = u"The " + *found + u" package: " + description;
  // The alias is shaped as a map, with the package's commands as fn fields and its variables as
  // fields of their own type, so a member reached through the alias can be looked up like a map
  // field.
  auto* shape = analysis_->New<TypeShape>(u"map");
  for (const auto& command : catalog_.Commands()) {
    if (command->Package != found) continue;
    FieldInfo field(command->Name, analysis_->New<TypeShape>(u"fn"));
    field.Description = command->Description;
    shape->Fields.Add(command->Name, std::move(field));
  }
  for (const Catalog::VariableInfo& variable : catalog_.Variables()) {
    // Null means that no package owns the variable, so it belongs to no alias.
    const std::u16string* owner = catalog_.PackageOfVariable(variable.Name);
    if (!owner || *owner != *found) continue;
    FieldInfo field(variable.Name, analysis_->New<TypeShape>(variable.Type));
    field.Description = variable.Description;
    shape->Fields.Add(variable.Name, std::move(field));
  }
  alias->Shape = shape;
  analysis_->Symbols.push_back(alias);
  analysis_->AddReference({alias, true, true, false, alias_span, false});
  // Declared in the root scope wherever the import element stands, unlike HoistImport, which uses
  // the scope it is given.
  analysis_->RootScope->Declare(alias, 0);
}

// Tells whether the document may use something from the package. With available set, an aliased
// package doesn't satisfy the check; without it, being imported is enough. False means missing,
// whether or not a report was made.
bool Analyzer::RequirePackage(const std::optional<std::u16string>& package, TextSpan span,
                              std::u16string_view what, bool available) {
  // Most uses name the package of the use before; it is noted once.
  if (package && (!last_needed_ || !SameName(*last_needed_, *package))) {
    needed_packages_.insert(*package);
    last_needed_ = *package;
  }
  // This comes after the need is noted, so needed_packages_ is filled even for documents whose
  // imports aren't checked.
  if (!ChecksImports() || !package) return true;
  // The sets only grow, so a package found once stays found.
  std::optional<std::u16string>& found = available ? last_available_ : last_imported_;
  // Only successes are remembered. A miss goes back to the sets each time, so an import added
  // later is still noticed.
  if (found && SameName(*found, *package)) return true;
  if (available ? available_packages_.count(*package) > 0
                : imported_packages_.count(*package) > 0) {
    found = *package;
    return true;
  }
  // A component's html is drawn in a page, which has the page packages.
  if (html_mode_) {
    for (const char16_t* page : {u"Wendril.IO", u"Wendril.Markdown", u"Wendril.Web"}) {
      const std::vector<std::u16string> with = catalog_.WithRequired(page);
      if (std::find(with.begin(), with.end(), *package) != with.end()) return false;
    }
  }
  Report(span, DiagnosticSeverity::Error, u"WD3009",
         Wording(std::u16string(what) + u" is part of " + *package + u". Add " +
                 ImportLine(*package) + u" at the top of the script."),
         AddImportFix(*package).value_or(std::vector<QuickFix>{}));
  return false;
}

std::u16string Analyzer::ImportLine(std::u16string_view package) const {
  const std::u16string name(package);
  return IsCode() ? u"import " + name : u"<import package=\"" + name + u"\" />";
}

std::optional<std::vector<QuickFix>> Analyzer::AddImportFix(std::u16string_view package) const {
  std::optional<TextChange> change = ImportChange(package);
  if (!change) return std::nullopt;
  return std::vector<QuickFix>{QuickFix(u"Add " + ImportLine(package), {*change})};
}

// Works out where a new import goes, as an insertion of length zero. There is no change to offer
// when the document has no root element or, in markup, when the root has no inside to insert into.
std::optional<TextChange> Analyzer::ImportChange(std::u16string_view package) const {
  const MarkupElement* root = nullptr;
  for (const auto& node : analysis_->Markup->Nodes) {
    // The assignment in the condition is intended: root ends as the first top-level element, or
    // null when there is none.
    if ((root = AsElement(node.get()))) break;
  }
  const std::u16string name(package);
  const MarkupElement* last_import = nullptr;
  if (root) {
    // Only direct children count, so an import nested deeper doesn't move the insertion point. The
    // last one wins, which puts the new import after the existing ones.
    for (const MarkupElement* child : root->ChildElements()) {
      if (child->Name == u"import") last_import = child;
    }
  }
  if (IsCode()) {
    if (!root) return std::nullopt;
    if (last_import) return TextChange{TextSpan(last_import->Span.End(), 0), u"\nimport " + name};
    return TextChange{TextSpan(0, 0), u"import " + name + u"\n"};
  }
  if (!root || !root->IsStartTagClosed || root->IsSelfClosing) return std::nullopt;
  const int32_t at = last_import ? last_import->Span.End() : root->StartTagSpan.End();
  std::u16string indent = u"  ";
  const std::vector<const MarkupElement*> children = root->ChildElements();
  if (!children.empty()) {
    const std::u16string& text = source_->Text();
    const auto start = static_cast<std::size_t>(children.front()->Span.Start);
    // Start 0 is handled apart because start - 1 would wrap around. With a newline at 10 and the
    // first child at 15, line becomes 11 and the four characters from 11 to 14 are the indent to
    // copy.
    std::size_t line = text.rfind(u'\n', start == 0 ? 0 : start - 1);
    line = line == std::u16string::npos ? 0 : line + 1;
    // Keeps start - line from wrapping when the newline found isn't before the child.
    if (line <= start) {
      std::u16string before = text.substr(line, start - line);
      // A child that shares its line with other text gives no indent to copy, so the two spaces
      // stay.
      if (before.find_first_not_of(u" \t") == std::u16string::npos) indent = before;
    }
  }
  return TextChange{TextSpan(at, 0), u"\n" + indent + u"<import package=\"" + name + u"\" />"};
}

std::u16string Analyzer::FnHint(std::u16string_view name) const {
  const std::u16string n(name);
  return IsCode() ? u"fn " + n + u"() { }" : u"<fn name=\"" + n + u"\">";
}

}  // namespace Wendril::Language
