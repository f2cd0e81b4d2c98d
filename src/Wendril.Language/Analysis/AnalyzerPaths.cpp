// Files named by a script: a path checked against the file system (a link
// for the editor, or the nearest file name when an import is missing),
// imports that lead back to the script, and the functions and constants an
// imported script gives the importing one.
#include <filesystem>
#include <unordered_set>

#include "Wendril.Core/Host/IFileSystem.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Catalog/LanguageCatalog.h"
#include "Wendril.Syntax/Code/CodeParser.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Markup/MarkupParser.h"
#include "Wendril.Syntax/Metadata/CodeArguments.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Trimming.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

namespace {

std::filesystem::path PathOf(const std::u16string& text) {
  return std::filesystem::path(Utf8::Encode(text));
}

std::u16string TextOf(const std::filesystem::path& path) { return Utf8::Decode(path.string()); }

std::u16string Trimmed(std::u16string_view text) { return std::u16string(Trimming::Trim(text)); }

}  // namespace

std::optional<std::u16string> Analyzer::ResolveImportPath(std::u16string_view written) const {
  return ResolvePath(written);
}

// Turns a written path into a link or a report. A path that doesn't resolve gives neither, an
// existing file gives a link, a missing one a warning, and a missing import an error with the
// closest file name as a fix.
void Analyzer::CheckPath(std::u16string_view written, TextSpan span,
                         std::u16string_view element_name) {
  const bool import = element_name == u"import";
  std::optional<std::u16string> full = import ? ResolveImportPath(written) : ResolvePath(written);
  if (!full) return;
  if (files_.Exists(*full)) {
    analysis_->Links.push_back(DocumentLink{span, *full, std::u16string(element_name)});
    return;
  }
  const std::u16string path(written);
  if (!import) {
    Report(span, DiagnosticSeverity::Warning, u"WD3006", Wording(u"File not found: " + path));
    return;
  }
  // Set before any suggestion is sought, so it holds whether or not a similar file is found.
  // Nothing here clears it.
  MissingImport = true;
  std::optional<std::u16string> suggestion;
  const std::filesystem::path missing = PathOf(*full);
  const std::u16string folder = TextOf(missing.parent_path());
  std::vector<std::u16string> names;
  try {
    if (files_.System().DirectoryExists(folder)) {
      for (const std::u16string& file : files_.System().ListFiles(folder)) {
        // Reduced to bare file names, because the missing path is compared by its file name alone.
        names.push_back(TextOf(PathOf(file).filename()));
      }
    }
  } catch (const std::exception&) {
    // A folder that can't be listed offers no suggestion.
  }
  if (std::optional<std::u16string> closest =
          Spelling::Closest(TextOf(missing.filename()), names)) {
    // The suggestion keeps the folder as the script wrote it and swaps only the last part:
    // lib/utls.wendril with the closest name utils.wendril keeps lib/ and gives lib/utils.wendril.
    // Trailing slashes go first, or the last slash would be the end of the path and the whole text
    // would be kept as its folder.
    std::u16string kept = path;
    while (!kept.empty() && kept.back() == u'/') kept.pop_back();
    const std::size_t slash = kept.find_last_of(u'/');
    suggestion = (slash == std::u16string::npos ? u"" : kept.substr(0, slash + 1)) + *closest;
  }
  std::u16string message = u"There is no file at " + path + u".";
  std::vector<QuickFix> fixes;
  if (suggestion) {
    message += u" Did you mean " + *suggestion + u"?";
    fixes.push_back(QuickFix::Replace(u"Change to " + *suggestion, span, *suggestion));
  }
  Report(span, DiagnosticSeverity::Error, u"WD3012", Wording(message), std::move(fixes));
}

// Lists the files a script imports, read and parsed once per path and then served from
// import_table_. A file that can't be read is stored with an empty list, so it isn't tried again.
const std::vector<std::u16string>& Analyzer::ImportsOf(const std::u16string& path) {
  if (auto found = import_table_.find(path); found != import_table_.end()) return found->second;
  // Reached again while being read: nothing more.
  import_table_.emplace(path, std::vector<std::u16string>{});
  std::vector<std::u16string> out;
  std::optional<std::u16string> text = files_.Read(path);
  const std::filesystem::path folder = PathOf(path).parent_path();
  // A path without a folder leaves the list empty, as relative imports would have nothing to be
  // joined to.
  if (text && !folder.empty()) {
    auto source = std::make_shared<const SourceText>(std::move(*text));
    std::shared_ptr<MarkupDocument> document =
        Parse(source, path, static_cast<int32_t>(MarkupParser::KindFromPath(path)), catalog_);
    for (const MarkupElement* element : document->DescendantElements()) {
      // Package imports name no file, so they can't be part of a circle of scripts.
      if (element->Name != u"import" || element->GetAttribute(u"package")) continue;
      const std::u16string_view* value = element->GetAttributeValue(u"path");
      if (!value) continue;
      std::u16string written = Trimmed(*value);
      // A path with a brace isn't a plain file name, and one with a null character can't name a
      // file; both are left out of the graph.
      if (written.empty() || written.find(u'{') != std::u16string::npos ||
          written.find(u'\0') != std::u16string::npos) {
        continue;
      }
      std::filesystem::path target = PathOf(written);
      // Relative paths start from the importing file's folder, not from that of the script being
      // analyzed. In /site/pages, ../lib/a.wendril becomes /site/lib/a.wendril. Normalizing gives
      // one file one spelling, which the table keys and the comparisons in LeadsTo depend on; it
      // works on the text alone and doesn't follow symbolic links.
      if (!target.is_absolute()) target = folder / target;
      out.push_back(TextOf(target.lexically_normal()));
    }
  }
  // Replaces the empty placeholder stored above with the finished list.
  return import_table_[path] = std::move(out);
}

// Follows imports from start with an explicit stack until one names target. Start itself isn't
// compared with target, so CheckImportCycle tests for a script importing itself separately.
bool Analyzer::LeadsTo(const std::u16string& start, const std::u16string& target) {
  std::vector<std::u16string> stack{start};
  std::unordered_set<std::u16string> visited;
  while (!stack.empty()) {
    std::u16string path = std::move(stack.back());
    stack.pop_back();
    // Without this, a circle among other scripts that never reaches target would keep the loop
    // running forever.
    if (!visited.insert(path).second) continue;
    const std::vector<std::u16string> imports = ImportsOf(path);
    for (const std::u16string& import : imports) {
      // Direct imports are compared before any of them is pushed, so a match is found without
      // reading further files.
      if (import == target) return true;
    }
    for (const std::u16string& import : imports) stack.push_back(import);
  }
  return false;
}

void Analyzer::CheckImportCycle(const MarkupElement& element, std::u16string_view written,
                                const std::optional<std::u16string>& full) {
  if (!full || !path_ || PageContext()) return;
  const MarkupAttribute* path = element.GetAttribute(u"path");
  if (!path || !path->Value) return;
  // Made absolute and normalized because the comparison is plain text against the paths ImportsOf
  // builds; a relative path_ would never match them.
  const std::u16string own = TextOf(std::filesystem::absolute(PathOf(*path_)).lexically_normal());
  // If a imports b and b imports a, then for a this asks whether b leads to a, which it does, and
  // the import in a is reported.
  if (*full != own && !LeadsTo(*full, own)) return;
  Report(TrimmedSpan(*path->Value), DiagnosticSeverity::Error, u"WD3011",
         Wording(std::u16string(written) +
                 u" imports this script back (directly or through other scripts). Imports can't "
                 u"go round in a circle."));
}

// Parses an imported file once per analysis. A file that can't be read leaves a null entry, so
// later calls return null without reading again. The document belongs to ImportedMarkup, and
// callers only borrow the pointer.
const MarkupDocument* Analyzer::ProjectDocument(const std::u16string& file) {
  auto [entry, fresh] = analysis_->ImportedMarkup.try_emplace(file);
  if (fresh) {
    if (std::optional<std::u16string> text = files_.Read(file)) {
      auto source = std::make_shared<const SourceText>(std::move(*text));
      std::shared_ptr<MarkupDocument> parsed =
          Parse(source, file, static_cast<int32_t>(MarkupParser::KindFromPath(file)), catalog_);
      entry->second = std::make_unique<MarkupDocument>(std::move(*parsed));
    }
  }
  return entry->second.get();
}

// Brings an imported script's functions and constants into scope. An alias gathers them as members
// of one symbol, a names list declares just those names, and both may stand on one import. With
// neither attribute, everything the file offers is declared directly.
void Analyzer::HoistImport(const MarkupElement& element, Analysis::Scope& scope) {
  const MarkupAttribute* path_attribute = element.GetAttribute(u"path");
  if (!path_attribute || !path_attribute->Value) return;
  const std::u16string written = Trimmed(path_attribute->Value->Value());
  const std::optional<std::u16string> full = ResolveImportPath(written);
  CheckImportCycle(element, written, full);
  const MarkupDocument* document = nullptr;
  if (full) {
    document = ProjectDocument(*full);
  }
  // What the file offers: its functions (the later of one name wins) and constants.
  std::map<std::u16string, const MarkupElement*> functions;
  std::map<std::u16string, const MarkupElement*> constants;
  std::vector<std::u16string> function_order;
  std::vector<std::u16string> constant_order;
  if (document) {
    for (const MarkupElement* fn : ReadExports(*document)) {
      const std::u16string_view* name = fn->GetAttributeValue(u"name");
      if (!name || Trimmed(*name).empty()) continue;
      const std::u16string key = Trimmed(*name);
      // The maps sort by name, so the order lists keep the order of the file. Exports a, b, a give
      // the order a, b, with a standing for its last definition.
      if (!functions.count(key)) function_order.push_back(key);
      functions[key] = fn;
    }
    for (const MarkupElement* constant : ReadConstantExports(*document)) {
      const std::u16string_view* name = constant->GetAttributeValue(u"name");
      if (!name) continue;
      // Leading dollar signs are dropped, so $rate and rate are the same constant; a name of
      // dollar signs alone ends up empty and is skipped.
      std::u16string key = Trimmed(*name);
      while (key.starts_with(u'$')) key.erase(0, 1);
      if (key.empty()) continue;
      if (!constants.count(key)) constant_order.push_back(key);
      constants[key] = constant;
    }
  }
  const std::u16string from = u"Imported from " + written;
  // A name the file lacks still gets a symbol, built with a null element, so a names entry can be
  // declared even after it is reported.
  auto function_symbol = [&](const std::u16string& name, TextSpan span) {
    auto found = functions.find(name);
    return ExportedFunction(name, span, element, full, from,
                            found == functions.end() ? nullptr : found->second, document);
  };
  auto constant_symbol = [&](const std::u16string& name, TextSpan span) {
    auto found = constants.find(name);
    return MemberConstant(name, span, element, full, from,
                          found == constants.end() ? nullptr : found->second, document);
  };
  if (const MarkupAttribute* as = element.GetAttribute(u"as");
      as && as->Value && !Trimmed(as->Value->Value()).empty()) {
    const TextSpan span = TrimmedSpan(*as->Value);
    auto* alias = analysis_->New<Symbol>(Trimmed(as->Value->Value()), SymbolKind::Import);
    alias->Span = span;
    alias->Element = &element;
    alias->Edit().SourcePath = full;
    alias->Edit().Description = from;
    auto* shape = analysis_->New<TypeShape>(u"map");
    for (const std::u16string& name : function_order) {
      shape->Fields.Add(name, FieldInfo(name, analysis_->New<TypeShape>(u"fn")));
      Symbol* member = function_symbol(name, span);
      member->Container = alias;
      alias->Members.Add(name, member);
    }
    for (const std::u16string& name : constant_order) {
      shape->Fields.Add(name, FieldInfo(name, TypeShape::Unknown()));
      // A function and a constant may share a name; the function was added first and stays the
      // member.
      if (!alias->Members.Contains(name)) {
        Symbol* member = constant_symbol(name, span);
        member->Container = alias;
        alias->Members.Add(name, member);
      }
    }
    alias->Shape = shape;
    analysis_->Symbols.push_back(alias);
    analysis_->AddReference({alias, true, true, false, span, false});
    scope.Declare(alias, 0);
  }
  if (const MarkupAttribute* names = element.GetAttribute(u"names"); names && names->Value) {
    // Suggestions for a misspelled name are drawn from the functions only.
    std::vector<std::u16string> exported(function_order);
    for (const auto& [name, span] : SplitNames(*names->Value)) {
      Symbol* symbol = nullptr;
      // A name is taken as a constant only when the file has a constant and no function of that
      // name. An unknown name therefore takes the function path, where it is reported.
      if (constants.empty() || !constants.count(name) || functions.count(name)) {
        symbol = function_symbol(name, span);
        // Without a parsed document there is nothing to compare the name with, so no claim is made
        // about it.
        if (document && !functions.count(name)) {
          Report(span, DiagnosticSeverity::Error, u"WD4005",
                 Wording(written + u" has no function named '" + name + u"'."),
                 SuggestFix(span, name, exported).value_or(std::vector<QuickFix>{}));
        }
      } else {
        symbol = constant_symbol(name, span);
      }
      analysis_->Symbols.push_back(symbol);
      analysis_->AddReference({symbol, true, true, false, span, false});
      scope.Declare(symbol, 0);
    }
    // A names list limits the import, so the rest of the file's exports must not be declared
    // below.
    return;
  }
  // Here the mere presence of the attribute counts, even if its value is blank.
  if (element.GetAttribute(u"as") || !document) return;
  // These names aren't written in the script, so each symbol points at the path instead, and no
  // reference is recorded for it.
  const TextSpan span = TrimmedSpan(*path_attribute->Value);
  for (const std::u16string& name : function_order) {
    Symbol* symbol = function_symbol(name, span);
    analysis_->Symbols.push_back(symbol);
    scope.Declare(symbol, 0);
  }
  for (const std::u16string& name : constant_order) {
    Symbol* symbol = constant_symbol(name, span);
    analysis_->Symbols.push_back(symbol);
    scope.Declare(symbol, 0);
  }
}

}  // namespace Wendril::Language
