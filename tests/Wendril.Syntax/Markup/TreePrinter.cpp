/*
 * Turns a parsed markup tree and its diagnostics into plain text that tests can compare as
 * strings. PrintTree starts Print on each top-level node, and Print recurses through the children
 * in order, appending to one shared string. Text and comment nodes end the recursion, while
 * elements add a line per attribute first.
 */
#include "TreePrinter.h"

#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax::Testing {

namespace {

// The end is exclusive: start 4 with length 3 prints 4..7.
std::string Span(TextSpan s) {
  return std::to_string(s.Start) + ".." + std::to_string(s.Start + s.Length);
}

std::string Escaped(std::u16string_view text) {
  std::string out;
  // Going byte by byte is enough, as UTF-8 never uses the line feed or carriage return byte inside
  // a longer sequence.
  for (char c : Utf8::Encode(text)) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

void Print(const MarkupNode& node, int depth, std::string& out) {
  std::string indent(depth * 2, ' ');
  if (const MarkupText* t = AsText(&node)) {
    out += indent + (t->IsVerbatim ? "verbatim \"" : "text \"") + Escaped(t->Text.Value()) + "\" " +
           Span(t->Span) + "\n";
    return;
  }
  if (const MarkupComment* c = AsComment(&node)) {
    out += indent + "comment \"" + Escaped(c->Text) + "\" " + Span(c->Span) + "\n";
    return;
  }
  // Text and comments have returned by now, so the cast relies on elements being the only other
  // kind of node.
  const MarkupElement& e = static_cast<const MarkupElement&>(node);
  out += indent + "<" + Narrow(e.Name) + "> " + Span(e.Span) + " tag " + Span(e.StartTagSpan) +
         " content " + Span(e.ContentSpan);
  if (e.EndNameSpan) out += " end " + Span(*e.EndNameSpan);
  if (e.IsSelfClosing) out += " />";
  if (!e.IsStartTagClosed) out += " open";
  if (e.IsDirectiveWrapper) out += " wrap";
  out += "\n";
  for (const MarkupAttribute& a : e.Attributes) {
    out += indent + "  @" + Narrow(a.Name);
    // An attribute without a value prints no equals sign, which keeps it distinct from one with an
    // empty value.
    if (a.Value) {
      std::string q = a.Quote ? std::string(1, static_cast<char>(a.Quote)) : "";
      out += "=" + q + Escaped(a.Value->Value()) + q;
    }
    out += " " + Span(a.Span) + " name " + Span(a.NameSpan);
    if (a.IsShorthand) out += " short";
    if (a.IsLive) out += " live";
    out += "\n";
  }
  for (const auto& child : e.Children) Print(*child, depth + 1, out);
}

}  // namespace

std::string Narrow(std::u16string_view text) { return Utf8::Encode(text); }

std::string PrintTree(const MarkupDocument& document) {
  std::string out;
  for (const auto& node : document.Nodes) Print(*node, 0, out);
  return out;
}

std::string PrintDiagnostics(const MarkupDocument& document) {
  std::string out;
  for (const Diagnostic& d : document.Diagnostics) {
    out += Narrow(d.Code) + " " + Span(d.Span) + " " + Narrow(d.Message) + "\n";
  }
  return out;
}

}  // namespace Wendril::Syntax::Testing
