// An element's attributes against its description in the catalogue (names, retired names,
// required ones, allowed words, flags, name lists) and where the element stands: straight
// after its predecessor, inside its container, inside a loop, among its holder's steps.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "Wendril.Core/Runtime/Values/TextHash.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Analysis/ExpressionRegion.h"
#include "Wendril.Language/Catalog/LanguageCatalog.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Markup/TextBits.h"
#include "Wendril.Syntax/Metadata/ContentRules.h"
#include "Wendril.Syntax/Metadata/EnumValues.h"
#include "Wendril.Syntax/Metadata/NameList.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/FlagText.h"
#include "Wendril.Syntax/Text/Quotes.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/UnitScan.h"

namespace Wendril::Language {

// Literals compared as views: their length is known without counting.
using namespace std::string_view_literals;

using namespace Wendril::Syntax;
using TextBits::Trim;

namespace {

std::u16string Joined(const std::vector<std::u16string>& names, std::u16string_view separator) {
  std::u16string out;
  for (const std::u16string& name : names) {
    if (!out.empty()) out += separator;
    out += name;
  }
  return out;
}

bool HasContent(const MarkupElement& element) {
  for (const auto& child : element.Children) {
    if (AsElement(child.get())) return true;
    if (const MarkupText* text = AsText(child.get()); text && !text->IsWhitespace()) return true;
  }
  return false;
}

// The elements a body's placement rules see through: a container's own child stands in them.
bool IsWrapper(std::u16string_view name) {
  for (std::u16string_view wrapper : {u"for", u"if", u"elseif", u"else", u"while"}) {
    if (TextCase::EqualsIgnoringCase(name, wrapper)) return true;
  }
  return false;
}

const MarkupElement* OwningParent(const MarkupElement& element) {
  const MarkupElement* up = element.Parent;
  while (up && IsWrapper(ElementInfo::BareName(up->Name))) up = up->Parent;
  return up;
}

// Whether CheckAttributeValue reads the value of an attribute so described: a type's options,
// an enum's words, a list of words of a type and a flag. The value of any other attribute (most
// are expressions and texts) is not read at all.
bool ValueJudged(const AttributeInfo& described) {
  return described.Kind == AttributeKind::Type || described.Kind == AttributeKind::Enum ||
         described.Kind == AttributeKind::Bool || (described.NameList && described.Type);
}

bool Listed(std::u16string_view name, const std::vector<std::u16string>& names, bool any_case) {
  for (const std::u16string& listed : names) {
    if (any_case ? TextCase::EqualsIgnoringCase(name, listed) : name == listed) return true;
  }
  return false;
}

}  // namespace

std::u16string Analyzer::AttributeList(const ElementInfo& info) {
  if (info.Attributes.empty()) return u" <" + info.Name + u"> takes no attributes.";
  std::vector<std::u16string> names;
  for (const AttributeInfo& attribute : info.Attributes) names.push_back(attribute.Name);
  return u" It takes: " + Joined(names, u", ") + u".";
}

bool Analyzer::RequiredSatisfiedOtherwise(const MarkupElement& element, const ElementInfo& info,
                                          const AttributeInfo& required) const {
  for (const MarkupAttribute& attribute : element.Attributes) {
    if (info.GetAttribute(attribute.Name)) continue;
    const std::optional<RetiredInfo> retired = catalog_.GetRetiredAttribute(&info, attribute.Name);
    if (retired && retired->NewName && *retired->NewName == required.Name) return true;
  }
  return false;
}

void Analyzer::CheckAttributes(const MarkupElement& element, const ElementInfo& info) {
  if (!reports_) return;
  // Read only by the reports and one element's rule below: most elements never ask.
  auto element_name = [&element] { return ElementInfo::BareName(element.Name); };
  // A required attribute is there when an attribute of its name is, which is described as
  // the first of that name: the pass over the attributes marks those it meets.
  const TreeParses::DescriptionFacts& facts = FactsOf(info);
  const auto& required = facts.Required;
  constexpr std::size_t kMarked = 64;
  const bool marking = required.size() <= kMarked;
  uint64_t present = 0;
  // The descriptions asked once, held here: the checks below ask for no other element's.
  const std::size_t count = element.Attributes.size();
  std::array<const AttributeInfo*, TreeParses::DescribedAttributes::kAttributes> held;
  const AttributeInfo* const* items = count > 0 ? DescribedItems(element, info) : nullptr;
  if (count > 0 && count <= held.size()) {
    std::memcpy(held.data(), items, sizeof held);
    items = held.data();
  }
  for (std::size_t i = 0; i < count; ++i) {
    const MarkupAttribute& attribute = element.Attributes[i];
    if (const AttributeInfo* described = items[i]) {
      if (attribute.Value && ValueJudged(*described)) CheckAttributeValue(attribute, *described);
      if (described->IsNameList()) CheckNameList(attribute, *described);
      for (std::size_t r = 0; marking && r < required.size(); ++r) {
        if (required[r].second == described) present |= uint64_t{1} << r;
      }
      continue;
    }
    if (const std::optional<RetiredInfo> retired =
            catalog_.GetRetiredAttribute(&info, attribute.Name)) {
      const std::u16string message =
          retired->Renamed ? retired->Message(u"'" + attribute.Name + u"'")
                           : u"The '" + attribute.Name + u"' attribute was removed in Wendril 2. " +
                                 retired->Replacement;
      std::vector<QuickFix> fixes;
      if (retired->NewName && info.GetAttribute(*retired->NewName) &&
          !element.GetAttribute(*retired->NewName)) {
        fixes.push_back(QuickFix::Replace(
            (retired->Renamed ? u"Rename to " : u"Change to ") + *retired->NewName,
            attribute.NameSpan, *retired->NewName));
      }
      Report(attribute.NameSpan, DiagnosticSeverity::Error, u"WD3004", Wording::Prose(message),
             std::move(fixes));
      continue;
    }
    const std::u16string_view name = attribute.Name;
    if (info.AcceptsOtherAttributes || name.starts_with(u"xmlns")) continue;
    if (element_name() == u"respond"sv && name.starts_with(u"header-") && name.size() > 7) continue;
    // Event handlers of markup elements, which a run accepts too.
    if (info.Content == ContentKind::Markup && name.starts_with(u"on-")) continue;
    std::vector<std::u16string> names;
    for (const AttributeInfo& described : info.Attributes) names.push_back(described.Name);
    std::u16string message =
        u"<" + std::u16string(element_name()) + u"> has no '" + attribute.Name + u"' attribute.";
    std::vector<QuickFix> fixes;
    if (std::optional<std::u16string> closest = Spelling::Closest(name, names)) {
      message += u" Did you mean '" + *closest + u"'?";
      fixes.push_back(QuickFix::Replace(u"Change to " + *closest, attribute.NameSpan, *closest));
    } else {
      message += AttributeList(info);
    }
    Report(attribute.NameSpan, DiagnosticSeverity::Warning, u"WD3003", Wording(message),
           std::move(fixes));
  }
  for (std::size_t r = 0; r < required.size(); ++r) {
    const AttributeInfo& attribute = *required[r].first;
    if (marking ? (present >> r & 1) != 0 : element.GetAttribute(attribute.Name) != nullptr) {
      continue;
    }
    // What the attribute holds may be written as the element's content instead.
    if (attribute.FromContent && HasContent(element)) continue;
    if (RequiredSatisfiedOtherwise(element, info, attribute)) continue;
    Report(
        element.NameSpan, DiagnosticSeverity::Error, u"WD3005",
        Wording::Format(u"<", element_name(), u"> needs the '", attribute.Name, u"' attribute: ") +
            Wording::Prose(attribute.Description));
  }
}

void Analyzer::CheckAttributeValue(const MarkupAttribute& attribute,
                                   const AttributeInfo& described) {
  if (!attribute.Value) return;
  // A type's options may hold a map ({ EUR: 0.8 }), which is no interpolation.
  if (described.Kind == AttributeKind::Type) {
    CheckTypeAttribute(attribute);
    return;
  }
  if (!ValueJudged(described)) return;
  const std::u16string_view trimmed = Trim(attribute.Value->Value());
  if (UnitScan::FindUnit(trimmed, u'{') != UnitScan::npos) return;
  // Only an enum's words are asked for: most attributes have none to check, and the span is
  // found only for a report.
  const std::vector<std::u16string> words =
      described.Kind == AttributeKind::Enum ? described.Options() : std::vector<std::u16string>();
  if (described.Kind == AttributeKind::Enum && !words.empty()) {
    for (const std::u16string& word : words) {
      if (TextCase::EqualsIgnoringCase(word, trimmed)) return;
    }
    const TextSpan span = TrimmedSpan(*attribute.Value);
    std::vector<QuickFix> fixes;
    if (std::optional<std::u16string> closest = Spelling::Closest(trimmed, words)) {
      fixes.push_back(QuickFix::Replace(u"Change to " + *closest, span, *closest));
    }
    Report(span, DiagnosticSeverity::Error, u"WD3006",
           Wording::Format(u"'", trimmed, u"' isn't a valid ", attribute.Name, u". Use one of: ",
                           Joined(words, u", "), u"."),
           std::move(fixes));
    return;
  }
  if (const std::optional<std::vector<std::u16string>> list = described.ListWords()) {
    for (const NameEntry& item : NameList::Split(attribute.Value->Value())) {
      if (Listed(item.Name, *list, false)) continue;
      const TextSpan at =
          attribute.Value->ToSource(TextSpan(item.Offset, static_cast<int32_t>(item.Name.size())));
      std::vector<QuickFix> fixes;
      if (std::optional<std::u16string> closest = Spelling::Closest(item.Name, *list)) {
        fixes.push_back(QuickFix::Replace(u"Change to " + *closest, at, *closest));
      }
      Report(at, DiagnosticSeverity::Error, u"WD3006",
             Wording::Format(u"'", item.Name, u"' isn't a valid ", attribute.Name, u". Use ",
                             Joined(*list, u", "), u"."),
             std::move(fixes));
    }
    return;
  }
  if (described.Kind == AttributeKind::Bool && !FlagText::Read(trimmed)) {
    Report(TrimmedSpan(*attribute.Value), DiagnosticSeverity::Error, u"WD3006",
           Wording::Format(u"'", attribute.Name, u"' takes true or false, not '", trimmed, u"'."));
  }
}

void Analyzer::CheckRecordValue(const MarkupAttribute& attribute, const ExpressionRegion& region) {
  if (!reports_ || FaultsHandled() || !attribute.Value) return;
  const ExprPtr root = region.FirstNode().value_or(nullptr);
  if (!root) return;
  bool refused = root->Is<MapNode>();
  if (!refused) {
    // What can't be told passes; a model's record carries its keyword.
    const TypeShape* shape = Infer(root, region);
    refused = shape && shape->Type() != u"any"sv &&
              (shape->Type() != u"map"sv || shape->Facts().DeclaredType == u"record"sv);
  }
  if (!refused) return;
  Report(TrimmedSpan(*attribute.Value), DiagnosticSeverity::Error, u"WD5005",
         Wording(AttributeInfo::RecordRequired(attribute.Name)));
}

void Analyzer::CheckNameList(const MarkupAttribute& attribute, const AttributeInfo& described) {
  if (!attribute.Value) return;
  std::u16string_view value = attribute.Value->Value();
  if (described.Required && value.find(u'{') == std::u16string::npos &&
      value.find(u'$') == std::u16string::npos) {
    std::u16string names_text(Trim(value));
    if (std::optional<std::u16string> unquoted = Quotes::TryUnquoteWhole(names_text)) {
      names_text = *unquoted;
    }
    if (NameList::Names(names_text).empty()) {
      const TextSpan span = value.empty() ? attribute.NameSpan : TrimmedSpan(*attribute.Value);
      const MarkupElement* owner = attribute.Owner;
      if (owner && ElementInfo::BareName(owner->Name) == u"enum"sv &&
          attribute.Name == u"values"sv) {
        const std::u16string_view* enum_name = owner->GetAttributeValue(u"name"sv);
        const std::u16string_view shown = enum_name && !Trim(*enum_name).empty()
                                              ? Trim(*enum_name)
                                              : std::u16string_view(u"Name");
        Report(span, DiagnosticSeverity::Error, u"WD3006", EnumValues::Missing(shown));
      } else {
        Report(span, DiagnosticSeverity::Error, u"WD3006",
               Wording::Format(attribute.Name, u" needs at least one name: ", attribute.Name,
                               u": [name]."));
      }
    }
  }
  // A bracketed list of the code form holds bare names; quotes are the XML form's habit.
  if (IsCode() && described.Kind != AttributeKind::TemplateText &&
      described.Kind != AttributeKind::Path && NameList::IsArray(value)) {
    for (const NameEntry& item : NameList::Split(value)) {
      const auto at = static_cast<std::size_t>(item.Offset);
      const std::size_t end = at + item.Name.size();
      if (item.Name.empty() || at == 0 || end >= value.size()) continue;
      const char16_t quote = value[at - 1];
      if ((quote != u'\'' && quote != u'"') || value[end] != quote) continue;
      if (!std::all_of(item.Name.begin(), item.Name.end(), [](char16_t c) {
            return CharClass::IsLetter(c) || CharClass::IsAsciiDigit(c) || c == u'_';
          })) {
        continue;
      }
      const TextSpan quoted =
          attribute.Value->ToSource(TextSpan(item.Offset - 1, static_cast<int32_t>(end - at + 2)));
      Report(quoted, DiagnosticSeverity::Error, u"WD6012",
             Wording::Format(u"Write ", item.Name,
                             u" without quotes: a list of names holds bare names, [", item.Name,
                             u"]."),
             {QuickFix::Replace(u"Write " + item.Name, quoted, item.Name)});
    }
  }
  for (const int32_t comma : NameList::EmptySlots(value)) {
    const TextSpan at = attribute.Value->ToSource(TextSpan(comma, 1));
    Report(
        at, DiagnosticSeverity::Error, u"WD3006",
        Wording::Prose(u"Nothing comes before this comma. Remove it: each comma follows an item."),
        {QuickFix::Replace(u"Remove the comma", at, u"")});
  }
}

namespace {

// CheckPlacement past its first tests. Out of line, so that an element with no placement rule
// costs those tests alone.
[[gnu::noinline]] void CheckRules(Analyzer& a, const MarkupElement& element,
                                  const ElementInfo& info, const MarkupElement* previous) {
  const std::u16string_view bare = ElementInfo::BareName(element.Name);
  if (info.Follows && !info.Follows->empty()) {
    const std::vector<std::u16string>& after = *info.Follows;
    if (!previous || !Listed(ElementInfo::BareName(previous->Name), after, true)) {
      std::vector<std::u16string> shown;
      for (const std::u16string& name : after) shown.push_back(u"<" + name + u">");
      a.Report(element.NameSpan, DiagnosticSeverity::Error, u"WD3007",
               Wording::Format(u"<", std::u16string(bare), u"> must come straight after ",
                               Joined(shown, u" or "), u"."));
    }
  }
  if (info.Parents && !info.Parents->empty()) {
    const std::vector<std::u16string>& within = *info.Parents;
    const bool fn_listed = Listed(u"fn"sv, within, false);
    bool placed = false;
    if ((bare != u"catch"sv && fn_listed) || info.AnyDepth) {
      for (const MarkupElement* up = element.Parent; up && !placed; up = up->Parent) {
        const std::u16string_view name = ElementInfo::BareName(up->Name);
        if (Listed(name, within, false)) placed = true;
        if (fn_listed) {
          const ElementInfo* described = a.CatalogElement(name);
          if (described && described->CountsAsFunction) placed = true;
        }
      }
    } else if (const MarkupElement* owner = OwningParent(element)) {
      placed = Listed(ElementInfo::BareName(owner->Name), within, true);
    }
    if (!placed && bare == u"return"sv) {
      for (const MarkupElement* up = element.Parent; up && !placed; up = up->Parent) {
        if (ElementInfo::BareName(up->Name) != u"catch"sv || !up->Parent) continue;
        const std::u16string_view holder = ElementInfo::BareName(up->Parent->Name);
        placed = holder == u"type"sv || holder == u"model"sv;
      }
    }
    // A component's state stands at the top of its page.
    if (!placed && bare == u"state"sv && a.PageContext() && !element.Parent) placed = true;
    if (!placed) {
      a.Report(element.NameSpan, DiagnosticSeverity::Error, u"WD3007",
               ContentRules::MustBeInside(bare, within));
    }
  }
  if (bare == u"break"sv || bare == u"continue"sv) {
    bool in_loop = false;
    for (const MarkupElement* up = element.Parent; up && !in_loop; up = up->Parent) {
      const std::u16string_view name = ElementInfo::BareName(up->Name);
      if (name == u"fn"sv) break;
      const ElementInfo* described = a.CatalogElement(name);
      in_loop = described && described->Loop;
    }
    if (!in_loop) {
      a.Report(element.NameSpan, DiagnosticSeverity::Error, u"WD3007",
               ContentRules::OutsideLoop(bare));
    }
  }
}

}  // namespace

void Analyzer::CheckPlacement(const MarkupElement& element, const ElementInfo& info,
                              const MarkupElement* previous) {
  if (!reports_) return;
  // Most descriptions place their elements nowhere in particular, and the loop's own rule is
  // for a bare name of five or eight units (break, continue).
  const std::size_t bare = ElementInfo::BareName(element.Name).size();
  if ((!info.Follows || info.Follows->empty()) && (!info.Parents || info.Parents->empty()) &&
      bare != 5 && bare != 8) {
    return;
  }
  CheckRules(*this, element, info, previous);
}

namespace {

// The steps holder the parent is, asked once per parent. Out of line, as most children ask
// it of the parent before them.
[[gnu::noinline]] const ElementInfo* HolderOf(const Analyzer& a, const MarkupElement& parent) {
  return ContentRules::StepsHolder(a.CatalogElement(ElementInfo::BareName(parent.Name)));
}

[[gnu::noinline]] void CheckHeldStep(Analyzer& a, const MarkupElement& element,
                                     const ElementInfo& info, const ElementInfo& holder) {
  if (ContentRules::IsStepOf(info, holder)) return;
  if (info.Parents && !info.Parents->empty()) return;
  const TextSpan span = element.NameSpan.Length > 0 ? element.NameSpan : element.Span;
  a.Report(span, DiagnosticSeverity::Error, u"WD3007",
           ContentRules::OnlySteps(holder, a.LanguageCatalog().Elements()));
}

}  // namespace

void Analyzer::CheckStep(const MarkupElement& element, const ElementInfo& info) {
  // The holder is the element's parent: a steps holder itself stands among other code.
  if (!reports_ || !element.Parent) return;
  // The walk goes through an element's children between those of its own: the holder is
  // kept for the few parents open at once.
  const auto key = reinterpret_cast<std::uintptr_t>(element.Parent);
  auto& [parent, holder] = step_holders_[(Core::SpreadBits(key) >> 32) % step_holders_.size()];
  if (parent != element.Parent) {
    parent = element.Parent;
    holder = HolderOf(*this, *element.Parent);
  }
  if (holder) CheckHeldStep(*this, element, info, *holder);
}

}  // namespace Wendril::Language
