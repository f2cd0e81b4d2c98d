#include "Wendril.Syntax/Markup/LiveAttributes.h"

#include <array>

#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Syntax {

namespace {

// The attribute kinds that decide a directive's argument.
enum class ArgKind : uint8_t { Statements, Expression, Bool, Text };

struct Entry {
  std::u16string_view Name;
  ArgKind Kind;
};

// In catalogue order: page event handlers, further handlers, then the other
// live attributes. Kinds other than statements, expressions and flags all take
// a quoted text, so they share one row kind here.
constexpr std::array<Entry, 60> kTable = {{
    {u"on-click", ArgKind::Statements},
    {u"on-dblclick", ArgKind::Statements},
    {u"on-input", ArgKind::Statements},
    {u"on-change", ArgKind::Statements},
    {u"on-submit", ArgKind::Statements},
    {u"on-keydown", ArgKind::Statements},
    {u"on-keyup", ArgKind::Statements},
    {u"on-enter", ArgKind::Statements},
    {u"on-escape", ArgKind::Statements},
    {u"on-focusin", ArgKind::Statements},
    {u"on-focusout", ArgKind::Statements},
    {u"on-cancel", ArgKind::Statements},
    {u"on-close", ArgKind::Statements},
    {u"on-pointerdown", ArgKind::Statements},
    {u"on-pointerup", ArgKind::Statements},
    {u"on-pointercancel", ArgKind::Statements},
    {u"on-drop", ArgKind::Statements},
    {u"on-dragend", ArgKind::Statements},
    {u"on-init", ArgKind::Statements},
    {u"on-visible", ArgKind::Statements},
    {u"on-tick", ArgKind::Statements},
    {u"on-event", ArgKind::Statements},
    {u"on-sort", ArgKind::Statements},
    {u"on-action", ArgKind::Statements},
    {u"live-action", ArgKind::Text},
    {u"bind", ArgKind::Text},
    {u"bind-on", ArgKind::Text},
    {u"live-id", ArgKind::Text},
    {u"live-upload", ArgKind::Bool},
    {u"live-loading", ArgKind::Bool},
    {u"live-disable", ArgKind::Bool},
    {u"if", ArgKind::Expression},
    {u"each", ArgKind::Expression},
    {u"show", ArgKind::Expression},
    {u"live-offline", ArgKind::Bool},
    {u"live-error", ArgKind::Bool},
    {u"live-cloak", ArgKind::Bool},
    {u"live-dirty", ArgKind::Text},
    {u"live-ignore", ArgKind::Bool},
    {u"live-replace", ArgKind::Bool},
    {u"live-key", ArgKind::Text},
    {u"live-confirm", ArgKind::Text},
    {u"live-stream", ArgKind::Text},
    {u"live-portal", ArgKind::Text},
    {u"live-client", ArgKind::Text},
    {u"live-use-", ArgKind::Text},
    {u"live-navigate", ArgKind::Bool},
    {u"live-navigate-once", ArgKind::Bool},
    {u"sort-item", ArgKind::Text},
    {u"sort-axis", ArgKind::Text},
    {u"drag", ArgKind::Expression},
    {u"drop-files", ArgKind::Text},
    {u"drop-class", ArgKind::Text},
    {u"every", ArgKind::Text},
    {u"event-name", ArgKind::Text},
    {u"class-if", ArgKind::Expression},
    {u"focus", ArgKind::Expression},
    {u"autogrow", ArgKind::Bool},
    {u"pending", ArgKind::Expression},
    {u"prevent-default", ArgKind::Text},
}};

const Entry* Find(std::u16string_view name) {
  constexpr std::u16string_view use = u"live-use-";
  if (TextCase::StartsWithAscii(name, use)) {
    for (const Entry& e : kTable) {
      if (e.Name == use) return &e;
    }
  }
  for (const Entry& e : kTable) {
    if (TextCase::EqualsIgnoringCase(name, e.Name)) return &e;
  }
  return nullptr;
}

}  // namespace

std::optional<std::u16string_view> LiveAttributes::Get(std::u16string_view name) {
  const Entry* e = Find(name);
  if (!e) return std::nullopt;
  return e->Name;
}

std::optional<LiveDirectiveArgument> LiveAttributes::ArgumentFor(std::u16string_view name) {
  const Entry* e = Find(name);
  if (!e) return std::nullopt;
  if (e->Name == u"live-use-" || e->Name == u"live-dirty" || e->Name == u"prevent-default") {
    return LiveDirectiveArgument::OptionalText;
  }
  if (e->Name == u"focus" || e->Name == u"drag") return LiveDirectiveArgument::CodeOrWords;
  switch (e->Kind) {
    case ArgKind::Statements:
    case ArgKind::Expression:
      return LiveDirectiveArgument::Code;
    case ArgKind::Bool:
      return LiveDirectiveArgument::NoArgument;
    case ArgKind::Text:
      return LiveDirectiveArgument::QuotedText;
  }
  return LiveDirectiveArgument::QuotedText;
}

}  // namespace Wendril::Syntax
