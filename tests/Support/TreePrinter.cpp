/*
 * Turns a markup document into text with spans, one line for each node, attribute or diagnostic.
 * PrintTree hands each top-level node to Print, which calls itself for child elements one level
 * deeper. All of them append to a single string passed by reference, so the lines follow document
 * order. Any change to the spacing or the order of the pieces changes the text that expected trees
 * are compared with.
 */
#include "Support/TreePrinter.h"

#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax::Testing {

namespace {

// The end is exclusive: a start of 4 and a length of 3 print as "4..7".
std::string Span(TextSpan s) {
  std::string out = std::to_string(s.Start);
  out += "..";
  out += std::to_string(s.Start + s.Length);
  return out;
}

// Appends each piece; long chains of "+" trip a false -Wrestrict in g++ 12.
template <class... Pieces>
void Append(std::string& out, const Pieces&... pieces) {
  (out.append(pieces), ...);
}

// Line breaks are escaped so that a value stays on its node's line. Going byte by byte is sound
// because no byte of a multi-byte UTF-8 character equals '\n' or '\r'. Double quotes are left as
// they are.
std::string Escaped(std::u16string_view text) {
  std::string out;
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
    Append(out, indent, std::string("comment \""), Escaped(c->Text), std::string("\" "),
           Span(c->Span), std::string("\n"));
    return;
  }
  // The cast is unchecked: whatever is neither text nor comment is taken to be an element, so a
  // new kind of node needs its own branch above.
  const MarkupElement& e = static_cast<const MarkupElement&>(node);
  Append(out, indent, std::string("<"), Narrow(e.Name), std::string("> "), Span(e.Span),
         std::string(" tag "), Span(e.StartTagSpan), std::string(" content "), Span(e.ContentSpan));
  if (e.EndNameSpan) Append(out, std::string(" end "), Span(*e.EndNameSpan));
  if (e.IsSelfClosing) out += " />";
  if (!e.IsStartTagClosed) out += " open";
  if (e.IsDirectiveWrapper) out += " wrap";
  out += "\n";
  for (const MarkupAttribute& a : e.Attributes) {
    Append(out, indent, std::string("  @"), Narrow(a.Name));
    // An attribute without a value prints no "=", while one with an empty value does. A zero Quote
    // prints the value bare.
    if (a.Value) {
      std::string q = a.Quote ? std::string(1, static_cast<char>(a.Quote)) : "";
      Append(out, std::string("="), q, Escaped(a.Value->Value()), q);
    }
    Append(out, std::string(" "), Span(a.Span), std::string(" name "), Span(a.NameSpan));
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
    Append(out, Narrow(d.Code), std::string(" "), Span(d.Span), std::string(" "), Narrow(d.Message),
           std::string("\n"));
  }
  return out;
}

}  // namespace Wendril::Syntax::Testing
