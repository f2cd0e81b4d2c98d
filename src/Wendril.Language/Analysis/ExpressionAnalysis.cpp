// The walk over parsed expressions: every region's parse errors, then each
// node by kind. Names resolve in the scope in force (lambdas, matches and
// catch fallbacks open their own); calls, methods, operators and literals go
// to their checks. The walk never stops at a problem.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <memory_resource>
#include <string>
#include <vector>

#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/StackThread.h"
#include "Wendril.Core/Runtime/Types/TypeRef.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Analysis/CallLabel.h"
#include "Wendril.Syntax/Grammar/OperatorTable.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/UnitScan.h"

namespace Wendril::Language {

// Literals compared as views: their length is known without counting.
using namespace std::string_view_literals;

using namespace Wendril::Syntax;

namespace {

// A number literal's text that reads as zero ("0", "0.0", "0_0", "0e3").
bool IsZeroLiteral(ExprPtr node) {
  const auto* literal = node ? node->As<LiteralNode>() : nullptr;
  if (!literal || literal->Kind != LiteralKind::Number) return false;
  std::string text;
  for (char16_t c : literal->Text) {
    // Underscores only separate digits: "0_0" becomes "00" and reads as zero.
    if (c == u'_') continue;
    // Such a character can't be narrowed to a char without changing it, so the text counts as not
    // zero.
    if (c > 0x7f) return false;
    text.push_back(static_cast<char>(c));
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  if (text.empty()) return false;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // The whole text must have been read: "0px" stops at the p and is not a zero.
  return end && *end == '\0' && value == 0;
}

bool IsNumberLiteral(ExprPtr node) {
  const auto* literal = node ? node->As<LiteralNode>() : nullptr;
  return literal && literal->Kind == LiteralKind::Number;
}

// Version-like text such as 1.2.3: number literals joined by `.`.
bool DottedNumbers(const BinaryNode& node) {
  // The chain leans left: the right side of a link is one number, the left a number or a shorter
  // chain. In 1.2.3 the last link has 3 on its right and 1.2 on its left; a chain that begins with
  // a name fails at its innermost link.
  if (node.Operator != u"."sv || !IsNumberLiteral(node.Right)) return false;
  if (IsNumberLiteral(node.Left)) return true;
  const auto* left = node.Left ? node.Left->As<BinaryNode>() : nullptr;
  return left && DottedNumbers(*left);
}

// Takes off spaces and tabs but not line breaks. The result is a view into the text given.
std::u16string_view Trimmed(std::u16string_view text) {
  while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

// Asks the same inference object on which RegionMemo sets the table of the region being analysed,
// so an answer belongs to that region's walk.
TypeShape* Analyzer::Infer(ExprPtr node, const ExpressionRegion& region) {
  return Inference().Infer(node, region);
}

TextSpan Analyzer::VariableNameSpan(const VariableNode& node,
                                    const ExpressionRegion& region) const {
  return region.ToSource(node.NameSpan());
}

// True for the region of a throws attribute and for anything inside an expect element, however
// deep. AnalyzeBinary then doesn't report a division by a literal zero.
bool Analyzer::ForTheError(const ExpressionRegion& region) {
  if (region.Attribute && region.Attribute->Name == u"throws"sv) return true;
  for (const MarkupElement* element = region.Element; element; element = element->Parent) {
    if (element->Name == u"expect"sv) return true;
  }
  return false;
}

namespace {

// Counts a stretch where faults are handled by the script.
class HandledFaults {
 public:
  // A count rather than a flag, because such stretches nest: a catch inside a try goes from 1 to 2
  // and back to 1, and the rest of the try is still handled. With `on` false the count stays
  // untouched.
  HandledFaults(int& depth, bool on) : depth_(depth), on_(on) {
    if (on_) ++depth_;
  }
  ~HandledFaults() {
    if (on_) --depth_;
  }
  // A copy would lower the count a second time when destroyed.
  HandledFaults(const HandledFaults&) = delete;
  HandledFaults& operator=(const HandledFaults&) = delete;

 private:
  int& depth_;
  bool on_;
};

}  // namespace

namespace {

// Keeps the region's inferred shapes while it is analysed, in the table of its depth,
// emptied first: as a fresh table would be, without making one.
class RegionMemo {
 public:
  // A region analysed while another is under way gets the next table: the outer one uses index 0,
  // the inner one index 1, so clearing the inner table leaves the outer answers alone.
  RegionMemo(TypeInference& inference, std::vector<std::unique_ptr<TypeInference::Memo>>& memos,
             std::size_t& depth, std::pmr::memory_resource* memory)
      : inference_(inference), depth_(depth) {
    // Depth rises one at a time, so one new table is enough. The tables are held by pointer and
    // stay where they are when the vector grows, which matters because the inference holds the
    // address of one.
    if (memos.size() <= depth_) memos.push_back(std::make_unique<TypeInference::Memo>(memory));
    memo_ = memos[depth_].get();
    memo_->Clear();
    ++depth_;
    // The table that was in force is kept, to be put back when this region ends.
    before_ = inference.SetMemo(memo_);
  }
  ~RegionMemo() {
    inference_.SetMemo(before_);
    --depth_;
  }
  RegionMemo(const RegionMemo&) = delete;
  RegionMemo& operator=(const RegionMemo&) = delete;
  // Empties the table but leaves it in force, so the next statement fills it anew.
  void Forget() { memo_->Clear(); }

 private:
  TypeInference& inference_;
  std::size_t& depth_;
  TypeInference::Memo* memo_ = nullptr;
  TypeInference::Memo* before_ = nullptr;
};

}  // namespace

// Reports a region's parse errors and then walks its expressions in order. The region must have a
// scope when there is anything to walk. Both guards last until the return, so the handled count
// and the inference table are restored on each way out.
void Analyzer::AnalyzeRegion(const ExpressionRegion& region,
                             const std::function<void(ExprPtr)>& after_each) {
  HandledFaults handled(handled_faults_, Analyzer::InsideTry(region.Element));
  RegionMemo memo(Inference(), region_memos_, region_depth_, &run_memory_);
  if (region.Kind == RegionKind::Template) {
    // A template region holds its expressions in its parts, each with its own errors. after_each
    // is not called for these.
    if (!region.Template) return;
    region.Template->ForEachExpression([&](const TemplateSegment& part) {
      ReportSyntaxErrors(region, part.Expression.Errors);
      if (ExprPtr root = part.Expression.Root()) AnalyzeExpr(root, region, *region.Scope);
    });
    return;
  }
  ReportSyntaxErrors(region, region.Parse->Errors);
  for (ExprPtr root : region.Parse->Nodes) {
    AnalyzeExpr(root, region, *region.Scope);
    if (after_each) {
      // The statement's own shapes, worked out by the walk, serve its
      // declaration; what it declares or widens may change the next one's.
      after_each(root);
      memo.Forget();
    }
  }
}

// Error spans count from the start of the decoded attribute or text value, while reports and fixes
// need places in the file. ToSource turns one into the other, and both lengths are kept to bound
// the two kinds of span.
void Analyzer::ReportSyntaxErrors(const ExpressionRegion& region,
                                  const std::vector<SyntaxError>& errors) {
  std::u16string_view value = region.Source.Value();
  const auto length = static_cast<int32_t>(value.size());
  const std::u16string& file = source_->Text();
  const auto file_length = static_cast<int32_t>(file.size());
  for (const SyntaxError& error : errors) {
    TextSpan span = region.ToSource(error.Span);
    if (span.Length == 0) {
      // An empty span is shown on the character before it, or the one at it.
      if (span.Start > region.Source.SourceSpan().Start) {
        // With a region that starts at 5, an empty span at 12 is shown on the character at 11, and
        // one at 5 on the character at 5 itself. An empty span at 5 in a file of length 5 stays
        // empty.
        span = TextSpan(span.Start - 1, 1);
      } else if (span.Start < file_length) {
        span = TextSpan(span.Start, 1);
      }
    }
    std::vector<QuickFix> fixes;
    if (error.IsComma) {
      // A comma error brings no replacement of its own: the fix replaces the reported span with
      // nothing.
      fixes.push_back(QuickFix::Replace(u"Remove the comma", span, u""));
    } else if (error.Fix && span.End() <= file_length && error.Span.Start >= 0 &&
               error.Span.End() <= length &&
               std::u16string_view(file).substr(span.Start, span.Length) ==
                   std::u16string_view(value).substr(error.Span.Start, error.Span.Length)) {
      // Only where source and decoded text agree, so no character reference is cut.
      fixes.push_back(QuickFix::Replace(error.Fix->Title, span, error.Fix->Text));
    }
    Report(span, DiagnosticSeverity::Error, error.Code, error.Wording, std::move(fixes));
  }
}

// Sends a node to the check for its kind. The argument flag holds for this node alone: children
// are walked without it, so a dotted value nested deeper in an argument is judged as usual.
void Analyzer::AnalyzeExpr(ExprPtr node, const ExpressionRegion& region, Analysis::Scope& scope,
                           bool argument) {
  if (!node) return;
  // Nesting deeper than the stack allows is left unwalked rather than crash.
  if (Core::StackThread::StackLeft() < TypeInference::kStackReserve) return;
  // Children share the region and scope; the kinds that open a scope call AnalyzeExpr or a helper
  // with their own instead.
  auto walk = [&](ExprPtr child) { AnalyzeExpr(child, region, scope); };
  switch (node->NodeKind) {
    case ExprKind::Identifier:
      return AnalyzeBareIdentifier(static_cast<const IdentifierNode&>(*node), region, scope);
    case ExprKind::Error:
    case ExprKind::Parameter:
    case ExprKind::FunctionBlock:
      return;
    case ExprKind::Binary: {
      // Tried before the operator is looked at: when the whole node is taken as a pattern, its
      // parts are not walked as operands.
      if (TryCompoundPatternLiteral(node, region, scope)) return;
      const auto& binary = static_cast<const BinaryNode&>(*node);
      if (argument && binary.Operator == u"."sv) {
        // A version or address given to a parameter that reads text is the binder's to judge.
        return;
      }
      return AnalyzeBinary(binary, region, scope);
    }
    case ExprKind::Member:
      if (TryCompoundPatternLiteral(node, region, scope)) return;
      return AnalyzeMember(static_cast<const MemberNode&>(*node), region, scope);
    case ExprKind::Literal: {
      const auto& literal = static_cast<const LiteralNode&>(*node);
      // Only text with filled-in parts has anything to walk. Those expressions see the same scope
      // as the text around them.
      if (!literal.Template) return;
      literal.Template->ForEachExpression([&](const TemplateSegment& part) {
        if (ExprPtr root = part.Expression.Root()) walk(root);
      });
      return;
    }
    case ExprKind::Cast:
      return AnalyzeCast(static_cast<const CastNode&>(*node), region, scope);
    case ExprKind::Index: {
      const auto& index = static_cast<const IndexNode&>(*node);
      walk(index.Target);
      walk(index.Index);
      // Comes after both parts are walked, so problems inside the target or the index are found
      // before the pair is judged.
      return CheckIndexable(index, region);
    }
    case ExprKind::Variable: {
      const auto& variable = static_cast<const VariableNode&>(*node);
      const TextSpan span = VariableNameSpan(variable, region);
      // Looked up once, for the tests below and for the reference.
      Symbol* found = scope.LookupVariable(variable.Name, span.Start);
      // A body whose members no check declares (a job's, an unknown element's) has its
      // names left to the run.
      if (!found && region.Element && !MembersDeclared(*region.Element)) return;
      // Where faults are handled, an unknown name is no problem and goes unreported. A known one
      // still gets its reference, so that its use is recorded.
      if (FaultsHandled()) {
        if (found) analysis_->AddReference({found, false, false, false, span, false});
        return;
      }
      ReferenceVariable(variable.Name, span, scope, false, false, span.Start, found);
      return;
    }
    case ExprKind::CommandCall: {
      const auto& call = static_cast<const CommandCallNode&>(*node);
      // The zero and null say that nothing is piped in; AnalyzePipeTarget passes 1 and the left
      // side for the same kind of call.
      AnalyzeCommand(call, region, scope, 0, nullptr);
      AnalyzeArguments(call.Arguments(), region, scope, nullptr);
      return FlushBare(call.Arguments(), region, scope);
    }
    case ExprKind::MethodCall:
      return AnalyzeMethodCall(static_cast<const MethodCallNode&>(*node), region, scope);
    case ExprKind::Call: {
      const auto& call = static_cast<const CallNode&>(*node);
      AnalyzeCall(call, region, scope);
      return FlushBare(call.ArgumentList->Items, region, scope);
    }
    case ExprKind::Pipe: {
      const auto& pipe = static_cast<const PipeNode&>(*node);
      // The left side is walked in its own right here; the target's checks then only ask for its
      // shape.
      walk(pipe.Left);
      return AnalyzePipeTarget(pipe, region, scope);
    }
    case ExprKind::Throw: {
      const auto& thrown = static_cast<const ThrowNode&>(*node);
      // A throw without a type has no name to check. The message and the value below are walked in
      // either case, also in a pass that doesn't report.
      if (thrown.ErrorType && !thrown.ErrorType->empty() && reports_) {
        CheckErrorTypeName(std::u16string(*thrown.ErrorType), region.ToSource(thrown.ErrorTypeSpan),
                           scope, FaultsHandled());
      }
      walk(thrown.Message);
      walk(thrown.Value);
      return;
    }
    case ExprKind::CatchExpression:
      return AnalyzeCatch(static_cast<const CatchExpressionNode&>(*node), region, scope);
    case ExprKind::Lambda: {
      const auto& lambda = static_cast<const LambdaNode&>(*node);
      // This form has its own walk, and the parameter count below doesn't apply to it.
      if (lambda.ItemMember) return AnalyzeDot(lambda, region, scope);
      // Null unless the lambda is the whole value of a normalize or value element in a type whose
      // shape is declared; other lambdas get no shapes for their parameters.
      TypeShape* input = NormalizerInput(node, region);
      if (!input) return AnalyzeLambda(lambda, region, scope, nullptr);
      const std::vector<TypeShape*> shapes{input};
      AnalyzeLambda(lambda, region, scope, &shapes);
      // An item function takes its one value without listing it as a parameter, so an empty
      // parameter list is right for it. A lambda with two parameters is reported after its body
      // has been walked.
      if (lambda.Parameters.size() == 1 || lambda.IsItemFunction || !reports_) return;
      // The run refuses the type when it reads such a rule.
      Report(
          region.ToSource(lambda.Span), DiagnosticSeverity::Error, u"WD5004",
          Wording::Prose(region.Element->Name == u"value"sv
                             ? u"A value: callback takes exactly one parameter, the checked value."
                             : u"A normalize callback takes exactly one parameter."));
      return;
    }
    case ExprKind::Match:
      return AnalyzeMatch(static_cast<const MatchNode&>(*node), region, scope);
    case ExprKind::Assignment: {
      const auto* written = static_cast<const AssignmentNode*>(node);
      // .price = 3 inside a loop stores into the loop's item.
      const AssignmentNode* onto = OnLoopItem(*written, region, scope);
      const AssignmentNode& assignment = onto ? *onto : *written;
      // The assigned variable is the statement walk's to declare or widen;
      // a member or item target reads its owner.
      if (assignment.Target && !assignment.Target->Is<VariableNode>()) {
        // Remembers which member node is being written, for CheckDeclaredField. In
        // $order.customer.name = 1 only the node for name matches; customer is read. The old value
        // is put back because a target may hold another assignment, for example inside an index.
        const MemberNode* before = assigned_member_;
        assigned_member_ = assignment.Target->As<MemberNode>();
        walk(assignment.Target);
        assigned_member_ = before;
      }
      // Walked after the mark is restored, so members in the value count as read, not written.
      walk(assignment.Value);
      return;
    }
    case ExprKind::Chain: {
      const auto& chain = static_cast<const ChainNode&>(*node);
      // Operands and links are separate lists: in 1 < x < 9 the middle operand belongs to two
      // links. Walking the operand list visits it once, and the links are only checked for their
      // ordering.
      for (ExprPtr operand : chain.Operands) walk(operand);
      for (const BinaryNode* link : chain.Links) CheckNativeOrdering(*link, region);
      return;
    }
    default:
      // Kinds without a case of their own, match arms among them, have their children walked in
      // the scope they were given.
      node->ForEachChild([&](ExprPtr child) {
        if (child) walk(child);
      });
      return;
  }
}

// The order of the tests decides which problem is reported: dotted forms first, then division by a
// literal zero, then arithmetic, ordering, fallback and equality. A branch that matches returns,
// so a node gets the checks of one branch.
void Analyzer::AnalyzeBinary(const BinaryNode& node, const ExpressionRegion& region,
                             Analysis::Scope& scope) {
  auto walk = [&](ExprPtr child) { AnalyzeExpr(child, region, scope); };
  const std::u16string_view op = node.Operator;
  // Every binary operator of every region comes through these tests: compared in line.
  auto is = [op](std::u16string_view spelling) { return Syntax::UnitScan::Same(op, spelling); };
  // Must come before the dotted number test, so that a money literal is not reported as a
  // version-like number.
  if (is(u"."sv) && CheckMoneyLiteral(&node, region, &scope, true)) return;
  if (is(u"."sv) && DottedNumbers(node) && !FaultsHandled()) {
    const TextSpan span = region.ToSource(node.Span);
    const std::u16string_view value = region.Source.Value();
    // The span is held against the value's length first, because substr throws when the start lies
    // past the end. In that case the message is made with empty text.
    const std::u16string text(Trimmed(node.Span.End() <= static_cast<int32_t>(value.size())
                                          ? value.substr(node.Span.Start, node.Span.Length)
                                          : std::u16string_view()));
    Report(span, DiagnosticSeverity::Error, u"WD2001",
           Wording::Prose(Core::Interpreter::DottedNumberMessage(text)),
           {QuickFix::Replace(u"Quote as '" + text + u"'", span, u"'" + text + u"'")});
    // The operands are not walked: 1.2.3 holds the shorter chain 1.2, and walking it would report
    // the same text again.
    return;
  }
  // Only a zero written out is caught: total / 0.0 is reported here, while total / $count goes on
  // to the arithmetic checks.
  if ((is(u"/"sv) || is(u"%"sv) || is(u"%%"sv) || is(u"~/"sv)) && IsZeroLiteral(node.Right) &&
      !ForTheError(region) && !FaultsHandled()) {
    // The left side is still walked so that its names are resolved and its own problems found. The
    // right side is a plain number with nothing inside.
    walk(node.Left);
    const std::u16string_view value = region.Source.Value();
    const std::u16string_view text = node.Span.End() <= static_cast<int32_t>(value.size())
                                         ? Trimmed(value.substr(node.Span.Start, node.Span.Length))
                                         : std::u16string_view();
    Report(region.ToSource(node.Right->Span), DiagnosticSeverity::Error, u"WD5005",
           Wording::Format(u"Division by zero in '", std::u16string(text), u"'."));
    return;
  }
  if (OperatorTable::IsArithmetic(op)) {
    // Lives until this branch returns, so it covers the walk of both operands as well as
    // CheckArithmetic.
    const ArithmeticWalk arithmetic(*this);
    // Asked before the operands are walked: when it reports the node as text without quotes, its
    // words are not judged one by one as well.
    if (ReportUnquotedText(node, region, scope)) return;
    walk(node.Left);
    walk(node.Right);
    return CheckArithmetic(node, region, scope);
  }
  if (is(u"<"sv) || is(u"<="sv) || is(u">"sv) || is(u">="sv)) {
    walk(node.Left);
    walk(node.Right);
    return CheckNativeOrdering(node, region);
  }
  if (is(u"??"sv)) {
    // An unknown name on the left gives way to the right side.
    {
      HandledFaults handled(handled_faults_, true);
      HandledFaults fallback(fallback_reads_, true);
      walk(node.Left);
    }
    walk(node.Right);
    return;
  }
  walk(node.Left);
  walk(node.Right);
  if ((is(u"=="sv) || is(u"!="sv) || is(u"==="sv) || is(u"!=="sv)) && !FaultsHandled())
    CheckEqualityKinds(node, region);
}

// Handles a member of an import alias by itself and returns; other members have their target
// walked first and then go through the field, privacy and null checks, which rest on the target's
// inferred shape.
void Analyzer::AnalyzeMember(const MemberNode& member, const ExpressionRegion& region,
                             Analysis::Scope& scope) {
  CheckThisMember(member, region, scope);
  if (const auto* alias = member.Target ? member.Target->As<IdentifierNode>() : nullptr) {
    const TextSpan alias_span = region.ToSource(alias->Span);
    // The alias is looked up at its own place in the file. A name that is found but is no import
    // falls through to the general path.
    Symbol* symbol = scope.Lookup(alias->Name, alias_span.Start, false);
    if (symbol && symbol->Kind == SymbolKind::Import) {
      // Recorded before the member is judged, so the import counts as used even when the member
      // doesn't exist.
      analysis_->AddReference({symbol, false, false, false, alias_span, false});
      const TypeShape* shape = symbol->Shape;
      // A package's members are its commands and variables, which the
      // alias's fields don't list; a file's exports are its fields.
      if (!shape || FaultsHandled() || symbol->PackageName() || shape->Fields.empty() ||
          member.Name.empty() || shape->Fields.Contains(member.Name)) {
        return;
      }
      std::vector<std::u16string> names;
      for (const auto& entry : shape->Fields) names.push_back(entry.Name);
      const TextSpan member_span = region.ToSource(member.NameSpan);
      std::optional<std::vector<QuickFix>> fixes = SuggestFix(member_span, member.Name, names);
      // SuggestFix may find no name close enough to offer; the error is then reported without a
      // fix.
      Report(member_span, DiagnosticSeverity::Error, u"WD4005",
             Wording::Format(u"The import '", std::u16string(alias->Name), u"' has no '",
                             std::u16string(member.Name), u"'."),
             fixes.value_or(std::vector<QuickFix>{}));
      return;
    }
  }
  AnalyzeExpr(member.Target, region, scope);
  if (CheckEnumMember(member, region, scope)) return;
  TypeShape* target = Infer(member.Target, region);
  // The checks run in this order and stop at the first that claims the member. Only when none does
  // is it tested as a method read like a field.
  if (!CheckMapField(*target, member, region) && !CheckNativeField(*target, member, region) &&
      !CheckErrorField(*target, member, region) && !CheckRequestField(member, region)) {
    CheckMethodReadAsField(member, region);
  }
  if (!CheckNeighbour(target, member, region, scope)) {
    // Compared by address: only the very node being written counts as assigned, not another member
    // of the same name in the target.
    CheckDeclaredField(member, region, &member == assigned_member_);
  }
  if (!member.Name.empty()) {
    CheckPrivate(Infer(member.Target, region), member.Name, false, region.ToSource(member.NameSpan),
                 region);
  }
  // A null-safe access has already allowed for null, and a member without a name has nothing to
  // put into the message.
  if (!member.NullSafe && !member.Name.empty()) {
    CheckMaybeNull(member.Target, u"." + std::u16string(member.Name), region);
  }
}

// The operand is walked even when the type is empty or wrong.
void Analyzer::AnalyzeCast(const CastNode& node, const ExpressionRegion& region,
                           Analysis::Scope& scope) {
  AnalyzeExpr(node.Operand, region, scope);
  const std::u16string_view type = Trimmed(node.TypeSource);
  if (type.empty()) return;
  // Only a type with options is judged here, and only on whether it can be parsed. A plain name
  // without parentheses passes, whether or not such a type exists.
  if (type.find(u'(') != std::u16string_view::npos && !Core::TypeRef::Parse(type)) {
    Report(region.ToSource(node.TypeSpan), DiagnosticSeverity::Error, u"WD3006",
           Wording::Format(u"'", std::u16string(type),
                           u"' isn't a valid cast type. Type options take literal values."));
  }
}

// The target comes first because the receiver's shape decides what the parameters of a lambda
// argument are. The argument walk therefore has to wait for LambdaParameterShapes.
void Analyzer::AnalyzeMethodCall(const MethodCallNode& call, const ExpressionRegion& region,
                                 Analysis::Scope& scope) {
  AnalyzeExpr(call.Target, region, scope);
  TypeShape* receiver = Infer(call.Target, region);
  const NodeList<ArgumentNode> arguments = call.Arguments();
  // A method the script adds by that name calls its lambda as it likes.
  const std::optional<std::vector<TypeShape*>> shapes =
      ScriptMethodNamed(call.Name)
          ? std::nullopt
          : LambdaParameterShapes(call.Name, receiver, &arguments, &region);
  AnalyzeArguments(arguments, region, scope, shapes ? &*shapes : nullptr);
  // Without an argument list the count is -1, not 0, which tells ->name apart from ->name().
  CheckMethod(call.Name, region.ToSource(call.NameSpan), receiver,
              call.ArgumentList ? static_cast<int32_t>(arguments.size()) : -1, false, arguments,
              region, scope);
  CheckPrivate(receiver, call.Name, true, region.ToSource(call.NameSpan), region);
  NoteListItemArguments(call, receiver, region);
  // @db() gives a database the checker sees as any; a query's own ->sql() takes no text.
  if (call.Name == u"sql"sv && receiver &&
      (receiver->Type() == u"database"sv ||
       (receiver->Type() == u"any"sv && !ScriptMethodNamed(call.Name)))) {
    // The values are referenced for a known database and for a receiver of type any. The check on
    // filled-in text needs the type to be certain, so it is left to the first case.
    const std::vector<const ArgumentNode*> written(arguments.begin(), arguments.end());
    if (receiver->Type() == u"database"sv) CheckSqlTextIsNotFilledIn(written, region);
    ReferenceSqlValues(written, region, scope);
  }
  // A method that accepts null may be called on a value that might be null, so its target is not
  // questioned.
  if (!TakesNull(call.Name)) {
    CheckMaybeNull(call.Target, CallLabel(u"->"sv, call.Name).View(), region);
  }
  CheckMadeAlone(call, receiver, region);
  // A negative arity means there is no count to hold the call to.
  if (call.Name == u"call"sv && receiver && receiver->Type() == u"fn"sv && receiver->Arity >= 0) {
    bool named = false;
    for (const ArgumentNode* argument : arguments) named = named || argument->Name.has_value();
    const auto count = static_cast<int32_t>(arguments.size());
    // A named argument can't be counted by position, so one of them turns the test off. Too few
    // arguments are not reported here.
    if (!named && count > receiver->Arity && !FaultsHandled()) {
      // The arity is also the index of the first argument too many: a fn of two parameters called
      // with three is marked at index 2.
      const ArgumentNode* surplus = arguments[static_cast<std::size_t>(receiver->Arity)];
      ExprPtr at = surplus->Value ? surplus->Value : surplus;
      Report(region.ToSource(at->Span), DiagnosticSeverity::Error, u"WD5004",
             Wording::Prose(Core::Interpreter::TooManyArguments(
                 u"This fn", static_cast<std::size_t>(receiver->Arity),
                 static_cast<std::size_t>(count))));
    }
  }
  FlushBare(arguments, region, scope);
}

// Reports nothing: it records, for methods that take an item of the list, which type is expected
// where the item is written. On a list of an enum type, push then carries the enum's values.
void Analyzer::NoteListItemArguments(const MethodCallNode& call, const TypeShape* receiver,
                                     const ExpressionRegion& region) {
  static constexpr std::u16string_view kItemMethods[] = {u"push", u"prepend", u"contains",
                                                         u"index_of", u"remove"};
  if (!receiver || receiver->Type() != u"list"sv || !call.ArgumentList) return;
  const TypeShape* item = receiver->Element();
  // Items of type any say nothing about what to offer.
  if (!item || item->Type() == u"any"sv ||
      std::find(std::begin(kItemMethods), std::end(kItemMethods), call.Name) ==
          std::end(kItemMethods)) {
    return;
  }
  // What the editor offers where an item goes.
  for (const ArgumentNode* argument : call.Arguments()) {
    // A named argument is not the item, and one without a value has no place to attach the type
    // to.
    if (argument->Name || !argument->Value) continue;
    analysis_->ExpectedTypes.push_back(
        {region.ToSource(argument->Value->Span), item->Display(0), item->EnumValues(), item});
  }
}

// Walks the guarded expression in the outer scope and the fallback in a scope of its own, so the
// caught error is visible in the fallback alone.
void Analyzer::AnalyzeCatch(const CatchExpressionNode& node, const ExpressionRegion& region,
                            Analysis::Scope& scope) {
  {
    // Without a fallback the faults are not counted as handled, and the expression is checked as
    // usual.
    HandledFaults handled(handled_faults_, node.Fallback != nullptr);
    AnalyzeExpr(node.Expression, region, scope);
  }
  if (node.ErrorType && !node.ErrorType->empty()) {
    const TextSpan span = region.ToSource(node.ErrorTypeSpan);
    const std::u16string type(*node.ErrorType);
    // ReferenceErrorType stands first in the condition so that the reference is made even in a
    // pass that doesn't report.
    if (!ReferenceErrorType(type, span, scope) && reports_) {
      Report(span, DiagnosticSeverity::Warning, u"WD5011",
             Wording::Format(u"Unknown error type '", type, u"'."));
    }
  }
  if (!node.Fallback) return;
  const TextSpan fallback = region.ToSource(node.Fallback->Span);
  auto* own = analysis_->New<Analysis::Scope>(&scope, fallback.Start, fallback.Length);
  // With no name written, the error is called err and gets an empty span at the start of the
  // fallback, as no text in the file names it.
  const TextSpan binding =
      node.Binding.empty() ? TextSpan(fallback.Start, 0) : region.ToSource(node.BindingSpan);
  TypeShape* shape = nullptr;
  if (Symbol* caught = scope.Lookup(node.ErrorType ? *node.ErrorType : std::u16string_view(),
                                    fallback.Start, false);
      caught && caught->Shape && caught->Shape->Instance) {
    shape = caught->Shape->Instance;
  }
  // An error type that is unknown or has no instance shape falls back to the base error, so the
  // variable has a shape either way.
  if (!shape) shape = BaseErrorShape(*analysis_);
  Symbol* symbol = NewVariable(node.Binding.empty() ? u"err" : node.Binding, binding,
                               region.Element, SymbolKind::BuiltIn, shape);
  own->Declare(symbol, fallback.Start);
  AnalyzeExpr(node.Fallback, region, *own);
}

// The subject is walked in the outer scope: in a match nested in another, an it in the inner
// subject means the outer value. Only the arms see the new one.
void Analyzer::AnalyzeMatch(const MatchNode& node, const ExpressionRegion& region,
                            Analysis::Scope& scope) {
  AnalyzeExpr(node.Subject, region, scope);
  const TextSpan span = region.ToSource(node.Span);
  auto* own = analysis_->New<Analysis::Scope>(&scope, span.Start, span.Length);
  Symbol* it = analysis_->New<Symbol>(u"it", SymbolKind::BuiltIn);
  it->Edit().Description = u"The value being matched.";
  it->Element = region.Element;
  analysis_->Symbols.push_back(it);
  own->Declare(it, span.Start);
  // The arms share one scope, which holds nothing but it at this point.
  for (const MatchArmNode* arm : node.Arms) AnalyzeExpr(arm, region, *own);
  if (!FaultsHandled()) CheckMatchArmChoices(node, region);
}

// Gives the shape of the value a normalizer receives, or null when the lambda is none. The lambda
// must be the root of its region: one nested deeper in the same attribute gets null.
TypeShape* Analyzer::NormalizerInput(ExprPtr node, const ExpressionRegion& region) {
  const MarkupElement* element = region.Element;
  if (!element || !element->Parent || region.Parse->Root() != node || !region.Attribute ||
      region.Attribute->Name != u"value"sv ||
      (element->Name != u"normalize"sv && element->Name != u"value"sv)) {
    return nullptr;
  }
  // The parent is the type being declared. Its shape must have been entered before this region is
  // walked, otherwise the parameter is left without one.
  auto found = analysis_->DeclaredShapes.find(element->Parent);
  if (found == analysis_->DeclaredShapes.end() || !found->second) return nullptr;
  TypeShape* declared = found->second;
  // The type a value is read from comes before the base, since the callback sees the value as it
  // was read. The base may itself be null.
  return declared->ReadFrom() ? declared->ReadFrom() : declared->Base;
}

// Declares the parameters in a new scope and walks the body there. `shapes` gives their types by
// position and may be null, or shorter than the parameter list.
void Analyzer::AnalyzeLambda(const LambdaNode& lambda, const ExpressionRegion& region,
                             Analysis::Scope& scope, const std::vector<TypeShape*>* shapes) {
  const TextSpan span = region.ToSource(lambda.Span);
  auto* own = analysis_->New<Analysis::Scope>(&scope, span.Start, span.Length);
  std::size_t index = 0;
  for (const ParameterNode* parameter : lambda.Parameters) {
    TextSpan at = region.ToSource(parameter->Span);
    const std::u16string_view value = region.Source.Value();
    if (parameter->Span.Start >= 0 && parameter->Span.Start < static_cast<int32_t>(value.size()) &&
        value[parameter->Span.Start] == u'$' && at.Length > 0) {
      // The symbol's span covers the name without its dollar sign: $item at 20 with length 5
      // becomes 21 with length 4. The sign is looked for in the decoded value, as the parameter's
      // own span counts from there.
      at = TextSpan(at.Start + 1, at.Length - 1);
    }
    // With one shape and two parameters, the second is unknown.
    TypeShape* shape = shapes && index < shapes->size() ? (*shapes)[index] : TypeShape::Unknown();
    ++index;
    if (parameter->TypeSource) {
      FunctionParameter written;
      written.Name = std::u16string(parameter->Name);
      written.Type = std::u16string(*parameter->TypeSource);
      // A type written on the parameter wins over the shape that the call would give it.
      shape = ParameterShape(written, span.Start);
    }
    Symbol* symbol = NewVariable(parameter->Name, at, region.Element, SymbolKind::Parameter, shape);
    if (parameter->TypeSource)
      symbol->Edit().ParameterType = std::u16string(*parameter->TypeSource);
    own->Declare(symbol, span.Start);
  }
  // A lambda given to a query is read as SQL, whose bare words are text.
  ++argument_depth_;
  // Both counts are raised and lowered by hand, so no return may come between here and the lines
  // that lower them.
  ++lambda_depth_;
  AnalyzeExpr(lambda.Body, region, *own);
  --lambda_depth_;
  --argument_depth_;
}

void Analyzer::AnalyzeCall(const CallNode& call, const ExpressionRegion& region,
                           Analysis::Scope& scope) {
  // The arguments are walked before the callee is known, so their problems are found even when the
  // call itself turns out to be unknown.
  AnalyzeArguments(call.ArgumentList->Items, region, scope, nullptr);
  const auto* callee = call.Callee ? call.Callee->As<IdentifierNode>() : nullptr;
  if (!callee) {
    // A callee that is an expression is walked and then tested for being callable; a member callee
    // takes no part in either step.
    if (call.Callee && !call.Callee->Is<MemberNode>()) {
      AnalyzeExpr(call.Callee, region, scope);
      CheckCallable(call, region);
    }
    return;
  }
  // Asked before the scope lookup, so a call that makes an error ends here and is not looked up as
  // a function.
  if (AnalyzeErrorCall(call, *callee, region, scope)) return;
  const TextSpan span = region.ToSource(callee->Span);
  Symbol* symbol = scope.Lookup(callee->Name, span.Start, true);
  // A script's function may be called by its bare name.
  if (symbol && symbol->Kind == SymbolKind::Function) {
    analysis_->AddReference({symbol, false, false, false, span, false});
    std::vector<const ArgumentNode*> arguments(call.ArgumentList->Items.begin(),
                                               call.ArgumentList->Items.end());
    CheckFunctionCall(*symbol, arguments, 0, region, scope, span);
    return;
  }
  // AnalyzeTypeCall stands first because it must run even when a symbol was found. The call is
  // reported as unknown only if neither claims it, in a reporting pass and where faults aren't
  // handled.
  if (AnalyzeTypeCall(call.ArgumentList->Items, region.ToSource(call.Span), *callee, region, scope,
                      false) ||
      symbol || !reports_ || FaultsHandled()) {
    return;
  }
  ReportUnknownCall(*callee, region);
}

// Checks the right side of a pipe by its kind. The left side was walked by the caller, so here it
// only serves for its shape, which becomes the receiver or the lambda's parameter.
void Analyzer::AnalyzePipeTarget(const PipeNode& pipe, const ExpressionRegion& region,
                                 Analysis::Scope& scope) {
  ExprPtr right = pipe.Right;
  if (!right) return;
  switch (right->NodeKind) {
    case ExprKind::Call: {
      const auto& call = static_cast<const CallNode&>(*right);
      const auto* name = call.Callee ? call.Callee->As<IdentifierNode>() : nullptr;
      // The name stands for a built-in method only if no script method and no symbol has it; only
      // then can the left side's shape tell what a lambda argument receives.
      const std::optional<std::vector<TypeShape*>> shapes =
          name && !ScriptMethodNamed(name->Name) &&
                  !scope.Lookup(name->Name, region.ToSource(name->Span.Start), true)
              ? LambdaParameterShapes(name->Name, Infer(pipe.Left, region), nullptr, nullptr)
              : std::nullopt;
      AnalyzeArguments(call.ArgumentList->Items, region, scope, shapes ? &*shapes : nullptr);
      if (call.Callee && !call.Callee->Is<IdentifierNode>()) {
        AnalyzeExpr(call.Callee, region, scope);
      } else if (const auto* callee = call.Callee ? call.Callee->As<IdentifierNode>() : nullptr) {
        // A script function, a type or a job piped into is not a method.
        const TextSpan span = region.ToSource(callee->Span);
        Symbol* symbol = scope.Lookup(callee->Name, span.Start, true);
        if (symbol) {
          if (symbol->Kind == SymbolKind::Function) {
            analysis_->AddReference({symbol, false, false, false, span, false});
          } else {
            // The last argument is true here and false in AnalyzeCall, which sets the piped form
            // apart from the plain one.
            AnalyzeTypeCall(call.ArgumentList->Items, region.ToSource(call.Span), *callee, region,
                            scope, true);
          }
        } else if (!callee->Name.empty() && !(callee->Name[0] >= u'A' && callee->Name[0] <= u'Z')) {
          // Reached for a name without a symbol that doesn't begin with a capital A to Z. The left
          // side is the receiver, so the count holds only the written arguments: |> name(2) passes
          // 1.
          CheckMethod(callee->Name, span, Infer(pipe.Left, region),
                      static_cast<int32_t>(call.ArgumentList->Items.size()), true,
                      call.ArgumentList->Items, region, scope);
        }
      }
      return FlushBare(call.ArgumentList->Items, region, scope);
    }
    case ExprKind::CommandCall: {
      const auto& call = static_cast<const CommandCallNode&>(*right);
      // The 1 stands for the piped value, which the command receives besides its written
      // arguments.
      AnalyzeCommand(call, region, scope, 1, pipe.Left);
      AnalyzeArguments(call.Arguments(), region, scope, nullptr);
      return FlushBare(call.Arguments(), region, scope);
    }
    case ExprKind::Lambda: {
      const auto& lambda = static_cast<const LambdaNode&>(*right);
      // The piped value is the single argument, so only the first parameter gets a shape.
      std::vector<TypeShape*> shapes{Infer(pipe.Left, region)};
      AnalyzeLambda(lambda, region, scope, &shapes);
      // Tested after the walk, so the body is checked even when the parameter count is wrong. An
      // item function lists no parameter and is let through.
      if (lambda.Parameters.size() != 1 && !lambda.IsItemFunction) {
        Report(region.ToSource(lambda.Span), DiagnosticSeverity::Error, u"WD5004",
               Wording::Prose(u"A lambda that is piped into takes exactly one parameter."));
      }
      return;
    }
    case ExprKind::Variable:
    case ExprKind::MethodCall:
    case ExprKind::Member:
    case ExprKind::Index:
      // These may yield something to call, so they are walked like an expression anywhere else and
      // not refused for their kind.
      return AnalyzeExpr(right, region, scope);
    case ExprKind::Identifier: {
      const auto& identifier = static_cast<const IdentifierNode&>(*right);
      const TextSpan span = region.ToSource(identifier.Span);
      const std::u16string name(identifier.Name);
      // The fix inserts at an empty span after the name and leaves the name itself alone: with
      // upper ending at 20, the parentheses go in at 20.
      Report(span, DiagnosticSeverity::Error, u"WD2001",
             Wording::Format(u"Add parentheses to call it: |> ", name, u"()."),
             {QuickFix::Replace(u"Change to " + name + u"()", TextSpan(span.End(), 0), u"()")});
      return;
    }
    case ExprKind::Error:
      return;
    default:
      // What stands on the right is not walked, so this is the only report made here for it.
      Report(region.ToSource(right->Span), DiagnosticSeverity::Error, u"WD2001",
             Wording::Prose(u"A pipe needs a method, function, command or lambda on its right, as "
                            u"in |> upper() or |> convert(from: json)."));
      return;
  }
}

}  // namespace Wendril::Language
