// The shapes a built-in method calls a lambda argument with: the list's
// items, the index, the running total of a reduce. The lambda's body is then
// checked against them instead of `any`.
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Catalog/LanguageCatalog.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Metadata/CallableInfo.h"

namespace Wendril::Language {

// Literals compared as views: their length is known without counting.
using namespace std::string_view_literals;

using namespace Wendril::Syntax;

namespace {

TypeShape* KnownOrUnknown(TypeShape* shape) {
  return shape && shape->Type() != u"any"sv ? shape : TypeShape::Unknown();
}

}  // namespace

TypeShape* Analyzer::QueryRecord(const TypeShape& shape) {
  const bool model = shape.Keyword() && *shape.Keyword() == u"model"sv;
  if (!model && shape.Type() != u"query"sv) return nullptr;
  return shape.Instance;
}

bool Analyzer::FillsPicks(const TypeShape& shape, std::size_t count) {
  return count >= 2 &&
         (shape.ElementLength == -1 || shape.ElementLength == static_cast<int32_t>(count));
}

std::optional<std::vector<TypeShape*>> Analyzer::LambdaParameterShapes(
    std::u16string_view method, TypeShape* receiver, const NodeList<ArgumentNode>* arguments,
    const ExpressionRegion* region) {
  if (!receiver) return std::nullopt;
  if (method == u"where"sv || method == u"or_where"sv || method == u"where_not"sv) {
    // A query's lambda is given one row of its model.
    if (TypeShape* row = QueryRecord(*receiver)) return std::vector<TypeShape*>{row};
  }
  const std::u16string& type = receiver->Type();
  if (type != u"list"sv && type != u"map"sv && type != u"number"sv) return std::nullopt;
  const ParameterInfo* callback = nullptr;
  for (const CallableInfo* info : AcceptedMethods(method, type, receiver->Facts())) {
    if (info->Name != method) continue;
    for (const Signature& signature : info->Signatures) {
      for (const ParameterInfo& parameter : signature.Parameters) {
        if (parameter.Callback && parameter.Callback->IsCallback()) {
          callback = &parameter;
          break;
        }
      }
      if (callback) break;
    }
    if (callback) break;
  }
  TypeShape* element = KnownOrUnknown(receiver->Element());
  if (arguments) {
    for (const ArgumentNode* argument : *arguments) {
      if (argument->Name) continue;
      const auto* lambda = argument->Value ? argument->Value->As<LambdaNode>() : nullptr;
      if (lambda && element != TypeShape::Unknown() &&
          FillsPicks(*receiver, lambda->Parameters.size())) {
        // Each parameter takes one item of an inner list (pairs, triples).
        TypeShape* inner = KnownOrUnknown(element->Element());
        if (inner == TypeShape::Unknown()) return std::nullopt;
        return std::vector<TypeShape*>(lambda->Parameters.size(), inner);
      }
      break;
    }
  }
  if (!callback) {
    if (type == u"list"sv && element != TypeShape::Unknown())
      return std::vector<TypeShape*>{element};
    return std::nullopt;
  }
  TypeShape* total = nullptr;
  if ((method == u"reduce"sv || method == u"scan"sv) && arguments && region) {
    const ArgumentNode* initial = nullptr;
    int unnamed = 0;
    for (const ArgumentNode* argument : *arguments) {
      if (argument->Name && *argument->Name == u"initial"sv) initial = argument;
      if (!argument->Name && ++unnamed == 2 && !initial) initial = argument;
    }
    if (initial && initial->Value) total = Infer(initial->Value, *region);
  }
  // Sized at once: growing it item by item costs an allocation a parameter.
  std::vector<TypeShape*> shapes;
  shapes.reserve(callback->Callback->Parameters.size());
  bool known = false;
  for (const ParameterInfo& parameter : callback->Callback->Parameters) {
    const std::u16string& name = parameter.Name;
    TypeShape* shape = TypeShape::Unknown();
    if (name == u"a"sv || name == u"b"sv || name == u"item"sv || name == u"value"sv) {
      shape = element;
    } else if (name == u"i"sv || name == u"index"sv) {
      // The shared plain shapes: an item parameter already takes a literal list's shared
      // item shape, so nothing a lambda does with a parameter changes its shape.
      shape = TypeShape::Shared(TypeShape::Plain::Number);
    } else if (name == u"key"sv) {
      shape = TypeShape::Shared(TypeShape::Plain::String);
    } else if (name == u"total"sv) {
      shape = total && total->Type() != u"any"sv ? total : element;
    }
    known = known || shape->Type() != u"any"sv;
    shapes.push_back(shape);
  }
  if (!known) return std::nullopt;
  return shapes;
}

}  // namespace Wendril::Language
