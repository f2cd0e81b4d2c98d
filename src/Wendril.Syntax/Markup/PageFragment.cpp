// Page fragments: an HTML block inside a code-form script, parsed from its
// decoded text and mapped back so that every span points into the file.
#include <algorithm>

#include "Wendril.Syntax/Markup/MarkupParser.h"
#include "Wendril.Syntax/Markup/MarkupReader.h"

namespace Wendril::Syntax {

namespace {

struct Remap {
  const DecodedText& block;

  TextSpan Span(TextSpan s) const { return block.ToSource(s); }

  DecodedText Text(const DecodedText& t) const {
    std::vector<int32_t> offsets(t.Value().size() + 1);
    for (size_t i = 0; i < offsets.size(); ++i) {
      offsets[i] = block.ToSource(t.ToSource(static_cast<int32_t>(i)));
    }
    return DecodedText(std::u16string(t.Value()), std::move(offsets));
  }

  void Node(MarkupNode& node) const {
    node.Span = Span(node.Span);
    if (node.IsText()) {
      auto& text = static_cast<MarkupText&>(node);
      text.Text = Text(text.Text);
      return;
    }
    MarkupElement* e = AsElement(&node);
    if (!e) return;
    e->NameSpan = Span(e->NameSpan);
    e->StartTagSpan = Span(e->StartTagSpan);
    e->ContentSpan = Span(e->ContentSpan);
    if (e->EndNameSpan) e->EndNameSpan = Span(*e->EndNameSpan);
    for (MarkupAttribute& a : e->Attributes) {
      a.Span = Span(a.Span);
      a.NameSpan = Span(a.NameSpan);
      if (a.Value) a.Value = Text(*a.Value);
    }
  }
};

}  // namespace

MarkupDocument MarkupParser::ParsePageFragment(std::shared_ptr<const SourceText> file,
                                               const DecodedText& block, TextSpan window) {
  auto fragment = std::make_shared<const SourceText>(std::u16string(block.Value()));
  const auto length = static_cast<int32_t>(block.Value().size());
  int32_t start = std::clamp(window.Start, 0, length);
  int32_t end = std::clamp(window.Start + window.Length, start, length);

  MarkupDocument document;
  document.Source = fragment;
  // The reader's plain values are views into the fragment until they are remapped.
  document.Arena->Hold(fragment);
  document.Kind = DocumentKind::HtmlPage;
  document.Syntax = SourceSyntax::Xml;
  MarkupReader reader(document, std::u16string_view(fragment->Text()).substr(0, end), start,
                      DocumentKind::HtmlPage, true);
  reader.Run();

  document.Source = file ? std::move(file) : std::make_shared<const SourceText>(std::u16string());
  Remap remap{block};
  for (MarkupNode* node : document.DescendantNodes()) remap.Node(*node);
  for (Diagnostic& d : document.Diagnostics) {
    std::vector<QuickFix> fixes;
    for (const QuickFix& fix : d.Fixes) {
      std::vector<TextChange> changes;
      for (const TextChange& change : fix.Changes) {
        changes.push_back(TextChange{remap.Span(change.Span), change.NewText});
      }
      // Changes to other files are not carried over: they do not point into the block.
      fixes.emplace_back(fix.Title, std::move(changes));
    }
    d = Diagnostic(remap.Span(d.Span), d.Severity, d.Code, d.Message, std::move(fixes));
  }
  return document;
}

}  // namespace Wendril::Syntax
