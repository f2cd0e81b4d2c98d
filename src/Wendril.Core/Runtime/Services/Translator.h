// A host's translations: the project's locale files found and merged once per
// locale, the choice of locale, lookups down a fallback chain, plural forms
// by each language's rules and `{name}` placeholders filled. One translator
// per host, made by the layer that owns the host; human formats read it too.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class Translator {
 public:
  // Called once per locale and key that has no translation.
  using MissingHook = std::function<void(std::u16string_view key, std::u16string_view locale)>;

  // `base_folder` is the folder relative translation folders start from.
  Translator(std::u16string base_folder, std::u16string folder = u"locales",
             std::u16string default_locale = u"en");

  // "en-GB" form; none for a blank text; the Argument error for a text that isn't a locale.
  static std::optional<std::u16string> Normalise(std::optional<std::u16string_view> text);
  static std::optional<std::u16string> TryNormalise(std::optional<std::u16string_view> text);
  // "zero", "one", "two", "few", "many" or "other".
  static std::u16string Plural(std::optional<std::u16string_view> locale, double count);
  // The locale tags of an Accept-Language header, best first.
  static std::vector<std::u16string> AcceptLanguage(std::optional<std::u16string_view> header);

  void Configure(std::optional<std::u16string_view> folder,
                 std::optional<std::u16string_view> default_locale);
  void Choose(std::optional<std::u16string_view> locale);
  const std::vector<std::u16string>& Available();
  std::optional<std::u16string> Best(const std::vector<std::u16string>& wishes);
  // What a page request's map wishes for, in order: its path-prefix `locale`,
  // `query.lang`, `cookies.lang`, then the Accept-Language header's tags.
  static std::vector<std::u16string> RequestWishes(const Value& request);
  // The best available locale for a request's wishes, or none.
  std::optional<std::u16string> FromRequest(const Value& request);
  std::vector<std::u16string> Chain(std::optional<std::u16string_view> locale) const;
  // The merged translation map of one locale (a map whose keys ignore case).
  const Value& Strings(std::u16string_view locale);
  // The translated, filled text; the key itself (filled) when it is missing.
  std::u16string Translate(std::u16string_view key, const Value& values,
                           std::optional<std::u16string_view> locale);
  bool Has(std::u16string_view key, std::optional<std::u16string_view> locale);
  std::u16string Fill(std::u16string_view text, const Value& values, std::u16string_view locale);

  const std::u16string& DefaultLocale() const { return default_locale_; }
  const std::optional<std::u16string>& CurrentLocale() const { return current_; }
  const std::optional<std::u16string>& ChosenLocale() const { return chosen_; }
  // The current locale, else the default one.
  std::u16string Locale() const { return current_.value_or(default_locale_); }
  void SetCurrent(std::optional<std::u16string> locale) { current_ = std::move(locale); }
  void SetMissingHook(MissingHook hook) { missing_ = std::move(hook); }
  bool HasMissingHook() const { return static_cast<bool>(missing_); }

 private:
  std::u16string FolderPath() const;
  static Value Read(const std::u16string& path);
  std::optional<std::u16string> Pick(const Value& value, const Value& values,
                                     std::u16string_view locale, std::u16string_view key);
  std::u16string RequestedLocale(std::optional<std::u16string_view> locale) const;

  std::u16string base_folder_;
  std::u16string folder_;
  std::u16string default_locale_;
  std::optional<std::u16string> current_;
  std::optional<std::u16string> chosen_;
  std::map<std::u16string, Value> strings_;  // by lower-cased locale
  std::optional<std::vector<std::u16string>> available_;
  std::set<std::u16string> reported_;
  MissingHook missing_;
};

}  // namespace Wendril::Core
