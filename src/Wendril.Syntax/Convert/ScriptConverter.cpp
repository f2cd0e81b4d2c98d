#include "Wendril.Syntax/Convert/ScriptConverter.h"

#include <algorithm>
#include <memory>

#include "Wendril.Syntax/Convert/CodeWriter.h"
#include "Wendril.Syntax/Convert/ConvertText.h"
#include "Wendril.Syntax/Convert/XmlWriter.h"
#include "Wendril.Syntax/Expressions/ParameterList.h"
#include "Wendril.Syntax/Expressions/TemplateParser.h"
#include "Wendril.Syntax/Grammar/StringBlock.h"
#include "Wendril.Syntax/Markup/MarkupDocument.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Markup/MarkupParser.h"
#include "Wendril.Syntax/Metadata/CodeArguments.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/FlagText.h"
#include "Wendril.Syntax/Text/Quotes.h"
#include "Wendril.Syntax/Text/SourceText.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/TopLevel.h"
#include "Wendril.Syntax/Text/Trimming.h"
#include "Wendril.Syntax/Text/Wording.h"

namespace Wendril::Syntax {

namespace {

using namespace ConvertText;

using Trimming::Trim;

std::u16string_view Normalised(std::u16string_view name) {
  name = Trim(name);
  while (!name.empty() && name.front() == u'$') name.remove_prefix(1);
  return name;
}

size_t Indentation(std::u16string_view line) {
  size_t n = 0;
  while (n < line.size() && CharClass::IsWhiteSpace(line[n])) ++n;
  return n;
}

bool IsWordChar(char16_t c) { return CharClass::IsIdentifierChar(c); }

// "^[A-Za-z_]\w*\??(\s*:\s*[A-Za-z_][\w.]*(\[\])?\??)?(\s*=\s*\S.*)?$": each
// part is read greedily; no part can give back what it read and still let a
// later part match, so no backtracking is needed.
bool IsFieldLine(std::u16string_view s) {
  size_t i = 0;
  auto ascii_start = [&](size_t k) {
    return k < s.size() && (CharClass::IsAsciiLetter(s[k]) || s[k] == u'_');
  };
  auto skip_space = [&] {
    while (i < s.size() && CharClass::IsWhiteSpace(s[i])) ++i;
  };
  if (!ascii_start(i)) return false;
  ++i;
  while (i < s.size() && IsWordChar(s[i])) ++i;
  if (i < s.size() && s[i] == u'?') ++i;
  size_t save = i;
  skip_space();
  if (i < s.size() && s[i] == u':') {
    ++i;
    skip_space();
    if (!ascii_start(i)) return false;
    ++i;
    while (i < s.size() && (IsWordChar(s[i]) || s[i] == u'.')) ++i;
    if (i + 1 < s.size() && s[i] == u'[' && s[i + 1] == u']') i += 2;
    if (i < s.size() && s[i] == u'?') ++i;
    save = i;
  } else {
    i = save;
  }
  skip_space();
  if (i < s.size() && s[i] == u'=') {
    ++i;
    skip_space();
    return i < s.size();
  }
  i = save;
  return i == s.size();
}

}  // namespace

void ScriptConverter::Scopes::Pop() {
  // The file's set stays: every Push is matched by a Pop.
  if (sets_.size() > 1) sets_.pop_back();
}

void ScriptConverter::Scopes::Declare(std::optional<std::u16string_view> name) {
  if (!name || name->empty()) return;
  const std::u16string_view bare = Normalised(*name);
  auto& set = sets_.back();
  if (std::find(set.begin(), set.end(), bare) == set.end()) set.emplace_back(bare);
}

bool ScriptConverter::Scopes::IsVisible(std::u16string_view name) const {
  const std::u16string_view bare = Normalised(name);
  for (const auto& set : sets_) {
    if (std::find(set.begin(), set.end(), bare) != set.end()) return true;
  }
  return false;
}

bool ScriptConverter::Scopes::IsInOuterScope(std::u16string_view name) const {
  const std::u16string_view bare = Normalised(name);
  for (size_t i = 0; i + 1 < sets_.size(); ++i) {
    if (std::find(sets_[i].begin(), sets_[i].end(), bare) != sets_[i].end()) return true;
  }
  return false;
}

ConversionResult ScriptConverter::ToCode(const MarkupDocument& document, PathMap path_map,
                                         NameListTest name_lists,
                                         std::optional<ElementLookup> elements) {
  if (!elements) elements = Elements();
  if (!path_map) path_map = [](std::u16string_view path) { return std::u16string(path); };
  if (!name_lists) name_lists = NameListFrom(elements);
  CodeWriter writer(std::move(path_map), std::move(name_lists), std::move(elements));
  writer.WriteDocument(document);
  return std::move(writer.Result);
}

ConversionResult ScriptConverter::ToXml(MarkupDocument& document, PathMap path_map,
                                        NameListTest name_lists,
                                        std::optional<ElementLookup> elements) {
  if (!elements) elements = Elements();
  if (!path_map) path_map = [](std::u16string_view path) { return std::u16string(path); };
  if (!name_lists) name_lists = NameListFrom(elements);
  if (elements && *elements) CodeArguments::Normalise(document, *elements);
  XmlWriter writer(std::move(path_map), std::move(name_lists), std::move(elements));
  writer.WriteDocument(document);
  return std::move(writer.Result);
}

std::optional<CodeConversion> ScriptConverter::ForWording(std::u16string_view xml_script) {
  auto source = std::make_shared<const SourceText>(std::u16string(xml_script));
  const MarkupDocument document = MarkupParser::Parse(source, DocumentKind::Script, true);
  if (!document.Diagnostics.empty()) return std::nullopt;
  ConversionResult result = ScriptConverter::ToCode(document);
  return CodeConversion{std::move(result.Text), !result.Warnings.empty()};
}

void ScriptConverter::Install() { Wording::SetCodeConverter(&ScriptConverter::ForWording); }

std::u16string ScriptConverter::ConvertedPath(std::optional<std::u16string_view> path) {
  if (!path) return u".wendril";
  std::u16string out(*path);
  if (TextCase::EndsWithIgnoringCase(out, u".wendril")) {
    out.replace(out.size() - 8, 8, u".wd.xml");
  } else if (TextCase::EndsWithIgnoringCase(out, u".wd.xml")) {
    out.replace(out.size() - 7, 7, u".wendril");
  } else {
    out += u".wendril";
  }
  return out;
}

bool ScriptConverter::IsCodeFile(std::u16string_view path) {
  return TextCase::EndsWithIgnoringCase(path, u".wendril");
}

bool ScriptConverter::CanSingleQuote(std::u16string_view text) {
  if (text.find_first_of(u"'${}\n\r") != std::u16string_view::npos) return false;
  return text.empty() || text.back() != u'\\';
}

std::u16string ScriptConverter::Quote(std::u16string_view text) {
  if (!CanSingleQuote(text)) return DoubleQuote(text);
  std::u16string out = u"'";
  out += text;
  out += u'\'';
  return out;
}

std::u16string ScriptConverter::DoubleQuote(std::u16string_view text) {
  std::u16string out = u"\"";
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'"') {
      out += u"\\\"";
    } else if (c == u'\\' &&
               (i + 1 == text.size() || text[i + 1] == u'"' || text[i + 1] == u'\\')) {
      out += u"\\\\";
    } else {
      out += c;
    }
  }
  out += u'"';
  return out;
}

std::optional<std::u16string> ScriptConverter::TextOf(const MarkupElement& element) {
  std::u16string text;
  bool has_text = false;
  for (const auto& child : element.Children) {
    if (child->IsElement()) return std::nullopt;
    if (const MarkupText* t = AsText(child.get())) {
      has_text = true;
      text += t->Text.Value();
    }
  }
  if (!has_text) return std::nullopt;
  return text;
}

std::optional<std::u16string> ScriptConverter::TrimLayout(std::optional<std::u16string_view> text) {
  if (!text) return std::nullopt;
  const std::u16string_view s = *text;
  size_t i = 0;
  while (i < s.size() && CharClass::IsWhiteSpace(s[i])) ++i;
  const size_t start = s.substr(0, i).find(u'\n') != std::u16string_view::npos ? i : 0;
  size_t a = s.size();
  while (a > start && CharClass::IsWhiteSpace(s[a - 1])) --a;
  const size_t end = s.substr(a).find(u'\n') != std::u16string_view::npos ? a : s.size();
  if (end <= start) return std::u16string();
  return std::u16string(s.substr(start, end - start));
}

std::vector<bool> ScriptConverter::StartsInsideString(std::u16string_view text) {
  size_t line_count = 1;
  for (char16_t c : text) line_count += c == u'\n';
  std::vector<bool> marked(line_count, false);
  size_t line = 0;
  const auto length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < length) {
    const char16_t c = text[i];
    if (c == u'`') {
      if (auto block = StringBlock::Read(text, i); block && block->End > i) {
        for (int32_t k = i; k < block->End && k < length; ++k) line += text[k] == u'\n';
        i = block->End;
        continue;
      }
    } else if (c == u'"' || c == u'\'') {
      const int32_t close = Quotes::Close(text, i);
      if (close > i) {
        for (int32_t k = i + 1; k < close; ++k) {
          if (text[k] == u'\n') {
            ++line;
            if (line < marked.size()) marked[line] = true;
          }
        }
        i = close + 1;
        continue;
      }
    } else if (c == u'\n') {
      ++line;
    }
    ++i;
  }
  return marked;
}

std::u16string ScriptConverter::Reindent(std::u16string_view text, std::u16string_view pad) {
  const std::u16string joined = WithoutCarriageReturns(text);
  const std::vector<std::u16string_view> lines = SplitLines(joined);
  if (lines.size() == 1) return std::u16string(text);
  const std::vector<bool> inside = StartsInsideString(joined);
  size_t base = std::u16string_view::npos;
  for (size_t k = 1; k < lines.size(); ++k) {
    if (Trimming::IsWhiteSpaceOnly(lines[k]) || inside[k]) continue;
    base = std::min(base, Indentation(lines[k]));
  }
  if (base == std::u16string_view::npos) base = 0;
  const std::u16string_view first = Trimming::TrimEnd(lines[0]);
  std::u16string continuation(pad);
  if (!first.empty() && first.back() != u'[' && first.back() != u'{' && first.back() != u'(') {
    continuation += u"  ";
  }
  std::u16string out(lines[0]);
  for (size_t k = 1; k < lines.size(); ++k) {
    out += u'\n';
    const std::u16string_view line = lines[k];
    if (inside[k]) {
      out += line;
    } else if (Trimming::IsWhiteSpaceOnly(line)) {
      // A blank line carries no indentation.
    } else {
      out += continuation;
      out += line.substr(std::min(base, Indentation(line)));
    }
  }
  return out;
}

std::vector<std::u16string> ScriptConverter::DedentAll(std::u16string_view text) {
  const std::u16string joined = WithoutCarriageReturns(text);
  std::vector<std::u16string_view> lines = SplitLines(joined);
  for (auto& line : lines) line = Trimming::TrimEnd(line);
  size_t first = 0;
  size_t last = lines.size();
  while (first < last && lines[first].empty()) ++first;
  while (last > first && lines[last - 1].empty()) --last;
  size_t indent = std::u16string_view::npos;
  for (size_t k = first; k < last; ++k) {
    if (!lines[k].empty()) indent = std::min(indent, Indentation(lines[k]));
  }
  if (indent == std::u16string_view::npos) indent = 0;
  std::vector<std::u16string> out;
  for (size_t k = first; k < last; ++k) {
    const std::u16string_view line = lines[k];
    out.emplace_back(line.size() >= indent ? line.substr(indent) : line);
  }
  return out;
}

std::vector<std::u16string> ScriptConverter::ParameterNames(
    std::optional<std::u16string_view> text) {
  std::vector<std::u16string> names;
  if (!text || Trimming::IsWhiteSpaceOnly(*text)) return names;
  for (const ParameterEntry& entry : ParameterList::Read(*text)) {
    std::u16string_view name = Normalised(entry.Name);
    name = Trim(name.substr(0, name.find(u' ')));
    while (!name.empty() && name.front() == u'.') name.remove_prefix(1);
    names.emplace_back(name);
  }
  return names;
}

std::optional<std::vector<std::u16string>> ScriptConverter::FieldsAsLines(
    std::optional<std::u16string_view> text) {
  if (!text || Trimming::IsWhiteSpaceOnly(*text)) return std::nullopt;
  // A stray closing bracket leaves the list unbalanced rather than ignored.
  constexpr TopLevel::Rules kRules{.NeverBelowZero = false};
  if (!TopLevel::Balanced(*text, kRules)) return std::nullopt;
  std::vector<std::u16string> parts;
  for (const TopLevel::Part& part : TopLevel::Parts(*text, u',', kRules)) {
    parts.emplace_back(Trim(part.Text));
  }
  for (const auto& part : parts) {
    if (part.empty() || part.find(u'\n') != std::u16string::npos || !IsFieldLine(part)) {
      return std::nullopt;
    }
  }
  return parts;
}

std::optional<std::u16string> ScriptConverter::EchoedValue(
    std::optional<std::u16string_view> text) {
  if (!text || Trimming::IsWhiteSpaceOnly(*text) ||
      text->find(u'\n') != std::u16string_view::npos) {
    return std::nullopt;
  }
  const std::u16string_view s = *text;
  const Template parsed = TemplateParser::Parse(s, true, TextLiterals::Interpolate);
  const TemplateSegment* only = nullptr;
  for (const TemplateSegment& segment : parsed.Segments) {
    if (segment.Kind == TemplateSegmentKind::Literal && Trimming::IsWhiteSpaceOnly(segment.Text)) {
      continue;
    }
    if (only) return std::nullopt;
    only = &segment;
  }
  if (!only || !only->Expression.Errors.empty()) return std::nullopt;
  const TextSpan span = only->Span;
  if (span.Start < 0 || span.Start + span.Length > static_cast<int32_t>(s.size())) {
    return std::nullopt;
  }
  std::u16string_view source = s.substr(span.Start, span.Length);
  if (only->Kind == TemplateSegmentKind::Interpolation) {
    if (source.size() < 2 || source.front() != u'{' || source.back() != u'}') return std::nullopt;
    source = source.substr(1, source.size() - 2);
  } else if (only->Kind != TemplateSegmentKind::BareReference) {
    return std::nullopt;
  }
  source = Trim(source);
  if (source.empty()) return std::nullopt;
  return std::u16string(source);
}

bool ScriptConverter::IsYes(std::optional<std::u16string_view> text) {
  return FlagText::Read(text) == std::optional<bool>(true);
}

}  // namespace Wendril::Syntax
