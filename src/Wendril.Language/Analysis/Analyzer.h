// The static checker of one script or page. `Analyzer::Analyze` is the one
// entry: it runs the passes (hoisting, declarations, the walk) on a fresh parse,
// repeats them until inferred result and parameter shapes settle (at most five
// runs), then runs the post-passes once and hands back the DocumentAnalysis.
// One Analyzer per run; files are read only through an IFileSystem.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <memory_resource>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Wendril.Language/Analysis/AnalysisFiles.h"
#include "Wendril.Language/Analysis/DocumentAnalysis.h"
#include "Wendril.Language/Analysis/EnclosingElements.h"
#include "Wendril.Language/Analysis/ParameterSlot.h"
#include "Wendril.Language/Analysis/TypeInference.h"
#include "Wendril.Syntax/Expressions/ParameterList.h"
#include "Wendril.Syntax/Markup/TemplateContract.h"
#include "Wendril.Syntax/Metadata/Deprecation.h"
#include "Wendril.Syntax/Metadata/ElementInfo.h"
#include "Wendril.Syntax/Metadata/OldSpellings.h"
#include "Wendril.Syntax/Text/DiagnosticSeverity.h"
#include "Wendril.Syntax/Text/QuickFix.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/UnitScan.h"
#include "Wendril.Syntax/Text/Wording.h"

namespace Wendril::Core {
class IFileSystem;
class ProjectConfig;
class RegexValue;
class TypeRules;
class Value;
}  // namespace Wendril::Core

namespace Wendril::Syntax {
class AttributeInfo;
class CallableInfo;
class MethodCallNode;
class MemberNode;
class AssignmentNode;
class IndexNode;
struct StatementElement;
class VariableNode;
class ArgumentNode;
struct NativeTypeInfo;
struct ParseResult;
class NodeArena;
struct ArgumentShape;
struct StringBlock;
}  // namespace Wendril::Syntax

namespace Wendril::Language {

namespace Catalog {
class LanguageCatalog;
}

struct RuleStep;
class ProjectDeclarations;
struct ElementRecord;
class ElementRecords;

class Analyzer {
 public:
  // What an imported file gives a name: its kind, shape (a function's
  // result), errors and the type symbols its parameters' written types name.
  struct ImportedName {
    SymbolKind Kind = SymbolKind::Variable;
    TypeShape* Shape = nullptr;
    std::vector<std::u16string> Errors;
    std::optional<std::map<std::u16string, Symbol*>> ParameterTypes;
  };
  struct ImportedNames {
    // The file's analysis: its shapes, symbols and tree, kept alive by
    // whoever takes them.
    std::shared_ptr<const DocumentAnalysis> Document;
    std::map<std::u16string, ImportedName> Names;
    // A copy of a shared summary holds its own shapes and symbols here (their
    // elements stay in Document's tree).
    std::shared_ptr<AnalysisArena> Copies;
  };
  using ImportedResults = std::map<std::u16string, std::shared_ptr<const ImportedNames>>;
  // A parameter's key: its name and its function's element start.
  using ParameterKey = std::pair<std::u16string, int32_t>;
  // Keys in the order of their functions, then of their names: the starts tell most keys
  // apart at once, where the names (a file's parameters are mostly called alike) would be
  // compared first.
  // A key may be asked with a view of its name.
  struct ParameterKeyLess {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      if (a.second != b.second) return a.second < b.second;
      return std::u16string_view(a.first) < std::u16string_view(b.first);
    }
  };
  // What a run hands the next, in key order, one entry a key: made once a run and read by
  // a search, so a sorted list serves where a tree would cost a node a key.
  using ReturnShapes = std::vector<std::pair<int32_t, TypeShape*>>;
  using ParameterShapes = std::vector<std::pair<ParameterKey, TypeShape*>>;
  using Factory = std::function<std::unique_ptr<Analyzer>()>;
  // The parses of a region's text, by the text in the shared tree and the
  // region kind: the runs over one tree parse each expression once.
  struct RegionParse {
    Syntax::ParseResult Parse;
    // In place: the entry stays where it was made as long as the parses do.
    std::optional<Syntax::Template> Template;
    // The calls with arguments or a piped value in it, in source order, with the value
    // piped in (the walk notes their argument shapes every run).
    std::vector<std::pair<const Syntax::CommandCallNode*, Syntax::ExprPtr>> Calls;
  };
  struct TreeParses {
    // The nodes of every region parse and template part (made by the first): one growing
    // arena instead of one per parse, freed with the tables that hold the parses.
    std::shared_ptr<Syntax::NodeArena> Nodes;
    // By the text and the region kind (a text is read as one kind, nearly always).
    struct RegionKey {
      const Syntax::DecodedText* Text;
      RegionKind Kind;
      bool operator==(const RegionKey&) const = default;
    };
    struct RegionKeyHash {
      std::size_t operator()(const RegionKey& key) const noexcept {
        return std::hash<const void*>{}(key.Text) ^ static_cast<std::size_t>(key.Kind);
      }
    };
    // The entries are made once per text and dropped together with the parses: they come
    // from one growing block instead of an allocation each.
    std::pmr::monotonic_buffer_resource RegionMemory;
    std::pmr::unordered_map<RegionKey, RegionParse, RegionKeyHash> Regions{&RegionMemory};
    // With the text read, so that a text elsewhere at a reused address is read anew. Nodes
    // and texts come from RegionMemory: they live as long as the parses do.
    std::pmr::unordered_map<const Syntax::DecodedText*,
                            std::pair<std::pmr::u16string, std::vector<Syntax::ParameterEntry>>>
        Parameters{&RegionMemory};
    // Texts made from the tree's texts (slices, the statements shorthands stand for),
    // by the text they come from, a start, a length and what they are.
    std::map<std::tuple<const Syntax::DecodedText*, int32_t, int32_t, int32_t>,
             std::unique_ptr<Syntax::DecodedText>>
        Made;
    // The elements statements spell, by their call (null: the call spells none).
    std::unordered_map<const Syntax::ExprNode*, std::shared_ptr<Syntax::StatementElement>> Elements;
    // Every element of the tree in document order, listed once for all runs.
    const Syntax::MarkupDocument* ListedTree = nullptr;
    std::vector<const Syntax::MarkupElement*> TreeElements;
    // Outside function blocks, the elements the extensions' hoisting reads (extend, import,
    // type and model), in document order, listed once for all runs.
    const Syntax::MarkupDocument* ListedExtensionSites = nullptr;
    std::vector<const Syntax::MarkupElement*> ExtensionSites;
    // The elements the hoisting of types, errors and packages reads (see DeclarationSites),
    // in document order, listed once for all runs.
    const Syntax::MarkupDocument* ListedDeclarationSites = nullptr;
    std::vector<const Syntax::MarkupElement*> DeclarationSites;
    // The catalogue's answers by element name, as the walk asks for the same
    // few names again and again (one catalogue serves all runs of an analysis).
    struct KnownElement {
      std::u16string Name;
      const Syntax::ElementInfo* Info = nullptr;
      bool Known = false;
      // Whether the description's own name is the name as written: the catalogue answers
      // names ignoring case, and a script's element is its own only when written exactly.
      bool Exact = false;
      // The slot of a name that is not empty.
      static std::size_t SlotOf(std::u16string_view name) {
        return (name.size() * 31 + name.front() + name.back() * 7) % 32;
      }
      // Whether this slot keeps the answer for the name: compared four units a step,
      // as it nearly always does.
      bool Answers(std::u16string_view name) const {
        return Known && Syntax::UnitScan::SameName(Name, name);
      }
    };
    std::array<KnownElement, 32> KnownElements;
    // The descriptions of an element's attributes by their index, found at the
    // first ask: each check of an element goes through its attributes, and the
    // next element's take the slot. An element of more attributes keeps its own.
    struct DescribedAttributes {
      static constexpr std::size_t kAttributes = 8;
      const Syntax::MarkupElement* Element = nullptr;
      const Syntax::ElementInfo* Info = nullptr;
      // The element's attribute list as it was read: a list elsewhere is read anew.
      const Syntax::MarkupAttribute* Attributes = nullptr;
      std::size_t Count = 0;
      std::array<const Syntax::AttributeInfo*, kAttributes> Items{};
    };
    std::array<DescribedAttributes, 64> Described;
    std::unordered_map<
        const Syntax::MarkupElement*,
        std::pair<const Syntax::ElementInfo*, std::vector<const Syntax::AttributeInfo*>>>
        DescribedLong;
    // What the element checks ask of a description, found once for all runs: most describe
    // no deprecated attribute and require few, which the checks then look through alone.
    struct DescriptionFacts {
      const Syntax::ElementInfo* Info = nullptr;
      bool DeprecatesAttributes = false;
      // Whether an attribute names error types, which their check reads (few elements have one).
      bool NamesErrorTypes = false;
      // The required attributes in the description's order, each beside the description an
      // element's attribute of its name is given (the first of that name, ignoring case).
      std::vector<std::pair<const Syntax::AttributeInfo*, const Syntax::AttributeInfo*>> Required;
    };
    std::array<DescriptionFacts, 32> Facts;
    // What the walk asks again each run of the assignments it reads (ElementRecords.h).
    std::shared_ptr<ElementRecords> Records;
    // Whether any element of the tree has a doc comment among its children, and the tree's
    // root elements (in address order), found once for all runs.
    const Syntax::MarkupDocument* CommentedTree = nullptr;
    bool DocComments = false;
    std::vector<const Syntax::MarkupElement*> Roots;
    // The html blocks of component renders parsed as page fragments, by the value holding them.
    std::unordered_map<const Syntax::DecodedText*, std::shared_ptr<Syntax::MarkupDocument>>
        Fragments;
    // What hoisting reads of the tree's functions, in document order with the imports it
    // hoists between them, kept by a run in which none of them had a mistake to report:
    // the later runs declare from it instead of reading the elements again.
    struct HoistedFunction {
      const Syntax::MarkupElement* Element = nullptr;
      // An import is hoisted anew each run: its names come from files.
      bool Import = false;
      // A view into the tree, which stays put while the runs go on.
      std::u16string_view Name;
      Syntax::TextSpan Span{};
      std::optional<std::u16string> Description;
      FunctionParameters Parameters;
    };
    const Syntax::MarkupDocument* HoistedTree = nullptr;
    std::vector<HoistedFunction> Hoisted;
    // The parameter lists the hoisted functions' symbols borrow, where they stay put.
    std::deque<FunctionParameters::List> HoistedParameters;
  };

  // A null file system reads the disk; a null catalogue is the default one;
  // no kind takes the kind from the path. Runs on the calling thread when it
  // has kStackWanted of stack left, else on a run-sized thread of its own.
  static constexpr std::size_t kStackWanted = std::size_t{64} << 20;
  static std::unique_ptr<DocumentAnalysis> Analyze(std::u16string text,
                                                   std::optional<std::u16string> path,
                                                   const Core::IFileSystem* files,
                                                   const Catalog::LanguageCatalog* catalog,
                                                   std::optional<int32_t> kind = std::nullopt,
                                                   bool check_unused_functions = false);

  Analyzer(std::shared_ptr<const Syntax::SourceText> source, std::optional<std::u16string> path,
           int32_t kind, const Core::IFileSystem* files, const Catalog::LanguageCatalog* catalog);
  // A run over a tree parsed before (by Parse), shared with the other runs.
  Analyzer(std::shared_ptr<Syntax::MarkupDocument> markup, std::optional<std::u16string> path,
           int32_t kind, const Core::IFileSystem* files, const Catalog::LanguageCatalog* catalog);
  // The tree every run of one analysis reads: the code parser for a script
  // path ending in ".wendril", else the markup parser; code arguments
  // normalised with the catalogue.
  // `elements`, when given, receives every element of the tree in document order, as
  // AllElements lists them.
  static std::shared_ptr<Syntax::MarkupDocument> Parse(
      const std::shared_ptr<const Syntax::SourceText>& source,
      const std::optional<std::u16string>& path, int32_t kind,
      const Catalog::LanguageCatalog& catalog,
      std::vector<const Syntax::MarkupElement*>* elements = nullptr);
  Analyzer(const Analyzer&) = delete;
  Analyzer& operator=(const Analyzer&) = delete;

  // One run of every pass.
  void Run();
  static std::unique_ptr<Analyzer> RunToFixedPoint(const Factory& factory);
  // How many runs the latest RunToFixedPoint made (tests and benchmarks).
  static int LastRunCount();

  DocumentAnalysis& Analysis() { return *analysis_; }
  // The regions read the slices the parses keep, so the analysis keeps the
  // parses as long as it lives.
  std::unique_ptr<DocumentAnalysis> TakeAnalysis() {
    analysis_->Arena->Keep(parses_);
    return std::move(analysis_);
  }
  TypeInference& Inference();
  const Catalog::LanguageCatalog& LanguageCatalog() const { return catalog_; }

  // Reporting.
  // The wording is taken by value: a message made for the report is moved in.
  void Report(Syntax::TextSpan span, Syntax::DiagnosticSeverity severity, std::u16string_view code,
              Syntax::Wording wording, std::vector<Syntax::QuickFix> fixes = {});
  // A message that reads the same in both forms, made for the report: it is moved into
  // the diagnostic as it is, with no wording made around it.
  void ReportPlain(Syntax::TextSpan span, Syntax::DiagnosticSeverity severity,
                   std::u16string_view code, std::u16string message,
                   std::vector<Syntax::QuickFix> fixes = {});
  // One fix, moved in (a braced list of one would copy it), made a list only for a new report.
  void Report(Syntax::TextSpan span, Syntax::DiagnosticSeverity severity, std::u16string_view code,
              Syntax::Wording wording, Syntax::QuickFix fix);
  void ReportPlain(Syntax::TextSpan span, Syntax::DiagnosticSeverity severity,
                   std::u16string_view code, std::u16string message, Syntax::QuickFix fix);
  bool IsCode() const;
  std::optional<std::vector<Syntax::QuickFix>> SuggestFix(
      Syntax::TextSpan span, std::u16string_view word,
      const std::vector<std::u16string>& candidates);
  void OneReportPerMistake();
  static bool IsUnknownName(const Syntax::Diagnostic& diagnostic);
  static std::u16string FixTitle(const std::vector<std::u16string>& mixins);
  // A written length of time as a duration with its unit (30 is 30s), or none.
  static std::optional<std::u16string> DurationAsWritten(std::u16string_view text);
  // The path check sets it when an import names a file that isn't there.
  bool MissingImport = false;

  // Shapes between runs.
  static TypeShape* Unify(DocumentAnalysis& analysis, std::span<TypeShape* const> shapes);
  static TypeShape* Unify(DocumentAnalysis& analysis, std::initializer_list<TypeShape*> shapes) {
    return Unify(analysis, std::span<TypeShape* const>(shapes.begin(), shapes.size()));
  }
  static TypeShape* CommonRefinement(DocumentAnalysis& analysis,
                                     const std::vector<TypeShape*>& shapes);
  // One map with the fields of all, certain where every one is.
  static TypeShape* MergedMaps(DocumentAnalysis& analysis, const std::vector<TypeShape*>& shapes);
  static void Widen(Symbol* symbol, TypeShape* shape);
  TypeShape* ParameterShape(const FunctionParameter& parameter, int32_t offset);
  TypeShape* InferredParameterShape(const FunctionParameter& parameter, int32_t function_key);
  void NoteCallArgument(std::u16string_view name, int32_t function_start, TypeShape* shape);
  // The shapes a call of a script function passes, noted per parameter for the next run; a
  // value piped in (`$x |> @f()`) is the first argument.
  void NoteCallArguments(const Symbol& function,
                         const Syntax::NodeList<Syntax::ArgumentNode>& arguments,
                         Syntax::ExprPtr piped, const ExpressionRegion& region);
  void Note(const Symbol& function, int32_t position, std::optional<std::u16string_view> name,
            TypeShape* shape);
  void RecordReturnShape(const Syntax::MarkupElement& fn,
                         const std::vector<TypeShape*>* starting = nullptr);
  ReturnShapes CollectReturnShapes() const;
  // The result the run before gave the function whose element starts there, or null when
  // it gave none.
  TypeShape* const* CarriedReturn(int32_t function_start) const;
  ParameterShapes CollectParameterShapes();
  static bool SameReturns(const ReturnShapes& now, const ReturnShapes& before);
  static bool SameParameters(const ParameterShapes& now, const ParameterShapes& before);
  void ApplyKnownTypes(Analysis::Scope& root);
  std::shared_ptr<const ImportedNames> ImportedTypes(const std::u16string& path);
  // Every native-type file's path and text, when the path is one of them and
  // imports nothing (its summary may then be shared); else null.
  std::shared_ptr<const std::u16string> NativesFingerprint(const std::u16string& path);
  bool ImportsAnything(const std::u16string& path);
  // A summary of one's own, whose shapes and symbols a run may change.
  static std::shared_ptr<const ImportedNames> CopySummary(const ImportedNames& names);
  // The process-wide summaries of native-type files, by path, fingerprint and catalogue.
  std::shared_ptr<const ImportedNames> SharedSummary(const std::u16string& path,
                                                     const std::u16string& fingerprint) const;
  void ShareSummary(const std::u16string& path, std::shared_ptr<const std::u16string> fingerprint,
                    std::shared_ptr<const ImportedNames> names) const;
  static TypeShape* BaseErrorShape(DocumentAnalysis& analysis);

  // Declarations.
  Symbol* NewVariable(std::u16string_view name, Syntax::TextSpan span,
                      const Syntax::MarkupElement* element, SymbolKind kind,
                      TypeShape* shape = nullptr);
  Symbol* BuiltIn(std::u16string_view name);
  // `reported`, when given, is set when the list has a mistake to report or a group to note.
  std::vector<FunctionParameter> ParseParameters(const Syntax::DecodedText& value, bool report,
                                                 bool* reported = nullptr);
  // The entries of a parameter list of the tree, read once for all runs.
  const std::vector<Syntax::ParameterEntry>& ParameterEntries(const Syntax::DecodedText& value);
  // A function's written parameter types and their defaults against them,
  // when the walk meets the function (the types are all declared by then).
  void CheckWrittenParameters(const Syntax::MarkupElement& function, Analysis::Scope& scope);
  static bool IsPartialPath(std::optional<std::u16string_view> path);
  static Syntax::TextSpan TrimmedSpan(const Syntax::DecodedText& value);
  static std::vector<std::pair<std::u16string, Syntax::TextSpan>> SplitNames(
      const Syntax::DecodedText& value);

  // Imports, exports and declarations as the hoisting passes select them.
  static std::vector<const Syntax::MarkupElement*> ImportsOf(
      const std::vector<const Syntax::MarkupElement*>& elements);
  static std::vector<const Syntax::MarkupElement*> ReadExports(
      const Syntax::MarkupDocument& document);
  static std::vector<const Syntax::MarkupElement*> ReadConstantExports(
      const Syntax::MarkupDocument& document);
  // The symbols a file's exports give (the export element may be null when the file lacks
  // the name): a function with its parameters and doc, a constant with its type flag and an
  // enum's values; each export's place in its file goes to ExternalLocations.
  Symbol* ExportedFunction(const std::u16string& name, Syntax::TextSpan span,
                           const Syntax::MarkupElement& declaring,
                           const std::optional<std::u16string>& full,
                           std::u16string_view description, const Syntax::MarkupElement* exported,
                           const Syntax::MarkupDocument* document);
  Symbol* MemberConstant(const std::u16string& name, Syntax::TextSpan span,
                         const Syntax::MarkupElement& declaring,
                         const std::optional<std::u16string>& full, std::u16string_view description,
                         const Syntax::MarkupElement* exported,
                         const Syntax::MarkupDocument* document);
  Symbol* ImportedSymbol(const std::u16string& name, SymbolKind kind, Syntax::TextSpan span,
                         const Syntax::MarkupElement& declaring,
                         const std::optional<std::u16string>& full,
                         std::u16string_view description);
  // An enum's values, and a map shape with a text field per value.
  void GiveEnumValues(Symbol& symbol, std::vector<std::u16string> words);
  void NoteExternalLocation(const Symbol& symbol, const Syntax::MarkupElement& exported,
                            const Syntax::MarkupDocument* document);
  // The trimmed names of the document's `enum` elements, once per run.
  const std::vector<std::u16string>& DeclaredEnums();
  bool IsRouteHandler(const Syntax::MarkupElement& element) const;
  // A render's `value` that returns a fenced html, style or source block: true when it was
  // one, analysed as markup (html), as its filled-in values (source) or not at all (style).
  bool AnalyzeComponentBlock(const Syntax::MarkupElement& element,
                             const Syntax::MarkupAttribute& attribute, Analysis::Scope& scope);
  // The same past its first tests (a value of a return or a function), out of line: it is
  // asked of every attribute the walk reads.
  bool AnalyzeComponentValue(const Syntax::MarkupElement& element,
                             const Syntax::MarkupAttribute& attribute, Analysis::Scope& scope);
  void AnalyzeComponentHtml(const Syntax::StringBlock& block, const Syntax::DecodedText& value,
                            Analysis::Scope& scope);
  void AnalyzeComponentSource(const Syntax::StringBlock& block,
                              const Syntax::MarkupAttribute& attribute, Analysis::Scope& scope);
  // An element that draws a component type of this document or an import.
  bool ComponentDrawnBy(const Syntax::MarkupElement& element);
  // An element that draws a component type: the type's use and its required inputs.
  void WalkComponentElement(const Syntax::MarkupElement& element, Analysis::Scope& scope);
  // The names a component type takes, without their ?, in declaration order.
  static std::vector<std::u16string> InputNames(const Syntax::MarkupElement& type);
  // How a name a record type doesn't list is reported, as a run treats it: none when the
  // type keeps extra keys.
  static std::optional<Syntax::DiagnosticSeverity> UnknownFieldSeverity(
      const Syntax::MarkupElement& type);
  // A component drawn where the run draws on a surface it has no render for.
  void CheckRenderSurface(const Syntax::MarkupElement& element, const Syntax::MarkupElement& type);
  // Inside a type, model, extension, error, event or job, whose members are
  // names the type checks declare.
  static bool IsInsideDeclaration(const Syntax::MarkupElement& element);
  static bool IsDeclarationName(std::u16string_view name);
  // The element is such a body or inside one: `this` is there, with the members the type
  // checks declare.
  static bool IsInOrInsideDeclaration(const Syntax::MarkupElement& element) {
    return IsDeclarationName(element.Name) || IsInsideDeclaration(element);
  }
  // False when the nearest declaration the element is or stands in has members no check
  // declares: one the type checks did not read (a job, an element the catalogue doesn't
  // know). An extension's `this` and a read type's fields, `this` and `value` are declared.
  bool MembersDeclared(const Syntax::MarkupElement& element) const;
  // Every registered package name but the core's, then the same without "Wendril.".
  std::vector<std::u16string> PackageSuggestions() const;
  // The parsed documents of the files this document's names come from, in
  // the order those names were declared; parsed once and kept by the analysis.
  std::vector<const Syntax::MarkupDocument*> ImportedDocuments();

  // The element walk's checks.
  void CheckScriptRoot();
  // The catalogue's description of an element as the walk reads it there, or
  // null when it is an HTML tag, a component or unknown.
  // What the catalogue's GetElement answers for the name. Asked on every visit of an
  // element, for a few names: a slot that holds the name answers in line.
  const Syntax::ElementInfo* CatalogElement(std::u16string_view name) const {
    if (!name.empty()) return KnownCatalogElement(name).Info;
    return AskCatalogElement(name);
  }
  // The slot keeping the catalogue's answer for a name that is not empty, filled at the first
  // ask.
  const TreeParses::KnownElement& KnownCatalogElement(std::u16string_view name) const {
    const TreeParses::KnownElement& known =
        parses_->KnownElements[TreeParses::KnownElement::SlotOf(name)];
    if (!known.Answers(name)) AskCatalogElement(name);
    return known;
  }
  // CatalogElement past its slots: asks the catalogue, and keeps the answer.
  const Syntax::ElementInfo* AskCatalogElement(std::u16string_view name) const;
  // What info.GetAttribute answers for the element's attribute of that index,
  // found for all of them at the first ask: the element's checks each go
  // through its attributes.
  const Syntax::AttributeInfo* AttributeInfoAt(const Syntax::MarkupElement& element,
                                               const Syntax::ElementInfo& info,
                                               std::size_t index) const;
  // The same for every attribute of the element, by index: valid until another element's are
  // asked for.
  const Syntax::AttributeInfo* const* DescribedItems(const Syntax::MarkupElement& element,
                                                     const Syntax::ElementInfo& info) const;
  // The same for one attribute, of the element or not.
  const Syntax::AttributeInfo* AttributeInfoOf(const Syntax::MarkupElement& element,
                                               const Syntax::ElementInfo& info,
                                               const Syntax::MarkupAttribute& attribute) const;
  const Syntax::ElementInfo* ResolveElement(const Syntax::MarkupElement& element,
                                            bool markup) const;
  void CheckElement(const Syntax::MarkupElement& element, const Syntax::ElementInfo& info);
  // The description's facts, found at the first ask.
  const TreeParses::DescriptionFacts& FactsOf(const Syntax::ElementInfo& info) const;
  // The records of the assignments the walk reads, made at the first ask.
  ElementRecords& Records();
  void CheckNoContent(const Syntax::MarkupElement& element);
  // Attributes against the element's description, and where the element stands.
  void CheckAttributes(const Syntax::MarkupElement& element, const Syntax::ElementInfo& info);
  static std::u16string AttributeList(const Syntax::ElementInfo& info);
  bool RequiredSatisfiedOtherwise(const Syntax::MarkupElement& element,
                                  const Syntax::ElementInfo& info,
                                  const Syntax::AttributeInfo& required) const;
  void CheckAttributeValue(const Syntax::MarkupAttribute& attribute,
                           const Syntax::AttributeInfo& described);
  // A value that must be a record of a declared type (a model's record and a map are not).
  void CheckRecordValue(const Syntax::MarkupAttribute& attribute, const ExpressionRegion& region);
  void CheckNameList(const Syntax::MarkupAttribute& attribute,
                     const Syntax::AttributeInfo& described);
  // A list of functions (a middleware list when it has words): each name a word, a group of
  // the project or a function that fits the attribute's signature.
  void CheckFunctionList(const Syntax::MarkupAttribute& attribute,
                         const Syntax::AttributeInfo& described, Analysis::Scope& scope);
  // The project's middleware groups (http.groups), read once.
  const std::vector<std::u16string>& MiddlewareGroups();
  // A function named where an attribute takes one: its use, and its fit to `expected`.
  // A function named where an attribute takes `@name`: its trimmed text without the `@`.
  Symbol* ReferenceFunctionByName(const Syntax::DecodedText& text, Analysis::Scope& scope);
  Symbol* ReferenceFunction(std::u16string_view name, Syntax::TextSpan span, Analysis::Scope& scope,
                            const Syntax::Signature* expected);
  void CheckSignature(const Symbol& function, Syntax::TextSpan span,
                      const Syntax::Signature& expected);
  void CheckPlacement(const Syntax::MarkupElement& element, const Syntax::ElementInfo& info,
                      const Syntax::MarkupElement* previous);
  void CheckStep(const Syntax::MarkupElement& element, const Syntax::ElementInfo& info);
  // A ```csv block given where a typed value is declared: true when the node is one and has
  // been dealt with (reported unless the type takes csv text).
  bool CheckCsvBlock(Syntax::ExprPtr node, std::u16string_view declared,
                     const Syntax::DecodedText& text);
  // Statements of a block that are not assignments: `actions` marks a block that must do
  // something (a <do>); without it every statement must be an assignment.
  void CheckStatementEffects(const ExpressionRegion& region, Analysis::Scope& scope, bool actions);
  std::optional<std::u16string> DroppedResult(const Syntax::MethodCallNode& call,
                                              const ExpressionRegion& region);
  std::u16string NoEffectReference(const Syntax::CommandCallNode& command,
                                   const ExpressionRegion& region, Analysis::Scope& scope);
  std::vector<Syntax::QuickFix> NoEffectFixes(Syntax::ExprPtr statement,
                                              Syntax::TextSpan span) const;
  Syntax::TextSpan StatementLine(Syntax::TextSpan span) const;
  // A statement block: the text of a <do>, an assignment-statements content or a
  // handler attribute. `declares` makes every plain assignment declare its variable;
  // `actions` marks a block whose statements must do something. None for blank text.
  ExpressionRegion* AnalyzeStatements(const Syntax::DecodedText& text,
                                      const Syntax::MarkupElement& element,
                                      const Syntax::MarkupAttribute* attribute,
                                      Analysis::Scope& scope, bool declares, bool actions);
  // A plain assignment to a variable declared with a type: the value must fit it (WD5012).
  // A value stored into an item of a list variable declared with a type: the item type's.
  void KeepsItemType(const Syntax::IndexNode& target, Syntax::ExprPtr value,
                     const ExpressionRegion& region, Analysis::Scope& scope, int32_t position);
  void KeepsDeclaredType(Syntax::ExprPtr value, const ExpressionRegion& region,
                         const Symbol& variable, Analysis::Scope& scope, int32_t position);
  void ReportKindForType(Syntax::ExprPtr value, const ExpressionRegion& region,
                         const Symbol& variable, std::u16string_view type);
  void AnalyzeAssignmentTarget(const Syntax::AssignmentNode& assignment,
                               const ExpressionRegion& region, Analysis::Scope& scope);
  // A statement that calls an element by its name (send(to: "a")), walked as that element:
  // true when it was one.
  bool StatementElementOf(Syntax::ExprPtr statement, const ExpressionRegion& region,
                          Analysis::Scope& scope);
  // A handler attribute whose whole value is one variable: true when it was dealt with.
  bool CheckHandlerValue(const Syntax::VariableNode& variable, const ExpressionRegion& region,
                         Analysis::Scope& scope);
  // The types and enums of the project's native-type files, known to every script of the
  // project without an import.
  void HoistProjectNatives(Analysis::Scope& root);
  // The project's models this document's models name as field types, from the models folder.
  void HoistProjectModels(Analysis::Scope& root);
  // Another file of the project read and parsed once per analysis, or null when it can't
  // be read.
  const Syntax::MarkupDocument* ProjectDocument(const std::u16string& file);
  // A page's or component's props, and what its companion script gives it, as variables.
  void DeclareTemplateContract(Analysis::Scope& root);
  // What a page passes to the component, layout or include file it draws: the props the
  // file requires (WD3005).
  void CheckTemplateInputs(const Syntax::MarkupElement& element, const std::u16string& file);
  // What a page passes to a script component: no own state, and names its type takes.
  void CheckScriptComponentInputs(const Syntax::MarkupElement& element, const std::u16string& file);
  // A component's onLoad that is not a function of one parameter: true when reported.
  bool CheckLoadCallback(const Syntax::MarkupAttribute& attribute);
  static bool IsNullTemplateValue(std::u16string_view text);
  // The nearest folder at or above the page that holds wendril.json, _layout.html,
  // _components or _layouts; a site file's path under it (none outside it).
  const std::optional<std::u16string>& SiteRoot();
  std::optional<std::u16string> SiteFile(std::u16string_view written);
  // The component file a page tag draws, or none.
  std::optional<std::u16string> ComponentFileOf(const Syntax::MarkupElement& element);
  // A page in the components folder itself (not below it).
  bool IsComponentPage();
  // The components folder as the project names it, and its full path; none outside a site.
  std::optional<std::pair<std::u16string, std::u16string>> ComponentsFolder();
  // A page tag that may draw a component: its file (linked from the name), or none; a
  // hyphenated name no file draws is reported with the folder's closest tag.
  std::optional<std::u16string> CheckComponent(const Syntax::MarkupElement& element);
  // An attribute of a page tag that the run refuses where it stands (a live-action without
  // its handler, a retired live attribute, autogrow off a textarea, a drop-files target that
  // isn't there, onLoad on a script component): true when nothing more is done with it.
  bool CheckPageTagAttribute(const Syntax::MarkupElement& element,
                             const Syntax::MarkupAttribute& attribute,
                             const std::optional<std::u16string>& component);
  static bool HasUploadInput(const Syntax::MarkupElement& element, std::u16string_view name);
  // A page tag's bind directive: its problems, options and the live state it writes.
  void CheckBinding(const Syntax::MarkupElement& element, const Syntax::MarkupAttribute& attribute,
                    Analysis::Scope& scope);
  // An attribute that names a variable the element assigns: its write, guarded as a
  // statement's; a bind's target also counts as read.
  void ReferenceAssignedVariable(const Syntax::MarkupAttribute& attribute, Analysis::Scope& scope);
  // A declared symbol some use reads, or a bind directive binds.
  bool IsRead(const Symbol& symbol) const;
  // A live attribute written where no <live> block holds it.
  void RequireLive(const Syntax::MarkupElement& element, const Syntax::MarkupAttribute& attribute);
  // A region over a text of the tree (or one Slice or StatementText made), parsed once.
  ExpressionRegion* NewRegion(const Syntax::MarkupElement& element,
                              const Syntax::MarkupAttribute* attribute,
                              const Syntax::DecodedText& text, RegionKind kind,
                              Analysis::Scope& scope);
  // A stretch of a decoded text, its characters at their source offsets; kept for the
  // analysis, so that every run reads the same one.
  const Syntax::DecodedText& Slice(const Syntax::DecodedText& text, Syntax::TextSpan span);
  // Page tags' handler shorthands and directives.
  void AnalyzeShorthands(const Syntax::MarkupAttribute& attribute,
                         const Syntax::MarkupElement& element, Analysis::Scope& scope);
  void AnalyzeClassDirective(const Syntax::MarkupAttribute& attribute,
                             const Syntax::MarkupElement& element, Analysis::Scope& scope);
  void AnalyzeConditionDirective(const Syntax::MarkupAttribute& attribute,
                                 const Syntax::MarkupElement& element, Analysis::Scope& scope);
  void AnalyzeFocusDirective(const Syntax::MarkupAttribute& attribute,
                             const Syntax::MarkupElement& element, Analysis::Scope& scope);
  void AnalyzePendingDirective(const Syntax::MarkupAttribute& attribute,
                               const Syntax::MarkupElement& element, Analysis::Scope& scope);
  void AnalyzeDragDirective(const Syntax::MarkupAttribute& attribute,
                            const Syntax::MarkupElement& element, Analysis::Scope& scope);
  // A yes/no option written with a value (`trim: true`): WD6024 with the flag's spelling.
  void ReportDirectiveFlag(const Syntax::ArgumentNode& option, const Syntax::DecodedText& text);
  // The span inside one pair of enclosing braces, or the whole text's.
  static Syntax::TextSpan Unbraced(const Syntax::DecodedText& text);
  // Doc-comment mentions (@name, @import.member) as references to what they name.
  void LinkDocMentions();
  void ReportDeprecated(const std::optional<Syntax::Deprecation>& note, std::u16string_view subject,
                        Syntax::TextSpan span, std::optional<Syntax::TextSpan> fix_span);
  void ReportDeprecatedElement(const Syntax::MarkupElement& element,
                               const Syntax::ElementInfo& info);
  // A deprecated command or method, and its deprecated parameters and flags as the call
  // gives them; positional arguments count from `first_positional`.
  void ReportDeprecatedCall(const Syntax::CallableInfo& callable, std::u16string_view subject,
                            Syntax::TextSpan span,
                            const std::vector<const Syntax::ArgumentNode*>* arguments,
                            int32_t first_positional, const ExpressionRegion& region);
  // A script function whose doc comment marks it deprecated.
  void ReportIfDeprecated(const Symbol& symbol, Syntax::TextSpan span);
  void ReportUnknownElement(const Syntax::MarkupElement& element);
  bool ReportBareValueName(const Syntax::MarkupElement& element);
  Syntax::QuickFix RenameElementFix(const Syntax::MarkupElement& element, std::u16string_view name,
                                    bool renamed) const;
  // In a page or inside a component's HTML.
  bool PageContext() const { return html_mode_ || kind_ != 0; }

  // Names.
  // A function's name may be a keyword: a run declares and calls it like any
  // other, so only its characters are judged.
  // `trimmed`, when given, receives the text's span without its blanks.
  bool CheckIdentifier(const Syntax::DecodedText* text, bool keywords = true,
                       Syntax::TextSpan* trimmed = nullptr);
  Symbol* DeclareFromAttribute(const Syntax::MarkupElement& element, std::u16string_view attribute,
                               Analysis::Scope& scope, int32_t visible_from, SymbolKind kind,
                               TypeShape* shape = nullptr);
  // The same for the attribute already found (null: none).
  Symbol* DeclareFromAttribute(const Syntax::MarkupElement& element,
                               const Syntax::MarkupAttribute* found, Analysis::Scope& scope,
                               int32_t visible_from, SymbolKind kind, TypeShape* shape);
  Symbol* ReferenceVariableByName(const Syntax::DecodedText* text, Analysis::Scope& scope,
                                  bool assigns, bool guard);
  Symbol* ReferenceVariable(std::u16string_view name, Syntax::TextSpan span, Analysis::Scope& scope,
                            bool assigns, bool guard, int32_t position);
  // The same, given what the scope's LookupVariable of the name at the position found.
  Symbol* ReferenceVariable(std::u16string_view name, Syntax::TextSpan span, Analysis::Scope& scope,
                            bool assigns, bool guard, int32_t position, Symbol* found);
  void CheckFunctionArgumentCount(const Symbol& function, int32_t given, Syntax::TextSpan span);
  // The arguments of a `call` or `spawn` against the function's parameters.
  void CheckCallArguments(const Syntax::MarkupElement& element);
  // The entry function: its name from the project file ("main" without one).
  const std::u16string& EntryFunctionName();
  bool IsEntryFunction(const Symbol& symbol) const;
  void CheckEntryFunction();
  // Calls of the entry function in top-level code, which would run it twice (WD5019).
  void CheckEntryFunctionCalls(const Symbol& entry);
  // Just after the first function literal (`fn(`) in [start, end) of the text, or npos.
  static std::size_t FunctionLiteralEnd(std::u16string_view text, int32_t start, int32_t end);
  // The unused-declaration post-pass: the entry function's checks read the uses of each
  // symbol it groups; `check_functions` is the flag Analyze takes.
  void CheckUnused(bool check_functions);
  // A fix that deletes an element with its doc comment and, when they hold nothing else, the
  // lines it stands on.
  Syntax::QuickFix RemoveElementFix(const Syntax::MarkupElement& element, std::u16string title);
  // A span widened to its whole lines when only blanks stand beside it on them.
  Syntax::TextSpan WholeLines(Syntax::TextSpan span) const;

  // Paths and imports.
  std::optional<std::u16string> ResolveImportPath(std::u16string_view written) const;
  void CheckPath(std::u16string_view written, Syntax::TextSpan span,
                 std::u16string_view element_name);
  void CheckImportCycle(const Syntax::MarkupElement& element, std::u16string_view written,
                        const std::optional<std::u16string>& full);
  bool LeadsTo(const std::u16string& start, const std::u16string& target);
  // The full paths of the scripts a file imports, read once per run.
  const std::vector<std::u16string>& ImportsOf(const std::u16string& path);
  void HoistImport(const Syntax::MarkupElement& element, Analysis::Scope& scope);

  // Where a name this script doesn't declare lives in the project (code-form scripts of a
  // project only): the files that declare it, words for a message (they begin with a blank)
  // and fixes that import the file or write the name through its alias.
  std::vector<std::u16string> DeclaringFiles(std::u16string_view type) {
    return FilesDeclaring(type, false);
  }
  std::vector<std::u16string> ConstantFiles(std::u16string_view constant) {
    return FilesDeclaring(constant, true);
  }
  std::optional<std::u16string> DeclaredElsewhere(std::u16string_view type) {
    return ElsewhereWords(type, false);
  }
  std::u16string ConstantDeclaredElsewhere(std::u16string_view constant) {
    return ElsewhereWords(constant, true).value_or(std::u16string());
  }
  std::vector<Syntax::QuickFix> ImportTypeFixes(std::u16string_view type, Syntax::TextSpan span) {
    return ImportFixes(type, span, false);
  }
  std::vector<Syntax::QuickFix> ImportConstantFixes(std::u16string_view constant,
                                                    Syntax::TextSpan span) {
    return ImportFixes(constant, span, true);
  }

  // Packages.
  void ImportPackage(const std::u16string& package, bool aliased);
  std::vector<std::u16string> ProjectPackages(bool test_file);
  void HoistPackageImport(const Syntax::MarkupElement& element,
                          const Syntax::MarkupAttribute& package);
  // A script's uses of package features are checked against its imports; a page has its
  // packages by default.
  bool ChecksImports() const { return kind_ == 0; }
  // True when the package is noted and nothing is missing for it, as stays so in the run.
  bool RequirePackage(const std::optional<std::u16string>& package, Syntax::TextSpan span,
                      std::u16string_view what, bool available = false);
  std::u16string ImportLine(std::u16string_view package) const;
  std::optional<std::vector<Syntax::QuickFix>> AddImportFix(std::u16string_view package) const;
  std::optional<Syntax::TextChange> ImportChange(std::u16string_view package) const;
  std::u16string FnHint(std::u16string_view name) const;

  // Commands and their arguments. The expression walk hands every `@name(...)`
  // to AnalyzeCommand (extra is 1 with the piped value on the left of `|>`) and
  // every method's arguments to CheckNamedArguments with the method's slots.
  void AnalyzeCommand(const Syntax::CommandCallNode& call, const ExpressionRegion& region,
                      Analysis::Scope& scope, int32_t extra, Syntax::ExprPtr piped);
  void AnalyzeBuiltInCommand(const Syntax::CallableInfo& callable, std::u16string_view name,
                             const Syntax::CommandCallNode& call, int32_t count, int32_t extra,
                             Syntax::ExprPtr piped, const ExpressionRegion& region,
                             Syntax::TextSpan name_span, Syntax::TextSpan call_span);
  void AnalyzeAliasCommand(const Syntax::CommandCallNode& call, size_t dot,
                           const ExpressionRegion& region, Analysis::Scope& scope, int32_t count,
                           Syntax::TextSpan call_span);
  // A call of a function the script declares, `@f(...)` or `f(...)`.
  void CheckFunctionCall(const Symbol& function,
                         const std::vector<const Syntax::ArgumentNode*>& arguments, int32_t extra,
                         const ExpressionRegion& region, Analysis::Scope& scope,
                         Syntax::TextSpan call_span);
  using SlotLists = std::vector<SlotList>;
  static SlotLists SlotsOf(const std::vector<const Syntax::CallableInfo*>& callables, bool model);
  // Slot lists kept for many calls, with what the shared binder works on beside
  // each list (Bound holds them one list after another, Spans one per list).
  struct KeptSlots {
    SlotLists Lists;
    std::vector<Syntax::BindingSlot> Bound;
    std::vector<Syntax::BindingPlan::SlotSpan> Spans;
  };
  // SlotsOf of a list AcceptedMethods gave, made once per run and list: the
  // same few methods are called again and again.
  const KeptSlots& MethodSlots(const std::vector<const Syntax::CallableInfo*>& accepted,
                               bool model);
  SlotLists SlotsOf(const Symbol& function, const Analysis::Scope& scope);
  // The same, made into `lists` (one list, cleared): a call's lists taken from the spare
  // ones an earlier call gave back keep their room, so a call allocates none of them.
  void SlotsOf(const Symbol& function, const Analysis::Scope& scope, SlotLists& lists);
  SlotLists TakeSpareSlots();
  void GiveBackSlots(SlotLists lists);
  // True when the call was examined here as a whole (its counts included).
  // A call's working lists fit in this much stack (a few arguments, a few
  // signatures); a larger call takes the rest from the heap.
  static constexpr std::size_t kCallMemory = 1024;
  bool CheckNamedArguments(std::u16string_view label,
                           const std::vector<const Syntax::ArgumentNode*>& arguments, int32_t piped,
                           const SlotLists& slots, const ExpressionRegion& region,
                           Syntax::TextSpan call_span);
  bool CheckNamedArguments(std::u16string_view label,
                           const std::vector<const Syntax::ArgumentNode*>& arguments, int32_t piped,
                           const KeptSlots& slots, const ExpressionRegion& region,
                           Syntax::TextSpan call_span) {
    return CheckNamedArguments(label, arguments, piped, slots.Lists, slots.Spans, region,
                               call_span);
  }
  // With the binder's slots of each list where the caller keeps them; empty, they
  // are made for this call.
  bool CheckNamedArguments(std::u16string_view label,
                           const std::vector<const Syntax::ArgumentNode*>& arguments, int32_t piped,
                           const SlotLists& slots,
                           std::span<const Syntax::BindingPlan::SlotSpan> bound,
                           const ExpressionRegion& region, Syntax::TextSpan call_span);
  struct BareWordAnswer {
    bool Found = false;
    std::optional<std::u16string> Word;
    const Syntax::IdentifierNode* Identifier = nullptr;
    bool Negated = false;
  };
  static BareWordAnswer BareWord(const Syntax::ArgumentNode& argument);
  void ReportNotAValue(std::u16string_view label, const Syntax::ArgumentNode& argument,
                       const Syntax::ArgumentShape& shape, const ParameterSlot* slot,
                       const SlotList& slots, const ExpressionRegion& region);
  void ResolveEnumWord(std::u16string_view label, const Syntax::ArgumentNode& argument,
                       const ParameterSlot& slot, std::u16string_view word,
                       const ExpressionRegion& region);
  void CheckEnumLiteral(std::u16string_view label, const Syntax::ArgumentNode& argument,
                        const ParameterSlot& slot, const ExpressionRegion& region);
  void ResolveEnumItems(std::u16string_view label, const Syntax::ArgumentNode& argument,
                        const ParameterSlot& slot, const ExpressionRegion& region);
  void ReportBadValue(std::u16string_view label, const ParameterSlot& slot,
                      std::u16string_view word, Syntax::TextSpan span, bool quoted);
  void CheckFlagLiteral(const Syntax::ArgumentNode& argument, const ParameterSlot& slot,
                        const ExpressionRegion& region);
  // Comparisons that can never be true, and match arms that never match.
  bool CheckComparedChoice(const Syntax::BinaryNode& node, const ExpressionRegion& region);
  void CheckEqualityKinds(const Syntax::BinaryNode& node, const ExpressionRegion& region);
  void CheckMatchArmChoices(const Syntax::MatchNode& node, const ExpressionRegion& region);
  // Typed claims of bound arguments.
  // A value given to a parameter typed number, int or float that isn't one.
  void CheckNumberArgument(const Syntax::ArgumentNode& argument, const ParameterSlot& slot,
                           const ExpressionRegion& region);
  // The text a run reads for an argument written as a word its parameter
  // takes as text (a bare word, or a raw word such as dark-blue), and where.
  struct WrittenWord {
    std::u16string Text;
    Syntax::TextSpan Span;
  };
  std::optional<WrittenWord> WordAsWritten(const Syntax::ArgumentNode& argument,
                                           const ParameterSlot& slot,
                                           const ExpressionRegion& region);
  void ClaimTyped(const Syntax::ArgumentNode& argument, const ParameterSlot& slot,
                  const ExpressionRegion& region, std::u16string_view label);
  // A type given where the parameter wants a declared record, a list, something a loop walks
  // or something that maps (nothing for a parameter without such a constraint).
  void CheckTypeConstraint(Syntax::ExprPtr value, const ParameterSlot& slot,
                           const ExpressionRegion& region);
  // The type words of a bound argument and its type's constraint; true when the type words
  // took the argument (it names a type), so that no other claim judges it.
  bool TypeWordsTaken(const Syntax::ArgumentNode& argument, const ParameterSlot& slot,
                      const ExpressionRegion& region);
  // The masks a value names where a mask is taken; dimensions of the input
  // searched (1 to 3), or 0 when they aren't known.
  void CheckMasksNamed(Syntax::ExprPtr value, const ExpressionRegion& region,
                       std::u16string_view label, int32_t dimensions);
  // A value given where a model (or, when allowed, a table's name) is taken.
  void CheckModelArgument(Syntax::ExprPtr value, const ExpressionRegion& region,
                          bool table_allowed);
  // The table a command that opens one (@db) is given.
  void CheckDbTable(const std::vector<const Syntax::ArgumentNode*>& arguments,
                    const ExpressionRegion& region);
  // The project's users model (http.auth.users) as a record: the one this document declares
  // when it has fields, else the one of the models folder; read once per run, null when none.
  const TypeShape* UsersRecord();
  const TypeShape* ReadUsersRecord();
  // The rest parameter typed User of the callable's first signature, which takes the user's
  // fields by name.
  static const Syntax::ParameterInfo* UserFieldsParameter(const Syntax::CallableInfo* callable);
  // The users record's fields a call may set: not relations, not passwords.
  static std::vector<const FieldInfo*> SettableUserFields(const TypeShape& record);
  void CheckUserFields(const Syntax::CallableInfo& callable,
                       const std::vector<const Syntax::ArgumentNode*>& arguments,
                       const ExpressionRegion& region);
  // A column or field named that isn't among the candidates (WD5013); true when it is.
  bool CheckColumnName(std::u16string_view owner, std::u16string_view name, Syntax::TextSpan span,
                       std::u16string_view what, const std::vector<std::u16string>& candidates,
                       Syntax::DiagnosticSeverity severity);
  // A literal given for a record's field that its written type can't hold (WD5012).
  void CheckFieldValue(const TypeShape& record, const FieldInfo& field, Syntax::ExprPtr value,
                       const ExpressionRegion& region);
  bool CheckArgumentKind(const Syntax::ArgumentNode& argument, const ParameterSlot& slot,
                         const ExpressionRegion& region);
  void CheckNonEmptyText(Syntax::ExprPtr value, std::u16string_view name,
                         const ExpressionRegion& region);
  void NoteExpected(const Syntax::ArgumentNode& argument, const ParameterSlot& slot,
                    const ExpressionRegion& region);
  bool CheckTypeWords(const Syntax::ArgumentNode& argument, const ParameterSlot& slot,
                      const ExpressionRegion& region);
  // Names a call takes from the project's files: views for @view (a name
  // with no file reported) and .env names for @env, offered for completion.
  void CheckViewName(const std::vector<const Syntax::ArgumentNode*>& arguments,
                     const ExpressionRegion& region, Syntax::TextSpan call_span);
  void NoteEnvNames(const std::vector<const Syntax::ArgumentNode*>& arguments,
                    const ExpressionRegion& region, Syntax::TextSpan call_span);
  // The names the project's .env files set, each once, in file order.
  std::vector<std::u16string> EnvNames(const std::u16string& root);
  // Records the names at the call's empty brackets or its name literal; true at a literal.
  bool NoteCallNames(const std::vector<const Syntax::ArgumentNode*>& arguments,
                     const ExpressionRegion& region, Syntax::TextSpan call_span,
                     std::u16string_view type, const std::vector<std::u16string>& names);
  std::optional<std::u16string> ProjectRootOfFile();
  // The variables a SQL text's {...} placeholders bind, used by the call.
  void ReferenceSqlValues(const std::vector<const Syntax::ArgumentNode*>& arguments,
                          const ExpressionRegion& region, Analysis::Scope& scope);
  // What a type's normalize or value callback is given: the value it reads from.
  TypeShape* NormalizerInput(Syntax::ExprPtr node, const ExpressionRegion& region);
  // A block callback that never gives a value, for a method that uses it: reported, true.
  bool CheckBlockGivesValue(Syntax::ExprPtr value, const ParameterSlot& slot,
                            const ExpressionRegion& region);
  // A lambda whose parameters the callback it is given for can't fill.
  bool CheckCallbackFits(Syntax::ExprPtr value, const ParameterSlot& slot,
                         const ExpressionRegion& region, std::u16string_view label);
  // Whether a script parameter of the written type takes a null.
  static bool ParameterTakesNull(std::u16string_view type);
  // A text literal with nothing filled in and no fence, or null.
  static const Syntax::LiteralNode* PlainTextLiteral(Syntax::ExprPtr value);
  // Why a value doesn't fit a written type, as a phrase for a message, or none.
  static std::optional<std::u16string> AssignProblem(const TypeShape* shape,
                                                     std::optional<std::u16string_view> type);
  // Why a record value lacks the required fields of the record type declared (resolved at
  // the offset), or none.
  std::optional<std::u16string> RecordProblem(const TypeShape* shape,
                                              std::optional<std::u16string_view> type,
                                              int32_t offset);
  static std::optional<std::vector<Syntax::QuickFix>> TextFixes(
      Syntax::ExprPtr node, const TypeShape* shape, std::optional<std::u16string_view> type,
      const ExpressionRegion& region);
  void CheckGroups(std::u16string_view label, const SlotList& slots,
                   const std::pmr::map<int32_t, const Syntax::ArgumentNode*>& given,
                   const ExpressionRegion& region, Syntax::TextSpan call_span);
  static Syntax::TextSpan ArgumentRemovalSpan(const Syntax::ArgumentNode& argument,
                                              const ExpressionRegion& region);

  // Parameters without a type: WD6007, with the type the calls suggest.
  void CheckParameterTypes(const Syntax::MarkupElement& element,
                           const std::vector<FunctionParameter>& parameters,
                           std::span<const Symbol* const> symbols);
  static std::optional<std::u16string> WrittenType(const TypeShape* shape);

  // Strict files: the last pass of every analysis.
  void CheckStrict();
  // A document holding no element named strict declares nothing (the placement check has
  // read every element's name): only the project may make it strict then.
  bool IsStrictFile(bool holds_strict);
  // Whether any element of the tree is named strict.
  bool CheckStrictPlacement();
  void CheckProvenTypes();
  std::optional<std::u16string> UnprovenVariable(const Symbol& symbol);
  std::optional<std::u16string> UnprovenParameter(const Symbol& symbol);
  std::optional<std::u16string> UnprovenResult(const Symbol& symbol);
  static std::optional<std::u16string> Unproven(const TypeShape* shape, std::u16string_view what,
                                                bool typed);
  static bool GivesValue(const Syntax::MarkupElement& element);
  // The nearest project file above the document, read once; none without one.
  const Core::ProjectConfig* ProjectFor();

  // Expressions. Every region the walk makes is analysed once: its parse
  // errors reported, then each node walked in the region's scope.
  // `after_each` runs after each statement's walk (it declares what the next reads).
  void AnalyzeRegion(const ExpressionRegion& region,
                     const std::function<void(Syntax::ExprPtr)>& after_each = nullptr);
  void ReportSyntaxErrors(const ExpressionRegion& region,
                          const std::vector<Syntax::SyntaxError>& errors);
  // The walk over one expression: names resolved and referenced, scopes of
  // lambdas, matches and catches, and the checks of each node kind.
  // `argument` is set for the value of a call argument.
  void AnalyzeExpr(Syntax::ExprPtr node, const ExpressionRegion& region, Analysis::Scope& scope,
                   bool argument = false);
  TypeShape* Infer(Syntax::ExprPtr node, const ExpressionRegion& region);
  Syntax::TextSpan VariableNameSpan(const Syntax::VariableNode& node,
                                    const ExpressionRegion& region) const;
  // The region is an error's message, whose text is only shown.
  static bool ForTheError(const ExpressionRegion& region);
  // A lambda's parameters in a scope of its own over the lambda, their shapes
  // from `shapes` in order when given; then its body.
  void AnalyzeLambda(const Syntax::LambdaNode& lambda, const ExpressionRegion& region,
                     Analysis::Scope& scope, const std::vector<TypeShape*>* shapes);
  void AnalyzeCall(const Syntax::CallNode& call, const ExpressionRegion& region,
                   Analysis::Scope& scope);
  void AnalyzePipeTarget(const Syntax::PipeNode& pipe, const ExpressionRegion& region,
                         Analysis::Scope& scope);
  void AnalyzeMethodCall(const Syntax::MethodCallNode& call, const ExpressionRegion& region,
                         Analysis::Scope& scope);
  void AnalyzeMember(const Syntax::MemberNode& member, const ExpressionRegion& region,
                     Analysis::Scope& scope);
  void AnalyzeBinary(const Syntax::BinaryNode& node, const ExpressionRegion& region,
                     Analysis::Scope& scope);
  void AnalyzeCatch(const Syntax::CatchExpressionNode& node, const ExpressionRegion& region,
                    Analysis::Scope& scope);
  void AnalyzeMatch(const Syntax::MatchNode& node, const ExpressionRegion& region,
                    Analysis::Scope& scope);
  void AnalyzeCast(const Syntax::CastNode& node, const ExpressionRegion& region,
                   Analysis::Scope& scope);
  // Operators on values of the wrong kind (WD5005).
  void CheckArithmetic(const Syntax::BinaryNode& node, const ExpressionRegion& region,
                       Analysis::Scope& scope);
  bool CheckNativeArithmetic(const Syntax::BinaryNode& node, TypeShape* left, TypeShape* right,
                             const ExpressionRegion& region);
  void CheckNativeOrdering(const Syntax::BinaryNode& node, const ExpressionRegion& region);
  // Why an operand is not a number, or none; `used` is the variable whose
  // known text was read.
  std::optional<std::u16string> NotANumber(Syntax::ExprPtr operand, const ExpressionRegion& region,
                                           Analysis::Scope& scope, Symbol*& used);
  static std::u16string Shown(std::u16string_view text);
  static std::u16string Described(Syntax::ExprPtr operand, std::u16string_view type,
                                  const ExpressionRegion& region);
  static std::u16string NativeValues(std::u16string_view type);
  // A warning that rests on a variable's value: kept until after the last
  // run and given only if nothing assigns the variable again.
  void WarnUnless(Symbol* symbol, Syntax::TextSpan span, std::u16string_view code,
                  std::u16string message, std::vector<Syntax::QuickFix> fixes = {});
  bool NeverChanges(const Symbol* symbol) const;
  void ReportDeferred();
  // The plain text a declaration gives its variable, or none.
  void NoteKnownText(Symbol* symbol, Syntax::ExprPtr value);
  // SQL text given as a variable filled in by double quotes or joined with +,
  // or joined in the call: its values are pasted into the query.
  void NoteSqlSource(const Symbol* symbol, Syntax::ExprPtr value);
  void CheckSqlTextIsNotFilledIn(const std::vector<const Syntax::ArgumentNode*>& arguments,
                                 const ExpressionRegion& region);
  static bool JoinsText(Syntax::ExprPtr node);

  // Extensions: the methods `extend` blocks add, by receiver type, in the
  // analysis before the walk.
  static std::u16string ExtensionReceiver(std::u16string_view name);
  const std::vector<std::u16string>& KnownExtendableTypes() const;
  void HoistExtensions();
  // An extend block's placement, type and content, as the run checks them.
  // The block's checks; gives what its methods' `this` is.
  TypeShape* AnalyzeExtend(const Syntax::MarkupElement& element);
  // An extension method that replaces a built-in one without `override`, or
  // says `override` where there is nothing to replace.
  void CheckExtensionOverride(const Syntax::MarkupElement& fn, std::u16string_view name,
                              Syntax::TextSpan span, std::u16string_view receiver);
  bool BuiltInMethodFor(std::u16string_view receiver, std::u16string_view name) const;
  void AddExternalExtensions(const std::u16string& path,
                             std::unordered_set<std::u16string>& visited, bool from_project);
  // The catalogue's methods of that name that work on the receiver, asked
  // once per run for each name, type and facts.
  const std::vector<const Syntax::CallableInfo*>& AcceptedMethods(
      std::u16string_view name, const std::u16string& type, const Syntax::ReceiverFacts& facts);
  // A field called like a method, or a retired method: reported, true.
  bool FieldOrRetired(std::u16string_view name, Syntax::TextSpan name_span,
                      const TypeShape& receiver, std::u16string_view type);
  // `->name()` (empty brackets) rewritten as `.name`, when written so.
  std::optional<Syntax::TextChange> CallToField(Syntax::TextSpan name_span,
                                                std::u16string_view name) const;
  void CheckMethodReadAsField(const Syntax::MemberNode& member, const ExpressionRegion& region);
  static std::u16string Article(std::u16string_view type);
  // Plain values used as what they aren't: called, indexed, read at a field.
  static bool IsPlainScalar(std::u16string_view type);
  static std::u16string ScalarKind(std::u16string_view type);
  void CheckCallable(const Syntax::CallNode& call, const ExpressionRegion& region);
  void CheckIndexable(const Syntax::IndexNode& index, const ExpressionRegion& region);
  // A field read on a value without fields: reported, true. A misspelt
  // field of a map whose fields are known is warned of after the walk.
  bool CheckMapField(const TypeShape& shape, const Syntax::MemberNode& member,
                     const ExpressionRegion& region);
  void CheckTrackedMapField(const TypeShape& shape, const Syntax::MemberNode& member,
                            const ExpressionRegion& region);
  // A member an enum doesn't have: reported, true; true too for one it has.
  bool CheckEnumMember(const Syntax::MemberNode& member, const ExpressionRegion& region,
                       Analysis::Scope& scope);
  // A field a native type doesn't have, or has as a method: reported, true.
  bool CheckNativeField(const TypeShape& shape, const Syntax::MemberNode& member,
                        const ExpressionRegion& region);
  // A caught error read at a field near one it has: warned of, true.
  // A field the request doesn't have, near one it has (deferred: the file may set it).
  bool CheckRequestField(const Syntax::MemberNode& member, const ExpressionRegion& region);
  bool CheckErrorField(const TypeShape& shape, const Syntax::MemberNode& member,
                       const ExpressionRegion& region);
  // Wording of a method that works on another kind of value.
  static std::u16string Plural(std::u16string_view type);
  static bool HasTextForm(std::u16string_view type);
  static bool IsSemanticText(std::u16string_view type);
  static bool IsFenceType(std::u16string_view type);
  static std::u16string ToStringHint(const Syntax::CallableInfo& method, std::u16string_view type,
                                     std::u16string_view prefix, std::u16string_view name);
  // A retired call rewritten to a replacement that opens its own brackets
  // (`convert(from: json`), keeping the arguments written.
  std::optional<Syntax::QuickFix> RetiredCallFix(Syntax::TextSpan name_span,
                                                 std::u16string_view replacement) const;
  // The method exists, for other kinds than the receiver's (`candidates`, best first).
  void ReportOtherReceiver(std::u16string_view name, Syntax::TextSpan name_span,
                           const TypeShape& receiver, std::u16string_view type,
                           std::u16string_view prefix,
                           const std::vector<const Syntax::CallableInfo*>& candidates);
  // A method that an extension or a declaration of the script adds by that name.
  bool ScriptMethodNamed(std::u16string_view name);
  // A method on its receiver's shape: what the script declares, then the
  // catalogue's methods of a plainly known kind. `count` is -1 without brackets.
  void CheckMethod(std::u16string_view name, Syntax::TextSpan name_span, TypeShape* receiver,
                   int32_t count, bool piped,
                   const Syntax::NodeList<Syntax::ArgumentNode>& arguments,
                   const ExpressionRegion& region, Analysis::Scope& scope);

  // Null flow: a member read or method call on what may be null (WD5018),
  // unless a guard written on the same text proves it isn't.
  void CheckMaybeNull(Syntax::ExprPtr target, std::u16string_view operation,
                      const ExpressionRegion& region);
  // A method whose catalogue receiver is `any` takes null.
  bool TakesNull(std::u16string_view method);
  std::optional<std::u16string> NullSource(Syntax::ExprPtr node, const ExpressionRegion& region,
                                           int depth);
  std::optional<std::u16string> VariableNullSource(const Syntax::VariableNode& node,
                                                   const ExpressionRegion& region, int depth);
  struct Assigned {
    Syntax::ExprPtr Value = nullptr;
    const ExpressionRegion* Region = nullptr;
  };
  // The value last plainly assigned to the variable before a source offset.
  Assigned LastAssignment(const Symbol& symbol, int32_t position);
  static bool SameSymbol(const ExpressionRegion& region, const Symbol& symbol, int32_t offset);
  bool GivenWhenMade(const Syntax::VariableNode& node, std::u16string_view field,
                     const ExpressionRegion& region);
  static bool IsCollection(std::u16string_view type);
  // The text of a span without white space; empty when it runs past the text.
  static std::u16string Squeeze(Syntax::TextSpan span, std::u16string_view text);
  static bool Guards(Syntax::ExprPtr condition, std::u16string_view squeezed, bool when_true,
                     std::u16string_view text);
  static bool GuardedWithin(Syntax::ExprPtr node, Syntax::ExprPtr target,
                            std::u16string_view squeezed, std::u16string_view text);
  bool GuardedByStatements(const Syntax::MarkupElement* element, std::u16string_view squeezed);
  // A test before an elif or else, false there, proves it.
  bool EarlierBranchesGuard(const Syntax::MarkupElement& branch, std::u16string_view squeezed);
  bool TestGuards(const Syntax::MarkupElement& element, std::u16string_view squeezed,
                  bool when_true);
  bool HasElse(const Syntax::MarkupElement& if_element);
  static bool ExitsAlways(const Syntax::MarkupElement& if_element);

  // Neighbours: .ahead and .behind on refined values read into typed lists.
  void AddNeighbours(const Syntax::MarkupElement& element, TypeShape* shape);
  static void CopyNeighbours(const TypeShape* from, TypeShape* to);
  static bool IsNeighbour(const FieldInfo& field);
  // True when the member is a neighbour field, reported or not.
  bool CheckNeighbour(const TypeShape* target, const Syntax::MemberNode& member,
                      const ExpressionRegion& region, Analysis::Scope& scope);
  void CheckMadeAlone(const Syntax::MethodCallNode& call, const TypeShape* receiver,
                      const ExpressionRegion& region);

  // Private members: the type a private field or method belongs to, or
  // none; a use outside that type is reported (WD5010).
  static std::optional<std::u16string> PrivateOwner(const TypeShape* shape,
                                                    std::u16string_view name, bool is_method);
  void CheckPrivate(const TypeShape* shape, std::u16string_view name, bool is_method,
                    Syntax::TextSpan span, const ExpressionRegion& region);
  // The element and the elements it stands in, nearest first, through a component's html
  // block into the type whose render holds it.
  EnclosingElements Enclosing(const Syntax::MarkupElement* element) const {
    return {element, html_mode_ ? html_host_ : nullptr};
  }
  // A record's own field spelt this.name inside its methods (WD6012).
  std::u16string OwnFieldSpelling(std::u16string_view name, int32_t position) const;
  void CheckThisMember(const Syntax::MemberNode& member, const ExpressionRegion& region,
                       Analysis::Scope& scope);

  // Typed literals: a literal value against a written type (WD5012).
  // A value known statically: text, else the number.
  struct LiteralValue {
    std::optional<std::u16string> Text;
    double Number = 0;
  };
  std::optional<std::u16string> LiteralProblem(const LiteralValue& value,
                                               std::u16string_view type_text,
                                               Analysis::Scope& scope, int32_t position);
  void CheckLiteralFits(const LiteralValue& value, std::u16string_view type_text,
                        Syntax::TextSpan span, Analysis::Scope& scope, int32_t position, bool raw,
                        std::optional<std::u16string_view> context);
  void CheckTypedLiteral(Syntax::ExprPtr node, std::u16string_view type_text,
                         const ExpressionRegion& region, Analysis::Scope& scope, int32_t position,
                         std::optional<std::u16string_view> context = std::nullopt);
  // The items of a list literal and the entries of a map literal.
  void CheckTypedContainer(Syntax::ExprPtr node, std::u16string_view type_text,
                           const ExpressionRegion& region, Analysis::Scope& scope,
                           int32_t position);
  // A typed value's region; true when its text was judged as raw words.
  bool CheckTypedValue(const ExpressionRegion& region, std::u16string_view type_text,
                       Analysis::Scope& scope, int32_t position);
  // A value written as a plain number, true, false or null, which reads as
  // that one literal: judged as CheckTypedValue judges its parse, without
  // one. False (nothing judged) for any other text.
  bool CheckPlainLiteral(std::u16string_view text, std::u16string_view type_text,
                         Syntax::TextSpan span, const Syntax::MarkupElement& element,
                         Analysis::Scope& scope, int32_t position);
  // `[a, b]` unquoted for a list of a type that reads raw text: each raw
  // item judged as that type reads it; true when any item was raw.
  bool CheckRawListItems(const ExpressionRegion& region, std::u16string_view type_text,
                         Analysis::Scope& scope, int32_t position);
  // The line count of a text of more than one line, else none.
  static std::optional<int32_t> TextBlockLines(std::u16string_view text);
  // The enum a type name resolves to at a place, or null.
  const Symbol* EnumSymbol(std::u16string_view name, Analysis::Scope& scope, int32_t position);
  std::optional<std::u16string> LiteralProblemOf(const Core::Value& value,
                                                 std::u16string_view type_text,
                                                 Analysis::Scope& scope, int32_t position);
  std::optional<std::u16string> NativeProblem(const Core::Value& value, std::u16string_view type,
                                              std::u16string_view name,
                                              const Syntax::NativeTypeInfo& native);
  std::optional<std::u16string> DeclaredTypeProblem(const Core::Value& value,
                                                    std::u16string_view shown,
                                                    std::u16string_view type,
                                                    const Syntax::MarkupElement& element);
  // What raw unquoted text a type reads ("word", "handle", a native type's
  // kind), or none.
  std::optional<std::u16string> RawTextKindOf(std::u16string_view type_text,
                                              const Analysis::Scope& scope, int32_t position);
  // The answers for written built-in types, which no scope changes, by the text as written:
  // a script asks the same few again and again.
  std::unordered_map<std::u16string, std::optional<std::u16string>> built_in_raw_kinds_;
  // `string`, or a native type other than `port`.
  static bool IsTextRoot(std::u16string_view type_name);
  // Bare names joined by - + / or dots, numbers beside them: raw text as written.
  static bool IsRawWordNode(const Syntax::ExprNode* node);
  // `Colour.red`: a value, not raw text.
  bool NamesDeclaredMember(const Syntax::ParseResult& parse, Analysis::Scope& scope,
                           int32_t position);

  // Pattern literals: bare words a declared type's pattern reads (WD5012
  // for a word two types read, or one its type's rules refuse).
  struct LiteralVocabulary;
  struct LiteralState;
  LiteralState& Literals();
  bool IsUnboundLiteralWord(std::u16string_view word, Analysis::Scope& scope, int32_t position);
  LiteralVocabulary& LiteralPatternsAt(Analysis::Scope& scope, int32_t position);
  bool TryPatternLiteral(const Syntax::IdentifierNode& node, const ExpressionRegion& region,
                         Analysis::Scope& scope, bool report);
  bool TryPatternLiteral(Syntax::ExprPtr node, std::u16string_view word,
                         const ExpressionRegion& region, Analysis::Scope& scope, bool report);
  bool TryCompoundPatternLiteral(Syntax::ExprPtr node, const ExpressionRegion& region,
                                 Analysis::Scope& scope);
  std::optional<std::u16string> PatternLiteralProblem(const Symbol& type, std::u16string_view word,
                                                      Analysis::Scope& scope, int32_t position);
  bool ReportsPatternWords(const ExpressionRegion& region) const;
  // Literal types of one vocabulary declaring the same pattern (WD5015), once
  // after the last run.
  void CheckDuplicateLiteralPatterns();
  bool DeclaresErrorType(std::u16string_view name);

  // Refinements: the rules a type's chain judges without running code.
  std::shared_ptr<const Core::TypeRules> ReadRules(const Syntax::MarkupElement& element);
  std::shared_ptr<const Core::TypeRules> RulesOf(const Syntax::MarkupElement& element);
  bool IsPlainStringTrim(const Syntax::MarkupElement& type_element,
                         const Syntax::MarkupElement& normalize);
  // The rules of each link of the chain with the value reached there, from
  // the built-in end; stops at a code rule it can't follow.
  std::vector<RuleStep> StaticRefinementRules(const Syntax::MarkupElement& type_element,
                                              const Core::Value& value);
  static std::optional<std::u16string> RefinementProblem(std::u16string_view type_name,
                                                         std::u16string_view value_text,
                                                         std::u16string_view root,
                                                         const std::vector<RuleStep>& steps);
  static Core::Value PlainAs(std::u16string_view root, const Core::Value& item);
  // A match; a match the engine's limits stop counts as one.
  static bool SafeMatch(const Core::RegexValue& regex, std::u16string_view text);
  // Options of a built-in type written in a type text that its rules refuse (WD3006).
  void CheckTypeArguments(std::u16string_view type_text, Syntax::TextSpan span);
  // The finite values a refined type allows (its one_of list, narrowed by the
  // other rules of its chain), or none when it lists none.
  std::optional<std::vector<std::u16string>> RefinementChoices(
      const Syntax::MarkupElement& type_element, std::u16string_view root_name);
  static std::optional<std::vector<std::u16string>> ChoicesFromRules(
      const std::shared_ptr<const Core::TypeRules>& rules,
      const std::vector<std::shared_ptr<const Core::TypeRules>>& chain_rules,
      std::u16string_view root_name);
  // A money type's rates written in a type text that aren't a literal map of
  // currency codes to positive rates (WD3006).
  void CheckMoneyRates(std::u16string_view type_text, Syntax::TextSpan span);
  static std::optional<std::u16string> TypeArgumentProblem(std::u16string_view type_text,
                                                           std::u16string_view type_name,
                                                           const Core::Value& value);

  // An enum: its values checked, its name declared with them; the hover text.
  std::optional<std::u16string> AnalyzeEnum(const Syntax::MarkupElement& element,
                                            Analysis::Scope& scope);

  // Error types: the file's own declared before the walk with the whole
  // shape of their errors; the names of error types where attributes,
  // throws and calls give them; the shape of a catch's error.
  using ErrorFieldShapes = std::map<std::u16string, std::map<std::u16string, TypeShape*>>;
  struct DeclaredError;
  void HoistErrors(Analysis::Scope& root);
  void NoteRequiredFields(DeclaredError& error);
  // The error and its declared ancestors, nearest first, each once.
  std::vector<const DeclaredError*> ErrorChain(const DeclaredError& error);
  const DeclaredError* HoistedError(const Syntax::MarkupElement& element);
  void AnalyzeError(const Syntax::MarkupElement& element);
  // The scope of an error's message, where its fields are variables.
  Analysis::Scope* ErrorMessageScope(const Syntax::MarkupElement& element, Analysis::Scope& scope);
  TypeShape* CaughtErrorShape(const Syntax::MarkupElement& catch_element, Analysis::Scope& scope);
  void AddBuiltInErrorFields(TypeShape* shape, const std::optional<std::u16string>& name);
  static bool Catches(std::u16string_view caught, std::u16string_view thrown);
  static bool SameErrorFields(const ErrorFieldShapes& found, const ErrorFieldShapes& given);
  static std::vector<std::pair<std::u16string, Syntax::TextSpan>> ErrorTypeNames(
      const Syntax::DecodedText& text);
  void CheckErrorTypeAttributes(const Syntax::MarkupElement& element,
                                const Syntax::ElementInfo& info, Analysis::Scope& scope);
  // The same past its first test (whether the description names error types at all), out of
  // line: it is asked of every element.
  void CheckErrorTypeValues(const Syntax::MarkupElement& element, const Syntax::ElementInfo& info,
                            Analysis::Scope& scope);
  // `handled`: where the script catches a failure (inside a try).
  void CheckErrorTypeName(const std::u16string& name, Syntax::TextSpan span, Analysis::Scope& scope,
                          bool handled = false);
  bool ReferenceErrorType(const std::u16string& name, Syntax::TextSpan span,
                          Analysis::Scope& scope);
  std::vector<std::u16string> KnownErrorNames(const Analysis::Scope& scope, int32_t offset);
  // A call that makes an error: true when it was one and was checked here.
  bool AnalyzeErrorCall(const Syntax::CallNode& call, const Syntax::IdentifierNode& callee,
                        const ExpressionRegion& region, Analysis::Scope& scope);
  void NoteErrorCallFields(const Syntax::CallNode& call, const std::u16string& name,
                           const ExpressionRegion& region);
  // Error types declared in imported files, with their parents.
  const std::map<std::u16string, std::u16string>& ImportedErrorTypes();
  bool IsImportedErrorType(std::u16string_view name);

  // Faults a run would meet are not reported where the script handles them:
  // inside a try, the guarded side of a catch, the left of `??`.
  bool FaultsHandled() const { return handled_faults_ > 0; }

  // The walk over a call's arguments, and what is set aside of them until
  // the callee is known.
  // The item type a list method's arguments take, for completion.
  void NoteListItemArguments(const Syntax::MethodCallNode& call, const TypeShape* receiver,
                             const ExpressionRegion& region);
  void AnalyzeArguments(const Syntax::NodeList<Syntax::ArgumentNode>& arguments,
                        const ExpressionRegion& region, Analysis::Scope& scope,
                        const std::vector<TypeShape*>* lambda_shapes);
  // The shapes a built-in method calls a lambda argument with, one per
  // parameter, or none when nothing useful is known.
  std::optional<std::vector<TypeShape*>> LambdaParameterShapes(
      std::u16string_view method, TypeShape* receiver,
      const Syntax::NodeList<Syntax::ArgumentNode>* arguments, const ExpressionRegion* region);
  // The record a query of a model (or the model itself) reads rows of, or null.
  static TypeShape* QueryRecord(const TypeShape& shape);
  // A list of lists whose inner lists each fill `count` parameters.
  static bool FillsPicks(const TypeShape& shape, std::size_t count);
  void FlushBare(const Syntax::NodeList<Syntax::ArgumentNode>& arguments,
                 const ExpressionRegion& region, Analysis::Scope& scope);
  // An @name without brackets that names no command nor function: a word for
  // a handle parameter, else an unknown command once no parameter took it.
  bool IsUnknownReference(Syntax::ExprPtr node, const ExpressionRegion& region,
                          const Analysis::Scope& scope) const;

  // Type declarations: hoisted before the walk, filled from their bases,
  // fields, methods and (for models) implicit fields and relations.
  void HoistTypes(Analysis::Scope& root);
  static const std::vector<std::u16string>& BuiltInTypes();
  void DeclareFieldSymbols();
  void DescribeTypes();
  std::optional<DeclarationSite> SiteOf(Syntax::TextSpan span) const;
  // The trimmed `name` without a leading "$".
  static std::u16string DeclarationName(const Syntax::MarkupElement& element);
  bool IsTypeElement(const Syntax::MarkupElement& element) const;
  bool IsModelElement(const Syntax::MarkupElement& element) const;
  // The first model element named `name` in a document, at any depth (a project's model file).
  static const Syntax::MarkupElement* ModelNamed(const Syntax::MarkupDocument& document,
                                                 std::u16string_view name);
  bool IsEventElement(const Syntax::MarkupElement& element) const;
  bool IsModelMixin(const Syntax::MarkupElement& element) const;
  bool IsEnumName(std::u16string_view name);
  std::vector<std::u16string> WithNames(const Syntax::MarkupElement& element) const;
  const Syntax::MarkupElement* TypeElementIn(const Syntax::MarkupDocument& document,
                                             std::u16string_view name) const;
  const Syntax::MarkupElement* ImportedTypeElement(std::u16string_view name);
  const Syntax::MarkupElement* TypeElementNamed(std::u16string_view name);
  // The built-in type a refinement chain ends in, or none.
  std::optional<std::u16string> RefinedRoot(const Syntax::MarkupElement& element, int depth = 0);
  void FillType(const Syntax::MarkupElement& element, TypeShape* value,
                std::unordered_set<const Syntax::MarkupElement*>& visited);
  // The value shape a `with` name stands for, filled (or computed) first.
  TypeShape* BaseShapeOf(const Syntax::MarkupElement& element, std::u16string_view bare,
                         std::unordered_set<const Syntax::MarkupElement*>& visited, bool fill);
  Symbol* InheritedScope(Symbol* scope, TypeShape* value);
  const Syntax::MarkupElement* ComputedRule(const Syntax::MarkupElement& element) const;
  bool ComputesValue(const Syntax::MarkupElement& element, int depth);
  void ApplyComputedValue(const Syntax::MarkupElement& element, TypeShape* value,
                          std::unordered_set<const Syntax::MarkupElement*>& visited);
  TypeShape* ReadShape(const TypeShape* shape);
  // `group` on a type whose values carry a pattern with groups, and a call's
  // group checked against that pattern (WD5009).
  void AddPatternGroups(const Syntax::MarkupElement& element, TypeShape* value);
  void CheckPatternGroup(const Symbol& method,
                         const Syntax::NodeList<Syntax::ArgumentNode>& arguments,
                         const ExpressionRegion& region, Syntax::TextSpan name_span);

  // Fields of declared types.
  struct TextPart {
    std::u16string Text;
    int32_t Start = 0;
  };
  struct InlineField {
    std::u16string Name;
    std::optional<std::u16string> Type;
    Syntax::TextSpan Span{};
    bool Optional = false;
  };
  // Trimmed, then without trailing "?" and white space.
  static std::u16string CleanFieldName(std::u16string_view text);
  static bool IsValidFieldName(std::u16string_view name);
  static std::vector<TextPart> SplitTopLevel(std::u16string_view text);
  static std::vector<InlineField> InlineFields(const Syntax::DecodedText& value);
  static std::u16string FieldName(std::u16string_view key);
  TypeShape* ValueShape(std::u16string_view text);
  TypeShape* LiteralShape(Syntax::ExprPtr node);
  void FillFields(const Syntax::MarkupElement& element, TypeShape* value);

  // The checks of fields.
  void CheckInlineField(std::u16string_view part, int32_t offset, const Syntax::DecodedText& fields,
                        std::unordered_set<std::u16string>& names);
  void CheckOptionalIsOnName(std::u16string_view name, Syntax::TextSpan name_span,
                             std::u16string_view type, Syntax::TextSpan type_span);
  static bool IsFieldPath(std::u16string_view text);
  void AnalyzeField(const Syntax::MarkupElement& element, const Syntax::ElementInfo& info,
                    Analysis::Scope& scope);
  void ReferenceField(const FieldInfo& field, Syntax::TextSpan span, bool write);
  // A field read that a closed, named record doesn't declare (WD5010).
  void CheckRecordField(const TypeShape& record, std::u16string_view name, Syntax::TextSpan span);
  // "{type} has no field '{name}'." with the nearest field or the list of fields.
  void ReportNoField(const TypeShape& record, std::u16string_view name, Syntax::TextSpan span,
                     Syntax::DiagnosticSeverity severity, std::u16string_view code);
  // A member read of a record this document declares: the field's reference, or WD5010.
  void CheckDeclaredField(const Syntax::MemberNode& member, const ExpressionRegion& region,
                          bool write);

  // The walk's check of a type declaration and the scopes of its code.
  void AnalyzeType(const Syntax::MarkupElement& element, const Syntax::ElementInfo& info,
                   Analysis::Scope& attribute_scope, Analysis::Scope& enclosing, bool walk);
  void CheckTypeBody(const Syntax::MarkupElement& element, TypeShape* value,
                     std::unordered_set<std::u16string>& names);
  Symbol* DeclareImplicit(Analysis::Scope& scope, std::u16string_view name, TypeShape* shape,
                          std::u16string description, const Syntax::MarkupElement& element,
                          std::optional<Syntax::TextSpan> span = std::nullopt);
  bool RefinementRule(const Syntax::MarkupNode& node, bool refinement) const;
  // Symbols that stand for a record's own fields inside its body.
  bool IsOwnField(const Symbol* symbol) const { return own_fields_.count(symbol) > 0; }

  // Options, bases and contracts of a type.
  static Syntax::TextSpan OptionSpan(const Syntax::MarkupAttribute& attribute);
  std::u16string RefinementBaseName(const Syntax::MarkupElement& element);
  void CheckTypeOptionKinds(const Syntax::MarkupElement& element, TypeShape* value);
  bool OptionWrittenAsField(const Syntax::MarkupElement& type, const Syntax::MarkupElement& field,
                            TypeShape* value, bool refinement);
  void CheckWithNames(const Syntax::MarkupElement& element);
  void CheckMethodContract(const Syntax::MarkupElement& element, TypeShape* value);
  bool CheckRenders(const Syntax::MarkupElement& element, std::u16string_view type_name,
                    const Syntax::MarkupElement*& page_render);
  void CheckSignatures(const std::vector<const Core::MethodSignature*>& signatures,
                       const Syntax::MarkupElement& element, const TypeShape& value,
                       std::u16string_view base, Syntax::TextSpan extends_span, bool component);

  // Inherited methods and model hooks, and the stubs offered for them.
  struct MemberStub {
    std::u16string Name;
    std::optional<std::u16string> Params;
    std::u16string Comment;
    bool operator==(const MemberStub&) const = default;
    std::u16string ToString() const;
  };
  std::vector<const Syntax::MarkupElement*> FnChildren(const Syntax::MarkupElement& element) const;
  std::vector<std::pair<std::u16string, const Syntax::MarkupElement*>> MethodsOf(
      const Syntax::MarkupElement& element,
      std::unordered_set<const Syntax::MarkupElement*>& visited);
  static std::u16string LineIndent(std::u16string_view text, int32_t offset);
  std::optional<Syntax::TextChange> AddMembersChange(const Syntax::MarkupElement& element,
                                                     const std::vector<MemberStub>& stubs);
  // A code action without a diagnostic, once per span and title.
  void Offer(Syntax::TextSpan span, Syntax::QuickFix fix);
  static Syntax::TextSpan HeadSpan(const Syntax::MarkupElement& element);
  void CheckInheritedMembers(const Syntax::MarkupElement& element);
  void CheckModelHooks(const Syntax::MarkupElement& element);

  // A declared type called like a function; false when the callee names no type.
  bool AnalyzeTypeCall(const Syntax::NodeList<Syntax::ArgumentNode>& arguments,
                       Syntax::TextSpan call_span, const Syntax::IdentifierNode& callee,
                       const ExpressionRegion& region, Analysis::Scope& scope, bool piped);

  // Factories of refinement types and calls of generic functions.
  std::vector<const Syntax::MarkupElement*> RefinementChain(const Syntax::MarkupElement& element);
  std::vector<std::u16string> FactoryCandidates(std::u16string_view type_name);
  void CheckFactory(const Syntax::MarkupElement& element, TypeShape* shape,
                    const ExpressionRegion* region);
  void CheckGenericCall(const Symbol& function, const Syntax::CommandCallNode& call,
                        const ExpressionRegion& region);

  // Types written as text.
  static std::u16string TypeBase(std::u16string_view text);
  TypeShape* TypeNamed(std::u16string_view text, int32_t position);
  std::vector<std::u16string> TypeNames();
  bool KnownElsewhere(std::u16string_view base, int32_t position);
  static bool InsideTry(const Syntax::MarkupElement* element);
  bool CheckTypeAttribute(const Syntax::MarkupAttribute& attribute);
  bool CheckTypeText(std::u16string_view text, Syntax::TextSpan span, int32_t position,
                     Analysis::Scope* scope);
  void ReferenceTypeName(std::u16string_view base, Syntax::TextSpan span);
  // Derived type names (Post.fields, draft|live): the text reads as a type and
  // its name resolves; its type and field parts referenced for the editor.
  bool CheckDerivedType(std::u16string_view text, Syntax::TextSpan span);
  void ReferenceDerivedType(std::u16string_view text, Syntax::TextSpan span);
  // A type name an imported file declares, referenced where it is written.
  void ReferenceImportedType(std::optional<std::u16string_view> type_text, Syntax::TextSpan span);
  // Advice for a type declared inside a component of an imported file.
  std::u16string NestedElsewhere(std::u16string_view type_name);
  // A parameter's written type names something the script can reach.
  // `base` is the type's TypeBase, which the caller has at hand.
  void CheckParameterTypeIsKnown(std::u16string_view type, const std::u16string& base,
                                 Syntax::TextSpan span, int32_t position);
  // The fix that moves such a type to a file of its own and imports it here.
  std::optional<std::vector<Syntax::QuickFix>> NestedElsewhereFix(std::u16string_view type_name);
  // Where a declaration moved out of `source_path` goes: the project's folder
  // for its kind, its kebab-case name; none outside a project.
  std::optional<std::u16string> MoveTarget(const Syntax::MarkupElement& declaration,
                                           std::u16string_view source_path);
  // A full path seen from the nearest folder holding the project file.
  std::u16string ProjectRelative(std::u16string_view full_path) const;
  // Nested declarations of this code-form file offered as moves to files of their own.
  void OfferNestedMoves(const Syntax::MarkupElement& element);

  // Walk steps the declaration checks reuse.
  void WalkNode(const Syntax::MarkupNode& node, Analysis::Scope& scope, bool markup);
  ExpressionRegion* AnalyzeAttributeRegion(const Syntax::MarkupElement& element,
                                           const Syntax::MarkupAttribute& attribute,
                                           Analysis::Scope& scope);
  ExpressionRegion* AnalyzeExpressionRegion(const Syntax::MarkupElement& element,
                                            const Syntax::MarkupAttribute* attribute,
                                            const Syntax::DecodedText& text, RegionKind kind,
                                            Analysis::Scope& scope);

  // Models.
  struct ModelFieldType {
    std::u16string Name;
    std::u16string Type;
    bool Optional = false;
  };
  struct ModelRelation {
    std::u16string Name;
    const Syntax::MarkupElement* Target = nullptr;
    bool Many = false;
    bool BelongsTo = false;
  };
  static std::vector<ModelFieldType> ModelFieldTypes(const Syntax::MarkupElement& element);
  std::vector<ModelRelation> OwnModelRelations(const Syntax::MarkupElement& element);
  std::vector<ModelRelation> ModelRelations(
      const Syntax::MarkupElement& element,
      std::unordered_set<const Syntax::MarkupElement*>& visited);
  // A model's settings by name as written: its own over those its bases pass
  // on (a base's bracket settings over the base's own), once per run.
  const std::map<std::u16string, std::u16string>& ModelOptions(
      const Syntax::MarkupElement& element);
  void FillModelFields(const Syntax::MarkupElement& element, TypeShape* value);
  void FillRelations(const Syntax::MarkupElement& element, TypeShape* value);
  // Leading-dot words: an enum's word where a place expects one, a member of
  // a loop's item or of `this`, or a function of an item for a parameter.
  struct LoopItem {
    const Symbol* Item = nullptr;
    TypeShape* Shape = nullptr;
    Syntax::TextSpan Content{};
  };
  struct DotOwner {
    bool Found = false;
    const TypeShape* Owner = nullptr;
    const LoopItem* Item = nullptr;
  };
  struct Holding {
    bool Knows = false;
    bool Has = false;
  };
  struct DotEnum {
    std::u16string Name;
    std::vector<std::u16string> Values;
    Language::Symbol* Enum = nullptr;
  };
  static int32_t DotOffset(const Syntax::LambdaNode& lambda, const ExpressionRegion& region);
  static bool IsDotArgument(const Syntax::ArgumentNode& argument);
  void NoteLoopItem(const Syntax::MarkupElement& loop, const Symbol* item, TypeShape* shape);
  std::vector<const LoopItem*> LoopItemsAt(int32_t offset) const;
  const TypeShape* ThisAt(const Analysis::Scope* scope, int32_t offset,
                          const ExpressionRegion& region) const;
  Holding Holds(const TypeShape* shape, std::u16string_view word) const;
  bool HasDotMember(const TypeShape* shape, std::u16string_view word) const;
  // Mode 0 takes an owner that holds the word, 1 also one that knows no
  // members, 2 also the innermost loop item or `this`.
  DotOwner OwnerAt(const Analysis::Scope* scope, int32_t offset, std::u16string_view word, int mode,
                   const ExpressionRegion& region) const;
  std::vector<const TypeShape*> OwnersAt(const Analysis::Scope* scope, int32_t offset,
                                         const ExpressionRegion& region) const;
  // An assignment to a member of a loop's implicit `this` (.price = 3 inside
  // a for), written on the loop's item instead; null for any other.
  // A bare call of a name that is no function, type or job: a command
  // written without @, a method, or a function or type nobody declares.
  void ReportUnknownCall(const Syntax::IdentifierNode& callee, const ExpressionRegion& region);
  const Syntax::AssignmentNode* OnLoopItem(const Syntax::AssignmentNode& assignment,
                                           const ExpressionRegion& region,
                                           const Analysis::Scope& scope);
  bool LoopOwner(const Syntax::LambdaNode& lambda, const Analysis::Scope& scope,
                 const ExpressionRegion& region) const;
  // A word the place doesn't allow that a loop's item or `this` may hold.
  bool OwnerMayTake(const Syntax::LambdaNode& lambda, const std::vector<std::u16string>& words,
                    const Analysis::Scope* scope, const ExpressionRegion& region) const;
  std::optional<DotEnum> EnumOf(std::u16string_view type_text, const Analysis::Scope* scope,
                                int32_t offset) const;
  void AnalyzeDot(const Syntax::LambdaNode& lambda, const ExpressionRegion& region,
                  Analysis::Scope& scope);
  void AnalyzeOnOwner(const Syntax::LambdaNode& lambda, const ExpressionRegion& region,
                      Analysis::Scope& scope, const DotOwner& owner);
  void AnalyzeItemFunction(const Syntax::LambdaNode& lambda, const ExpressionRegion& region,
                           Analysis::Scope& scope);
  bool ClaimDot(const Syntax::LambdaNode& lambda, const TypeShape* shape,
                const ExpressionRegion& region);
  // The same for a place whose type is written (a typed variable, a list
  // item): a dot word there is a word of the enum the type names.
  bool ClaimDot(Syntax::ExprPtr node, std::u16string_view type_text, const ExpressionRegion& region,
                const Analysis::Scope* scope, int32_t offset);
  void CheckDotWord(const Syntax::LambdaNode& lambda, std::u16string_view type_name,
                    const std::vector<std::u16string>& words, Symbol* enum_symbol,
                    const ExpressionRegion& region, bool handled);
  static bool MayTakeItemMember(const ParameterSlot& slot);
  static bool TakesItemFunction(const ParameterSlot& slot);
  void SetAsideDotArgument(const Syntax::ArgumentNode& argument, const ExpressionRegion& region,
                           Analysis::Scope& scope);
  void ClaimDotArgument(std::u16string_view callee, const Syntax::ArgumentNode& argument,
                        const ParameterSlot& slot, const ExpressionRegion& region);
  void FlushDot(const Syntax::ArgumentNode& argument, const ExpressionRegion& region);
  void ReportUnclaimedDots();
  std::vector<Symbol*> VisibleEnumsWith(std::u16string_view word,
                                        const Analysis::Scope* scope) const;
  void ReportNeedsType(const Syntax::LambdaNode& lambda, const ExpressionRegion& region,
                       const Analysis::Scope* scope, const std::optional<std::u16string>& reason);

  // Bare words where a value is expected (WD2004): names without `$` or `@`,
  // and unquoted text in arithmetic.
  bool JudgesBareWords(const ExpressionRegion& region) const;
  bool MayBeLiteralWord(std::u16string_view name) const;
  void AnalyzeBareIdentifier(const Syntax::IdentifierNode& identifier,
                             const ExpressionRegion& region, Analysis::Scope& scope);
  bool UnquotedWords(Syntax::ExprPtr node, const ExpressionRegion& region, Analysis::Scope& scope,
                     std::vector<std::u16string>& words) const;
  // Whether an arithmetic tree holds only numbers and unknown words, and whether it holds a
  // word: judged once per node while the outermost sum is walked, so an N-term sum costs N.
  struct UnquotedVerdict {
    bool Qualifies = false;
    bool HasWords = false;
  };
  UnquotedVerdict JudgeUnquoted(Syntax::ExprPtr node, const ExpressionRegion& region,
                                Analysis::Scope& scope);
  // Open while an arithmetic node is walked; the outermost one forgets the verdicts.
  class ArithmeticWalk {
   public:
    explicit ArithmeticWalk(Analyzer& analyzer) : analyzer_(analyzer) {
      ++analyzer_.arithmetic_depth_;
    }
    ~ArithmeticWalk() {
      if (--analyzer_.arithmetic_depth_ == 0) analyzer_.unquoted_verdicts_.clear();
    }
    ArithmeticWalk(const ArithmeticWalk&) = delete;
    ArithmeticWalk& operator=(const ArithmeticWalk&) = delete;

   private:
    Analyzer& analyzer_;
  };
  bool ReportUnquotedText(const Syntax::BinaryNode& node, const ExpressionRegion& region,
                          Analysis::Scope& scope);
  // A money amount written as a literal (GBP9, GBP9.50) whose name no variable
  // takes: recorded as money and, with `report`, checked as money.
  bool CheckMoneyLiteral(Syntax::ExprPtr node, const ExpressionRegion& region,
                         Analysis::Scope* scope, bool report);
  // Text made only of date pattern letters and separators (dd-MM-yyyy).
  static bool DatePattern(std::u16string_view text);
  // Where the name ends when the line up to `start` reads `$name =`.
  std::optional<int32_t> AssignedNameEnd(int32_t start) const;

  const std::optional<std::u16string>& Path() const { return path_; }
  const std::optional<std::u16string>& Folder() const { return folder_; }
  std::optional<std::u16string> ResolvePath(std::u16string_view written) const;
  static std::optional<std::u16string> ResolveIn(const std::optional<std::u16string>& folder,
                                                 std::u16string_view written);

 private:
  friend class AnalyzerWalk;
  // A new report's severity: an old spelling in the code form is an error.
  Syntax::DiagnosticSeverity ReportedSeverity(Syntax::DiagnosticSeverity severity,
                                              std::u16string_view code) const;
  const RegionParse& ParseRegion(const Syntax::DecodedText& text, RegionKind kind);
  // The document's elements in document order (the tree is frozen: one list for all runs).
  const std::vector<const Syntax::MarkupElement*>& AllElements();
  // Of those, the ones named (ignoring case) type, model, event, error or import, or
  // "Wendril." and more: every element a hoisting pass of types, errors or packages takes,
  // which each pass still tells apart as it would among all elements.
  const std::vector<const Syntax::MarkupElement*>& DeclarationSites();
  // What element.Documentation() gives. Every run asks it of each function and assignment,
  // and it seeks the element among its siblings for a doc comment before it: in a tree
  // without doc comments an element of the tree has only its description attribute.
  std::optional<std::u16string> DocumentationOf(const Syntax::MarkupElement& element);

  // Passes of a run.
  void ResolvePackages();
  void DeclareBuiltIns(Analysis::Scope& root);
  void AnalyzeFrontMatter(Analysis::Scope& root);
  void HoistFunctions(Analysis::Scope& root);
  // The symbol of a function hoisted before, declared in the root.
  Symbol* DeclareFunction(const TreeParses::HoistedFunction& hoisted, Analysis::Scope& root);
  void WalkChildren(const Syntax::MarkupNodeList& nodes, Analysis::Scope& scope, bool markup);
  // Asked for every element by each hoisting pass: inline, so the page test and the compare
  // cost what they read.
  bool ElementNamed(const Syntax::MarkupElement& element, std::u16string_view name) const {
    return PageContext() ? Syntax::TextCase::EqualsIgnoringCase(element.Name, name)
                         : element.Name == name;
  }
  // Post-passes after the last run.
  void PostPasses(bool check_unused_functions);
  // What one walk over the regions' trees finds for the two checks below,
  // which each report as if they had walked the trees themselves.
  struct RegionFindings {
    // Code form only: the text literals with nothing filled in outside any string's
    // filled-in parts, each region's in the order the walk met them (a region's run
    // stays together).
    std::vector<std::pair<const ExpressionRegion*, const Syntax::LiteralNode*>> Literals;
    // The spellings found, each beside its region.
    std::vector<Syntax::OldSpelling> Spellings;
    std::vector<const ExpressionRegion*> SpellingRegions;
  };
  // Walked on the first call, after the last run; a walk that faults is not kept, so the
  // other check walks again.
  const RegionFindings& InRegions();
  std::unique_ptr<const RegionFindings> region_findings_;
  // The retired spellings the converter's recognisers find, with their fixes.
  void CheckSpellings();
  // How values are written: argument forms, lengths of time, quotes. Runs
  // over every attribute with metadata and every text literal until the
  // attribute walk calls CheckArgumentForm itself.
  void CheckValueForms();
  void CheckArgumentForm(const Syntax::MarkupElement& element,
                         const Syntax::MarkupAttribute& attribute,
                         const Syntax::AttributeInfo* info);
  void CheckXmlDuration(const Syntax::MarkupAttribute& attribute,
                        const Syntax::AttributeInfo* info);
  void CheckPlainTextQuotes(Syntax::TextSpan span);
  void ReportDurationUnit(Syntax::TextSpan span, std::u16string_view name, std::u16string_view form,
                          bool xml);
  bool IsCodeFile() const;
  struct ErrorState;
  ErrorState& Errors();
  struct NullFlowState;
  struct NullFlowSiblings;
  NullFlowState& NullFlow();
  const NullFlowSiblings& SiblingsOf(const Syntax::MarkupElement& parent);

  const Catalog::LanguageCatalog& catalog_;
  // The run's own working tables (the functions it hoisted, the shapes its calls pass) take
  // their memory from here: made piece by piece, dropped together with the run.
  std::pmr::monotonic_buffer_resource run_memory_;
  AnalysisFiles files_;
  std::unique_ptr<DocumentAnalysis> analysis_;
  std::shared_ptr<const Syntax::SourceText> source_;
  std::optional<std::u16string> path_;
  std::optional<std::u16string> folder_;
  int32_t kind_ = 0;
  bool html_mode_ = false;
  // While a component's html block is walked: the element holding the render that returns it.
  const Syntax::MarkupElement* html_host_ = nullptr;
  std::unique_ptr<TypeInference> inference_;
  // The inferred shapes of the regions being checked, one table per depth (a region's
  // check may check another inside it): each region empties the table of its depth, so
  // one table's slots serve all the regions of a run.
  std::vector<std::unique_ptr<TypeInference::Memo>> region_memos_;
  std::size_t region_depth_ = 0;
  std::unordered_set<std::u16string, Syntax::TextCase::IgnoringCaseHash,
                     Syntax::TextCase::IgnoringCaseEqual>
      imported_packages_;
  std::unordered_set<std::u16string, Syntax::TextCase::IgnoringCaseHash,
                     Syntax::TextCase::IgnoringCaseEqual>
      available_packages_, page_packages_, needed_packages_;
  std::optional<std::u16string> last_needed_, last_available_, last_imported_;
  // The package an element's description names that was last found imported (the
  // catalogue's own text): the elements after it mostly name the same.
  const std::u16string* element_package_ = nullptr;
  // The record the walk found last (null: none), which the checks of its element read: each
  // check tells by its element whether the record is its own.
  ElementRecord* record_ = nullptr;
  // Elements whose children the steps check saw, with the steps holder each is (or null).
  std::array<std::pair<const Syntax::MarkupElement*, const Syntax::ElementInfo*>, 16>
      step_holders_{};
  // The function each hoisted `fn` element declared.
  std::pmr::unordered_map<const Syntax::MarkupElement*, Symbol*> functions_{&run_memory_};
  // The shapes calls passed, in the order they were noted; grouped by parameter once the run
  // ends, so that noting one costs an append.
  struct NotedArgument {
    std::u16string Name;
    int32_t Function;
    TypeShape* Shape;
  };
  std::pmr::vector<NotedArgument> noted_arguments_{&run_memory_};
  std::optional<std::vector<std::u16string>> declared_enums_;
  std::optional<std::u16string> entry_function_name_;
  std::optional<std::vector<std::u16string>> middleware_groups_;
  std::shared_ptr<const Core::ProjectConfig> project_;
  bool project_read_ = false;
  bool users_read_ = false;
  const TypeShape* users_record_ = nullptr;
  std::optional<std::unordered_set<std::u16string>> declared_types_;
  std::map<std::u16string, std::vector<std::u16string>> import_table_;

  // Leading dots of this run: met and not yet explained, decided, and given
  // as arguments whose parameter is not known yet.
  struct PendingDot {
    const Syntax::LambdaNode* Lambda = nullptr;
    const ExpressionRegion* Region = nullptr;
    Analysis::Scope* Scope = nullptr;
    bool Handled = false;
  };
  std::map<int32_t, PendingDot> pending_dots_;
  std::unordered_set<int32_t> claimed_dots_;
  std::unordered_map<const Syntax::ArgumentNode*, PendingDot> dot_arguments_;
  // Unknown references a handle parameter took as its word.
  std::unordered_set<const Syntax::ArgumentNode*> taken_references_;
  std::vector<LoopItem> loop_items_;

  int handled_faults_ = 0;
  // Above 0 on the left of ??: a read that may give nothing is meant there.
  int fallback_reads_ = 0;
  // Above 0 inside a lambda's body, which runs where it is called.
  int lambda_depth_ = 0;
  // The receiver of the method whose arguments are being bound, or null.
  const TypeShape* call_receiver_ = nullptr;
  // Inside a call's argument, whose words the binding judges, or a lambda,
  // which a query may read as SQL.
  int argument_depth_ = 0;
  int arithmetic_depth_ = 0;
  std::unordered_map<const Syntax::BinaryNode*, UnquotedVerdict> unquoted_verdicts_;
  std::optional<std::u16string> site_root_;
  bool site_root_read_ = false;
  std::unordered_map<std::u16string, std::optional<std::u16string>> component_files_;
  std::unordered_map<std::u16string, std::optional<std::vector<Syntax::TemplateContract::Input>>>
      template_inputs_;
  // The member an assignment being walked writes, whose field reference is a write.
  const Syntax::MemberNode* assigned_member_ = nullptr;
  // "call" while the statements of a call: shorthand are analysed.
  std::optional<std::u16string> shorthand_;
  struct Deferred {
    std::function<bool()> Test;
    std::function<void()> Action;
  };
  std::vector<Deferred> deferred_;
  std::unordered_map<const Symbol*, std::u16string> known_texts_;
  std::unordered_set<const Symbol*> filled_texts_;
  std::unordered_set<const Symbol*> joined_texts_;
  mutable std::optional<std::vector<std::u16string>> extendable_types_;
  std::optional<std::unordered_set<std::u16string>> script_methods_;
  std::unordered_map<std::u16string, std::vector<const Syntax::CallableInfo*>> accepted_methods_;
  // The key of the last question asked of the table above, and its entry (which stays
  // put): a method call is asked about by each of its checks in turn.
  std::u16string accepted_key_;
  const std::vector<const Syntax::CallableInfo*>* accepted_last_ = nullptr;
  // By the accepted list (which stays put) and the model flag, with the native
  // table's version the slots' raw-text kinds were read at.
  struct MethodSlotsKeyHash {
    std::size_t operator()(const std::pair<const void*, bool>& key) const noexcept {
      return std::hash<const void*>{}(key.first) ^ static_cast<std::size_t>(key.second);
    }
  };
  std::unordered_map<std::pair<const void*, bool>, std::pair<int32_t, KeptSlots>,
                     MethodSlotsKeyHash>
      method_slots_;
  // Slot lists calls gave back, kept with their room; a call that checks another call inside
  // takes its own.
  std::vector<SlotLists> spare_slots_;

  // The declared types in document order, this document's type elements by
  // name, and the function each query method was made from.
  std::vector<std::pair<const Syntax::MarkupElement*, TypeShape*>> declared_order_;
  mutable std::optional<std::unordered_map<std::u16string, const Syntax::MarkupElement*>>
      type_elements_;
  std::unordered_map<const Symbol*, Symbol*> query_methods_;
  // The `group` methods made here and the pattern each reads (held by rules_).
  std::unordered_map<const Symbol*, const Core::RegexValue*> group_methods_;
  // The project's view names and .env names, read once an analysis: its files don't change
  // while it runs, and a script may name many views in each run.
  std::optional<std::optional<std::vector<std::u16string>>> view_names_;
  // The project's code-form scripts, read for the first cross-file hint of a run.
  std::optional<std::shared_ptr<const ProjectDeclarations>> project_declarations_;
  const ProjectDeclarations* Declarations();
  std::vector<std::u16string> FilesDeclaring(std::u16string_view name, bool constant);
  std::optional<std::u16string> ElsewhereWords(std::u16string_view name, bool constant);
  std::vector<Syntax::QuickFix> ImportFixes(std::u16string_view name, Syntax::TextSpan span,
                                            bool constant);
  std::optional<std::vector<std::u16string>> env_names_;
  // Field elements that are options, the scopes field defaults are read in,
  // and the symbols of a record's own fields in its body.
  std::unordered_set<const Syntax::MarkupElement*> option_fields_;
  std::unordered_map<const Syntax::MarkupElement*, Analysis::Scope*> default_scopes_;
  std::unordered_set<const Symbol*> own_fields_;
  std::unordered_set<const TypeShape*> declared_values_;
  std::unordered_map<const Syntax::MarkupElement*, std::map<std::u16string, std::u16string>>
      model_options_;

  // False in a run whose reports are thrown away (the first of a document
  // whose functions may give it shapes to carry, which only gathers the
  // shapes the next run starts from): the checks that only report are
  // skipped there. The walk still declares and infers all that the shapes
  // carried to the next run come from.
  bool reports_ = true;
  // Whether a function of the document's own may give a result the fixed
  // point carries: one that declares or gives a result, a method made from a
  // model or a pattern, or a return with a value anywhere. Parameters are left
  // out: most are passed nothing a run carries.
  bool MayCarryShapes();
  // Whether a statement of a script gives nothing a gathering run carries:
  // loops, branches and output whose texts call nothing (no parenthesis, no
  // at sign, no pipe), assign nothing and return nothing. Such a run leaves
  // them unwalked.
  bool GivesNoShapes(const Syntax::MarkupElement& element) const;
  // Whether the checks of a value's tree only report and note references, leaving inference
  // as it was: a gathering run, which keeps neither, may pass over them.
  static bool ChecksKeepInference(Syntax::ExprPtr node, int depth = 0);
  // Whether a gathering run may pass over a region's checks at all: outside a partial page,
  // an expression region with no syntax error to report.
  bool GathersWithoutChecks(const ExpressionRegion& region) const;
  // Whether a gathering run may declare a statement block's assignments without walking
  // their checks: each statement assigns to a $variable a value whose checks keep
  // inference, outside a try.
  bool DeclaresWithoutChecks(const ExpressionRegion& region) const;
  // Whether a gathering run may leave an expression region's checks unwalked: each root's
  // checks keep inference, or it calls a function of the script's own (whose checks only
  // report) with arguments whose checks keep inference.
  bool LeavesChecksUnwalked(const ExpressionRegion& region) const;
  // Whether a text holds any of a few units (a literal's), eight units of the text a step
  // (the standard find_first_of looks every unit up in the set by a call). A text of eight
  // units or more ends with a block that may read again units the one before it read; a
  // shorter one is compared unit by unit.
  template <std::size_t N>
  static bool HoldsAnyOf(std::u16string_view text, const char16_t (&units)[N]) {
    static_assert(N > 1);
    namespace Scan = Syntax::UnitScan;
    const char16_t* const data = text.data();
    const std::size_t size = text.size();
    auto block_holds = [&units](const char16_t* at) {
      const Scan::Units block = Scan::Load(at);
      auto lanes = block == units[0];
      for (std::size_t i = 1; i + 1 < N; ++i) lanes |= block == units[i];
      return Scan::HitsOf(lanes).Any();
    };
    if (size >= Scan::kStep) {
      for (std::size_t at = 0; size - at > Scan::kStep; at += Scan::kStep) {
        if (block_holds(data + at)) return true;
      }
      return block_holds(data + size - Scan::kStep);
    }
    for (std::size_t at = 0; at < size; ++at) {
      for (std::size_t i = 0; i + 1 < N; ++i) {
        if (data[at] == units[i]) return true;
      }
    }
    return false;
  }
  static bool IsPlainStatement(std::u16string_view name);
  // Whether a `do` element only assigns plain values (no call of any kind, no pipe, no
  // block, nothing declared inside) to plain variables; adds the names it assigns.
  bool AssignsPlainValues(const Syntax::MarkupElement& element,
                          std::pmr::vector<std::u16string_view>& names);
  // Before a gathering run's walk: which top-level statements it leaves out (true), and
  // which plain statements it tested and walks (false). An assignment of plain values is
  // left out when no part the run walks names a variable it assigns.
  void PlanGathering();
  std::pmr::unordered_map<const Syntax::MarkupElement*, bool> gathering_plan_{&run_memory_};
  // Set while a statement that failed that test is walked, so that no part
  // of it is tested again (the tests stay linear in the tree).
  bool gathering_tested_ = false;

  // Carried between runs.
  ReturnShapes return_shapes_;
  ParameterShapes parameter_shapes_;
  std::shared_ptr<ImportedResults> imported_results_ = std::make_shared<ImportedResults>();
  // The native-type files' paths and texts, read once a run (null: none).
  std::optional<std::shared_ptr<const std::u16string>> natives_text_;
  std::shared_ptr<TreeParses> parses_ = std::make_shared<TreeParses>();
  // Shared, so the header needs only its name.
  std::shared_ptr<NullFlowState> null_flow_;
  std::shared_ptr<ErrorState> errors_;
  std::unordered_map<const Syntax::MarkupElement*, std::shared_ptr<const Core::TypeRules>> rules_;
  std::shared_ptr<LiteralState> literals_;
  // The fields this run's calls pass to built-in error types, and what the
  // run before found (a catch sees those).
  ErrorFieldShapes error_fields_found_;
  ErrorFieldShapes error_fields_given_;
};

}  // namespace Wendril::Language
