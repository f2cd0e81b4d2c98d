#include "Wendril.Language/Analysis/Analyzer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <filesystem>
#include <utility>

#include "Wendril.Core/Runtime/Interpreter/StackThread.h"
#include "Wendril.Language/Analysis/DataTables.h"
#include "Wendril.Language/Analysis/DerivedTypeSymbols.h"
#include "Wendril.Language/Analysis/JsonShapes.h"
#include "Wendril.Language/Catalog/LanguageCatalog.h"
#include "Wendril.Syntax/Code/CodeParser.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Expressions/NodeArena.h"
#include "Wendril.Syntax/Expressions/TemplateParser.h"
#include "Wendril.Syntax/Markup/MarkupParser.h"
#include "Wendril.Syntax/Metadata/CodeArguments.h"
#include "Wendril.Syntax/Text/DiagnosticCodes.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/UnitScan.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Language {

// Literals compared as views: their length is known without counting.
using namespace std::string_view_literals;

using namespace Wendril::Syntax;

namespace {

// The run count of the latest analysis on any thread: tests and benchmarks
// read it, and an analysis may have moved to a thread of its own.
std::atomic<int> last_run_count{0};

std::optional<std::u16string> FolderOf(const std::optional<std::u16string>& path) {
  if (!path || path->empty()) return std::nullopt;
  std::error_code error;
  std::filesystem::path full =
      std::filesystem::absolute(std::filesystem::path(Utf8::Encode(*path)), error);
  if (error) return std::nullopt;
  return Utf8::Decode(full.lexically_normal().parent_path().string());
}

// The calls with arguments under a node, in source order, found without
// listing the nodes first (the walk recurses as deep later anyway).
// Every call with arguments or a piped value, with the value piped into it (or null).
void NoteCalls(const ExprNode* node, std::vector<std::pair<const CommandCallNode*, ExprPtr>>& calls,
               ExprPtr piped = nullptr) {
  const auto* call = node->As<CommandCallNode>();
  if (call && (call->ArgumentList || piped)) calls.emplace_back(call, piped);
  const auto* pipe = node->As<PipeNode>();
  node->ForEachChild([&](const ExprNode* child) {
    if (child) NoteCalls(child, calls, pipe && child == pipe->Right ? pipe->Left : nullptr);
  });
}

// Whether a text holds an at sign, by the byte search (far cheaper than a loop over code
// units): every byte 0x40 found is checked against the code unit that holds it.
// About how many units of a script's source hold one region text (an attribute's value or a
// text run), written as the benchmarks' and the tests' scripts are.
constexpr std::size_t kUnitsPerRegion = 32;

bool HoldsAtSign(std::u16string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size() * sizeof(char16_t);
  for (size_t from = 0; from < size;) {
    const void* hit = std::memchr(bytes + from, 0x40, size - from);
    if (!hit) return false;
    const auto at = static_cast<size_t>(static_cast<const unsigned char*>(hit) - bytes);
    if (text[at / sizeof(char16_t)] == u'@') return true;
    from = at + 1;
  }
  return false;
}

// Runs one pass; a fault inside a check costs that pass, never the analysis.
template <typename Pass>
void Guarded(Pass pass) {
  try {
    pass();
  } catch (const std::exception&) {
  }
}

}  // namespace

Analyzer::Analyzer(std::shared_ptr<const SourceText> source, std::optional<std::u16string> path,
                   int32_t kind, const Core::IFileSystem* files,
                   const Catalog::LanguageCatalog* catalog)
    : Analyzer(Parse(source, path, kind, catalog ? *catalog : Catalog::LanguageCatalog::Default()),
               path, kind, files, catalog) {}

Analyzer::Analyzer(std::shared_ptr<MarkupDocument> markup, std::optional<std::u16string> path,
                   int32_t kind, const Core::IFileSystem* files,
                   const Catalog::LanguageCatalog* catalog)
    : catalog_(catalog ? *catalog : Catalog::LanguageCatalog::Default()),
      files_(files, catalog_),
      source_(markup->Source),
      path_(std::move(path)),
      folder_(FolderOf(path_)),
      kind_(kind) {
  analysis_ = std::make_unique<DocumentAnalysis>(source_, path_, kind_, std::move(markup));
  analysis_->ReadsProject = path_.has_value();
}

std::shared_ptr<MarkupDocument> Analyzer::Parse(const std::shared_ptr<const SourceText>& source,
                                                const std::optional<std::u16string>& path,
                                                int32_t kind,
                                                const Catalog::LanguageCatalog& catalog,
                                                std::vector<const MarkupElement*>* elements) {
  const bool code = kind == 0 && path && TextCase::EndsWithIgnoringCase(*path, u".wendril");
  auto markup = std::make_shared<MarkupDocument>(
      code ? CodeParser::Parse(source)
           : MarkupParser::Parse(source, static_cast<DocumentKind>(kind), true));
  markup->Source = source;
  auto lookup = [&catalog](std::u16string_view name) { return catalog.GetElement(name); };
  if (!elements || markup->Syntax != SourceSyntax::Code) {
    CodeArguments::Normalise(*markup, lookup);
    return markup;
  }
  // The normalising walk lists the tree's elements, which the runs list again otherwise.
  const std::vector<MarkupElement*> listed = markup->DescendantElements();
  CodeArguments::Normalise(*markup, listed, lookup);
  elements->assign(listed.begin(), listed.end());
  return markup;
}

const Analyzer::RegionParse& Analyzer::ParseRegion(const DecodedText& text, RegionKind kind) {
  // A script holds a region text every few dozen units: the table is sized for the tree's
  // texts at once, instead of growing and rehashing them step by step.
  if (parses_->Regions.empty()) {
    parses_->Regions.reserve(source_ ? source_->Text().size() / kUnitsPerRegion : 0);
  }
  auto [slot, added] = parses_->Regions.try_emplace({&text, kind});
  RegionParse& parse = slot->second;
  if (!added) return parse;
  // The text is parsed where it lies: the analysis keeps every text it parses (the tree's
  // source and owned texts, and the slices these tables make) as long as the parses kept
  // here, so a copy beside each parse would only cost an allocation.
  const std::u16string_view in_place = text.Value();
  if (!parses_->Nodes) parses_->Nodes = std::make_shared<Syntax::NodeArena>();
  switch (kind) {
    case RegionKind::Expression:
      parse.Parse = ExpressionParser::ParseExpression(in_place, parses_->Nodes);
      break;
    case RegionKind::ExpressionList:
      parse.Parse = ExpressionParser::ParseExpressionList(in_place, parses_->Nodes);
      break;
    case RegionKind::Statements:
      parse.Parse = ExpressionParser::ParseStatements(in_place, parses_->Nodes);
      break;
    case RegionKind::Template:
      parse.Template.emplace(
          TemplateParser::Parse(in_place, true, TextLiterals::Interpolate, parses_->Nodes));
      break;
  }
  // Every call noted is a command, which its text writes with an at sign:
  // most regions have none, and their trees are not walked.
  if (!HoldsAtSign(text.Value())) return parse;
  // The region's roots, as ExpressionRegion::Nodes lists them.
  if (kind != RegionKind::Template) {
    for (ExprPtr root : parse.Parse.Nodes) NoteCalls(root, parse.Calls);
  } else if (parse.Template) {
    for (const TemplateSegment& segment : parse.Template->Segments) {
      if (segment.Kind == TemplateSegmentKind::Literal) continue;
      if (ExprPtr root = segment.Expression.Root()) NoteCalls(root, parse.Calls);
    }
  }
  return parse;
}

const std::vector<const MarkupElement*>& Analyzer::AllElements() {
  const MarkupDocument* tree = analysis_->Markup.get();
  if (parses_->ListedTree != tree) {
    parses_->TreeElements = std::as_const(*tree).DescendantElements();
    parses_->ListedTree = tree;
  }
  return parses_->TreeElements;
}

const std::vector<const MarkupElement*>& Analyzer::DeclarationSites() {
  const MarkupDocument* tree = analysis_->Markup.get();
  if (parses_->ListedDeclarationSites != tree) {
    using TextCase::EqualsIgnoringCase;
    std::vector<const MarkupElement*>& sites = parses_->DeclarationSites;
    sites.clear();
    for (const MarkupElement* element : AllElements()) {
      // Names equal ignoring case are as long: the length picks the words to compare.
      const std::u16string_view name = element->Name;
      bool site = false;
      switch (name.size()) {
        case 4:
          site = EqualsIgnoringCase(name, u"type"sv);
          break;
        case 5:
          site = EqualsIgnoringCase(name, u"model"sv) || EqualsIgnoringCase(name, u"event"sv) ||
                 EqualsIgnoringCase(name, u"error"sv);
          break;
        case 6:
          site = EqualsIgnoringCase(name, u"import"sv);
          break;
        default:
          site = name.size() > u"Wendril."sv.size() && name.starts_with(u"Wendril."sv);
          break;
      }
      if (site) sites.push_back(element);
    }
    parses_->ListedDeclarationSites = tree;
  }
  return parses_->DeclarationSites;
}

std::optional<std::u16string> Analyzer::DocumentationOf(const MarkupElement& element) {
  const MarkupDocument* tree = analysis_->Markup.get();
  if (parses_->CommentedTree != tree) {
    // A doc comment is read from the children of the element's parent: every list of
    // children in the tree is looked through once.
    parses_->DocComments = false;
    parses_->Roots.clear();
    for (const MarkupElement* listed : AllElements()) {
      if (!listed->Parent) parses_->Roots.push_back(listed);
      for (const auto& child : listed->Children) {
        const MarkupComment* comment = AsComment(child.get());
        parses_->DocComments = parses_->DocComments || (comment && comment->IsDoc());
      }
    }
    std::sort(parses_->Roots.begin(), parses_->Roots.end());
    parses_->CommentedTree = tree;
  }
  if (parses_->DocComments) return element.Documentation();
  // An element of another tree (a fragment, a statement's detached element) reads its own
  // siblings. The parents an element's chain goes through are the elements that hold it, so
  // one whose chain ends at a root of this tree has its siblings in a list looked through.
  const MarkupElement* root = &element;
  while (root->Parent) root = root->Parent;
  if (!std::binary_search(parses_->Roots.begin(), parses_->Roots.end(), root)) {
    return element.Documentation();
  }
  if (const std::u16string_view* description = element.GetAttributeValue(u"description"sv)) {
    return std::u16string(*description);
  }
  return std::nullopt;
}

ExpressionRegion* Analyzer::NewRegion(const MarkupElement& element,
                                      const MarkupAttribute* attribute, const DecodedText& text,
                                      RegionKind kind, Analysis::Scope& scope) {
  const RegionParse& parse = ParseRegion(text, kind);
  auto* region = analysis_->New<ExpressionRegion>(kind, text, parse.Parse,
                                                  parse.Template ? &*parse.Template : nullptr);
  region->Element = &element;
  region->Attribute = attribute;
  region->Scope = &scope;
  analysis_->AddRegion(region);
  // The shapes calls pass to script functions' parameters, for the next run.
  for (const auto& [call, piped] : parse.Calls) {
    if (Symbol* function =
            Inference().FunctionNamed(call->Name, region->ToSource(call->NameSpan.Start))) {
      NoteCallArguments(*function, call->Arguments(), piped, *region);
    }
  }
  return region;
}

void Analyzer::NoteCallArguments(const Symbol& function, const NodeList<ArgumentNode>& arguments,
                                 ExprPtr piped, const ExpressionRegion& region) {
  if (!function.Element || function.SourcePath()) return;
  // A value piped in is the first argument; the written ones count after it.
  int32_t position = 0;
  if (piped) Note(function, position++, std::nullopt, Inference().Infer(piped, region));
  for (const ArgumentNode* argument : arguments) {
    if (!argument->Value) continue;
    TypeShape* shape = Inference().Infer(argument->Value, region);
    if (argument->Name) {
      Note(function, -1, *argument->Name, shape);
    } else {
      Note(function, position++, std::nullopt, shape);
    }
  }
}

void Analyzer::Note(const Symbol& function, int32_t position,
                    std::optional<std::u16string_view> name, TypeShape* shape) {
  if (name) {
    // Only a name the function takes says anything about its parameters.
    for (const FunctionParameter& parameter : function.Parameters) {
      if (parameter.Name == *name) {
        NoteCallArgument(*name, function.Element->Span.Start, shape);
        return;
      }
    }
    return;
  }
  if (position < 0 || position >= static_cast<int32_t>(function.Parameters.size())) return;
  NoteCallArgument(function.Parameters[static_cast<std::size_t>(position)].Name,
                   function.Element->Span.Start, shape);
}

const DecodedText& Analyzer::Slice(const DecodedText& text, TextSpan span) {
  std::unique_ptr<DecodedText>& made = parses_->Made[{&text, span.Start, span.Length, 0}];
  if (made) return *made;
  const auto length = static_cast<int32_t>(text.Value().size());
  const int32_t start = std::clamp(span.Start, 0, length);
  const int32_t end = std::clamp(span.End(), start, length);
  std::vector<int32_t> offsets;
  offsets.reserve(static_cast<std::size_t>(end - start + 1));
  for (int32_t i = start; i <= end; ++i) offsets.push_back(text.ToSource(i));
  made = std::make_unique<DecodedText>(
      std::u16string(text.Value().substr(static_cast<std::size_t>(start),
                                         static_cast<std::size_t>(end - start))),
      std::move(offsets));
  return *made;
}

TypeInference& Analyzer::Inference() {
  if (!inference_) inference_ = std::make_unique<TypeInference>(catalog_, *analysis_);
  return *inference_;
}

std::unique_ptr<DocumentAnalysis> Analyzer::Analyze(std::u16string text,
                                                    std::optional<std::u16string> path,
                                                    const Core::IFileSystem* files,
                                                    const Catalog::LanguageCatalog* catalog,
                                                    std::optional<int32_t> kind,
                                                    bool check_unused_functions) {
  // An analysis recurses as deep as the script nests: on a thread with less
  // stack than a run thread has, it moves to one of its own.
  if (Core::StackThread::StackLeft() < kStackWanted) {
    std::unique_ptr<DocumentAnalysis> result;
    Core::StackThread::RunAndWait(Core::StackThread::kRunStack, [&] {
      result =
          Analyze(std::move(text), std::move(path), files, catalog, kind, check_unused_functions);
    });
    return result;
  }
  const int32_t effective =
      kind ? *kind : static_cast<int32_t>(MarkupParser::KindFromPath(path.value_or(u"")));
  if (std::optional<std::u16string> problem = SourceText::SizeProblem(text.size())) {
    // Too large to read: the analysis holds the one problem and an empty tree.
    auto source = std::make_shared<const SourceText>(std::u16string());
    auto markup = std::make_unique<MarkupDocument>();
    markup->Source = source;
    auto analysis = std::make_unique<DocumentAnalysis>(source, path, effective, std::move(markup));
    analysis->AddDiagnostic(Diagnostic(TextSpan(0, 0), DiagnosticSeverity::Error,
                                       std::u16string(DiagnosticCodes::MarkupSyntax), *problem));
    return analysis;
  }
  // One parse for every run: the tree is frozen once the code arguments are
  // normalised, and each run reads it and parses its expressions only once.
  const Catalog::LanguageCatalog& used = catalog ? *catalog : Catalog::LanguageCatalog::Default();
  std::vector<const MarkupElement*> elements;
  std::shared_ptr<MarkupDocument> markup =
      Parse(std::make_shared<const SourceText>(std::move(text)), path, effective, used, &elements);
  Factory factory = [&]() {
    auto analyzer = std::make_unique<Analyzer>(markup, path, effective, files, &used);
    // The first run takes the elements the parse listed; later runs share its parses.
    if (!elements.empty()) {
      analyzer->parses_->TreeElements = std::move(elements);
      analyzer->parses_->ListedTree = markup.get();
      elements.clear();
    }
    return analyzer;
  };
  std::unique_ptr<Analyzer> last = RunToFixedPoint(factory);
  last->PostPasses(check_unused_functions);
  return last->TakeAnalysis();
}

int Analyzer::LastRunCount() { return last_run_count; }

std::unique_ptr<Analyzer> Analyzer::RunToFixedPoint(const Factory& factory) {
  std::unique_ptr<Analyzer> analyzer = factory();
  // A first run that only gathers shapes: a document with functions of its
  // own always runs again with what it gathered.
  analyzer->reports_ = false;
  analyzer->Run();
  int runs = 1;
  while (runs < 5) {
    ReturnShapes returns = analyzer->CollectReturnShapes();
    ParameterShapes parameters = analyzer->CollectParameterShapes();
    const bool same_returns = returns.empty() || SameReturns(returns, analyzer->return_shapes_);
    if (same_returns && SameParameters(parameters, analyzer->parameter_shapes_) &&
        SameErrorFields(analyzer->error_fields_found_, analyzer->error_fields_given_)) {
      if (analyzer->reports_) break;
      // Settled in a run that reported nothing (its functions all give any):
      // the same run again with its reports.
      std::unique_ptr<Analyzer> full = factory();
      full->imported_results_ = analyzer->imported_results_;
      if (full->analysis_->Markup == analyzer->analysis_->Markup) full->parses_ = analyzer->parses_;
      full->error_fields_given_ = analyzer->error_fields_given_;
      full->analysis_->ReserveLike(*analyzer->analysis_);
      full->analysis_->Arena->Keep(
          std::shared_ptr<const DocumentAnalysis>(analyzer->TakeAnalysis()));
      full->Run();
      analyzer = std::move(full);
      break;
    }
    std::unique_ptr<Analyzer> next = factory();
    next->return_shapes_ = std::move(returns);
    next->parameter_shapes_ = std::move(parameters);
    next->error_fields_given_ = analyzer->error_fields_found_;
    next->imported_results_ = analyzer->imported_results_;
    next->analysis_->ReserveLike(*analyzer->analysis_);
    // Parses are keyed by the texts of the tree: only a run over the same tree reuses them.
    if (next->analysis_->Markup == analyzer->analysis_->Markup) {
      next->parses_ = analyzer->parses_;
    }
    // The carried shapes live in this run's analysis; the next run keeps it.
    next->analysis_->Arena->Keep(std::shared_ptr<const DocumentAnalysis>(analyzer->TakeAnalysis()));
    next->Run();
    analyzer = std::move(next);
    ++runs;
  }
  last_run_count = runs;
  return analyzer;
}

void Analyzer::Run() {
  DocumentAnalysis& analysis = *analysis_;
  for (const Diagnostic& diagnostic : analysis.Markup->Diagnostics) {
    analysis.AddDiagnostic(diagnostic);
  }
  auto* root =
      analysis.New<Analysis::Scope>(nullptr, 0, source_->Length(), analysis.Arena->Memory());
  root->Steps = &analysis.Steps;
  root->ReserveNames(analysis.RootNamesLike());
  root->DerivedSymbols = analysis.New<DerivedTypeSymbols>(analysis);
  analysis.RootScope = root;
  analysis.IsPartial = IsPartialPath(path_);
  // The reader outlives this analyzer (the editor asks the analysis later), so
  // it holds what it reads with, never the analyzer.
  auto cache = std::make_shared<std::map<std::u16string, TypeShape*>>();
  analysis.JsonShapeOf = [files = files_, folder = folder_, cache,
                          target = &analysis](std::u16string_view written) -> TypeShape* {
    std::optional<std::u16string> full = ResolveIn(folder, written);
    if (!full) return nullptr;
    auto found = cache->find(*full);
    if (found != cache->end()) return found->second;
    TypeShape* shape = nullptr;
    if (std::optional<std::u16string> text = files.Read(*full)) {
      shape = JsonShapes::FromText(*target, *text);
    }
    cache->emplace(*full, shape);
    return shape;
  };
  // Read on the first question (a table a call names, a row's columns), once per run.
  if (analysis.ReadsProject && ProjectFor()) {
    analysis.ProjectTables = [files = files_, project = project_, path = path_, catalog = &catalog_,
                              tables = std::make_shared<std::optional<ColumnNames::TableState>>()]()
        -> const ColumnNames::TableState* {
      if (!*tables) *tables = DataTables::FromProject(*project, path, files, *catalog);
      return &**tables;
    };
  }
  Guarded([&] { ResolvePackages(); });
  Guarded([&] { DeclareBuiltIns(*root); });
  Guarded([&] { DeclareTemplateContract(*root); });
  Guarded([&] { AnalyzeFrontMatter(*root); });
  Guarded([&] { HoistFunctions(*root); });
  Guarded([&] { HoistProjectNatives(*root); });
  Guarded([&] { HoistProjectModels(*root); });
  Guarded([&] { ApplyKnownTypes(*root); });
  Guarded([&] { HoistTypes(*root); });
  Guarded([&] { HoistErrors(*root); });
  Guarded([&] { HoistExtensions(); });
  // A document whose functions give no result nearly always settles in this
  // run, whose reports are then the analysis's (one whose calls pass its
  // parameters shapes runs again, seeded as after any other run).
  if (!reports_ && !MayCarryShapes()) reports_ = true;
  if (!reports_ && !PageContext()) Guarded([&] { PlanGathering(); });
  Guarded([&] { CheckScriptRoot(); });
  Guarded([&] { WalkChildren(analysis.Markup->Nodes, *root, PageContext()); });
  Guarded([&] { ReportUnclaimedDots(); });
}

bool Analyzer::MayCarryShapes() {
  auto own = [](const Symbol* symbol) {
    return symbol->Kind == SymbolKind::Function && !symbol->SourcePath() && symbol->Element;
  };
  if (std::none_of(analysis_->Symbols.begin(), analysis_->Symbols.end(), own)) return false;
  // A function's result is what its returns give: asked first, as a script whose functions
  // give results nearly always has a return with a value soon.
  for (const MarkupElement* element : AllElements()) {
    if (!ElementNamed(*element, u"return"sv)) continue;
    const std::u16string_view* value = element->GetAttributeValue(u"value"sv);
    if (value && !value->empty()) return true;
  }
  for (const Symbol* symbol : analysis_->Symbols) {
    // An extension method's result is never carried; nor is a call's argument
    // to it (its calls are method calls).
    if (!own(symbol) || symbol->ExtendedType()) continue;
    // Methods made from models and patterns have results from the start.
    if (!functions_.count(symbol->Element)) return true;
    for (const char16_t* attribute : {u"returns", u"value", u"signature"}) {
      const std::u16string_view* value = symbol->Element->GetAttributeValue(attribute);
      if (value && !value->empty()) return true;
    }
  }
  return false;
}

bool Analyzer::IsPlainStatement(std::u16string_view name) {
  using Syntax::UnitScan::Same;
  return Same(name, u"for"sv) || Same(name, u"if"sv) || Same(name, u"elseif"sv) ||
         Same(name, u"else"sv) || Same(name, u"while"sv) || Same(name, u"echo"sv) ||
         Same(name, u"break"sv) || Same(name, u"continue"sv);
}

bool Analyzer::GivesNoShapes(const MarkupElement& element) const {
  // Calls are written with a parenthesis, an at sign or a pipe: a text
  // without them passes no argument shapes and raises no error fields.
  auto calls_nothing = [](const DecodedText& text) { return !HoldsAnyOf(text.Value(), u"(@|"); };
  const std::u16string_view name = element.Name;
  if (!IsPlainStatement(name) || !element.FunctionBlocks.empty()) return false;
  const bool loop = UnitScan::Same(name, u"for"sv);
  // Nesting deeper than the stack allows is walked, as the walk takes it.
  if (Core::StackThread::StackLeft() < TypeInference::kStackReserve) return false;
  const ElementInfo* info = CatalogElement(name);
  if (!info) return false;
  for (const MarkupAttribute& attribute : element.Attributes) {
    if (attribute.Value && !calls_nothing(*attribute.Value)) return false;
    // A loop's names are its body's own.
    if (loop &&
        (UnitScan::Same(attribute.Name, u"each"sv) || UnitScan::Same(attribute.Name, u"at"sv))) {
      continue;
    }
    // Asked of the catalogue's list alone: a gathering run asks once, and the slots the
    // element's checks fill would only be taken by the next element's before they read them.
    const AttributeInfo* described = info->GetAttribute(attribute.Name);
    if (!described) return false;
    switch (described->Kind) {
      case AttributeKind::Expression:
      case AttributeKind::Expressions:
      case AttributeKind::TemplateText:
      case AttributeKind::Enum:
      case AttributeKind::Bool:
      case AttributeKind::String:
        break;
      case AttributeKind::DeclareVariable:
      case AttributeKind::DeclareVariables:
      case AttributeKind::Variable:
      case AttributeKind::Parameters:
      case AttributeKind::FunctionName:
      case AttributeKind::Function:
      case AttributeKind::Functions:
      case AttributeKind::Path:
      case AttributeKind::Selector:
      case AttributeKind::Statements:
      case AttributeKind::Type:
      case AttributeKind::BaseTypes:
      case AttributeKind::Fields:
      case AttributeKind::ErrorTypeName:
        return false;
    }
  }
  for (const auto& node : element.Children) {
    if (const MarkupElement* child = AsElement(node.get())) {
      if (!GivesNoShapes(*child)) return false;
    } else if (const MarkupText* text = AsText(node.get())) {
      if (!calls_nothing(text->Text)) return false;
    }
  }
  return true;
}

void Analyzer::PostPasses(bool check_unused_functions) {
  Guarded([&] { ReportDeferred(); });
  Guarded([&] { CheckValueForms(); });
  Guarded([&] { CheckSpellings(); });
  Guarded([&] { CheckDuplicateLiteralPatterns(); });
  Guarded([&] { CheckUnused(check_unused_functions); });
  Guarded([&] { OneReportPerMistake(); });
  Guarded([&] { CheckStrict(); });
  Guarded([&] { LinkDocMentions(); });
}

bool Analyzer::IsPartialPath(std::optional<std::u16string_view> path) {
  if (!path || path->empty()) return false;
  std::u16string normal = u"/" + std::u16string(*path);
  for (char16_t& c : normal) {
    if (c == u'\\') c = u'/';
  }
  if (normal.find(u"/views/") != std::u16string::npos) return true;
  std::size_t start = 0;
  while (start < normal.size()) {
    std::size_t slash = normal.find(u'/', start);
    if (slash == std::u16string::npos) slash = normal.size();
    if (slash > start && normal[start] == u'_') return true;
    start = slash + 1;
  }
  return false;
}

std::optional<std::u16string> Analyzer::ResolvePath(std::u16string_view written) const {
  return ResolveIn(folder_, written);
}

std::optional<std::u16string> Analyzer::ResolveIn(const std::optional<std::u16string>& folder,
                                                  std::u16string_view written) {
  if (!folder) return std::nullopt;
  std::size_t start = 0;
  std::size_t end = written.size();
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  while (start < end && blank(written[start])) ++start;
  while (end > start && blank(written[end - 1])) --end;
  std::u16string_view text = written.substr(start, end - start);
  if (text.empty() || text.find(u'{') != std::u16string_view::npos ||
      text.find(u'\0') != std::u16string_view::npos) {
    return std::nullopt;
  }
  while (!text.empty() && text.front() == u'/') text.remove_prefix(1);
  std::filesystem::path full =
      std::filesystem::path(Utf8::Encode(*folder)) / std::filesystem::path(Utf8::Encode(text));
  return Utf8::Decode(full.lexically_normal().string());
}

}  // namespace Wendril::Language
