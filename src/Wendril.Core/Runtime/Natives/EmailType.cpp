/*
 * Turns text into email address and handle values, or into a message saying why it can't be one.
 * Each type's Parse calls the TryParse of its value class, which trims the text, asks Problem for
 * the first problem and builds the value only when there is none. For an address, Problem checks
 * the part before the @ itself and leaves the part after it to DomainProblem. The optional problem
 * carries the outcome back up: TryParse overwrites it on each call, so Parse can read success from
 * its being empty.
 */
#include "Wendril.Core/Runtime/Natives/EmailType.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "Wendril.Core/Runtime/Natives/TextSupport.h"
#include "Wendril.Core/Runtime/Values/TextHash.h"

namespace Wendril::Core {

namespace {

namespace T = NativeTextSupport;

// Works on whole code points, not UTF-16 units. Letters and decimal digits of any script pass by
// their Unicode category. Combining marks and unpaired surrogates don't, so a precomposed é is
// accepted but e followed by U+0301 is refused at the mark.
bool LocalCharacter(UChar32 c) {
  switch (u_charType(c)) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
    case U_DECIMAL_DIGIT_NUMBER:
      return true;
    default:
      // The range test must come before the cast, which keeps only the low 16 bits: U+E0021 would
      // otherwise be cut to U+0021 and pass as an exclamation mark.
      return c < 0x80 &&
             std::u16string_view(u"!#$%&'*+-/=?^_`{|}~.").find(static_cast<char16_t>(c)) !=
                 std::u16string_view::npos;
  }
}

bool AsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

}  // namespace

// Expects text already trimmed, since a space at either end is reported as a bad character. The
// order matters: the tests for empty parts come before front() and back() are used. Lengths count
// UTF-16 units, so a character outside the BMP counts as two.
std::optional<std::u16string> EmailAddress::Problem(std::u16string_view text) {
  if (text.empty()) return u"it is empty";
  if (text.size() > 254) return u"it is longer than 254 characters";
  std::size_t at = text.find(u'@');
  if (at == std::u16string_view::npos) return u"it has no @";
  if (text.find(u'@', at + 1) != std::u16string_view::npos) return u"it has more than one @";
  std::u16string_view local = text.substr(0, at), domain = text.substr(at + 1);
  if (local.empty()) return u"there's nothing before the @";
  if (domain.empty()) return u"there's nothing after the @";
  if (local.size() > 64) return u"the part before the @ is longer than 64 characters";
  for (std::size_t i = 0; i < local.size();) {
    UChar32 c;
    // U16_NEXT moves i past one or two units, so the start is kept to quote the whole character in
    // the message.
    std::size_t start = i;
    U16_NEXT(local.data(), i, local.size(), c);
    if (!LocalCharacter(c)) {
      return u"'" + std::u16string(local.substr(start, i - start)) +
             u"' can't be used before the @";
    }
  }
  if (local.front() == u'.' || local.back() == u'.' ||
      local.find(u"..") != std::u16string_view::npos) {
    return u"the part before the @ can't start or end with a dot, or have two dots in a row";
  }
  return DomainProblem(domain);
}

std::optional<std::u16string> EmailAddress::DomainProblem(std::u16string_view domain) {
  const std::u16string not_a_domain = u"'" + std::u16string(domain) + u"' isn't a domain";
  // The checks below run on the ASCII form, so the 63 limit applies to a label's converted length.
  // Lower-casing comes first because the label loop accepts just a-z, digits and the hyphen.
  std::optional<std::u16string> ascii = T::ToAscii(T::Lower(domain));
  if (!ascii) return not_a_domain;
  std::u16string_view name = *ascii;
  if (name.find(u'.') == std::u16string_view::npos) {
    return u"the domain needs a dot, as in example.com";
  }
  // Takes one label per round: example.com gives example, then com, where no dot is found and the
  // loop ends with com in last. A trailing dot leaves an empty name for one more round, which the
  // empty test catches before front() is called.
  std::u16string_view last;
  while (true) {
    std::size_t dot = name.find(u'.');
    std::u16string_view label = name.substr(0, dot);
    if (label.empty()) {
      return u"the domain has an empty part (two dots in a row, or a dot at either end)";
    }
    if (label.size() > 63) return u"a part of the domain is longer than 63 characters";
    if (label.front() == u'-' || label.back() == u'-') {
      return u"a part of the domain starts or ends with -";
    }
    for (char16_t c : label) {
      if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-')) {
        return not_a_domain;
      }
    }
    last = label;
    if (dot == std::u16string_view::npos) break;
    name.remove_prefix(dot + 1);
  }
  bool letters = last.size() >= 2;
  for (char16_t c : last) letters = letters && AsciiLetter(c);
  if (letters || (last.size() > 3 && last.starts_with(u"xn--"))) return std::nullopt;
  return u"'" + std::u16string(last) + u"' isn't a top-level domain";
}

Value EmailAddress::TryParse(std::u16string_view text, std::optional<std::u16string>& problem) {
  std::u16string_view trimmed = T::Trim(text);
  if ((problem = Problem(trimmed))) return Value::Unset();
  // The @ is sure to be found, as Problem has just accepted the text. The domain is stored
  // lower-cased but not in ASCII form.
  std::size_t at = trimmed.find(u'@');
  return Value::Object(MakeRef<EmailAddress>(std::u16string(trimmed.substr(0, at)),
                                             T::Lower(trimmed.substr(at + 1))));
}

bool EmailAddress::OwnEquals(const HeapObject& other) const {
  auto* o = dynamic_cast<const EmailAddress*>(&other);
  return o && o->Text() == Text();
}

std::size_t EmailAddress::OwnHash() const { return static_cast<std::size_t>(TextHash(Text())); }

std::optional<std::u16string> HandleName::Problem(std::u16string_view text) {
  if (text.empty()) return u"it is empty";
  if (text.front() != u'@') {
    // Suggests the text itself when it is short enough, so Ada gives "as in @ada"; longer text
    // isn't echoed and the example becomes @name.
    return u"it must start with @, as in @" +
           (text.size() <= kMaxLength ? T::Lower(text) : std::u16string(u"name"));
  }
  std::u16string_view name = text.substr(1);
  if (name.empty()) return u"it needs a name after the @";
  if (name.size() > kMaxLength) return u"the name is longer than 30 characters";
  for (std::size_t i = 0; i < name.size();) {
    UChar32 c;
    std::size_t start = i;
    U16_NEXT(name.data(), i, name.size(), c);
    // As in LocalCharacter, the range test guards the cast: U+10041 would otherwise be cut to
    // U+0041 and pass as A.
    bool fits = (c < 0x80 && (AsciiLetter(static_cast<char16_t>(c)) || (c >= '0' && c <= '9'))) ||
                c == '_' || c == '.' || c == '-';
    if (!fits) {
      return u"'" + std::u16string(name.substr(start, i - start)) +
             u"' can't be used in a handle (use letters, digits, _, . and -)";
    }
  }
  // An underscore may stand at either end, and repeated hyphens inside are accepted; just dots may
  // not be doubled.
  if (name.front() == u'-' || name.front() == u'.') {
    return u"the name must start with a letter, a digit or _";
  }
  if (name.back() == u'.' || name.back() == u'-') return u"the name can't end with . or -";
  if (name.find(u"..") != std::u16string_view::npos)
    return u"the name can't have two dots in a row";
  return std::nullopt;
}

Value HandleName::TryParse(std::u16string_view text, std::optional<std::u16string>& problem) {
  std::u16string_view trimmed = T::Trim(text);
  if ((problem = Problem(trimmed))) return Value::Unset();
  // Drops the @, which Text() puts back: "@Ada" is stored as ada and shown as @ada.
  return Value::Object(MakeRef<HandleName>(T::Lower(trimmed.substr(1))));
}

bool HandleName::OwnEquals(const HeapObject& other) const {
  auto* o = dynamic_cast<const HandleName*>(&other);
  return o && o->Name == Name;
}

std::size_t HandleName::OwnHash() const { return static_cast<std::size_t>(TextHash(Name)); }

// On failure the result is still written, as an unset value, so callers must go by the return
// value.
bool EmailType::Parse(std::u16string_view text, Value& result,
                      std::optional<std::u16string>& problem) const {
  result = EmailAddress::TryParse(text, problem);
  return !problem;
}

bool HandleType::Parse(std::u16string_view text, Value& result,
                       std::optional<std::u16string>& problem) const {
  result = HandleName::TryParse(text, problem);
  return !problem;
}

}  // namespace Wendril::Core
