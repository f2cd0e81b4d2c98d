/*
 * Builds field definitions and works out their defaults and from paths. A default is kept as
 * source text: EvaluateDefault runs it through the evaluator in a new scope, while
 * DefaultIsWrittenOut only parses it and lets WrittenOut judge the syntax tree. Since the name,
 * type and texts are const, WithType changes a field by making a new one. ParsePath stands apart
 * and turns the text of a from path into keys and indexes, giving none at the first malformed
 * piece.
 */
#include "Wendril.Core/Runtime/Shapes/FieldDefinition.h"

#include <charconv>

#include "Wendril.Core/Runtime/Shapes/RecordType.h"
#include "Wendril.Core/Runtime/Shapes/ShapeEvaluator.h"
#include "Wendril.Core/Runtime/Shapes/TypeScope.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Core {

// Optional is worked out from the members Type and DefaultText, because the parameters have been
// moved from by then. Members are set in the order the class declares them, so those two must stay
// declared above Optional. A field with a default but no `?` gets Optional true and
// explicit_optional_ false.
FieldDefinition::FieldDefinition(std::u16string name, TypeRefPtr type,
                                 std::optional<std::u16string> from,
                                 std::optional<FromPath> from_path,
                                 std::optional<std::u16string> default_text,
                                 std::optional<std::u16string> computed,
                                 std::optional<std::u16string> description, bool optional)
    : Name(std::move(name)),
      Type(std::move(type)),
      From(std::move(from)),
      Path(std::move(from_path)),
      DefaultText(std::move(default_text)),
      Computed(std::move(computed)),
      Description(std::move(description)),
      Optional(optional || (Type && Type->Optional) || DefaultText.has_value()),
      explicit_optional_(optional) {}

// Optional is worked out again for the copy, so passing false still gives an optional field when
// the new type is optional or there is a default. Owner and the two flags aren't constructor
// arguments and have to be copied by hand.
FieldPtr FieldDefinition::WithType(TypeRefPtr type, bool optional) const {
  auto copy = std::make_shared<FieldDefinition>(Name, std::move(type), From, Path, DefaultText,
                                                Computed, Description, optional);
  copy->Owner = Owner;
  copy->ConstructInput = ConstructInput;
  copy->Private = Private;
  return copy;
}

Value FieldDefinition::EvaluateDefault(IShapeEvaluator* evaluator, const RecordType& type,
                                       void (*prepare)(TypeScope&, const void*),
                                       const void* prepare_data) const {
  // This comes before the evaluator test, so a field without a default gives an empty value even
  // when there is no interpreter.
  if (!DefaultText) return Value();
  const RecordType& owner = Owner ? *Owner : type;
  // Names that `prepare` declares land in this child scope and leave the owner's scope unchanged.
  TypeScope scope(owner.Scope());
  if (prepare) prepare(scope, prepare_data);
  if (!evaluator) {
    throw WendrilException(u"The default of '" + Name + u"' needs an interpreter to run.",
                           u"Runtime");
  }
  return evaluator->Evaluate(*DefaultText, &scope, owner.Module());
}

namespace {

// Accepts chains of plain names such as a.b.c. A call, an index or a null-safe step anywhere in
// the chain makes it false.
bool DottedName(const Syntax::ExprNode* node) {
  if (node->As<Syntax::IdentifierNode>()) return true;
  const auto* member = node->As<Syntax::MemberNode>();
  return member && !member->NullSafe && member->Target && DottedName(member->Target);
}

// The constants a declaration writes out, which data models can keep as
// column defaults: literals, bare words, enum members, signed numbers and
// lists and maps of those.
bool WrittenOut(const Syntax::ExprNode* node) {
  if (!node) return false;
  if (const auto* literal = node->As<Syntax::LiteralNode>()) return !literal->Template;
  if (node->As<Syntax::IdentifierNode>()) return true;
  if (const auto* member = node->As<Syntax::MemberNode>()) {
    return !member->NullSafe && member->Target && DottedName(member->Target);
  }
  if (const auto* lambda = node->As<Syntax::LambdaNode>()) {
    return lambda->IsItemFunction && lambda->ItemMember.has_value();
  }
  // One sign directly on a literal is allowed: -5 passes, while -(-5) and -x don't.
  if (const auto* unary = node->As<Syntax::UnaryNode>()) {
    const auto* operand = unary->Operand ? unary->Operand->As<Syntax::LiteralNode>() : nullptr;
    return (unary->Operator == u"-" || unary->Operator == u"+") && operand && !operand->Template;
  }
  // A single item that isn't constant rules out the whole list. An empty list passes.
  if (const auto* list = node->As<Syntax::ListNode>()) {
    for (const auto& item : list->Items)
      if (!WrittenOut(item)) return false;
    return true;
  }
  if (const auto* map = node->As<Syntax::MapNode>()) {
    // Only the values are examined, not the keys.
    for (const auto& entry : map->Entries)
      if (!entry || !WrittenOut(entry->Value)) return false;
    return true;
  }
  if (const auto* entry = node->As<Syntax::MapEntryNode>()) return WrittenOut(entry->Value);
  return false;
}

}  // namespace

bool FieldDefinition::DefaultIsWrittenOut() const {
  if (!DefaultText) return false;
  auto parse = Syntax::ExpressionParser::ParseExpression(std::u16string_view(*DefaultText));
  // A default that doesn't parse counts as not written out; no error is raised here.
  if (!parse.Errors.empty()) return false;
  return WrittenOut(parse.Root());
}

std::optional<FromPath> FieldDefinition::ParsePath(std::optional<std::u16string_view> given) {
  if (!given) return std::nullopt;
  std::u16string_view text = Syntax::Trimming::Trim(*given);
  if (text.empty()) return std::nullopt;
  FromPath path;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == u'[') {
      std::size_t close = text.find(u']', i);
      if (close == std::u16string_view::npos) return std::nullopt;
      std::u16string_view inside = Syntax::Trimming::Trim(text.substr(i + 1, close - i - 1));
      // from_chars reads char, not char16_t, so the digits are copied over. Characters above 0x7F
      // are refused first, because the cast could turn them into a different character.
      std::string ascii;
      for (char16_t c : inside) {
        if (c > 0x7F) return std::nullopt;
        ascii.push_back(static_cast<char>(c));
      }
      const char* begin = ascii.data();
      // from_chars doesn't accept a leading plus, so it is stepped over.
      if (!ascii.empty() && ascii[0] == '+') ++begin;
      std::int32_t number = 0;
      auto [end, ec] = std::from_chars(begin, ascii.data() + ascii.size(), number);
      // The number must use up all the text between the brackets. [1x], [], a negative index and
      // one too large for 32 bits are all refused.
      if (ascii.empty() || ec != std::errc() || end != ascii.data() + ascii.size() || number < 0)
        return std::nullopt;
      path.push_back(PathSegment{u"", number, true});
      i = close + 1;
      // After a closing bracket only the end, a dot or another bracket may follow: a[0][1] and
      // a[0].b pass, a[0]b and a trailing dot don't.
      if (i < text.size()) {
        if (text[i] == u'.') {
          ++i;
          if (i == text.size()) return std::nullopt;
        } else if (text[i] != u'[') {
          return std::nullopt;
        }
      }
      continue;
    }
    std::size_t end = text.find_first_of(u".[", i);
    if (end == std::u16string_view::npos) end = text.size();
    std::u16string_view piece = Syntax::Trimming::Trim(text.substr(i, end - i));
    // An empty piece comes from a leading dot or from two dots in a row, as in a..b.
    if (piece.empty()) return std::nullopt;
    path.push_back(PathSegment{std::u16string(piece), 0, false});
    i = end;
    if (i < text.size() && text[i] == u'.') {
      ++i;
      if (i == text.size()) return std::nullopt;
    }
  }
  // A path has to start with a key, so [0].name is refused.
  if (path.empty() || path.front().IsIndex) return std::nullopt;
  return path;
}

}  // namespace Wendril::Core
