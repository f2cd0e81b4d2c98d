/*
 * Puts durations, relative times, lists, ordinals and byte sizes into words. Apart from Bytes,
 * which needs only a number format and unit symbols, each function first asks Own for the
 * project's translation and otherwise takes the built-in words For finds, with English as the last
 * resort. Unit joins a count to its singular or plural word; Duration strings several of these
 * together, while Relative picks one and sets it into an "ago" or "in" phrase. The word table is
 * built on first use and only read afterwards.
 */
#include "Wendril.Core/Runtime/Services/HumanFormats.h"

#include <cmath>
#include <functional>
#include <map>

#include "Wendril.Core/Runtime/Services/ConfigLoader.h"
#include "Wendril.Core/Runtime/Services/Formats.h"
#include "Wendril.Core/Runtime/Services/Translator.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Core::HumanFormats {

namespace {

using UnitPair = std::pair<std::u16string, std::u16string>;
using UnitMap = std::map<std::u16string, UnitPair>;

// One language's built-in vocabulary. The rows in Table fill it by position, so the order of the
// fields matters.
struct Words {
  // Unit name to its singular and plural word, in that order.
  UnitMap Units;
  // Ago and In carry a "{time}" placeholder that Relative fills; the other three are used as they
  // stand.
  std::u16string Ago, In, Now, And, Or;
  std::function<std::u16string(std::int64_t)> Ordinal;
  // Set only where a unit changes its form after "ago" or "in"; otherwise Unit uses Units for
  // both.
  std::optional<UnitMap> RelativeUnits;
};

// Passes through a double, which holds whole numbers exactly up to 2^53.
std::u16string Decimal(std::int64_t n) { return Values::FormatNumber(static_cast<double>(n)); }

std::u16string Suffixed(std::int64_t n, std::u16string_view suffix) {
  return Decimal(n) + std::u16string(suffix);
}

std::u16string EnglishOrdinal(std::int64_t n) {
  std::int64_t a = n < 0 ? -(n + 1) + 1 : n;
  std::int64_t m100 = a % 100, m10 = a % 10;
  // The teens come before the last digit is looked at: 111 leaves 11 and gives "111th", while 121
  // leaves 21, then 1, and gives "121st".
  if (m100 >= 11 && m100 <= 13) return Suffixed(n, u"th");
  if (m10 == 1) return Suffixed(n, u"st");
  if (m10 == 2) return Suffixed(n, u"nd");
  if (m10 == 3) return Suffixed(n, u"rd");
  return Suffixed(n, u"th");
}

// Turns the literal rows into a map; if a key were repeated, emplace would keep the first row.
UnitMap Make(std::initializer_list<std::pair<const char16_t*, UnitPair>> rows) {
  UnitMap map;
  for (const auto& [key, pair] : rows) map.emplace(key, pair);
  return map;
}

// Keys are lower-case language codes, the form For looks up. A new language must list all seven
// units, because Unit reads them with at(), which throws on a missing key. "en" has to stay, as it
// is the fallback.
const std::map<std::u16string, Words>& Table() {
  static const std::map<std::u16string, Words> table = [] {
    std::map<std::u16string, Words> t;
    t[u"en"] = {Make({{u"second", {u"second", u"seconds"}},
                      {u"minute", {u"minute", u"minutes"}},
                      {u"hour", {u"hour", u"hours"}},
                      {u"day", {u"day", u"days"}},
                      {u"week", {u"week", u"weeks"}},
                      {u"month", {u"month", u"months"}},
                      {u"year", {u"year", u"years"}}}),
                u"{time} ago",
                u"in {time}",
                u"just now",
                u"and",
                u"or",
                &EnglishOrdinal,
                std::nullopt};
    // French marks only the first ordinal specially: 1 gives "1er", 2 gives "2e".
    t[u"fr"] = {Make({{u"second", {u"seconde", u"secondes"}},
                      {u"minute", {u"minute", u"minutes"}},
                      {u"hour", {u"heure", u"heures"}},
                      {u"day", {u"jour", u"jours"}},
                      {u"week", {u"semaine", u"semaines"}},
                      {u"month", {u"mois", u"mois"}},
                      {u"year", {u"an", u"ans"}}}),
                u"il y a {time}",
                u"dans {time}",
                u"à l'instant",
                u"et",
                u"ou",
                [](std::int64_t n) { return n == 1 ? std::u16string(u"1er") : Suffixed(n, u"e"); },
                std::nullopt};
    // German needs the second unit map because "vor" and "in" take the dative: a duration is "3
    // Tage", but the relative time is "vor 3 Tagen".
    t[u"de"] = {Make({{u"second", {u"Sekunde", u"Sekunden"}},
                      {u"minute", {u"Minute", u"Minuten"}},
                      {u"hour", {u"Stunde", u"Stunden"}},
                      {u"day", {u"Tag", u"Tage"}},
                      {u"week", {u"Woche", u"Wochen"}},
                      {u"month", {u"Monat", u"Monate"}},
                      {u"year", {u"Jahr", u"Jahre"}}}),
                u"vor {time}",
                u"in {time}",
                u"gerade eben",
                u"und",
                u"oder",
                [](std::int64_t n) { return Suffixed(n, u"."); },
                Make({{u"second", {u"Sekunde", u"Sekunden"}},
                      {u"minute", {u"Minute", u"Minuten"}},
                      {u"hour", {u"Stunde", u"Stunden"}},
                      {u"day", {u"Tag", u"Tagen"}},
                      {u"week", {u"Woche", u"Wochen"}},
                      {u"month", {u"Monat", u"Monaten"}},
                      {u"year", {u"Jahr", u"Jahren"}}})};
    t[u"es"] = {Make({{u"second", {u"segundo", u"segundos"}},
                      {u"minute", {u"minuto", u"minutos"}},
                      {u"hour", {u"hora", u"horas"}},
                      {u"day", {u"día", u"días"}},
                      {u"week", {u"semana", u"semanas"}},
                      {u"month", {u"mes", u"meses"}},
                      {u"year", {u"año", u"años"}}}),
                u"hace {time}",
                u"dentro de {time}",
                u"ahora mismo",
                u"y",
                u"o",
                [](std::int64_t n) { return Suffixed(n, u".\u00BA"); },
                std::nullopt};
    t[u"it"] = {Make({{u"second", {u"secondo", u"secondi"}},
                      {u"minute", {u"minuto", u"minuti"}},
                      {u"hour", {u"ora", u"ore"}},
                      {u"day", {u"giorno", u"giorni"}},
                      {u"week", {u"settimana", u"settimane"}},
                      {u"month", {u"mese", u"mesi"}},
                      {u"year", {u"anno", u"anni"}}}),
                u"{time} fa",
                u"tra {time}",
                u"proprio ora",
                u"e",
                u"o",
                [](std::int64_t n) { return Suffixed(n, u"\u00BA"); },
                std::nullopt};
    t[u"pt"] = {Make({{u"second", {u"segundo", u"segundos"}},
                      {u"minute", {u"minuto", u"minutos"}},
                      {u"hour", {u"hora", u"horas"}},
                      {u"day", {u"dia", u"dias"}},
                      {u"week", {u"semana", u"semanas"}},
                      {u"month", {u"mês", u"meses"}},
                      {u"year", {u"ano", u"anos"}}}),
                u"há {time}",
                u"em {time}",
                u"agora mesmo",
                u"e",
                u"ou",
                [](std::int64_t n) { return Suffixed(n, u".\u00BA"); },
                std::nullopt};
    // "uur" and "jaar" stay the same after a number in Dutch, so both halves of those pairs are
    // equal.
    t[u"nl"] = {Make({{u"second", {u"seconde", u"seconden"}},
                      {u"minute", {u"minuut", u"minuten"}},
                      {u"hour", {u"uur", u"uur"}},
                      {u"day", {u"dag", u"dagen"}},
                      {u"week", {u"week", u"weken"}},
                      {u"month", {u"maand", u"maanden"}},
                      {u"year", {u"jaar", u"jaar"}}}),
                u"{time} geleden",
                u"over {time}",
                u"zojuist",
                u"en",
                u"of",
                [](std::int64_t n) { return Suffixed(n, u"e"); },
                std::nullopt};
    return t;
  }();
  return table;
}

// Cuts the locale at its first hyphen and lowers it, so "pt-BR" finds "pt". An empty locale or an
// unlisted language gets English. The reference points into the static table and stays valid.
const Words& For(std::u16string_view locale) {
  std::u16string language = Syntax::TextCase::ToLowerInvariant(
      locale.empty() ? u"en" : locale.substr(0, locale.find(u'-')));
  const auto& table = Table();
  auto it = table.find(language);
  return it == table.end() ? table.at(u"en") : it->second;
}

// The project's own wording for a key, or nothing when there is no translator, no locale or no
// entry. For "fr-CA" it tries "fr-CA" first and then "fr", so a regional text wins over the
// general one.
std::optional<std::u16string> Own(Translator* translator, std::u16string_view locale,
                                  std::u16string_view key, const Value& values) {
  if (!translator || locale.empty()) return std::nullopt;
  std::u16string language(locale.substr(0, locale.find(u'-')));
  std::vector<std::u16string> tries{std::u16string(locale)};
  // A locale without a region equals its language, and a second try would only repeat the first.
  if (Syntax::TextCase::ToLowerInvariant(language) != Syntax::TextCase::ToLowerInvariant(locale)) {
    tries.push_back(language);
  }
  for (const auto& l : tries) {
    Value found;
    // Looks for the entry before translating, so a missing key leads to the built-in words. A null
    // entry counts as missing.
    if (ConfigLoader::TryGet(translator->Strings(l), key, found) &&
        !Values::Unwrap(found).IsNull()) {
      return translator->Translate(key, values, l);
    }
  }
  return std::nullopt;
}

// Wraps a single named value in the map that Translate takes its placeholders from.
Value Values1(std::u16string_view name, Value value) {
  auto map = MapObject::Make();
  map->Set(name, std::move(value));
  return Value::Object(map);
}

// A count with its unit, such as "3 hours". A project's "time.hour" replaces the whole text,
// number included, and gets the raw count. `unit` must be one of the table's keys, or at() throws.
std::u16string Unit(Translator* translator, std::u16string_view locale, std::u16string_view unit,
                    double count, bool relative) {
  if (auto own = Own(translator, locale, u"time." + std::u16string(unit),
                     Values1(u"count", Value::Number(count)))) {
    return *own;
  }
  const Words& words = For(locale);
  const UnitMap& units = relative && words.RelativeUnits ? *words.RelativeUnits : words.Units;
  const UnitPair& pair = units.at(std::u16string(unit));
  std::u16string number = Formats::Number(count, std::nullopt, locale);
  // The locale's plural rule picks the word, not a test for 1, since languages differ in which
  // counts take the singular.
  return number + u" " +
         (Translator::Plural(locale.empty() ? std::optional<std::u16string_view>()
                                            : std::optional<std::u16string_view>(locale),
                             count) == u"one"
              ? pair.first
              : pair.second);
}

double RoundEven(double x) { return std::nearbyint(x); }

}  // namespace

// Takes the largest unit first and passes the rest down: 5400 holds no day, one hour with 1800
// left, then 30 minutes with nothing left, so "1 hour 30 minutes". Days are the largest unit here,
// so long spans show many days.
std::u16string Duration(Translator* translator, std::u16string_view locale, double seconds) {
  // Rounding before the split lets a carry reach the larger units: 59.6 becomes 60 and reads "1
  // minute", not "60 seconds".
  double left = RoundEven(std::fabs(seconds));
  std::u16string out;
  static constexpr std::pair<const char16_t*, double> kUnits[] = {
      {u"day", 86400}, {u"hour", 3600}, {u"minute", 60}, {u"second", 1}};
  for (const auto& [unit, size] : kUnits) {
    double count = std::floor(left / size);
    // Empty units are left out even between others: 86,460 seconds is "1 day 1 minute".
    if (count == 0) continue;
    if (!out.empty()) out += u" ";
    out += Unit(translator, locale, unit, count, false);
    left -= count * size;
  }
  // A length that rounds to nothing skipped every unit above, so it is written as zero seconds.
  if (out.empty()) out = Unit(translator, locale, u"second", 0, false);
  return seconds < 0 ? u"-" + out : out;
}

// Chooses one unit by size and rounds to it: -10,000 falls in the hour row, 10,000 / 3600 is 2.78,
// which rounds to 3, and the sign makes it "3 hours ago".
std::u16string Relative(Translator* translator, std::u16string_view locale, double seconds) {
  double a = std::fabs(seconds);
  // Less than 45 seconds in either direction counts as now, so the sign plays no part here.
  if (a < 45) {
    if (auto own = Own(translator, locale, u"time.now", Value())) return *own;
    return For(locale).Now;
  }
  // Under is an exclusive upper limit and Size the seconds in one unit. The rows must stay in
  // rising order, as the first that fits is used. The limits are 45 minutes, 22 hours, 7, 28 and
  // 320 days; a month counts as 30.44 days and a year as 365.25.
  static constexpr struct {
    double Under;
    const char16_t* Unit;
    double Size;
  } kRows[] = {{2700, u"minute", 60},         {79200, u"hour", 3600},
               {604800, u"day", 86400},       {2419200, u"week", 604800},
               {27648000, u"month", 2630016}, {INFINITY, u"year", 31557600}};
  for (const auto& row : kRows) {
    if (a >= row.Under) continue;
    // With these limits the quotient is never below 0.75 and so rounds to at least 1; the maximum
    // keeps "0 hours" out if a limit is lowered.
    double count = std::max(1.0, RoundEven(a / row.Size));
    std::u16string amount = Unit(translator, locale, row.Unit, count, true);
    std::u16string key = seconds < 0 ? u"time.ago" : u"time.in";
    // The amount is already worded, so a project's "time.ago" receives "3 hours" as its `time`
    // value, not a number.
    if (auto own = Own(translator, locale, key, Values1(u"time", Value::Text(amount)))) return *own;
    std::u16string text = seconds < 0 ? For(locale).Ago : For(locale).In;
    for (std::size_t at; (at = text.find(u"{time}")) != std::u16string::npos;) {
      text.replace(at, 6, amount);
    }
    return text;
  }
  // Reached only for an infinite length, which isn't below even the last row's limit.
  return u"";
}

// No items give empty text and one item comes back unchanged. Two read "a and b", three "a, b and
// c", with no comma before the conjunction.
std::u16string List(Translator* translator, std::u16string_view locale,
                    const std::vector<std::u16string>& items, bool use_or) {
  if (items.empty()) return u"";
  if (items.size() == 1) return items[0];
  std::u16string conjunction;
  // A translation replaces only the joining word; the commas and spaces are fixed.
  if (auto own = Own(translator, locale, use_or ? u"list.or" : u"list.and", Value())) {
    conjunction = *own;
  } else {
    conjunction = use_or ? For(locale).Or : For(locale).And;
  }
  std::u16string out;
  // Stops before the last item, which follows the conjunction.
  for (std::size_t i = 0; i + 1 < items.size(); ++i) {
    if (i) out += u", ";
    out += items[i];
  }
  return out + u" " + conjunction + u" " + items.back();
}

// A project's "ordinal" text gets the number as `count`; otherwise the language's own rule adds
// the ending.
std::u16string Ordinal(Translator* translator, std::u16string_view locale, std::int64_t number) {
  if (auto own = Own(translator, locale, u"ordinal",
                     Values1(u"count", Value::Number(static_cast<double>(number))))) {
    return *own;
  }
  return For(locale).Ordinal(number);
}

// Divides down to the largest fitting unit: 1,400,000 with base 1000 becomes 1400, then 1.4, at
// index 2, giving "1.4 MB".
std::u16string Bytes(double bytes, bool binary, std::u16string_view locale) {
  static constexpr const char16_t* kDecimal[] = {u"B", u"kB", u"MB", u"GB", u"TB", u"PB"};
  static constexpr const char16_t* kBinary[] = {u"B", u"KiB", u"MiB", u"GiB", u"TiB", u"PiB"};
  const double base = binary ? 1024 : 1000;
  // Works on the size without its sign, so negative amounts scale the same way; the minus returns
  // at the end.
  double value = std::fabs(bytes);
  int index = 0;
  // Index 5 is the last unit, so anything larger stays in PB or PiB with a growing number.
  while (value >= base && index < 5) {
    value /= base;
    ++index;
  }
  if (index > 0) {
    // One decimal below 10 and none from there on: 1.44 shows as 1.4 and 12.4 as 12.
    value = value < 10 ? std::round(value * 10) / 10 : std::round(value);
    // Rounding can reach the base again: 999,600 bytes are 999.6 kB, which rounds to 1000, so one
    // more step makes it "1 MB" instead of "1,000 kB".
    if (value >= base && index < 5) {
      value /= base;
      ++index;
    }
  }
  std::u16string text =
      Formats::NumberUpTo(value, 1, locale) + u" " + (binary ? kBinary[index] : kDecimal[index]);
  return bytes < 0 ? u"-" + text : text;
}

}  // namespace Wendril::Core::HumanFormats
