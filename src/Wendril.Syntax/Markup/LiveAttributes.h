// The catalogue of the live attributes and directives of pages: every name,
// its kind and description, the argument each directive takes between its
// brackets, the reading of live-disable's argument and the retired names with
// their advice. Built once, read-only; shared by the markup parser, the page
// renderer, the checker, the editor and the documentation site.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Syntax/Metadata/AttributeKind.h"
#include "Wendril.Syntax/Text/TextSpan.h"

namespace Wendril::Syntax {

class AttributeInfo;

enum class LiveDirectiveArgument : uint8_t {
  QuotedText = 0,
  OptionalText = 1,
  NoArgument = 2,
  Code = 3,
  CodeOrWords = 4,
};

struct LiveAttributes {
  // One row of the catalogue; `Words` is the word union of an Enum row.
  struct Row {
    std::u16string_view Name;
    AttributeKind Kind;
    std::u16string_view Description;
    std::u16string_view Words;
  };
  struct Retired {
    std::u16string_view Name;
    std::u16string_view Advice;
  };
  // What live-disable's argument says: a message for a wrong argument, else
  // the span of its while: condition (none: disabled while an action runs).
  struct DisableReading {
    std::optional<std::u16string> Message;
    std::optional<TextSpan> Condition;
  };

  // Every row, retired ones included, in catalogue order.
  static std::span<const Row> Rows();
  static std::span<const Retired> RetiredNames();
  // The advice for a retired name (ignoring case), or none.
  static std::optional<std::u16string_view> RetiredAdvice(std::u16string_view name);
  // The row of a name (ignoring case; every "live-use-..." name finds
  // "live-use-"), or null.
  static const Row* Find(std::u16string_view name);
  static bool IsDirective(std::u16string_view name) { return Find(name) != nullptr; }
  static std::optional<LiveDirectiveArgument> ArgumentFor(std::u16string_view name);
  static DisableReading DisableCondition(std::u16string_view text);

  // The rows as attribute descriptions. Defined by Wendril.Syntax/Metadata,
  // which owns AttributeInfo: link it to call these.
  static const AttributeInfo* Get(std::u16string_view name);
  // The entries that are not retired, in catalogue order.
  static const std::vector<const AttributeInfo*>& All();
};

}  // namespace Wendril::Syntax
