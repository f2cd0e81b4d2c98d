/*
 * Turns a parsed call back into an element by parsing its source text a second time. Checks on the
 * callee come first; then the call's text is cut out, padded to its file position and parsed, and
 * the one matching element is lifted out together with its arena. A failed check on the way gives
 * an empty result, so the caller gets a whole element or nothing.
 */
#include "Wendril.Syntax/Code/StatementElements.h"

#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Markup/DecodedText.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Metadata/CodeArguments.h"
#include "Wendril.Syntax/Metadata/ElementInfo.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/SourceText.h"

namespace Wendril::Syntax {

namespace {

bool IsLowerStart(std::u16string_view name) { return !name.empty() && CharClass::IsLower(name[0]); }

}  // namespace

std::optional<StatementElement> StatementElements::Read(const DecodedText& text,
                                                        const ExprNode* call, const Lookup& lookup,
                                                        CodeParse parse) {
  const CallNode* node = call ? call->As<CallNode>() : nullptr;
  if (!parse || !node || !node->Callee || !lookup) return std::nullopt;
  const auto* callee = node->Callee->As<IdentifierNode>();
  if (!callee || !IsLowerStart(callee->Name)) return std::nullopt;
  const ElementInfo* info = lookup(callee->Name);
  if (!info) return std::nullopt;

  // The call must stand in the text with one source offset per character,
  // so that positions in the new parse are positions in the file.
  const int64_t start = node->Span.Start, length = node->Span.Length;
  const auto size = static_cast<int64_t>(text.Value().size());
  if (start < 0 || length <= 0 || start + length > size) return std::nullopt;
  // With origin 40 and length 3 the offsets must run 40, 41, 42; a character that breaks the run
  // ends the attempt.
  const int32_t origin = text.OffsetAt(static_cast<size_t>(start));
  for (int64_t i = 1; i < length; ++i)
    if (text.OffsetAt(static_cast<size_t>(start + i)) != origin + i) return std::nullopt;

  // Spaces stand in for the text before the call: one at offset 40 gets 40 of them, so positions
  // need no shifting afterwards.
  std::u16string source(static_cast<size_t>(origin > 0 ? origin : 0), u' ');
  source.append(text.Value(), static_cast<size_t>(start), static_cast<size_t>(length));
  MarkupDocument document = parse(std::make_shared<SourceText>(std::move(source)));
  for (const Diagnostic& d : document.Diagnostics)
    if (d.Severity == DiagnosticSeverity::Error) return std::nullopt;

  MarkupElement* root = nullptr;
  for (auto& top : document.Nodes) {
    if (!top->IsElement()) continue;
    if (root) return std::nullopt;
    root = static_cast<MarkupElement*>(top.get());
  }
  if (!root) return std::nullopt;
  // The child count serves as the mark for "none yet"; a second child element is refused as
  // ambiguous.
  size_t found = root->Children.size();
  for (size_t i = 0; i < root->Children.size(); ++i) {
    if (!root->Children[i]->IsElement()) continue;
    if (found != root->Children.size()) return std::nullopt;
    found = i;
  }
  if (found == root->Children.size()) return std::nullopt;
  if (static_cast<MarkupElement*>(root->Children[found].get())->Name != callee->Name)
    return std::nullopt;
  StatementElement out;
  // The arena leaves with the element, because the local document is destroyed on return.
  out.Arena = std::move(document.Arena);
  out.Element.reset(static_cast<MarkupElement*>(root->Children[found].release()));
  root->Children.erase(root->Children.begin() + static_cast<std::ptrdiff_t>(found));
  MarkupElement* element = out.Element.get();
  element->Parent = nullptr;
  CodeArguments::Normalise(*element, info);
  return out;
}

}  // namespace Wendril::Syntax
