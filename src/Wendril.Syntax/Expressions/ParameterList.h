// Reads a parameter-list text ("note_id: int, add|remove: string, notify:
// bool = true") into flat entries with exact offsets, reports what is written
// wrongly, and builds the labels and messages the binder and the analyzer show.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Syntax/Text/CharClass.h"

namespace Wendril::Syntax {

struct ParameterEntry {
  // Without a trailing "?"; a name ending in "..." keeps the dots.
  std::u16string Name;
  std::optional<std::u16string> Type;
  std::optional<std::u16string> Default;
  int32_t NameStart = 0;
  int32_t TypeStart = -1;
  int32_t DefaultStart = -1;
  // The item read, trimmed; for a group member the whole group.
  int32_t Start = 0;
  int32_t Length = 0;
  // The one-of group's number from 0, or -1 outside groups.
  int32_t Group = -1;
  bool IsOptional = false;
  bool IsGroupOptional = false;
  bool HasSharedType = false;
};

struct ParameterProblem {
  int32_t Start = 0;
  int32_t Length = 0;
  std::u16string Message;
  bool operator==(const ParameterProblem&) const = default;
  std::u16string ToString() const;
};

// What the callback messages read of a parsed signature; the signature
// reader of the element metadata fills it in.
struct SignatureView {
  struct Parameter {
    std::u16string Name;
    bool IsOptional = false;
    bool IsRest = false;
  };
  std::vector<Parameter> Parameters;
  bool IsCallback = true;
  int32_t MinArgs = 0;
  int32_t MaxArgs = 0;
  // The signature written as a function, for messages.
  std::u16string FunctionLabel;
};

struct ParameterList {
  struct Range {
    int32_t Start;
    int32_t End;
  };

  // `steps`, when given, counts the characters the scans look at (tests keep it linear).
  static std::vector<ParameterEntry> Read(std::u16string_view text,
                                          std::vector<ParameterProblem>* problems = nullptr,
                                          int64_t* steps = nullptr);

  // The label of a whole list from any kind of parameter record.
  template <typename Item>
  static std::u16string Label(const std::vector<Item>& items,
                              const std::function<int32_t(const Item&)>& group,
                              const std::function<bool(const Item&)>& group_optional,
                              const std::function<std::u16string(const Item&)>& name,
                              const std::function<std::optional<std::u16string>(const Item&)>& type,
                              const std::function<std::u16string(const Item&)>& label);
  // Label of entries as Read gives them.
  static std::u16string Label(const std::vector<ParameterEntry>& entries);

  static std::u16string GroupLabel(const std::vector<std::u16string>& names,
                                   const std::vector<std::optional<std::u16string>>& types,
                                   bool optional);
  static std::u16string Choices(const std::vector<std::u16string>& names);
  static std::optional<std::u16string> GroupProblem(std::u16string_view label,
                                                    const std::vector<std::u16string>& names,
                                                    bool optional, int given);
  static std::u16string CallbackByName(std::u16string_view label, const SignatureView* callback);
  static std::u16string CallbackDoesNotFit(std::u16string_view callee_label,
                                           const std::optional<std::u16string>& parameter_name,
                                           const SignatureView& expected,
                                           const SignatureView& given);

  // Scanners over a range of the text; quotes and brackets are skipped.
  // Bars go inward through brackets that open the range at most 128 levels;
  // `too_deep` gets the bracket past them.
  static std::vector<int32_t> Bars(std::u16string_view text, int32_t start, int32_t end,
                                   int64_t* steps = nullptr, int32_t* too_deep = nullptr);
  static std::vector<Range> Split(std::u16string_view text, Range range, char16_t separator,
                                  int64_t* steps = nullptr);
  static int32_t IndexOf(std::u16string_view text, Range range, char16_t target, char16_t stop = 0,
                         int64_t* steps = nullptr);
  static int32_t Matching(std::u16string_view text, Range range, int64_t* steps = nullptr);
  // In line: every item, name, type and default is trimmed.
  static Range Trim(std::u16string_view text, Range range) {
    while (range.Start < range.End && CharClass::IsWhiteSpace(text[range.Start])) ++range.Start;
    while (range.End > range.Start && CharClass::IsWhiteSpace(text[range.End - 1])) --range.End;
    return range;
  }
  static bool HasMemberAfter(std::u16string_view text, int32_t bar, int32_t end);
};

template <typename Item>
std::u16string ParameterList::Label(
    const std::vector<Item>& items, const std::function<int32_t(const Item&)>& group,
    const std::function<bool(const Item&)>& group_optional,
    const std::function<std::u16string(const Item&)>& name,
    const std::function<std::optional<std::u16string>(const Item&)>& type,
    const std::function<std::u16string(const Item&)>& label) {
  std::u16string out;
  size_t i = 0;
  while (i < items.size()) {
    if (!out.empty()) out += u", ";
    int32_t number = group(items[i]);
    if (number < 0) {
      out += label(items[i]);
      ++i;
      continue;
    }
    std::vector<std::u16string> names;
    std::vector<std::optional<std::u16string>> types;
    bool optional = group_optional(items[i]);
    while (i < items.size() && group(items[i]) == number) {
      names.push_back(name(items[i]));
      types.push_back(type(items[i]));
      ++i;
    }
    out += GroupLabel(names, types, optional);
  }
  return out;
}

}  // namespace Wendril::Syntax
