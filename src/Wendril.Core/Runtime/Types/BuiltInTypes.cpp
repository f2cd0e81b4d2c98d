/*
 * Tells whether a type name is built in by trying a fixed table of basic names first and the
 * native type hooks second. BasicName hands back the table's own spelling, so `INT` and `int` both
 * come out as `int`, while a row with AnyCase off takes only its exact text.
 */
#include "Wendril.Core/Runtime/Types/BuiltInTypes.h"

#include "Wendril.Core/Runtime/Values/NativeHooks.h"

namespace Wendril::Core::BuiltInTypes {

namespace {

struct BasicRow {
  std::u16string_view Name;
  // Matched ignoring case.
  bool AnyCase;
};

// The basic types that declarations may name (null and error may not).
constexpr BasicRow kRows[] = {
    {u"string", true},
    {u"int", true},
    {u"float", true},
    {u"number", true},
    {u"bool", true},
    {u"list", true},
    {u"set", false},
    {u"map", true},
    {u"fn", true},
    {u"date", true},
    {u"markdown", false},
    {u"latex", false},
    {u"formatted_file", false},
    {u"document", false},
    {u"any", true},
};

bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    // Only A to Z are folded, by adding 32 ('I' is 73 and becomes 105, 'i'); other letters must
    // match exactly.
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::optional<std::u16string> BasicName(std::u16string_view name) {
  for (const BasicRow& row : kRows) {
    if (row.AnyCase ? EqualsIgnoringAsciiCase(row.Name, name) : row.Name == name) {
      return std::u16string(row.Name);
    }
  }
  return std::nullopt;
}

bool IsNativeName(std::u16string_view name) {
  const NativeHooks& hooks = NativeHooks::Get();
  // With no FindType hook set, no name counts as native, so the pointer is tested before the call.
  return hooks.FindType && hooks.FindType(name) != nullptr;
}

bool IsBuiltInName(std::optional<std::u16string_view> name) {
  if (!name) return false;
  return BasicName(*name).has_value() || IsNativeName(*name);
}

}  // namespace Wendril::Core::BuiltInTypes
