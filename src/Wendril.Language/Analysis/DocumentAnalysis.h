// What the checker hands back for one document: its parse, diagnostics,
// symbols, references, scopes, expression regions and the tables the passes
// fill, with the position queries the editor features ask. It owns the arena
// every shape, symbol and scope of the run lives in, and every tree it keys a
// table by. Built on one thread; read-only once `Analyzer::Analyze` returns.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Wendril.Language/Analysis/AnalysisArena.h"
#include "Wendril.Language/Analysis/ColumnNames.h"
#include "Wendril.Language/Analysis/DiagnosticIndex.h"
#include "Wendril.Language/Analysis/ExpressionRegion.h"
#include "Wendril.Language/Analysis/Scope.h"
#include "Wendril.Language/Analysis/Symbol.h"
#include "Wendril.Language/Analysis/TypeShape.h"
#include "Wendril.Syntax/Markup/MarkupDocument.h"
#include "Wendril.Syntax/Text/Diagnostic.h"
#include "Wendril.Syntax/Text/SourceText.h"

namespace Wendril::Syntax {
struct StatementElement;
}  // namespace Wendril::Syntax

namespace Wendril::Language {

struct DocumentLink {
  Syntax::TextSpan Span{};
  std::u16string TargetPath;
  std::u16string Origin;
  bool operator==(const DocumentLink&) const = default;
};

struct ExpectedType {
  Syntax::TextSpan Span{};
  std::u16string Type;
  std::optional<std::vector<std::u16string>> Values;
  const TypeShape* Shape = nullptr;
  bool operator==(const ExpectedType&) const = default;
};

// A database column or a record's field named at a span: what hover shows
// of it, with where it is declared when that is known.
struct NamedColumn {
  Syntax::TextSpan Span{};
  std::u16string Name;
  std::u16string Owner;
  std::u16string What;
  std::u16string Type;
  std::optional<Syntax::TextSpan> Declaration;
  bool operator==(const NamedColumn&) const = default;
};

struct DotSlot {
  std::optional<std::vector<std::u16string>> Words;
  const Symbol* Enum = nullptr;
  const TypeShape* Owner = nullptr;
  std::optional<std::vector<const TypeShape*>> Others;
  bool Item = false;
  bool operator==(const DotSlot&) const = default;
};

// An enum's word written with a leading dot: "Size.small", its enum, where.
struct DotWord {
  std::u16string Text;
  const Symbol* Enum = nullptr;
  Syntax::TextSpan Span{};
};

struct ExternalLocation {
  std::u16string Path;
  Syntax::LinePosition Start;
  Syntax::LinePosition End;
};

struct CodeAction {
  Syntax::QuickFix Fix;
  Syntax::TextSpan Span{};
};

class DocumentAnalysis {
 public:
  DocumentAnalysis(std::shared_ptr<const Syntax::SourceText> source,
                   std::optional<std::u16string> path, int32_t kind,
                   std::shared_ptr<Syntax::MarkupDocument> markup);
  DocumentAnalysis(const DocumentAnalysis&) = delete;
  DocumentAnalysis& operator=(const DocumentAnalysis&) = delete;

  // Declared first, so that it outlives everything that points into it.
  std::shared_ptr<AnalysisArena> Arena = std::make_shared<AnalysisArena>();
  std::shared_ptr<const Syntax::SourceText> Source;
  std::function<TypeShape*(std::u16string_view written_path)> JsonShapeOf;
  // The tables the project's other files make (read once, on the first question), or null
  // outside a project.
  std::function<const ColumnNames::TableState*()> ProjectTables;
  std::optional<std::u16string> Path;
  // Shared by the runs of one analysis: parsed once, never changed after.
  std::shared_ptr<Syntax::MarkupDocument> Markup;
  // The html blocks of component renders, parsed as page fragments, with their source spans.
  std::vector<std::pair<std::shared_ptr<const Syntax::MarkupDocument>, Syntax::TextSpan>>
      ComponentMarkup;
  std::vector<Syntax::Diagnostic> Diagnostics;
  std::vector<CodeAction> CodeActions;
  std::vector<Symbol*> Symbols;
  std::vector<SymbolReference> References;
  std::vector<ExpressionRegion*> Regions;
  // The elements statements of blocks spell, walked as elements.
  std::vector<std::shared_ptr<Syntax::StatementElement>> StatementElements;
  std::unordered_set<Syntax::TextSpan> CheckedInterpolations;
  std::unordered_set<Syntax::TextSpan> OneOfSpans;
  std::vector<DocumentLink> Links;
  std::vector<ExpectedType> ExpectedTypes;
  std::vector<NamedColumn> NamedColumns;
  std::map<int32_t, DotSlot> DotSlots;
  std::vector<DotWord> DotWords;
  std::vector<std::pair<std::u16string, Syntax::TextSpan>> BuiltInErrors;
  std::unordered_map<const Symbol*, ExternalLocation> ExternalLocations;
  // The live fields and variables bind directives write: the page reads them back, so they
  // count as read.
  std::unordered_set<const Symbol*> BoundFields;
  std::unordered_map<const Syntax::MarkupElement*, TypeShape*> DeclaredShapes;
  std::function<std::vector<Symbol*>(const TypeShape*)> FactoryCandidates;
  Analysis::Scope* RootScope = nullptr;
  std::unordered_map<int32_t, Symbol*> PatternLiteralsAt;
  std::unordered_map<Syntax::TextSpan, Syntax::TextSpan> MoneyLiterals;
  std::unordered_map<Syntax::TextSpan, Symbol*> PatternLiteralSpans;
  // Receiver name to its methods by name (asked with a view of the name).
  std::map<std::u16string, NameTable<Symbol*>, std::less<>> ExtensionMethods;
  // The shapes the expression checks recorded for bare-dot lambdas (null:
  // recorded without a shape).
  std::unordered_map<Syntax::ExprPtr, TypeShape*> BareDotShapes;
  std::unordered_map<Syntax::ExprPtr, TypeShape*> NodeShapes;
  std::vector<std::u16string> ImportedPackages{u"Wendril.Core"};
  std::vector<std::u16string> AvailablePackages{u"Wendril.Core"};
  std::map<std::u16string, Syntax::TextSpan> PartialInputs;
  int32_t Kind = 0;
  bool ReadsProject = false;
  bool IsStrict = false;
  bool IsPartial = false;
  // Steps of the indexed walks (scope lookups, report checks), for the tests
  // that show they stay linear.
  int64_t Steps = 0;

  // Made in the arena.
  template <typename T, typename... Args>
  T* New(Args&&... args) {
    return Arena->New<T>(std::forward<Args>(args)...);
  }

  // Appends a diagnostic unless one with the same code and span is there;
  // answers whether it was added.
  bool AddDiagnostic(Syntax::Diagnostic diagnostic);
  // Whether a diagnostic of the code at the span is there, so a report made again is dropped
  // before its message is worked out. Counts a step.
  bool HasDiagnostic(Syntax::TextSpan span, std::u16string_view code);
  // Appends one that HasDiagnostic answered false for, made in place.
  void AppendDiagnostic(Syntax::TextSpan span, Syntax::DiagnosticSeverity severity,
                        std::u16string_view code, std::u16string message,
                        Syntax::SmallList<Syntax::QuickFix> fixes);
  // Rebuilds the (code, span) index after the list was filtered in place.
  void ReindexDiagnostics();
  // In line: every use of a name in every run adds one.
  void AddReference(const SymbolReference& reference) { References.push_back(reference); }
  // Also files a `value` region under the function it gives a result for.
  void AddRegion(ExpressionRegion* region);
  // Room for as many symbols, references and regions as another run over
  // the same text made, so the lists are not grown piece by piece again; the
  // root scope is given room for as many names (RootNamesLike).
  void ReserveLike(const DocumentAnalysis& other);
  // The names and their text the root scope of the run ReserveLike was given held.
  std::pair<std::size_t, std::size_t> RootNamesLike() const { return root_names_like_; }
  // The `value` regions of one function, read with a range-for.
  class ValueRegions;
  // The `value` regions of a function element: its own and those of the
  // `return` elements whose nearest function it is, in creation order.
  ValueRegions ValueRegionsOf(const Syntax::MarkupElement* function) const;
  // The `fn` elements that declare type parameters, and the `enum` elements
  // by their trimmed name (the first of a name), found once per analysis.
  const std::vector<const Syntax::MarkupElement*>& GenericFunctions();
  const Syntax::MarkupElement* EnumNamed(std::u16string_view name);

  // Position queries; a span holds an offset when start <= offset <= end.
  const Syntax::MarkupDocument* MarkupAt(int32_t offset) const;
  const ExpectedType* ExpectedTypeAt(int32_t offset) const;
  // The first recorded column whose span holds the offset.
  const NamedColumn* NamedColumnAt(int32_t offset) const;
  const std::pair<std::u16string, Syntax::TextSpan>* BuiltInErrorAt(int32_t offset) const;
  const DocumentLink* LinkAt(int32_t offset) const;
  const ExpressionRegion* InnermostRegion(const std::function<bool(const ExpressionRegion&)>& test,
                                          int32_t offset) const;
  const ExpressionRegion* RegionAt(int32_t offset) const;
  bool InFunctionBlock(const ExpressionRegion& region, int32_t offset) const;
  const SymbolReference* ReferenceAt(int32_t offset) const;
  std::vector<const SymbolReference*> ReferencesTo(const Symbol* symbol) const;
  std::vector<Symbol*> VisibleFunctions(int32_t offset) const;
  const Syntax::MarkupElement* TypeElement(const Symbol* symbol) const;

  // A plain assignment to a variable: a `let`/`set` value or an `=`
  // statement. `Start` orders them; `Check` is where the name it writes is
  // looked up.
  struct Assignment {
    int32_t Start = 0;
    int32_t Check = 0;
    Syntax::ExprPtr Value = nullptr;
    const ExpressionRegion* Region = nullptr;
  };
  // The plain assignments to a name, by start; indexed on the first query
  // from the regions added since, so N questions read the regions once.
  const std::vector<Assignment>& AssignmentsTo(std::u16string_view name);
  // Whether some assignment of the document sets a field of that name
  // (`$x.name = ...`, `$x["name"] = ...`; indexed the same way).
  bool AssignsField(std::u16string_view name);
  // The first region of an element's attribute, or null (indexed the same way).
  const ExpressionRegion* AttributeRegion(const Syntax::MarkupElement* element,
                                          std::u16string_view attribute);
  // The symbols of a name that come from other files (their `SourcePath` is
  // set before they are added), in the order they were added (indexed the same way).
  const std::vector<Symbol*>& ImportedSymbolsNamed(std::u16string_view name);
  // Whether any symbol added so far comes from another file: most documents import none,
  // and a question about one name is then answered without making its key.
  bool HasImportedSymbols();

  // Extension methods by the receiver names of a shape: a record's own name
  // first, then its type word (views of the shape's texts).
  struct Receivers {
    std::u16string_view Names[2];
    std::size_t Count = 0;
    const std::u16string_view* begin() const { return Names; }
    const std::u16string_view* end() const { return Names + Count; }
  };
  static Receivers ExtensionReceivers(const TypeShape* shape);
  Symbol* ExtensionMethod(const TypeShape* shape, std::u16string_view name) const;
  std::vector<Symbol*> ExtensionMethodsFor(const TypeShape* shape) const;
  Symbol* DeclaredMethod(const TypeShape* shape, std::u16string_view name) const;

  // The documents of imported files, by path (none for a file that could not
  // be read); the analysis owns them, as their elements key its tables.
  std::map<std::u16string, std::unique_ptr<Syntax::MarkupDocument>> ImportedMarkup;
  // Declaring elements of types declared in imported files.
  std::map<std::pair<std::u16string, std::u16string>, const Syntax::MarkupElement*>
      ImportedTypeElements;

 private:
  std::pair<std::size_t, std::size_t> root_names_like_{0, 0};
  DiagnosticIndex diagnostic_index_;
  // Built on the first query, from the references added since.
  mutable std::unordered_map<const Symbol*, std::vector<std::size_t>> references_by_symbol_;
  mutable std::size_t references_indexed_ = 0;
  // The value regions of all functions in one list, each function's chained through it
  // in creation order: a function costs a table entry and no list of its own. Both take
  // the arena's memory.
  struct ValueLink {
    ExpressionRegion* Region;
    // The position of the function's next one plus one (0: none).
    uint32_t Next = 0;
  };
  std::pmr::vector<ValueLink> value_links_{Arena->Memory()};
  // A function's first and last links plus one.
  std::pmr::unordered_map<const Syntax::MarkupElement*, std::pair<uint32_t, uint32_t>>
      value_regions_{Arena->Memory()};
  void AddValueRegion(const Syntax::MarkupElement* function, ExpressionRegion* region);
  struct AssignmentList {
    std::vector<Assignment> Items;
    bool Sorted = true;
  };
  std::unordered_map<std::u16string, AssignmentList> assignments_;
  std::size_t assignments_indexed_ = 0;
  std::unordered_set<std::u16string> assigned_fields_;
  std::size_t fields_indexed_ = 0;
  std::unordered_map<const Syntax::MarkupElement*, std::vector<const ExpressionRegion*>>
      regions_by_element_;
  std::size_t elements_indexed_ = 0;
  std::unordered_map<std::u16string, std::vector<Symbol*>> imported_by_name_;
  std::size_t imported_indexed_ = 0;
  std::optional<std::vector<const Syntax::MarkupElement*>> generic_functions_;
  std::optional<std::unordered_map<std::u16string, const Syntax::MarkupElement*>> enums_;
};

class DocumentAnalysis::ValueRegions {
 public:
  // Reads the list itself, not its items' address: a walk may add regions while it reads.
  class Iterator {
   public:
    Iterator(const std::pmr::vector<ValueLink>* links, uint32_t at) : links_(links), at_(at) {}
    ExpressionRegion* operator*() const { return (*links_)[at_ - 1].Region; }
    Iterator& operator++() {
      at_ = (*links_)[at_ - 1].Next;
      return *this;
    }
    bool operator==(const Iterator& other) const { return at_ == other.at_; }

   private:
    const std::pmr::vector<ValueLink>* links_;
    uint32_t at_;
  };
  ValueRegions(const std::pmr::vector<ValueLink>* links, uint32_t first)
      : links_(links), first_(first) {}
  Iterator begin() const { return {links_, first_}; }
  Iterator end() const { return {links_, 0}; }
  bool empty() const { return first_ == 0; }

 private:
  const std::pmr::vector<ValueLink>* links_;
  uint32_t first_;
};

}  // namespace Wendril::Language
