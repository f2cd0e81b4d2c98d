/*
 * Turns a message template written in XML vocabulary into the text of either script form. Fill
 * puts values in the place of numbered markers. ForCode first rewrites notes, elements, tags,
 * pairs and words in a fixed order, hiding most finished pieces behind markers of their own, then
 * fills what is left and puts the hidden pieces back. SnippetAsCode tries the installed converter
 * on the whole text through WholeAsCode and falls back to ForCode. The compiled patterns are the
 * state shared between calls; the converter is fetched anew at each use.
 */
#include "Wendril.Syntax/Text/WordingRewrite.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <mutex>

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/NumberFormat.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Syntax::WordingRewrite {

namespace {

using icu::RegexMatcher;
using icu::RegexPattern;
using icu::UnicodeString;

std::unique_ptr<RegexPattern> Compile(const char16_t* source) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError where;
  std::unique_ptr<RegexPattern> pattern(
      RegexPattern::compile(UnicodeString(source), 0, where, status));
  // The patterns are constants of this file: a failure is a build fault.
  if (U_FAILURE(status)) std::abort();
  return pattern;
}

// The patterns of the rewrite.
enum class Pattern {
  // Groups: 1 the slash of an end tag, 2 the name, 3 the attributes.
  Tag,
  // Group 1: the name, matched again by the end tag.
  Element,
  // A bracketed remark with the space before it, such as " (in XML)"; brackets nested inside it
  // stop the match.
  XmlNote,
  // Groups: 1 the name, 2 a double-quoted value, 3 a single-quoted value.
  Attribute,
  // Groups: 1 the name, 2 the value.
  Pair,
  // Groups: 1 the article, 2 the word, 3 the plural.
  Word,
  // A dotted name, with or without a bracketed tail: "Foo.Bar" or "f(1, 2)".
  PlainValue,
  // An empty pair of braces at the very end, with the space before it.
  EmptyBlock,
};
// EmptyBlock has to stay the last enumerator, since the size of both the source table and the
// compiled table comes from it.
constexpr std::size_t kPatterns = static_cast<std::size_t>(Pattern::EmptyBlock) + 1;

// Indexed by Pattern, so the order here must follow the enumerators. The characters E000 and E001
// are kOpen and kClose: names may contain them so that a placeholder can stand for a name or part
// of one. Element refuses kOpen in its content, which leaves an element with a placeholder between
// its tags to the Tag pattern.
constexpr std::array<const char16_t*, kPatterns> kPatternSources = {
    u"<(/)?([A-Za-z\\x{E000}][\\w.:\\-\\x{E000}\\x{E001}]*)"
    u"((?:\\s+[\\w:\\-\\x{E000}\\x{E001}]+(?:=(?:\"[^\"]*\"|'[^']*'))?)*)"
    u"(?:\\s*\\.\\.\\.)?\\s*/?>",
    u"<([A-Za-z][\\w.\\-]*)(?:\\s+[\\w:\\-]+=\"[^\"]*\")*\\s*>[^<>\\x{E000}]+</\\1>",
    u"\\s*\\(in (?:an )?XML\\b[^()]*\\)",
    u"([\\w:\\-\\x{E000}\\x{E001}]+)(?:=(?:\"([^\"]*)\"|'([^']*)'))?",
    u"(?<![\\w\\x{E001}])([A-Za-z\\x{E000}][\\w\\-\\x{E000}\\x{E001}]*)=\"([^\"]*)\"",
    u"\\b([Aa]n )?([Aa]ttribute|[Ee]lement)(s?)\\b",
    u"^[A-Za-z_][\\w.]*(\\(.*\\))?$",
    u"\\s*\\{\\s*\\}$",
};

// Each pattern is compiled once for the process, when it is first needed: most messages need
// none, and compiling them all costs more than checking a small script. A compiled
// RegexPattern is immutable; each use makes its own matcher.
const RegexPattern& Compiled(Pattern pattern) {
  // One flag for each pattern, so threads that need the same one wait for a single compile while
  // other patterns stay independent.
  static std::array<std::once_flag, kPatterns> once;
  static std::array<std::unique_ptr<RegexPattern>, kPatterns> compiled;
  const auto at = static_cast<std::size_t>(pattern);
  std::call_once(once[at], [at] { compiled[at] = Compile(kPatternSources[at]); });
  return *compiled[at];
}

// One match as the replacement callbacks see it.
class Match {
 public:
  // Holds a reference and a view, so it is good only while ReplaceAll runs. The text must be the
  // one the matcher searches, because the matcher's offsets, counted in UTF-16 units, index
  // straight into it.
  Match(RegexMatcher& matcher, std::u16string_view text) : matcher_(matcher), text_(text) {}
  std::u16string_view Whole() const { return Group(0).value_or(std::u16string_view()); }
  // The text of a group, or nothing when it took no part in the match.
  std::optional<std::u16string_view> Group(int32_t group) const {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t start = matcher_.start(group, status);
    const int32_t end = matcher_.end(group, status);
    // ICU gives a start of -1 for a group that took no part. That differs from an empty group: in
    // "<box>" group 1 is absent, while group 3 is present and empty.
    if (U_FAILURE(status) || start < 0) return std::nullopt;
    return text_.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
  }
  std::u16string_view GroupOrEmpty(int32_t group) const {
    return Group(group).value_or(std::u16string_view());
  }

 private:
  RegexMatcher& matcher_;
  std::u16string_view text_;
};

// Wraps the text without copying it, so the characters must outlive the result. The false says
// that they need not end in a null character.
UnicodeString Alias(std::u16string_view text) {
  return UnicodeString(false, text.data(), static_cast<int32_t>(text.size()));
}

// Copies the text between matches and puts the callback's answer in place of each match; an answer
// is not searched again. When the matcher can't be made the text comes back unchanged, and when a
// search fails midway the rest is copied as it stands.
template <typename Replace>
std::u16string ReplaceAll(const RegexPattern& pattern, std::u16string_view text,
                          Replace&& replace) {
  // Needs a name of its own: the matcher keeps a reference to its input, so a temporary would be
  // gone before the first find.
  const UnicodeString input = Alias(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<RegexMatcher> matcher(pattern.matcher(input, status));
  if (U_FAILURE(status)) return std::u16string(text);
  std::u16string out;
  size_t last = 0;
  // Made once, since it reads whatever match the matcher is on at the time.
  const Match match(*matcher, text);
  while (matcher->find(status) && U_SUCCESS(status)) {
    const auto start = static_cast<size_t>(matcher->start(status));
    const auto end = static_cast<size_t>(matcher->end(status));
    out.append(text.substr(last, start - last));
    out += replace(match);
    last = end;
  }
  out.append(text.substr(last));
  return out;
}

// Every marker (kOpen, the prefix, one or more ASCII digits, kClose) replaced by what `replace`
// gives for its digits, found as a search for that pattern finds them. The markers are this
// file's own, read by hand: a message with no other piece to rewrite compiles no pattern.
template <typename Replace>
std::u16string ReplaceMarkers(std::u16string_view text, std::u16string_view prefix,
                              Replace&& replace) {
  std::u16string out;
  size_t last = 0;
  for (size_t at = text.find(kOpen); at != std::u16string_view::npos;
       at = text.find(kOpen, at + 1)) {
    const size_t digits = at + 1 + prefix.size();
    // The prefix tells the two kinds of marker apart. With an empty prefix, a kept piece's marker
    // has "k" where a digit must stand, so Fill passes over it.
    if (text.substr(at + 1, prefix.size()) != prefix) continue;
    size_t end = digits;
    while (end < text.size() && text[end] >= u'0' && text[end] <= u'9') ++end;
    // No digits, or no kClose right after them, means this is not a marker. Nothing is copied yet,
    // so the characters stay in the output as ordinary text.
    if (end == digits || end == text.size() || text[end] != kClose) continue;
    out.append(text.substr(last, at - last));
    out += replace(text.substr(digits, end - digits));
    last = end + 1;
    at = end;
  }
  out.append(text.substr(last));
  return out;
}

// Finds a match anywhere in the text; a pattern that must cover all of it needs its own anchors,
// as PlainValue has. An ICU failure reads as no match.
bool Matches(const RegexPattern& pattern, std::u16string_view text) {
  const UnicodeString input = Alias(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<RegexMatcher> matcher(pattern.matcher(input, status));
  return U_SUCCESS(status) && matcher->find(status) && U_SUCCESS(status);
}

bool Has(std::u16string_view text, std::u16string_view piece) {
  return text.find(piece) != std::u16string_view::npos;
}

std::u16string_view Trim(std::u16string_view text) {
  size_t start = 0;
  size_t end = text.size();
  while (start < end && CharClass::IsWhiteSpace(text[start])) ++start;
  while (end > start && CharClass::IsWhiteSpace(text[end - 1])) --end;
  return text.substr(start, end - start);
}

// The buffer has room for the 20 digits of the largest 64-bit value. The digits are ASCII, so
// widening them one by one gives valid UTF-16.
std::u16string Decimal(size_t n) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  return std::u16string(digits, end);
}

// The form matters only for a nested wording, which is rendered in the same form as the message
// around it. An unset value, a null object and an object without a text form all give empty text.
std::u16string ValueText(const Wording::Value& value, bool code_form) {
  struct Visitor {
    bool code_form;
    std::u16string operator()(std::monostate) const { return {}; }
    std::u16string operator()(const std::u16string& text) const { return text; }
    std::u16string operator()(const Wording& wording) const { return wording.For(code_form); }
    std::u16string operator()(int64_t number) const { return NumberFormat::Integer(number, u""); }
    std::u16string operator()(double number) const { return NumberFormat::Shortest(number); }
    std::u16string operator()(char16_t c) const { return std::u16string(1, c); }
    std::u16string operator()(const std::shared_ptr<const WordingObject>& object) const {
      if (!object) return {};
      return object->TextForm().value_or(std::u16string());
    }
  };
  return std::visit(Visitor{code_form}, value);
}

// Nothing means that no converter is installed or that it gave no result; the callers then use
// their own fallback.
std::optional<CodeConversion> Convert(const std::u16string& script) {
  const CodeConverter converter = Wording::GetCodeConverter();
  if (!converter) return std::nullopt;
  return converter(script);
}

// Uses ReplaceAll just to visit the matches and throws its text away. A bare name gets no value,
// while name="" gets an empty one, and TagAsCode treats the two differently. Placeholders in names
// and values are filled here, in the code form.
std::vector<Attribute> ReadAttributes(std::u16string_view attrs,
                                      const std::vector<Wording::Value>& values) {
  std::vector<Attribute> out;
  ReplaceAll(Compiled(Pattern::Attribute), attrs, [&](const Match& m) {
    std::optional<std::u16string> value;
    if (auto dq = m.Group(2)) {
      value = Fill(*dq, values, true);
    } else if (auto sq = m.Group(3)) {
      value = Fill(*sq, values, true);
    }
    out.emplace_back(Fill(m.GroupOrEmpty(1), values, true), std::move(value));
    return std::u16string();
  });
  return out;
}

}  // namespace

std::u16string Fill(std::u16string_view text, const std::vector<Wording::Value>& values,
                    bool code_form) {
  return ReplaceMarkers(text, u"", [&](std::u16string_view digits) {
    size_t index = 0;
    for (char16_t c : digits) index = index * 10 + static_cast<size_t>(c - u'0');
    // Nine digits always fit in the index; a longer run may have wrapped round, so it is dropped
    // whatever it came to. A number past the end also gives empty text: with two values, marker 1
    // is the last that shows anything.
    if (digits.size() > 9 || index >= values.size()) return std::u16string();
    return ValueText(values[index], code_form);
  });
}

// The order of the steps matters. Whole elements go before tags, which would otherwise take their
// opening tags apart, and tags go before pairs, so that attributes inside a tag are not read as
// loose pairs. Words are rewritten before the last Fill, so that "element" inside a value stays as
// given.
std::u16string ForCode(std::u16string_view text, const std::vector<Wording::Value>& values) {
  std::vector<std::u16string> kept;
  // A kept piece is hidden from the later steps behind a marker.
  auto keep = [&kept](std::u16string piece) {
    std::u16string marker(1, kOpen);
    marker += u'k';
    marker += Decimal(kept.size());
    marker += kClose;
    kept.push_back(std::move(piece));
    return marker;
  };

  // Each step's pattern needs a piece of text that most messages lack ("XML", "<", '="', the
  // words); a step whose piece is not in the text as it stands then cannot match, and is passed
  // over instead of run through a matcher (and the patterns are compiled only once one is
  // needed): a message costs a scan of its text, not five searches.
  std::u16string out(text);
  if (Has(out, u"XML")) {
    out =
        ReplaceAll(Compiled(Pattern::XmlNote), out, [](const Match&) { return std::u16string(); });
  }
  if (Has(out, u"<")) {
    out = ReplaceAll(Compiled(Pattern::Element), out, [&](const Match& m) {
      // The converter needs real text, so the placeholders are filled first. If it gives nothing,
      // the match goes back unfilled and the tag step handles its two tags separately.
      const std::u16string filled = Fill(m.Whole(), values, true);
      if (auto code = WholeAsCode(filled)) return keep(std::move(*code));
      return std::u16string(m.Whole());
    });
  }
  if (Has(out, u"<")) {
    // The slash is not looked at: "<say>" and "</say>" both become "say".
    out = ReplaceAll(Compiled(Pattern::Tag), out, [&](const Match& m) {
      const std::u16string name = Fill(m.GroupOrEmpty(2), values, true);
      return keep(TagAsCode(name, ReadAttributes(m.GroupOrEmpty(3), values)));
    });
  }
  if (Has(out, u"=\"")) {
    // For example, color="red" becomes color: red, and text="two words" becomes text: "two words".
    out = ReplaceAll(Compiled(Pattern::Pair), out, [&](const Match& m) {
      return keep(Fill(m.GroupOrEmpty(1), values, true) + u": " +
                  ValueAsCode(Fill(m.GroupOrEmpty(2), values, true)));
    });
  }
  if (Has(out, u"ttribute") || Has(out, u"lement")) {
    out = ReplaceAll(Compiled(Pattern::Word), out, [&](const Match& m) {
      return WordAsCode(m.Whole(), m.Group(1).has_value(), m.GroupOrEmpty(2), m.GroupOrEmpty(3));
    });
  }
  // Fills the placeholders outside the kept pieces, whose own were filled before they were hidden.
  out = Fill(out, values, true);
  if (kept.empty()) return out;
  return ReplaceMarkers(out, u"k", [&](std::u16string_view digits) {
    size_t index = 0;
    for (char16_t c : digits) index = index * 10 + static_cast<size_t>(c - u'0');
    return index < kept.size() ? kept[index] : std::u16string();
  });
}

// The fallback has no values to give, so a numbered marker in the snippet would turn into empty
// text there.
std::u16string SnippetAsCode(std::u16string_view snippet) {
  if (auto code = WholeAsCode(snippet)) return std::move(*code);
  return ForCode(snippet, {});
}

// Accepts a conversion that warned, which Converted does not. A "<" in the result means that some
// of it is still XML, so the whole is refused and the caller rewrites it piece by piece.
std::optional<std::u16string> WholeAsCode(std::u16string_view xml) {
  std::u16string script = u"<wendril>";
  script += xml;
  script += u"</wendril>";
  const auto result = Convert(script);
  if (!result || !result->Text) return std::nullopt;
  const std::u16string_view text = Trim(*result->Text);
  if (text.empty() || text.find(u'<') != std::u16string_view::npos) return std::nullopt;
  std::u16string line;
  line.reserve(text.size());
  for (char16_t c : text) {
    // "a\r\nb" becomes "a b"; indentation after the break is kept.
    if (c == u'\r') continue;
    line += c == u'\n' ? u' ' : c;
  }
  return line;
}

// Builds a self-closing element and has it converted. It gives up on an attribute without a value,
// a warning, a result of more than one line, or a "<" left in the result.
std::optional<std::u16string> Converted(std::u16string_view name,
                                        const std::vector<Attribute>& attributes) {
  std::u16string script = u"<wendril><";
  script += name;
  for (const auto& [attribute, value] : attributes) {
    if (!value) return std::nullopt;
    script += u' ';
    script += attribute;
    script += u"=\"";
    // "&" first, so the entities written next are not escaped again.
    for (char16_t c : *value) {
      // The value a&"b" is written as a&amp;&quot;b&quot;. A ">" may stand as it is in an
      // attribute value.
      switch (c) {
        case u'&':
          script += u"&amp;";
          break;
        case u'<':
          script += u"&lt;";
          break;
        case u'"':
          script += u"&quot;";
          break;
        default:
          script += c;
      }
    }
    script += u'"';
  }
  script += u" /></wendril>";
  const auto result = Convert(script);
  if (!result || !result->Text || result->HasWarnings) return std::nullopt;
  const std::u16string_view text = Trim(*result->Text);
  if (text.empty() || text.find(u'\n') != std::u16string_view::npos) return std::nullopt;
  // Drops the braces of an empty body: "box size: 2 { }" becomes "box size: 2".
  std::u16string line = ReplaceAll(Compiled(Pattern::EmptyBlock), text,
                                   [](const Match&) { return std::u16string(); });
  if (line.find(u'<') != std::u16string::npos) return std::nullopt;
  return line;
}

// Without attributes this is just the name. If all of them are bare, they follow it with colons,
// as in "box a: b:". Otherwise the converter is tried first.
std::u16string TagAsCode(std::u16string_view name, const std::vector<Attribute>& attributes) {
  std::u16string out(name);
  if (attributes.empty()) return out;
  bool all_bare = true;
  for (const auto& attribute : attributes) all_bare = all_bare && !attribute.second;
  if (all_bare) {
    for (const auto& attribute : attributes) out += u" " + attribute.first + u":";
    return out;
  }
  // A mix of bare and valued attributes gets nothing here, so it ends in the list below: a="1" and
  // a bare b on box give "box a: 1, b:".
  if (auto code = Converted(name, attributes)) return std::move(*code);
  out += u' ';
  bool first = true;
  for (const auto& [attribute, value] : attributes) {
    if (!first) out += u", ";
    first = false;
    out += attribute;
    out += u':';
    if (value) out += u" " + ValueAsCode(*value);
  }
  return out;
}

std::u16string ValueAsCode(std::u16string_view text) {
  const std::u16string_view value = Trim(text);
  if (value.empty()) return u"\"\"";
  const char16_t first = value.front();
  // The pattern comes last so that the cheaper tests can settle the matter first; true, false and
  // null would match it too.
  const bool plain = value == u"..." || value == u"\u2026" ||
                     std::u16string_view(u"$'(-@[{").find(first) != std::u16string_view::npos ||
                     CharClass::IsDigit(first) || value == u"true" || value == u"false" ||
                     value == u"null" || Matches(Compiled(Pattern::PlainValue), value);
  if (plain) return std::u16string(value);
  std::u16string out = u"\"";
  for (char16_t c : value) {
    // Inside the quotes a backslash and a quote each get a backslash: say "hi" becomes "say
    // \"hi\"".
    if (c == u'\\') {
      out += u"\\\\";
    } else if (c == u'"') {
      out += u"\\\"";
    } else {
      out += c;
    }
  }
  out += u'"';
  return out;
}

// The article is chosen anew, as the new word may need another: "an element" gives "a statement",
// "an attribute" gives "an argument". The capital follows the first letter of the whole match, so
// "An element" gives "A statement" and "Elements" gives "Statements".
std::u16string WordAsCode(std::u16string_view match, bool has_article, std::u16string_view word,
                          std::u16string_view plural) {
  const bool argument = !word.empty() && (word.front() == u'a' || word.front() == u'A');
  std::u16string out;
  if (has_article) out = argument ? u"an " : u"a ";
  out += argument ? u"argument" : u"statement";
  out += plural;
  if (!match.empty() && CharClass::IsUpper(match.front())) {
    out[0] = static_cast<char16_t>(TextCase::UpperOf(out[0]));
  }
  return out;
}

}  // namespace Wendril::Syntax::WordingRewrite
