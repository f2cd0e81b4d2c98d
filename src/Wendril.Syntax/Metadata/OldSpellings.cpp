/*
 * Recognises the diagnostic codes of retired spellings and composes the messages that name the new
 * ones. The functions share no state and look at no tree: callers pass the names and types they
 * have found, and get back finished text.
 */
#include "Wendril.Syntax/Metadata/OldSpellings.h"

#include <array>

namespace Wendril::Syntax {

namespace {

// Drops blanks from the end, and question marks too when asked, in whatever order they are mixed.
std::u16string_view TrimEnd(std::u16string_view text, bool questions) {
  while (!text.empty() &&
         (text.back() == u' ' || text.back() == u'\t' || (questions && text.back() == u'?'))) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

bool OldSpellings::IsOldSpelling(std::u16string_view code) {
  static constexpr std::array<std::u16string_view, 7> kCodes = {
      u"WD6006", u"WD6009", u"WD6010", u"WD6011", u"WD6012", u"WD6014", u"WD6019"};
  // Every report asks: all seven share their length and first four, and
  // their last two tell them apart.
  if (code.size() != 6 || code.substr(0, 4) != kCodes[0].substr(0, 4)) return false;
  for (auto c : kCodes) {
    if (c[4] == code[4] && c[5] == code[5]) return true;
  }
  return false;
}

std::u16string OldSpellings::AssignBare(std::u16string_view name, std::u16string_view op) {
  std::u16string m = u"Write $";
  m.append(name).append(u" ").append(op);
  m += u" ...: a variable has its $ where it is set, as well as where it is read.";
  return m;
}

std::u16string OldSpellings::ModelOptionsInBrackets(std::u16string_view model,
                                                    const std::vector<std::u16string>& options) {
  std::u16string m = u"Write a model's options in its brackets: model ";
  m.append(model).append(u"(");
  for (size_t i = 0; i < options.size(); ++i) {
    if (i) m += u", ";
    m += options[i];
  }
  m += u"). The block holds its fields, rules and fn.";
  return m;
}

std::u16string OldSpellings::TypeIsBare(std::u16string_view name) {
  std::u16string m = u"Write ";
  m.append(name).append(u", without $: a type is named bare. $ reads a variable.");
  return m;
}

std::optional<std::u16string> OldSpellings::OptionalIsOnName(std::u16string_view name,
                                                             std::u16string_view type,
                                                             bool code_form) {
  if (type.size() < 2 || type.back() != u'?') return std::nullopt;
  const std::u16string_view bare_name = TrimEnd(name, true);
  const std::u16string_view bare_type = TrimEnd(type.substr(0, type.size() - 1), false);
  std::u16string m = u"Mark an optional field on its name: ";
  if (code_form) {
    m.append(bare_name).append(u"?: ").append(bare_type).append(u".");
  } else {
    m.append(u"name=\"").append(bare_name).append(u"?\" type=\"").append(bare_type).append(u"\".");
  }
  return m;
}

}  // namespace Wendril::Syntax
