/*
 * Holds the naming and flag rules for templates as functions of their arguments alone. Inputs ties
 * several together: it filters prop elements with IsPropName, drops repeats by PropKey and settles
 * the flag with IsRequired. The others judge a single attribute name or path.
 */
#include "Wendril.Syntax/Markup/TemplateContract.h"

#include <set>

#include "Wendril.Syntax/Markup/LiveAttributes.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Syntax {

namespace {

using CharClass::IsDigit;
using CharClass::IsLetter;
using TextCase::EqualsIgnoringCase;

// A hyphen is accepted only when `hyphens` is set, and not as the first character.
bool IsWord(std::u16string_view name, bool hyphens) {
  if (name.empty() || !(IsLetter(name[0]) || name[0] == u'_')) return false;
  for (char16_t c : name.substr(1)) {
    if (!(IsLetter(c) || IsDigit(c) || c == u'_' || (hyphens && c == u'-'))) return false;
  }
  return true;
}

}  // namespace

bool TemplateContract::IsPropName(std::u16string_view name) { return IsWord(name, true); }

// Names that differ only in case or in "-" against "_" share a key: "Page-Size" and "page_size"
// both give "page_size".
std::u16string TemplateContract::PropKey(std::u16string_view name) {
  std::u16string key(name);
  for (char16_t& c : key) {
    if (c == u'-') c = u'_';
  }
  return TextCase::ToLowerAscii(key);
}

// Looks at the given nodes only, not inside them. Each Input keeps a pointer to its element, so
// the nodes must outlive the result.
std::vector<TemplateContract::Input> TemplateContract::Inputs(const MarkupNodeList& nodes) {
  std::vector<Input> inputs;
  std::set<std::u16string> seen;
  for (const auto& node : nodes) {
    const auto* prop =
        node && node->IsElement() ? static_cast<const MarkupElement*>(node.get()) : nullptr;
    if (!prop || !EqualsIgnoringCase(prop->Name, u"prop")) continue;
    const std::u16string_view* name = prop->GetAttributeValue(u"name");
    // The name is checked before its key is recorded, so an invalid declaration does not take the
    // key from a later valid one.
    if (!name || !IsPropName(*name) || !seen.insert(PropKey(*name)).second) continue;
    const MarkupAttribute* required = prop->GetAttribute(u"required");
    // Stays empty when the attribute has no value, which IsRequired takes as on.
    std::optional<std::u16string> written;
    if (required && required->Value) written = std::u16string(required->Value->Value());
    inputs.push_back({std::u16string(*name), IsRequired(required != nullptr, written), prop});
  }
  return inputs;
}

bool TemplateContract::IsRequired(bool present, const std::optional<std::u16string>& value) {
  if (!present) return false;
  // Any other written value, such as "no" or an empty one, turns the flag off.
  return !value || EqualsIgnoringCase(*value, u"true") || EqualsIgnoringCase(*value, u"yes");
}

bool TemplateContract::IsLoadCallback(std::u16string_view name) {
  return EqualsIgnoringCase(name, u"onload") || EqualsIgnoringCase(name, u"on-load");
}

// An "on-" prefix is enough by itself. Other names need a row in the table, and that row's own
// name, not the one passed in, is compared with the exceptions below.
bool TemplateContract::NeedsLiveOwner(std::u16string_view name) {
  if (name.size() >= 3 && TextCase::StartsWithIgnoringCase(name, u"on-")) return true;
  const LiveAttributes::Row* row = LiveAttributes::Find(name);
  if (!row) return false;
  if (row->Name.empty()) return true;
  for (std::u16string_view free :
       {u"if", u"each", u"show", u"every", u"live-id", u"class-if", u"sort-axis", u"event-name",
        u"live-navigate", u"prevent-default", u"live-navigate-once"}) {
    if (row->Name == free) return false;
  }
  return true;
}

// Only a file directly inside a "_components" folder has a companion: "a/_components/card.html"
// gives "a/_components/card.wendril". Only "/" separates folders here.
std::optional<std::u16string> TemplateContract::CompanionPath(std::u16string_view path) {
  const size_t slash = path.rfind(u'/');
  const std::u16string_view folder =
      slash == std::u16string_view::npos ? u"" : path.substr(0, slash);
  const size_t parent = folder.rfind(u'/');
  const std::u16string_view name =
      parent == std::u16string_view::npos ? folder : folder.substr(parent + 1);
  if (!EqualsIgnoringCase(name, u"_components")) return std::nullopt;
  const size_t dot = path.rfind(u'.');
  // A dot before the last slash belongs to a folder, so "v1.2/_components/card" keeps its whole
  // path as the stem.
  const std::u16string_view stem =
      dot == std::u16string_view::npos || (slash != std::u16string_view::npos && dot < slash)
          ? path
          : path.substr(0, dot);
  return std::u16string(stem) + u".wendril";
}

}  // namespace Wendril::Syntax
