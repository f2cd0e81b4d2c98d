/*
 * Builds the messages for content that stands in the wrong place, and works out which elements
 * count as steps of a holder. A Wording takes its XML text first and its code text second, so both
 * are written side by side and must say the same thing. OnlySteps gets its names from StepsOf,
 * which filters a list of descriptions through IsStepOf. Nothing is kept between calls.
 */
#include "Wendril.Syntax/Metadata/ContentRules.h"

#include "Wendril.Syntax/Metadata/ElementInfo.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Syntax {

namespace {

// Wraps each name in the two marks and separates them with commas: a and b with "<" and ">" give
// "<a>, <b>". An empty list gives an empty string.
std::u16string Joined(const std::vector<std::u16string>& names, std::u16string_view before,
                      std::u16string_view after) {
  std::u16string out;
  for (const std::u16string& name : names) {
    if (!out.empty()) out += u", ";
    out += before;
    out += name;
    out += after;
  }
  return out;
}

}  // namespace

Wording ContentRules::NoContent(std::u16string_view name) {
  std::u16string n(name);
  return Wording(u"<" + n + u"> doesn't take any content; write it as <" + n + u" ... />.",
                 n + u" doesn't take a body; remove the { } after it.");
}

Wording ContentRules::MustBeInside(std::u16string_view name,
                                   const std::vector<std::u16string>& parents) {
  std::vector<std::u16string> tags, bare;
  for (const std::u16string& parent : parents) {
    tags.push_back(u"<" + parent + u">");
    bare.push_back(parent);
  }
  std::u16string n(name);
  return Wording(u"<" + n + u"> must be inside " + Or(tags) + u".",
                 u"'" + n + u"' only works inside " + Or(bare) + u".");
}

Wording ContentRules::OutsideLoop(std::u16string_view name) {
  std::u16string n(name);
  return Wording(u"<" + n + u"/> must be inside a loop (<for> or <while>).",
                 u"'" + n + u"' only works inside a loop (for or while).");
}

Wording ContentRules::OnlySteps(const ElementInfo& holder,
                                const std::vector<const ElementInfo*>& all) {
  std::vector<std::u16string> steps = StepsOf(holder, all);
  // The steps appear in the order of `all`, so the caller's list decides how the message reads.
  std::u16string xml =
      u"<" + holder.Name + u"> holds only its steps: " + Joined(steps, u"<", u">") + u".";
  std::u16string code = holder.Name + u" holds only its steps: " + Joined(steps, u"", u"") + u".";
  // CodeStep is optional; the extra sentence goes onto both forms so that they keep giving the
  // same advice.
  if (holder.CodeStep) {
    xml += u" Put other code in a <" + *holder.CodeStep + u"> step.";
    code += u" Put other code in a " + *holder.CodeStep + u" { } step.";
  }
  return Wording(std::move(xml), std::move(code));
}

std::u16string ContentRules::Or(const std::vector<std::u16string>& names) {
  if (names.empty()) return u"";
  if (names.size() == 1) return names[0];
  std::u16string out;
  // Stops before the last name, which is joined with "or" instead of a comma: a, b, c gives "a, b
  // or c", and two names give "a or b".
  for (size_t i = 0; i + 1 < names.size(); ++i) {
    if (i > 0) out += u", ";
    out += names[i];
  }
  return out + u" or " + names.back();
}

std::optional<int32_t> ContentRules::OpeningBrace(std::u16string_view source, int32_t head_end) {
  if (head_end <= 0 || static_cast<size_t>(head_end) > source.size()) return std::nullopt;
  // The head may end just before the brace or just after it. In "if {" a head_end of 3 finds the
  // brace at 3; a head_end of 4 equals the size, so the bounds test skips this read and the next
  // line finds the same brace. White space is not skipped.
  if (static_cast<size_t>(head_end) < source.size() && source[head_end] == u'{') return head_end;
  if (source[head_end - 1] == u'{') return head_end - 1;
  return std::nullopt;
}

bool ContentRules::IsStepOf(const ElementInfo& info, const ElementInfo& holder) {
  // An element with no Parents is a step of nothing. Otherwise one parent equal to the holder's
  // bare name, whatever its case, is enough.
  if (!info.Parents) return false;
  std::u16string_view bare = ElementInfo::BareName(holder.Name);
  for (const std::u16string& parent : *info.Parents)
    if (TextCase::EqualsIgnoringCase(parent, bare)) return true;
  return false;
}

const ElementInfo* ContentRules::StepsHolder(const ElementInfo* described) {
  return described && described->HoldsSteps ? described : nullptr;
}

std::vector<std::u16string> ContentRules::StepsOf(const ElementInfo& holder,
                                                  const std::vector<const ElementInfo*>& all) {
  std::vector<std::u16string> steps;
  for (const ElementInfo* info : all) {
    // Null entries in the list are allowed and passed over.
    if (!info || !IsStepOf(*info, holder)) continue;
    bool seen = false;
    // Repeats are found by exact Name, unlike the caseless parent test, and the first one keeps
    // its place.
    for (const std::u16string& have : steps) seen = seen || have == info->Name;
    if (!seen) steps.push_back(info->Name);
  }
  return steps;
}

}  // namespace Wendril::Syntax
