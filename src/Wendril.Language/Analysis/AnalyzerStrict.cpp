// Strict files: where the `strict` element may stand, whether a file is
// strict (its own `strict`, or the project's setting), and in a strict file
// every declaration whose type the checker can't prove, with the type
// diagnostics turned into strict errors.
#include <algorithm>
#include <filesystem>
#include <unordered_set>

#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Core/Runtime/Types/StrictTypes.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Syntax/Markup/MarkupDocument.h"
#include "Wendril.Syntax/Markup/MarkupNode.h"
#include "Wendril.Syntax/Text/UnitScan.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Language {

// Literals compared as views: their length is known without counting.
using namespace std::string_view_literals;

using Syntax::DiagnosticSeverity;
using Syntax::MarkupElement;
using Syntax::Wording;

namespace {

// Steps over nodes that aren't elements. Gives null when there is none, which makes any strict
// element misplaced in CheckStrictPlacement.
const MarkupElement* FirstElement(const Syntax::MarkupNodeList& nodes) {
  for (const auto& node : nodes) {
    if (const MarkupElement* element = Syntax::AsElement(node.get())) return element;
  }
  return nullptr;
}

// Codes listed here are raised to errors in a strict file. A new type diagnostic keeps its own
// severity until its code is added.
bool IsStrictCode(std::u16string_view code) {
  static const std::u16string_view kCodes[] = {u"WD5003", u"WD5005", u"WD5010", u"WD5012",
                                               u"WD5018", u"WD6007", u"WD5020"};
  return std::find(std::begin(kCodes), std::end(kCodes), code) != std::end(kCodes);
}

// A missing shape counts as vague, so after this gives false the shape can be used without a null
// test.
bool IsVague(const TypeShape* shape) { return !shape || shape->IsVague(); }

}  // namespace

// Searches from the file's folder upwards and keeps the answer for later calls. The flag is set
// before the search, so finding nothing is remembered too. The pointer belongs to project_ and is
// null when there are no settings.
const Core::ProjectConfig* Analyzer::ProjectFor() {
  if (project_read_) return project_.get();
  project_read_ = true;
  if (!folder_) return nullptr;
  std::filesystem::path folder(Syntax::Utf8::Encode(*folder_));
  // The nearest file wins: from /site/pages the order is /site/pages/wendril.json, then
  // /site/wendril.json. The limit of 64 folders bounds the climb.
  for (int depth = 0; depth < 64; ++depth) {
    const std::u16string candidate = Syntax::Utf8::Decode((folder / "wendril.json").string());
    if (std::optional<std::u16string> text = files_.Read(candidate)) {
      try {
        project_ = std::make_shared<const Core::ProjectConfig>(Core::ProjectConfig::Parse(
            *text, candidate, [this](const std::u16string& p) { return files_.Exists(p); },
            [this](const std::u16string& p) { return files_.Read(p).value_or(u""); }));
      } catch (const std::exception&) {
        // A project file that can't be read gives no settings.
      }
      // Reached after a failed parse as well: settings from a folder further up don't stand in for
      // a broken nearer file.
      break;
    }
    // The parent of a root folder is the root itself, so without this comparison the climb would
    // repeat it until the limit.
    if (!folder.has_parent_path() || folder.parent_path() == folder) break;
    folder = folder.parent_path();
  }
  return project_.get();
}

// The steps depend on their order. Placement is checked even in files that turn out not to be
// strict, and CheckProvenTypes runs before the loop so that its own WD5020 reports are marked
// strict with the rest. Diagnostics added after this call are not raised.
void Analyzer::CheckStrict() {
  const bool holds_strict = CheckStrictPlacement();
  analysis_->IsStrict = IsStrictFile(holds_strict);
  if (!analysis_->IsStrict) return;
  CheckProvenTypes();
  for (Syntax::Diagnostic& diagnostic : analysis_->Diagnostics) {
    // Hints stay hints, even under a listed code.
    if (!IsStrictCode(diagnostic.Code) || diagnostic.Severity == DiagnosticSeverity::Hint) continue;
    diagnostic.Severity = DiagnosticSeverity::Error;
    diagnostic.Strict = true;
  }
}

// The file's own strict is tried first, which spares the search for a project file. Without a path
// the project's setting isn't used.
bool Analyzer::IsStrictFile(bool holds_strict) {
  if (html_mode_ || kind_ != 0) return false;
  if (holds_strict && Core::StrictTypes::Declares(analysis_->Markup.get())) return true;
  if (!path_) return false;
  const Core::ProjectConfig* project = ProjectFor();
  return project && project->Strict;
}

// Reports misplaced strict elements but counts them in the result all the same: the answer says
// that one exists, not that it stands well.
bool Analyzer::CheckStrictPlacement() {
  const MarkupElement* root = FirstElement(analysis_->Markup->Nodes);
  bool holds_strict = false;
  for (const MarkupElement* element : AllElements()) {
    // Compared in line: every element's name is read.
    if (!Syntax::UnitScan::Same(element->Name, u"strict"sv)) continue;
    holds_strict = true;
    bool placed = root && element->Parent == root;
    if (placed) {
      // Looks at the elements before this one, stopping when it reaches it. After import, strict
      // is fine; after anything else it is not. An earlier strict doesn't count against a later
      // one.
      for (const auto& child : root->Children) {
        const MarkupElement* before = Syntax::AsElement(child.get());
        if (!before) continue;
        if (before == element) break;
        if (before->Name != u"import" && before->Name != u"strict") {
          placed = false;
          break;
        }
      }
    }
    if (placed) continue;
    Report(element->Span, DiagnosticSeverity::Error, u"WD3007",
           Wording(IsCode() ? u"strict goes at the top of the file, before anything but imports."
                            : u"<strict /> goes at the top of <wendril>, before anything but "
                              u"<import>."));
  }
  return holds_strict;
}

// Symbols are checked first, then fields, which are read from the markup. Each symbol gets one
// message at most.
void Analyzer::CheckProvenTypes() {
  const std::vector<Symbol*> symbols = analysis_->Symbols;
  const auto length = static_cast<int32_t>(source_->Length());
  for (const Symbol* symbol : symbols) {
    if (!symbol->Element || symbol->Span.Length <= 0) continue;
    // The report is placed by the symbol's span in this file's text, so symbols that carry a
    // location of their own are passed over.
    if (symbol->SourcePath() || symbol->Location() || analysis_->ExternalLocations.count(symbol))
      continue;
    // A span reaching past the end can't be shown here: start 90 with length 20 in a text of 100
    // gives 110 and is skipped.
    if (symbol->Span.Start + symbol->Span.Length > length) continue;
    std::optional<std::u16string> message;
    switch (symbol->Kind) {
      case SymbolKind::Variable:
      case SymbolKind::LoopVariable:
        message = UnprovenVariable(*symbol);
        break;
      case SymbolKind::Parameter:
        message = UnprovenParameter(*symbol);
        break;
      case SymbolKind::Function:
        message = UnprovenResult(*symbol);
        break;
      default:
        break;
    }
    if (message) Report(symbol->Span, DiagnosticSeverity::Error, u"WD5020", Wording(*message));
  }
  for (const MarkupElement* field : AllElements()) {
    if (field->Name != u"field" || !field->Parent) continue;
    // A default or a value is enough, since the field can take its type from it.
    if (field->GetAttribute(u"type") || field->GetAttribute(u"default") ||
        field->GetAttribute(u"value")) {
      continue;
    }
    const Syntax::MarkupAttribute* name = field->GetAttribute(u"name");
    if (!name || !name->Value) continue;
    const Syntax::MarkupAttribute* owner_name = field->Parent->GetAttribute(u"name");
    // An owner without a name is called by its element's name in the message.
    const std::u16string owner = owner_name && owner_name->Value
                                     ? std::u16string(owner_name->Value->Value())
                                     : std::u16string(field->Parent->Name);
    const std::u16string n(name->Value->Value());
    Report(name->Value->SourceSpan(), DiagnosticSeverity::Error, u"WD5020",
           Wording(u"Give " + owner + u"'s " + n + u" field a type, such as " + n +
                   u": string, or a default to take one from. In a strict file every field has "
                   u"one."));
  }
}

// Mixed values are tested before the shape, because they deserve the message that names the cause.
// A written type rules out both complaints.
std::optional<std::u16string> Analyzer::UnprovenVariable(const Symbol& symbol) {
  const std::u16string name = symbol.Name.Copy();
  if (!symbol.VariableType() && symbol.Widened) {
    return u"$" + name +
           u" is given values of different types. In a strict file a variable keeps one type: "
           u"write it, such as $" +
           name + u": number = 0, or use another variable.";
  }
  return Unproven(symbol.Shape, u"$" + name, symbol.VariableType().has_value());
}

// Splits parameters in two: those of an fn, where a type can be written in the declaration, and
// the others, whose type may also come from the list the function is called on.
std::optional<std::u16string> Analyzer::UnprovenParameter(const Symbol& symbol) {
  if (symbol.ParameterType()) return std::nullopt;
  const std::u16string name = symbol.Name.Copy();
  if (symbol.Element->Name == u"fn" && symbol.IsFunctionParameter) {
    if (!IsVague(symbol.Shape)) return std::nullopt;
    // WD6007 at the same span already speaks of this parameter, so a second error is left out.
    // This relies on the earlier checks having filled the list.
    for (const Syntax::Diagnostic& d : analysis_->Diagnostics) {
      if (d.Code == u"WD6007" && d.Span == symbol.Span) return std::nullopt;
    }
    return u"Give " + name + u" a type, such as " + name +
           u": string. In a strict file every parameter has one.";
  }
  // A known shape can still be a list with unknown items, which Unproven looks for.
  if (!IsVague(symbol.Shape)) return Unproven(symbol.Shape, name, false);
  return u"The checker can't tell what " + name +
         u" is here. In a strict file it needs a type: write fn(" + name +
         u": string) => ..., or call the function on a list whose items have a type.";
}

// A function that gives no value has nothing to prove and is skipped, as is one with a returns or
// signature attribute. A list is looked into as well, since knowing it is a list says nothing of
// its items.
std::optional<std::u16string> Analyzer::UnprovenResult(const Symbol& symbol) {
  const MarkupElement& element = *symbol.Element;
  if (element.Name != u"fn" || element.GetAttribute(u"returns") ||
      element.GetAttribute(u"signature") || !GivesValue(element)) {
    return std::nullopt;
  }
  const std::u16string name = symbol.Name.Copy();
  const TypeShape* result = symbol.ReturnShape;
  if (IsVague(result)) {
    return u"The checker can't tell what " + name + u" gives back. In a strict file write it: fn " +
           name + u"(...): string.";
  }
  if (result->Type() == u"list" && IsVague(result->Element())) {
    return u"The checker can't tell what the items of the list " + name +
           u" gives back are. In a strict file write it: fn " + name + u"(...): string[].";
  }
  return std::nullopt;
}

// Tests from least known to most: null, vague, then a list or set with vague items. The null test
// must stay first, as the later ones read the shape. For $items = [] with no known item type, the
// last case asks for string[] or the like.
std::optional<std::u16string> Analyzer::Unproven(const TypeShape* shape, std::u16string_view what,
                                                 bool typed) {
  if (typed) return std::nullopt;
  const std::u16string w(what);
  if (!shape || shape->Type() == u"null") {
    return w +
           u" starts as null, so the checker can't tell what it holds. In a strict file write "
           u"its type: " +
           w + u": string? = null.";
  }
  if (shape->IsVague()) {
    return u"The checker can't tell what " + w +
           u" holds. In a strict file write its type, such as " + w +
           u": string = ..., or give it a value whose type is known.";
  }
  if ((shape->Type() == u"list" || shape->Type() == u"set") && IsVague(shape->Element())) {
    return u"The checker can't tell what the items of " + w +
           u" are. In a strict file write the item type, such as " + w + u": string[] = [].";
  }
  return std::nullopt;
}

// Searches the body with a stack of elements still to visit. A nested fn is skipped with all it
// holds, because its returns are its own, and a return without a value doesn't count. An fn with a
// value attribute needs no search.
bool Analyzer::GivesValue(const MarkupElement& element) {
  if (element.GetAttribute(u"value")) return true;
  std::vector<const MarkupElement*> pending{&element};
  while (!pending.empty()) {
    const MarkupElement* at = pending.back();
    pending.pop_back();
    for (const auto& child : at->Children) {
      const MarkupElement* inner = Syntax::AsElement(child.get());
      if (!inner || inner->Name == u"fn") continue;
      if (inner->Name == u"return" && inner->GetAttribute(u"value")) return true;
      pending.push_back(inner);
    }
  }
  return false;
}

}  // namespace Wendril::Language
