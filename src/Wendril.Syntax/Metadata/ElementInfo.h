// One element a package offers (a statement, a declaration, a page or window
// tag) with its attributes and placement rules. Every checker, the formatter,
// completion and the docs read the same description.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Syntax/Metadata/AgentNotes.h"
#include "Wendril.Syntax/Metadata/AttributeInfo.h"
#include "Wendril.Syntax/Metadata/Deprecation.h"

namespace Wendril::Syntax {

enum class ContentKind : uint8_t {
  Empty = 0,
  Statements = 1,
  Template = 2,
  Expression = 3,
  AssignmentStatements = 4,
  Markup = 5
};
enum class ElementContext : uint8_t { Script = 1, Page = 2, Everywhere = 3 };
// How the template parser reads Template content; the numbers match the
// template parser's own TextLiterals (Interpolate, KeepMath, Verbatim), so a
// cast hands it over.
enum class ContentLiterals : uint8_t { WithValues = 0, KeepMaths = 1, Raw = 2 };
enum class ElementRole : uint8_t {
  None = 0,
  Const = 1,
  Enum = 2,
  Type = 3,
  Model = 4,
  Event = 5,
  Error = 6,
  Extend = 7,
  Field = 8,
  Normalize = 9,
  Job = 10,
  Listener = 11,
  Policy = 12,
  TestBlock = 13,
  ExpectError = 14,
  Route = 15,
  Resource = 16,
  RouteGroup = 17
};

class ElementInfo {
 public:
  std::u16string Name;
  std::u16string Description;
  std::vector<AttributeInfo> Attributes;
  std::optional<std::u16string> Example;
  std::optional<Deprecation> Deprecated;
  std::optional<AgentNotes> Notes;
  std::optional<std::vector<std::u16string>> Follows;
  std::optional<std::vector<std::u16string>> Parents;
  std::optional<std::u16string> CodeStep;
  std::u16string OtherAttributes = u"become variables";
  std::optional<std::u16string> IntoType;
  std::optional<std::u16string> Package;
  ContentKind Content = ContentKind::Empty;
  ElementContext Context = ElementContext::Everywhere;
  ContentLiterals Literals = ContentLiterals::WithValues;
  ElementRole Role = ElementRole::None;
  bool HoldsSteps = false;
  bool AnyDepth = false;
  bool CountsAsFunction = false;
  bool Loop = false;
  bool AcceptsOtherAttributes = false;
  bool HtmlTag = false;

  // Names compared ignoring case.
  const AttributeInfo* GetAttribute(std::u16string_view name) const;
  bool Planned() const { return !Package.has_value(); }
  bool IsRouting() const {
    return Role == ElementRole::Route || Role == ElementRole::Resource ||
           Role == ElementRole::RouteGroup;
  }
  // Without the "Wendril." package prefix.
  static std::u16string_view BareName(std::u16string_view name);
};

}  // namespace Wendril::Syntax
