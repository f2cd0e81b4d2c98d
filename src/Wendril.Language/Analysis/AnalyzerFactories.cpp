// A refinement type's factory, which turns a value into one of the types made
// from it, and calls of generic functions, whose arguments typed by one type
// parameter must be of one kind.
#include <unordered_set>

#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Metadata/TypeOptions.h"
#include "Wendril.Syntax/Text/Trimming.h"
#include "Wendril.Syntax/Text/TypeText.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

namespace {

// The longest chain followed, the starting element included, so a chain never holds more than 32
// elements.
constexpr int kMaxChain = 32;

// A missing attribute and a blank one both come back as empty text, so callers need only test for
// empty.
std::u16string TrimmedValue(const MarkupElement& element, std::u16string_view name) {
  const std::u16string_view* value = element.GetAttributeValue(name);
  return value ? std::u16string(Trimming::Trim(*value)) : std::u16string();
}

// How a message names a value of that shape.
std::u16string DescribedShape(const TypeShape& shape) {
  // The declared name wins over the kind: a map named Person reads as "a Person", an unnamed one
  // as "a map".
  if (shape.Name) return u"a " + *shape.Name;
  const std::u16string& type = shape.Type();
  if (type == u"number") return u"a number";
  if (type == u"string") return u"text";
  if (type == u"bool") return u"true or false";
  if (type == u"list") return u"a list";
  if (type == u"map") return u"a map";
  return u"a " + type;
}

}  // namespace

// Follows the single base of each type to the next. The result starts with the element itself, so
// a caller looking for ancestors starts at index 1. If Square is made from Rect and Rect from
// Shape, Square gives Square, Rect, Shape.
std::vector<const MarkupElement*> Analyzer::RefinementChain(const MarkupElement& element) {
  std::vector<const MarkupElement*> chain{&element};
  const MarkupElement* current = &element;
  while (chain.size() < kMaxChain) {
    const std::vector<std::u16string> names = WithNames(*current);
    // A type with no base or with several is no refinement of one type, so the chain ends at it.
    if (names.size() != 1) break;
    const MarkupElement* next =
        TypeElementNamed(TypeInference::WithoutTypeArguments(names.front()));
    // A base that no type element declares ends the chain, and so does one already in it. Two
    // types made from each other give a chain of two rather than going round up to the limit.
    if (!next || std::find(chain.begin(), chain.end(), next) != chain.end()) break;
    chain.push_back(next);
    current = next;
  }
  return chain;
}

// Collects the named types whose one base is the given type, from this document first and then
// from the imported ones. Only direct children match, since each type's own base is compared and
// no chain is followed.
std::vector<std::u16string> Analyzer::FactoryCandidates(std::u16string_view type_name) {
  std::vector<std::u16string> out;
  std::unordered_set<std::u16string> seen;
  std::vector<const MarkupDocument*> documents{analysis_->Markup.get()};
  for (const MarkupDocument* imported : ImportedDocuments()) documents.push_back(imported);
  for (const MarkupDocument* document : documents) {
    for (const MarkupElement* element : document->DescendantElements()) {
      if (!ElementNamed(*element, u"type")) continue;
      const std::vector<std::u16string> bases = WithNames(*element);
      std::u16string name = TrimmedValue(*element, u"name");
      // The insert comes last so that a name is recorded only once the other tests have passed. A
      // type of the same name with another base therefore doesn't hide a later one that matches,
      // while a second match is dropped.
      if (bases.size() != 1 || TypeInference::WithoutTypeArguments(bases.front()) != type_name ||
          name.empty() || !seen.insert(name).second) {
        continue;
      }
      out.push_back(std::move(name));
    }
  }
  return out;
}

// Judges a factory in two passes: first the kind of value its body gives, then each type named as
// a candidate in a try-each, wherever in the expression that stands.
void Analyzer::CheckFactory(const MarkupElement& element, TypeShape* shape,
                            const ExpressionRegion* region) {
  if (!ElementNamed(element, u"type")) return;
  // This comes before the tests of shape and region, so the attribute is reported on a type that
  // has no factory expression too.
  if (const MarkupAttribute* variants = element.GetAttribute(u"variants");
      variants && variants->Value) {
    Report(OptionSpan(*variants), DiagnosticSeverity::Error, u"WD3006",
           Wording::Prose(TypeFactory::VariantsRetired(variants->Value->Value())));
  }
  if (!shape || !shape->Base || !region) return;
  const ExprPtr root = region->FirstNode().value_or(nullptr);
  if (!root) return;
  const std::u16string type = shape->Name.value_or(DeclarationName(element));
  ExprPtr body = root;
  // For a lambda it is the result that matters, so its body is inferred in place of the lambda.
  // The walk further down still starts from the root.
  if (const auto* lambda = root->As<LambdaNode>(); lambda && lambda->Body) body = lambda->Body;
  const TypeShape* given = Infer(body, *region);
  // Only a plain value of known kind is a fault here, such as a bare number. A vague shape can't
  // be judged, a named or refined one is let through, and a try-each has its candidates judged one
  // by one below.
  if (!given->IsVague() && !given->Name && !given->Base && !body->Is<TryEachNode>()) {
    Report(region->ToSource(body->Span), DiagnosticSeverity::Error, u"WD5005",
           Wording::Prose(TypeFactory::NotItsType(type, Article(given->Display(0)))));
  }
  for (ExprPtr node : root->DescendantsAndSelf()) {
    const auto* each = node->As<TryEachNode>();
    if (!each) continue;
    for (ExprPtr candidate : each->Candidates) {
      const auto* identifier = candidate ? candidate->As<IdentifierNode>() : nullptr;
      if (!identifier) continue;
      const TextSpan span = region->ToSource(identifier->Span);
      const std::u16string name(identifier->Name);
      if (name == type) {
        Report(span, DiagnosticSeverity::Error, u"WD3006",
               Wording::Prose(TypeFactory::CallsItself(type)));
        continue;
      }
      // A name that no type element declares can't be placed in a chain, so it is passed over
      // here.
      const MarkupElement* declaring = TypeElementNamed(name);
      if (!declaring) continue;
      bool child = false;
      std::vector<const MarkupElement*> chain = RefinementChain(*declaring);
      // Index 0 is the candidate itself, so the search starts at its base. A descendant at any
      // depth counts: for a factory of Shape, Square made from Rect made from Shape is found at
      // index 2.
      for (std::size_t i = 1; i < chain.size(); ++i) {
        child = child || TrimmedValue(*chain[i], u"name") == type;
      }
      if (child) continue;
      const std::vector<std::u16string> bases = WithNames(*declaring);
      // Stays without a value when the candidate has no bases, which keeps that case apart from a
      // list such as "A, B".
      std::optional<std::u16string> joined;
      for (const std::u16string& base : bases) {
        joined = joined ? *joined + u", " + base : base;
      }
      Report(span, DiagnosticSeverity::Error, u"WD3006",
             Wording::Prose(TypeFactory::NotAChild(type, name, joined)));
    }
  }
}

// Each binding holds a shape and the argument it came from. The other arguments typed by the same
// parameter are compared with that shape: if T was bound by 1, passing 'x' for another T is
// reported at 'x'.
void Analyzer::CheckGenericCall(const Symbol& function, const CommandCallNode& call,
                                const ExpressionRegion& region) {
  const std::vector<std::u16string> parameters = TypeInference::TypeParametersOf(function.Element);
  if (parameters.empty()) return;
  auto bound = Inference().BindTypeParameters(function, call, region);
  for (const auto& [parameter, argument] : TypeInference::ArgumentsOf(function, call)) {
    if (!parameter->Type || !argument->Value) continue;
    std::u16string_view written = Trimming::Trim(*parameter->Type);
    // An optional parameter written T? still stands for T, so the mark is dropped before the
    // lookup. The rest must equal a type parameter exactly, or the argument isn't compared.
    if (written.ends_with(u'?')) written = Trimming::Trim(written.substr(0, written.size() - 1));
    const std::u16string key(written);
    if (std::find(parameters.begin(), parameters.end(), key) == parameters.end()) continue;
    auto binding = bound.find(key);
    // The argument that set the binding would only be compared with itself.
    if (binding == bound.end() || binding->second.second == argument) continue;
    const TypeShape* shape = Infer(argument->Value, region);
    const TypeShape* bound_shape = binding->second.first;
    if (shape->IsVague() || bound_shape->IsVague()) continue;
    // Names count only when both shapes have one. A map named Order agrees with an unnamed map,
    // but not with a map named Customer.
    const bool same = shape->Type() == bound_shape->Type() &&
                      (!shape->Name || !bound_shape->Name || *shape->Name == *bound_shape->Name);
    if (same) continue;
    std::u16string bound_name;
    if (binding->second.second->Name) {
      bound_name = std::u16string(*binding->second.second->Name);
    } else {
      // An argument passed by position carries no name, so the pairs are gone through again to
      // find the parameter it filled.
      for (const auto& [other, given] : TypeInference::ArgumentsOf(function, call)) {
        if (given == binding->second.second) bound_name = other->Name;
      }
    }
    Report(region.ToSource(argument->Value->Span), DiagnosticSeverity::Error, u"WD5005",
           Wording::Format(u"@", function.Name, u"() takes one type for ", key, u": '", bound_name,
                           u"' is ", DescribedShape(*bound_shape), u", so '", parameter->Name,
                           u"' must be too, but this is ", DescribedShape(*shape), u"."));
  }
}

}  // namespace Wendril::Language
