/*
 * Reads option arguments from the parsed expression tree and words the advice to write a yes/no
 * option as a flag. Spelling relies on BoolLiteral to recognise the value, Message quotes what
 * Spelling returns, and Span gives the range that the flag would replace. The nodes are only read.
 */
#include "Wendril.Syntax/Metadata/DirectiveFlags.h"

#include <algorithm>

#include "Wendril.Syntax/Expressions/ExprNodes.h"

namespace Wendril::Syntax {

std::optional<bool> DirectiveFlags::BoolLiteral(const ExprNode* node) {
  const LiteralNode* literal = node ? node->As<LiteralNode>() : nullptr;
  if (!literal || literal->Kind != LiteralKind::Bool) return std::nullopt;
  return literal->Text == u"true";
}

std::optional<std::u16string_view> DirectiveFlags::Word(const ExprNode* node) {
  if (!node) return std::nullopt;
  if (const auto* id = node->As<IdentifierNode>()) return id->Name;
  const auto* literal = node->As<LiteralNode>();
  // A string literal with a Template is refused, so only fixed text counts as a word.
  if (literal && literal->Kind == LiteralKind::String && !literal->Template) return literal->Text;
  return std::nullopt;
}

std::optional<std::u16string> DirectiveFlags::Spelling(const ArgumentNode* argument) {
  if (!argument || argument->IsFlag || !argument->Name) return std::nullopt;
  const std::optional<bool> value = BoolLiteral(argument->Value);
  if (!value) return std::nullopt;
  std::u16string name(*argument->Name);
  return *value ? name : u"not " + name;
}

std::u16string DirectiveFlags::Message(const ArgumentNode& argument) {
  const std::u16string name(argument.Name.value_or(u""));
  // Falls back to the plain name when Spelling has no answer, so the sentence still names an
  // option.
  return u"'" + name + u"' is a yes/no option, so write it as a flag: " +
         Spelling(&argument).value_or(name) +
         u". A flag on its own means true, and not in front means false.";
}

TextSpan DirectiveFlags::Span(const ArgumentNode& argument) {
  const int32_t start = argument.NameSpan.Start;
  const int32_t end = argument.Value ? argument.Value->Span.End() : argument.Span.End();
  // For `copy: true` starting at 5 the value ends at 15, giving a length of 10. The max keeps the
  // length from going negative.
  return TextSpan(start, std::max(0, end - start));
}

std::u16string DirectiveFlags::Example(std::u16string_view name, std::u16string_view description) {
  const std::u16string marker = std::u16string(name) + u": ";
  // Takes the last mention, since the example ends the description: for `size`, "Use size: 4, or
  // size: 8." gives "size: 8".
  const size_t at = description.rfind(marker);
  if (at == std::u16string_view::npos) return std::u16string(name) + u": \u2026";
  std::u16string_view rest = description.substr(at);
  size_t cut = rest.find(u" is ");
  // Tried only when " is " was not found; either one marks where prose follows the example.
  if (cut == std::u16string_view::npos) cut = rest.find(u", or ");
  if (cut != std::u16string_view::npos) rest = rest.substr(0, cut);
  // Drops a sentence's full stop but keeps a closing "..." whole.
  if (rest.ends_with(u".") && !rest.ends_with(u"..")) rest.remove_suffix(1);
  return std::u16string(rest);
}

}  // namespace Wendril::Syntax
