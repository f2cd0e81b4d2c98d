// The one reading of hand-written name lists: names separated by commas (or
// new lines), optionally inside brackets, quoted where a name needs it, and
// groups of names such as [email, [team_id, slug]]. White space inside a
// name does not split it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Wendril::Syntax {

struct NameEntry {
  std::u16string Name;
  // Where the name starts in the given text (after an opening quote).
  int32_t Offset = 0;
  bool operator==(const NameEntry&) const = default;
};

struct NameList {
  static std::vector<NameEntry> Split(std::u16string_view text, bool word_union = false);
  // Split's one piece of a text with no comma, bracket or quote (its trimmed whole, an empty
  // name for a blank text), read without a list; null for a text Split must take apart.
  static std::optional<NameEntry> Single(std::u16string_view text);
  static std::vector<std::u16string> Names(std::u16string_view text, bool word_union = false);
  static std::vector<std::vector<NameEntry>> Groups(std::u16string_view text);
  static bool IsArray(std::u16string_view text);
  static bool IsSeparator(char16_t c);
  // Offsets of the commas that close an empty slot.
  static std::vector<int32_t> EmptySlots(std::u16string_view text);
};

}  // namespace Wendril::Syntax
