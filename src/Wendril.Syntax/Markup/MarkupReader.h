// The markup parser's state for one parse and the readers of each construct
// (text, tags, attributes, comments). Private to this folder: callers use
// MarkupParser. The main loop and text are in MarkupReader.cpp, tags and
// attributes in MarkupTags.cpp.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Wendril.Syntax/Markup/MarkdownCode.h"
#include "Wendril.Syntax/Markup/MarkupDocument.h"

namespace Wendril::Syntax {

class MarkupReader {
 public:
  // Reads text[start, end) of the source; `end` cuts a page fragment's window.
  // The document's arena must hold the text: plain values are views into it.
  MarkupReader(MarkupDocument& document, std::u16string_view text, int32_t start, DocumentKind kind,
               bool expand_directives);
  void Run();

 private:
  bool IsPage() const { return kind_ != DocumentKind::Script; }
  bool IsScript() const { return kind_ == DocumentKind::Script; }
  char16_t At(int32_t i) const { return i < end_ ? text_[i] : u'\0'; }
  bool StartsWith(int32_t i, std::u16string_view s) const {
    return i + static_cast<int32_t>(s.size()) <= end_ && text_.substr(i, s.size()) == s;
  }
  bool SameName(std::u16string_view a, std::u16string_view b) const;

  void Report(TextSpan span, std::u16string_view code, std::u16string message);
  void Add(std::unique_ptr<MarkupNode> node);
  MarkupElement* Innermost() const { return open_.empty() ? nullptr : open_.back(); }

  void ReadFrontMatter();
  bool TryMarkup(int32_t pending);
  void Flush(int32_t from, int32_t to);
  void AddVerbatim(int32_t from, int32_t to, TextSpan span);
  DecodedText Decode(int32_t from, int32_t to, bool reports);
  void ReadComment();
  void ReadCData();
  void ReadStartTag();
  void ReadAttributes(MarkupElement& element);
  void ReadAttributeValue(MarkupAttribute& attribute);
  void AddAttribute(MarkupElement& element, MarkupAttribute attribute);
  // Reports the element's last attribute when an earlier one has its name.
  void CheckDuplicate(MarkupElement& element);
  void ReadEndTag();
  void ReadRawText(MarkupElement& element);
  void CloseImplicitly(MarkupElement& element, int32_t at);
  int32_t NameEnd(int32_t from) const;
  // The open element stack. A deep stack gets an index of its names, so that
  // end tags that match nothing cost no scan of the whole stack.
  void Push(MarkupElement* element);
  MarkupElement* Pop();
  // The position in open_ of the innermost element of that name, or open_.size().
  size_t FindOpen(std::u16string_view name);
  std::u16string NameKey(std::u16string_view name) const;

  MarkupDocument& document_;
  std::u16string_view text_;
  int32_t end_;
  int32_t cursor_;
  DocumentKind kind_;
  bool expand_directives_;
  std::vector<MarkupElement*> open_;
  // The text as the expression parser takes it, made at the first braced value.
  std::shared_ptr<const std::u16string> shared_text_;
  int32_t no_double_quote_from_ = INT32_MAX;
  int32_t no_single_quote_from_ = INT32_MAX;
  bool names_indexed_ = false;
  std::unordered_map<std::u16string, int32_t> open_names_;
  // An "@if" or "@each" with a value was read: only then is there anything to wrap.
  bool has_wrap_directive_ = false;
  // Markdown code searches, which remember what a failed search read.
  MarkdownCodeScan markdown_;
  // Characters the braced values' lookaheads handed over or read.
  int64_t braced_steps_ = 0;
  // The duplicate check's names of the element whose attributes are read,
  // kept once an element has more than a few attributes.
  const MarkupElement* named_ = nullptr;
  size_t names_indexed_count_ = 0;
  std::set<std::u16string, std::less<>> attribute_names_;

 public:
  // Characters examined by the lookaheads (Markdown code searches, braced
  // values): tests count them to show that nothing is read again per item.
  int64_t ScanSteps() const { return markdown_.Steps() + braced_steps_; }
};

}  // namespace Wendril::Syntax
