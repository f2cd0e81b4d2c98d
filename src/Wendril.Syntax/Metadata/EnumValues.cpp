/*
 * Splits the written values of an enum, gives each its place and its problem if it has one, and
 * words the messages. Check does the work, on text that OnePerLine has first put into comma form.
 * Read and Problem each run Check and keep only the good names or the first complaint.
 */
#include "Wendril.Syntax/Metadata/EnumValues.h"

#include <unordered_set>

#include "Wendril.Syntax/Metadata/NameList.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Syntax {

namespace {

bool IsEnumWord(std::u16string_view name) {
  if (name.empty()) return false;
  if (!CharClass::IsLetter(name[0]) && name[0] != u'_') return false;
  for (char16_t c : name)
    if (!CharClass::IsLetter(c) && !CharClass::IsAsciiDigit(c) && c != u'_') return false;
  return true;
}

}  // namespace

// Turns line breaks into commas, so values may stand one to a line. One character goes in for each
// one taken out, so offsets into the result also fit the original text. Text with no \n comes back
// as it is.
std::u16string EnumValues::OnePerLine(std::u16string_view text) {
  if (text.find(u'\n') == std::u16string_view::npos) return std::u16string(text);
  std::u16string out;
  out.reserve(text.size());
  char16_t last = 0;
  for (char16_t c : text) {
    if (c == u'\r') {
      out += u' ';
      continue;
    }
    if (c == u'\n') {
      // A break becomes a comma only after a value. "a\n\nb" gives "a,\nb": the first break sets
      // last to a comma, so the second is kept.
      bool keep = last == 0 || last == u',' || last == u'[';
      out += keep ? u'\n' : u',';
      if (!keep) last = u',';
      continue;
    }
    out += c;
    if (!CharClass::IsWhiteSpace(c)) last = c;
  }
  return out;
}

std::vector<EnumValues::Written> EnumValues::Check(std::u16string_view text) {
  std::vector<Written> out;
  // A set of the values seen so far, keyed ignoring case: a generated list
  // of many thousands stays linear.
  std::unordered_set<std::u16string, TextCase::IgnoringCaseHash, TextCase::IgnoringCaseEqual> seen;
  for (NameEntry& entry : NameList::Split(OnePerLine(text))) {
    Written w{entry.Name, entry.Offset, nullptr};
    // Every value counts as seen, a bad one too, as when each was compared
    // with all before it.
    const bool first = seen.insert(entry.Name).second;
    // The word test comes first, so a bad word written twice is reported as bad both times. In
    // "Red, red" the second is the repeat.
    if (!IsEnumWord(entry.Name)) {
      w.Problem = BadWord(entry.Name);
    } else if (!first) {
      w.Problem = Twice(entry.Name);
    }
    out.push_back(std::move(w));
  }
  return out;
}

std::vector<std::u16string> EnumValues::Read(std::u16string_view text) {
  std::vector<std::u16string> names;
  for (Written& w : Check(text))
    if (w.Problem.IsNull()) names.push_back(std::move(w.Name));
  return names;
}

Wording EnumValues::Problem(std::u16string_view enum_name, std::u16string_view text) {
  std::vector<Written> values = Check(text);
  if (values.empty()) return Missing(enum_name);
  for (Written& w : values)
    if (!w.Problem.IsNull()) return w.Problem;
  return nullptr;
}

Wording EnumValues::Missing(std::u16string_view enum_name) {
  std::u16string name(enum_name);
  return Wording(
      u"<enum name=\"" + name + u"\"> needs its values: values=\"a, b, c\".",
      u"enum " + name + u" needs at least one value: enum " + name + u" { small, large }.");
}

Wording EnumValues::BadWord(std::u16string_view word) {
  std::u16string text(u"'");
  text += word;
  text += u"' can't be an enum value: use letters, digits and _, starting with a letter.";
  return Wording(std::move(text));
}

Wording EnumValues::Twice(std::u16string_view word) {
  std::u16string text(u"'");
  text += word;
  text += u"' is listed twice.";
  return Wording(std::move(text));
}

}  // namespace Wendril::Syntax
