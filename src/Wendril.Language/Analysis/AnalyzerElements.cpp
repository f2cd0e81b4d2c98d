// The element-level checks of the walk: the script's one root, how an element
// resolves against the catalogue, where it may stand, planned and deprecated
// elements, content where none is taken, and unknown or retired elements with
// their rename fixes.
#include <cstdint>

#include "Wendril.Core/Runtime/Values/TextHash.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Analysis/ElementRecords.h"
#include "Wendril.Language/Catalog/LanguageCatalog.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Metadata/ContentRules.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/UnitScan.h"

namespace Wendril::Language {

// Literals compared as views: their length is known without counting.
using namespace std::string_view_literals;

using namespace Wendril::Syntax;
using Syntax::UnitScan::SameName;

namespace {

// Taken off the front of an element's name outside pages only, so a script's "Wendril.print" is
// looked up as "print", while a page's name is looked up as written.
constexpr std::u16string_view kPrefix = u"Wendril.";

}  // namespace

// Looks only at the elements directly under the document; text and other nodes at the top are
// passed over. Both checks can report on the same script: with three top elements the second one
// gets the error, the third gets nothing of its own, and the first may still get the warning about
// its name.
void Analyzer::CheckScriptRoot() {
  if (PageContext()) return;
  std::vector<const MarkupElement*> tops;
  for (const auto& node : analysis_->Markup->Nodes) {
    if (const MarkupElement* element = AsElement(node.get())) tops.push_back(element);
  }
  if (tops.size() > 1) {
    Report(tops[1]->NameSpan, DiagnosticSeverity::Error, u"WD1001",
           Wording::Prose(u"A script has one root element. Put everything inside <wendril>."));
  }
  if (tops.empty() || tops.front()->Name == u"wendril"sv) return;
  // A first element that the catalogue does not have draws no warning here; only a known element
  // standing in the root's place does.
  if (catalog_.GetElement(tops.front()->Name)) {
    Report(tops.front()->NameSpan, DiagnosticSeverity::Warning, u"WD3007",
           Wording::Prose(u"Scripts start with <wendril>."));
  }
}

// Keeps the catalogue's answers by name. A name has one slot, and a different name that falls on
// it overwrites what was there, so a miss costs another lookup but never gives a wrong answer. The
// empty name goes straight to the catalogue and is not kept.
const ElementInfo* Analyzer::AskCatalogElement(std::u16string_view name) const {
  if (name.empty()) return catalog_.GetElement(name);
  TreeParses::KnownElement& known = parses_->KnownElements[TreeParses::KnownElement::SlotOf(name)];
  if (!known.Answers(name)) {
    known.Info = catalog_.GetElement(name);
    // The slot needs its own copy of the name, because the view passed in may not outlive this
    // call.
    known.Name.assign(name);
    // Set even when the catalogue found nothing, so that a null answer is kept as well and an
    // unknown name used many times is not looked up each time.
    known.Known = true;
    known.Exact = known.Info && SameName(known.Info->Name, name);
  }
  return known.Info;
}

namespace {

using DescribedSlot = Analyzer::TreeParses::DescribedAttributes;

// The address picks the slot: its bits are mixed, and the upper half is reduced to the number of
// slots. Different elements can land on the same slot, so callers must compare the slot's Element
// before they use what it holds.
DescribedSlot& SlotOf(Analyzer::TreeParses& parses, const MarkupElement& element) {
  const auto key = reinterpret_cast<std::uintptr_t>(&element);
  return parses.Described[(Core::SpreadBits(key) >> 32) % parses.Described.size()];
}

// Out of line, so that the answer of a slot already filled costs a few steps.
[[gnu::noinline]] const AttributeInfo* const* FindDescribed(Analyzer::TreeParses& parses,
                                                            const MarkupElement& element,
                                                            const ElementInfo& info) {
  const std::vector<MarkupAttribute>& attributes = element.Attributes;
  if (attributes.size() > DescribedSlot::kAttributes) {
    // A new entry starts with a null description, which cannot equal the address of info, so the
    // test below also fills an entry made just now.
    auto& [described_by, items] = parses.DescribedLong[&element];
    // One entry serves an element whatever description it is asked with, so the list is built
    // again when the description or the number of attributes differs from last time.
    if (described_by != &info || items.size() != attributes.size()) {
      described_by = &info;
      items.clear();
      for (const MarkupAttribute& attribute : attributes)
        items.push_back(info.GetAttribute(attribute.Name));
    }
    return items.data();
  }
  DescribedSlot& slot = SlotOf(parses, element);
  slot.Element = &element;
  slot.Info = &info;
  // The address of the list is part of the slot's key, along with the element, the description and
  // the count. If the attribute list moves to other storage, the slot no longer matches and is
  // filled again.
  slot.Attributes = attributes.data();
  // Read once: the stores below may alias the element's list as far as the compiler knows.
  const std::size_t count = attributes.size();
  const MarkupAttribute* const first = attributes.data();
  slot.Count = count;
  for (std::size_t i = 0; i < count; ++i) slot.Items[i] = info.GetAttribute(first[i].Name);
  return slot.Items.data();
}

}  // namespace

// The records are made at the first call and sized from the number of elements at that moment;
// later calls return the same object and do not resize it.
ElementRecords& Analyzer::Records() {
  if (!parses_->Records) parses_->Records = std::make_shared<ElementRecords>(AllElements().size());
  return *parses_->Records;
}

// Gives one description per attribute, in the order the element lists them, with null where the
// description has no such attribute. The array may lie in a shared slot, so use it before asking
// about another element, which can overwrite it.
const AttributeInfo* const* Analyzer::DescribedItems(const MarkupElement& element,
                                                     const ElementInfo& info) const {
  // An element of more attributes than a slot holds is never in one.
  const DescribedSlot& slot = SlotOf(*parses_, element);
  if (slot.Element == &element && slot.Info == &info &&
      slot.Attributes == element.Attributes.data() && slot.Count == element.Attributes.size()) {
    return slot.Items.data();
  }
  return FindDescribed(*parses_, element, info);
}

// The index is not checked here: it must be below the number of the element's attributes.
const AttributeInfo* Analyzer::AttributeInfoAt(const MarkupElement& element,
                                               const ElementInfo& info, std::size_t index) const {
  return DescribedItems(element, info)[index];
}

// Works out the attribute's index from its address, which lets the kept answers be used instead of
// a lookup by name. If an attribute took 64 bytes and lay 128 bytes after the first, its index
// would be 2.
const AttributeInfo* Analyzer::AttributeInfoOf(const MarkupElement& element,
                                               const ElementInfo& info,
                                               const MarkupAttribute& attribute) const {
  const std::vector<MarkupAttribute>& attributes = element.Attributes;
  const auto at = reinterpret_cast<std::uintptr_t>(&attribute);
  const auto first = reinterpret_cast<std::uintptr_t>(attributes.data());
  const std::size_t index = (at - first) / sizeof(MarkupAttribute);
  // An attribute that is not in the element's own list, such as a copy, has an address outside it
  // and is looked up by name. The subtraction above wraps when the address is lower than the
  // list's start, hence the first test.
  if (at < first || index >= attributes.size()) return info.GetAttribute(attribute.Name);
  return AttributeInfoAt(element, info, index);
}

// Returns null when the element has no description that fits where it stands. With markup set the
// answer is narrower: descriptions with HtmlTag set are refused, and in a page so are those whose
// Context lacks the Page bit.
const ElementInfo* Analyzer::ResolveElement(const MarkupElement& element, bool markup) const {
  std::u16string_view name = element.Name;
  const bool page = PageContext();
  // A name that is nothing but the prefix becomes empty here and takes the empty-name branch
  // below.
  if (!page && name.starts_with(kPrefix)) name.remove_prefix(kPrefix.size());
  const ElementInfo* info = nullptr;
  bool exact = false;
  if (name.empty()) {
    info = CatalogElement(name);
    exact = info && info->Name.empty();
  } else {
    // Whether the description is the name's as written is kept with the answer.
    const TreeParses::KnownElement& known = KnownCatalogElement(name);
    info = known.Info;
    exact = known.Exact;
  }
  if (!info) return nullptr;
  // Scripts need the name exactly as the description spells it. Pages also accept a description
  // that the catalogue found under a different spelling.
  if (!page && !exact) return nullptr;
  if (markup) {
    if (info->HtmlTag) return nullptr;
    if (page &&
        (static_cast<uint8_t>(info->Context) & static_cast<uint8_t>(ElementContext::Page)) == 0) {
      return nullptr;
    }
  }
  return info;
}

namespace {

// Out of line, so that the facts of a slot already filled cost a few steps.
[[gnu::noinline]] const Analyzer::TreeParses::DescriptionFacts& FillFacts(
    Analyzer::TreeParses::DescriptionFacts& facts, const ElementInfo& info) {
  // The slot may still hold another description's facts, so each one is reset before the loop
  // gathers them anew.
  facts.Info = &info;
  facts.DeprecatesAttributes = false;
  facts.NamesErrorTypes = false;
  facts.Required.clear();
  for (const AttributeInfo& attribute : info.Attributes) {
    facts.DeprecatesAttributes = facts.DeprecatesAttributes || attribute.Deprecated.has_value();
    facts.NamesErrorTypes =
        facts.NamesErrorTypes || attribute.Kind == Syntax::AttributeKind::ErrorTypeName;
    // Each required attribute is stored beside the answer a lookup of its name gives, so that
    // lookup is done once per fill.
    if (attribute.Required)
      facts.Required.emplace_back(&attribute, info.GetAttribute(attribute.Name));
  }
  return facts;
}

}  // namespace

// Facts are kept per description address, in slots that descriptions can share. The reference is
// good only until another description takes the slot, so don't hold it across a call for a
// different one.
const Analyzer::TreeParses::DescriptionFacts& Analyzer::FactsOf(const ElementInfo& info) const {
  const auto key = reinterpret_cast<std::uintptr_t>(&info);
  TreeParses::DescriptionFacts& facts =
      parses_->Facts[(Core::SpreadBits(key) >> 32) % parses_->Facts.size()];
  if (facts.Info == &info) return facts;
  return FillFacts(facts, info);
}

namespace {

// CheckElement's reports and its ask of the package, out of line: most elements make none and
// name the package of the element before.
[[gnu::noinline]] void ReportPageProp(Analyzer& a, const MarkupElement& element) {
  a.Report(element.NameSpan, DiagnosticSeverity::Error, u"WD3007",
           Wording::Prose(u"Declare props at the top level of the layout or component."));
}

[[gnu::noinline]] void ReportElementContext(Analyzer& a, const MarkupElement& element, bool page) {
  a.Report(element.NameSpan, DiagnosticSeverity::Warning, u"WD3007",
           page ? Wording::Format(u"<", element.Name, u"> only works in scripts, not in pages.")
                : Wording::Format(u"<", element.Name,
                                  u"> only works in pages served by wendril serve."));
}

[[gnu::noinline]] void ReportPlanned(Analyzer& a, const MarkupElement& element) {
  a.Report(
      element.NameSpan, DiagnosticSeverity::Error, u"WD5006",
      Wording::Format(u"<", element.Name, u"> is planned but not built yet, so it can't run."));
}

// The package the description names, required of the script: the description's own text of
// its name when it is there (imported, or the core package), else null.
[[gnu::noinline]] const std::u16string* RequireElementPackage(Analyzer& a,
                                                              const MarkupElement& element,
                                                              const ElementInfo& info) {
  // Points into the description itself, not at a copy, so a caller that keeps the result depends
  // on the description staying alive.
  const std::u16string* package = info.Package ? &*info.Package : nullptr;
  // The core package is always there: its elements need no words built.
  if (package && !SameName(*package, u"Wendril.Core"sv)) {
    // The element's name in angle brackets is built only on this path, to be passed along with the
    // request for the package.
    return a.RequirePackage(info.Package, element.NameSpan, u"<" + element.Name + u">") ? package
                                                                                        : nullptr;
  }
  // Reached for the core package and for a description without a package. In the second case the
  // result is null whatever the answer, so the caller has nothing to remember.
  return a.RequirePackage(info.Package, element.NameSpan, {}) ? package : nullptr;
}

}  // namespace

void Analyzer::CheckElement(const MarkupElement& element, const ElementInfo& info) {
  // With reports off nothing below runs, so the package is not required and element_package_ keeps
  // its value.
  if (!reports_) return;
  const bool page = PageContext();
  if (page && info.Name == u"prop"sv && element.Parent) ReportPageProp(*this, element);
  // Most descriptions deprecate nothing: their elements' attributes are not looked through.
  if (info.Deprecated || FactsOf(info).DeprecatesAttributes) ReportDeprecatedElement(element, info);
  // The package found imported for the element before stays found.
  // Each description holds its own copy of the package's name, so the walk from one kind of
  // element to the next compares names: in line, as they are nearly always the same.
  const std::u16string* package = info.Package ? &*info.Package : nullptr;
  // The addresses are compared first and the names only if they differ. For elements of packages
  // A, A, B the package is asked for at the first and the third. If B is not found,
  // element_package_ stays at A, so the next element of B asks again while one of A does not.
  if (!package || !element_package_ ||
      (package != element_package_ && !SameName(*package, *element_package_))) {
    if (const std::u16string* noted = RequireElementPackage(*this, element, info)) {
      element_package_ = noted;
    }
  }
  const auto context = static_cast<uint8_t>(info.Context);
  // A page element needs the Page bit in its Context. Otherwise the Script bit is required, but
  // only when kind_ is 0 and html_mode_ is off; in other cases the context is not checked.
  if (page ? (context & static_cast<uint8_t>(ElementContext::Page)) == 0
           : kind_ == 0 && !html_mode_ &&
                 (context & static_cast<uint8_t>(ElementContext::Script)) == 0) {
    ReportElementContext(*this, element, page);
  }
  if (!page && info.Planned()) ReportPlanned(*this, element);
}

// Reports the first child that counts as content and then stops, so an element gets at most one
// such error. Whitespace and nodes that are neither elements nor text do not count.
void Analyzer::CheckNoContent(const MarkupElement& element) {
  for (const auto& child : element.Children) {
    TextSpan span;
    if (const MarkupElement* inner = AsElement(child.get())) {
      span = inner->NameSpan;
    } else if (const MarkupText* text = AsText(child.get())) {
      if (text->IsWhitespace()) continue;
      span = TrimmedSpan(text->Text);
    } else {
      continue;
    }
    // In code form the report moves from the child to the brace that opens the block, when one is
    // found from the end of the head. A negative HeadEnd rules that search out, and the child's
    // span is kept.
    if (IsCode() && element.HeadEnd >= 0) {
      if (std::optional<int32_t> brace =
              ContentRules::OpeningBrace(source_->Text(), element.HeadEnd)) {
        span = TextSpan(*brace, 1);
      }
    }
    Report(span, DiagnosticSeverity::Error, u"WD3008",
           ContentRules::NoContent(ElementInfo::BareName(element.Name)));
    return;
  }
}

// Does nothing without a note. Leaving fix_span empty drops the quick fix only; the message can
// still name the replacement.
void Analyzer::ReportDeprecated(const std::optional<Deprecation>& note, std::u16string_view subject,
                                TextSpan span, std::optional<TextSpan> fix_span) {
  if (!note) return;
  std::vector<QuickFix> fixes;
  if (fix_span && note->Instead) {
    fixes.push_back(QuickFix::Replace(u"Change to " + *note->Instead, *fix_span, *note->Instead));
  }
  // The note says why; what to use instead follows when there is one name for it.
  std::u16string message = std::u16string(subject) + u" is deprecated.";
  if (!note->Text.empty()) message += u" " + note->Text;
  // The replacement is added only if the note's text does not mention it already. With an empty
  // text and "write" as the replacement, the message for <echo> reads "<echo> is deprecated. Use
  // write instead."
  if (note->Instead && note->Text.find(*note->Instead) == std::u16string::npos) {
    message += u" Use " + *note->Instead + u" instead.";
  }
  Report(span, DiagnosticSeverity::Warning, u"WD4008", Wording::Prose(message), std::move(fixes));
}

void Analyzer::ReportDeprecatedElement(const MarkupElement& element, const ElementInfo& info) {
  if (info.Deprecated) {
    ReportDeprecated(info.Deprecated, u"<" + element.Name + u">", element.NameSpan,
                     element.NameSpan);
  }
  for (std::size_t i = 0; i < element.Attributes.size(); ++i) {
    const MarkupAttribute& attribute = element.Attributes[i];
    const AttributeInfo* described = AttributeInfoAt(element, info, i);
    if (!described || !described->Deprecated) continue;
    const std::optional<std::u16string>& instead = described->Deprecated->Instead;
    // The rename is offered only when the description has the new attribute and the element does
    // not carry it yet; otherwise the fix would give an unknown attribute or the same one twice.
    const bool fixable = instead && info.GetAttribute(*instead) && !element.GetAttribute(*instead);
    ReportDeprecated(described->Deprecated,
                     u"The '" + attribute.Name + u"' attribute of <" + element.Name + u">",
                     attribute.NameSpan,
                     fixable ? std::optional<TextSpan>(attribute.NameSpan) : std::nullopt);
  }
}

// The start name and, when there is one, the end name change in a single fix, so the two tags
// still match afterwards. For "print" with renamed set, the title is "Rename to print" in code and
// "Rename to <print>" in markup.
QuickFix Analyzer::RenameElementFix(const MarkupElement& element, std::u16string_view name,
                                    bool renamed) const {
  std::vector<TextChange> changes{TextChange{element.NameSpan, std::u16string(name)}};
  if (element.EndNameSpan)
    changes.push_back(TextChange{*element.EndNameSpan, std::u16string(name)});
  const std::u16string shown = IsCode() ? std::u16string(name) : u"<" + std::u16string(name) + u">";
  return QuickFix((renamed ? u"Rename to " : u"Change to ") + shown, std::move(changes));
}

// Tries the explanations from the most certain to the least and reports once: a retired element,
// then in code a value written without its $, and last an unknown name with the closest spelling.
void Analyzer::ReportUnknownElement(const MarkupElement& element) {
  const bool code = IsCode();
  if (const RetiredInfo* retired = catalog_.GetRetiredElement(element.Name)) {
    // In code, a retired name that was not simply renamed falls through to the checks below, where
    // it may turn out to be a bare value name.
    if (!code || retired->Renamed) {
      std::vector<QuickFix> fixes;
      if (retired->NewName)
        fixes.push_back(RenameElementFix(element, *retired->NewName, retired->Renamed));
      Report(element.NameSpan, DiagnosticSeverity::Error, u"WD3002",
             Wording::Prose(retired->Message(code ? element.Name : u"<" + element.Name + u">")),
             std::move(fixes));
      return;
    }
  }
  if (code && ReportBareValueName(element)) return;
  std::vector<std::u16string> names;
  for (const ElementInfo* info : catalog_.Elements()) {
    // Only names that work in scripts are candidates for the spelling suggestion.
    if ((static_cast<uint8_t>(info->Context) & static_cast<uint8_t>(ElementContext::Script)) != 0) {
      names.push_back(info->Name);
    }
  }
  std::optional<std::u16string> closest = Spelling::Closest(element.Name, names);
  std::u16string message = code ? u"Unknown statement '" + element.Name + u"'."
                                : u"Unknown element <" + element.Name + u">.";
  std::vector<QuickFix> fixes;
  if (closest) {
    message += code ? u" Did you mean " + *closest + u"?" : u" Did you mean <" + *closest + u">?";
    fixes.push_back(RenameElementFix(element, *closest, false));
  }
  Report(element.NameSpan, DiagnosticSeverity::Error, u"WD3001", Wording(message),
         std::move(fixes));
}

// Returns true only when it has reported, which tells the caller to stop; on false nothing was
// reported and the caller goes on to the general message.
bool Analyzer::ReportBareValueName(const MarkupElement& element) {
  // A lone name is the only form that can be a value written bare; with attributes or children it
  // is treated as a statement.
  if (!element.Attributes.empty() || !element.Children.empty()) return false;
  Analysis::Scope* root = analysis_->RootScope;
  if (!root) return false;
  // The lookup starts from the innermost scope at the statement's position, so it depends on where
  // the name stands.
  const Symbol* found =
      root->Innermost(element.NameSpan.Start)->Lookup(element.Name, element.NameSpan.Start, false);
  const std::u16string dollar = u"$" + element.Name;
  std::u16string declared_in;
  std::vector<QuickFix> fixes;
  if (!found) {
    // A constant another file of the project declares: written with its $ and imported.
    const std::vector<std::u16string> files = ConstantFiles(element.Name);
    if (!files.empty())
      declared_in = u" It is declared in " + ProjectRelative(files.front()) + u".";
    for (QuickFix& fix : ImportConstantFixes(element.Name, element.NameSpan)) {
      if (fix.Changes.empty()) continue;
      if (fix.Title.starts_with(u"Import")) {
        // The seven characters cut off are "Import" and its space. For the name total, a title
        // "Import total from a" becomes "Change to $total and import total from a", and the fix
        // carries both the edit of the name and the first change of the import.
        QuickFix both =
            QuickFix::Replace(u"Change to " + dollar + u" and import " + fix.Title.substr(7),
                              element.NameSpan, dollar);
        both.Changes.push_back(fix.Changes.front());
        fixes.push_back(std::move(both));
      } else {
        // The other fixes propose a name without its $, so the sign is put before the new text
        // while the title stays as it was.
        fixes.push_back(
            QuickFix::Replace(fix.Title, element.NameSpan, u"$" + fix.Changes.front().NewText));
      }
    }
  } else {
    const SymbolKind kind = found->Kind;
    // A symbol that is a type declaration, or not one of these four kinds, is not written with a
    // $, so the name is left to the caller's general message.
    if (found->IsTypeDeclaration ||
        (kind != SymbolKind::Variable && kind != SymbolKind::Constant &&
         kind != SymbolKind::LoopVariable && kind != SymbolKind::Parameter)) {
      return false;
    }
    fixes.push_back(QuickFix::Replace(u"Change to " + dollar, element.NameSpan, dollar));
  }
  // Without a fix there is no report, even if a file declaring the constant was found above.
  if (fixes.empty()) return false;
  Report(element.NameSpan, DiagnosticSeverity::Error, u"WD3001",
         Wording(u"Unknown statement '" + element.Name + u"'. A value is written with its $: " +
                 dollar + u"." + declared_in),
         std::move(fixes));
  return true;
}

}  // namespace Wendril::Language
