/*
 * Turns the text of a @drag argument into table options paired with their argument nodes, plus a
 * list of problems. Read parses first and stops at syntax errors; then it matches each named
 * argument against the table, and last it checks the options that depend on copy. A bad argument
 * is reported and left out while the rest are still read. The pairs point into the static table
 * and into the nodes that Parsed owns, so they must not outlive the Reading.
 */
#include "Wendril.Syntax/Metadata/DragDirective.h"

#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Syntax {

namespace {

// Sample value for the "needs a value" message. The last return serves `value`; a new option that
// isn't bool would get $color too unless it has its own line here.
std::u16string_view ValueExample(std::u16string_view name) {
  if (name == u"scroll") return u"'.board'";
  if (name == u"skip") return u"'.handle'";
  if (name == u"threshold") return u"8";
  if (name == u"ghost") return u"'card ghost'";
  return u"$color";
}

}  // namespace

// Readings hold pointers to these entries, so the table is built once and never changed. Its order
// is also the order in which the unknown-option message lists the options.
const std::vector<DragDirective::Option>& DragDirective::Options() {
  static const std::vector<Option> options = {
      {u"front", u"bool",
       u"Raise the element above the other @drag elements in its positioned parent. $event.z is "
       u"the z-index it got."},
      {u"scroll", u"string",
       u"The scrolling container (a CSS selector) that scrolls when the pointer nears its edges. "
       u"Defaults to the nearest one."},
      {u"skip", u"string",
       u"Presses on these (a CSS selector) belong to them, not to dragging. Fields, buttons, "
       u"links and labels are always skipped."},
      {u"threshold", u"number",
       u"How far, in pixels, the pointer moves before a press becomes a drag. Defaults to 4, so "
       u"a click stays a click."},
      {u"copy", u"bool",
       u"Drag a ghost copy instead of the element, to drop on an @on-drop target."},
      {u"value", u"any", u"With copy: the value an @on-drop handler reads as $event.drag_value."},
      {u"ghost", u"string",
       u"With copy: the classes of the ghost that follows the pointer. Defaults to the element's "
       u"own."},
  };
  return options;
}

const DragDirective::Option* DragDirective::Get(std::u16string_view name) {
  for (const Option& option : Options()) {
    if (option.Name == name) return &option;
  }
  return nullptr;
}

DragDirective::Reading DragDirective::Read(std::u16string_view text) {
  Reading r;
  // A blank argument is valid and gives a Reading with no options and no problems.
  if (Trimming::IsWhiteSpaceOnly(text)) return r;
  r.Parsed = ExpressionParser::ParseNamedArguments(text);
  for (const SyntaxError& error : r.Parsed.Errors) {
    const std::u16string message = error.Message();
    // The parser's shorthand message is swapped for one that shows @drag's own form; other
    // messages pass through unchanged.
    r.Problems.push_back({message.starts_with(u"Expected a shorthand")
                              ? u"@drag takes named options and flags, such as @drag(front) or "
                                u"@drag(copy, value: $color)."
                              : message,
                          error.Span});
  }
  // After a syntax error the nodes are not matched, so Options stays empty.
  if (!r.Problems.empty()) return r;
  std::u16string written;
  for (const Option& option : Options()) {
    if (!written.empty()) written += u", ";
    written += option.Written();
  }
  bool copy = false;
  for (ExprPtr node : r.Parsed.Nodes) {
    const auto* argument = node->As<ArgumentNode>();
    if (!argument || !argument->Name) continue;
    const std::u16string name(*argument->Name);
    // Noted by name before the checks below, and judged only after the loop, so `value` may come
    // before `copy`.
    copy = copy || name == u"copy";
    const Option* option = Get(name);
    if (!option) {
      r.Problems.push_back(
          {u"@drag has no " + name + u": option. It takes " + written + u".", argument->NameSpan});
      continue;
    }
    // `threshold` alone is answered with "threshold: 8" as the example. The reverse, a bool option
    // written with a value, is let through, and value types are not checked here.
    if (argument->IsFlag && option->Type != u"bool") {
      r.Problems.push_back({name + u" isn't a yes/no option, so it needs a value: " + name + u": " +
                                std::u16string(ValueExample(name)) + u".",
                            argument->Span});
      continue;
    }
    bool given = false;
    // Comparing addresses is enough because Get returns entries of the one table. The first use is
    // kept and later ones are reported.
    for (const auto& pair : r.Options) given = given || pair.first == option;
    if (given) {
      r.Problems.push_back({name + u": is given twice.", argument->NameSpan});
      continue;
    }
    r.Options.emplace_back(option, argument);
  }
  // These options are reported but stay in Options, so a caller has to look at Problems as well.
  if (!copy) {
    for (const auto& [option, argument] : r.Options) {
      if (option->Name == u"value" || option->Name == u"ghost") {
        r.Problems.push_back({option->Name +
                                  u": goes with copy, which drags a ghost copy onto an @on-drop "
                                  u"target.",
                              argument->NameSpan});
      }
    }
  }
  return r;
}

}  // namespace Wendril::Syntax
