/*
 * Turns what a `TimingRecorder` has gathered into a console summary and three kinds of JSON
 * document. Tables of totals come from `Totals()`, while single runs come from `Threads()` and so
 * cover just the runs kept under the event limit. `Write` picks the document by the path's ending
 * through `FormatOf`, builds it whole in memory and then stores it. Times arrive as integer
 * nanoseconds and become text through integer helpers, so no floating point rounding enters. The
 * JSON documents go through `Json`, whose calls must follow the order of the output. The version
 * text is the one piece of state kept between calls.
 */
#include "Wendril.Core/Runtime/Timing/TimingReport.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <system_error>

#include "Wendril.Core/Output/CliOutput.h"
#include "Wendril.Core/Output/TextWriter.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core::TimingReport {
namespace {

// The summary's phases come in the order a run goes through them.
constexpr std::u16string_view kPhaseOrder[] = {
    u"start wendril", u"native types", u"packages", u"read", u"parse",
    u"imports",       u"check",        u"analyse",  u"lint", u"run"};
// A tick of the time spans the Parts measure in (100 ns).
constexpr std::int64_t kTick = 100;

// A function-local static is built on first use, so it is ready even when another static
// initializer asks for it. Nothing locks the string itself, so set it before other threads read
// it.
std::u16string& VersionText() {
  static std::u16string version = u"dev";
  return version;
}

std::u16string Digits(std::int64_t number) { return Syntax::Utf8::Decode(std::to_string(number)); }

// Rounded half away from zero, as number patterns round.
std::int64_t RoundDiv(std::int64_t value, std::int64_t divisor) {
  // Negative values are mirrored, because adding half and truncating rounds correctly just for
  // values from zero up: -15 by 10 becomes -((15 + 5) / 10) = -2.
  if (value < 0) return -RoundDiv(-value, divisor);
  return (value + divisor / 2) / divisor;
}

// `scaled` written with `decimals` digits after the point.
std::u16string Fixed(std::int64_t scaled, int decimals) {
  // The power of ten that splits `scaled` into whole and fraction: with two decimals it is 100, so
  // 1234 gives 12 and 34. `scaled` must not be negative, or the remainder would carry a sign of
  // its own.
  std::int64_t unit = 1;
  for (int i = 0; i < decimals; ++i) unit *= 10;
  std::u16string text = Digits(scaled / unit);
  if (decimals > 0) {
    std::u16string fraction = Digits(scaled % unit);
    // The fraction loses its leading zeros as a number, so they are put back: 105 with two
    // decimals leaves 5, padded to "05", and gives "1.05" rather than "1.5".
    text += u"." + std::u16string(decimals - fraction.size(), u'0') + fraction;
  }
  return text;
}

// Thousandths written with the trailing zeros left out: 1.5, 2, 0.001.
std::u16string Thousandths(std::int64_t thousandths) {
  std::u16string text = Digits(thousandths / 1000);
  std::int64_t fraction = thousandths % 1000;
  // Whole numbers end here, which also guarantees that the trimming loop below meets a digit other
  // than zero and stops before the string is empty.
  if (fraction == 0) return text;
  std::u16string digits = Digits(fraction);
  // Padding to three digits must come before trimming: 1050 leaves 50, which becomes "050" and
  // then "05", giving "1.05".
  digits = std::u16string(3 - digits.size(), u'0') + digits;
  while (digits.back() == u'0') digits.pop_back();
  return text + u"." + digits;
}

// Milliseconds with three decimals, halves to even.
std::u16string Millis(std::int64_t ns) {
  std::int64_t micros = ns / 1000;
  const std::int64_t rest = ns % 1000;
  // An exact half goes up just when the microsecond count is odd: 1500 ns becomes 2 µs and 2500 ns
  // stays at 2 µs, so both are written as 0.002.
  if (rest > 500 || (rest == 500 && micros % 2 != 0)) ++micros;
  return Thousandths(micros);
}

// Microseconds with three decimals: nanoseconds are exact there.
std::u16string Micros(std::int64_t ns) { return Thousandths(ns); }

// UTC time with seven fraction digits, that is in steps of 100 ns; finer digits are cut off, not
// rounded.
std::u16string IsoUtc(TimingRecorder::SystemTime time) {
  const std::int64_t ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
  std::int64_t seconds = ns / 1'000'000'000;
  std::int64_t fraction = ns % 1'000'000'000;
  // Division truncates toward zero, so a time before the epoch leaves a negative fraction.
  // Borrowing one second fixes that: -1 ns becomes second -1 with fraction 999,999,999, written as
  // 23:59:59.9999999 of the day before.
  if (fraction < 0) {
    fraction += 1'000'000'000;
    --seconds;
  }
  const auto whole = static_cast<time_t>(seconds);
  struct tm parts {};
  // The reentrant form fills our own struct, whereas `gmtime` would share one buffer between
  // threads.
  gmtime_r(&whole, &parts);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%07lldZ", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                static_cast<long long>(fraction / 100));
  return Syntax::Utf8::Decode(text);
}

// Joins with single spaces and adds no quotes, so an argument that holds a space can't be told
// from two arguments in the result.
std::u16string Joined(const std::vector<std::u16string>& arguments) {
  std::u16string text;
  for (const std::u16string& argument : arguments) {
    if (!text.empty()) text += u' ';
    text += argument;
  }
  return text;
}

// A name set on the thread wins; without one, list 1 is shown as "main" and others by their
// number.
std::u16string ListName(const TimingThread& thread) {
  if (thread.Name) return *thread.Name;
  if (thread.Id == 1) return u"main";
  return u"thread " + Digits(thread.Id);
}

// JSON with the least escaping: quotes, backslashes and control characters
// only; everything else is written as it is.
class Json {
 public:
  // The writer places commas, line breaks and indentation itself, but checks no structure: the
  // caller must pair each `Open` with a `Close` of the matching bracket and follow each `Key` with
  // exactly one value.
  explicit Json(bool indent) : indent_(indent) {}

  void Open(char16_t bracket) {
    BeforeValue();
    out_ += bracket;
    // Pushed after `BeforeValue`, so the bracket counts as a value of the outer level and the new
    // level starts out empty.
    levels_.push_back(true);
  }
  void Close(char16_t bracket) {
    const bool empty = levels_.back();
    levels_.pop_back();
    // The level is popped first, so the closing bracket lines up with the line that opened it. An
    // empty level skips the break and stays together as `[]` or `{}`.
    if (indent_ && !empty) LineBreak();
    out_ += bracket;
  }
  void Key(std::u16string_view key) {
    // The comma and line break of a member belong in front of its key. The flag set below then
    // keeps the value from getting a second separator.
    BeforeValue();
    Quote(key);
    out_ += indent_ ? u": " : u":";
    after_key_ = true;
  }
  void Text(std::u16string_view text) {
    BeforeValue();
    Quote(text);
  }
  // Writes the text unescaped and unquoted, so it must already be a valid JSON token, such as a
  // formatted number or null.
  void Raw(std::u16string_view text) {
    BeforeValue();
    out_ += text;
  }
  void Member(std::u16string_view key, std::u16string_view text) {
    Key(key);
    Text(text);
  }
  // Takes a number already formatted as text, which lets `Millis` and `Micros` keep their exact
  // decimals.
  void Number(std::u16string_view key, std::u16string_view number) {
    Key(key);
    Raw(number);
  }
  void Number(std::u16string_view key, std::int64_t number) { Number(key, Digits(number)); }
  void Nullable(std::u16string_view key, const std::optional<std::u16string>& text) {
    Key(key);
    if (text) {
      Text(*text);
    } else {
      Raw(u"null");
    }
  }
  // Moves the text out, so call it once, after the last level is closed.
  std::u16string Take() { return std::move(out_); }

 private:
  // Runs before each key, value and opening bracket. In compact form, members a and b give
  // `{"a":1,"b":2}`: a finds the level empty and marks it used, its value passes through
  // `after_key_`, and b finds the level used and gets the comma.
  void BeforeValue() {
    if (after_key_) {
      after_key_ = false;
      return;
    }
    // The outermost value has no neighbours, so it needs neither comma nor line break.
    if (levels_.empty()) return;
    if (!levels_.back()) out_ += u',';
    levels_.back() = false;
    if (indent_) LineBreak();
  }
  void LineBreak() {
    out_ += u'\n';
    out_.append(2 * levels_.size(), u' ');
  }
  void Quote(std::u16string_view text) {
    out_ += u'"';
    for (char16_t c : text) {
      switch (c) {
        case u'"':
          out_ += u"\\\"";
          break;
        case u'\\':
          out_ += u"\\\\";
          break;
        case u'\n':
          out_ += u"\\n";
          break;
        case u'\r':
          out_ += u"\\r";
          break;
        case u'\t':
          out_ += u"\\t";
          break;
        case u'\b':
          out_ += u"\\b";
          break;
        case u'\f':
          out_ += u"\\f";
          break;
        default:
          if (c < 0x20) {
            static constexpr char16_t kHex[] = u"0123456789abcdef";
            out_ += u"\\u00";
            out_ += kHex[c >> 4];
            out_ += kHex[c & 15];
          } else {
            out_ += c;
          }
      }
    }
    out_ += u'"';
  }

  bool indent_;
  // Set by `Key` and cleared by the next `BeforeValue`, so it spans exactly the gap between a key
  // and its value.
  bool after_key_ = false;
  // Per open level: whether nothing was written in it yet.
  std::vector<bool> levels_;
  std::u16string out_;
};

// Position of a phase in `kPhaseOrder`. An unknown name gets the array's size, which sorts it
// after all known phases.
std::size_t PhaseIndex(std::u16string_view name) {
  for (std::size_t i = 0; i < std::size(kPhaseOrder); ++i) {
    if (kPhaseOrder[i] == name) return i;
  }
  return std::size(kPhaseOrder);
}

// Totals that share a name but differ in `Where` stay distinguishable in the table because the
// latter is appended.
std::u16string TotalName(const TimingTotal& total) {
  return total.Where ? total.Name + u" " + *total.Where : total.Name;
}

// Totals after `Script` in kind order (the calls), by own time, largest first.
std::vector<TimingTotal> Calls(const std::vector<TimingTotal>& totals) {
  std::vector<TimingTotal> calls;
  for (const TimingTotal& total : totals) {
    if (total.Kind > TimingKind::Script) calls.push_back(total);
  }
  // The stable sort keeps the order of `Totals()` among equal own times: longest total first, then
  // by name.
  std::stable_sort(calls.begin(), calls.end(),
                   [](const TimingTotal& a, const TimingTotal& b) { return a.Self > b.Self; });
  return calls;
}

// A detail of the form "file:line" gives a frame its file and line.
bool FileAndLine(const std::optional<std::u16string>& detail, std::u16string& file,
                 std::int64_t& line) {
  if (!detail) return false;
  // The last colon is the one that counts, so a drive letter does no harm: `C:\a.x:12` splits into
  // `C:\a.x` and 12, while `C:\a.x` alone fails at the digit check.
  const std::size_t colon = detail->find_last_of(u':');
  if (colon == std::u16string::npos || colon == 0) return false;
  std::u16string_view number = std::u16string_view(*detail).substr(colon + 1);
  while (!number.empty() && number.front() == u' ') number.remove_prefix(1);
  while (!number.empty() && number.back() == u' ') number.remove_suffix(1);
  bool negative = false;
  if (!number.empty() && (number.front() == u'+' || number.front() == u'-')) {
    negative = number.front() == u'-';
    number.remove_prefix(1);
  }
  // Nine digits at most keep the value far from overflow; a longer number means the detail isn't
  // taken as a file and line.
  if (number.empty() || number.size() > 9) return false;
  std::int64_t value = 0;
  for (char16_t c : number) {
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + (c - u'0');
  }
  // The outputs are assigned only after every check has passed, so on false the caller's variables
  // are unchanged.
  file = detail->substr(0, colon);
  line = negative ? -value : value;
  return true;
}

}  // namespace

const std::u16string& Version() { return VersionText(); }
// Replaces the string in place, so a reference obtained earlier from `Version` shows the new text.
void SetVersion(std::u16string version) { VersionText() = std::move(version); }

// Judges the last path component alone and ignores ASCII case, so `out/Run.TRACE.json` is a Chrome
// trace. A missing path counts as an empty name and is refused with a message.
FileCheck FormatOf(std::optional<std::u16string_view> path) {
  std::u16string name;
  if (path) {
    const std::size_t slash = path->find_last_of(u"/\\");
    name = Syntax::TextCase::ToLowerAscii(
        slash == std::u16string_view::npos ? *path : path->substr(slash + 1));
  }
  auto ends = [&](std::u16string_view end) {
    return name.size() >= end.size() &&
           name.compare(name.size() - end.size(), end.size(), end) == 0;
  };
  // The two longer endings must be tried first, since such names also end in `.json` and would
  // otherwise become summaries.
  if (ends(u".trace.json")) return {true, TimingFileFormat::ChromeTrace, {}};
  if (ends(u".speedscope.json")) return {true, TimingFileFormat::Speedscope, {}};
  // The length test refuses a file called just `.json`, which has an ending but no name.
  if (ends(u".json") && name.size() > 5) return {true, TimingFileFormat::Summary, {}};
  return {false, TimingFileFormat::Summary,
          u"--timings writes a .json file, such as timings.json (a summary), timings.trace.json "
          u"(for Perfetto or chrome://tracing) or timings.speedscope.json (for speedscope), not '" +
              std::u16string(path.value_or(u"")) + u"'."};
}

// Picks the unit from the unrounded span and keeps about three digits: 1,234,567 ns is "1.23 ms",
// 12,345,678 ns is "12.3 ms". Rounding can reach the next step without changing unit, so 999,500
// ns reads "1000 µs". Negative spans take the first branch, which handles the sign.
std::u16string Format(std::int64_t span) {
  if (span < 1'000'000) return Digits(RoundDiv(span, 1000)) + u" \u00b5s";
  if (span < 10'000'000) return Fixed(RoundDiv(span, 10'000), 2) + u" ms";
  if (span < 1'000'000'000) return Fixed(RoundDiv(span, 100'000), 1) + u" ms";
  return Fixed(RoundDiv(span, 10'000'000), 2) + u" s";
}

std::u16string_view Kind(TimingKind kind) { return TimingKindName(kind); }

std::u16string Count(std::int64_t number) {
  std::u16string digits = Digits(number < 0 ? -number : number);
  std::u16string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes wherever a multiple of three digits is left: 1234567 gets one before the 2 (six
    // left) and one before the 5 (three left). The sign is added last so it isn't counted as a
    // digit.
    if (i > 0 && (digits.size() - i) % 3 == 0) text += u',';
    text += digits[i];
  }
  return number < 0 ? u"-" + text : text;
}

std::u16string Share(std::int64_t part, std::int64_t whole) {
  // A whole shorter than one tick gives a dash, which also keeps zero from reaching the division.
  if (whole < kTick) return u"-";
  // Times 1000 gives tenths of a percent: 1 of 3 is 333, written as "33.3%".
  return Fixed(RoundDiv(part * 1000, whole), 1) + u"%";
}

// Accepts both slash styles. A path without a slash comes back as it is, and one that ends in a
// slash gives empty text.
std::optional<std::u16string> Short(const std::optional<std::u16string>& path) {
  if (!path) return std::nullopt;
  const std::size_t slash = path->find_last_of(u"/\\");
  if (slash == std::u16string::npos) return path;
  return path->substr(slash + 1);
}

// Uses the key's own detail and leaves out the event's `Where`, so runs of one key share one name.
std::u16string EventName(const TimingEvent& event) {
  return event.Key->Detail ? event.Key->Name + u" " + *event.Key->Detail : event.Key->Name;
}

// The longest runs over all lists, with detached requests included. The events point to keys owned
// by the recorder, so the result must not outlive it.
std::vector<TimingEvent> Slowest(const TimingRecorder& recorder, std::size_t count) {
  std::vector<TimingEvent> events;
  // Ordered here by duration, so the lists need no sorting by start.
  for (TimingThread& thread : recorder.Threads(false)) {
    for (TimingEvent& event : thread.Events) {
      // Phases and scripts enclose the calls made in them and would crowd out the single calls.
      // Runs not marked outermost are left out too.
      if (event.Outermost && event.Key->Kind != TimingKind::Phase &&
          event.Key->Kind != TimingKind::Script) {
        events.push_back(std::move(event));
      }
    }
  }
  std::stable_sort(events.begin(), events.end(), [](const TimingEvent& a, const TimingEvent& b) {
    // Equal durations are ordered by start, which keeps the list steady from one report to the
    // next.
    if (a.Duration != b.Duration) return a.Duration > b.Duration;
    return a.Start < b.Start;
  });
  if (events.size() > count) events.resize(count);
  return events;
}

void WriteSummary(Output::TextWriter& writer, const TimingRecorder& recorder,
                  std::optional<std::u16string_view> saved_path) {
  using Output::CliAlign;
  Output::CliOutput out(&writer);
  // Read once, so the heading and the share column refer to the same total although the clock
  // keeps running.
  const std::int64_t elapsed = recorder.Elapsed();
  const std::vector<TimingTotal> totals = recorder.Totals();
  writer.WriteLine();
  out.Heading(u"Timings (" + Format(elapsed) + u" in all)");

  std::vector<TimingTotal> phases;
  for (const TimingTotal& total : totals) {
    if (total.Kind == TimingKind::Phase) phases.push_back(total);
  }
  // Known phases follow `kPhaseOrder`; the others share one index after them and are ordered by
  // name.
  std::stable_sort(phases.begin(), phases.end(), [](const TimingTotal& a, const TimingTotal& b) {
    const std::size_t left = PhaseIndex(a.Name), right = PhaseIndex(b.Name);
    if (left != right) return left < right;
    return a.Name < b.Name;
  });
  if (!phases.empty()) {
    const std::vector<std::u16string> headers = {u"Phase", u"Times", u"Time", u"Share"};
    const std::vector<CliAlign> aligns = {CliAlign::Left, CliAlign::Right, CliAlign::Right,
                                          CliAlign::Right};
    std::vector<std::vector<std::u16string>> rows;
    rows.reserve(phases.size());
    for (const TimingTotal& phase : phases) {
      rows.push_back(
          {phase.Name, Count(phase.Count), Format(phase.Total), Share(phase.Total, elapsed)});
    }
    out.Table(&headers, rows, &aligns);
  }

  std::vector<TimingTotal> own;
  for (const TimingTotal& total : totals) {
    if (total.Kind > TimingKind::Script) own.push_back(total);
  }
  // Ordered by own time, not total, so a function that merely waits for slow callees doesn't lead
  // the table.
  std::stable_sort(own.begin(), own.end(), [](const TimingTotal& a, const TimingTotal& b) {
    if (a.Self != b.Self) return a.Self > b.Self;
    return a.Name < b.Name;
  });
  if (own.size() > 15) own.resize(15);
  if (!own.empty()) {
    writer.WriteLine();
    writer.WriteLine(out.Style().Apply(u"Most time of their own", u"1") +
                     out.Style().Apply(u"  (own: not counting the calls they made)", u"90"));
    const std::vector<std::u16string> headers = {u"Kind", u"Name",    u"Calls",  u"Total",
                                                 u"Own",  u"Average", u"Longest"};
    const std::vector<CliAlign> aligns = {CliAlign::Left,  CliAlign::Left,  CliAlign::Right,
                                          CliAlign::Right, CliAlign::Right, CliAlign::Right,
                                          CliAlign::Right};
    std::vector<std::vector<std::u16string>> rows;
    rows.reserve(own.size());
    for (const TimingTotal& total : own) {
      rows.push_back({std::u16string(Kind(total.Kind)), TotalName(total), Count(total.Count),
                      Format(total.Total), Format(total.Self), Format(total.Average()),
                      Format(total.Max)});
    }
    out.Table(&headers, rows, &aligns);
  }

  const std::vector<TimingEvent> slowest = Slowest(recorder, 10);
  if (!slowest.empty()) {
    writer.WriteLine();
    writer.WriteLine(out.Style().Apply(u"Slowest single calls", u"1"));
    const std::vector<std::u16string> headers = {u"Kind", u"Name", u"Time", u"At"};
    const std::vector<CliAlign> aligns = {CliAlign::Left, CliAlign::Left, CliAlign::Right,
                                          CliAlign::Right};
    std::vector<std::vector<std::u16string>> rows;
    for (const TimingEvent& event : slowest) {
      std::u16string name = event.Key->Name;
      // The key's detail comes first; only without one does the place of this single run stand in,
      // cut to its file name to keep the column narrow.
      if (event.Key->Detail) {
        name += u" " + *event.Key->Detail;
      } else if (std::optional<std::u16string> where = Short(event.Where)) {
        name += u" " + *where;
      }
      rows.push_back({std::u16string(Kind(event.Key->Kind)), name, Format(event.Duration),
                      Format(event.Start)});
    }
    out.Table(&headers, rows, &aligns);
  }
  // Tells the reader that the event limit was hit: the slowest calls above were picked from the
  // kept runs, while the tables of totals count the others too.
  if (recorder.Dropped() > 0) {
    out.Comment(u"  The trace keeps the first " +
                Count(static_cast<std::int64_t>(recorder.MaxEvents())) + u" calls; " +
                Count(static_cast<std::int64_t>(recorder.Dropped())) +
                u" more are in the totals only.");
  }
  if (saved_path) out.TwoColumn(u"Saved", *saved_path);
  writer.WriteLine();
}

// Phases keep the order of `Totals()`, longest first, rather than the run order of the console
// table. Calls come by own time and aren't cut to 15.
std::u16string SummaryJson(const TimingRecorder& recorder,
                           const std::vector<std::u16string>& arguments) {
  const std::vector<TimingTotal> totals = recorder.Totals();
  Json json(true);
  json.Open(u'{');
  json.Number(u"version", 1);
  json.Nullable(u"wendril", Version());
  json.Member(u"command", Joined(arguments));
  json.Member(u"started", IsoUtc(recorder.Started()));
  json.Number(u"wall_ms", Millis(recorder.Elapsed()));
  json.Key(u"phases");
  json.Open(u'[');
  for (const TimingTotal& total : totals) {
    if (total.Kind != TimingKind::Phase) continue;
    json.Open(u'{');
    json.Member(u"name", total.Name);
    json.Number(u"count", total.Count);
    json.Number(u"total_ms", Millis(total.Total));
    json.Number(u"self_ms", Millis(total.Self));
    json.Number(u"max_ms", Millis(total.Max));
    json.Close(u'}');
  }
  json.Close(u']');
  json.Key(u"calls");
  json.Open(u'[');
  for (const TimingTotal& total : Calls(totals)) {
    json.Open(u'{');
    json.Member(u"kind", Kind(total.Kind));
    json.Member(u"name", total.Name);
    if (total.Where) json.Member(u"where", *total.Where);
    json.Number(u"count", total.Count);
    json.Number(u"total_ms", Millis(total.Total));
    json.Number(u"self_ms", Millis(total.Self));
    json.Number(u"average_ms", Millis(total.Average()));
    json.Number(u"max_ms", Millis(total.Max));
    json.Close(u'}');
  }
  json.Close(u']');
  json.Key(u"slowest");
  json.Open(u'[');
  for (const TimingEvent& event : Slowest(recorder, 100)) {
    json.Open(u'{');
    json.Member(u"kind", Kind(event.Key->Kind));
    json.Member(u"name", event.Key->Name);
    // The names cross over here: "where" holds the key's detail, as it does for the calls above,
    // and "detail" holds the place noted for this one run.
    if (event.Key->Detail) json.Member(u"where", *event.Key->Detail);
    if (event.Where) json.Member(u"detail", *event.Where);
    json.Number(u"thread", event.List);
    json.Number(u"start_ms", Millis(event.Start));
    json.Number(u"duration_ms", Millis(event.Duration));
    json.Close(u'}');
  }
  json.Close(u']');
  json.Number(u"dropped_events", static_cast<std::int64_t>(recorder.Dropped()));
  json.Close(u'}');
  return json.Take();
}

// Builds the trace event format without indentation, as there can be very many events. Times are
// microseconds with nanosecond decimals, so 1,234,567 ns is written as 1234.567.
std::u16string ChromeTrace(const TimingRecorder& recorder,
                           const std::vector<std::u16string>& arguments) {
  Json json(false);
  json.Open(u'{');
  // Affects only how viewers show times; the `ts` and `dur` values are in microseconds regardless.
  json.Member(u"displayTimeUnit", u"ms");
  json.Key(u"traceEvents");
  json.Open(u'[');
  json.Open(u'{');
  json.Member(u"name", u"process_name");
  json.Member(u"ph", u"M");
  json.Number(u"pid", 1);
  json.Key(u"args");
  json.Open(u'{');
  json.Member(u"name", u"wendril " + Joined(arguments));
  json.Close(u'}');
  json.Close(u'}');
  for (const TimingThread& thread : recorder.Threads()) {
    // A metadata event gives the row its title; viewers tie it to the calls below through the same
    // `pid` and `tid`.
    json.Open(u'{');
    json.Member(u"name", u"thread_name");
    json.Member(u"ph", u"M");
    json.Number(u"pid", 1);
    json.Number(u"tid", thread.Id);
    json.Key(u"args");
    json.Open(u'{');
    json.Member(u"name", ListName(thread));
    json.Close(u'}');
    json.Close(u'}');
    std::int64_t pair = 0;
    for (const TimingEvent& event : thread.Events) {
      // Runs of a real thread nest, so one complete event with start and duration is enough for
      // each. List 0 holds the overlapping requests and takes the other path.
      if (thread.Id != 0) {
        json.Open(u'{');
        json.Member(u"name", EventName(event));
        json.Member(u"cat", Kind(event.Key->Kind));
        json.Member(u"ph", u"X");
        json.Number(u"ts", Micros(event.Start));
        json.Number(u"dur", Micros(event.Duration));
        json.Number(u"pid", 1);
        json.Number(u"tid", thread.Id);
        if (event.Where) {
          json.Key(u"args");
          json.Open(u'{');
          json.Member(u"detail", *event.Where);
          json.Close(u'}');
        }
        json.Close(u'}');
        continue;
      }
      // Requests overlap on one timeline, so each is a numbered begin and end.
      ++pair;
      json.Open(u'{');
      json.Member(u"name", EventName(event));
      json.Member(u"cat", Kind(event.Key->Kind));
      json.Member(u"ph", u"b");
      json.Number(u"id", pair);
      json.Number(u"ts", Micros(event.Start));
      json.Number(u"pid", 1);
      json.Number(u"tid", 0);
      if (event.Where) {
        json.Key(u"args");
        json.Open(u'{');
        json.Member(u"detail", *event.Where);
        json.Close(u'}');
      }
      json.Close(u'}');
      json.Open(u'{');
      // Viewers pair the end with its begin by category and id, so both must repeat the values
      // written above.
      json.Member(u"name", EventName(event));
      json.Member(u"cat", Kind(event.Key->Kind));
      json.Member(u"ph", u"e");
      json.Number(u"id", pair);
      json.Number(u"ts", Micros(event.Start + event.Duration));
      json.Number(u"pid", 1);
      json.Number(u"tid", 0);
      json.Close(u'}');
    }
  }
  json.Close(u']');
  json.Key(u"otherData");
  json.Open(u'{');
  json.Nullable(u"wendril", Version());
  json.Number(u"dropped_events", static_cast<std::int64_t>(recorder.Dropped()));
  json.Close(u'}');
  json.Close(u'}');
  return json.Take();
}

// Turns each thread's sorted runs into a balanced series of open and close marks. With A 0-100, B
// 10-50 and C 60-120, the marks are A opens at 0, B at 10, B closes at 50, C opens at 60, and C
// and then A close at 100.
std::u16string Speedscope(const TimingRecorder& recorder,
                          const std::vector<std::u16string>& arguments) {
  struct Frame {
    std::u16string Name;
    std::optional<std::u16string> File;
    std::int64_t Line = 0;
  };
  struct Mark {
    bool Open = false;
    std::size_t Frame = 0;
    std::int64_t At = 0;
  };
  struct Profile {
    std::u16string Name;
    std::vector<Mark> Events;
    std::int64_t End = 0;
  };
  std::vector<Frame> frames;
  std::map<std::u16string, std::size_t> index;
  std::vector<Profile> profiles;
  for (const TimingThread& thread : recorder.Threads()) {
    // Requests overlap freely and can't be expressed as a stack of calls.
    if (thread.Id == 0) continue;
    Profile profile{ListName(thread), {}, 0};
    // The calls still open, innermost last, each with its end time and frame.
    std::vector<std::pair<std::int64_t, std::size_t>> open;
    // Time of the latest mark. It only grows, which keeps the marks in the time order an evented
    // profile needs.
    std::int64_t last = 0;
    for (const TimingEvent& event : thread.Events) {
      const std::int64_t start = event.Start;
      std::int64_t end = event.Start + event.Duration;
      // Closes the calls that ended by the time this one starts. An end equal to the start counts
      // as ended, so back-to-back calls become siblings, not caller and callee.
      while (!open.empty() && start >= open.back().first) {
        last = std::max(last, open.back().first);
        profile.Events.push_back({false, open.back().second, last});
        open.pop_back();
      }
      // A call never outlasts its caller in the profile.
      if (!open.empty() && open.back().first < end) end = open.back().first;
      // A phase run with a place is named after that file, so parsing two files gives two frames
      // instead of one "parse". `Short` returns a value whenever it is given one, so the
      // dereference holds.
      std::u16string name = event.Key->Kind == TimingKind::Phase && event.Where
                                ? event.Key->Name + u" " + *Short(event.Where)
                                : EventName(event);
      // Frames are shared by all profiles and found by name alone, so the first key to use a name
      // decides its file and line.
      auto found = index.find(name);
      std::size_t frame;
      if (found != index.end()) {
        frame = found->second;
      } else {
        Frame made{name, std::nullopt, 0};
        std::u16string file;
        std::int64_t line = 0;
        if (FileAndLine(event.Key->Detail, file, line)) {
          made.File = file;
          made.Line = line;
        }
        // The index is taken before the push, when the size equals the new frame's position.
        frame = frames.size();
        frames.push_back(std::move(made));
        index.emplace(std::move(name), frame);
      }
      last = std::max(start, last);
      profile.Events.push_back({true, frame, last});
      // The end is raised to at least the open mark's time, so a call can't close before it opens.
      open.emplace_back(std::max(end, last), frame);
    }
    // Closes what is still open at the end of the list, innermost first, so that the marks
    // balance.
    while (!open.empty()) {
      last = std::max(last, open.back().first);
      profile.Events.push_back({false, open.back().second, last});
      open.pop_back();
    }
    profile.End = last;
    // A thread without runs would give an empty profile, so it is left out.
    if (!profile.Events.empty()) profiles.push_back(std::move(profile));
  }
  Json json(false);
  json.Open(u'{');
  json.Member(u"$schema", u"https://www.speedscope.app/file-format-schema.json");
  json.Member(u"name", u"wendril " + Joined(arguments));
  json.Member(u"exporter", u"wendril " + Version());
  json.Number(u"activeProfileIndex", 0);
  json.Key(u"shared");
  json.Open(u'{');
  json.Key(u"frames");
  json.Open(u'[');
  for (const Frame& frame : frames) {
    json.Open(u'{');
    json.Member(u"name", frame.Name);
    if (frame.File) {
      json.Member(u"file", *frame.File);
      json.Number(u"line", frame.Line);
    }
    json.Close(u'}');
  }
  json.Close(u']');
  json.Close(u'}');
  json.Key(u"profiles");
  json.Open(u'[');
  for (const Profile& profile : profiles) {
    json.Open(u'{');
    json.Member(u"type", u"evented");
    json.Member(u"name", profile.Name);
    json.Member(u"unit", u"microseconds");
    json.Number(u"startValue", 0);
    json.Number(u"endValue", Micros(profile.End));
    json.Key(u"events");
    json.Open(u'[');
    for (const Mark& mark : profile.Events) {
      json.Open(u'{');
      json.Member(u"type", mark.Open ? u"O" : u"C");
      json.Number(u"frame", static_cast<std::int64_t>(mark.Frame));
      json.Number(u"at", Micros(mark.At));
      json.Close(u'}');
    }
    json.Close(u']');
    json.Close(u'}');
  }
  json.Close(u']');
  json.Close(u'}');
  return json.Take();
}

void Write(const std::u16string& path, const TimingRecorder& recorder,
           const std::vector<std::u16string>& arguments) {
  // Checked before anything is built or created, so a refused path leaves the disk untouched.
  const FileCheck check = FormatOf(path);
  if (!check.Ok) throw std::invalid_argument(Syntax::Utf8::Encode(check.Message));
  std::u16string document;
  switch (check.Format) {
    case TimingFileFormat::Summary:
      document = SummaryJson(recorder, arguments) + u"\n";
      break;
    case TimingFileFormat::ChromeTrace:
      document = ChromeTrace(recorder, arguments);
      break;
    case TimingFileFormat::Speedscope:
      document = Speedscope(recorder, arguments);
      break;
  }
  const std::filesystem::path file(Syntax::Utf8::Encode(path));
  // A bare file name has no parent, and an empty path must not be passed to `create_directories`.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
  // Binary mode writes the encoded bytes unchanged, without newline translation. An existing file
  // is replaced.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  const std::string bytes = Syntax::Utf8::Encode(document);
  if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a failure that shows up only then, such as a full disk, still
  // reaches the check below.
  if (out) out.close();
  if (!out) {
    throw std::filesystem::filesystem_error("can't write the file", file,
                                            std::error_code(errno, std::generic_category()));
  }
}

}  // namespace Wendril::Core::TimingReport
