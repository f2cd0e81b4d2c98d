/*
 * Works out the type of an expression by recursing over its tree, answering with a TypeShape and
 * falling back to Unknown where nothing can be told. Infer is the way in: it checks the limits,
 * answers money and plain literals and remembered nodes, and hands the rest to InferNode, which
 * picks a rule by node kind and calls Infer again for the parts. Names, pattern literals, bare-dot
 * lambdas and function blocks are found by source position or node in tables of the
 * DocumentAnalysis, so those must be filled for the rules to see them. Native type operators are
 * asked before the built-in operator rules.
 */
#include "Wendril.Language/Analysis/TypeInference.h"

#include "Wendril.Core/Runtime/Interpreter/StackThread.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Analysis/DocumentAnalysis.h"
#include "Wendril.Language/Analysis/NativeTypeCache.h"
#include "Wendril.Language/Catalog/LanguageCatalog.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Expressions/NodeArena.h"
#include "Wendril.Syntax/Grammar/OperatorTable.h"
#include "Wendril.Syntax/Grammar/StringBlock.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Metadata/BindingPlan.h"
#include "Wendril.Syntax/Text/NumberText.h"
#include "Wendril.Syntax/Text/UnitScan.h"

namespace Wendril::Language {

// Literals compared as views: their length is known without counting.
using namespace std::string_view_literals;

using namespace Wendril::Syntax;

namespace {

// Keeps the inference depth for one nested call; Infer answers Unknown past
// the limit, so a rewritten tree deeper than any parse can't exhaust the stack.
class DepthGuard {
 public:
  // Built in Infer after the limit check, so a refused call leaves the count as it was, and the
  // destructor restores it on every return path.
  explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
  ~DepthGuard() { --depth_; }
  // A copy would lower the count a second time when destroyed, and the depth would drift below the
  // real one.
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& depth_;
};

// An operand's type as the native operators read it, and whether the native
// table holds a type of that name: each asked once.
struct Operand {
  // Empty when the type is neither a built-in operand name nor in the native table. It is a view,
  // so an Operand must not outlive the text it was read from.
  std::optional<std::u16string_view> Type;
  bool Native = false;
};

// Whether a comparison or a logical operator: it gives true or false. The length picks the
// spellings. Out of line, so the frame of the recursive inference of a long chain stays small.
[[gnu::noinline]] bool GivesTrueOrFalse(std::u16string_view op) {
  // A one-unit operator such as "+" fails both comparisons and gives false. "in" is left out on
  // purpose of order: InferBinary lets a native type answer it first and only then falls back to
  // true or false.
  switch (op.size()) {
    case 1:
      return op == u"<"sv || op == u">"sv;
    case 2:
      return op == u"!="sv || op == u"<="sv || op == u"or"sv || op == u"=="sv || op == u">="sv;
    case 3:
      return op == u"!=="sv || op == u"==="sv || op == u"and"sv;
    default:
      return false;
  }
}

// The one shared shape of a literal of a plain kind (a number, true or false, null, text not
// filled in from a block), or null. Out of line, as GivesTrueOrFalse is.
[[gnu::noinline]] TypeShape* PlainLiteralShape(const LiteralNode& literal) {
  switch (literal.Kind) {
    case LiteralKind::String:
      // Null sends the literal on to InferNode, which takes the type from the block's tag.
      if (literal.BlockTag) return nullptr;
      // Text is PlainText only when it is no template and does not read as a number. Text like
      // "12" or a template gets the more general String.
      return TypeShape::Shared(!literal.Template && !NumberText::TryRead(literal.Text)
                                   ? TypeShape::Plain::PlainText
                                   : TypeShape::Plain::String);
    case LiteralKind::Number:
      return TypeShape::Shared(TypeShape::Plain::Number);
    case LiteralKind::Bool:
      return TypeShape::Shared(TypeShape::Plain::Bool);
    case LiteralKind::Null:
      return TypeShape::Shared(TypeShape::Plain::Null);
    default:
      return nullptr;
  }
}

// A built-in name the operators read: "number" for every kind of number.
std::optional<std::u16string_view> PlainOperand(std::u16string_view type) {
  // The length picks the one to three names to compare, each compared in line: every operand
  // of every operator asks.
  using Syntax::UnitScan::Same;
  // "int" and "float" both come back as "number", so the operator rules know a single number type.
  // A name of a listed length that matches nothing, such as "set", leaves the switch and gives
  // nullopt.
  switch (type.size()) {
    case 3:
      if (Same(type, u"int"sv)) return u"number"sv;
      if (Same(type, u"map"sv)) return type;
      break;
    case 4:
      if (Same(type, u"bool"sv) || Same(type, u"date"sv) || Same(type, u"list"sv)) return type;
      break;
    case 5:
      if (Same(type, u"float"sv)) return u"number"sv;
      break;
    case 6:
      if (Same(type, u"number"sv)) return u"number"sv;
      if (Same(type, u"string"sv)) return type;
      break;
    default:
      break;
  }
  return std::nullopt;
}

// A plain answer nothing fills in afterwards: one frozen shape per kind.
TypeShape* Shared(TypeShape::Plain plain) { return TypeShape::Shared(plain); }

// A null shape and a type nobody knows both give an empty Operand. Native is never true without a
// Type, and NativeBinaryOf and NativeNegation dereference the type on the strength of that.
Operand OperandOf(const TypeShape* shape) {
  if (!shape) return {};
  const std::u16string_view type = shape->Type();
  if (std::optional<std::u16string_view> plain = PlainOperand(type)) {
    // The table is asked for the folded name, so an "int" operand is looked up as "number". The
    // cheaper NoneBearsOwnWords test comes first and spares that lookup.
    return {plain, !NativeTypeCache::NoneBearsOwnWords() && NativeTypeCache::Has(*plain)};
  }
  if (NativeTypeCache::Has(type)) return {type, true};
  return {};
}

// Finds the native operator for two operands. With both types known the table is asked for that
// exact pair; with one known, an answer is given only if every operator that fits the known side
// has the same result.
std::optional<NativeOperatorInfo> NativeBinaryOf(std::u16string_view op,
                                                 const Operand& left_operand,
                                                 const Operand& right_operand) {
  // Most operands are of no native type: that is told before the operator is looked up.
  if (!left_operand.Native && !right_operand.Native) return std::nullopt;
  if (!TypeInference::IsNativeOperator(op)) return std::nullopt;
  const std::optional<std::u16string_view>& l = left_operand.Type;
  const std::optional<std::u16string_view>& r = right_operand.Type;
  if (l && r) return NativeTypes::Operator(op, *l, *r);
  // At least one operand is native here, and a native one has a type, so when the left type is
  // empty the right one has a value.
  const std::u16string_view known = l ? *l : *r;
  std::vector<NativeOperatorInfo> kept;
  for (NativeOperatorInfo& candidate : NativeTypes::OperatorsFor(op, known)) {
    // An entry without a left type is the unary form, the one NativeNegation looks for, and can't
    // serve a binary expression.
    if (!candidate.Left) continue;
    if (l ? *candidate.Left == *l : candidate.Right == r) kept.push_back(std::move(candidate));
  }
  if (kept.empty()) return std::nullopt;
  // The unknown side could select any of the kept operators. If two of them give "date" and
  // "number", nothing is answered; if all give "date", the first stands for them.
  for (const NativeOperatorInfo& other : kept) {
    if (other.Result != kept.front().Result) return std::nullopt;
  }
  return kept.front();
}

}  // namespace

TypeInference::TypeInference(const Catalog::LanguageCatalog& catalog, DocumentAnalysis& analysis)
    : catalog_(catalog), analysis_(analysis) {}

// Makes a shape of its own in the analysis, which callers may go on to fill in. The shapes from
// Shared must not be changed this way.
TypeShape* TypeInference::New(std::u16string type) {
  return analysis_.New<TypeShape>(std::move(type));
}

// The offset is one in the source document, so callers convert a node's position with the region's
// ToSource first. Without a root scope no name is found.
Symbol* TypeInference::LookupAt(std::u16string_view name, int32_t source_offset,
                                bool with_type_methods) {
  if (!analysis_.RootScope) return nullptr;
  return analysis_.RootScope->LookupAt(name, source_offset, with_type_methods, innermost_);
}

// An identifier is looked up by its start alone, any other node by its whole span. A binary
// expression starts where its left operand starts, so the start would not tell the two apart. The
// empty checks skip the position conversion.
Symbol* TypeInference::RecordedPattern(ExprPtr node, const ExpressionRegion& region) {
  if (node->Is<IdentifierNode>()) {
    if (analysis_.PatternLiteralsAt.empty()) return nullptr;
    auto found = analysis_.PatternLiteralsAt.find(region.ToSource(node->Span.Start));
    return found == analysis_.PatternLiteralsAt.end() ? nullptr : found->second;
  }
  if (analysis_.PatternLiteralSpans.empty()) return nullptr;
  auto found = analysis_.PatternLiteralSpans.find(region.ToSource(node->Span));
  return found == analysis_.PatternLiteralSpans.end() ? nullptr : found->second;
}

// Never returns null, so callers read the result unchecked. A null node, too much nesting or too
// little stack gives Unknown before the memo is touched, and the refused node itself is not
// remembered.
TypeShape* TypeInference::Infer(ExprPtr node, const ExpressionRegion& region) {
  if (!node || depth_ >= kMaxDepth || Core::StackThread::StackLeft() < kStackReserve) {
    return TypeShape::Unknown();
  }
  DepthGuard guard(depth_);
  ++analysis_.Steps;
  // Most documents write no money literal: the table is empty and not asked.
  if (!analysis_.MoneyLiterals.empty() && (node->Is<IdentifierNode>() || node->Is<BinaryNode>()) &&
      analysis_.MoneyLiterals.count(region.ToSource(node->Span))) {
    // The parser has read the money literal as a name or a binary expression, so only its span
    // gives it away. This has to come before InferNode, which would treat it as a name or as
    // arithmetic.
    return New(u"money");
  }
  // A plain literal's shape is the shared one: told at once, without the memo.
  if (node->NodeKind == ExprKind::Literal) {
    if (TypeShape* plain = PlainLiteralShape(static_cast<const LiteralNode&>(*node))) return plain;
  }
  // The memo is optional, and its key is the node alone, without the region. Without a memo each
  // call infers the subtree again.
  if (memo_) {
    if (TypeShape* kept = memo_->Find(node)) return kept;
  }
  TypeShape* shape = InferNode(node, region);
  // A rule may hand on a null shape, for example one read from a symbol. It becomes Unknown here,
  // before it is remembered or returned.
  if (!shape) shape = TypeShape::Unknown();
  if (memo_) memo_->Add(node, shape);
  return shape;
}

TypeShape* TypeInference::InferNode(ExprPtr node, const ExpressionRegion& region) {
  switch (node->NodeKind) {
    case ExprKind::Cast: {
      const auto& cast = static_cast<const CastNode&>(*node);
      // A cast to set keeps the element type of a list or a set. From any other operand comes a
      // set with no element type.
      if (cast.TypeSource == u"set"sv) {
        TypeShape* operand = Infer(cast.Operand, region);
        TypeShape* set = New(u"set");
        if (operand->Type() == u"list"sv || operand->Type() == u"set"sv) {
          set->SetElement(operand->Element());
        }
        return set;
      }
      TypeShape* named = TypeNamed(cast.TypeSource, region.ToSource(cast.TypeSpan.Start));
      return named ? named : TypeShape::Unknown();
    }
    case ExprKind::Literal: {
      // Infer answered the plain ones: a text from a block, or a kind of its own, is left.
      const auto& literal = static_cast<const LiteralNode&>(*node);
      if (literal.Kind == LiteralKind::String) {
        return New(std::u16string(StringBlock::ValueType(literal.BlockTag)));
      }
      return New(std::u16string(LiteralKinds::TypeName(literal.Kind)));
    }
    case ExprKind::List:
      return InferList(static_cast<const ListNode&>(*node), region);
    case ExprKind::Map: {
      const auto& map = static_cast<const MapNode&>(*node);
      TypeShape* shape = New(u"map");
      for (const MapEntryNode* entry : map.Entries) {
        // The first entry of a repeated key wins and the later value is not inferred: a key
        // written with 1 and then with text stays a number.
        if (shape->Fields.Contains(entry->Key)) continue;
        FieldInfo field(std::u16string(entry->Key), Infer(entry->Value, region));
        field.Span = region.ToSource(entry->KeySpan);
        field.Certain = true;
        shape->Fields.Add(entry->Key, std::move(field));
      }
      return shape;
    }
    case ExprKind::Range: {
      const auto& range = static_cast<const RangeNode&>(*node);
      // A native type's ".." operator decides first. Every other range counts as a list of
      // numbers, even when the types of its ends are unknown.
      if (auto op = NativeRange(range, region)) return ShapeOfTypeName(op->Result);
      TypeShape* list = New(u"list");
      list->SetElement(Shared(TypeShape::Plain::Number));
      return list;
    }
    case ExprKind::Lambda: {
      const auto& lambda = static_cast<const LambdaNode&>(*node);
      if (lambda.IsBareDot()) {
        // Three cases: a lambda not in the table is Unknown, one recorded with a shape has that
        // shape, and one recorded with null is rewritten as method calls and inferred from those.
        auto found = analysis_.BareDotShapes.find(node);
        if (found == analysis_.BareDotShapes.end()) return TypeShape::Unknown();
        if (found->second) return found->second;
        // Rewritten nodes live in an arena the analysis owns, so no freed
        // address can stand for another node.
        NodeArena& arena = *analysis_.New<NodeArena>();
        // Infer remembers the result under the original lambda, so with a memo the rewrite is done
        // once per lambda.
        return Infer(ExpressionParser::DotMethodCalls(lambda.Body, arena), region);
      }
      // Only the parameter count is recorded. The body is left alone here; InferMethodCall reads
      // it when the lambda is passed to a list's map.
      TypeShape* fn = New(u"fn");
      fn->Arity = static_cast<int32_t>(lambda.Parameters.size());
      return fn;
    }
    case ExprKind::Variable: {
      const auto& variable = static_cast<const VariableNode&>(*node);
      Symbol* symbol = LookupAt(variable.Name, region.ToSource(variable.NameSpan().Start), false);
      // This is the symbol's own shape, not a copy, so changing it would change the type at every
      // use of the symbol.
      return symbol ? symbol->Shape : TypeShape::Unknown();
    }
    case ExprKind::Call:
      return InferCall(static_cast<const CallNode&>(*node), region);
    case ExprKind::Identifier: {
      const auto& identifier = static_cast<const IdentifierNode&>(*node);
      // The order decides what a name means: an error type, then a declared type, then a pattern
      // literal. A declared type gives the shape of the type itself, a pattern literal the shape
      // of its instance.
      if (TypeShape* error = ErrorTypeNamed(identifier, region)) return error;
      if (Symbol* type = TypeSymbolNamed(identifier, region)) return type->Shape;
      if (Symbol* pattern = RecordedPattern(node, region)) {
        return pattern->Shape->Instance ? pattern->Shape->Instance : TypeShape::Unknown();
      }
      return TypeShape::Unknown();
    }
    case ExprKind::Binary:
      // A pattern can parse as a binary expression. Asked after InferBinary it would be taken for
      // arithmetic; the member case below asks first for the same reason.
      if (Symbol* pattern = RecordedPattern(node, region)) {
        return pattern->Shape->Instance ? pattern->Shape->Instance : TypeShape::Unknown();
      }
      return InferBinary(static_cast<const BinaryNode&>(*node), region);
    case ExprKind::Member:
      if (Symbol* pattern = RecordedPattern(node, region)) {
        return pattern->Shape->Instance ? pattern->Shape->Instance : TypeShape::Unknown();
      }
      return InferMember(static_cast<const MemberNode&>(*node), region);
    case ExprKind::Index: {
      const auto& index = static_cast<const IndexNode&>(*node);
      TypeShape* target = Infer(index.Target, region);
      // The index is not looked at: every item of a list has the one element type, and a list
      // without one gives Unknown.
      if (target->Type() == u"list"sv) {
        return target->Element() ? target->Element() : TypeShape::Unknown();
      }
      // Only a literal key can be matched with a known field, by its text. A computed key gives
      // Unknown.
      if (target->Type() == u"map"sv && index.Index) {
        if (const auto* key = index.Index->As<LiteralNode>()) {
          if (const FieldInfo* field = target->Fields.Find(key->Text)) {
            return field->Shape ? field->Shape : TypeShape::Unknown();
          }
        }
      }
      return TypeShape::Unknown();
    }
    case ExprKind::CommandCall: {
      const auto& call = static_cast<const CommandCallNode&>(*node);
      return InferCommand(call, region, call.ArgumentList == nullptr);
    }
    case ExprKind::MethodCall:
      return InferMethodCall(static_cast<const MethodCallNode&>(*node), region);
    case ExprKind::Pipe: {
      const auto& pipe = static_cast<const PipeNode&>(*node);
      TypeShape* left = Infer(pipe.Left, region);
      if (const auto* call = pipe.Right ? pipe.Right->As<CallNode>() : nullptr) {
        // The piped value goes to a script function of that name if there is one, and its return
        // shape is the answer. Otherwise the name is taken as a method with the piped value as
        // receiver.
        if (const auto* name = call->Callee ? call->Callee->As<IdentifierNode>() : nullptr) {
          if (Symbol* function = FunctionNamed(name->Name, region.ToSource(name->Span.Start))) {
            return function->ReturnShape;
          }
          return InferMethod(name->Name, left, call->ArgumentList->Items, region);
        }
      }
      if (const auto* command = pipe.Right ? pipe.Right->As<CommandCallNode>() : nullptr) {
        return InferCommand(*command, region, false);
      }
      return TypeShape::Unknown();
    }
    case ExprKind::Unary: {
      const auto& unary = static_cast<const UnaryNode&>(*node);
      // A native negation is asked first. Without one the minus falls through and counts as a
      // number, as other unary operators do.
      if (unary.Operator == u"-"sv) {
        if (auto op = NativeNegation(Infer(unary.Operand, region))) {
          return ShapeOfTypeName(op->Result);
        }
      }
      if (unary.Operator == u"not"sv) return Shared(TypeShape::Plain::Bool);
      return Shared(TypeShape::Plain::Number);
    }
    case ExprKind::Chain:
      return Shared(TypeShape::Plain::Bool);
    case ExprKind::Match: {
      const auto& match = static_cast<const MatchNode&>(*node);
      std::vector<TypeShape*> arms;
      for (const MatchArmNode* arm : match.Arms) arms.push_back(Infer(arm->Body, region));
      return Analyzer::Unify(analysis_, arms);
    }
    case ExprKind::TryEach: {
      const auto& each = static_cast<const TryEachNode&>(*node);
      std::vector<TypeShape*> shapes;
      for (ExprPtr candidate : each.Candidates) {
        TypeShape* type = Infer(candidate, region);
        // A candidate counts only if it names a type that has an instance shape; anything else
        // goes into Unify as Unknown. The fallback is an ordinary expression and goes in with its
        // own shape.
        shapes.push_back(type->Type() == u"type"sv && type->Instance ? type->Instance
                                                                     : TypeShape::Unknown());
      }
      if (each.Fallback) shapes.push_back(Infer(each.Fallback, region));
      return Analyzer::Unify(analysis_, shapes);
    }
    case ExprKind::Conditional: {
      const auto& conditional = static_cast<const ConditionalNode&>(*node);
      // A branch that throws yields no value, so the other branch alone gives the type.
      if (conditional.WhenFalse && conditional.WhenFalse->Is<ThrowNode>()) {
        return Infer(conditional.WhenTrue, region);
      }
      if (conditional.WhenTrue && conditional.WhenTrue->Is<ThrowNode>()) {
        return Infer(conditional.WhenFalse, region);
      }
      TypeShape* then = Infer(conditional.WhenTrue, region);
      TypeShape* otherwise = Infer(conditional.WhenFalse, region);
      // Only the type names are compared. For two maps the shape, fields included, is that of the
      // true branch.
      return then->Type() == otherwise->Type() ? then : TypeShape::Unknown();
    }
    case ExprKind::FunctionBlock:
      return BlockResult(node, region);
    case ExprKind::CatchExpression: {
      const auto& c = static_cast<const CatchExpressionNode&>(*node);
      return Analyzer::Unify(analysis_, {Infer(c.Expression, region), Infer(c.Fallback, region)});
    }
    case ExprKind::Argument:
    case ExprKind::Throw:
    case ExprKind::Parameter:
    case ExprKind::MapEntry:
    case ExprKind::MatchArm:
    case ExprKind::Assignment:
    case ExprKind::Error:
      // None of these kinds has a type of its own here. With no default in the switch, a
      // compiler's switch warning can point out a kind added later.
      return TypeShape::Unknown();
  }
  return TypeShape::Unknown();
}

// Gives a list whose element type is drawn from its items. The cases are tried in order, and the
// first item picks among them; an empty list gets no element type at all.
TypeShape* TypeInference::InferList(const ListNode& node, const ExpressionRegion& region) {
  TypeShape* list = New(u"list");
  if (node.Items.empty()) return list;
  // Most lists are short: their items' shapes stand on the stack.
  Syntax::InlineList<TypeShape*, 8> items;
  for (ExprPtr item : node.Items) items.push_back(Infer(item, region));
  TypeShape* first = items[0];
  // A literal's items often share one shape (the shared number's): it is the same as itself.
  auto all = [&](auto same) {
    for (std::size_t i = 1; i < items.size(); ++i) {
      if (items[i] != first && !same(items[i])) return false;
    }
    return true;
  };
  TypeShape* element = nullptr;
  if (first->Base) {
    element = Analyzer::Unify(analysis_, std::span<TypeShape* const>(items.data(), items.size()));
  } else if (first->Name && all([&](const TypeShape* s) {
               return s->Name == first->Name && s->Type() == first->Type();
             })) {
    // Shapes with a name match only if name and type both agree. Items of different names go on to
    // the cases below, so differently named maps are merged as maps.
    element = first;
  } else if (first->Type() == u"map"sv) {
    element = Analyzer::MergedMaps(analysis_, std::vector<TypeShape*>(items.begin(), items.end()));
  } else if (all([&](const TypeShape* s) { return s->Type() == first->Type(); })) {
    // For 1 and 2 both items are the shared number shape and the element is number. For 1 and true
    // the types differ and the element is Unknown.
    element = first;
  } else {
    element = TypeShape::Unknown();
  }
  list->SetElement(element);
  return list;
}

TypeShape* TypeInference::InferBinary(const BinaryNode& node, const ExpressionRegion& region) {
  const std::u16string_view op = node.Operator;
  // Answered without inferring the operands, so a long chain of "and" or "or" causes no recursion
  // here.
  if (GivesTrueOrFalse(op)) return Shared(TypeShape::Plain::Bool);
  if (op == u"??"sv) {
    TypeShape* left = Infer(node.Left, region);
    // The right side is looked at only when the left says too little; otherwise the left type
    // stands for the whole.
    return left->IsVague() ? Infer(node.Right, region) : left;
  }
  TypeShape* left = Infer(node.Left, region);
  TypeShape* right = Infer(node.Right, region);
  // Each operand's type is read once, for the native operators and for the rule below.
  const Operand left_operand = OperandOf(left);
  const Operand right_operand = OperandOf(right);
  // Native operators come before every rule below, so a native type can give its own result for
  // "in" or for arithmetic on a built-in type.
  if (auto native = NativeBinaryOf(op, left_operand, right_operand)) {
    return ShapeOfTypeName(native->Result);
  }
  if (op == u"in"sv) return Shared(TypeShape::Plain::Bool);
  auto number_or_unknown = [&]() -> TypeShape* {
    // A native operand that reached this point has no fitting operator, so number would be a
    // guess. The same goes for an undeclared name: foo-bar may parse as a subtraction of two names
    // that stand for nothing.
    if (left_operand.Native || right_operand.Native || IsBareWord(node.Left, region) ||
        IsBareWord(node.Right, region)) {
      return TypeShape::Unknown();
    }
    return Shared(TypeShape::Plain::Number);
  };
  if (op == u"+"sv || op == u"-"sv) {
    if (left->Type() == u"set"sv) {
      // An undeclared set is passed on as it is. A declared one is replaced by a new set with the
      // same element type, so the result doesn't carry the declared mark.
      if (!left->Declared) return left;
      TypeShape* set = New(u"set");
      set->SetElement(left->Element());
      return set;
    }
    if (op == u"+"sv) {
      // Text on either side makes the result text, and this is tested before lists, so a list plus
      // a string is a string.
      if (left->Type() == u"string"sv || right->Type() == u"string"sv) {
        return Shared(TypeShape::Plain::String);
      }
      if (left->Type() == u"list"sv) return left;
      if (left->Type() == u"number"sv && right->Type() == u"number"sv) {
        return Shared(TypeShape::Plain::Number);
      }
      // Unlike the other operators, "+" does not assume a number when a side is unknown, since
      // that side could be text or a list.
      return TypeShape::Unknown();
    }
    if (left->Type() == u"date"sv && right->Type() == u"date"sv)
      return ShapeOfTypeName(u"duration");
    return number_or_unknown();
  }
  if (op == u"*"sv && left->Type() == u"string"sv) return Shared(TypeShape::Plain::String);
  return number_or_unknown();
}

TypeShape* TypeInference::InferMember(const MemberNode& node, const ExpressionRegion& region) {
  // An enum's name followed by one of its words is that enum's member. A word the enum doesn't
  // list goes on to the ordinary field lookup.
  if (const auto* target = node.Target ? node.Target->As<IdentifierNode>() : nullptr) {
    Symbol* symbol = LookupAt(target->Name, region.ToSource(target->Span.Start), false);
    if (symbol && symbol->EnumValues()) {
      for (const std::u16string& word : *symbol->EnumValues()) {
        if (word == node.Name) return EnumMember(analysis_, symbol, true);
      }
    }
  }
  TypeShape* target = Infer(node.Target, region);
  // Fields known from the value itself win over those the catalog lists for its type.
  if (const FieldInfo* field = target->Fields.Find(node.Name)) {
    return field->Shape ? field->Shape : TypeShape::Unknown();
  }
  const Catalog::ValueFieldInfo* field = nullptr;
  // The shape's keyword is tried before its type name, so the more specific catalog entry is found
  // first.
  if (target->Keyword()) field = catalog_.GetField(*target->Keyword(), node.Name);
  if (!field) field = catalog_.GetField(target->Type(), node.Name);
  if (field && !field->Type.empty() && field->Type != u"any"sv) {
    TypeShape* shape = New(field->Type);
    // The mark tells later rules that the type was declared and not worked out: InferBinary makes
    // a new set instead of passing a declared one on.
    shape->Declared = true;
    return shape;
  }
  return TypeShape::Unknown();
}

TypeShape* TypeInference::InferCall(const CallNode& node, const ExpressionRegion& region) {
  const auto* callee = node.Callee ? node.Callee->As<IdentifierNode>() : nullptr;
  if (!callee) return TypeShape::Unknown();
  if (TypeShape* error = ErrorTypeNamed(*callee, region)) {
    // An error type without an instance shape of its own still gives the fields of the base error.
    return error->Instance ? error->Instance : Analyzer::BaseErrorShape(analysis_);
  }
  if (TypeShape* job = JobTypeNamed(*callee, region)) {
    if (job->Instance) return job->Instance;
    TypeShape* shape = New(u"job");
    shape->Name = std::u16string(callee->Name);
    return shape;
  }
  if (Symbol* type = TypeSymbolNamed(*callee, region)) {
    // Calling an enum type gives text, since its values are words.
    if (type->EnumValues()) return Shared(TypeShape::Plain::String);
    TypeShape* instance = type->Shape->Instance;
    if (!instance) return TypeShape::Unknown();
    // Only the first unnamed argument matters: named ones are skipped and the loop stops after it.
    for (const ArgumentNode* argument : node.ArgumentList->Items) {
      if (argument->Name) continue;
      TypeShape* first = Infer(argument->Value, region);
      // A map type called with a list converts each item, so the result is a list of instances.
      // With a type that has a Base, or one that is not a map, the result stays a single instance.
      if (first->Type() == u"list"sv && instance->Type() == u"map"sv && !instance->Base) {
        TypeShape* list = New(u"list");
        list->SetElement(instance);
        return list;
      }
      break;
    }
    return instance;
  }
  return TypeShape::Unknown();
}

TypeShape* TypeInference::InferMethodCall(const MethodCallNode& node,
                                          const ExpressionRegion& region) {
  TypeShape* receiver = Infer(node.Target, region);
  const NodeList<ArgumentNode> arguments =
      node.ArgumentList ? node.ArgumentList->Items : NodeList<ArgumentNode>();
  // For a list's map with a lambda the element type is that of the lambda's result, which the
  // general method lookup below isn't given. Every other method goes to InferMethod.
  if (receiver->Type() == u"list"sv && node.Name == u"map"sv && arguments.size() == 1 &&
      arguments[0]->Value && arguments[0]->Value->Is<LambdaNode>()) {
    const auto& lambda = static_cast<const LambdaNode&>(*arguments[0]->Value);
    TypeShape* body = lambda.Body && lambda.Body->Is<FunctionBlockNode>()
                          ? BlockResult(lambda.Body, region)
                          : Infer(lambda.Body, region);
    TypeShape* list = New(u"list");
    // An unknown result leaves the element type unset, which the index rule reads as Unknown.
    if (body->Type() != u"any"sv) list->SetElement(body);
    return list;
  }
  return InferMethod(node.Name, receiver, arguments, region);
}

// Finds the markup element of a function block by the block's source offset and reads the type
// from its return elements. The first return whose type is known decides; later ones are not
// compared with it.
TypeShape* TypeInference::BlockResult(ExprPtr block, const ExpressionRegion& region) {
  if (!block || !analysis_.Markup) return TypeShape::Unknown();
  auto found = analysis_.Markup->FunctionBlocks.find(region.ToSource(block->Span.Start));
  if (found == analysis_.Markup->FunctionBlocks.end()) return TypeShape::Unknown();
  for (const ExpressionRegion* candidate : analysis_.ValueRegionsOf(found->second)) {
    if (!candidate->Element || candidate->Element->Name != u"return"sv) continue;
    const std::optional<ExprPtr> root = candidate->FirstNode();
    if (!root) continue;
    // The return value's nodes are placed relative to their own region, so that one is passed on
    // and not the caller's.
    TypeShape* shape = Infer(*root, *candidate);
    // With a first return of unknown type and a second that gives a number, the block is a number.
    if (shape->Type() != u"any"sv) return shape;
  }
  return TypeShape::Unknown();
}

// Tells whether an operand is, or contains through arithmetic, a name nothing declares. Money and
// pattern literals parse as names too but have a meaning, so they are ruled out before the scope
// is asked.
bool TypeInference::IsBareWord(ExprPtr node, const ExpressionRegion& region) {
  if (!node) return false;
  if (const auto* identifier = node->As<IdentifierNode>()) {
    if (!analysis_.MoneyLiterals.empty() &&
        analysis_.MoneyLiterals.count(region.ToSource(node->Span)))
      return false;
    if (RecordedPattern(node, region)) return false;
    // With no scope there are no declarations, so every remaining name counts as bare.
    if (!analysis_.RootScope) return true;
    return LookupAt(identifier->Name, region.ToSource(node->Span.Start), false) == nullptr;
  }
  if (const auto* binary = node->As<BinaryNode>()) {
    if (!OperatorTable::IsArithmetic(binary->Operator)) return false;
    // One bare side is enough: in a*2 with a undeclared, the whole product counts as bare.
    return IsBareWord(binary->Left, region) || IsBareWord(binary->Right, region);
  }
  return false;
}

// Each "[]" at the end stands for one list around the name: "date[][]" loses two suffixes and
// becomes a list of lists of date. The shapes are new on each call, so a caller may fill them in.
TypeShape* TypeInference::ShapeOfTypeName(DocumentAnalysis& analysis, std::u16string_view name) {
  int lists = 0;
  while (name.ends_with(u"[]")) {
    name.remove_suffix(2);
    ++lists;
  }
  TypeShape* shape = analysis.New<TypeShape>(std::u16string(name));
  for (int i = 0; i < lists; ++i) {
    TypeShape* list = analysis.New<TypeShape>(u"list");
    list->SetElement(shape);
    shape = list;
  }
  return shape;
}

// The same reading of a type as OperandOf, without the native flag, for callers that need only the
// name.
std::optional<std::u16string_view> TypeInference::OperandType(const TypeShape* shape) {
  if (!shape) return std::nullopt;
  const std::u16string_view type = shape->Type();
  if (std::optional<std::u16string_view> plain = PlainOperand(type)) return plain;
  if (NativeTypeCache::Has(type)) return type;
  return std::nullopt;
}

// "in" is named beside the arithmetic operators because a native type may define it as well.
bool TypeInference::IsNativeOperator(std::u16string_view op) {
  return op == u"in"sv || OperatorTable::IsArithmetic(op);
}

// Reads both operands afresh. InferBinary has them already and calls NativeBinaryOf directly.
std::optional<NativeOperatorInfo> TypeInference::NativeBinary(std::u16string_view op,
                                                              const TypeShape* left,
                                                              const TypeShape* right) {
  return NativeBinaryOf(op, OperandOf(left), OperandOf(right));
}

std::optional<NativeOperatorInfo> TypeInference::NativeNegation(const TypeShape* shape) {
  const Operand operand = OperandOf(shape);
  if (!operand.Native) return std::nullopt;
  const std::optional<std::u16string_view>& type = operand.Type;
  for (NativeOperatorInfo& candidate : NativeTypes::OperatorsFor(u"-", *type)) {
    // The minus table holds binary operators too; the one for negation has no left type.
    if (!candidate.Left && candidate.Right == type) return candidate;
  }
  return std::nullopt;
}

// Finds the native ".." operator for a range, or nothing for a range of numbers or unknown ends,
// which the caller then makes a list of numbers.
std::optional<NativeOperatorInfo> TypeInference::NativeRange(const RangeNode& range,
                                                             const ExpressionRegion& region) {
  std::optional<std::u16string_view> type = OperandType(Infer(range.Start, region));
  // Text at the start says little about the range, so the end is asked: a text start with a date
  // end is looked up as a date range.
  if (!type || *type == u"string"sv) type = OperandType(Infer(range.End, region));
  if (!type || *type == u"number"sv) return std::nullopt;
  for (const NativeTypePtr& native : NativeTypes::All()) {
    for (const NativeOperatorInfo& op : native->Operators) {
      // Only the left type is compared, and the first operator that fits is taken.
      if (op.Op == u".."sv && op.Left && *op.Left == *type) return op;
    }
  }
  return std::nullopt;
}

// The type of one item when a native value is looped over. Null, not Unknown, says that the type
// is not native or can't be iterated, so callers must check for it.
TypeShape* TypeInference::NativeItems(const TypeShape* shape) {
  if (!shape) return nullptr;
  NativeTypePtr native = NativeTypeCache::Get(shape->Type());
  if (!native || native->Iteration.empty()) return nullptr;
  return ShapeOfTypeName(native->Iteration);
}

}  // namespace Wendril::Language
