// A type as written in text (int[]?, set(of: email), (draft|live)[],
// 'a' | 'b') split into its head, suffixes and optional mark, and the small
// questions asked of such texts before a type is resolved.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Wendril::Syntax {

struct TypeText {
  // The whole text, trimmed.
  std::u16string Text;
  // A name of letters, digits, "_" and "."; a quoted literal; or a
  // bracketed group such as "(draft|live)".
  std::u16string Head;
  // In written order: "[]" or an argument group with its brackets.
  std::vector<std::u16string> Suffixes;
  bool Optional = false;

  int32_t ListDepth() const;
  bool IsGroup() const { return Head.size() >= 2 && Head.front() == u'('; }

  // Nothing when the text does not split into head, suffixes and "?".
  static std::optional<TypeText> Read(std::u16string_view text);
  static std::u16string WithoutOptional(std::u16string_view text);
  // int(min: 1)[]? gives int[]?; anything else is returned as it is.
  static std::u16string WithoutArguments(std::u16string_view text);
  static std::u16string Bare(std::u16string_view text);
  static bool IsList(std::u16string_view text);
  static std::optional<std::u16string> ItemOf(std::u16string_view text);
  static std::vector<std::u16string> Members(std::u16string_view text);
  // set(of: email) gives email.
  static std::optional<std::u16string> SetItem(std::u16string_view text);
  static std::optional<std::u16string> SetItemInside(std::u16string_view inside);

  // The end of a union type written inline from `start`, or -1 when a
  // bracketed group fails.
  static int32_t End(std::u16string_view text, int32_t start, int32_t end);
  static int32_t MemberEnd(std::u16string_view text, int32_t start, int32_t end);
  // The end of a head; `start` for none, -1 for a group that never closes.
  static int32_t HeadEnd(std::u16string_view text, int32_t start, int32_t end);
  static int32_t SkipSpaces(std::u16string_view text, int32_t start, int32_t end);
};

}  // namespace Wendril::Syntax
