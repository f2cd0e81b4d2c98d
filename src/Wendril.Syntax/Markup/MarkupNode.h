// The nodes of the one tree that every script (either form) and every HTML or
// Markdown page is read into: the base `MarkupNode` and the two leaf kinds,
// text and comments. Elements are in MarkupElement.h. Built by the parsers,
// then read-only and shared between threads.
#pragma once

#include <cstdint>
#include <new>
#include <optional>
#include <string>

#include "Wendril.Syntax/Markup/DecodedText.h"
#include "Wendril.Syntax/Text/TextSpan.h"

namespace Wendril::Syntax {

class MarkupArena;
class MarkupElement;

enum class MarkupNodeKind : uint8_t { Element, Text, Comment };

class MarkupNode {
 public:
  virtual ~MarkupNode() = default;
  MarkupNode(const MarkupNode&) = delete;
  MarkupNode& operator=(const MarkupNode&) = delete;

  MarkupNodeKind Kind() const { return kind_; }
  bool IsElement() const { return kind_ == MarkupNodeKind::Element; }
  bool IsText() const { return kind_ == MarkupNodeKind::Text; }
  bool IsComment() const { return kind_ == MarkupNodeKind::Comment; }

  // A node is freed through its unique_ptr: the destructor runs, and the
  // memory goes back to the heap unless the node lives in a MarkupArena.
  // Out of line: g++ 12 cannot pair an inline ::operator new with a
  // destroying delete and warns of a mismatch that is not there.
  static void* operator new(size_t size);
  static void* operator new(size_t, void* place) noexcept { return place; }
  static void operator delete(MarkupNode* node, std::destroying_delete_t);

  // The element whose list holds the node; null at a document's top level.
  MarkupElement* Parent = nullptr;
  TextSpan Span{};

 protected:
  explicit MarkupNode(MarkupNodeKind kind) : kind_(kind) {}

 private:
  friend class MarkupArena;
  MarkupNodeKind kind_;
  bool in_arena_ = false;
};

class MarkupText final : public MarkupNode {
 public:
  MarkupText() : MarkupNode(MarkupNodeKind::Text) {}

  DecodedText Text;
  // CDATA, raw-text element content, Markdown code: stands exactly as written.
  bool IsVerbatim = false;

  bool IsWhitespace() const;
};

class MarkupComment final : public MarkupNode {
 public:
  MarkupComment() : MarkupNode(MarkupNodeKind::Comment) {}

  std::u16string Text;
  bool IsCodeComment = false;
  bool IsBlock = false;

  // "<!---" opens a doc comment; "<!----" does not.
  bool IsDoc() const;
  std::optional<std::u16string> DocText() const;
};

}  // namespace Wendril::Syntax
