/*
 * Checks locale tags against the locales ICU defines and gives them one canonical spelling. Parse
 * evens out the separators, looks the lower-cased tag up in the table from Defined, rebuilds the
 * tag with standard casing and stores it with its language, region and display names as parts. The
 * readers in M fetch those parts by name, and Format passes the tag on to the number and date
 * formatting. Suggest draws on the same ICU list but keeps only the shorter names.
 */
#include "Wendril.Core/Runtime/Natives/LocaleType.h"

#include <algorithm>
#include <map>
#include <set>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Natives/NativeMembers.h"
#include "Wendril.Core/Runtime/Natives/TextSupport.h"
#include "Wendril.Core/Runtime/Services/Formats.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {

namespace {

namespace T = NativeTextSupport;

std::u16string FromIcu(const icu::UnicodeString& s) {
  // The length is passed because ICU's buffer need not end in a zero.
  return std::u16string(s.getBuffer(), static_cast<std::size_t>(s.length()));
}

bool AsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool AsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Changes a to z only, so the length stays the same and the result doesn't depend on the system's
// locale.
std::u16string Upper(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return out;
}

// The locales ICU defines, by their name lower-cased with "-" between parts.
const std::map<std::u16string, std::string>& Defined() {
  // Built on the first call and then shared; the language guarantees that a static local is
  // initialised once even when threads race.
  static const std::map<std::u16string, std::string> defined = [] {
    std::map<std::u16string, std::string> names;
    int32_t count = 0;
    const icu::Locale* locales = icu::Locale::getAvailableLocales(count);
    for (int32_t i = 0; i < count; ++i) {
      std::string name = locales[i].getName();
      std::u16string key = T::Lower(Syntax::Utf8::Decode(name));
      for (char16_t& c : key) {
        if (c == u'_') c = u'-';
      }
      // ICU's en_GB is stored as en-gb with the value en_GB, and its language as en. Many locales
      // repeat a language, and emplace leaves the first entry in place.
      names.emplace(key, name);
      names.emplace(T::Lower(Syntax::Utf8::Decode(locales[i].getLanguage())),
                    locales[i].getLanguage());
    }
    return names;
  }();
  return defined;
}

// The value is unwrapped first, so a wrapped locale works too. A missing part gives a default
// Value.
Value PartOf(const Value& self, std::u16string_view name) {
  auto* text = dynamic_cast<const NativeText*>(Values::Unwrap(self).Object());
  const Value* part = text ? text->Part(name) : nullptr;
  return part ? *part : Value();
}

namespace M {
Value Language(const Value& self) { return PartOf(self, u"language"); }
Value Region(const Value& self) { return PartOf(self, u"region"); }
Value EnglishName(const Value& self) { return PartOf(self, u"name"); }
Value NativeName(const Value& self) { return PartOf(self, u"native_name"); }
Value Format(const Value& self, CallContext& context) {
  const Value* given = context.Argument(0, u"value");
  // Without an argument the result is an empty text, not an error.
  if (!given) return Value::Text(u"");
  const Value& value = Values::Unwrap(*given);
  std::u16string tag = Values::ToStr(self);
  // Only numbers and dates depend on the locale: 1234.5 becomes 1.234,5 in de-DE. Anything else is
  // written as it would be without one.
  if (value.IsNumber()) return Value::Text(Formats::Number(value.AsNumber(), std::nullopt, tag));
  if (value.IsDate()) return Value::Text(Formats::ShortDate(value.Ticks(), tag));
  return Value::Text(Values::ToStr(value));
}
}  // namespace M

constexpr char16_t kLet[] = u"<let name=\"x\" type=\"locale\" value=\"'de-DE'\" />\n";

}  // namespace

bool LocaleType::Parse(std::u16string_view text_in, Value& result,
                       std::optional<std::u16string>& problem) const {
  std::u16string text(T::Trim(text_in));
  // Both separators are accepted, so en_GB and en-GB are the same from here on.
  for (char16_t& c : text) {
    if (c == u'_') c = u'-';
  }
  if (text.empty()) {
    problem = u"it is empty";
    return false;
  }
  std::vector<std::u16string> pieces;
  for (std::size_t start = 0;;) {
    std::size_t dash = text.find(u'-', start);
    // The last piece has no dash after it, and npos as the length takes the rest of the text.
    // "zh-hans-cn" gives zh, hans and cn.
    pieces.push_back(text.substr(start, dash == std::u16string::npos ? dash : dash - start));
    if (dash == std::u16string::npos) break;
    start = dash + 1;
  }
  const std::u16string& first = pieces.front();
  // Checked before the lookup so that a text that isn't shaped like a tag gets the more helpful
  // message.
  bool language = (first.size() == 2 || first.size() == 3) &&
                  std::all_of(first.begin(), first.end(), AsciiLetter);
  if (!language) {
    problem = u"it must start with a two- or three-letter language code, as in en or en-GB";
    return false;
  }
  // The whole tag must be in the table; a known language with an unlisted region is refused and
  // not cut back to the language.
  auto found = Defined().find(T::Lower(text));
  if (found == Defined().end()) {
    problem = u"it isn't a known language tag";
    return false;
  }
  std::u16string tag, region;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // Casing goes by length, and the language at index 0 stays in lower case. Two characters
    // become upper case, four get a capital first letter and other lengths stay lower:
    // "ZH_hans_cn" becomes zh-Hans-CN.
    std::u16string piece = T::Lower(pieces[i]);
    if (i > 0 && piece.size() == 2) piece = Upper(piece);
    if (i > 0 && piece.size() == 4) piece[0] = Upper(piece.substr(0, 1))[0];
    // The first piece after the language with two characters or three digits is the region: CN in
    // zh-Hans-CN, 419 in es-419. The script Hans has four characters and is passed over.
    if (i > 0 && region.empty() &&
        (piece.size() == 2 ||
         (piece.size() == 3 && std::all_of(piece.begin(), piece.end(), AsciiDigit)))) {
      region = Upper(piece);
    }
    tag += (i ? u"-" : u"") + piece;
  }
  // Uses ICU's own spelling from the table, not the rebuilt tag. The name is then asked for twice,
  // in English and in the locale itself: German (Germany) and Deutsch (Deutschland) for de-DE.
  icu::Locale locale(found->second.c_str());
  icu::UnicodeString english, native;
  locale.getDisplayName(icu::Locale::getEnglish(), english);
  locale.getDisplayName(locale, native);
  std::map<std::u16string, Value> parts;
  // These keys are what the readers in M look for, so a key and its reader must change together.
  // The culture part keeps ICU's form, such as de_DE, beside the tag de-DE.
  parts.emplace(u"language", Value::Text(T::Lower(first)));
  parts.emplace(u"region", Value::Text(region));
  parts.emplace(u"name", Value::Text(FromIcu(english)));
  parts.emplace(u"native_name", Value::Text(FromIcu(native)));
  parts.emplace(u"culture", Value::Text(Syntax::Utf8::Decode(found->second)));
  result = NativeText::Make(u"locale", std::move(tag), std::move(parts));
  return true;
}

std::vector<NativeValueSuggestion> LocaleType::Suggest(const NativeValueContext&) const {
  // Neutral (en) and specific (en-GB) names; longer ones such as zh-Hans-CN are left out.
  std::set<std::u16string> names;
  auto add = [&names](const char* name) {
    std::u16string text = Syntax::Utf8::Decode(name);
    for (char16_t& c : text) {
      if (c == u'_') c = u'-';
    }
    // One dash at most lets en, en-GB and zh-Hans through. The set drops the repeats that come
    // from adding each locale's language again, and it puts the names in order.
    if (text.size() >= 2 && std::count(text.begin(), text.end(), u'-') <= 1) names.insert(text);
  };
  int32_t count = 0;
  const icu::Locale* locales = icu::Locale::getAvailableLocales(count);
  for (int32_t i = 0; i < count; ++i) {
    add(locales[i].getName());
    add(locales[i].getLanguage());
  }
  std::vector<NativeValueSuggestion> out;
  out.reserve(names.size());
  for (const std::u16string& name : names) out.push_back({name, std::nullopt, std::nullopt, false});
  return out;
}

void LocaleType::DeclareMembers(NativeMembers& members) const {
  // A std::u16string is needed here because + can't join a character array and a literal.
  std::u16string let = kLet;
  members.Field(u"language", u"string", u"The language code: en in en-GB.", &M::Language)
      .Examples(u"locale.language", let + u"<echo>{ $x.language }</echo>")
      .Field(u"region", u"string", u"The region code: GB in en-GB, or '' when there isn't one.",
             &M::Region)
      .Examples(u"locale.region", let + u"<echo>{ $x.region }</echo>")
      .Field(u"name", u"string", u"Its name in English: English (United Kingdom).", &M::EnglishName)
      .Examples(u"locale.name", let + u"<echo>{ $x.name }</echo>")
      .Field(u"native_name", u"string", u"Its name in its own language: français (France).",
             &M::NativeName)
      .Examples(u"locale.native_name", let + u"<echo>{ $x.native_name }</echo>")
      .Method(u"format", u"value: any",
              u"A number or date written the way this locale writes it: 1.234,5 in de-DE.",
              u"string", &M::Format)
      .Examples(u"locale->format", let + u"<echo>{ $x->format(1234.5) }</echo>");
}

}  // namespace Wendril::Core
