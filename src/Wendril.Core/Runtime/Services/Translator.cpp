/*
 * Finds the text for a translation key and fills in its values. Translate settles the locale,
 * walks the fallbacks from Chain and looks the key up in each one's Strings, which are read from
 * files on first use and then cached. Pick turns the value found into text, choosing a plural form
 * by count where needed, and Fill replaces the placeholders. FromRequest chooses a locale instead,
 * matching a request's wishes against the locales on disk through Best. Configure empties both
 * caches so that a new folder takes effect.
 */
#include "Wendril.Core/Runtime/Services/Translator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unicode/uchar.h>

#include "Wendril.Core/Runtime/Services/ConfigLoader.h"
#include "Wendril.Core/Runtime/Services/Formats.h"
#include "Wendril.Core/Runtime/Services/Yaml.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {

namespace {

namespace fs = std::filesystem;

// The order counts: Strings merges a locale's files in this sequence.
constexpr std::u16string_view kExtensions[] = {u".json", u".yaml", u".yml"};
constexpr std::u16string_view kCategories[] = {u"zero", u"one", u"two", u"few", u"many", u"other"};

std::u16string Lower(std::u16string_view s) { return Syntax::TextCase::ToLowerInvariant(s); }

std::u16string Upper(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out) c = static_cast<char16_t>(u_toupper(c));
  return out;
}

// The result is a view into the caller's text, which has to outlive it.
std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && u_isUWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && u_isUWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool SameIgnoringCase(std::u16string_view a, std::u16string_view b) { return Lower(a) == Lower(b); }

// Without a dash, find gives npos and substr takes everything, so en-GB gives en and en stays en.
std::u16string LanguageOf(std::u16string_view locale) {
  return std::u16string(locale.substr(0, locale.find(u'-')));
}

fs::path PathOf(const std::u16string& text) { return fs::path(Syntax::Utf8::Encode(text)); }
std::u16string TextOf(const fs::path& path) { return Syntax::Utf8::Decode(path.string()); }

bool IsTranslationFile(const fs::path& path) {
  std::u16string extension = Lower(TextOf(path.extension()));
  return std::find(std::begin(kExtensions), std::end(kExtensions), extension) !=
         std::end(kExtensions);
}

// One matching key makes the whole map plural forms. A group of ordinary translations therefore
// can't hold a key such as one or other, or a key starting with an equals sign.
bool IsPluralForms(const Value& value) {
  if (!value.IsMap()) return false;
  for (const Value& key : value.As<MapObject>()->Keys()) {
    std::u16string k = Lower(Values::ToStr(key));
    if (k.starts_with(u"=")) return true;
    if (std::find(std::begin(kCategories), std::end(kCategories), k) != std::end(kCategories)) {
      return true;
    }
  }
  return false;
}

// Null counts as absent, so a key left blank in one locale falls through to the next in the chain.
bool GetKeyIgnoringCase(const Value& map, std::u16string_view key, Value& item) {
  return ConfigLoader::TryGet(map, key, item) && !Values::Unwrap(item).IsNull();
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

Translator::Translator(std::u16string base_folder, std::u16string folder,
                       std::u16string default_locale)
    : base_folder_(std::move(base_folder)),
      folder_(std::move(folder)),
      default_locale_(std::move(default_locale)) {}

// Separates blank text, which gives nullopt, from a malformed locale, which throws. TryNormalise
// answers nullopt to both.
std::optional<std::u16string> Translator::Normalise(std::optional<std::u16string_view> text) {
  if (!text || Trim(*text).empty()) return std::nullopt;
  if (auto locale = TryNormalise(text)) return locale;
  throw WendrilException(u"'" + std::u16string(*text) +
                             u"' isn't a locale. Use a language code such as en, fr or en-GB.",
                         u"Argument");
}

// Brings spellings to one form: en_gb becomes en-GB. After the language, only parts of two
// characters are put in upper case, so zh-Hant-tw becomes zh-Hant-TW.
std::optional<std::u16string> Translator::TryNormalise(std::optional<std::u16string_view> text) {
  if (!text) return std::nullopt;
  std::u16string trimmed(Trim(*text));
  if (trimmed.empty()) return std::nullopt;
  std::replace(trimmed.begin(), trimmed.end(), u'_', u'-');
  std::vector<std::u16string> parts;
  for (std::size_t start = 0; start <= trimmed.size();) {
    std::size_t dash = trimmed.find(u'-', start);
    if (dash == std::u16string::npos) dash = trimmed.size();
    // Empty parts are dropped, so en--gb reads like en-gb, and a text of dashes alone has no parts
    // and gives nullopt.
    if (dash > start) parts.push_back(trimmed.substr(start, dash - start));
    start = dash + 1;
  }
  if (parts.empty()) return std::nullopt;
  for (const auto& part : parts) {
    for (char16_t c : part) {
      // Letters and digits are all that pass, so a normalised locale can't bring a slash or dot
      // into the paths Strings builds from it.
      if (!u_isalnum(c)) return std::nullopt;
    }
  }
  std::u16string out = Lower(parts[0]);
  for (std::size_t i = 1; i < parts.size(); ++i) {
    out += u"-" + (parts[i].size() == 2 ? Upper(parts[i]) : parts[i]);
  }
  return out;
}

std::u16string Translator::Plural(std::optional<std::u16string_view> locale_text, double count) {
  std::u16string locale = Normalise(locale_text).value_or(u"en");
  std::u16string language = LanguageOf(locale);
  // The sign plays no part: -1 takes the same form as 1.
  double magnitude = std::fabs(count);
  // False for fractions, and for NaN and the infinities too.
  bool whole = std::isfinite(magnitude) && magnitude == std::floor(magnitude);
  // The fraction is dropped, so 1.5 gives 1 here. Rules meant for exactly 1 must test whole as
  // well.
  double i_double = std::isfinite(magnitude) ? std::floor(magnitude) : 0;
  // Large counts only need their last two digits for these rules.
  auto i = static_cast<long long>(std::fmod(i_double, 1e15));
  // The last digit and the last two digits: 112 gives 2 and 12.
  long long m10 = i % 10, m100 = i % 100;
  auto in = [](std::initializer_list<const char16_t*> codes, std::u16string_view code) {
    for (const char16_t* c : codes) {
      if (code == c) return true;
    }
    return false;
  };
  if (language == u"ar") {
    if (!whole) return u"other";
    if (i == 0) return u"zero";
    if (i == 1) return u"one";
    if (i == 2) return u"two";
    // The last two digits decide from here on: 103 is few, 111 is many, and 100 and 102 are other.
    if (m100 >= 3 && m100 <= 10) return u"few";
    if (m100 >= 11 && m100 <= 99) return u"many";
    return u"other";
  }
  if (in({u"cs", u"sk"}, language)) {
    // Fractions have a form of their own in Czech and Slovak, and whole numbers never reach many
    // here.
    if (!whole) return u"many";
    if (i == 1) return u"one";
    if (i >= 2 && i <= 4) return u"few";
    return u"other";
  }
  if (language == u"cy") {
    if (!whole) return u"other";
    switch (i) {
      case 0:
        return u"zero";
      case 1:
        return u"one";
      case 2:
        return u"two";
      case 3:
        return u"few";
      case 6:
        return u"many";
      default:
        return u"other";
    }
  }
  if (language == u"ga") {
    if (!whole) return u"other";
    if (i == 1) return u"one";
    if (i == 2) return u"two";
    if (i >= 3 && i <= 6) return u"few";
    if (i >= 7 && i <= 10) return u"many";
    return u"other";
  }
  if (language == u"he") {
    if (whole && i == 1) return u"one";
    if (whole && i == 2) return u"two";
    return u"other";
  }
  if (in({u"ru", u"uk", u"be", u"bs", u"hr", u"sr"}, language)) {
    if (!whole) return u"other";
    // The m100 tests take out the teens: 21 is one and 22 is few, but 11 and 12 are many.
    if (m10 == 1 && m100 != 11) return u"one";
    if (m10 >= 2 && m10 <= 4 && !(m100 >= 12 && m100 <= 14)) return u"few";
    return u"many";
  }
  if (language == u"pl") {
    if (!whole) return u"other";
    // Unlike the group above, only 1 itself is one, so 21 is many here while 22 is still few.
    if (i == 1) return u"one";
    if (m10 >= 2 && m10 <= 4 && !(m100 >= 12 && m100 <= 14)) return u"few";
    return u"many";
  }
  // Portuguese shares the French rule, with 0 and 1 both singular, unless the text given starts
  // with pt-pt; that goes on to the last rule.
  bool portugal = locale_text && Lower(Trim(*locale_text)).starts_with(u"pt-pt");
  if (in({u"fr", u"hy", u"kab"}, language) || (language == u"pt" && !portugal)) {
    // This goes by the whole part alone, so 1.5 is one, where the last rule would give other.
    return i == 0 || i == 1 ? u"one" : u"other";
  }
  if (in({u"id", u"ja", u"ko", u"lo", u"ms", u"my", u"th", u"vi", u"zh"}, language)) {
    return u"other";
  }
  return whole && i == 1 ? u"one" : u"other";
}

// Gives the tags by falling weight, with 1 for a tag that has none: fr;q=0.5, en, de;q=0.8 becomes
// en, de, fr.
std::vector<std::u16string> Translator::AcceptLanguage(std::optional<std::u16string_view> header) {
  struct Entry {
    std::u16string Tag;
    double Weight;
    std::size_t Position;
  };
  std::vector<Entry> entries;
  std::u16string_view text = header.value_or(u"");
  std::size_t position = 0;
  while (!text.empty()) {
    std::size_t comma = text.find(u',');
    std::u16string_view entry = Trim(text.substr(0, comma));
    // The entry is cut off before the test for emptiness; otherwise a stray comma would make the
    // loop run forever.
    text = comma == std::u16string_view::npos ? std::u16string_view() : text.substr(comma + 1);
    if (entry.empty()) continue;
    std::vector<std::u16string_view> pieces;
    // The first piece is the tag, and those after it are its parameters.
    while (true) {
      std::size_t semi = entry.find(u';');
      pieces.push_back(Trim(entry.substr(0, semi)));
      if (semi == std::u16string_view::npos) break;
      entry.remove_prefix(semi + 1);
    }
    double weight = 1.0;
    for (std::size_t i = 1; i < pieces.size(); ++i) {
      std::u16string_view piece = pieces[i];
      if (piece.size() > 1 && (piece[0] == u'q' || piece[0] == u'Q') && piece.size() >= 2 &&
          piece[1] == u'=') {
        std::string number = Syntax::Utf8::Encode(Trim(piece.substr(2)));
        if (!number.empty() && number.front() == '+') number.erase(0, 1);
        double value = 0;
        auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
        // The number must be read to its end. Text such as 0.5x counts as 0, which drops the tag
        // instead of ranking it at full weight.
        weight = ec == std::errc() && end == number.data() + number.size() ? value : 0;
      }
    }
    // A weight of 0 says the language isn't wanted, and the star names no language that Best could
    // match.
    if (pieces[0] == u"*" || weight <= 0) {
      ++position;
      continue;
    }
    entries.push_back({std::u16string(pieces[0]), weight, position++});
  }
  // The stable sort keeps the header's order among tags of equal weight.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.Weight > b.Weight; });
  std::vector<std::u16string> tags;
  tags.reserve(entries.size());
  for (const auto& e : entries) tags.push_back(e.Tag);
  return tags;
}

// A nullopt argument leaves its setting alone, while a blank locale resets the default to en.
void Translator::Configure(std::optional<std::u16string_view> folder,
                           std::optional<std::u16string_view> default_locale) {
  if (folder) folder_ = std::u16string(*folder);
  if (default_locale) default_locale_ = Normalise(default_locale).value_or(u"en");
  strings_.clear();
  available_.reset();
}

void Translator::Choose(std::optional<std::u16string_view> locale) {
  // Blank text clears the choice, and RequestedLocale then goes by the default. A malformed locale
  // throws before either field changes.
  current_ = Normalise(locale);
  chosen_ = current_.value_or(default_locale_);
}

std::u16string Translator::FolderPath() const {
  fs::path folder = PathOf(folder_);
  if (folder.is_absolute()) return folder_;
  return TextOf(PathOf(base_folder_) / folder);
}

// The list is cached even when the folder is missing and it is empty, so files added later show
// only after Configure.
const std::vector<std::u16string>& Translator::Available() {
  if (available_) return *available_;
  std::vector<std::u16string> names;
  std::error_code error;
  fs::path folder = PathOf(FolderPath());
  if (fs::is_directory(folder, error)) {
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      // A locale can be a folder or a file: fr and fr.json both give the name fr.
      if (entry.is_directory(error)) {
        names.push_back(TextOf(entry.path().filename()));
      } else if (IsTranslationFile(entry.path())) {
        names.push_back(TextOf(entry.path().stem()));
      }
    }
  }
  // Directory order isn't fixed. Sorting settles which locale Best takes when several share a
  // language.
  std::sort(names.begin(), names.end(),
            [](const std::u16string& a, const std::u16string& b) { return Lower(a) < Lower(b); });
  std::vector<std::u16string> locales;
  for (const auto& name : names) {
    // Names that aren't locales are skipped, and different spellings of one locale are listed
    // once.
    std::optional<std::u16string> locale = TryNormalise(name);
    if (locale && std::find(locales.begin(), locales.end(), *locale) == locales.end()) {
      locales.push_back(*locale);
    }
  }
  available_ = std::move(locales);
  return *available_;
}

// Each wish gets three tries before the next wish has its turn: the full tag, the bare language,
// then the first locale of that language. With en-US and fr available, the wishes en-GB and fr
// give en-US.
std::optional<std::u16string> Translator::Best(const std::vector<std::u16string>& wishes) {
  const auto& available = Available();
  for (const auto& wish_text : wishes) {
    std::optional<std::u16string> wish = TryNormalise(wish_text);
    if (!wish) continue;
    for (const auto& locale : available) {
      if (SameIgnoringCase(locale, *wish)) return locale;
    }
    std::u16string language = LanguageOf(*wish);
    for (const auto& locale : available) {
      if (SameIgnoringCase(locale, language)) return locale;
    }
    for (const auto& locale : available) {
      if (SameIgnoringCase(LanguageOf(locale), language)) return locale;
    }
  }
  return std::nullopt;
}

// The order is the precedence in Best: the request's own locale, the query, the cookie, then the
// header.
std::vector<std::u16string> Translator::RequestWishes(const Value& request) {
  std::vector<std::u16string> wishes;
  Value item;
  // Here only text counts, whereas a query or cookie value that isn't null is converted to text.
  if (ConfigLoader::TryGet(request, u"locale", item) && Values::Unwrap(item).IsText()) {
    wishes.push_back(Values::ToStr(item));
  }
  for (std::u16string_view path : {u"query.lang", u"cookies.lang"}) {
    if (ConfigLoader::TryGet(request, path, item) && !Values::Unwrap(item).IsNull()) {
      wishes.push_back(Values::ToStr(item));
    }
  }
  std::optional<std::u16string> header;
  if (ConfigLoader::TryGet(request, u"headers.accept-language", item) &&
      !Values::Unwrap(item).IsNull()) {
    header = Values::ToStr(item);
  }
  for (std::u16string& tag : AcceptLanguage(header)) wishes.push_back(std::move(tag));
  return wishes;
}

std::optional<std::u16string> Translator::FromRequest(const Value& request) {
  if (!Values::Unwrap(request).IsMap()) return std::nullopt;
  // Best skips wishes it can't normalise, so a malformed tag in a request leads to the next wish
  // and not to an Argument error.
  return Best(RequestWishes(request));
}

// Goes from the most specific to the default: fr-CA with the default en-GB gives fr-CA, fr, en-GB,
// en. A repeated locale is left out, so no file set is searched twice.
std::vector<std::u16string> Translator::Chain(
    std::optional<std::u16string_view> locale_text) const {
  std::u16string locale = TryNormalise(locale_text).value_or(default_locale_);
  std::vector<std::u16string> chain;
  auto add = [&](const std::u16string& l) {
    for (const auto& c : chain) {
      if (SameIgnoringCase(c, l)) return;
    }
    chain.push_back(l);
  };
  add(locale);
  if (locale.find(u'-') != std::u16string::npos) add(LanguageOf(locale));
  add(default_locale_);
  if (default_locale_.find(u'-') != std::u16string::npos) add(LanguageOf(default_locale_));
  return chain;
}

Value Translator::Read(const std::u16string& path) {
  std::string bytes = ReadBytes(PathOf(path));
  std::u16string name = TextOf(PathOf(path).filename());
  Value parsed =
      Lower(path).ends_with(u".json") ? Values::ParseJsonUtf8(bytes) : Yaml::ParseUtf8(bytes, name);
  const Value& value = Values::Unwrap(parsed);
  // A document without content becomes an empty map, so Strings can merge it like any other.
  if (value.IsNull() || value.IsUnset()) return Value::Object(MapObject::Make());
  if (!value.IsMap()) {
    throw WendrilException(name + u" should hold translations by key (a map), but holds " +
                               Values::Describe(value) + u".",
                           u"Format");
  }
  return ConfigLoader::Copied(value);
}

// Loads a locale once, first from its own files and then from its folder. If a file can't be
// parsed, the exception leaves before anything is cached, so the next call reads the files again.
const Value& Translator::Strings(std::u16string_view locale) {
  std::u16string key = Lower(locale);
  if (auto it = strings_.find(key); it != strings_.end()) return it->second;
  Value merged = Value::Object(MapObject::Make());
  std::error_code error;
  fs::path folder = PathOf(FolderPath());
  for (std::u16string_view extension : kExtensions) {
    fs::path file = folder / PathOf(std::u16string(locale) + std::u16string(extension));
    if (fs::is_regular_file(file, error)) ConfigLoader::Merge(merged, Read(TextOf(file)));
  }
  fs::path sub = folder / PathOf(std::u16string(locale));
  if (fs::is_directory(sub, error)) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(sub, error)) {
      if (entry.is_regular_file(error) && IsTranslationFile(entry.path())) {
        files.push_back(entry.path());
      }
    }
    // Fixes the merge order, which matters when shop.json and shop.yaml both fill the key shop.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
      auto one = MapObject::Make();
      // The file name becomes the top-level key: title in fr/shop.yaml is looked up as shop.title.
      one->Set(TextOf(file.stem()), Read(TextOf(file)));
      ConfigLoader::Merge(merged, Value::Object(one));
    }
  }
  return strings_.emplace(key, merged).first->second;
}

std::u16string Translator::RequestedLocale(std::optional<std::u16string_view> locale) const {
  // Text that isn't blank makes Normalise return a value or throw, so the result can be
  // dereferenced without a test.
  if (locale && !Trim(*locale).empty()) return *Normalise(locale);
  return current_.value_or(default_locale_);
}

// A nullopt result sends Translate on to the next locale. It comes from a group of keys, a list,
// or plural forms of which none fits.
std::optional<std::u16string> Translator::Pick(const Value& found, const Value& values,
                                               std::u16string_view locale,
                                               std::u16string_view key) {
  const Value& value = Values::Unwrap(found);
  if (value.IsText()) return std::u16string(value.TextView());
  if (IsPluralForms(value)) {
    Value count_value;
    double count = 0;
    bool has = values.IsMap() && values.As<MapObject>()->TryGet(u"count", count_value) &&
               Values::TryNumber(count_value, count);
    // Without a number no form can be chosen, so this is an error for the caller and not a reason
    // to try another locale.
    if (!has) {
      throw WendrilException(u"The translation '" + std::u16string(key) +
                                 u"' has plural forms, so it needs a count: @t('" +
                                 std::u16string(key) + u"', { count: $n }).",
                             u"Argument");
    }
    Value text;
    // The exact form goes first, so a text under =0 can replace the general one. For a count of 1
    // in English the tries are =1, one, other.
    for (const std::u16string& form :
         {u"=" + Values::FormatNumber(count), Plural(locale, count), std::u16string(u"other")}) {
      if (GetKeyIgnoringCase(value, form, text)) return Values::ToStr(text);
    }
    return std::nullopt;
  }
  if (value.IsMap() || value.IsList()) return std::nullopt;
  return Values::ToStr(value);
}

// Text put in for a placeholder isn't scanned again, so braces inside a value stay as they are.
std::u16string Translator::Fill(std::u16string_view text, const Value& values,
                                std::u16string_view locale) {
  std::u16string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != u'{') {
      out.push_back(text[i++]);
      continue;
    }
    // {\s*name\s*} with a name of letters, digits, _ and ., not starting with a digit or dot.
    std::size_t j = i + 1;
    while (j < text.size() && u_isUWhiteSpace(text[j])) ++j;
    std::size_t name_start = j;
    auto name_char = [](char16_t c, bool first) {
      bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
      return first ? letter : letter || (c >= u'0' && c <= u'9') || c == u'.';
    };
    if (j < text.size() && name_char(text[j], true)) {
      ++j;
      while (j < text.size() && name_char(text[j], false)) ++j;
    }
    std::size_t name_end = j;
    while (j < text.size() && u_isUWhiteSpace(text[j])) ++j;
    // This isn't a placeholder, so only the brace is copied and the scan resumes right after it.
    // In {a {name} the second brace still gets its chance.
    if (name_end == name_start || j >= text.size() || text[j] != u'}') {
      out.push_back(text[i++]);
      continue;
    }
    std::u16string_view name = text.substr(name_start, name_end - name_start);
    Value found;
    if (values.IsMap() && ConfigLoader::TryGet(values, name, found) &&
        !Values::Unwrap(found).IsNull()) {
      const Value& v = Values::Unwrap(found);
      // Numbers are written in the locale's own format; other values take their plain text.
      out += v.IsNumber() ? Formats::Number(v.AsNumber(), std::nullopt, locale) : Values::ToStr(v);
    } else {
      // A placeholder without a value stays in the text as written, spaces included, so the gap
      // can be seen.
      out.append(text.substr(i, j + 1 - i));
    }
    i = j + 1;
  }
  return out;
}

std::u16string Translator::Translate(std::u16string_view key, const Value& values_in,
                                     std::optional<std::u16string_view> locale_text) {
  // Values that aren't a map count as none, so plural forms then fail for want of a count.
  Value values = values_in.IsMap() ? values_in : Value::Object(MapObject::Make());
  std::u16string locale = RequestedLocale(locale_text);
  for (const std::u16string& link : Chain(locale)) {
    Value found;
    if (!GetKeyIgnoringCase(Strings(link), key, found)) continue;
    // The plural rule is that of the locale the text was found in, because the forms belong to its
    // language.
    if (std::optional<std::u16string> text = Pick(found, values, link, key)) {
      // Numbers follow the locale asked for, even when the text itself comes from a fallback.
      return Fill(*text, values, locale);
    }
  }
  // The insert succeeds once for each pair of locale and key, so missing_ hears of a gap once. The
  // pair is recorded even while no handler is set.
  if (reported_.insert(locale + u"|" + std::u16string(key)).second && missing_) {
    missing_(key, locale);
  }
  // The key stands in for the missing text, with its own placeholders filled.
  return Fill(key, values, locale);
}

// Asks only whether a value that isn't null exists along the chain. A group of keys gives true,
// though Translate can't turn it into text.
bool Translator::Has(std::u16string_view key, std::optional<std::u16string_view> locale_text) {
  std::u16string locale = RequestedLocale(locale_text);
  for (const std::u16string& link : Chain(locale)) {
    Value found;
    if (GetKeyIgnoringCase(Strings(link), key, found)) return true;
  }
  return false;
}

}  // namespace Wendril::Core
