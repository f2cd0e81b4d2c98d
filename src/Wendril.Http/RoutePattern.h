// A route's path pattern (/people/{id}, /files/{path*}) with the `where` rules
// of its parameters: normalised, parsed, checked with precise messages, matched
// against request paths and turned back into URLs. Immutable once built, so
// every request thread may share one. Made by route declarations.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {
class CompiledRegex;
}

namespace Wendril::Http {

struct RouteSegment {
  std::optional<std::u16string> Literal;
  std::u16string Name;
  std::shared_ptr<const Core::CompiledRegex> Rule;
  bool Optional = false;
  bool CatchAll = false;
};

class RoutePattern {
 public:
  // Raises script errors of type "Http" for a malformed pattern or `where` text.
  RoutePattern(std::u16string_view text, const std::optional<std::u16string>& where);

  std::u16string Text;
  std::vector<RouteSegment> Segments;
  std::vector<std::u16string> Parameters;
  std::map<std::u16string, std::u16string> Where;

  const std::u16string& ToString() const { return Text; }
  static std::u16string Normalise(std::u16string_view text);
  static std::u16string Join(std::u16string_view prefix, std::u16string_view path);
  // Parameter name to compiled rule; each rule text is also added to `rules`.
  static std::map<std::u16string, std::shared_ptr<const Core::CompiledRegex>> ParseWhere(
      const std::optional<std::u16string>& where, std::map<std::u16string, std::u16string>& rules);
  static std::vector<std::u16string> SplitTopLevel(std::u16string_view text);
  // The expression of a named rule (number, int, alpha, alnum, slug, uuid; any case), or none.
  static std::optional<std::u16string_view> NamedRule(std::u16string_view rule);

  // Captured values by name (null for a missing optional parameter).
  bool TryMatch(
      std::u16string_view path,
      std::vector<std::pair<std::u16string, std::optional<std::u16string>>>& params) const;
  // The path for the values (a map or null), other values as a query string.
  std::u16string Url(const Core::Value& values) const;
  bool IsOptional(std::u16string_view name) const;
  bool IsCatchAll(std::u16string_view name) const;
};

}  // namespace Wendril::Http
