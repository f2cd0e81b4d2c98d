/*
 * Checks a date pattern letter by letter, splits it into tokens and keeps the findings as parts of
 * the native text. Parse runs Tokenize once; the fields then read the stored parts and don't look
 * at the pattern again. Writing, reading and the sample go through HostPattern, which hands the
 * pattern to DatePattern. The letters accepted here must therefore be ones DatePattern can both
 * write and read.
 */
#include "Wendril.Core/Runtime/Natives/DateFormatType.h"

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Natives/DatePattern.h"
#include "Wendril.Core/Runtime/Values/DateTicks.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {

namespace {

// One pattern letter, with the longest run of it that is accepted and what it says about the
// pattern.
struct Letter {
  char16_t Char;
  std::size_t Longest;
  // 'd' date, 't' time, 'n' neither.
  char Counts;
};

// Holds the same letters as IsPatternLetter in DatePattern. One added here alone would pass the
// check and then be written out as plain text. The offset letters z and K count as neither date
// nor time.
constexpr Letter kLetters[] = {
    {u'd', 4, 'd'}, {u'M', 4, 'd'}, {u'y', 5, 'd'}, {u'h', 2, 't'}, {u'H', 2, 't'},
    {u'm', 2, 't'}, {u's', 2, 't'}, {u'f', 7, 't'}, {u'F', 7, 't'}, {u't', 2, 't'},
    {u'z', 3, 'n'}, {u'K', 1, 'n'}, {u'g', 2, 'd'},
};

struct Hint {
  char16_t Char;
  const char16_t* Text;
};

// Looked up just for ASCII letters that kLetters lacks, so a hint for a letter in that table would
// not be shown.
constexpr Hint kHints[] = {
    {u'Y', u"years are y (yyyy)"},
    {u'D', u"days are d (dd)"},
    {u'S', u"seconds are s (ss) and fractions are f (fff)"},
    {u'a', u"AM/PM is tt"},
    {u'A', u"AM/PM is tt"},
    {u'E', u"weekday names are ddd or dddd"},
    {u'n', u"minutes are m (mm)"},
    {u'i', u"minutes are m (mm)"},
    {u'G', u"the hour is H (HH) or h (hh)"},
    {u'k', u"the hour is H (HH) or h (hh)"},
    {u'u', u"weekday names are ddd or dddd"},
};

// The letters that may stand alone as a whole pattern. They must match the cases of Standard in
// DatePattern, which turns each into a full pattern. A lone H isn't among them and has to be
// written %H.
constexpr std::u16string_view kStandard = u"dDfFgGmMoOrRstTuUyY";

const Letter* FindLetter(char16_t c) {
  for (const Letter& l : kLetters) {
    if (l.Char == c) return &l;
  }
  return nullptr;
}

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

struct Reading {
  std::vector<std::u16string> tokens;
  bool has_date = false;
  bool has_time = false;
  bool standard = false;
};

// Splits the pattern into tokens and notes what it shows. On false, problem holds the reason and
// out may be half filled, so the caller must drop it. Quotes and backslashes stay in their tokens:
// dd 'at' HH becomes dd, a space, 'at', a space and HH.
bool Tokenize(std::u16string_view text, Reading& out, std::u16string& problem) {
  // Stripping serves just to spot a blank pattern; otherwise spaces at either end stay part of it.
  if (NativeType::StripSpace(text).empty()) {
    problem = u"it is empty: try dd-MM-yyyy";
    return false;
  }
  if (text.size() == 1) {
    if (kStandard.find(text[0]) == std::u16string_view::npos) {
      problem = std::u16string(text) + u" isn't a date letter or a standard format such as o";
      return false;
    }
    out.tokens = {std::u16string(text)};
    out.standard = true;
    // The lone letter is judged by the pattern it stands for: t and T show just a time, d, D, m,
    // M, y and Y just a date, and the rest both. So g sets both flags and D sets has_date alone.
    out.has_date = text[0] != u't' && text[0] != u'T';
    out.has_time = std::u16string_view(u"dDmMyY").find(text[0]) == std::u16string_view::npos;
    return true;
  }
  bool last_literal = false;
  bool any_letter = false;
  for (std::size_t i = 0; i < text.size();) {
    const char16_t c = text[i];
    if (c == u'\'' || c == u'"') {
      // Looks for the same kind of quote, so a double quote inside single quotes is ordinary text.
      // The token keeps both of its quotes.
      const std::size_t close = text.find(c, i + 1);
      if (close == std::u16string_view::npos) {
        problem = u"its " + std::u16string(1, c) + u" isn't closed";
        return false;
      }
      out.tokens.emplace_back(text.substr(i, close - i + 1));
      last_literal = false;
      i = close + 1;
      continue;
    }
    // The % is dropped from the tokens and the letter after it is read on the next round, so %d
    // yields the single token d. Before anything else a % is plain text.
    if (c == u'%' && i + 1 < text.size() && FindLetter(text[i + 1])) {
      ++i;
      continue;
    }
    if (c == u'\\') {
      if (i + 1 >= text.size()) {
        problem = u"it ends with \\";
        return false;
      }
      out.tokens.emplace_back(text.substr(i, 2));
      last_literal = false;
      i += 2;
      continue;
    }
    if (const Letter* letter = FindLetter(c)) {
      std::size_t end = i;
      while (end < text.size() && text[end] == c) ++end;
      const std::u16string run(text.substr(i, end - i));
      // The limit has to be enforced here, since DatePattern takes longer runs without complaint.
      // A run of ddddd is refused with dddd given as the most allowed.
      if (run.size() > letter->Longest) {
        problem = run + u" is longer than " + std::u16string(1, c) + u" goes; use at most " +
                  std::u16string(letter->Longest, c);
        return false;
      }
      out.has_date = out.has_date || letter->Counts == 'd';
      out.has_time = out.has_time || letter->Counts == 't';
      any_letter = true;
      out.tokens.push_back(run);
      last_literal = false;
      i = end;
      continue;
    }
    // T and Z pass as plain text, so yyyy-MM-ddTHH:mm works without quotes. Letters outside ASCII
    // pass as well.
    if (IsAsciiLetter(c) && c != u'T' && c != u'Z') {
      std::u16string hint = u"put text in quotes: '" + std::u16string(1, c) + u"'";
      for (const Hint& h : kHints) {
        if (h.Char == c) hint = h.Text;
      }
      problem = std::u16string(1, c) + u" isn't a date letter: " + hint;
      return false;
    }
    // Neighbouring plain characters share a token, so dd, yyyy splits into dd, a comma with its
    // space, and yyyy. Quoted, escaped and letter tokens clear the flag so that nothing is glued
    // onto them.
    if (last_literal) {
      out.tokens.back() += c;
    } else {
      out.tokens.emplace_back(1, c);
      last_literal = true;
    }
    ++i;
  }
  // any_letter lets through a pattern such as zzz, which sets neither flag. Quoted text on its own
  // fails here.
  if (!out.has_date && !out.has_time && !any_letter) {
    problem = u"it has no date or time letters in it: try dd-MM-yyyy";
    return false;
  }
  return true;
}

const NativeText* Native(const Value& value) {
  return dynamic_cast<const NativeText*>(Values::Unwrap(value).Object());
}

// Gives null both for a value that isn't native text and for a part it doesn't have, so callers
// must test the kind of what they get.
Value PartOf(const Value& self, std::u16string_view name) {
  const NativeText* native = Native(self);
  const Value* part = native ? native->Part(name) : nullptr;
  return part ? *part : Value();
}

// One fixed date for examples. Its single-digit day, month, minute and second show whether a
// pattern pads, and its hour after noon tells H from h. The fraction counts in seven digits, so
// 1230000 shows as 123 under fff. The parts are constant and form a real date, which is why the
// result is used unchecked.
Value Sample(bool with_fraction) {
  DateParts parts;
  parts.Year = 2026, parts.Month = 3, parts.Day = 7, parts.Hour = 14, parts.Minute = 5,
  parts.Second = 9, parts.Fraction = with_fraction ? 1'230'000 : 0;
  return Value::Date(*DateTicks::FromParts(parts), DateKind::Unspecified);
}

// Builds a new list on each call, so a script doesn't get hold of the list stored in the value. A
// missing part gives an empty list.
Value Tokens(const Value& self) {
  const Value tokens = PartOf(self, u"tokens");
  std::vector<Value> copy;
  for (std::size_t i = 0, n = tokens.IsList() ? Values::ListCount(tokens) : 0; i < n; ++i) {
    copy.push_back(Values::ListAt(tokens, i));
  }
  return Value::Object(ListObject::Make(std::move(copy)));
}
Value HasDate(const Value& self) { return PartOf(self, u"has_date"); }
Value HasTime(const Value& self) { return PartOf(self, u"has_time"); }
Value ExampleField(const Value& self) {
  return Value::Text(DatePattern::Format(Sample(true), DateFormatType::HostPattern(self)));
}

Value FormatMethod(const Value& self, CallContext& context) {
  const Value* date = context.Argument(0, u"date");
  if (!date || !Values::Unwrap(*date).IsDate()) {
    throw WendrilException(
        u"->format() needs a date, but got " + Values::Describe(date ? *date : Value()) + u".",
        u"Type");
  }
  return Value::Text(DatePattern::Format(Values::Unwrap(*date), DateFormatType::HostPattern(self)));
}

Value ParseMethod(const Value& self, CallContext& context) {
  const Value* argument = context.Argument(0, u"text");
  const std::u16string text = argument ? Values::ToStr(*argument) : std::u16string();
  const std::u16string pattern = DateFormatType::HostPattern(self);
  // Spaces around the text are ignored when reading, but the error below quotes the text as it was
  // given.
  if (auto date = DatePattern::ReadExact(NativeType::StripSpace(text), pattern)) return *date;
  const NativeText* native = Native(self);
  throw WendrilException(u"'" + text + u"' isn't a date written " +
                             (native ? native->Text() : std::u16string()) + u", such as " +
                             DatePattern::Format(Sample(false), pattern) + u".",
                         u"Format");
}

}  // namespace

// Stores what Tokenize found as named parts. The standard part isn't declared as a field for
// scripts; HostPattern depends on it.
bool DateFormatType::Parse(std::u16string_view text, Value& result,
                           std::optional<std::u16string>& problem) const {
  Reading reading;
  std::u16string why;
  if (!Tokenize(text, reading, why)) {
    problem = std::move(why);
    return false;
  }
  std::vector<Value> tokens;
  for (auto& t : reading.tokens) tokens.push_back(Value::Text(t));
  result = NativeText::Make(u"date_format", std::u16string(text),
                            {{u"tokens", Value::Object(ListObject::Make(std::move(tokens)))},
                             {u"has_date", Value::Boolean(reading.has_date)},
                             {u"has_time", Value::Boolean(reading.has_time)},
                             {u"standard", Value::Boolean(reading.standard)}});
  return true;
}

// A standard letter is passed on as it stands, because DatePattern expands it. A value that isn't
// native text gives an empty pattern.
std::u16string DateFormatType::HostPattern(const Value& value) {
  const NativeText* native = Native(value);
  if (!native) return {};
  const std::u16string& text = native->Text();
  const Value standard = PartOf(value, u"standard");
  if (standard.IsBool() && standard.AsBool()) return text;
  if (text.size() == 1) return u"%" + text;
  return text;
}

void DateFormatType::DeclareMembers(NativeMembers& members) const {
  // This sample pattern sets both has_date and has_time, and its example field reads 07 Mar 2026,
  // 14:05.
  const std::u16string let =
      u"<let name=\"x\" type=\"date_format\" value=\"'dd MMM yyyy, HH:mm'\" />\n";
  members.Field(u"tokens", u"list", u"Its parts in order: ['dd', '-', 'MM', '-', 'yyyy'].", &Tokens)
      .Examples(u"date_format.tokens", let + u"<echo>{ $x.tokens }</echo>")
      .Field(u"has_date", u"bool", u"True when it shows a day, month, year or era.", &HasDate)
      .Examples(u"date_format.has_date", let + u"<echo>{ $x.has_date }</echo>")
      .Field(u"has_time", u"bool", u"True when it shows an hour, minute, second or AM/PM.",
             &HasTime)
      .Examples(u"date_format.has_time", let + u"<echo>{ $x.has_time }</echo>")
      .Field(u"example", u"string",
             u"A date written this way, to show what it looks like: 07-03-2026 for dd-MM-yyyy "
             u"(Saturday 7 March 2026, 14:05:09).",
             &ExampleField)
      .Examples(u"date_format.example", let + u"<echo>{ $x.example }</echo>")
      .Method(u"format", u"date: date", u"The date written this way: 07-03-2026.", u"string",
              &FormatMethod)
      .Examples(u"date_format->format",
                let + u"<echo>{ $x->format('2026-11-22T16:30:00'->to_date()) }</echo>")
      .Method(u"parse", u"text: string",
              u"Reads text written this way as a date: dd-MM-yyyy reads '07-03-2026'.", u"date",
              &ParseMethod)
      .Examples(u"date_format->parse",
                let + u"<echo>{ $x->parse('22 Nov 2026, 16:30')->format('yyyy-MM-dd') }</echo>");
}

}  // namespace Wendril::Core
