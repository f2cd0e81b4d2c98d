// Code parser fuzz target: any text gives a document whose spans lie in the
// text, every child and function block inside its parent and in source
// order, parents and owners pointing back, attributes inside their element,
// and decoded texts whose offsets never decrease.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Wendril.Syntax/Code/CodeParser.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace {

using namespace Wendril::Syntax;

// Inputs beyond this add no new paths, only time.
constexpr size_t kMaxInput = 16 * 1024;

[[noreturn]] void Fail(const char* what, int line) {
  std::fprintf(stderr, "CodeParserFuzz: %s failed at line %d\n", what, line);
  std::abort();
}

// Names the broken invariant, so that a crash report says what went wrong.
#define Check(ok) ((ok) ? (void)0 : Fail(#ok, __LINE__))

void CheckSpan(TextSpan s, int32_t length) {
  Check(s.Start >= 0 && s.Length >= 0 && s.Start + s.Length <= length);
}

bool Inside(TextSpan inner, TextSpan outer) {
  return inner.Start >= outer.Start && inner.Start + inner.Length <= outer.Start + outer.Length;
}

void CheckText(const DecodedText& d, int32_t length) {
  int32_t previous = d.OffsetAt(0);
  for (size_t i = 0; i <= d.Value().size(); ++i) {
    const int32_t offset = d.OffsetAt(i);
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
  Check(e->IsStartTagClosed && !e->EndNameSpan);
  CheckSpan(e->NameSpan, length);
  CheckSpan(e->StartTagSpan, length);
  CheckSpan(e->ContentSpan, length);
  Check(Inside(e->StartTagSpan, e->Span));
  Check(Inside(e->ContentSpan, e->Span));
  for (const MarkupAttribute& a : e->Attributes) {
    Check(a.Owner == e);
    CheckSpan(a.Span, length);
    CheckSpan(a.NameSpan, length);
    Check(Inside(a.Span, e->Span));
    Check(a.Value.has_value());
    CheckText(*a.Value, length);
  }
  int32_t previous_end = e->Span.Start;
  for (const auto& child : e->Children) {
    CheckNode(*child, e, length);
    Check(child->Span.Start >= previous_end);
    previous_end = child->Span.Start + child->Span.Length;
  }
  for (const auto& block : e->FunctionBlocks) {
    Check(block->IsFunctionBlock);
    CheckNode(*block, e, length);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  auto source = std::make_shared<SourceText>(Utf8::Decode(bytes));
  const int32_t length = source->Length();
  const MarkupDocument doc = CodeParser::Parse(source);
  Check(!doc.Nodes.empty());
  for (const auto& node : doc.Nodes) CheckNode(*node, nullptr, length);
  for (const Diagnostic& d : doc.Diagnostics) CheckSpan(d.Span, length);
  for (const auto& [offset, block] : doc.FunctionBlocks) {
    Check(offset >= 0 && offset < length && block->Parent != nullptr);
  }
  return 0;
}
