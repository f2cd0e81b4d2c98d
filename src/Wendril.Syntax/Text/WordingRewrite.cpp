#include "Wendril.Syntax/Text/WordingRewrite.h"

#include <charconv>
#include <cstdlib>
#include <memory>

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

// The patterns of the rewrite, compiled once for the process. A compiled
// RegexPattern is immutable; each use makes its own matcher.
struct Patterns {
  std::unique_ptr<RegexPattern> Placeholder;
  std::unique_ptr<RegexPattern> Kept;
  // Groups: 1 the slash of an end tag, 2 the name, 3 the attributes.
  std::unique_ptr<RegexPattern> Tag;
  // Group 1: the name, matched again by the end tag.
  std::unique_ptr<RegexPattern> Element;
  std::unique_ptr<RegexPattern> XmlNote;
  // Groups: 1 the name, 2 a double-quoted value, 3 a single-quoted value.
  std::unique_ptr<RegexPattern> Attribute;
  // Groups: 1 the name, 2 the value.
  std::unique_ptr<RegexPattern> Pair;
  // Groups: 1 the article, 2 the word, 3 the plural.
  std::unique_ptr<RegexPattern> Word;
  std::unique_ptr<RegexPattern> PlainValue;
  std::unique_ptr<RegexPattern> EmptyBlock;
};

std::unique_ptr<RegexPattern> Compile(const char16_t* source) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError where;
  std::unique_ptr<RegexPattern> pattern(
      RegexPattern::compile(UnicodeString(source), 0, where, status));
  // The patterns are constants of this file: a failure is a build fault.
  if (U_FAILURE(status)) std::abort();
  return pattern;
}

const Patterns& All() {
  static const Patterns patterns = [] {
    Patterns p;
    p.Placeholder = Compile(u"\\x{E000}([0-9]+)\\x{E001}");
    p.Kept = Compile(u"\\x{E000}k([0-9]+)\\x{E001}");
    p.Tag = Compile(
        u"<(/)?([A-Za-z\\x{E000}][\\w.:\\-\\x{E000}\\x{E001}]*)"
        u"((?:\\s+[\\w:\\-\\x{E000}\\x{E001}]+(?:=(?:\"[^\"]*\"|'[^']*'))?)*)"
        u"(?:\\s*\\.\\.\\.)?\\s*/?>");
    p.Element =
        Compile(u"<([A-Za-z][\\w.\\-]*)(?:\\s+[\\w:\\-]+=\"[^\"]*\")*\\s*>[^<>\\x{E000}]+</\\1>");
    p.XmlNote = Compile(u"\\s*\\(in (?:an )?XML\\b[^()]*\\)");
    p.Attribute = Compile(u"([\\w:\\-\\x{E000}\\x{E001}]+)(?:=(?:\"([^\"]*)\"|'([^']*)'))?");
    p.Pair =
        Compile(u"(?<![\\w\\x{E001}])([A-Za-z\\x{E000}][\\w\\-\\x{E000}\\x{E001}]*)=\"([^\"]*)\"");
    p.Word = Compile(u"\\b([Aa]n )?([Aa]ttribute|[Ee]lement)(s?)\\b");
    p.PlainValue = Compile(u"^[A-Za-z_][\\w.]*(\\(.*\\))?$");
    p.EmptyBlock = Compile(u"\\s*\\{\\s*\\}$");
    return p;
  }();
  return patterns;
}

// One match as the replacement callbacks see it.
class Match {
 public:
  Match(RegexMatcher& matcher, std::u16string_view text) : matcher_(matcher), text_(text) {}
  std::u16string_view Whole() const { return Group(0).value_or(std::u16string_view()); }
  // The text of a group, or nothing when it took no part in the match.
  std::optional<std::u16string_view> Group(int32_t group) const {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t start = matcher_.start(group, status);
    const int32_t end = matcher_.end(group, status);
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

UnicodeString Alias(std::u16string_view text) {
  return UnicodeString(false, text.data(), static_cast<int32_t>(text.size()));
}

template <typename Replace>
std::u16string ReplaceAll(const RegexPattern& pattern, std::u16string_view text,
                          Replace&& replace) {
  const UnicodeString input = Alias(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<RegexMatcher> matcher(pattern.matcher(input, status));
  if (U_FAILURE(status)) return std::u16string(text);
  std::u16string out;
  size_t last = 0;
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

bool Matches(const RegexPattern& pattern, std::u16string_view text) {
  const UnicodeString input = Alias(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<RegexMatcher> matcher(pattern.matcher(input, status));
  return U_SUCCESS(status) && matcher->find(status) && U_SUCCESS(status);
}

std::u16string_view Trim(std::u16string_view text) {
  size_t start = 0;
  size_t end = text.size();
  while (start < end && CharClass::IsWhiteSpace(text[start])) ++start;
  while (end > start && CharClass::IsWhiteSpace(text[end - 1])) --end;
  return text.substr(start, end - start);
}

std::u16string Decimal(size_t n) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  return std::u16string(digits, end);
}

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

std::optional<CodeConversion> Convert(const std::u16string& script) {
  const CodeConverter converter = Wording::GetCodeConverter();
  if (!converter) return std::nullopt;
  return converter(script);
}

std::vector<Attribute> ReadAttributes(std::u16string_view attrs,
                                      const std::vector<Wording::Value>& values) {
  std::vector<Attribute> out;
  ReplaceAll(*All().Attribute, attrs, [&](const Match& m) {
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
  if (text.find(kOpen) == std::u16string_view::npos) return std::u16string(text);
  return ReplaceAll(*All().Placeholder, text, [&](const Match& m) {
    const std::u16string_view digits = m.GroupOrEmpty(1);
    size_t index = 0;
    for (char16_t c : digits) index = index * 10 + static_cast<size_t>(c - u'0');
    if (digits.size() > 9 || index >= values.size()) return std::u16string();
    return ValueText(values[index], code_form);
  });
}

std::u16string ForCode(std::u16string_view text, const std::vector<Wording::Value>& values) {
  const Patterns& p = All();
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

  std::u16string out = ReplaceAll(*p.XmlNote, text, [](const Match&) { return std::u16string(); });
  out = ReplaceAll(*p.Element, out, [&](const Match& m) {
    const std::u16string filled = Fill(m.Whole(), values, true);
    if (auto code = WholeAsCode(filled)) return keep(std::move(*code));
    return std::u16string(m.Whole());
  });
  out = ReplaceAll(*p.Tag, out, [&](const Match& m) {
    const std::u16string name = Fill(m.GroupOrEmpty(2), values, true);
    return keep(TagAsCode(name, ReadAttributes(m.GroupOrEmpty(3), values)));
  });
  out = ReplaceAll(*p.Pair, out, [&](const Match& m) {
    return keep(Fill(m.GroupOrEmpty(1), values, true) + u": " +
                ValueAsCode(Fill(m.GroupOrEmpty(2), values, true)));
  });
  out = ReplaceAll(*p.Word, out, [&](const Match& m) {
    return WordAsCode(m.Whole(), m.Group(1).has_value(), m.GroupOrEmpty(2), m.GroupOrEmpty(3));
  });
  out = Fill(out, values, true);
  if (kept.empty()) return out;
  return ReplaceAll(*p.Kept, out, [&](const Match& m) {
    size_t index = 0;
    for (char16_t c : m.GroupOrEmpty(1)) index = index * 10 + static_cast<size_t>(c - u'0');
    return index < kept.size() ? kept[index] : std::u16string();
  });
}

std::u16string SnippetAsCode(std::u16string_view snippet) {
  if (auto code = WholeAsCode(snippet)) return std::move(*code);
  return ForCode(snippet, {});
}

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
    if (c == u'\r') continue;
    line += c == u'\n' ? u' ' : c;
  }
  return line;
}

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
  std::u16string line =
      ReplaceAll(*All().EmptyBlock, text, [](const Match&) { return std::u16string(); });
  if (line.find(u'<') != std::u16string::npos) return std::nullopt;
  return line;
}

std::u16string TagAsCode(std::u16string_view name, const std::vector<Attribute>& attributes) {
  std::u16string out(name);
  if (attributes.empty()) return out;
  bool all_bare = true;
  for (const auto& attribute : attributes) all_bare = all_bare && !attribute.second;
  if (all_bare) {
    for (const auto& attribute : attributes) out += u" " + attribute.first + u":";
    return out;
  }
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
  const bool plain = value == u"..." || value == u"\u2026" ||
                     std::u16string_view(u"$'(-@[{").find(first) != std::u16string_view::npos ||
                     CharClass::IsDigit(first) || value == u"true" || value == u"false" ||
                     value == u"null" || Matches(*All().PlainValue, value);
  if (plain) return std::u16string(value);
  std::u16string out = u"\"";
  for (char16_t c : value) {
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
