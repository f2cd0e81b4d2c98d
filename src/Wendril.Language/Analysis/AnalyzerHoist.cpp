// Declarations made before the walk: built-in variables, front-matter keys
// and every function of the document (so a script may call a function written
// further down), and the shapes a run takes over from the run before it or
// from the files it imports.
#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <memory_resource>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "Wendril.Core/Runtime/Values/TextSearch.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Catalog/LanguageCatalog.h"
#include "Wendril.Syntax/Expressions/ParameterList.h"
#include "Wendril.Syntax/Markup/DocComment.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Metadata/NameList.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/TypeText.h"

namespace Wendril::Language {

// Literals compared as views: their length is known without counting.
using namespace std::string_view_literals;

using namespace Wendril::Syntax;

namespace {

// The four characters that count as blank here. TrimmedSpan and HoistFunctions both trim with this
// test, so a function's name and its span lose the same characters.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// The files whose import is being worked out on this thread, and what the
// outermost import found on its way.
thread_local std::set<std::u16string> importing;
// Points at a map local to the outermost ImportedTypes call, and is null while no import is being
// worked out. Nested analyses on the same thread reach that map through it, so it must be reset
// before the outermost call returns.
thread_local std::map<std::u16string, std::shared_ptr<const Analyzer::ImportedNames>>* import_memo =
    nullptr;

}  // namespace

// Trims in decoded offsets and then maps the result to the source through ToSource. For a value of
// blanks alone, start runs up to end and the result is an empty span at the end of the value.
TextSpan Analyzer::TrimmedSpan(const DecodedText& value) {
  std::u16string_view text = value.Value();
  std::size_t start = 0;
  std::size_t end = text.size();
  while (start < end && IsBlank(text[start])) ++start;
  while (end > start && IsBlank(text[end - 1])) --end;
  return value.ToSource(
      TextSpan::FromBounds(static_cast<int32_t>(start), static_cast<int32_t>(end)));
}

// Drops one leading $ or @ from each name and moves the span along with it: "$item" at offset 4
// becomes "item" with its span starting at 5 and 4 long. A sigil with nothing after it gives no
// entry.
std::vector<std::pair<std::u16string, TextSpan>> Analyzer::SplitNames(const DecodedText& value) {
  std::vector<std::pair<std::u16string, TextSpan>> out;
  auto add = [&](NameEntry& entry) {
    std::u16string name = std::move(entry.Name);
    int32_t start = entry.Offset;
    if (!name.empty() && (name.front() == u'$' || name.front() == u'@')) {
      name.erase(0, 1);
      ++start;
    }
    if (name.empty()) return;
    // The span needs the name's size, so it is computed before the name is moved into the list.
    const TextSpan span = value.ToSource(TextSpan(start, static_cast<int32_t>(name.size())));
    out.emplace_back(std::move(name), span);
  };
  // Most lists name one (a loop's item): read without the list Split makes.
  if (std::optional<NameEntry> single = NameList::Single(value.Value())) {
    add(*single);
    return out;
  }
  for (NameEntry& entry : NameList::Split(value.Value())) add(entry);
  return out;
}

// Creates the symbol, lists it in the analysis and records its declaration as a reference at its
// own span. It does not enter the symbol in a scope: the caller must do that, as
// AnalyzeFrontMatter does. A null shape becomes Unknown, so Shape can be read without a null
// check.
Symbol* Analyzer::NewVariable(std::u16string_view name, TextSpan span, const MarkupElement* element,
                              SymbolKind kind, TypeShape* shape) {
  auto* symbol = analysis_->New<Symbol>(name, kind);
  symbol->Span = span;
  symbol->Element = element;
  symbol->Shape = shape ? shape : TypeShape::Unknown();
  // A constant made by one of these elements names a type rather than a value: an enum element
  // sets the flag, a let element leaves it off.
  if (kind == SymbolKind::Constant && element) {
    static const std::unordered_set<std::u16string> kTypes = {u"type",  u"model", u"enum",
                                                              u"error", u"job",   u"event"};
    symbol->IsTypeDeclaration = kTypes.count(element->Name) > 0;
  }
  analysis_->Symbols.push_back(symbol);
  analysis_->AddReference({symbol, true, true, false, span, false});
  return symbol;
}

// Builds the shape from two catalogue sources: the fields of the variable's type, then those
// listed for the variable by name. A name the catalogue lacks gets the type any, and can still
// receive fields from the second source. The symbol gets no span and no reference, because nothing
// in the document declares it.
Symbol* Analyzer::BuiltIn(std::u16string_view name) {
  const Catalog::VariableInfo* info = nullptr;
  for (const Catalog::VariableInfo& variable : catalog_.Variables()) {
    if (variable.Name == name) {
      info = &variable;
      break;
    }
  }
  TypeShape* shape = TypeInference::ShapeOfTypeName(*analysis_, info ? info->Type : u"any");
  auto add_field = [&](const Catalog::ValueFieldInfo& field) {
    FieldInfo added(field.Name, TypeInference::ShapeOfTypeName(*analysis_, field.Type));
    if (!field.Description.empty()) added.Description = field.Description;
    shape->Fields.Add(field.Name, std::move(added));
  };
  if (info) {
    for (const Catalog::ValueFieldInfo* field : catalog_.FieldsOf(info->Type)) add_field(*field);
  }
  for (const Catalog::ValueFieldInfo& field : catalog_.FieldsOfVariable(name)) add_field(field);
  auto* symbol = analysis_->New<Symbol>(std::u16string(name), SymbolKind::BuiltIn);
  symbol->Shape = shape;
  if (info && !info->Description.empty()) symbol->Edit().Description = info->Description;
  analysis_->Symbols.push_back(symbol);
  return symbol;
}

// Decides for each catalogue variable whether this document may see it. The tests by name come
// first, so request and event do not go through the package rules below them. What is declared
// gets offset 0, ahead of anything the document itself holds.
void Analyzer::DeclareBuiltIns(Analysis::Scope& root) {
  for (const Catalog::VariableInfo& variable : catalog_.Variables()) {
    const std::u16string* package = catalog_.PackageOfVariable(variable.Name);
    bool declare = false;
    if (variable.Name == u"request"sv) {
      // The web package gives scripts the request too (null outside a page).
      declare = PageContext() || imported_packages_.count(u"Wendril.Http") > 0 ||
                imported_packages_.count(u"Wendril.Web") > 0;
    } else if (variable.Name == u"event"sv) {
      // This name is not put in the root scope, whichever packages are imported.
      declare = false;
    } else if (PageContext()) {
      // In a page a variable needs a known package that is among the page packages; one without a
      // package is left out.
      declare = package && page_packages_.count(*package) > 0;
    } else {
      // Outside a page it is the other way round for a variable without a package: it is declared.
      // One with a package waits for the import of that package.
      declare = !package || imported_packages_.count(*package) > 0;
    }
    if (declare) root.Declare(BuiltIn(variable.Name), 0);
  }
}

// Each front-matter key becomes a string variable, whatever its value looks like: a value of 3 is
// still text. A document without front matter declares nothing here.
void Analyzer::AnalyzeFrontMatter(Analysis::Scope& root) {
  const auto& front = analysis_->Markup->FrontMatter;
  if (!front) return;
  for (const FrontMatterEntry& entry : front->Entries) {
    TypeShape* text = TypeInference::ShapeOfTypeName(*analysis_, u"string");
    Symbol* symbol =
        NewVariable(entry.Name, entry.NameSpan, nullptr, SymbolKind::FrontMatter, text);
    symbol->Edit().Description = u"Set in the front matter: " + std::u16string(entry.Value.Value());
    // Declared from the end of the front matter, so the name takes effect for what follows that
    // block and not inside it.
    root.Declare(symbol, front->Span.End());
  }
}

// The slot is keyed by the address of the value, so the stored text is compared with the current
// one before the list is trusted to belong to it. The reference returned points into the cache,
// and reading a different text for the same value replaces the list behind it.
const std::vector<ParameterEntry>& Analyzer::ParameterEntries(const DecodedText& value) {
  // A list in the shared tree is read once for all runs.
  auto& cached = parses_->Parameters[&value];
  std::u16string_view text = value.Value();
  // Compared several units a step: nearly always the same text, read in full.
  const bool same = cached.first.size() == text.size() &&
                    Core::TextSearch::CompareOrdinal(cached.first, text) == 0;
  // A new slot holds an empty text and an empty list. An empty value therefore matches it and is
  // not parsed, while a non-empty text whose stored list is empty is read again.
  if (!same || (cached.second.empty() && !text.empty())) {
    cached.first.assign(text);
    cached.second = ParameterList::Read(text);
  }
  return cached.second;
}

// With report set, problems become diagnostics. Through reported, the caller also learns that
// something was found, even when report is off. That flag is raised here but not cleared, so the
// caller must start it at false and may pass the same one through several calls.
std::vector<FunctionParameter> Analyzer::ParseParameters(const DecodedText& value, bool report,
                                                         bool* reported) {
  std::vector<FunctionParameter> out;
  const std::vector<ParameterEntry>& entries = ParameterEntries(value);
  out.reserve(entries.size());
  // The names kept so far (views of the read list, which stays put): a short
  // list is searched in place, on the stack, a long one hashed.
  constexpr std::size_t kListed = 16;
  std::array<std::u16string_view, kListed> kept;
  std::size_t kept_count = 0;
  std::unordered_set<std::u16string_view> seen;
  auto first_time = [&kept, &kept_count, &seen](std::u16string_view name) {
    if (kept_count < kListed) {
      // The search stops at the filled part of the array. The unfilled slots are empty views, and
      // an empty name would match one of them.
      const auto listed = kept.begin() + static_cast<std::ptrdiff_t>(kept_count);
      if (std::find(kept.begin(), listed, name) != listed) return false;
      kept[kept_count++] = name;
      return true;
    }
    // Reached once sixteen different names are kept. The first name after that finds the set empty
    // and copies all sixteen into it, so a repeat of an early name is still caught; later names
    // find the set filled.
    if (seen.empty()) seen.insert(kept.begin(), kept.end());
    return seen.insert(name).second;
  };
  for (const ParameterEntry& entry : entries) {
    // The first parameter of a name wins. A repeat is left out of the result, and the diagnostic
    // points at the name of the repeat.
    if (!first_time(entry.Name)) {
      if (reported) *reported = true;
      if (report) {
        Report(value.ToSource(TextSpan(entry.NameStart, static_cast<int32_t>(entry.Name.size()))),
               DiagnosticSeverity::Error, u"WD4004",
               Wording::Format(u"The parameter '", entry.Name, u"' is listed twice."));
      }
      continue;
    }
    // Written in its place in the list: the texts are copied once, from the shared entries.
    FunctionParameter& parameter = out.emplace_back();
    parameter.Name = entry.Name;
    parameter.Type = entry.Type;
    parameter.Default = entry.Default;
    parameter.Group = entry.Group;
    parameter.GroupOptional = entry.IsGroupOptional;
    // A parameter in a group is marked by its name alone, any other by its whole entry. The start
    // and the length must be chosen by the same test, or the span would cover the wrong text.
    const int32_t length =
        entry.Group >= 0 ? static_cast<int32_t>(entry.Name.size()) : entry.Length;
    const int32_t start = entry.Group >= 0 ? entry.NameStart : entry.Start;
    parameter.Span = value.ToSource(TextSpan(start, length));
    // A group is no error, but it raises the flag too. OneOfSpans belongs to one analysis and is
    // filled only while parsing, so HoistFunctions must not keep this list for replay: the next
    // run would then lack these spans.
    if (entry.Group >= 0 && reported) *reported = true;
    if (report && entry.Group >= 0) analysis_->OneOfSpans.insert(parameter.Span);
  }
  // A second pass over the kept parameters checks the order of defaults, leaving grouped ones out.
  // In "a, b = 1, c, d" both c and d are reported, because defaulted stays true once b has set it.
  if (report || reported) {
    bool defaulted = false;
    for (const FunctionParameter& parameter : out) {
      if (parameter.Group >= 0) continue;
      if (parameter.Default) {
        defaulted = true;
      } else if (defaulted) {
        if (reported) *reported = true;
        if (!report) continue;
        Report(parameter.Span, DiagnosticSeverity::Error, u"WD3006",
               Wording::Format(u"'", parameter.Name,
                               u"' needs a default value because an earlier parameter has one."));
      }
    }
  }
  return out;
}

// Used both for functions just read and for those replayed from an earlier run. The symbol is made
// anew each time because it belongs to the current analysis; the parameters come from the hoisted
// record.
Symbol* Analyzer::DeclareFunction(const TreeParses::HoistedFunction& hoisted,
                                  Analysis::Scope& root) {
  auto* symbol = analysis_->New<Symbol>(hoisted.Name, SymbolKind::Function);
  symbol->Span = hoisted.Span;
  symbol->Element = hoisted.Element;
  symbol->Shape = analysis_->New<TypeShape>(u"fn"sv);
  if (hoisted.Description) symbol->Edit().Description = hoisted.Description;
  symbol->Parameters = hoisted.Parameters;
  // Lets later steps get from the element to its symbol without looking the name up in a scope.
  functions_.emplace(hoisted.Element, symbol);
  analysis_->Symbols.push_back(symbol);
  analysis_->AddReference({symbol, true, true, false, hoisted.Span, false});
  // Offset 0 is what lets a call stand above the function it names.
  root.Declare(symbol, 0);
  return symbol;
}

// Works in two ways: it replays the list an earlier run stored for this same tree, or walks the
// elements and builds that list. Only a walk that raised nothing is stored, because a replay
// declares functions but repeats no diagnostics.
void Analyzer::HoistFunctions(Analysis::Scope& root) {
  const MarkupDocument* tree = analysis_->Markup.get();
  if (parses_->HoistedTree == tree) {
    // Read from the tree alone, by a run that had nothing to report of it: this run would
    // read the same and report nothing either.
    functions_.reserve(functions_.size() + parses_->Hoisted.size());
    for (const TreeParses::HoistedFunction& hoisted : parses_->Hoisted) {
      // For an import only the element was kept, so HoistImport runs again on each replay. The
      // list keeps imports and functions in document order, and names are declared in the same
      // order as in the first walk.
      if (hoisted.Import) {
        HoistImport(*hoisted.Element, root);
      } else {
        DeclareFunction(hoisted, root);
      }
    }
    return;
  }
  std::vector<TreeParses::HoistedFunction> kept;
  bool reported = false;
  // The names declared so far, read from their symbols.
  std::pmr::unordered_set<std::u16string_view> declared(&run_memory_);
  for (const MarkupElement* element : AllElements()) {
    // An import with a package attribute brings no file and is passed over here; not being a fn,
    // it then drops out at the next test.
    if (ElementNamed(*element, u"import"sv) && !element->GetAttribute(u"package"sv)) {
      kept.push_back({element, true, {}, {}, std::nullopt, {}});
      HoistImport(*element, root);
      continue;
    }
    if (!ElementNamed(*element, u"fn"sv)) continue;
    // Only the direct parent is looked at. A fn directly in a type is skipped, while one inside
    // another element within that type is not.
    if (const MarkupElement* parent = element->Parent) {
      // The blocks whose functions are their own members, not the document's.
      static constexpr std::u16string_view kOwn[] = {u"type",   u"model",  u"enum",
                                                     u"error",  u"event",  u"job",
                                                     u"extend", u"policy", u"listener"};
      if (std::find(std::begin(kOwn), std::end(kOwn), parent->Name) != std::end(kOwn)) continue;
    }
    const MarkupAttribute* name_attribute = element->GetAttribute(u"name"sv);
    if (!name_attribute || !name_attribute->Value) continue;
    // Read in the frozen tree, where the value stays: copied once, into the symbol.
    std::u16string_view name = name_attribute->Value->Value();
    const TextSpan span = TrimmedSpan(*name_attribute->Value);
    while (!name.empty() && IsBlank(name.front())) name.remove_prefix(1);
    while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
    if (name.empty()) continue;
    // The first function of a name stands and a later one is reported and not declared. The set
    // holds functions from this walk alone, so a name brought by an import does not count as a
    // repeat.
    if (declared.count(name)) {
      reported = true;
      Report(span, DiagnosticSeverity::Error, u"WD4004",
             Wording::Format(u"A function named '", name, u"' is already declared."));
      continue;
    }
    TreeParses::HoistedFunction& hoisted = kept.emplace_back();
    hoisted.Element = element;
    hoisted.Name = name;
    hoisted.Span = span;
    hoisted.Description = DocumentationOf(*element);
    // The parsed list is put in the parse store and the function borrows it from there, so a
    // replay can hand it to a new symbol without parsing again. Passing the walk's own flag means
    // that a problem in one list keeps the whole walk from being stored.
    if (const MarkupAttribute* params = element->GetAttribute(u"params"sv);
        params && params->Value) {
      hoisted.Parameters = FunctionParameters::Borrowed(parses_->HoistedParameters.emplace_back(
          ParseParameters(*params->Value, true, &reported)));
    }
    // Compares the parameters named in the doc comment with the real ones, so the parameters must
    // have been read first. If the comment describes size and the function takes width and height,
    // the warning names size and then lists the other two. Without parameters the message ends
    // after its first sentence.
    if (hoisted.Description) {
      if (std::optional<DocComment> doc = DocComment::Parse(*hoisted.Description)) {
        for (const auto& [documented, text] : doc->Params) {
          bool found = false;
          for (const FunctionParameter& p : hoisted.Parameters)
            found = found || p.Name == documented;
          if (found) continue;
          reported = true;
          std::u16string message = u"The doc comment describes a parameter called " + documented +
                                   u", but " + std::u16string(name) +
                                   u" has no parameter by that name.";
          if (!hoisted.Parameters.empty()) {
            message += u" Its parameters: ";
            for (std::size_t i = 0; i < hoisted.Parameters.size(); ++i) {
              if (i) message += u", ";
              message += hoisted.Parameters[i].Name;
            }
            message += u".";
          }
          Report(span, DiagnosticSeverity::Warning, u"WD4007", Wording(message));
        }
      }
    }
    declared.insert(name);
    DeclareFunction(hoisted, root);
  }
  // After a report nothing is stored, so the next run walks the tree again and raises the same
  // diagnostics.
  if (!reported) {
    parses_->Hoisted = std::move(kept);
    parses_->HoistedTree = tree;
  }
}

// Fills in what the declarations alone do not tell. A symbol with a source path takes its types
// from the analysis of that file; a function written in this document takes the return shape
// carried over for its element. It must run after the declarations, since it starts from what the
// root scope holds.
void Analyzer::ApplyKnownTypes(Analysis::Scope& root) {
  std::vector<Symbol*> candidates;
  candidates.reserve(root.Declarations().size());
  for (const Analysis::Scope::Declaration& d : root.Declarations()) {
    candidates.push_back(d.Target);
    if (d.Target->Kind == SymbolKind::Import) {
      // Names reached through an import symbol are its members and not declarations of the root,
      // so they are added by hand.
      for (const auto& member : d.Target->Members) candidates.push_back(member.Value);
    }
  }
  for (Symbol* symbol : candidates) {
    if (symbol->SourcePath()) {
      std::shared_ptr<const ImportedNames> names = ImportedTypes(*symbol->SourcePath());
      if (!names) continue;
      auto found = names->Names.find(symbol->Name.Copy());
      if (found == names->Names.end()) continue;
      const ImportedName& entry = found->second;
      // The shapes and type symbols copied below are bare pointers into the other file's analysis.
      // Keeping its summary with this arena stops them from dangling.
      analysis_->Arena->Keep(names);
      if (symbol->Kind != SymbolKind::Function) {
        // Only a shape still at any is replaced, so a more exact one already known stays. Kinds
        // must agree as well: a function entry gives nothing to a variable, nor the reverse.
        if (entry.Kind != SymbolKind::Function && symbol->Shape->Type() == u"any"sv &&
            entry.Shape) {
          symbol->Shape = entry.Shape;
        }
      } else if (entry.Kind == SymbolKind::Function) {
        if (entry.Shape) symbol->ReturnShape = entry.Shape;
        symbol->Edit().Errors = entry.Errors;
        if (entry.ParameterTypes) {
          // Matched by name, not by position. A parameter whose type is not a declared one has no
          // entry and stays as it was.
          for (FunctionParameter& parameter : symbol->Parameters.Edit()) {
            auto type = entry.ParameterTypes->find(parameter.Name);
            if (type != entry.ParameterTypes->end()) parameter.TypeSymbol = type->second;
          }
        }
      }
      continue;
    }
    if (symbol->Kind == SymbolKind::Function && symbol->Element) {
      if (TypeShape* const* carried = CarriedReturn(symbol->Element->Span.Start)) {
        symbol->ReturnShape = *carried;
      }
    }
  }
}

// Tries the cheap sources first: this analyzer's own results, then a shared summary with the same
// fingerprint, then the memo of the outermost import, and only then a full analysis of the file.
// The result is null if the file cannot be read, is already being worked out on this thread, or
// its analysis throws.
std::shared_ptr<const Analyzer::ImportedNames> Analyzer::ImportedTypes(const std::u16string& path) {
  if (auto found = imported_results_->find(path); found != imported_results_->end()) {
    return found->second;
  }
  std::optional<std::u16string> text = files_.Read(path);
  if (!text) return nullptr;
  const std::shared_ptr<const std::u16string> fingerprint = NativesFingerprint(path);
  if (fingerprint) {
    if (std::shared_ptr<const ImportedNames> shared = SharedSummary(path, *fingerprint)) {
      std::shared_ptr<const ImportedNames> own = CopySummary(*shared);
      (*imported_results_)[path] = own;
      return own;
    }
  }
  std::map<std::u16string, std::shared_ptr<const ImportedNames>> memo;
  // The call that finds no memo owns it, and calls nested in its analysis share it. If a file
  // imports b and c and both import d, d is analysed for b and taken from the memo for c.
  const bool outermost = import_memo == nullptr;
  if (outermost) {
    import_memo = &memo;
  } else if (auto known = import_memo->find(path); known != import_memo->end()) {
    (*imported_results_)[path] = known->second;
    return known->second;
  }
  // Breaks circles. If a and b import each other, working out a starts b, which asks for a again;
  // the insert fails and b goes on without a's types. This null is not stored, because the outer
  // call for a has still to deliver the real result.
  if (!importing.insert(path).second) {
    if (outermost) import_memo = nullptr;
    return nullptr;
  }
  std::shared_ptr<ImportedNames> names;
  try {
    std::shared_ptr<const DocumentAnalysis> file =
        Analyze(std::move(*text), path, &files_.System(), &catalog_, std::nullopt, false);
    names = std::make_shared<ImportedNames>();
    // The entries point at shapes and symbols owned by this analysis, so the summary holds on to
    // it.
    names->Document = file;
    // The exporting scopes: the root and the bodies of the top-level elements
    // (the code form's single root element holds every declaration).
    std::unordered_set<const Analysis::Scope*> exporting{file->RootScope};
    std::unordered_set<int64_t> top_spans;
    for (const auto& node : file->Markup->Nodes) {
      if (const MarkupElement* element = AsElement(node.get())) {
        // Start and length are packed into one key, the start in the upper 32 bits. The cast to
        // unsigned keeps a negative length from spreading its sign over the start.
        top_spans.insert((static_cast<int64_t>(element->ContentSpan.Start) << 32) |
                         static_cast<uint32_t>(element->ContentSpan.Length));
      }
    }
    for (const Analysis::Scope* child : file->RootScope->Children) {
      if (top_spans.count((static_cast<int64_t>(child->Start) << 32) |
                          static_cast<uint32_t>(child->Length))) {
        exporting.insert(child);
      }
    }
    std::unordered_map<const Symbol*, const Analysis::Scope*> declared_in;
    for (const Analysis::Scope* scope : exporting) {
      for (const auto& d : scope->Declarations()) declared_in.emplace(d.Target, scope);
    }
    for (Symbol* symbol : file->Symbols) {
      // Skips names the file itself imported, so they are not passed on, and those with no
      // element, such as built-ins and front-matter keys. The rest must be declared in one of the
      // exporting scopes, which leaves out locals of function bodies.
      if (symbol->SourcePath() || !symbol->Element || !declared_in.count(symbol)) continue;
      if (names->Names.count(symbol->Name.Copy())) continue;
      ImportedName entry;
      entry.Kind = symbol->Kind;
      if (symbol->Kind == SymbolKind::Function) {
        entry.Shape = symbol->ReturnShape;
        entry.Errors = symbol->Errors();
        std::map<std::u16string, Symbol*> types;
        for (const FunctionParameter& parameter : symbol->Parameters) {
          if (!parameter.Type) continue;
          std::u16string type = TypeInference::ItemBase(TypeText::WithoutOptional(*parameter.Type));
          // Looked up from the end of the file, so a type declared below the function is found
          // too.
          Symbol* named = file->RootScope->Lookup(type, file->Source->Length(), false);
          if (named && TypeInference::IsTypeSymbol(named)) types.emplace(parameter.Name, named);
        }
        entry.ParameterTypes = std::move(types);
      } else if (symbol->Kind == SymbolKind::Variable || symbol->Kind == SymbolKind::Constant) {
        entry.Shape = symbol->Shape;
      } else {
        continue;
      }
      names->Names.emplace(symbol->Name, std::move(entry));
    }
  } catch (const std::exception&) {
    // A half-filled summary is dropped rather than used. Catching here also lets the clean-up
    // below run, which the next import on this thread depends on.
    names.reset();
  }
  importing.erase(path);
  std::shared_ptr<const ImportedNames> result = names;
  // A nested result is not shared: it may have been made while a file in a circle gave null, and
  // so lack types that a run of its own would find.
  if (names && outermost && fingerprint) {
    // The shared summary stays as it is made; this analysis changes a copy.
    ShareSummary(path, fingerprint, names);
    result = CopySummary(*names);
  }
  (*imported_results_)[path] = result;
  // A failed analysis is stored as null as well, here and in the analyzer's own results, so the
  // same file is not analysed again for each name it should supply.
  if (import_memo) (*import_memo)[path] = result;
  if (outermost) import_memo = nullptr;
  return result;
}

}  // namespace Wendril::Language
