// Markup parser fuzz target: any text, read as a script, an HTML page and a
// Markdown page (and as a page fragment), gives a document whose spans lie in
// the text, every child inside its parent, parents and owners pointing back,
// and decoded texts whose offsets never decrease.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "Wendril.Syntax/Markup/MarkupParser.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace {

using namespace Wendril::Syntax;

// Inputs beyond this add no new paths, only time.
constexpr size_t kMaxInput = 16 * 1024;

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckSpan(TextSpan s, int32_t length) {
  Check(s.Start >= 0 && s.Length >= 0 && s.Start + s.Length <= length);
}

bool Inside(TextSpan inner, TextSpan outer) {
  return inner.Start >= outer.Start && inner.Start + inner.Length <= outer.Start + outer.Length;
}

void CheckText(const DecodedText& d, int32_t length) {
  int32_t previous = d.OffsetAt(0);
  for (size_t i = 0; i <= d.Value().size(); ++i) {
    int32_t offset = d.OffsetAt(i);
    Check(offset >= previous && offset >= 0 && offset <= length);
    previous = offset;
  }
}

void CheckNode(const MarkupNode& node, const MarkupElement* parent, int32_t length) {
  Check(node.Parent == parent);
  CheckSpan(node.Span, length);
  if (parent) Check(Inside(node.Span, parent->Span));
  if (const MarkupText* t = AsText(&node)) {
    CheckText(t->Text, length);
    return;
  }
  const MarkupElement* e = AsElement(&node);
  if (!e) return;
  CheckSpan(e->NameSpan, length);
  CheckSpan(e->StartTagSpan, length);
  CheckSpan(e->ContentSpan, length);
  Check(Inside(e->ContentSpan, e->Span));
  if (!e->IsDirectiveWrapper) {
    Check(Inside(e->NameSpan, e->StartTagSpan));
    Check(Inside(e->StartTagSpan, e->Span));
  }
  if (e->EndNameSpan) {
    CheckSpan(*e->EndNameSpan, length);
    Check(Inside(*e->EndNameSpan, e->Span));
  }
  for (const MarkupAttribute& a : e->Attributes) {
    Check(a.Owner == e);
    CheckSpan(a.Span, length);
    CheckSpan(a.NameSpan, length);
    if (!e->IsDirectiveWrapper) Check(Inside(a.Span, e->StartTagSpan));
    if (a.Value) CheckText(*a.Value, length);
  }
  int32_t previous_end = e->ContentSpan.Start;
  for (const auto& child : e->Children) {
    CheckNode(*child, e, length);
    // Children keep source order and stay in the content.
    if (!e->IsDirectiveWrapper) {
      Check(child->Span.Start >= previous_end);
      Check(Inside(child->Span, e->ContentSpan));
    }
    previous_end = child->Span.Start + child->Span.Length;
  }
}

void CheckDocument(const MarkupDocument& doc, int32_t length) {
  for (const auto& node : doc.Nodes) CheckNode(*node, nullptr, length);
  for (const Diagnostic& d : doc.Diagnostics) CheckSpan(d.Span, length);
  if (doc.FrontMatter) CheckSpan(doc.FrontMatter->Span, length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  auto source = std::make_shared<SourceText>(Utf8::Decode(bytes));
  const int32_t length = source->Length();
  for (DocumentKind kind :
       {DocumentKind::Script, DocumentKind::HtmlPage, DocumentKind::MarkdownPage}) {
    CheckDocument(MarkupParser::Parse(source, kind, true), length);
  }
  // A fragment: the text as a block that starts at offset 3 of a longer file,
  // read from a window chosen by the first byte.
  auto file = std::make_shared<SourceText>(u"..." + source->Text());
  DecodedText block = DecodedText::Plain(source->Text(), 3);
  int32_t start = size > 0 ? data[0] % (length + 1) : 0;
  MarkupDocument fragment =
      MarkupParser::ParsePageFragment(file, block, TextSpan{start, length - start});
  CheckDocument(fragment, file->Length());
  return 0;
}
