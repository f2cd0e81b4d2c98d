/*
 * Pins down how locale names are normalised, in what order a request's wishes are read, how plural
 * categories are picked, and what comes back when no translation is found. Two helpers flatten
 * results into one UTF-8 string, so whole tables of cases need just a plain comparison. The human
 * formats get a null first argument, so their expected texts show the built-in words.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Services/HumanFormats.h"
#include "Wendril.Core/Runtime/Services/Translator.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Encode;

// Folds three outcomes into one string: the locale, "(none)" for an empty result, or "!" and the
// message when it throws.
std::string Normalised(std::u16string_view text) {
  try {
    return Encode(Translator::Normalise(text).value_or(u"(none)"));
  } catch (const WendrilException& e) {
    return "!" + Encode(e.Message());
  }
}

std::string Joined(const std::vector<std::u16string>& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : " ") + Encode(item);
  return out;
}

TEST(TranslatorTest, NormalisesLocales) {
  // A two-letter region is capitalised but a script keeps its lower case, as in zh-hant-TW. Blank
  // text is no locale rather than an error.
  struct Case {
    std::u16string text;
    std::string result;
  } cases[] = {
      {u" en_gb ", "en-GB"},
      {u"EN", "en"},
      {u"zh-hant-tw", "zh-hant-TW"},
      {u"en-", "en"},
      {u"   ", "(none)"},
      {u"en.US", "!'en.US' isn't a locale. Use a language code such as en, fr or en-GB."},
      {u"français!", "!'français!' isn't a locale. Use a language code such as en, fr or en-GB."},
  };
  for (const auto& c : cases) EXPECT_EQ(Normalised(c.text), c.result) << Encode(c.text);
}

TEST(TranslatorTest, ReadsAcceptLanguageByWeight) {
  // An entry without a weight counts as 1, so fr-CH leads. The wildcard names no locale, and q=0
  // rules de out.
  EXPECT_EQ(Joined(Translator::AcceptLanguage(u"fr-CH, fr;q=0.9, en;q=0.8, *;q=0.5, de;q=0")),
            "fr-CH fr en");
  // de and it tie at 0.5 and must keep their written order.
  EXPECT_EQ(Joined(Translator::AcceptLanguage(u"de;q=0.5, it;q=0.5, es")), "es de it");
  // An unreadable weight drops its entry instead of counting as 1.
  EXPECT_EQ(Joined(Translator::AcceptLanguage(u"fr;q=high, en")), "en");
  EXPECT_EQ(Joined(Translator::AcceptLanguage(std::nullopt)), "");
}

TEST(TranslatorTest, ReadsARequestsWishesInOrder) {
  struct Case {
    std::u16string request;
    std::string wishes;
  } cases[] = {
      {uR"({ "locale": "fr", "query": { "lang": "de" }, "cookies": { "lang": "es" },)"
       uR"( "headers": { "accept-language": "it;q=0.5, pt" } })",
       "fr de es pt it"},
      // Only a text names the path's locale; the others are read as text.
      {uR"({ "locale": 5, "query": { "lang": 7 } })", "7"},
      {uR"({ "query": { "lang": null }, "cookies": {}, "headers": { "accept-language": "*" } })",
       ""},
      {uR"({})", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Joined(Translator::RequestWishes(Values::ParseJson(c.request))), c.wishes)
        << Encode(c.request);
  }
}

TEST(TranslatorTest, ChainsAndPlurals) {
  Translator translator(u"/nonexistent", u"locales", u"en");
  // From the exact locale to its language, then the default.
  EXPECT_EQ(Joined(translator.Chain(u"fr-CA")), "fr-CA fr en");
  EXPECT_EQ(Joined(translator.Chain(std::nullopt)), "en");
  translator.Configure(std::nullopt, u"en-GB");
  // Here the locale and the default overlap, yet en-GB and en each appear once.
  EXPECT_EQ(Joined(translator.Chain(u"en-GB")), "en-GB en");
  // Counts may be fractions: 1.5 is one in French, many in Czech and other in Russian. Russian 22
  // goes by its last digit, but 12 is an exception; Arabic 103 goes by its last two.
  struct Case {
    std::u16string locale;
    double count;
    std::string category;
  } cases[] = {
      {u"en", -1, "one"},    {u"en", 1.5, "other"},  {u"fr", 1.5, "one"}, {u"fr", 0, "one"},
      {u"pt", 0, "one"},     {u"pt-PT", 0, "other"}, {u"ru", 22, "few"},  {u"ru", 12, "many"},
      {u"ru", 21, "one"},    {u"pl", 21, "many"},    {u"pl", 25, "many"}, {u"cs", 1.5, "many"},
      {u"ru", 1.5, "other"}, {u"ar", 0, "zero"},     {u"ar", 103, "few"}, {u"cy", 6, "many"},
      {u"ga", 7, "many"},    {u"he", 2, "two"},      {u"ja", 1, "other"}, {u"kab", 1, "one"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Encode(Translator::Plural(c.locale, c.count)), c.category)
        << Encode(c.locale) << " " << c.count;
  }
}

TEST(TranslatorTest, FillsPlaceholders) {
  Translator translator(u"/nonexistent");
  EXPECT_EQ(Encode(translator.Translate(u"Hi {name}, {missing} and { spaced }", Value(), u"en")),
            "Hi {name}, {missing} and { spaced }");
  EXPECT_EQ(Encode(translator.Translate(u"shop.title", Value(), std::nullopt)), "shop.title");
  int calls = 0;
  translator.SetMissingHook([&](std::u16string_view, std::u16string_view) { ++calls; });
  translator.Translate(u"nope", Value(), u"en");
  translator.Translate(u"nope", Value(), u"en");
  translator.Translate(u"nope", Value(), u"fr");
  // The hook runs once for each pair of key and locale: three lookups, but en repeats.
  EXPECT_EQ(calls, 2);
}

TEST(TranslatorTest, HumanFormatsWithoutProjectWords) {
  EXPECT_EQ(Encode(HumanFormats::Duration(nullptr, u"fr", 0)), "0 seconde");
  // Polish gets the English words here.
  EXPECT_EQ(Encode(HumanFormats::Duration(nullptr, u"pl", 2)), "2 seconds");
  EXPECT_EQ(Encode(HumanFormats::Relative(nullptr, u"de", -3 * 86400)), "vor 3 Tagen");
  EXPECT_EQ(Encode(HumanFormats::Relative(nullptr, u"en", 400 * 86400.0)), "in 1 year");
  EXPECT_EQ(Encode(HumanFormats::Relative(nullptr, u"en", 45 * 86400.0)), "in 1 month");
  // Rounding carries 999999 up into the next unit.
  EXPECT_EQ(Encode(HumanFormats::Bytes(999999, false, u"en")), "1 MB");
  EXPECT_EQ(Encode(HumanFormats::Ordinal(nullptr, u"it", 3)), "3º");
}

}  // namespace
}  // namespace Wendril::Core
