// Shapes carried from run to run: what a run collects (result shapes of
// functions, the shapes callers pass to parameters), how two collections
// compare, and how several shapes merge into one (Unify, CommonRefinement,
// Widen).
#include <algorithm>
#include <span>
#include <tuple>
#include <unordered_set>

#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Grammar/StringBlock.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"

namespace Wendril::Language {

// Literals compared as views: their length is known without counting.
using namespace std::string_view_literals;

using namespace Wendril::Syntax;

namespace {

// A shape, its base, the base's base...; a chain that comes back on itself
// (never built on purpose) ends at the depth limit.
std::vector<TypeShape*> Ancestors(TypeShape* shape) {
  std::vector<TypeShape*> out;
  for (; shape && static_cast<int>(out.size()) < TypeShape::kMaxDepth; shape = shape->Base) {
    out.push_back(shape);
  }
  return out;
}

}  // namespace

TypeShape* Analyzer::Unify(DocumentAnalysis& analysis, std::span<TypeShape* const> shapes) {
  // The shapes that say something (not vague), read in place: the list of them is made only
  // for the rare merges that need it.
  TypeShape* first = nullptr;
  std::size_t kept_count = 0;
  bool any_null = false;
  bool same_name = true;
  for (TypeShape* shape : shapes) {
    if (!shape) continue;
    if (shape->Type() == u"null"sv) any_null = true;
    if (shape->IsVague()) continue;
    ++kept_count;
    if (!first) {
      first = shape;
      continue;
    }
    if (shape->Type() != first->Type()) return TypeShape::Unknown();
    same_name = same_name && shape->Name == first->Name;
  }
  if (!first) return any_null ? analysis.New<TypeShape>(u"null") : TypeShape::Unknown();
  if (first->Base && same_name) return first;
  if (!first->Base && (first->Type() != u"map"sv || kept_count == 1)) return first;
  std::vector<TypeShape*> kept;
  kept.reserve(kept_count);
  for (TypeShape* shape : shapes) {
    if (shape && !shape->IsVague()) kept.push_back(shape);
  }
  return first->Base ? CommonRefinement(analysis, kept) : MergedMaps(analysis, kept);
}

TypeShape* Analyzer::MergedMaps(DocumentAnalysis& analysis, const std::vector<TypeShape*>& shapes) {
  TypeShape* map = analysis.New<TypeShape>(u"map");
  for (const TypeShape* shape : shapes) {
    for (const auto& field : shape->Fields) map->Fields.Add(field.Name, field.Value);
  }
  // A field is certain only when every map has it for certain.
  for (const auto& entry : map->Fields) {
    if (!entry.Value.Certain) continue;
    for (const TypeShape* shape : shapes) {
      const FieldInfo* own = shape->Fields.Find(entry.Name);
      if (!own || !own->Certain) {
        map->Fields.Find(entry.Name)->Certain = false;
        break;
      }
    }
  }
  return map;
}

TypeShape* Analyzer::CommonRefinement(DocumentAnalysis& analysis,
                                      const std::vector<TypeShape*>& shapes) {
  if (shapes.empty()) return TypeShape::Unknown();
  TypeShape* first = shapes.front();
  std::vector<std::unordered_set<std::u16string>> names_of;
  for (TypeShape* shape : shapes) {
    std::unordered_set<std::u16string> names;
    for (TypeShape* ancestor : Ancestors(shape)) {
      if (ancestor->Name) names.insert(*ancestor->Name);
    }
    names_of.push_back(std::move(names));
  }
  TypeShape* candidate = first->Base;
  int steps = 0;
  while (candidate && candidate->Base && steps++ < TypeShape::kMaxDepth) {
    const bool shared = candidate->Name &&
                        std::all_of(names_of.begin(), names_of.end(),
                                    [&](const auto& n) { return n.count(*candidate->Name) > 0; });
    if (shared) break;
    candidate = candidate->Base;
  }
  // The method names every shape has along its ancestors, in the first's order.
  std::vector<std::u16string> common;
  {
    std::vector<std::unordered_set<std::u16string>> methods_of;
    for (TypeShape* shape : shapes) {
      std::unordered_set<std::u16string> methods;
      for (TypeShape* ancestor : Ancestors(shape)) {
        for (const auto& method : ancestor->Methods) methods.insert(method.Name);
      }
      methods_of.push_back(std::move(methods));
    }
    std::unordered_set<std::u16string> seen;
    for (TypeShape* ancestor : Ancestors(first)) {
      for (const auto& method : ancestor->Methods) {
        const bool everywhere =
            std::all_of(methods_of.begin(), methods_of.end(),
                        [&](const auto& m) { return m.count(method.Name) > 0; });
        if (everywhere && seen.insert(method.Name).second) common.push_back(method.Name);
      }
    }
  }
  if (!candidate) return TypeShape::Unknown();
  std::vector<TypeShape*> candidate_chain = Ancestors(candidate);
  auto has_method = [&](const std::u16string& name) {
    return std::any_of(candidate_chain.begin(), candidate_chain.end(),
                       [&](const TypeShape* s) { return s->Methods.Contains(name); });
  };
  if (std::all_of(common.begin(), common.end(), has_method)) return candidate;
  TypeShape* shape = analysis.New<TypeShape>(first->Type());
  shape->SetElement(first->Element());
  shape->Declared = first->Declared;
  shape->PlainText = first->PlainText;
  shape->Base = candidate;
  for (const std::u16string& name : common) {
    for (TypeShape* ancestor : Ancestors(first)) {
      if (Symbol* const* method = ancestor->Methods.Find(name)) {
        shape->Methods.Add(name, *method);
        break;
      }
    }
  }
  return shape;
}

void Analyzer::Widen(Symbol* symbol, TypeShape* shape) {
  if (!symbol || !shape || shape->IsVague() || symbol->Widened) return;
  if (symbol->Kind == SymbolKind::Function || symbol->Kind == SymbolKind::Import ||
      symbol->Kind == SymbolKind::BuiltIn) {
    return;
  }
  if (symbol->Shape->IsVague()) {
    symbol->Shape = shape;
    return;
  }
  if (symbol->Kind == SymbolKind::Variable && symbol->Shape->Type() != shape->Type()) {
    symbol->Widened = true;
    symbol->Shape = TypeShape::Unknown();
  }
}

TypeShape* Analyzer::ParameterShape(const FunctionParameter& parameter, int32_t offset) {
  if (parameter.Type) {
    TypeShape* named = Inference().TypeNamed(*parameter.Type, offset);
    return named ? named : TypeShape::Unknown();
  }
  if (!parameter.Default) return TypeShape::Unknown();
  ParseResult parse = ExpressionParser::ParseExpression(*parameter.Default);
  ExprPtr root = parse.Root();
  if (!root) return TypeShape::Unknown();
  if (const auto* literal = root->As<LiteralNode>()) {
    switch (literal->Kind) {
      case LiteralKind::Number:
        return analysis_->New<TypeShape>(u"number");
      case LiteralKind::String:
        return analysis_->New<TypeShape>(std::u16string(StringBlock::ValueType(literal->BlockTag)));
      case LiteralKind::Bool:
        return analysis_->New<TypeShape>(u"bool");
      default:
        return TypeShape::Unknown();
    }
  }
  if (root->Is<ListNode>()) return analysis_->New<TypeShape>(u"list");
  if (root->Is<MapNode>()) return analysis_->New<TypeShape>(u"map");
  if (root->Is<LambdaNode>()) return analysis_->New<TypeShape>(u"fn");
  return TypeShape::Unknown();
}

TypeShape* Analyzer::InferredParameterShape(const FunctionParameter& parameter,
                                            int32_t function_key) {
  if (parameter.Type || parameter.Default) return nullptr;
  const std::pair<std::u16string_view, int32_t> key(parameter.Name, function_key);
  auto found = std::lower_bound(parameter_shapes_.begin(), parameter_shapes_.end(), key,
                                [](const auto& entry, const auto& wanted) {
                                  return ParameterKeyLess()(entry.first, wanted);
                                });
  if (found == parameter_shapes_.end() || ParameterKeyLess()(key, found->first)) return nullptr;
  return found->second;
}

void Analyzer::NoteCallArgument(std::u16string_view name, int32_t function_start,
                                TypeShape* shape) {
  noted_arguments_.push_back(
      {std::u16string(name), function_start, shape ? shape : TypeShape::Unknown()});
}

Analyzer::ReturnShapes Analyzer::CollectReturnShapes() const {
  ReturnShapes out;
  for (const Symbol* symbol : analysis_->Symbols) {
    if (symbol->Kind != SymbolKind::Function || symbol->SourcePath() || !symbol->Element) continue;
    if (symbol->ReturnShape && symbol->ReturnShape->Type() == u"any"sv) continue;
    out.emplace_back(symbol->Element->Span.Start, symbol->ReturnShape);
  }
  // Functions are declared in document order, so the list is mostly in order already.
  auto before = [](const auto& a, const auto& b) { return a.first < b.first; };
  if (!std::is_sorted(out.begin(), out.end(), before)) {
    std::stable_sort(out.begin(), out.end(), before);
  }
  // Of the symbols of one element, the first declared stands for it.
  out.erase(std::unique(out.begin(), out.end(),
                        [](const auto& a, const auto& b) { return a.first == b.first; }),
            out.end());
  return out;
}

TypeShape* const* Analyzer::CarriedReturn(int32_t function_start) const {
  auto found =
      std::lower_bound(return_shapes_.begin(), return_shapes_.end(), function_start,
                       [](const auto& entry, int32_t start) { return entry.first < start; });
  if (found == return_shapes_.end() || found->first != function_start) return nullptr;
  return &found->second;
}

bool Analyzer::SameReturns(const ReturnShapes& now, const ReturnShapes& before) {
  if (now.size() != before.size()) return false;
  // Both are in key order, so of one size they hold the same keys only in the same places.
  for (auto old = before.begin(); const auto& [key, shape] : now) {
    if (old->first != key || !TypeShape::SameDisplay(*old->second, *shape)) return false;
    ++old;
  }
  return true;
}

Analyzer::ParameterShapes Analyzer::CollectParameterShapes() {
  ParameterShapes out;
  // In the order of their parameters' keys, each parameter's shapes in the order they were
  // noted. Calls mostly name functions further down than any before: mostly in order already.
  auto before = [](const NotedArgument& a, const NotedArgument& b) {
    return ParameterKeyLess()(std::pair{std::u16string_view(a.Name), a.Function},
                              std::pair{std::u16string_view(b.Name), b.Function});
  };
  if (!std::is_sorted(noted_arguments_.begin(), noted_arguments_.end(), before)) {
    std::stable_sort(noted_arguments_.begin(), noted_arguments_.end(), before);
  }
  std::vector<TypeShape*> shapes;
  // Nearly every parameter is noted once: a key a noted argument at most.
  out.reserve(noted_arguments_.size());
  for (std::size_t first = 0; first < noted_arguments_.size();) {
    NotedArgument& key = noted_arguments_[first];
    std::size_t next = first + 1;
    while (next < noted_arguments_.size() && noted_arguments_[next].Function == key.Function &&
           noted_arguments_[next].Name == key.Name) {
      ++next;
    }
    const auto noted = std::span(noted_arguments_).subspan(first, next - first);
    first = next;
    if (std::any_of(noted.begin(), noted.end(),
                    [](const NotedArgument& n) { return n.Shape->IsVague(); })) {
      continue;
    }
    // A parameter noted once (nearly all) is given its shape as it is: unified with nothing
    // else, a shape that is not vague is itself.
    TypeShape* given = key.Shape;
    if (noted.size() > 1) {
      shapes.clear();
      for (const NotedArgument& n : noted) shapes.push_back(n.Shape);
      TypeShape* unified = Unify(*analysis_, shapes);
      if (unified->IsVague()) continue;
      // The display is written only when a noted shape is not the unified one itself.
      std::optional<std::u16string> display;
      const bool all_same = std::all_of(shapes.begin(), shapes.end(), [&](const TypeShape* s) {
        if (s == unified) return true;
        if (!display) display = unified->Display(0);
        return s->Display(0) == *display;
      });
      given = all_same ? unified : analysis_->New<TypeShape>(unified->Type());
    }
    // The keys come in order, each once: each goes at the end, with the name the run noted
    // (collected once, after the run's last note).
    out.emplace_back(std::piecewise_construct,
                     std::forward_as_tuple(std::move(key.Name), key.Function),
                     std::forward_as_tuple(given));
  }
  return out;
}

bool Analyzer::SameParameters(const ParameterShapes& now, const ParameterShapes& before) {
  if (now.size() != before.size()) return false;
  for (auto old = before.begin(); const auto& [key, shape] : now) {
    if (old->first != key || !TypeShape::SameDisplay(*old->second, *shape)) return false;
    ++old;
  }
  return true;
}

TypeShape* Analyzer::BaseErrorShape(DocumentAnalysis& analysis) {
  TypeShape* shape = analysis.New<TypeShape>(u"map");
  shape->Name = u"error";
  shape->Closed = true;
  static constexpr std::pair<const char16_t*, const char16_t*> kFields[] = {
      {u"type", u"string"}, {u"message", u"string"}, {u"line", u"number"}, {u"column", u"number"},
      {u"file", u"string"}, {u"status", u"number"},  {u"cause", u"map"}};
  for (const auto& [name, type] : kFields) {
    shape->Fields.Add(name, FieldInfo(name, analysis.New<TypeShape>(type)));
  }
  return shape;
}

}  // namespace Wendril::Language
