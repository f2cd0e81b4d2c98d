// Methods that `extend` blocks add to existing types, gathered before the
// walk so that every method call sees them: the document's own blocks, those
// of the scripts it imports (and theirs), and the project's extension files,
// which a run loads for every module.
#include <filesystem>
#include <string>
#include <unordered_set>

#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Catalog/LanguageCatalog.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Markup/MarkupParser.h"
#include "Wendril.Syntax/Metadata/CallableInfo.h"
#include "Wendril.Syntax/Metadata/NativeTypes.h"
#include "Wendril.Syntax/Metadata/WType.h"
#include "Wendril.Syntax/Text/FlagText.h"
#include "Wendril.Syntax/Text/SourceText.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Language {

// Literals compared as views: their length is known without counting.
using namespace std::string_view_literals;

using namespace Wendril::Syntax;

namespace {

// Returns a copy, not a view, because the results are stored in sets and symbols. Only spaces and
// tabs are removed.
std::u16string Trimmed(std::u16string_view text) {
  while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.remove_suffix(1);
  return std::u16string(text);
}

// Every element of the tree but what function blocks hold, depth first, without recursion.
std::vector<const MarkupElement*> ElementsOutsideBlocks(const MarkupNodeList& nodes) {
  std::vector<const MarkupElement*> out;
  // A stack stands in for recursion, so deep nesting can't exhaust the call stack. Siblings are
  // pushed in reverse so that they pop in document order: for `a` holding `b` and `c`, followed by
  // `d`, the result is a, b, c, d.
  std::vector<const MarkupElement*> pending;
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    if (const MarkupElement* element = AsElement(it->get())) pending.push_back(element);
  }
  while (!pending.empty()) {
    const MarkupElement* element = pending.back();
    pending.pop_back();
    out.push_back(element);
    for (auto it = element->Children.rbegin(); it != element->Children.rend(); ++it) {
      if (const MarkupElement* child = AsElement(it->get())) pending.push_back(child);
    }
  }
  return out;
}

}  // namespace

// Both `int` and `float` share the table of `number`, so a method added to either is filed with
// those of `number`. Any other name stands for itself.
std::u16string Analyzer::ExtensionReceiver(std::u16string_view name) {
  if (name == u"int" || name == u"float") return u"number";
  return std::u16string(name);
}

// Built on the first call and kept in `extendable_types_`; later calls return the same list. The
// reference points into that member, so it must not be reset while a caller still uses the list.
const std::vector<std::u16string>& Analyzer::KnownExtendableTypes() const {
  if (extendable_types_) return *extendable_types_;
  std::vector<std::u16string> out = {u"string", u"number", u"bool", u"list",
                                     u"map",    u"set",    u"fn",   u"date"};
  for (std::u16string& name : NativeTypes::Names()) out.push_back(std::move(name));
  for (const std::u16string& receiver : catalog_.MethodReceivers()) out.push_back(receiver);
  std::vector<std::u16string> unique;
  std::unordered_set<std::u16string> seen;
  for (std::u16string& name : out) {
    // The first mention of a name wins and the order is kept. `any` is dropped, so a block can't
    // extend it unless the document declares a type of that name. The set takes its copy before
    // the name is moved away.
    if (name != u"any" && seen.insert(name).second) unique.push_back(std::move(name));
  }
  extendable_types_ = std::move(unique);
  return *extendable_types_;
}

// Fills `ExtensionMethods` in order of precedence: the document's own blocks, then its imports,
// then the project's files. AddExternalExtensions leaves a name alone once it is taken, so
// changing the order changes which method a call finds.
void Analyzer::HoistExtensions() {
  const MarkupDocument& document = *analysis_->Markup;
  std::unordered_set<std::u16string> declared;
  std::vector<const MarkupElement*> blocks;
  std::vector<const MarkupElement*> imports;
  // Names equal ignoring case are as long: the length picks the words to compare, and most
  // elements are none of them.
  auto reads = [&](const MarkupElement& element) {
    switch (element.Name.size()) {
      case 4:
        return ElementNamed(element, u"type"sv);
      case 5:
        return ElementNamed(element, u"model"sv);
      case 6:
        return ElementNamed(element, u"extend"sv) || ElementNamed(element, u"import"sv);
      default:
        return false;
    }
  };
  // The tree is frozen and every run of it tells names alike: listed once for all runs.
  if (parses_->ListedExtensionSites != &document) {
    // The cached pointers point into one tree, and the address of its document says which. A
    // different document clears the list first, since the old elements would be mixed with the
    // new.
    parses_->ExtensionSites.clear();
    for (const MarkupElement* element : ElementsOutsideBlocks(document.Nodes)) {
      if (reads(*element)) parses_->ExtensionSites.push_back(element);
    }
    parses_->ListedExtensionSites = &document;
  }
  for (const MarkupElement* element : parses_->ExtensionSites) {
    if (ElementNamed(*element, u"extend")) blocks.push_back(element);
    if (ElementNamed(*element, u"import")) imports.push_back(element);
    if (ElementNamed(*element, u"type") || ElementNamed(*element, u"model")) {
      if (const std::u16string_view* name = element->GetAttributeValue(u"name")) {
        // Declared names are collected in full before any block is handled, so an `extend` block
        // may stand above the type it extends.
        declared.insert(Trimmed(*name));
      }
    }
  }
  // The list is built only for a file that extends a type.
  static const std::vector<std::u16string> kNone;
  const std::vector<std::u16string>& known = blocks.empty() ? kNone : KnownExtendableTypes();
  for (const MarkupElement* block : blocks) {
    const std::u16string_view* written = block->GetAttributeValue(u"type");
    if (!written) continue;
    const std::u16string type = Trimmed(*written);
    if (type.empty()) continue;
    std::u16string receiver = ExtensionReceiver(type);
    // A type declared in the document comes before the built-in meaning: a declared `int` keeps
    // its own table instead of going to `number`. A name that is neither declared nor known is
    // skipped.
    if (declared.count(type)) {
      receiver = type;
    } else if (std::find(known.begin(), known.end(), receiver) == known.end()) {
      continue;
    }
    // Indexing creates the table when it is missing, so it comes after the checks; otherwise a
    // skipped block would leave an empty entry behind.
    NameTable<Symbol*>& table = analysis_->ExtensionMethods[receiver];
    for (const MarkupElement* fn : block->ChildElements()) {
      if (!ElementNamed(*fn, u"fn")) continue;
      const MarkupAttribute* name_attribute = fn->GetAttribute(u"name");
      if (!name_attribute || !name_attribute->Value) continue;
      const std::u16string name = Trimmed(name_attribute->Value->Value());
      if (name.empty()) continue;
      auto* symbol = analysis_->New<Symbol>(name, SymbolKind::Function);
      symbol->Edit().ExtendedType = receiver;
      symbol->Element = fn;
      // The span covers the name without the blanks around it, so reports and references mark just
      // the name.
      symbol->Span = TrimmedSpan(*name_attribute->Value);
      symbol->Edit().Description = fn->Documentation();
      if (const MarkupAttribute* params = fn->GetAttribute(u"params"); params && params->Value) {
        symbol->Parameters = ParseParameters(*params->Value, false);
      }
      analysis_->Symbols.push_back(symbol);
      analysis_->AddReference({symbol, true, true, false, symbol->Span, false});
      // Only receivers that aren't declared here are compared with the built-in methods. This
      // happens before the duplicate check, so a repeated method is tested for its override flag
      // as well.
      if (!declared.count(type)) CheckExtensionOverride(*fn, name, symbol->Span, receiver);
      if (Symbol* const* present = table.Find(name)) {
        // A source path marks a method that came from another file, and the document's own takes
        // its place. Without one, the earlier method is from this document too: with two `trim2`
        // for the same receiver the second is reported and the first stays in the table.
        if ((*present)->SourcePath()) {
          *table.Find(name) = symbol;
        } else {
          Report(symbol->Span, DiagnosticSeverity::Error, u"WD4004",
                 Wording::Format(u"->", name, u"() is already added to ", receiver,
                                 u" in this file."));
        }
        continue;
      }
      table.Add(name, symbol);
    }
  }
  std::unordered_set<std::u16string> visited;
  // The document counts as visited from the start. Otherwise a circle of imports leading back to
  // it would read it again as an external file.
  if (path_) visited.insert(*path_);
  for (const MarkupElement* import : imports) {
    const std::u16string_view* written = import->GetAttributeValue(u"path");
    if (!written) continue;
    if (std::optional<std::u16string> full = ResolveImportPath(Trimmed(*written))) {
      AddExternalExtensions(*full, visited, false);
    }
  }
  if (const Core::ProjectConfig* project = ProjectFor()) {
    std::vector<std::u16string> files;
    try {
      files = project->ExtensionFiles();
    } catch (const std::exception&) {
      // A project whose folders can't be listed adds no methods.
    }
    // `visited` is shared with the imports above, so a project file that was also imported isn't
    // read twice. Coming last, these files fill only names that are still free.
    for (const std::u16string& file : files) AddExternalExtensions(file, visited, true);
  }
}

// Says whether a method exists on the receiver without any extension, which is what
// CheckExtensionOverride compares the flag with.
bool Analyzer::BuiltInMethodFor(std::u16string_view receiver, std::u16string_view name) const {
  for (const CallableInfo* method : catalog_.GetMethods(name, receiver, nullptr)) {
    // Only an exact match of the name counts, case included, whatever the catalog lookup returned.
    if (method->Name != name) continue;
    // Methods of a package other than Wendril.Core count only when the document imports that
    // package; until then an extension of the same name replaces nothing. A method with no package
    // always goes on to the receiver test.
    if (method->Package && *method->Package != u"Wendril.Core" &&
        !imported_packages_.count(*method->Package)) {
      continue;
    }
    if (method->ReceiverType == receiver || method->ReceiverType == u"any") return true;
    // A native type that is written as text can take methods of `string`. Those count as built in
    // too, but only where WType accepts that method for this receiver.
    if (method->ReceiverType == u"string" && WType::IsNativeText(receiver) &&
        WType::AcceptsMethod(u"string", name, receiver, nullptr)) {
      return true;
    }
  }
  return false;
}

// The flag and the facts must agree. A built-in method without the flag is an error, and so is the
// flag without a built-in method; the other two combinations pass silently.
void Analyzer::CheckExtensionOverride(const MarkupElement& fn, std::u16string_view name,
                                      TextSpan span, std::u16string_view receiver) {
  const std::u16string_view* written = fn.GetAttributeValue(u"override");
  // A missing attribute and a value that can't be read as a flag both count as no override.
  const bool overrides = written && FlagText::Read(*written).value_or(false);
  const bool built_in = BuiltInMethodFor(receiver, name);
  // An empty receiver has no first letter to index, so a blank stands in and gives "A". `image`
  // gives "An image"; `u` isn't in the test, so names starting with it get "A".
  const char16_t first = receiver.empty() ? u' ' : receiver[0];
  const bool vowel = first == u'a' || first == u'e' || first == u'i' || first == u'o' ||
                     first == u'A' || first == u'E' || first == u'I' || first == u'O';
  const std::u16string subject = (vowel ? u"An " : u"A ") + std::u16string(receiver);
  const std::u16string method(name);
  // Chooses only the wording: code is told about `override fn`, markup about the attribute. The
  // conditions and the diagnostic codes are the same for both.
  const bool code = IsCode();
  if (built_in && !overrides) {
    Report(span, DiagnosticSeverity::Error, u"WD4004",
           Wording::Prose(
               subject + u" already has ->" + method + u"(). To replace it, write " +
               (code ? u"override fn " + method + u"(...)" : std::u16string(u"override=\"true\"")) +
               u"; to add a new method, give it another name."));
  } else if (overrides && !built_in) {
    Report(span, DiagnosticSeverity::Error, u"WD3006",
           Wording::Prose(subject + u" has no built-in ->" + method + u"() to override. " +
                          (code ? u"Drop override" : u"Drop override=\"true\"") +
                          u" to add it as a new method."));
  }
}

// Adds the methods of one file and then, unless it is a project extension file, follows its
// imports by calling itself. Nothing is reported here about the blocks it reads.
void Analyzer::AddExternalExtensions(const std::u16string& path,
                                     std::unordered_set<std::u16string>& visited,
                                     bool from_project) {
  // The path is marked before the file is read, so files that import each other end the recursion
  // here, and one that can't be read isn't tried again.
  if (!visited.insert(path).second) return;
  std::optional<std::u16string> text = files_.Read(path);
  if (!text) return;
  auto source = std::make_shared<const SourceText>(std::move(*text));
  const auto kind = static_cast<int32_t>(MarkupParser::KindFromPath(path));
  std::shared_ptr<MarkupDocument> document = Parse(source, path, kind, catalog_);
  std::unordered_set<std::u16string> declared;
  std::vector<const MarkupElement*> blocks;
  std::vector<const MarkupElement*> imports;
  for (const MarkupElement* element : ElementsOutsideBlocks(document->Nodes)) {
    if (element->Name == u"extend") blocks.push_back(element);
    if (element->Name == u"import") imports.push_back(element);
    if (element->Name == u"type" || element->Name == u"model") {
      if (const std::u16string_view* name = element->GetAttributeValue(u"name")) {
        declared.insert(Trimmed(*name));
      }
    }
  }
  for (const MarkupElement* block : blocks) {
    const std::u16string_view* written = block->GetAttributeValue(u"type");
    if (!written) continue;
    const std::u16string type = Trimmed(*written);
    if (type.empty()) continue;
    // As in HoistExtensions, a type declared in the same file comes before the `int` and `float`
    // mapping. Here `declared` holds only this file's types, and the receiver isn't compared with
    // the known types.
    const std::u16string receiver = declared.count(type) ? type : ExtensionReceiver(type);
    NameTable<Symbol*>& table = analysis_->ExtensionMethods[receiver];
    for (const MarkupElement* fn : block->ChildElements()) {
      if (fn->Name != u"fn") continue;
      const std::u16string_view* written_name = fn->GetAttributeValue(u"name");
      if (!written_name) continue;
      const std::u16string name = Trimmed(*written_name);
      // The first method to claim a name keeps it, and later ones are passed over silently.
      // Because a file's own blocks are added before its imports are followed, its methods win
      // over those it imports.
      if (name.empty() || table.Contains(name)) continue;
      auto* symbol = analysis_->New<Symbol>(name, SymbolKind::Function);
      symbol->Edit().ExtendedType = receiver;
      // The path is what tells this symbol from one of the document's own; HoistExtensions relies
      // on it to choose between replacing a method and reporting a duplicate.
      symbol->Edit().SourcePath = path;
      symbol->Edit().Description = fn->Documentation();
      if (const MarkupAttribute* params = fn->GetAttribute(u"params"); params && params->Value) {
        symbol->Parameters = ParseParameters(*params->Value, false);
      }
      table.Add(name, symbol);
    }
  }
  // A project extension file's own imports are its business.
  if (from_project) return;
  // Imports are resolved from the folder of the file that contains them, not from that of the
  // document being analysed. A path `lib/names` gives the folder `lib`; a bare `names` has no
  // parent and passes no folder.
  const std::filesystem::path parent = std::filesystem::path(Utf8::Encode(path)).parent_path();
  const std::optional<std::u16string> folder =
      parent.empty() ? std::nullopt : std::optional<std::u16string>(Utf8::Decode(parent.string()));
  for (const MarkupElement* import : imports) {
    const std::u16string_view* written = import->GetAttributeValue(u"path");
    if (!written) continue;
    if (std::optional<std::u16string> full = ResolveIn(folder, Trimmed(*written))) {
      // The same `visited` set goes down through every level, so a file reached by two routes is
      // added once, at the first. The flag stays false, so its imports are followed in turn.
      AddExternalExtensions(*full, visited, false);
    }
  }
}

}  // namespace Wendril::Language
