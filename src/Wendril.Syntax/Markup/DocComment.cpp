/*
 * Turns the text of a documentation comment into a structured DocComment, renders one as Markdown,
 * and finds the symbol names that comments mention. Parse walks the dedented lines with one open
 * section at a time: text before the first tag is the summary, and a tag line closes the previous
 * section and opens its own. Mentions shares the tag recognition with Parse, and MentionsIn
 * applies it to the comments of a whole source file, shifting positions to file offsets.
 * ToMarkdown builds blocks from a parsed comment and passes their prose through Linked, which asks
 * the caller's linker for targets and leaves names without one as they are.
 */
#include "Wendril.Syntax/Markup/DocComment.h"

#include <algorithm>

#include "Wendril.Syntax/Markup/TextBits.h"
#include "Wendril.Syntax/Text/MarkdownFence.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/UnitScan.h"

namespace Wendril::Syntax {

using namespace TextBits;

namespace {

// The section that Parse is collecting lines for. None holds only until the first tag; from then
// on a tag's section stays open until the next tag or the end of the text.
enum class Section {
  None,
  Param,
  Throws,
  Returns,
  Deprecated,
  See,
  Llm,
  Prefer,
  Avoid,
  Pitfall,
  Example,
  Public,
  Agent
};

// Expects a canonical name, so aliases must be resolved first. "agent" is the one table name
// without a test of its own and falls through to the last line; a tag added to the table needs a
// branch here, or it would be read as @agent.
Section SectionOf(std::u16string_view canonical) {
  if (canonical == u"param") return Section::Param;
  if (canonical == u"throws") return Section::Throws;
  if (canonical == u"returns") return Section::Returns;
  if (canonical == u"deprecated") return Section::Deprecated;
  if (canonical == u"see") return Section::See;
  if (canonical == u"llm") return Section::Llm;
  if (canonical == u"prefer") return Section::Prefer;
  if (canonical == u"avoid") return Section::Avoid;
  if (canonical == u"pitfall") return Section::Pitfall;
  if (canonical == u"example") return Section::Example;
  if (canonical == u"public") return Section::Public;
  return Section::Agent;
}

// The tag word at the start of a line (after white space): its table entry and
// where the word ends, when a known tag followed by white space or the end stands there.
const DocTag* TagAt(std::u16string_view line, size_t& word_end) {
  size_t i = 0;
  while (i < line.size() && IsSpace(line[i])) ++i;
  if (i >= line.size() || line[i] != u'@') return nullptr;
  std::u16string_view rest = line.substr(i + 1);
  for (std::u16string_view name : DocComment::TagNamesByLength()) {
    // The name must be followed by white space or the end, so "@returned" matches neither
    // "returns" nor "return". For "  @param x" the word ends at 2 + 1 + 5 = 8. The comparison is
    // case-sensitive.
    if (rest.size() < name.size() || rest.substr(0, name.size()) != name) continue;
    if (rest.size() > name.size() && !IsSpace(rest[name.size()])) continue;
    word_end = i + 1 + name.size();
    return DocComment::FindTag(name);
  }
  return nullptr;
}

// The view points into the static tag table, so it stays valid after the call.
std::u16string_view Canonical(const DocTag& tag) {
  return tag.AliasOf ? std::u16string_view(*tag.AliasOf) : std::u16string_view(tag.Name);
}

// MentionPattern at `at`: "@" not preceded by a word character, "@", ".", "$"
// or "-", a name, optionally "." and a member.
bool MentionAt(std::u16string_view s, size_t at, DocMention& out, size_t& end) {
  if (at >= s.size() || s[at] != u'@') return false;
  if (at > 0) {
    char16_t p = s[at - 1];
    // Keeps the host part of an address such as "me@host" from being taken for a mention.
    if (IsWordChar(p) || p == u'@' || p == u'.' || p == u'$' || p == u'-') return false;
  }
  size_t i = at + 1;
  if (i >= s.size() || !IsAsciiNameStart(s[i])) return false;
  size_t name_start = i;
  while (i < s.size() && IsWordChar(s[i])) ++i;
  out = DocMention{};
  out.Start = static_cast<int32_t>(name_start);
  out.Name = std::u16string(s.substr(name_start, i - name_start));
  // The dot is taken only when a name follows, so in "ask @foo." it stays with the sentence.
  // "@foo.bar" gives Start 1, MemberStart 5 and end 8: both starts point at the names, not at the
  // "@" or the dot.
  if (i + 1 < s.size() && s[i] == u'.' && IsAsciiNameStart(s[i + 1])) {
    size_t member_start = i + 1;
    i = member_start;
    while (i < s.size() && IsWordChar(s[i])) ++i;
    out.Member = std::u16string(s.substr(member_start, i - member_start));
    out.MemberStart = static_cast<int32_t>(member_start);
  }
  end = i;
  return true;
}

// LeadingNamePattern at the start of `s`. Backtracking into the greedy runs
// can never succeed (the next character would be a word character or "."),
// so only the greedy reading is tried.
bool LeadingNameAt(std::u16string_view s, DocMention& out, size_t& end) {
  if (s.empty() || !IsAsciiNameStart(s[0])) return false;
  size_t i = 1;
  while (i < s.size() && IsWordChar(s[i])) ++i;
  out = DocMention{};
  out.Name = std::u16string(s.substr(0, i));
  if (i + 1 < s.size() && s[i] == u'.' && IsAsciiNameStart(s[i + 1])) {
    size_t member_start = i + 1;
    i = member_start;
    while (i < s.size() && IsWordChar(s[i])) ++i;
    out.Member = std::u16string(s.substr(member_start, i - member_start));
    out.MemberStart = static_cast<int32_t>(member_start);
  }
  if (i < s.size()) {
    char16_t c = s[i];
    if (IsWordChar(c) || c == u'.' || c == u':' || c == u'/' || c == u'(' || c == u'-') {
      return false;
    }
  }
  end = i;
  return true;
}

std::optional<std::u16string> Link(const DocLinker* linker, const DocMention& m) {
  // The linker may be a null pointer or an empty function; both mean that nothing is linked.
  if (!linker || !*linker) return std::nullopt;
  std::optional<std::u16string_view> member;
  if (m.Member) member = std::u16string_view(*m.Member);
  return (*linker)(m.Name, member);
}

// Copies the piece and wraps the mentions the linker knows: "see @foo now" becomes "see
// [@foo](target) now". Text is appended lazily, from the end of the last linked mention, so an
// unlinked one is carried over unchanged with the text around it.
std::u16string LinkMentions(std::u16string_view piece, const DocLinker* linker) {
  std::u16string out;
  size_t copied = 0;
  for (size_t i = 0; i < piece.size(); ++i) {
    DocMention m;
    size_t end = 0;
    if (!MentionAt(piece, i, m, end)) continue;
    if (auto link = Link(linker, m)) {
      out.append(piece.substr(copied, i - copied));
      out += u'[';
      out.append(piece.substr(i, end - i));
      out += u"](";
      out += *link;
      out += u')';
      copied = end;
    }
    // Resumes just after the mention once the loop has added one, whether or not it was linked.
    i = end - 1;
  }
  out.append(piece.substr(copied));
  return out;
}

}  // namespace

// Built on first use and never changed afterwards. Callers keep pointers and views into the
// entries, so the vector must not grow or be reordered later. An alias must name its canonical tag
// directly, because Canonical follows one step only.
const std::vector<DocTag>& DocComment::Tags() {
  static const std::vector<DocTag> tags = {
      {u"param", u"name text",
       u"Describes a parameter: its name (the $ is optional), then what it is for.", true,
       std::nullopt},
      {u"arg", u"name text", u"Another name for @param: describes a parameter.", true, u"param"},
      {u"argument", u"name text", u"Another name for @param: describes a parameter.", true,
       u"param"},
      {u"throws", u"type text",
       u"Names an error type that may escape a call, with an optional explanation.", true,
       std::nullopt},
      {u"returns", u"text", u"Describes the result.", false, std::nullopt},
      {u"return", u"text", u"Another name for @returns: describes the result.", false, u"returns"},
      {u"example", u"code",
       u"Example code, on the same line or on the indented lines below. Hover shows it as a "
       u"code block.",
       true, std::nullopt},
      {u"deprecated", u"text",
       u"Marks the symbol as deprecated, with what to use instead. Calls to it get a warning "
       u"(WD4008).",
       false, std::nullopt},
      {u"see", u"text", u"Something related, such as @welcome or a link.", true, std::nullopt},
      {u"public", u"",
       u"The function is used from outside the project, so it is never reported as unused "
       u"(WD6002).",
       false, std::nullopt},
      {u"llm", u"text", u"The one line a coding agent reads about the symbol (wendril agents).",
       false, std::nullopt},
      {u"prefer", u"text", u"The way of writing something that coding agents should choose.", true,
       std::nullopt},
      {u"avoid", u"text", u"A way of using the symbol that coding agents should not choose.", true,
       std::nullopt},
      {u"pitfall", u"text", u"A mistake that is easy to make with the symbol.", true, std::nullopt},
      {u"agent", u"hide", u"@agent hide leaves the symbol out of the agent docs.", false,
       std::nullopt},
  };
  return tags;
}

const std::vector<std::u16string_view>& DocComment::TagNamesByLength() {
  static const std::vector<std::u16string_view> names = [] {
    std::vector<std::u16string_view> list;
    for (const DocTag& tag : Tags()) list.push_back(tag.Name);
    // Longer names are tried first, and the stable sort leaves names of equal length in table
    // order.
    std::stable_sort(list.begin(), list.end(), [](auto a, auto b) { return a.size() > b.size(); });
    return list;
  }();
  return names;
}

const DocTag* DocComment::FindTag(std::u16string_view word) {
  for (const DocTag& tag : Tags()) {
    if (tag.Name == word) return &tag;
  }
  return nullptr;
}

// True for "param" and for its aliases "arg" and "argument"; the word is given without the "@".
bool DocComment::IsParamTag(std::u16string_view word) {
  const DocTag* tag = FindTag(word);
  return tag && (tag->Name == u"param" || tag->AliasOf == u"param");
}

// An optional that is set counts even when its text is empty, so a comment holding just "@returns"
// is not empty.
bool DocComment::IsEmpty() const {
  return Summary.empty() && Throws.empty() && Params.empty() && Examples.empty() && See.empty() &&
         Prefer.empty() && Avoid.empty() && Pitfalls.empty() && !Returns && !Deprecated && !Llm &&
         !IsPublic && !HideFromAgents;
}

// The first entry wins when a parameter is documented twice. The pointer leads into Params and is
// valid only while that list is unchanged.
const std::u16string* DocComment::ParamText(std::u16string_view name) const {
  for (const Pair& p : Params) {
    if (p.first == name) return &p.second;
  }
  return nullptr;
}

std::optional<DocComment> DocComment::Parse(std::u16string_view text) {
  if (Trim(text).empty()) return std::nullopt;
  // Line ends are unified before splitting, and the indent shared by the whole comment goes here,
  // so that what an example line still has is relative to the rest.
  std::vector<std::u16string> lines = Dedent(SplitLines(Replace(text, u"\r\n", u"\n")));

  DocComment doc;
  std::u16string summary;
  Section section = Section::None;
  std::u16string buffer;
  std::u16string name;

  // Stores the open section's buffer in doc and resets the state. It reads name, so it has to run
  // before the next tag overwrites that. Repeatable tags append, while a second @returns,
  // @deprecated or @llm replaces the first.
  auto close = [&] {
    switch (section) {
      case Section::None:
      case Section::Public:
      case Section::Agent:
        break;
      case Section::Param:
        doc.Params.emplace_back(name, std::u16string(Trim(buffer)));
        break;
      case Section::Throws:
        // A @throws without a type is dropped, whereas a @param without a name is still recorded.
        if (!name.empty()) doc.Throws.emplace_back(name, std::u16string(Trim(buffer)));
        break;
      case Section::Returns:
        doc.Returns = std::u16string(Trim(buffer));
        break;
      case Section::Deprecated:
        doc.Deprecated = std::u16string(Trim(buffer));
        break;
      case Section::See:
        doc.See.emplace_back(Trim(buffer));
        break;
      case Section::Llm:
        doc.Llm = OneLine(buffer);
        break;
      case Section::Prefer:
        doc.Prefer.push_back(OneLine(buffer));
        break;
      case Section::Avoid:
        doc.Avoid.push_back(OneLine(buffer));
        break;
      case Section::Pitfall:
        doc.Pitfalls.push_back(OneLine(buffer));
        break;
      case Section::Example: {
        // Line breaks and relative indentation matter in code, so just the shared indent and the
        // outer blank lines go. Lines indented by 4 and 6 end up at 0 and 2.
        std::u16string code = Join(Dedent(SplitLines(TrimEnd(buffer))), u"\n");
        size_t from = 0, to = code.size();
        while (from < to && code[from] == u'\n') ++from;
        while (to > from && code[to - 1] == u'\n') --to;
        doc.Examples.push_back(code.substr(from, to - from));
        break;
      }
    }
    section = Section::None;
    buffer.clear();
  };

  for (const std::u16string& raw : lines) {
    std::u16string_view line = TrimEnd(raw);
    size_t word_end = 0;
    if (const DocTag* tag = TagAt(line, word_end)) {
      close();
      std::u16string_view first = Trim(line.substr(word_end));
      section = SectionOf(Canonical(*tag));
      name.clear();
      if (section == Section::Param || section == Section::Throws) {
        size_t cut = 0;
        while (cut < first.size() && first[cut] != u' ' && first[cut] != u'\t') ++cut;
        std::u16string_view word = first.substr(0, cut);
        while (!word.empty() && word[0] == u'$') word.remove_prefix(1);
        name = std::u16string(word);
        buffer.append(Trim(first.substr(cut)));
        buffer += u'\n';
      } else if (section == Section::Agent) {
        if (TextCase::EqualsAscii(first, u"hide")) doc.HideFromAgents = true;
      } else if (section == Section::Public) {
        doc.IsPublic = true;
      } else if (section == Section::Example) {
        // A tag alone on its line adds nothing, which keeps the buffer empty so that blank lines
        // before the code are skipped below.
        if (!first.empty()) {
          buffer.append(first);
          buffer += u'\n';
        }
      } else {
        buffer.append(first);
        buffer += u'\n';
      }
      continue;
    }
    // With a section open, lines go to the buffer, so prose after a tag never returns to the
    // summary. The check that follows drops blank lines at the start of a target but keeps later
    // ones, which separate paragraphs.
    std::u16string& target = section == Section::None ? summary : buffer;
    if (target.empty() && line.empty()) continue;
    // These two tags take no body, so the lines under them are discarded up to the next tag.
    if (section == Section::Public || section == Section::Agent) continue;
    // Example lines keep their indentation because closing the section measures it.
    if (section != Section::None && section != Section::Example) line = Trim(line);
    target.append(line);
    target += u'\n';
  }
  // No tag follows the last section, so it has to be stored here.
  close();
  doc.Summary = std::u16string(Trim(summary));
  // Text can be present and still say nothing, such as "@agent" followed by a word other than
  // "hide".
  if (doc.IsEmpty()) return std::nullopt;
  return doc;
}

// Joins the lines that are not blank with single spaces: "a", an empty line and "  b" give "a b".
// Spacing inside a line is left alone.
std::u16string DocComment::OneLine(std::u16string_view text) {
  std::u16string out;
  for (const std::u16string& line : SplitLines(text)) {
    std::u16string_view t = Trim(line);
    if (t.empty()) continue;
    if (!out.empty()) out += u' ';
    out.append(t);
  }
  return out;
}

// Blank lines have no say in the indent, since an empty line inside a block would otherwise bring
// it down to 0. If all lines are blank the indent is 0.
std::vector<std::u16string> DocComment::Dedent(const std::vector<std::u16string>& lines) {
  size_t indent = SIZE_MAX;
  for (const std::u16string& line : lines) {
    if (Trim(line).empty()) continue;
    indent = std::min(indent, LeadingSpace(line));
  }
  if (indent == SIZE_MAX) indent = 0;
  std::vector<std::u16string> out;
  out.reserve(lines.size());
  for (const std::u16string& line : lines) {
    // Only a blank line can be shorter than the indent, and substr(indent) would throw
    // std::out_of_range for it.
    if (line.size() < indent) {
      out.emplace_back(std::u16string_view(line).substr(LeadingSpace(line)));
    } else {
      out.push_back(line.substr(indent));
    }
  }
  return out;
}

std::vector<DocMention> DocComment::Mentions(std::u16string_view line) {
  std::vector<DocMention> out;
  size_t from = 0;
  size_t word_end = 0;
  if (const DocTag* tag = TagAt(line, word_end)) {
    // Scanning starts past the tag word, so the tag itself is not reported as a mention.
    from = word_end;
    std::u16string_view canonical = Canonical(*tag);
    // These two tags may name a symbol without "@". In "@see foo.bar" the name is read from index
    // 5, so its own positions 0 and 4 become 5 and 9. Bare marks such a mention; the loop below
    // cannot find it again, because it looks for "@".
    if (canonical == u"see" || canonical == u"throws") {
      size_t at = word_end;
      while (at < line.size() && IsSpace(line[at])) ++at;
      DocMention m;
      size_t end = 0;
      if (LeadingNameAt(line.substr(at), m, end)) {
        m.Start += static_cast<int32_t>(at);
        if (m.Member) m.MemberStart += static_cast<int32_t>(at);
        m.Bare = true;
        out.push_back(std::move(m));
      }
    }
  }
  for (size_t i = from; i < line.size(); ++i) {
    DocMention m;
    size_t end = 0;
    if (MentionAt(line, i, m, end)) {
      out.push_back(std::move(m));
      i = end - 1;
    }
  }
  return out;
}

// The flag selects the comment syntax: blocks opened by "<!---" when true, lines starting with
// "///" when false. Positions in the result are offsets into source.
std::vector<DocMention> DocComment::MentionsIn(std::u16string_view source, bool xml_form) {
  std::vector<DocMention> out;
  auto scan = [&](size_t start, size_t end) {
    std::u16string_view line = source.substr(start, end - start);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    for (DocMention& m : Mentions(line)) {
      m.Start += static_cast<int32_t>(start);
      // A negative MemberStart means there is no member and must stay negative.
      if (m.MemberStart >= 0) m.MemberStart += static_cast<int32_t>(start);
      out.push_back(std::move(m));
    }
  };
  if (!xml_form) {
    // A doc comment is a line whose first units past spaces and tabs are "///": each slash
    // found is tested, and a line with one is passed whole.
    size_t at = 0;
    while ((at = UnitScan::FindUnit(source, u'/', at)) != UnitScan::npos) {
      size_t first = at;
      while (first > 0 && (source[first - 1] == u' ' || source[first - 1] == u'\t')) --first;
      // A slash later in a line, as in a path or after code, fails the first test; a plain "//"
      // comment fails the second. The search then moves on by one unit.
      if ((first > 0 && source[first - 1] != u'\n') || source.substr(at, 3) != u"///") {
        ++at;
        continue;
      }
      size_t line_end = UnitScan::FindUnit(source, u'\n', at);
      if (line_end == UnitScan::npos) line_end = source.size();
      scan(at + 3, line_end);
      at = line_end;
    }
    return out;
  }
  size_t at = 0;
  while ((at = UnitScan::Find(source, u"<!---", at)) != std::u16string_view::npos) {
    // A fourth hyphen makes it a ruler-like "<!----" and not a doc comment.
    if (at + 5 < source.size() && source[at + 5] == u'-') {
      at += 5;
      continue;
    }
    size_t body = at + 5;
    size_t close = UnitScan::Find(source, u"-->", body);
    // An unclosed comment runs to the end of the source, so names in one still being typed are
    // found.
    size_t body_end = close == std::u16string_view::npos ? source.size() : close;
    size_t line_start = body;
    while (true) {
      size_t line_end = UnitScan::FindUnit(source, u'\n', line_start);
      // The next LF may lie beyond the closing marker, so the last line is cut at the body's end.
      if (line_end == std::u16string_view::npos || line_end > body_end) line_end = body_end;
      scan(line_start, line_end);
      if (line_end >= body_end) break;
      line_start = line_end + 1;
    }
    at = close == std::u16string_view::npos ? source.size() : close + 3;
  }
  return out;
}

// Splits the text at backticks and links mentions only outside them: in "`@a` and @b" just @b can
// become a link. After an unpaired backtick the rest counts as code. Without a linker the text
// comes back unchanged.
std::u16string DocComment::Linked(std::u16string_view text, const DocLinker* linker,
                                  bool link_leading_name) {
  if (!linker || !*linker || text.empty()) return std::u16string(text);
  std::u16string out;
  size_t piece_start = 0;
  bool in_code = false;
  while (true) {
    size_t tick = text.find(u'`', piece_start);
    size_t piece_end = tick == std::u16string_view::npos ? text.size() : tick;
    std::u16string_view piece = text.substr(piece_start, piece_end - piece_start);
    if (in_code) {
      out.append(piece);
    } else {
      out += LinkMentions(piece, linker);
    }
    if (tick == std::u16string_view::npos) break;
    out += u'`';
    in_code = !in_code;
    piece_start = tick + 1;
  }
  if (link_leading_name) {
    DocMention m;
    size_t end = 0;
    // This looks at the output, not the input: if a mention at the start was already linked, the
    // text now begins with "[" and is not wrapped twice. "foo.bar, then" becomes
    // "[foo.bar](target), then".
    if (LeadingNameAt(out, m, end)) {
      if (auto link = Link(linker, m)) {
        out = u"[" + out.substr(0, end) + u"](" + *link + u")" + out.substr(end);
      }
    }
  }
  return out;
}

// Merges the documented errors with further ones, comparing type names without regard to case. A
// repeated @throws keeps the first spelling and place but takes the later text. A further error is
// added only when its type is not yet listed, so it cannot displace an explanation. Either list
// may be null; with no types at all the result is empty.
std::u16string DocComment::ThrowsMarkdown(const std::vector<Pair>* throws,
                                          const std::vector<std::u16string>* further_errors,
                                          const DocLinker* linker) {
  std::vector<Pair> types;
  // The pointer leads into types, so it must be used before anything is added there.
  auto find = [&](std::u16string_view type) -> Pair* {
    for (Pair& p : types) {
      if (TextCase::EqualsIgnoringCase(p.first, type)) return &p;
    }
    return nullptr;
  };
  if (throws) {
    for (const Pair& p : *throws) {
      if (Pair* known = find(p.first)) {
        known->second = p.second;
      } else {
        types.push_back(p);
      }
    }
  }
  if (further_errors) {
    for (const std::u16string& type : *further_errors) {
      if (!find(type)) types.emplace_back(type, u"");
    }
  }
  if (types.empty()) return u"";
  std::u16string out = u"**May throw**\n\n";
  for (size_t i = 0; i < types.size(); ++i) {
    if (i > 0) out += u'\n';
    const Pair& p = types[i];
    std::optional<std::u16string> link;
    if (linker && *linker) link = (*linker)(p.first, std::nullopt);
    if (link) {
      out += u"- [`" + p.first + u"`](" + *link + u")";
    } else {
      out += u"- `" + p.first + u"`";
    }
    if (!p.second.empty()) out += u" \u2014 " + Linked(p.second, linker, false);
  }
  return out;
}

// The order of the blocks is fixed here and does not follow the order of tags in the comment.
// Sections without content produce no block, so the final join leaves no stray blank lines. Llm
// and the public and hidden flags are not rendered.
std::u16string DocComment::ToMarkdown(const DocComment& c, bool include_parameters,
                                      const std::vector<std::u16string>* further_errors,
                                      const DocLinker* linker) {
  std::vector<std::u16string> blocks;
  if (c.Deprecated) {
    std::u16string block = u"**Deprecated.**";
    if (!c.Deprecated->empty()) block += u" " + Linked(*c.Deprecated, linker, false);
    blocks.push_back(std::move(block));
  }
  if (!c.Summary.empty()) blocks.push_back(Linked(c.Summary, linker, false));
  if (include_parameters && !c.Params.empty()) {
    std::u16string block = u"**Parameters**\n";
    for (size_t i = 0; i < c.Params.size(); ++i) {
      if (i > 0) block += u'\n';
      block += u"- `" + c.Params[i].first + u"`";
      if (!c.Params[i].second.empty()) {
        // A line break would end the list item's line, so text written over several lines is
        // joined with spaces.
        block += u": " + Linked(Replace(c.Params[i].second, u"\n", u" "), linker, false);
      }
    }
    blocks.push_back(std::move(block));
  }
  if (c.Returns) blocks.push_back(u"**Returns** " + Linked(*c.Returns, linker, false));
  std::u16string throws = ThrowsMarkdown(&c.Throws, further_errors, linker);
  if (!throws.empty()) blocks.push_back(std::move(throws));
  for (const std::u16string& example : c.Examples) {
    blocks.push_back(u"**Example**\n" + MarkdownFence::Wrap(u"wendril-code", example));
  }
  // Makes one block of all items of a kind, repeating the label on each line.
  auto lines = [&](const std::vector<std::u16string>& items, std::u16string_view label) {
    if (items.empty()) return;
    std::u16string block;
    for (size_t i = 0; i < items.size(); ++i) {
      if (i > 0) block += u'\n';
      block.append(label);
      block += Linked(items[i], linker, false);
    }
    blocks.push_back(std::move(block));
  };
  lines(c.Prefer, u"**Prefer** ");
  lines(c.Avoid, u"**Avoid** ");
  lines(c.Pitfalls, u"**Pitfall** ");
  if (!c.See.empty()) {
    std::u16string block = u"**See also** ";
    for (size_t i = 0; i < c.See.size(); ++i) {
      if (i > 0) block += u", ";
      // A @see text may start with a bare symbol name, so this is the one place that asks for the
      // leading name to be linked.
      block += Linked(c.See[i], linker, true);
    }
    blocks.push_back(std::move(block));
  }
  return Join(blocks, u"\n\n");
}

// A missing alias prints like an empty one.
std::u16string DocTag::ToString() const {
  return u"DocTag { Name = " + Name + u", Takes = " + Takes + u", Description = " + Description +
         u", Repeats = " + (Repeats ? u"True" : u"False") + u", AliasOf = " +
         AliasOf.value_or(u"") + u" }";
}

std::u16string DocMention::ToString() const {
  return u"DocMention { Start = " + Number(Start) + u", Name = " + Name + u", Member = " +
         Member.value_or(u"") + u", MemberStart = " + Number(MemberStart) + u", Bare = " +
         (Bare ? u"True" : u"False") + u" }";
}

}  // namespace Wendril::Syntax
