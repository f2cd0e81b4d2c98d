// The parse of one doc comment ("///" lines in the code form, "<!---" comments
// in the XML form): summary, tags and mentions. Hover renders it as Markdown
// through a caller-supplied linker; go-to-definition and rename use the mentions.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Wendril.Syntax/Markup/DocMention.h"
#include "Wendril.Syntax/Markup/DocTag.h"

namespace Wendril::Syntax {

// Given a name and a member (or none), the link target of that symbol, or none.
using DocLinker = std::function<std::optional<std::u16string>(
    std::u16string_view name, std::optional<std::u16string_view> member)>;

class DocComment {
 public:
  using Pair = std::pair<std::u16string, std::u16string>;

  std::u16string Summary;
  std::vector<Pair> Throws;
  std::optional<std::u16string> Returns;
  std::optional<std::u16string> Deprecated;
  std::optional<std::u16string> Llm;
  std::vector<Pair> Params;
  std::vector<std::u16string> Examples;
  std::vector<std::u16string> See;
  std::vector<std::u16string> Prefer;
  std::vector<std::u16string> Avoid;
  std::vector<std::u16string> Pitfalls;
  bool IsPublic = false;
  bool HideFromAgents = false;

  // The fifteen known tags, in table order.
  static const std::vector<DocTag>& Tags();
  // Tag names longest first (stable), so "argument" wins over "arg".
  static const std::vector<std::u16string_view>& TagNamesByLength();

  // None for blank text and for a comment that turns out empty.
  static std::optional<DocComment> Parse(std::u16string_view text);
  bool IsEmpty() const;
  const std::u16string* ParamText(std::u16string_view name) const;
  static const DocTag* FindTag(std::u16string_view word);
  static bool IsParamTag(std::u16string_view word);

  static std::u16string ToMarkdown(const DocComment& comment, bool include_parameters,
                                   const std::vector<std::u16string>* further_errors,
                                   const DocLinker* linker);
  static std::u16string ThrowsMarkdown(const std::vector<Pair>* throws,
                                       const std::vector<std::u16string>* further_errors,
                                       const DocLinker* linker);
  static std::u16string Linked(std::u16string_view text, const DocLinker* linker,
                               bool link_leading_name);

  // Offsets into the line.
  static std::vector<DocMention> Mentions(std::u16string_view line);
  // Offsets into the source: "///" lines (code form) or "<!---" comments (XML form).
  static std::vector<DocMention> MentionsIn(std::u16string_view source, bool xml_form);

  static std::u16string OneLine(std::u16string_view text);
  static std::vector<std::u16string> Dedent(const std::vector<std::u16string>& lines);
};

}  // namespace Wendril::Syntax
