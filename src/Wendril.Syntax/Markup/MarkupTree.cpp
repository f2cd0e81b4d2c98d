// Operations of the markup tree's node types.
#include <algorithm>
#include <climits>
#include <type_traits>
#include <utility>

#include "Wendril.Syntax/Markup/MarkupDocument.h"
#include "Wendril.Syntax/Markup/TextBits.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Syntax {

using namespace TextBits;

// Heap nodes come from the global allocator, which is where the delete below returns their memory.
void* MarkupNode::operator new(size_t size) { return ::operator new(size); }

// A destroying delete receives the node still alive, so it has to run the destructor itself and
// can then decide whether the memory is released.
void MarkupNode::operator delete(MarkupNode* node, std::destroying_delete_t) {
  // Read first, because the member no longer exists once the destructor has run.
  bool in_arena = node->in_arena_;
  node->~MarkupNode();
  // A node in the arena is destroyed but its memory is left alone, since it did not come from the
  // operator new above.
  if (!in_arena) ::operator delete(node);
}

// Takes the subtree apart with a list instead of recursion. Every element's children and blocks
// are moved out before it is destroyed, so its own destructor finds both lists empty and returns
// early, and a deep tree costs no call stack.
MarkupElement::~MarkupElement() {
  delete cache_.load(std::memory_order_acquire);
  if (Children.empty() && FunctionBlocks.empty()) return;
  MarkupNodeList pending;
  auto take = [&pending](MarkupElement& e) {
    for (auto& child : e.Children) pending.push_back(std::move(child));
    for (auto& block : e.FunctionBlocks) pending.push_back(std::move(block));
    e.Children.clear();
    e.FunctionBlocks.clear();
  };
  take(*this);
  while (!pending.empty()) {
    std::unique_ptr<MarkupNode> node = std::move(pending.back());
    pending.pop_back();
    // Must happen before `node` goes out of scope at the end of this pass; otherwise the nested
    // destructor would start a walk of its own.
    if (MarkupElement* e = AsElement(node.get())) take(*e);
  }
}

// Sets the cache at most once. The first caller's object passes to the element, which deletes it
// in its destructor; a later caller's object dies with its unique_ptr. Callers must go on with the
// returned pointer, not with the one they handed in.
const ContentCache* MarkupElement::SetCachedContent(std::unique_ptr<ContentCache> cache) const {
  ContentCache* expected = nullptr;
  if (cache_.compare_exchange_strong(expected, cache.get(), std::memory_order_acq_rel,
                                     std::memory_order_acquire))
    return cache.release();
  // The failed exchange has put the stored pointer into `expected`, and its acquire order makes
  // the other thread's finished object visible here.
  return expected;
}

// Empty text counts as whitespace, since the loop then finds nothing against it.
bool MarkupText::IsWhitespace() const {
  for (const char16_t unit : Text.Value()) {
    if (!CharClass::IsWhiteSpace(unit)) return false;
  }
  return true;
}

// A doc comment's text starts with exactly one hyphen: "- Title" and a lone "-" qualify, "--
// Title" does not.
bool MarkupComment::IsDoc() const {
  return !IsCodeComment && !Text.empty() && Text[0] == u'-' && (Text.size() < 2 || Text[1] != u'-');
}

// Trims the first line on its own and takes the common indent off the others. "- Title\n    a\n
// b" has later indents of 4 and 6, so 4 is removed and the result is "Title\na\n  b".
std::optional<std::u16string> MarkupComment::DocText() const {
  if (!IsDoc()) return std::nullopt;
  std::vector<std::u16string> lines =
      SplitLines(Replace(std::u16string_view(Text).substr(1), u"\r\n", u"\n"));
  std::u16string out(Trim(lines[0]));
  size_t indent = SIZE_MAX;
  for (size_t i = 1; i < lines.size(); ++i) {
    // Trimming the end turns a blank line into an empty one, which the next line then leaves out
    // of the minimum.
    lines[i] = std::u16string(TrimEnd(lines[i]));
    if (!lines[i].empty()) indent = std::min(indent, LeadingSpace(lines[i]));
  }
  // No later line holds any text, so there is nothing to cut.
  if (indent == SIZE_MAX) indent = 0;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::u16string& line = lines[i];
    out += u'\n';
    // Only an emptied line can be shorter than the common indent, and substr throws when it starts
    // past the end.
    if (line.size() < indent) {
      out.append(std::u16string_view(line).substr(LeadingSpace(line)));
    } else {
      out.append(std::u16string_view(line).substr(indent));
    }
  }
  return std::u16string(Trim(out));
}

// The first match wins when a name is repeated. The result points into Attributes, so it must not
// be kept across changes to that list.
const MarkupAttribute* MarkupElement::GetAttribute(std::u16string_view name) const {
  for (const MarkupAttribute& a : Attributes) {
    if (TextCase::EqualsIgnoringCase(a.Name, name)) return &a;
  }
  return nullptr;
}

MarkupAttribute* MarkupElement::GetAttribute(std::u16string_view name) {
  for (MarkupAttribute& a : Attributes) {
    if (TextCase::EqualsIgnoringCase(a.Name, name)) return &a;
  }
  return nullptr;
}

// Looks up several names in one pass over the attributes. `found` needs at least as many places as
// `names`, because both are indexed by the same position.
void MarkupElement::GetAttributes(std::span<const std::u16string_view> names,
                                  std::span<const MarkupAttribute*> found) const {
  // A place that is not null counts as filled below, so old contents would block a match or pass
  // for one.
  for (const MarkupAttribute*& place : found) place = nullptr;
  // Most names asked for are of another length than the attribute's (the case mapping keeps
  // lengths): those are passed over before anything else is read.
  for (const MarkupAttribute& a : Attributes) {
    const std::u16string_view name = a.Name;
    for (std::size_t i = 0; i < names.size(); ++i) {
      // A filled place is left alone, so the first of repeated attributes wins, as in
      // GetAttribute.
      if (names[i].size() == name.size() && !found[i] &&
          TextCase::EqualsIgnoringCase(name, names[i])) {
        found[i] = &a;
      }
    }
  }
}

// Null stands both for a missing attribute and for one whose ValueText is null; GetAttribute tells
// the two apart.
const std::u16string_view* MarkupElement::GetAttributeValue(std::u16string_view name) const {
  const MarkupAttribute* a = GetAttribute(name);
  return a ? a->ValueText() : nullptr;
}

std::vector<const MarkupElement*> MarkupElement::ChildElements() const {
  std::vector<const MarkupElement*> out;
  for (const auto& child : Children) {
    if (child->IsElement()) out.push_back(static_cast<const MarkupElement*>(child.get()));
  }
  return out;
}

std::vector<MarkupElement*> MarkupElement::ChildElements() {
  std::vector<MarkupElement*> out;
  for (const auto& child : Children) {
    if (child->IsElement()) out.push_back(static_cast<MarkupElement*>(child.get()));
  }
  return out;
}

// Comments do not count against this, and an element without children passes too.
bool MarkupElement::HasOnlyText() const {
  return std::none_of(Children.begin(), Children.end(),
                      [](const auto& c) { return c->IsElement(); });
}

// Comments are passed over, but text on both sides of one makes two text nodes and gives null, as
// does any element child.
const MarkupText* MarkupElement::SingleText() const {
  const MarkupText* found = nullptr;
  for (const auto& child : Children) {
    if (child->IsElement()) return nullptr;
    if (child->IsText()) {
      if (found) return nullptr;
      found = static_cast<const MarkupText*>(child.get());
    }
  }
  return found;
}

// A description attribute wins over a comment. Otherwise the element's place among its parent's
// children is found and the nodes before it are examined, so an element without a parent gets
// nothing from comments.
std::optional<std::u16string> MarkupElement::Documentation() const {
  if (const std::u16string_view* description = GetAttributeValue(u"description")) {
    return std::u16string(*description);
  }
  if (!Parent) return std::nullopt;
  const MarkupNodeList& siblings = Parent->Children;
  // Siblings stand in source order, so the element is found by halving and N
  // elements of one parent cost N log N; a list out of order is scanned.
  auto at = std::lower_bound(siblings.begin(), siblings.end(), Span.Start,
                             [](const std::unique_ptr<MarkupNode>& node, int32_t start) {
                               return node->Span.Start < start;
                             });
  auto i = static_cast<size_t>(at - siblings.begin());
  // The search stops at the first sibling with this start; others may share it, so the pointer
  // decides.
  while (i < siblings.size() && siblings[i].get() != this &&
         siblings[i]->Span.Start == Span.Start) {
    ++i;
  }
  if (i >= siblings.size() || siblings[i].get() != this) {
    i = 0;
    while (i < siblings.size() && siblings[i].get() != this) ++i;
  }
  // Walks back from the node just before the element. Whitespace text is skipped, and the first
  // other node settles the answer: only a doc comment directly above counts.
  while (i-- > 0) {
    const MarkupNode* node = siblings[i].get();
    if (const MarkupText* text = AsText(node); text && text->IsWhitespace()) continue;
    if (const MarkupComment* comment = AsComment(node); comment && comment->IsDoc()) {
      return comment->DocText();
    }
    return std::nullopt;
  }
  return std::nullopt;
}

// Nearest parent first, outermost element last.
std::vector<const MarkupElement*> MarkupElement::Ancestors() const {
  std::vector<const MarkupElement*> out;
  for (const MarkupElement* p = Parent; p; p = p->Parent) out.push_back(p);
  return out;
}

namespace {

// The walks of a document, for its const and its changing callers alike; with `Only` an
// element type, only the elements are listed, gathered in the walk instead of filtered
// from the list of every node afterwards.
template <typename Node, typename Only = Node>
std::vector<Only*> Descendants(const MarkupNodeList& nodes) {
  // Lists a node before its content, in order: an element a holding b and some text, followed by
  // c, gives a, b, the text, c.
  std::vector<Only*> out;
  // Explicit stack of (list, position): deep documents must not overflow the call stack.
  struct Frame {
    // One of the two lists is set and the other null, as their element types differ.
    const MarkupNodeList* nodes;
    const std::vector<std::unique_ptr<MarkupElement>>* blocks;
    size_t index;
  };
  std::vector<Frame> stack;
  stack.push_back({&nodes, nullptr, 0});
  while (!stack.empty()) {
    // Pushing a frame may move the stack's storage and invalidate this reference, so the position
    // is advanced while the node is read and `top` is not used after a push.
    Frame& top = stack.back();
    Node* node = nullptr;
    if (top.nodes) {
      if (top.index < top.nodes->size()) node = (*top.nodes)[top.index++].get();
    } else if (top.index < top.blocks->size()) {
      node = (*top.blocks)[top.index++].get();
    }
    if (!node) {
      stack.pop_back();
      continue;
    }
    const MarkupElement* e = AsElement(static_cast<const MarkupNode*>(node));
    if constexpr (std::is_same_v<Only, Node>) {
      out.push_back(node);
    } else if (e) {
      // Cast from `node` and not from `e`, which is const, so that changing callers get a
      // changeable element.
      out.push_back(static_cast<Only*>(node));
    }
    if (e) {
      // Pushed in reverse, so children come out before function blocks.
      if (!e->FunctionBlocks.empty()) stack.push_back({nullptr, &e->FunctionBlocks, 0});
      stack.push_back({&e->Children, nullptr, 0});
    }
  }
  return out;
}

}  // namespace

std::vector<const MarkupNode*> MarkupDocument::DescendantNodes() const {
  return Descendants<const MarkupNode>(Nodes);
}

std::vector<MarkupNode*> MarkupDocument::DescendantNodes() {
  return Descendants<MarkupNode>(Nodes);
}

std::vector<const MarkupElement*> MarkupDocument::DescendantElements() const {
  return Descendants<const MarkupNode, const MarkupElement>(Nodes);
}

std::vector<MarkupElement*> MarkupDocument::DescendantElements() {
  return Descendants<MarkupNode, MarkupElement>(Nodes);
}

MarkupElement* MarkupDocument::FindElementAt(int32_t offset) {
  // Casting const away is sound here because this overload runs on a changeable document.
  return const_cast<MarkupElement*>(std::as_const(*this).FindElementAt(offset));
}

// Goes down one level at a time to the innermost element around the offset. An element's edges lie
// outside it: a span from 10 of length 5 holds 11 to 14, and 15 only when the text ends there, so
// that the end of the file still finds its element.
const MarkupElement* MarkupDocument::FindElementAt(int32_t offset) const {
  int32_t text_length = Source ? static_cast<int32_t>(Source->Text().size()) : 0;
  auto holds = [&](const MarkupElement* e) {
    int32_t end = e->Span.Start + e->Span.Length;
    return e->Span.Start < offset &&
           (offset < end || (end == text_length && offset == text_length));
  };
  MarkupElement* found = nullptr;
  const MarkupNodeList* list = &Nodes;
  const std::vector<std::unique_ptr<MarkupElement>>* blocks = nullptr;
  while (true) {
    MarkupElement* next = nullptr;
    // Function blocks are asked before the children; the document's own level has none.
    if (blocks) {
      for (const auto& b : *blocks) {
        if (holds(b.get())) {
          next = b.get();
          break;
        }
      }
    }
    if (!next && list) {
      for (const auto& n : *list) {
        MarkupElement* e = AsElement(n.get());
        if (e && holds(e)) {
          next = e;
          break;
        }
      }
    }
    // Nothing deeper holds the offset, so the last element entered is the answer, or null when no
    // top-level element held it.
    if (!next) return found;
    found = next;
    list = &next->Children;
    blocks = &next->FunctionBlocks;
  }
}

}  // namespace Wendril::Syntax
