// The commands scripts translate and format with: @t, @has_t, @locale,
// @locales, @plural, @locale_path, the locale formats (@format_number,
// @format_percent, @format_currency, @format_date) and the human formats
// (@format_relative, @format_duration, @format_bytes, @format_list,
// @format_ordinal). Each host has one translator, kept in its items.
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/CorePackage/MethodSupport.h"
#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/ElementRun.h"
#include "Wendril.Core/Runtime/Interpreter/HostTranslator.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Natives/DurationType.h"
#include "Wendril.Core/Runtime/Services/Formats.h"
#include "Wendril.Core/Runtime/Services/HumanFormats.h"
#include "Wendril.Core/Runtime/Services/Translator.h"
#include "Wendril.Core/Runtime/Values/DateTicks.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Metadata/ElementInfo.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {

namespace {

// Gives the folder of the module's own file, so translation folders can be found relative to the
// script that asks. With no module, or a module that has no path, the host's working folder is
// used instead. A path such as /app/pages/home gives /app/pages.
std::u16string FolderOf(Interpreter& owner, const Module* module) {
  if (module && module->Path) {
    std::filesystem::path path(Syntax::Utf8::Encode(*module->Path));
    return Syntax::Utf8::Decode(path.parent_path().string());
  }
  return owner.Host().WorkingFolder();
}

// Returns a reference, so what the locale and translations elements change through Choose and
// Configure lands on the translator that later commands look up in the same way.
Translator& TranslatorFor(Interpreter& owner, const Module* module) {
  return HostTranslator::For(owner.Host(), FolderOf(owner, module),
                             module ? module->Path : std::optional<std::u16string>());
}

Translator& TranslatorOf(const CallContext& call) {
  return TranslatorFor(call.Owner, call.CallModule);
}

// An explicit null counts as not given, so a caller can pass null for decimals and still give a
// locale after it. The pointer returned is to the argument as passed, not unwrapped, so callers
// that need the inner value must unwrap it themselves.
const Value* Given(const CallContext& call, std::size_t index, std::u16string_view name) {
  const Value* value = call.Argument(index, name);
  return value && !Values::Unwrap(*value).IsNull() ? value : nullptr;
}

// Missing and null both give nullopt, while an empty text still counts as given. Values that
// aren't text are turned into text rather than refused.
std::optional<std::u16string> TextArg(const CallContext& call, std::size_t index,
                                      std::u16string_view name) {
  const Value* value = Given(call, index, name);
  if (!value) return std::nullopt;
  return Values::ToStr(*value);
}

// The locale a command uses: the given one normalised, else the current one.
std::u16string LocaleArg(const CallContext& call, std::size_t position) {
  // A text that Normalise can't turn into a locale raises no error here: the command falls back to
  // the translator's current locale, as if none had been given.
  if (auto text = TextArg(call, position, u"locale")) {
    if (auto locale = Translator::Normalise(*text)) return *locale;
  }
  return TranslatorOf(call).Locale();
}

// Reads position 1 in every command that uses it. Nullopt is kept apart from 0 so that each caller
// can pick its own default: FormatPercent turns it into 0, FormatNumber passes it on.
std::optional<int> Decimals(const CallContext& call) {
  if (!Given(call, 1, u"decimals")) return std::nullopt;
  return Methods::Int(call, 1, u"decimals");
}

// Only a local date is shifted, by the offset that holds at that local time: 14:00 on a clock two
// hours ahead of UTC becomes 12:00. Dates of any other kind keep their ticks unchanged.
std::int64_t UtcTicks(const Value& date) {
  std::int64_t ticks = date.Ticks();
  if (date.GetDateKind() == DateKind::Local) ticks -= DateTicks::LocalOffsetAtLocal(ticks);
  return ticks;
}

// Takes the command name from the call, so the commands that share this check each report under
// their own name, as in "@format_relative() needs a date for from, but got ...".
const Value& DateArg(const CallContext& call, std::size_t index, std::u16string_view name) {
  const Value& value = Values::Unwrap(Methods::Need(call, index, name));
  if (!value.IsDate()) {
    throw WendrilException(u"@" + std::u16string(call.Name) + u"() needs a date for " +
                               std::u16string(name) + u", but got " + Values::Describe(value) +
                               u".",
                           u"Type");
  }
  return value;
}

Value T(CallContext& call) {
  const Value* values = call.Argument(1, u"values");
  // A missing argument becomes a null value, so leaving out the values and passing null both get
  // past the map check below.
  Value map = values ? Values::Unwrap(*values) : Value();
  if (!map.IsNull() && !map.IsMap()) {
    throw WendrilException(
        u"@t() values should be a map, such as { name: $user.name, count: 3 }, but got " +
            Values::Describe(map) + u".",
        u"Argument");
  }
  // The key is read only after the values are checked, so a wrong values argument is reported
  // first. The locale is handed on as written, without the normalising that LocaleArg does;
  // nullopt tells Translate that none was asked for.
  std::u16string key = Values::ToStr(Methods::Need(call, 0, u"key"));
  std::optional<std::u16string> locale = TextArg(call, 2, u"locale");
  return Value::Text(TranslatorOf(call).Translate(key, map, locale));
}

Value HasT(CallContext& call) {
  std::u16string key = Values::ToStr(Methods::Need(call, 0, u"key"));
  return Value::Boolean(TranslatorOf(call).Has(key, TextArg(call, 1, u"locale")));
}

Value Locale(CallContext& call) { return Value::Text(TranslatorOf(call).Locale()); }

Value Locales(CallContext& call) {
  std::vector<Value> items;
  for (const auto& locale : TranslatorOf(call).Available()) items.push_back(Value::Text(locale));
  return Value::Object(ListObject::Make(std::move(items)));
}

// A given locale goes to the plural rules as written, unlike in the format commands, which
// normalise theirs through LocaleArg.
Value PluralCommand(CallContext& call) {
  double count = Methods::Num(call, 0, u"count");
  std::optional<std::u16string> locale = TextArg(call, 1, u"locale");
  return Value::Text(Translator::Plural(locale ? *locale : TranslatorOf(call).Locale(), count));
}

// Splits the path into segments, drops a leading locale and puts the wanted one in front unless it
// is the default. With en as default and fr available, /fr/about for en gives /about, and /about
// for fr gives /fr/about.
Value LocalePath(CallContext& call) {
  Translator& translator = TranslatorOf(call);
  std::u16string locale = LocaleArg(call, 1);
  std::u16string path = Values::ToStr(Methods::Need(call, 0, u"path"));
  std::vector<std::u16string> segments;
  // Empty segments are skipped, so //a/b/ gives just a and b. When no slash is left, the end of
  // the path stands in for one, which keeps the last segment and then moves start past the size to
  // end the loop.
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t slash = path.find(u'/', start);
    if (slash == std::u16string::npos) slash = path.size();
    if (slash > start) segments.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  // Folds ASCII letters only, on a copy, so the segments and locales being compared keep their own
  // casing.
  auto lower = [](std::u16string s) {
    for (char16_t& c : s) {
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return s;
  };
  if (!segments.empty()) {
    for (const auto& available : translator.Available()) {
      // At most one segment is removed, so /fr/fr/x keeps its second fr. The break is also needed
      // because the erase may leave the list empty, and front() must not be called on an empty
      // list.
      if (lower(available) == lower(segments.front())) {
        segments.erase(segments.begin());
        break;
      }
    }
  }
  // The default locale gets no prefix. Any other is inserted in its own casing, so en-GB is not
  // lowered.
  if (lower(locale) != lower(translator.DefaultLocale())) segments.insert(segments.begin(), locale);
  std::u16string out = u"/";
  // The leading slash is already in place, so a separator is added only from the second segment
  // on. With no segments the result is a plain /.
  for (std::size_t i = 0; i < segments.size(); ++i) out += (i ? u"/" : u"") + segments[i];
  return Value::Text(out);
}

Value FormatNumber(CallContext& call) {
  double number = Methods::Num(call, 0, u"number");
  std::optional<int> decimals = Decimals(call);
  return Value::Text(Formats::Number(number, decimals, LocaleArg(call, 2)));
}

Value FormatPercent(CallContext& call) {
  double fraction = Methods::Num(call, 0, u"fraction");
  return Value::Text(Formats::Percent(fraction, Decimals(call).value_or(0), LocaleArg(call, 2)));
}

Value FormatCurrency(CallContext& call) {
  double amount = Methods::Num(call, 0, u"amount");
  std::u16string code = Values::ToStr(Methods::Need(call, 1, u"currency"));
  return Value::Text(Formats::Currency(amount, code, LocaleArg(call, 2), std::nullopt));
}

Value FormatDate(CallContext& call) {
  const Value& date = DateArg(call, 0, u"date");
  // The ticks are used as they stand, with no shift to UTC, so the date is shown by its own clock
  // whatever its kind.
  return Value::Text(Formats::Date(date.Ticks(), TextArg(call, 1, u"style"), LocaleArg(call, 2)));
}

Value FormatRelative(CallContext& call) {
  const Value& date = DateArg(call, 0, u"date");
  std::int64_t from = DateTicks::NowUtc();
  // Without a reference the current UTC time is used, so a given one must be brought to UTC as
  // well before the two can be subtracted.
  if (Given(call, 1, u"from")) from = UtcTicks(DateArg(call, 1, u"from"));
  // Dates without a zone are read on the clock of the reference.
  std::int64_t at = date.GetDateKind() == DateKind::Utc ? date.Ticks() : UtcTicks(date);
  // Positive means after the reference and negative before it: a date three hours earlier gives
  // -10800.
  double seconds = static_cast<double>(at - from) / static_cast<double>(DateTicks::kPerSecond);
  return Value::Text(HumanFormats::Relative(&TranslatorOf(call), LocaleArg(call, 2), seconds));
}

Value FormatDuration(CallContext& call) {
  const Value& given = Methods::Need(call, 0, u"duration");
  Value duration = Values::ConvertTo(given, u"duration", u"@format_duration() duration");
  double seconds = DurationType::Fixed(duration, u"@format_duration() duration");
  return Value::Text(HumanFormats::Duration(&TranslatorOf(call), LocaleArg(call, 1), seconds));
}

Value FormatBytes(CallContext& call) {
  double bytes = Methods::Num(call, 0, u"bytes");
  bool binary = Methods::Flag(call, 1, u"binary");
  return Value::Text(HumanFormats::Bytes(bytes, binary, LocaleArg(call, 2)));
}

Value FormatList(CallContext& call) {
  const Value& list = Values::Unwrap(Methods::Need(call, 0, u"items"));
  if (!list.IsList()) {
    throw WendrilException(
        u"@format_list() needs a list for items, but got " + Values::Describe(list) + u".",
        u"Type");
  }
  std::vector<std::u16string> items;
  for (const Value& item : Methods::Items(list)) items.push_back(Values::ToStr(item));
  std::optional<std::u16string> style = TextArg(call, 1, u"style");
  // Only the exact text "or" selects the or form. A missing style, "and" or anything else passes
  // false and raises no error.
  return Value::Text(
      HumanFormats::List(&TranslatorOf(call), LocaleArg(call, 2), items, style && *style == u"or"));
}

Value FormatOrdinal(CallContext& call) {
  // Fractions are cut towards zero: 2.9 becomes 2 and -2.9 becomes -2.
  double number = std::trunc(Methods::Num(call, 0, u"number"));
  // Converting a double outside the range of int64 is undefined in C++, so the number is first
  // held within 9.2e18 either way, just inside the limit of about 9.22e18. An input of 1e20
  // becomes 9200000000000000000.
  auto n = static_cast<std::int64_t>(std::clamp(number, -9.2e18, 9.2e18));
  return Value::Text(HumanFormats::Ordinal(&TranslatorOf(call), LocaleArg(call, 1), n));
}

ElementResult LocaleElement(ElementRun& run) {
  Translator& translator = TranslatorFor(run.Owner, &run.From);
  // The set attribute wins: when it is present the element returns here and from is never
  // evaluated.
  if (run.Attribute(u"set")) {
    translator.Choose(run.Text(u"set"));
    return {};
  }
  const AttributePlan* from = run.Attribute(u"from");
  if (!from) {
    throw run.Fail(Syntax::Wording(u"<locale> needs set=\"fr\" or from=\"...\"."), u"Syntax");
  }
  Value wishes = Values::Unwrap(run.Eval(*from));
  std::vector<std::u16string> list;
  // A list is taken as the wishes themselves, each turned into text. Anything else is read as the
  // text of an Accept-Language header.
  if (wishes.IsList()) {
    for (const Value& item : Methods::Items(wishes)) list.push_back(Values::ToStr(item));
  } else {
    list = Translator::AcceptLanguage(Values::ToStr(wishes));
  }
  std::optional<std::u16string> best = translator.Best(list);
  // When no wish can be met the default locale is chosen, so an earlier choice doesn't stay in
  // force.
  translator.Choose(best ? *best : translator.DefaultLocale());
  return {};
}

ElementResult TranslationsElement(ElementRun& run) {
  Translator& translator = TranslatorFor(run.Owner, &run.From);
  // An attribute that isn't written is passed as nullopt, which lets Configure tell it apart from
  // one that was given.
  std::optional<std::u16string> folder =
      run.Attribute(u"folder") ? run.Text(u"folder") : std::nullopt;
  std::optional<std::u16string> fallback =
      run.Attribute(u"default") ? run.Text(u"default") : std::nullopt;
  translator.Configure(folder, fallback);
  return {};
}

}  // namespace

// Gives code outside this file the locale that applies to a call, since the helpers above are
// local to it.
std::u16string CorePackage::CurrentLocale(const CallContext& call) {
  return TranslatorOf(call).Locale();
}

// The names and order in each signature must match the positions and names its handler reads:
// format_number lists locale third because FormatNumber asks for it at index 2.
void CorePackage::RegisterI18n(PackageBuilder& builder) {
  builder.CommandWith(u"t", T, u"key, values?, locale?");
  builder.CommandWith(u"has_t", HasT, u"key, locale?");
  builder.CommandWith(u"locale", Locale, u"");
  builder.CommandWith(u"locales", Locales, u"");
  builder.CommandWith(u"plural", PluralCommand, u"count, locale?");
  builder.CommandWith(u"locale_path", LocalePath, u"path, locale?");
  builder.CommandWith(u"format_number", FormatNumber, u"number, decimals?, locale?");
  builder.CommandWith(u"format_percent", FormatPercent, u"fraction, decimals?, locale?");
  builder.CommandWith(u"format_currency", FormatCurrency, u"amount, currency, locale?");
  builder.CommandWith(u"format_date", FormatDate, u"date: date, style?, locale?");
  RegisterHumanFormats(builder);
  using Syntax::AttributeInfo;
  using Syntax::AttributeKind;
  Syntax::ElementInfo locale;
  locale.Name = u"locale";
  locale.Description = u"Chooses the locale translations and formats use from here on.";
  // The kinds follow how LocaleElement reads them: set as text through run.Text, from as a value
  // through run.Eval.
  locale.Attributes = {
      AttributeInfo(u"set", AttributeKind::TemplateText, u"The locale, such as fr or en-GB."),
      AttributeInfo(u"from", AttributeKind::Expression,
                    u"A list of wished locales, or an Accept-Language header.")};
  locale.Example = u"<locale set=\"fr\" />";
  builder.Element(std::move(locale), &LocaleElement);
  Syntax::ElementInfo translations;
  translations.Name = u"translations";
  translations.Description = u"Where the translation files are and which locale is the default.";
  translations.Attributes = {
      AttributeInfo(u"folder", AttributeKind::TemplateText,
                    u"The folder of the translation files: locales unless given."),
      AttributeInfo(u"default", AttributeKind::TemplateText,
                    u"The default locale: en unless given.")};
  translations.Example = u"<translations folder=\"lang\" default=\"fr\" />";
  builder.Element(std::move(translations), &TranslationsElement);
}

// The locale sits at index 1 for format_duration and format_ordinal but at index 2 for the others,
// so adding an argument before it means changing the handler's LocaleArg call too.
void CorePackage::RegisterHumanFormats(PackageBuilder& builder) {
  builder.CommandWith(u"format_relative", FormatRelative, u"date: date, from?: date, locale?");
  builder.CommandWith(u"format_duration", FormatDuration, u"duration: duration, locale?");
  builder.CommandWith(u"format_bytes", FormatBytes, u"bytes: number, binary?: bool, locale?");
  builder.CommandWith(u"format_list", FormatList, u"items: list, style?: and|or, locale?");
  builder.CommandWith(u"format_ordinal", FormatOrdinal, u"number: number, locale?");
}

}  // namespace Wendril::Core
