// Error types a script declares (`error` elements), hoisted before the walk
// with the whole shape of their errors, and checked where the walk meets
// them; the names of error types in attributes, throws and calls; and the
// shape a `catch` gives its error variable, including the fields this file
// passes to built-in error types (found in one run, seen by the next).
#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <unordered_set>

#include "Wendril.Core/Runtime/Values/ErrorTypes.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Markup/TextBits.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/FlagText.h"
#include "Wendril.Syntax/Text/NumberText.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Trimming.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Language {

// Literals compared as views: their length is known without counting.
using namespace std::string_view_literals;

using namespace Wendril::Syntax;

// One hoisted error type.
struct Analyzer::DeclaredError {
  // Doubles as the identity of the entry: HoistedError compares its address to tell a declaration
  // from a later duplicate of the same name.
  const MarkupElement* Element = nullptr;
  // Its shape has the type `error_type`; the shape of the errors themselves is that shape's
  // Instance.
  Symbol* Declared = nullptr;
  // The trimmed `extends` text, unset when absent or blank. It may name a type of this script, a
  // built-in one, an imported one or nothing known, so look it up before relying on it.
  std::optional<std::u16string> Parent;
  // Just the fields written on this element. Inherited ones are merged into
  // Declared->Shape->Instance, which is the shape to read for a whole error.
  TypeShape* Fields = nullptr;
  // The element's own required fields; AnalyzeErrorCall adds those of the ancestors by walking
  // ErrorChain.
  std::set<std::u16string> Required;
};

// What hoisting learns about the script's error types, kept for the later checks of declarations,
// names and calls.
struct Analyzer::ErrorState {
  // By name, in declaration order.
  std::vector<DeclaredError> Declared;
  // Holds positions in Declared, not pointers, because the vector may move its entries while
  // hoisting still appends to it.
  std::map<std::u16string, std::size_t> ByName;
  // Error types of imported files, with their parents.
  std::optional<std::map<std::u16string, std::u16string>> Imported;
};

namespace {

// Names that belong to every error. Declared types may not use them as fields, and they are left
// out of hovers, message scopes and the noted call fields.
constexpr std::u16string_view kBuiltInFields[] = {u"type",   u"file",   u"message", u"line",
                                                  u"column", u"status", u"cause"};

bool IsBuiltInField(std::u16string_view name) {
  return std::find(std::begin(kBuiltInFields), std::end(kBuiltInFields), name) !=
         std::end(kBuiltInFields);
}

// A missing attribute and a blank one both give an empty view. The view points into the
// attribute's own text, so copy it to keep it longer than the element.
std::u16string_view AttributeText(const MarkupElement& element, std::u16string_view name) {
  const std::u16string_view* value = element.GetAttributeValue(name);
  return value ? Trimming::Trim(*value) : std::u16string_view();
}

std::u16string Number(int64_t n) { return Utf8::Decode(std::to_string(n)); }

}  // namespace

// Creates the state on first use, so a lookup made before HoistErrors finds empty tables instead
// of a null pointer.
Analyzer::ErrorState& Analyzer::Errors() {
  if (!errors_) errors_ = std::make_shared<ErrorState>();
  return *errors_;
}

// Knows the types this script declares, and those only once HoistErrors has run; imported and
// built-in types are not counted.
bool Analyzer::DeclaresErrorType(std::u16string_view name) {
  return Errors().ByName.count(std::u16string(name)) > 0;
}

// Works in two passes. The first checks each name and declares the type with its own fields; the
// second merges inherited fields and writes the hovers. The merge has to wait because a type may
// extend one declared further down. An element that fails a check is skipped, so later lookups
// don't find it.
void Analyzer::HoistErrors(Analysis::Scope& root) {
  ErrorState& state = Errors();
  for (const MarkupElement* element : DeclarationSites()) {
    if (!ElementNamed(*element, u"error"sv)) continue;
    const MarkupAttribute* attribute = element->GetAttribute(u"name"sv);
    if (!attribute || !attribute->Value) continue;
    if (!CheckIdentifier(&*attribute->Value)) continue;
    std::u16string_view written = Trimming::Trim(attribute->Value->Value());
    TextSpan span = TrimmedSpan(*attribute->Value);
    // Each dropped `$` moves the span along with the text: `$Oops` at 10 with length 5 becomes
    // `Oops` at 11 with length 4. The diagnostics and fixes below then cover the bare name.
    while (!written.empty() && written.front() == u'$') {
      written.remove_prefix(1);
      span = TextSpan(span.Start + 1, std::max(span.Length - 1, 0));
    }
    const std::u16string name(written);
    // The suggestion changes the first letter and keeps the rest, so `badInput` becomes
    // `BadInput`.
    if (!CharClass::IsUpper(name.front())) {
      const std::u16string capital = TextCase::ToUpperInvariant(name.substr(0, 1)) + name.substr(1);
      Report(span, DiagnosticSeverity::Error, u"WD3006",
             Wording::Format(u"Error type names start with a capital letter, so catch can tell "
                             u"them from variables: ",
                             capital, u"."),
             {QuickFix::Replace(u"Change to " + capital, span, capital)});
      continue;
    }
    // Find can return a type whose own spelling differs from the name asked for, so such variants
    // of a built-in name are refused as well.
    if (Core::ErrorTypes::Find(name)) {
      Report(span, DiagnosticSeverity::Error, u"WD3006",
             Wording::Format(name,
                             u" is a built-in error type. Give yours another name, and "
                             u"extend it: error My",
                             name, u" extends ", name, u"."));
      continue;
    }
    // The first declaration keeps the name; a later one is reported and adds neither a symbol nor
    // fields.
    if (state.ByName.count(name)) {
      Report(span, DiagnosticSeverity::Error, u"WD4004",
             Wording::Format(u"An error type named '", name, u"' is already declared."));
      continue;
    }
    DeclaredError declared;
    declared.Element = element;
    if (std::u16string_view parent = AttributeText(*element, u"extends"); !parent.empty()) {
      declared.Parent = std::u16string(parent);
    }
    declared.Fields = analysis_->New<TypeShape>(u"map");
    // Two shapes are needed: `error_type` describes the name itself, as used in a throw or call,
    // and `error` describes the value a catch receives. Instance leads from the first to the
    // second.
    auto* errors = analysis_->New<TypeShape>(u"error");
    errors->Name = name;
    errors->Closed = true;
    auto* type = analysis_->New<TypeShape>(u"error_type");
    type->Name = name;
    type->Instance = errors;
    declared.Declared = NewVariable(name, span, element, SymbolKind::Constant, type);
    // Declared at offset 0 instead of at the element, so code above the declaration can use the
    // type too.
    root.Declare(declared.Declared, 0);
    FillFields(*element, declared.Fields);
    NoteRequiredFields(declared);
    // The size is read before the push, which makes it the position the new entry is about to
    // take. Keep these two lines in this order.
    state.ByName.emplace(name, state.Declared.size());
    state.Declared.push_back(std::move(declared));
  }
  // All types are in the table now, so ErrorChain can follow parents in either direction of the
  // file, and the pointers it returns stay valid because Declared no longer grows.
  for (DeclaredError& error : state.Declared) {
    const std::vector<const DeclaredError*> chain = ErrorChain(error);
    TypeShape* shape = error.Declared->Shape->Instance;
    for (const auto& field : BaseErrorShape(*analysis_)->Fields) {
      shape->Fields.Set(field.Name, field.Value);
    }
    // The chain starts with the type itself, so walking it backwards writes the furthest ancestor
    // first and the type's own fields last. A field declared again nearer to the type thus
    // replaces the inherited one.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      for (const auto& field : (*it)->Fields->Fields) shape->Fields.Set(field.Name, field.Value);
    }
    const std::u16string name = error.Declared->Name.Copy();
    std::optional<std::u16string> parent = error.Parent;
    if (chain.size() > 1) parent = chain[1]->Declared->Name;
    std::optional<int32_t> status;
    // The nearest readable status wins. If the type has none and its parent says 404, the result
    // is 404; text that isn't a number is passed over and the search goes on upwards.
    for (const DeclaredError* link : chain) {
      if (const std::u16string_view* written = link->Element->GetAttributeValue(u"status"sv)) {
        if ((status = Syntax::NumberText::TryReadInt32(*written))) break;
      }
    }
    // When no declared type gives a status, the parent named at the end of the chain may be a
    // built-in type, whose status is then inherited.
    if (!status && chain.back()->Parent) {
      if (Core::ErrorType* built_in = Core::ErrorTypes::Find(*chain.back()->Parent)) {
        status = built_in->Status();
      }
    }
    std::u16string declaration = u"error " + name;
    if (parent) declaration += u" extends " + *parent;
    if (status) declaration += u" (status " + Number(*status) + u")";
    // The hover lists inherited fields along with the type's own, without the built-in ones. A
    // type `Missing` with the status 404, one string field `id` and no parent reads `error Missing
    // (status 404) {`, then `id: string`, then `}`.
    if (!error.Fields->Fields.empty() || chain.size() > 1) {
      declaration += u" {\n";
      for (const auto& field : shape->Fields) {
        if (IsBuiltInField(field.Name)) continue;
        declaration += u"  " + field.Name + u": " + field.Value.Shape->Display(0) + u"\n";
      }
      declaration += u"}";
    }
    std::optional<std::u16string> description;
    if (const std::u16string_view* written = error.Element->GetAttributeValue(u"description"sv)) {
      description = *written;
    }
    error.Declared->Edit().Description = Symbol::DeclarationDescription(description, declaration);
  }
}

// Collects the fields a call must pass, from both ways of writing them: the `fields` attribute and
// the `field` child elements. A question mark or a default value makes a field optional.
void Analyzer::NoteRequiredFields(DeclaredError& error) {
  const MarkupElement& element = *error.Element;
  if (const std::u16string_view* fields = element.GetAttributeValue(u"fields"sv)) {
    for (const TextPart& part : SplitTopLevel(*fields)) {
      const std::u16string_view text = part.Text;
      const std::size_t equals = text.find(u'=');
      std::u16string_view before = text.substr(0, equals);
      const std::u16string_view name = Trimming::Trim(before.substr(0, before.find(u':')));
      // Of the parts `id`, `note?: string`, `tag: string?` and `size: number = 1`, only `id` is
      // required. The second has the mark on its name, the third on its type, and the fourth has a
      // default.
      if (equals == std::u16string_view::npos && !name.empty() && !name.ends_with(u'?') &&
          !Trimming::TrimEnd(before).ends_with(u'?')) {
        error.Required.insert(std::u16string(name));
      }
    }
  }
  for (const MarkupElement* child : element.ChildElements()) {
    if (child->Name != u"field"sv) continue;
    const std::u16string_view name = AttributeText(*child, u"name");
    const std::u16string_view type = AttributeText(*child, u"type");
    const std::u16string_view* optional = child->GetAttributeValue(u"optional"sv);
    // An `optional` text that can't be read as a flag counts as false, so the field stays
    // required. A `default` or `value` attribute lifts the requirement by being there, whatever it
    // holds.
    if (!name.empty() && !name.ends_with(u'?') && !type.ends_with(u'?') &&
        !(optional && FlagText::Read(*optional).value_or(false)) &&
        !child->GetAttribute(u"default"sv) && !child->GetAttribute(u"value"sv)) {
      error.Required.insert(std::u16string(name));
    }
  }
}

// Returns the type followed by its ancestors declared in this script, nearest first, so it holds
// at least the type itself. It ends at a type without a parent or at a parent this script doesn't
// declare. Pass the entry stored in Declared, not a copy, since the loop test compares addresses.
std::vector<const Analyzer::DeclaredError*> Analyzer::ErrorChain(const DeclaredError& error) {
  ErrorState& state = Errors();
  std::vector<const DeclaredError*> chain{&error};
  const DeclaredError* at = &error;
  while (at->Parent) {
    auto found = state.ByName.find(*at->Parent);
    if (found == state.ByName.end()) break;
    const DeclaredError* next = &state.Declared[found->second];
    // Stops a circle of types from looping forever. With A extending B and B extending A, the
    // chain of A is A, B, and B still names A as its parent; AnalyzeError recognises the circle by
    // that.
    if (std::find(chain.begin(), chain.end(), next) != chain.end()) break;
    chain.push_back(next);
    at = next;
  }
  return chain;
}

// Finds the entry made from this very element. A duplicate finds the entry of the first
// declaration, whose Element differs, and gets null, as does an element whose name was refused.
const Analyzer::DeclaredError* Analyzer::HoistedError(const MarkupElement& element) {
  ErrorState& state = Errors();
  auto found = state.ByName.find(DeclarationName(element));
  if (found == state.ByName.end()) return nullptr;
  const DeclaredError& error = state.Declared[found->second];
  return error.Element == &element ? &error : nullptr;
}

// Reports problems with the element's contents, status and parent. Names were already checked
// while hoisting, and nothing is declared here, so it can return at once in a run that doesn't
// report.
void Analyzer::AnalyzeError(const MarkupElement& element) {
  if (!reports_) return;
  std::unordered_set<std::u16string> names;
  std::vector<std::u16string> collected;
  if (const MarkupAttribute* fields = element.GetAttribute(u"fields"sv); fields && fields->Value) {
    for (const InlineField& field : InlineFields(*fields->Value)) {
      if (names.insert(field.Name).second) collected.push_back(field.Name);
    }
  }
  for (const MarkupElement* child : element.ChildElements()) {
    if (!ElementNamed(*child, u"field"sv)) {
      Report(child->NameSpan, DiagnosticSeverity::Error, u"WD3007",
             Wording::Format(u"<error> can only hold <field> elements, not <", child->Name, u">."));
      continue;
    }
    const MarkupAttribute* name = child->GetAttribute(u"name"sv);
    if (!name || !name->Value) continue;
    const std::u16string field = CleanFieldName(name->Value->Value());
    if (field.empty()) continue;
    // The set already holds the inline fields, so a `field` child is also reported when it repeats
    // a name from the `fields` attribute.
    if (!names.insert(field).second) {
      Report(TrimmedSpan(*name->Value), DiagnosticSeverity::Error, u"WD4004",
             Wording::Format(u"The field '", field, u"' is listed twice."));
      continue;
    }
    collected.push_back(field);
  }
  for (const std::u16string& field : collected) {
    if (!IsBuiltInField(field)) continue;
    Report(element.NameSpan, DiagnosticSeverity::Error, u"WD3006",
           Wording::Format(u"'", field,
                           u"' is part of every error, so an error type can't have a field with "
                           u"that name."));
    // One report per element is enough, because it is placed on the element's name and not on the
    // field.
    break;
  }
  if (const MarkupAttribute* status = element.GetAttribute(u"status"sv); status && status->Value) {
    const std::optional<int32_t> code = Syntax::NumberText::TryReadInt32(status->Value->Value());
    if (!code || *code < 100 || *code > 599) {
      Report(
          TrimmedSpan(*status->Value), DiagnosticSeverity::Error, u"WD3006",
          Wording::Format(u"'", std::u16string(Trimming::Trim(status->Value->Value())),
                          u"' isn't an HTTP status. Use a number from 100 to 599, such as 404."));
    }
  }
  const DeclaredError* hoisted = HoistedError(element);
  if (hoisted && hoisted->Parent) {
    const std::vector<const DeclaredError*> chain = ErrorChain(*hoisted);
    const DeclaredError* last = chain.back();
    // The chain ended although a parent is named. Either this script doesn't declare that parent,
    // which is no fault here, or the parent is already in the chain, which means the types go
    // round in a circle.
    if (last->Parent) {
      ErrorState& state = Errors();
      auto found = state.ByName.find(*last->Parent);
      if (found != state.ByName.end() &&
          std::find(chain.begin(), chain.end(), &state.Declared[found->second]) != chain.end()) {
        // Parent is set from this attribute's text, so both the attribute and its value exist
        // here.
        const MarkupAttribute* extends = element.GetAttribute(u"extends"sv);
        Report(
            TrimmedSpan(*extends->Value), DiagnosticSeverity::Error, u"WD3006",
            Wording::Format(hoisted->Declared->Name, u" extends itself through ", *hoisted->Parent,
                            u". Each error type extends one that doesn't lead back to it."));
      }
    }
  }
}

// Makes a scope covering the element in which each field of the error, own or inherited, is a
// parameter. Built-in fields are left out. An element that wasn't hoisted gets an empty scope, so
// the caller has one to work with either way.
Analysis::Scope* Analyzer::ErrorMessageScope(const MarkupElement& element, Analysis::Scope& scope) {
  auto* own = analysis_->New<Analysis::Scope>(&scope, element.Span.Start, element.Span.Length);
  const DeclaredError* hoisted = HoistedError(element);
  if (!hoisted) return own;
  for (const auto& entry : hoisted->Declared->Shape->Instance->Fields) {
    if (IsBuiltInField(entry.Name)) continue;
    const FieldInfo& field = entry.Value;
    auto* symbol = analysis_->New<Symbol>(entry.Name, SymbolKind::Parameter);
    symbol->Shape = field.Shape ? field.Shape : TypeShape::Unknown();
    symbol->Edit().Description = field.Description.value_or(u"The " + entry.Name + u" field.");
    symbol->Element = &element;
    if (field.Span) symbol->Span = *field.Span;
    analysis_->Symbols.push_back(symbol);
    // Declared from the element's start, so the field names are known throughout the element.
    own->Declare(symbol, element.Span.Start);
  }
  return own;
}

// Reads the imported documents on the first call and keeps the result in the error state. When
// several files declare the same name, the first one met is kept, and a type without `extends` is
// stored with the parent `Error`.
const std::map<std::u16string, std::u16string>& Analyzer::ImportedErrorTypes() {
  ErrorState& state = Errors();
  if (!state.Imported) {
    state.Imported.emplace();
    for (const MarkupDocument* document : ImportedDocuments()) {
      if (!document) continue;
      for (const MarkupElement* element : document->DescendantElements()) {
        if (element->Name != u"error"sv) continue;
        const std::u16string name = DeclarationName(*element);
        if (name.empty()) continue;
        const std::u16string_view parent = AttributeText(*element, u"extends");
        state.Imported->emplace(name, parent.empty() ? u"Error" : std::u16string(parent));
      }
    }
  }
  return *state.Imported;
}

bool Analyzer::IsImportedErrorType(std::u16string_view name) {
  return ImportedErrorTypes().count(std::u16string(name)) > 0;
}

// Picks out each run of letters, digits and underscores that starts with a letter or underscore,
// and treats everything else as a separator. `NotFound, IO` gives `NotFound` at 0 with length 8
// and `IO` at 10 with length 2, each span then mapped to the source.
std::vector<std::pair<std::u16string, TextSpan>> Analyzer::ErrorTypeNames(const DecodedText& text) {
  std::vector<std::pair<std::u16string, TextSpan>> out;
  std::u16string_view value = text.Value();
  std::size_t i = 0;
  while (i < value.size()) {
    if (!CharClass::IsLetter(value[i]) && value[i] != u'_') {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < value.size() && (CharClass::IsLetter(value[i]) ||
                                CharClass::IsAsciiDigit(value[i]) || value[i] == u'_')) {
      ++i;
    }
    out.emplace_back(
        value.substr(start, i - start),
        text.ToSource(TextSpan(static_cast<int32_t>(start), static_cast<int32_t>(i - start))));
  }
  return out;
}

void Analyzer::CheckErrorTypeAttributes(const MarkupElement& element, const ElementInfo& info,
                                        Analysis::Scope& scope) {
  // Asked of every element: most descriptions name no error types.
  if (reports_ && FactsOf(info).NamesErrorTypes) CheckErrorTypeValues(element, info, scope);
}

// Goes through the attributes described as holding error type names and checks each name in them.
// Kept out of line so that the test made for every element stays small.
[[gnu::noinline]] void Analyzer::CheckErrorTypeValues(const MarkupElement& element,
                                                      const ElementInfo& info,
                                                      Analysis::Scope& scope) {
  for (std::size_t i = 0; i < element.Attributes.size(); ++i) {
    const MarkupAttribute& attribute = element.Attributes[i];
    const AttributeInfo* described = AttributeInfoAt(element, info, i);
    if (!described || described->Kind != AttributeKind::ErrorTypeName || !attribute.Value) {
      continue;
    }
    // A template names its types at run time.
    std::u16string_view value = attribute.Value->Value();
    if (Trimming::Trim(value).empty() || value.find(u'{') != std::u16string::npos ||
        value.find(u'$') != std::u16string::npos) {
      continue;
    }
    // Inside a try, a retired name fails where the script catches it.
    bool handled = false;
    const MarkupElement* start = element.Parent;
    // A catch's own try doesn't catch what the catch raises.
    if (start && ElementNamed(element, u"catch"sv) && ElementNamed(*start, u"try"sv)) {
      start = start->Parent;
    }
    // One enclosing try is enough, whatever its catch names; the flag matters only for retired
    // names.
    for (const MarkupElement* up = start; up && !handled; up = up->Parent) {
      handled = up->Name == u"try"sv;
    }
    for (const auto& [name, span] : ErrorTypeNames(*attribute.Value)) {
      CheckErrorTypeName(name, span, scope, handled);
    }
  }
}

// Gives at most one diagnostic per name, trying the cases from the most specific to the least: a
// built-in name spelled differently, a known type, a retired name, and last an unknown one with
// suggestions.
void Analyzer::CheckErrorTypeName(const std::u16string& name, TextSpan span, Analysis::Scope& scope,
                                  bool handled) {
  Analysis::Scope& at = *scope.Innermost(span.Start);
  Core::ErrorType* built_in = Core::ErrorTypes::Find(name);
  // Comes before ReferenceErrorType, which accepts such a spelling without a word. A symbol
  // visible under the exact name takes precedence and skips this warning.
  if (built_in && built_in->Name() != name && !at.Lookup(name, span.Start, false)) {
    Report(span, DiagnosticSeverity::Warning, u"WD5011",
           Wording::Format(u"Write the error type as ", built_in->Name(), u"."),
           {QuickFix::Replace(u"Change to " + built_in->Name(), span, built_in->Name())});
    return;
  }
  // Has to come before the check for retired names, so a script that declares or imports a type
  // under a retired name can use it without an error.
  if (ReferenceErrorType(name, span, scope)) return;
  if (std::optional<std::u16string> renamed = Core::ErrorTypes::RenamedMessage(name)) {
    if (handled) return;
    std::vector<QuickFix> fixes;
    // The message ends "... renamed to New."; the new name is its last word.
    std::u16string_view text = *renamed;
    if (text.ends_with(u'.')) text.remove_suffix(1);
    const std::size_t space = text.rfind(u' ');
    const std::u16string replacement(
        text.substr(space == std::u16string_view::npos ? 0 : space + 1));
    if (!replacement.empty()) {
      fixes.push_back(QuickFix::Replace(u"Change to " + replacement, span, replacement));
    }
    Report(span, DiagnosticSeverity::Error, u"WD5011", Wording(*renamed), std::move(fixes));
    return;
  }
  // The same list serves the suggestion in the message and the fix, so both draw on the same
  // names.
  const std::vector<std::u16string> known = KnownErrorNames(at, span.Start);
  const std::optional<std::u16string> closest = Spelling::Closest(name, known);
  Wording::Builder builder;
  builder.AppendFormatted(Wording::Format(u"Unknown error type '", name, u"'."));
  if (closest) builder.AppendLiteral(u" Did you mean " + *closest + u"?");
  builder.AppendFormatted(Wording::Format(u" Declare it with <error name=\"", name,
                                          u"\" />, or use a built-in one such as Validation, "
                                          u"NotFound or IO."));
  Report(span, DiagnosticSeverity::Warning, u"WD5011", std::move(builder).Build(),
         SuggestFix(span, name, known).value_or(std::vector<QuickFix>{}));
}

// Tells whether the name is a known error type and records its use. The script's own type gets a
// reference on its symbol, and a built-in one is noted if spelled exactly. An imported type is
// accepted without a record, and is asked about first because it hides a built-in type of the same
// name.
bool Analyzer::ReferenceErrorType(const std::u16string& name, TextSpan span,
                                  Analysis::Scope& scope) {
  Symbol* symbol = scope.Innermost(span.Start)->Lookup(name, span.Start, false);
  if (symbol && symbol->Shape && symbol->Shape->Type() == u"error_type"sv) {
    analysis_->AddReference({symbol, false, false, false, span, false});
    return true;
  }
  if (IsImportedErrorType(name)) return true;
  if (Core::ErrorType* built_in = Core::ErrorTypes::Find(name)) {
    if (built_in->Name() == name) analysis_->BuiltInErrors.emplace_back(name, span);
    return true;
  }
  return false;
}

// Gathers candidates for suggestions: types visible at the offset, then imported ones, then
// built-in ones. A name found in more than one group is listed once.
std::vector<std::u16string> Analyzer::KnownErrorNames(const Analysis::Scope& scope,
                                                      int32_t offset) {
  std::vector<std::u16string> out;
  std::unordered_set<std::u16string> seen;
  auto add = [&](const std::u16string& name) {
    if (seen.insert(name).second) out.push_back(name);
  };
  for (const Symbol* symbol : scope.VisibleAt(offset, false)) {
    if (symbol->Shape && symbol->Shape->Type() == u"error_type"sv) add(symbol->Name.Copy());
  }
  for (const auto& entry : ImportedErrorTypes()) add(entry.first);
  for (const Core::ErrorType* type : Core::ErrorTypes::All()) add(type->Name());
  return out;
}

// Starts from the fields common to all errors and adds those of every type the catch names, so a
// catch of several types offers the fields of each. Without a type it can receive any error, so
// the fields passed to all built-in types are added.
TypeShape* Analyzer::CaughtErrorShape(const MarkupElement& catch_element, Analysis::Scope& scope) {
  TypeShape* shape = BaseErrorShape(*analysis_);
  const MarkupAttribute* type = catch_element.GetAttribute(u"type"sv);
  if (!type || !type->Value || Trimming::Trim(type->Value->Value()).empty()) {
    AddBuiltInErrorFields(shape, std::nullopt);
    return shape;
  }
  for (const auto& [name, span] : ErrorTypeNames(*type->Value)) {
    const Symbol* symbol = scope.Innermost(span.Start)->Lookup(name, span.Start, false);
    if (symbol && symbol->Shape && symbol->Shape->Type() == u"error_type"sv &&
        symbol->Shape->Instance) {
      for (const auto& field : symbol->Shape->Instance->Fields) {
        // Fields already present stay as they are: the common ones keep their shape, and where two
        // caught types share a field name, the type named first decides.
        if (!shape->Fields.Contains(field.Name)) shape->Fields.Add(field.Name, field.Value);
      }
      continue;
    }
    Core::ErrorType* built_in = Core::ErrorTypes::Find(name);
    // An imported type hides the built-in one of the same name, so the fields noted for the
    // built-in type don't apply to it.
    if (!IsImportedErrorType(name) && built_in && built_in->Name() == name) {
      AddBuiltInErrorFields(shape, name);
    }
  }
  return shape;
}

// Adds the fields noted for built-in types, either all of them or, with a name, those of the types
// a catch of that name receives. It reads error_fields_given_, whereas NoteErrorCallFields writes
// to error_fields_found_, so calls met in the current run don't change that input as they are
// noted.
void Analyzer::AddBuiltInErrorFields(TypeShape* shape, const std::optional<std::u16string>& name) {
  for (const auto& [type, fields] : error_fields_given_) {
    if (name && !Catches(*name, type)) continue;
    for (const auto& [field, field_shape] : fields) {
      if (shape->Fields.Contains(field)) continue;
      FieldInfo info(field, field_shape);
      info.Description = u"A field this file passes to the error when it throws it.";
      shape->Fields.Add(field, std::move(info));
    }
  }
}

// Climbs from the thrown type through its parents until it meets the caught name, so catching a
// parent also covers its descendants. The thrown name must be a built-in type, otherwise the
// answer is false. The limit of 64 steps ends the climb even if the parents formed a circle.
bool Analyzer::Catches(std::u16string_view caught, std::u16string_view thrown) {
  Core::ErrorType* type = Core::ErrorTypes::Find(thrown);
  for (int depth = 0; type && depth < 64; ++depth) {
    if (type->Name() == caught) return true;
    type = type->Parent();
  }
  return false;
}

// Tells whether two sets of noted fields agree. Sizes are compared first at both levels, so
// checking that everything in `found` is also in `given` is enough. Shapes are compared by the
// text they display, as equal shapes may be separate objects.
bool Analyzer::SameErrorFields(const ErrorFieldShapes& found, const ErrorFieldShapes& given) {
  if (found.size() != given.size()) return false;
  for (const auto& [type, fields] : found) {
    auto other = given.find(type);
    if (other == given.end() || other->second.size() != fields.size()) return false;
    for (const auto& [field, shape] : fields) {
      auto match = other->second.find(field);
      if (match == other->second.end() || match->second->Display(0) != shape->Display(0)) {
        return false;
      }
    }
  }
  return true;
}

// Handles a call whose callee names an error type. True means the call was taken as one, even if
// problems were reported; false means the name is something else and leaves the call to the
// caller.
bool Analyzer::AnalyzeErrorCall(const CallNode& call, const IdentifierNode& callee,
                                const ExpressionRegion& region, Analysis::Scope& scope) {
  const TextSpan name_span = region.ToSource(callee.Span);
  const std::u16string name(callee.Name);
  Symbol* symbol = scope.Innermost(name_span.Start)->Lookup(name, name_span.Start, false);
  const bool declared = symbol && symbol->Shape && symbol->Shape->Type() == u"error_type"sv;
  const bool imported = !declared && IsImportedErrorType(name);
  Core::ErrorType* built_in = declared ? nullptr : Core::ErrorTypes::Find(name);
  if (declared) {
    analysis_->AddReference({symbol, false, false, false, name_span, false});
  } else {
    // A visible symbol that isn't an error type hides imported and built-in types of the same
    // name.
    if (symbol) return false;
    // A built-in type found through a lower-case spelling doesn't make this an error call, unless
    // an imported type has exactly that name.
    if (built_in && !CharClass::IsUpper(name.front()) && !imported) return false;
    if (!built_in && !imported) return false;
    // Past the test above, a name that isn't imported must have a built-in type, so built_in isn't
    // null here. For an imported name it may be, which is why `!imported` is tested first.
    if (!imported && built_in->Name() == name) {
      analysis_->BuiltInErrors.emplace_back(name, name_span);
      NoteErrorCallFields(call, name, region);
    }
  }
  // References and noted fields are recorded above this line in every run, as catch shapes depend
  // on them. What follows only reports.
  if (!reports_ || FaultsHandled()) return true;
  const TextSpan call_span = region.ToSource(call.Span);
  const NodeList<ArgumentNode>& arguments = call.ArgumentList->Items;
  int positional = 0;
  const ArgumentNode* first_positional = nullptr;
  for (const ArgumentNode* argument : arguments) {
    if (argument->Name) continue;
    if (!first_positional) first_positional = argument;
    ++positional;
  }
  if (positional > 1) {
    Report(call_span, DiagnosticSeverity::Error, u"WD5004",
           Wording::Format(name, u"() takes its fields by name, such as ", name,
                           u"(id: 42), and at most one message."));
  }
  // Looks at the first positional argument alone, and warns when it is a map holding a key that
  // suggests the caller meant to fill in the error. Other maps pass without a warning.
  if (const auto* map = first_positional && first_positional->Value
                            ? first_positional->Value->As<MapNode>()
                            : nullptr) {
    for (const MapEntryNode* entry : map->Entries) {
      if (entry->Key == u"type"sv || entry->Key == u"message"sv || entry->Key == u"cause"sv) {
        Report(region.ToSource(map->Span), DiagnosticSeverity::Warning, u"WD5005",
               Wording::Format(u"A map passed to ", name,
                               u"() becomes its message text. Pass named arguments like ", name,
                               u"(message: 'Oops', cause: $original) or throw the map directly."));
        break;
      }
    }
  }
  if (declared) {
    std::vector<std::u16string> own;
    if (symbol->Shape->Instance) {
      for (const auto& field : symbol->Shape->Instance->Fields) {
        // Inherited fields count as the type's own, since Instance holds the merged shape.
        if (!IsBuiltInField(field.Name)) own.push_back(field.Name);
      }
    }
    for (const ArgumentNode* argument : arguments) {
      // `message` and `cause` may be passed to any declared type. The other built-in names, such
      // as `status`, are missing from `own` and so are reported like an unknown field.
      if (!argument->Name || *argument->Name == u"message"sv || *argument->Name == u"cause"sv) {
        continue;
      }
      const std::u16string given(*argument->Name);
      if (std::find(own.begin(), own.end(), given) != own.end()) continue;
      const TextSpan span = region.ToSource(argument->NameSpan);
      std::u16string message = name + u" has no field '" + given + u"'.";
      if (std::optional<std::u16string> closest = Spelling::Closest(given, own)) {
        message += u" Did you mean " + *closest + u"?";
      } else if (!own.empty()) {
        message += u" Its fields are: " + Syntax::TextBits::Join(own, u", ") + u".";
      } else {
        message += u" " + name + u" has no fields.";
      }
      Report(span, DiagnosticSeverity::Error, u"WD5007", Wording(message),
             SuggestFix(span, given, own).value_or(std::vector<QuickFix>{}));
    }
    ErrorState& state = Errors();
    auto hoisted = state.ByName.find(name);
    // The name alone isn't proof: a nearer declaration could use it too. Required fields are
    // checked only if the symbol found is the hoisted one.
    if (hoisted != state.ByName.end() && state.Declared[hoisted->second].Declared == symbol) {
      std::vector<std::u16string> missing;
      std::unordered_set<std::u16string> seen;
      for (const DeclaredError* link : ErrorChain(state.Declared[hoisted->second])) {
        for (const std::u16string& field : link->Required) {
          // A field that both a type and its ancestor require is considered once, so the message
          // doesn't list it twice.
          if (!seen.insert(field).second) continue;
          bool named = false;
          for (const ArgumentNode* argument : arguments) {
            named = named || (argument->Name && *argument->Name == field);
          }
          if (!named) missing.push_back(field);
        }
      }
      if (!missing.empty()) {
        // For a type `Late` called without `id` and `hour`, the message reads `Late() needs id and
        // hour: Late(id: ..., hour: ...).`
        std::vector<std::u16string> shown;
        for (const std::u16string& field : missing) shown.push_back(field + u": ...");
        Report(call_span, DiagnosticSeverity::Error, u"WD5004",
               Wording::Format(name, u"() needs ", Syntax::TextBits::Join(missing, u" and "), u": ",
                               name, u"(", Syntax::TextBits::Join(shown, u", "), u")."));
      }
    }
  }
  return true;
}

// Notes the shape of each named argument that isn't a built-in field, under the name of the
// built-in type being called. Positional arguments are passed over.
void Analyzer::NoteErrorCallFields(const CallNode& call, const std::u16string& name,
                                   const ExpressionRegion& region) {
  for (const ArgumentNode* argument : call.ArgumentList->Items) {
    if (!argument->Name || IsBuiltInField(*argument->Name)) continue;
    TypeShape* shape = argument->Value ? Infer(argument->Value, region) : TypeShape::Unknown();
    // Taken inside the loop, so a call without such arguments leaves no empty entry. An empty
    // entry would change the size that SameErrorFields compares.
    auto& fields = error_fields_found_[name];
    const std::u16string field(*argument->Name);
    auto existing = fields.find(field);
    if (existing == fields.end()) {
      fields.emplace(field, shape);
    } else if (existing->second->Display(0) != shape->Display(0)) {
      // Calls that disagree make the field unknown: a string in one and a number in another give
      // no common shape. It then stays unknown, because any other shape met later differs from it
      // again.
      existing->second = TypeShape::Unknown();
    }
  }
}

}  // namespace Wendril::Language
