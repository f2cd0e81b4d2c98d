// Prints a markup tree as an indented outline, for tables of expected trees:
// one line per node, attributes in source order, code-form flags in brackets
// (TreePrinter.h prints the same trees with their spans).
// The plain form leaves out everything that only one form has (spans,
// flags, comments, blank text), so that the two forms can be compared.
#pragma once

#include <string>

#include "Wendril.Syntax/Markup/MarkupDocument.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax::Testing {

inline std::string Quoted(std::u16string_view text) {
  std::string out = "\"";
  for (char16_t c : text) {
    if (c == u'\n') {
      out += "\\n";
    } else if (c == u'"') {
      out += "\\\"";
    } else {
      Utf8::AppendEncoded(std::u16string_view(&c, 1), out);
    }
  }
  return out + "\"";
}

inline void PrintNode(const MarkupNode* node, int depth, bool plain, std::string& out,
                      bool block = false) {
  if (const MarkupText* text = AsText(node)) {
    if (plain && text->IsWhitespace()) return;
    out.append(depth * 2, ' ');
    if (text->IsWhitespace()) {
      out.append("#blank");
    } else {
      out.append("#text ").append(Quoted(text->Text.Value()));
    }
    out.append("\n");
    return;
  }
  if (const MarkupComment* comment = AsComment(node)) {
    if (plain) return;
    out.append(depth * 2, ' ');
    out.append(comment->IsBlock ? "#block " : "#comment ").append(Quoted(comment->Text));
    out.append("\n");
    return;
  }
  const MarkupElement* element = AsElement(node);
  out.append(depth * 2, ' ');
  if (block) out.append("@");
  out.append(Utf8::Encode(element->Name));
  for (const auto& a : element->Attributes) {
    out.append(" ").append(Utf8::Encode(a.Name)).append("=");
    out.append(Quoted(a.Value ? a.Value->Value() : u""));
  }
  if (!plain) {
    if (element->IsOneLine) out += " [one-line]";
    if (element->IsArmBody) out += " [arm]";
  }
  out += "\n";
  for (const auto& child : element->Children) PrintNode(child.get(), depth + 1, plain, out);
  for (const auto& fb : element->FunctionBlocks) PrintNode(fb.get(), depth + 1, plain, out, true);
}

inline std::string PrintOutline(const MarkupDocument& document, bool plain = false) {
  std::string out;
  for (const auto& node : document.Nodes) PrintNode(node.get(), 0, plain, out);
  return out;
}

// "WD1001 4+1 message" per diagnostic, one a line.
inline std::string PrintProblems(const MarkupDocument& document) {
  std::string out;
  for (const auto& d : document.Diagnostics) {
    out.append(Utf8::Encode(d.Code)).append(" ").append(std::to_string(d.Span.Start));
    out.append("+").append(std::to_string(d.Span.Length)).append(" ");
    out.append(Utf8::Encode(d.Message)).append("\n");
  }
  return out;
}

}  // namespace Wendril::Syntax::Testing
