#include "Wendril.Core/Runtime/Natives/TimezoneType.h"

#include <cmath>
#include <map>
#include <memory>
#include <set>

#include <unicode/strenum.h>
#include <unicode/timezone.h>

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Natives/NativeMembers.h"
#include "Wendril.Core/Runtime/Natives/TextSupport.h"
#include "Wendril.Core/Runtime/Values/DateTicks.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {

namespace {

namespace T = NativeTextSupport;

std::u16string FromIcu(const icu::UnicodeString& s) {
  return std::u16string(s.getBuffer(), static_cast<std::size_t>(s.length()));
}

icu::UnicodeString ToIcu(std::u16string_view s) {
  return icu::UnicodeString(s.data(), static_cast<int32_t>(s.size()));
}

std::u16string FoldKey(std::u16string_view s) { return T::Lower(s); }

// Lower-cased identifier to its usual spelling, and the identifiers in the
// order ICU lists them.
struct Spellings {
  std::map<std::u16string, std::u16string> table;
  std::vector<std::u16string> ids;
};

const Spellings& Table() {
  static const Spellings spellings = [] {
    Spellings s;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::StringEnumeration> all(icu::TimeZone::createEnumeration(status));
    if (U_SUCCESS(status) && all) {
      while (const icu::UnicodeString* id = all->snext(status)) {
        if (U_FAILURE(status)) break;
        std::u16string text = FromIcu(*id);
        s.ids.push_back(text);
        s.table.try_emplace(FoldKey(text), text);
      }
    }
    s.table.try_emplace(u"utc", u"UTC");
    return s;
  }();
  return spellings;
}

// Whether ICU has a zone of exactly this identifier.
bool Known(std::u16string_view id) {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(ToIcu(id)));
  return zone && *zone != icu::TimeZone::getUnknown();
}

// The IANA identifier of a Windows zone name, or none.
std::optional<std::u16string> FromWindows(std::u16string_view id) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString iana;
  icu::TimeZone::getIDForWindowsID(ToIcu(id), nullptr, iana, status);
  if (U_FAILURE(status) || iana.isEmpty()) return std::nullopt;
  return FromIcu(iana);
}

double MomentOf(const Value& date) {
  std::int64_t ticks = date.Ticks();
  if (date.GetDateKind() == DateKind::Local) ticks -= DateTicks::LocalOffsetAtLocal(ticks);
  return static_cast<double>(ticks - DateTicks::kUnixEpoch) / 10000.0;
}

namespace M {

std::u16string ZoneOf(const Value& self) { return TimezoneType::Zone(self).value_or(u"UTC"); }

void At(const Value& self, CallContext& context, int& offset, bool& dst) {
  const Value* at = context.Argument(0, u"at");
  Value date = at ? Values::Unwrap(*at) : Value();
  if (date.IsDate()) {
    bool local = date.GetDateKind() == DateKind::Unspecified;
    double moment = local ? static_cast<double>(date.Ticks() - DateTicks::kUnixEpoch) / 10000.0
                          : MomentOf(date);
    TimezoneType::OffsetAt(ZoneOf(self), moment, local, offset, dst);
  } else {
    double now = static_cast<double>(DateTicks::NowUtc() - DateTicks::kUnixEpoch) / 10000.0;
    TimezoneType::OffsetAt(ZoneOf(self), now, false, offset, dst);
  }
}

Value Offset(const Value& self, CallContext& context) {
  int offset = 0;
  bool dst = false;
  At(self, context, offset, dst);
  int minutes = std::abs(offset) / 60000;
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%c%02d:%02d", offset >= 0 ? '+' : '-', minutes / 60,
                minutes % 60);
  std::u16string text;
  for (const char* p = buffer; *p; ++p) text.push_back(static_cast<char16_t>(*p));
  return Value::Text(text);
}

Value IsDst(const Value& self, CallContext& context) {
  int offset = 0;
  bool dst = false;
  At(self, context, offset, dst);
  return Value::Boolean(dst);
}

Value Into(const Value& self, std::int64_t utc_ticks) {
  int offset = 0;
  bool dst = false;
  TimezoneType::OffsetAt(ZoneOf(self),
                         static_cast<double>(utc_ticks - DateTicks::kUnixEpoch) / 10000.0, false,
                         offset, dst);
  return Value::Date(utc_ticks + static_cast<std::int64_t>(offset) * 10000, DateKind::Unspecified);
}

Value Now(const Value& self, CallContext&) { return Into(self, DateTicks::NowUtc()); }

Value Convert(const Value& self, CallContext& context) {
  const Value* time = context.Argument(0, u"time");
  Value date = time ? Values::Unwrap(*time) : Value();
  if (!date.IsDate()) throw WendrilException(u"convert needs a date.", u"Type");
  std::int64_t ticks = date.Ticks();
  if (date.GetDateKind() != DateKind::Utc) ticks -= DateTicks::LocalOffsetAtLocal(ticks);
  return Into(self, ticks);
}

}  // namespace M

constexpr char16_t kLet[] = u"<let name=\"x\" type=\"timezone\" value=\"'Europe/London'\" />\n";

}  // namespace

std::optional<std::u16string> TimezoneType::Zone(const Value& value) {
  auto* text = dynamic_cast<const NativeText*>(Values::Unwrap(value).Object());
  const Value* zone = text ? text->Part(u"zone") : nullptr;
  if (!zone) return std::nullopt;
  return Values::ToStr(*zone);
}

std::optional<std::u16string> TimezoneType::WithoutCase(std::u16string_view name) {
  std::u16string key = FoldKey(name);
  for (const std::u16string& id : Table().ids) {
    if (FoldKey(id) == key) return id;
  }
  std::u16string guess;
  bool up = true;
  for (char16_t c : name) {
    guess += up ? static_cast<char16_t>(c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c)
                : T::Lower(std::u16string(1, c))[0];
    up = c == u'/' || c == u'_' || c == u'-';
  }
  if (Known(guess)) return guess;
  return std::nullopt;
}

void TimezoneType::OffsetAt(std::u16string_view zone_id, double moment, bool local, int& offset_ms,
                            bool& dst) {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(ToIcu(zone_id)));
  int32_t raw = 0, saving = 0;
  UErrorCode status = U_ZERO_ERROR;
  zone->getOffset(moment, local, raw, saving, status);
  if (U_FAILURE(status)) raw = saving = 0;
  offset_ms = raw + saving;
  dst = saving != 0;
}

bool TimezoneType::Parse(std::u16string_view text_in, Value& result,
                         std::optional<std::u16string>& problem) const {
  std::u16string text(T::Trim(text_in));
  if (text.empty()) {
    problem = u"it is empty";
    return false;
  }
  if (FoldKey(text) == u"utc" || text == u"z" || text == u"Z") text = u"UTC";
  const Spellings& spellings = Table();
  if (auto it = spellings.table.find(FoldKey(text)); it != spellings.table.end()) {
    text = it->second;
  }
  std::optional<std::u16string> id;
  if (Known(text)) {
    id = text;
  } else if (auto iana = FromWindows(text)) {
    id = iana;
  } else {
    id = WithoutCase(text);
  }
  if (!id) {
    problem = u"it isn't an IANA time zone, such as Europe/London";
    return false;
  }
  std::u16string name = *id;
  if (auto it = spellings.table.find(FoldKey(name)); it != spellings.table.end()) {
    name = it->second;
  }
  if (text.find(u'/') == std::u16string::npos && text != u"UTC" && text != name) {
    problem = u"it isn't an IANA time zone; use " + name;
    return false;
  }
  std::map<std::u16string, Value> parts;
  parts.emplace(u"zone", Value::Text(name));
  result = NativeText::Make(u"timezone", name, std::move(parts));
  return true;
}

std::vector<NativeValueSuggestion> TimezoneType::Suggest(const NativeValueContext&) const {
  // Region/City zones; the Etc/ offsets and bare names such as EST stay out, except UTC.
  std::set<std::u16string> zones{u"UTC"};
  for (const std::u16string& id : Table().ids) {
    if (id.find(u'/') != std::u16string::npos && id.compare(0, 4, u"Etc/") != 0) zones.insert(id);
  }
  std::vector<NativeValueSuggestion> out;
  out.reserve(zones.size());
  for (const std::u16string& zone : zones) out.push_back({zone, std::nullopt, std::nullopt, false});
  return out;
}

void TimezoneType::DeclareMembers(NativeMembers& members) const {
  std::u16string let = kLet;
  members
      .Method(u"offset", u"at?: date", u"Its offset from UTC, such as +01:00, now or at a date.",
              u"string", &M::Offset)
      .Examples(u"timezone->offset", let + u"<echo>{ $x->offset('2026-07-01'->to_date()) }</echo>")
      .Method(u"now", u"", u"The time now in this zone.", u"date", &M::Now)
      .Examples(u"timezone->now", let + u"<echo>{ $x->now()->type() }</echo>")
      .Method(u"convert", u"time: date", u"The same moment as the local time in this zone.",
              u"date", &M::Convert)
      .Examples(u"timezone->convert",
                let + u"<echo>{ $x->convert('2026-07-01T12:00:00Z'->to_date()) }</echo>")
      .Method(u"is_dst", u"at?: date", u"True when summer time is in effect, now or at a date.",
              u"bool", &M::IsDst)
      .Examples(u"timezone->is_dst", let + u"<echo>{ $x->is_dst('2026-01-15'->to_date()) }</echo>");
}

}  // namespace Wendril::Core
