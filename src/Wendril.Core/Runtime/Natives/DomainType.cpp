/*
 * Turns typed text into a domain value and tests whether one name lies under another. Parse tidies
 * the text, converts it to ASCII, has Problem check that form, then converts it back to Unicode
 * for the stored text, so a name and its xn-- spelling end as the same value. IsSubdomainOf tidies
 * its second argument in a similar way and compares it with text already stored in that form.
 */
#include "Wendril.Core/Runtime/Natives/DomainType.h"

#include "Wendril.Core/Runtime/Natives/TextSupport.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {

namespace {

namespace T = NativeTextSupport;

// The views point into the caller's text, which must outlive them. Empty labels are kept, so
// "a..b" gives "a", "" and "b", which lets Problem see a doubled dot.
std::vector<std::u16string_view> Labels(std::u16string_view name) {
  std::vector<std::u16string_view> labels;
  while (true) {
    std::size_t dot = name.find(u'.');
    labels.push_back(name.substr(0, dot));
    if (dot == std::u16string_view::npos) break;
    name.remove_prefix(dot + 1);
  }
  return labels;
}

std::u16string_view WithoutTrailingDots(std::u16string_view text) {
  while (!text.empty() && text.back() == u'.') text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<std::u16string> DomainType::Problem(std::u16string_view ascii) {
  if (ascii.empty()) return u"it is empty";
  if (ascii.size() > 253) return u"it is longer than 253 characters";
  if (ascii.find(u'.') == std::u16string_view::npos) {
    return u"it needs a dot, as in example.com";
  }
  std::vector<std::u16string_view> labels = Labels(ascii);
  for (std::u16string_view label : labels) {
    // This must come before the hyphen test, because front() and back() need a label that isn't
    // empty.
    if (label.empty()) return u"it has two dots in a row";
    if (label.size() > 63) return u"'" + std::u16string(label) + u"' is longer than 63 characters";
    if (label.front() == u'-' || label.back() == u'-') {
      return u"'" + std::u16string(label) + u"' can't start or end with -";
    }
    for (char16_t c : label) {
      bool fits = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                  (c >= u'0' && c <= u'9') || c == u'-';
      if (!fits) return u"'" + std::u16string(1, c) + u"' can't be used in a domain";
    }
  }
  bool digits = true;
  for (char16_t c : labels.back()) digits = digits && c >= u'0' && c <= u'9';
  if (digits) return u"its last part can't be a number (that is an IP address)";
  return std::nullopt;
}

bool DomainType::Parse(std::u16string_view text, Value& result,
                       std::optional<std::u16string>& problem) const {
  std::u16string lower = T::Lower(WithoutTrailingDots(T::Trim(text)));
  std::optional<std::u16string> ascii = T::ToAscii(lower);
  if (!ascii) {
    problem = u"it isn't a valid domain name";
    return false;
  }
  if ((problem = Problem(*ascii))) return false;
  std::optional<std::u16string> unicode = T::ToUnicode(*ascii);
  if (!unicode) {
    problem = u"it isn't a valid domain name";
    return false;
  }
  std::vector<Value> labels;
  for (std::u16string_view label : Labels(*unicode)) labels.push_back(Value::Text(label));
  std::map<std::u16string, Value> parts;
  // The last label is copied out before the list is moved from on the next line.
  parts.emplace(u"tld", labels.back());
  parts.emplace(u"labels", Value::Object(MakeRef<ListObject>(std::move(labels))));
  parts.emplace(u"ascii", Value::Text(*ascii));
  result = NativeText::Make(u"domain", std::move(*unicode), std::move(parts));
  return true;
}

bool DomainType::IsSubdomainOf(const Value& value, const Value& other) {
  std::u16string lower = T::Lower(WithoutTrailingDots(T::Trim(Values::ToStr(other))));
  if (lower.empty()) return false;
  std::optional<std::u16string> parent = T::ToUnicode(lower);
  if (!parent || parent->empty()) return false;
  std::u16string name = Values::ToStr(value);
  if (name == *parent) return true;
  // The character before the suffix must be a dot: "shop.example.com" has one before
  // "example.com", while "badexample.com" has a "d" there and fails.
  return name.size() > parent->size() &&
         std::u16string_view(name).substr(name.size() - parent->size()) == *parent &&
         name[name.size() - parent->size() - 1] == u'.';
}

}  // namespace Wendril::Core
