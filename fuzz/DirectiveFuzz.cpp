// Page directive readers fuzz target: live directives in start tags, @each,
// bare start-tag conditions, the options of @bind, @class, @drag and
// @pending, live-disable's condition and handler shorthands never throw and
// give spans inside the text they read; a shorthand's statement keeps one
// source offset per character.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Markup/ElementDirectives.h"
#include "Wendril.Syntax/Markup/LiveAttributeDirective.h"
#include "Wendril.Syntax/Markup/LiveAttributes.h"
#include "Wendril.Syntax/Markup/ShorthandCondition.h"
#include "Wendril.Syntax/Metadata/BindDirective.h"
#include "Wendril.Syntax/Metadata/ClassDirective.h"
#include "Wendril.Syntax/Metadata/DragDirective.h"
#include "Wendril.Syntax/Metadata/HandlerShorthands.h"
#include "Wendril.Syntax/Metadata/PendingDirective.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace {

using namespace Wendril::Syntax;

// Inputs beyond this add no new paths, only time.
constexpr size_t kMaxInput = 4 * 1024;

// Prints the condition's text and its line before aborting, so a crash report names the broken
// rule and not just a stack.
[[noreturn]] void Fail(const char* what, int line) {
  std::fprintf(stderr, "DirectiveFuzz: %s failed at line %d\n", what, line);
  std::abort();
}

// A macro because `#ok` and `__LINE__` must be taken where the check stands; in a function both
// would be lost. The conditional form makes it a single void expression, so it can follow an `if`
// without braces.
#define Require(ok) ((ok) ? (void)0 : Fail(#ok, __LINE__))

// End is exclusive and may equal the text's size: in a text of 5 characters, start 5 with length 0
// passes and start 5 with length 1 does not. The sign tests come first, so a negative start is
// refused before the cast to an unsigned size.
bool Inside(TextSpan span, std::u16string_view text) {
  return span.Start >= 0 && span.Length >= 0 && static_cast<size_t>(span.End()) <= text.size();
}

void RequireProblems(const std::vector<DirectiveProblem>& problems, std::u16string_view text) {
  for (const DirectiveProblem& p : problems) {
    Require(!p.Message.empty());
    Require(Inside(p.Span, text));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  const std::u16string text =
      Utf8::Decode(std::string_view(reinterpret_cast<const char*>(data), size));

  // The search resumes one character after the last `@`, not after the directive just read, so an
  // `@` inside a directive's value is tried as a start too.
  for (size_t at = text.find(u'@'); at != std::u16string::npos; at = text.find(u'@', at + 1)) {
    LiveAttributeDirective::Reading r;
    if (!LiveAttributeDirective::TryRead(text, static_cast<int32_t>(at), r)) continue;
    // A successful read has to end past its own `@`, so a caller that continues from End moves on.
    Require(r.End > static_cast<int32_t>(at) && static_cast<size_t>(r.End) <= text.size());
    Require(Inside(r.NameSpan, text));
    if (r.HasValue) Require(Inside(r.ValueSpan, text));
  }
  const auto each = ElementDirectives::ReadEach(text);
  RequireProblems(each.Problems, text);
  // Checked whether or not problems were reported, so a failed reading must still leave this span
  // within the text.
  Require(Inside(each.ListSpan, text));
  if (each.AsSpan) Require(Inside(*each.AsSpan, text));
  if (each.AtSpan) Require(Inside(*each.AtSpan, text));
  ShorthandCondition::Head head;
  // The fields of `head` are looked at only after Scan returns true. A negative Next would turn
  // into a huge size in the cast and fail the check.
  if (ShorthandCondition::Scan(text, 0, head)) {
    Require(head.Start <= head.End && static_cast<size_t>(head.Next) <= text.size());
  }
  (void)ShorthandCondition::CanWrite(text);

  // From here each reader gets the whole input as if it were one directive's value, and every span
  // is measured against that same text.
  const BindDirective::Reading bind = BindDirective::Read(text);
  RequireProblems(bind.Problems, text);
  Require(Inside(bind.FieldSpan, text));
  for (const auto* option : bind.Options) Require(Inside(option->Span, text));
  const ClassDirective::Reading classes = ClassDirective::Read(text);
  RequireProblems(classes.Problems, text);
  for (const ClassDirective::Entry& e : classes.Entries)
    Require(Inside(e.Condition, text) && Inside(e.Classes, text));
  RequireProblems(DragDirective::Read(text).Problems, text);
  const PendingDirective::Reading pending = PendingDirective::Read(text);
  RequireProblems(pending.Problems, text);
  if (pending.Classes) Require(Inside(*pending.Classes, text));
  if (pending.For) Require(Inside(*pending.For, text));
  (void)PendingDirective::HandlerCalls(text, u"save");
  const auto disable = LiveAttributes::DisableCondition(text);
  if (disable.Condition) Require(Inside(*disable.Condition, text));

  const HandlerShorthands::Reading handler = HandlerShorthands::Read(text);
  for (const HandlerShorthands::Problem& p : handler.Problems) Require(Inside(p.Span, text));
  for (const HandlerShorthands::Step& step : handler.Steps) {
    Require(Inside(step.Span(), text));
    // Built for each step even when the handler has problems. Offsets holds one entry per
    // character plus one for the end position, so a statement of 6 characters needs 7.
    const auto statement = HandlerShorthands::Statement(step, text);
    if (statement.Found) Require(statement.Offsets.size() == statement.Text.size() + 1);
  }
  for (const auto& [modifier, argument] : handler.Modifiers) {
    // The argument's value is optional, so it is tested before being dereferenced. The match
    // result is dropped; the call only has to return normally.
    if (modifier->Value == HandlerShorthands::ModifierValue::Keys && argument->Value) {
      (void)HandlerShorthands::KeyMatches(
          *argument->Value, HandlerShorthands::KeyEvent{u"a", true, false, std::nullopt, false});
    }
  }
  return 0;
}
