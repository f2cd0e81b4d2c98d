/*
 * Prints an expression tree as one line of bracketed prefix text by a recursive walk. Dump makes
 * one Printer for the whole tree, and Node and Body call each other down the tree, appending to
 * the shared string out in source order. Node deals with null and the optional span, while Body
 * picks the layout by node kind. The small helpers write the pieces that kinds have in common;
 * Open leaves its bracket open, so a case that calls it must append the closing one itself.
 */
#include "Wendril.Syntax/Expressions/ExprDump.h"

#include <string>

#include "Wendril.Syntax/Expressions/ExprNodes.h"

namespace Wendril::Syntax {

namespace {

// std::to_string gives only ASCII digits and perhaps a minus sign, so widening unit by unit is a
// correct UTF-16 conversion.
std::u16string Number(int32_t n) {
  std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

class Printer {
 public:
  explicit Printer(bool spans) : spans_(spans) {}

  // Grows over the whole walk and is not cleared between nodes, so a second Node call on the same
  // printer would append to the first result.
  std::u16string out;

  // A null node prints as "_" and gets no span, as it has no place in the text. With spans on,
  // variable n at offset 7 gives "$n@7:2"; the suffix follows a node's whole body, closing bracket
  // included.
  void Node(const ExprNode* node) {
    if (!node) {
      out += u'_';
      return;
    }
    Body(*node);
    if (spans_) {
      out += u'@';
      out += Number(node->Span.Start);
      out += u':';
      out += Number(node->Span.Length);
    }
  }

 private:
  // The reserved item name starts with a NUL unit, which would end up in the output, so it is
  // replaced by a readable mark. Variable, identifier and parameter names pass through here.
  void Text(std::u16string_view text) {
    if (text == ReservedItemName) {
      out += u"<item>";
      return;
    }
    out += text;
  }

  void Open(std::u16string_view head) {
    out += u'(';
    out += head;
  }

  // Writes the separating space even before a null part, so an absent part shows as " _" and the
  // parts after it keep their positions.
  void Part(const ExprNode* node) {
    out += u' ';
    Node(node);
  }

  // A null list prints nothing and an empty one prints " ()", which keeps a command without
  // brackets, "(@now)", apart from "(@now ())".
  void Arguments(const ArgumentList* list) {
    if (!list) return;
    out += u" (";
    bool first = true;
    for (const auto& item : list->Items) {
      if (!first) out += u' ';
      first = false;
      Node(item);
    }
    // After the loop, first is still true only for an empty list, so the space is added just when
    // an item stands before the mark: "(1 !unclosed)" but "(!unclosed)".
    if (!list->Closed) out += first ? u"!unclosed" : u" !unclosed";
    out += u')';
  }

  // Each static_cast relies on NodeKind naming the node's real class. There is no default case, so
  // a new kind needs its own case here or it prints as nothing.
  void Body(const ExprNode& node) {
    switch (node.NodeKind) {
      case ExprKind::Literal: {
        const auto& n = static_cast<const LiteralNode&>(node);
        switch (n.Kind) {
          case LiteralKind::Number:
          case LiteralKind::Bool:
          case LiteralKind::Null:
            out += n.Text;
            break;
          case LiteralKind::String:
            out += u'\'';
            out += n.Text;
            out += u'\'';
            break;
          // The remaining kinds carry their type name, so a regex with text a+ prints "<regex a+>"
          // and can't be mistaken for a string.
          default:
            out += u'<';
            out += LiteralKinds::TypeName(n.Kind);
            out += u' ';
            out += n.Text;
            out += u'>';
            break;
        }
        // Tests for presence and not for emptiness: a present but empty tag still prints "#".
        if (n.BlockTag) {
          out += u"#";
          out += *n.BlockTag;
        }
        // The filled-in expressions follow the text in braces, separated by spaces, as in "{$a
        // $b}". The template's literal segments are not visited, so they don't show here.
        if (n.Template) {
          out += u"{";
          bool first = true;
          n.ForEachChild([&](const ExprNode* child) {
            if (!first) out += u' ';
            first = false;
            Node(child);
          });
          out += u"}";
        }
        return;
      }
      case ExprKind::Variable:
        out += u'$';
        Text(static_cast<const VariableNode&>(node).Name);
        return;
      case ExprKind::Identifier:
        Text(static_cast<const IdentifierNode&>(node).Name);
        return;
      case ExprKind::Argument: {
        const auto& n = static_cast<const ArgumentNode&>(node);
        // A flag shows its value as well, since that is where negation is kept: "not open" prints
        // "(flag open false)".
        if (n.IsFlag) {
          out += u"(flag ";
          out += n.Name.value_or(u"");
          out += u' ';
          Node(n.Value);
          out += u')';
          return;
        }
        if (n.Name) {
          out += *n.Name;
          out += u':';
        }
        Node(n.Value);
        return;
      }
      case ExprKind::CommandCall: {
        const auto& n = static_cast<const CommandCallNode&>(node);
        out += u"(@";
        out += n.Name;
        Arguments(n.ArgumentList);
        out += u')';
        return;
      }
      case ExprKind::MethodCall: {
        const auto& n = static_cast<const MethodCallNode&>(node);
        Open(u"->");
        Part(n.Target);
        out += u' ';
        out += n.Name.empty() ? u"<none>" : n.Name;
        Arguments(n.ArgumentList);
        out += u')';
        return;
      }
      case ExprKind::Call: {
        const auto& n = static_cast<const CallNode&>(node);
        Open(u"call");
        Part(n.Callee);
        Arguments(n.ArgumentList);
        out += u')';
        return;
      }
      case ExprKind::Member: {
        const auto& n = static_cast<const MemberNode&>(node);
        Open(n.NullSafe ? u"?." : u".");
        Part(n.Target);
        out += u' ';
        out += n.Name.empty() ? u"<none>" : n.Name;
        out += u')';
        return;
      }
      case ExprKind::Index: {
        const auto& n = static_cast<const IndexNode&>(node);
        Open(u"[]");
        Part(n.Target);
        Part(n.Index);
        out += u')';
        return;
      }
      case ExprKind::Cast: {
        const auto& n = static_cast<const CastNode&>(node);
        Open(u"as");
        Part(n.Operand);
        out += u' ';
        out += n.TypeSource.empty() ? u"<none>" : n.TypeSource;
        out += u')';
        return;
      }
      case ExprKind::Unary: {
        const auto& n = static_cast<const UnaryNode&>(node);
        Open(n.Operator);
        Part(n.Operand);
        out += u')';
        return;
      }
      case ExprKind::Chain: {
        const auto& n = static_cast<const ChainNode&>(node);
        Open(u"chain");
        for (size_t i = 0; i < n.Operands.size(); ++i) {
          Part(n.Operands[i]);
          // Links sit between operands, so link i follows operand i and the last operand has none.
          // For 0 <= $n < 10, i = 0 and i = 1 each print an operator, and i = 2 prints only the
          // operand.
          if (i < n.Links.size()) {
            out += u' ';
            out += n.Links[i]->Operator;
          }
        }
        out += u')';
        return;
      }
      case ExprKind::Binary: {
        const auto& n = static_cast<const BinaryNode&>(node);
        Open(n.Operator);
        Part(n.Left);
        Part(n.Right);
        out += u')';
        return;
      }
      case ExprKind::CatchExpression: {
        const auto& n = static_cast<const CatchExpressionNode&>(node);
        Open(u"catch");
        Part(n.Expression);
        out += u' ';
        // With no error type written, the slot is held by "_". With the default binding this gives
        // "(catch $a _ err 0)".
        out += n.ErrorType.value_or(u"_");
        out += u' ';
        out += n.Binding;
        Part(n.Fallback);
        out += u')';
        return;
      }
      case ExprKind::TryEach: {
        const auto& n = static_cast<const TryEachNode&>(node);
        Open(u"try-each");
        Part(n.Subject);
        // The square brackets mark where the candidates end, so the fallback after them stays
        // distinct: "(try-each $a [$b $c] _)" has two candidates and no fallback.
        out += u" [";
        for (size_t i = 0; i < n.Candidates.size(); ++i) {
          if (i > 0) out += u' ';
          Node(n.Candidates[i]);
        }
        out += u']';
        Part(n.Fallback);
        out += u')';
        return;
      }
      case ExprKind::Throw: {
        const auto& n = static_cast<const ThrowNode&>(node);
        Open(u"throw");
        out += u' ';
        out += n.ErrorType.value_or(u"_");
        Part(n.Message);
        Part(n.Value);
        out += u')';
        return;
      }
      case ExprKind::Conditional: {
        const auto& n = static_cast<const ConditionalNode&>(node);
        Open(u"?");
        Part(n.Condition);
        Part(n.WhenTrue);
        Part(n.WhenFalse);
        out += u')';
        return;
      }
      case ExprKind::Pipe: {
        const auto& n = static_cast<const PipeNode&>(node);
        Open(u"|>");
        Part(n.Left);
        Part(n.Right);
        out += u')';
        return;
      }
      case ExprKind::Parameter: {
        const auto& n = static_cast<const ParameterNode&>(node);
        Text(n.Name);
        if (n.TypeSource) {
          out += u':';
          out += *n.TypeSource;
        }
        return;
      }
      case ExprKind::Lambda: {
        const auto& n = static_cast<const LambdaNode&>(node);
        // The leading-dot shorthand ".name" prints "(item-fn name (. $<item> name))"; an ordinary
        // lambda lists its parameters in brackets instead.
        if (n.IsItemFunction) {
          Open(u"item-fn ");
          out += n.ItemMember.value_or(u"_");
        } else {
          Open(u"fn (");
          for (size_t i = 0; i < n.Parameters.size(); ++i) {
            if (i > 0) out += u' ';
            Node(n.Parameters[i]);
          }
          out += u')';
        }
        Part(n.Body);
        out += u')';
        return;
      }
      case ExprKind::FunctionBlock:
        // The body of a block is not parsed into child nodes, so a fixed mark is all there is to
        // print.
        out += u"{block}";
        return;
      case ExprKind::List: {
        const auto& n = static_cast<const ListNode&>(node);
        out += u'[';
        for (size_t i = 0; i < n.Items.size(); ++i) {
          if (i > 0) out += u' ';
          Node(n.Items[i]);
        }
        out += u']';
        return;
      }
      case ExprKind::MapEntry: {
        const auto& n = static_cast<const MapEntryNode&>(node);
        out += n.Key;
        out += u':';
        Node(n.Value);
        return;
      }
      case ExprKind::Map: {
        const auto& n = static_cast<const MapNode&>(node);
        out += u'{';
        for (size_t i = 0; i < n.Entries.size(); ++i) {
          if (i > 0) out += u' ';
          Node(n.Entries[i]);
        }
        out += u'}';
        return;
      }
      case ExprKind::Range: {
        const auto& n = static_cast<const RangeNode&>(node);
        Open(n.Inclusive ? u"..=" : u"..");
        Part(n.Start);
        Part(n.End);
        // Unlike other optional parts, a missing step is left out and not shown as "_": "(.. 1
        // 10)", but "(..= 1 10 2)" with a step.
        if (n.Step) Part(n.Step);
        out += u')';
        return;
      }
      case ExprKind::MatchArm: {
        const auto& n = static_cast<const MatchArmNode&>(node);
        // An arm written "_ =>" has no patterns and prints empty brackets, and a missing guard
        // prints "_", so such an arm with the body 5 is "(arm [] _ 5)".
        out += u"(arm [";
        for (size_t i = 0; i < n.Patterns.size(); ++i) {
          if (i > 0) out += u' ';
          Node(n.Patterns[i]);
        }
        out += u']';
        Part(n.Guard);
        Part(n.Body);
        out += u')';
        return;
      }
      case ExprKind::Match: {
        const auto& n = static_cast<const MatchNode&>(node);
        Open(u"match");
        Part(n.Subject);
        for (const auto& arm : n.Arms) Part(arm);
        out += u')';
        return;
      }
      case ExprKind::Assignment: {
        const auto& n = static_cast<const AssignmentNode&>(node);
        Open(n.Operator);
        out += u' ';
        out += n.Name.value_or(u"<none>");
        Part(n.Target);
        Part(n.Value);
        out += u')';
        return;
      }
      case ExprKind::Error:
        out += u"<error>";
        return;
    }
  }

  bool spans_;
};

}  // namespace

std::u16string ExprDump::Dump(const ExprNode* node, bool spans) {
  Printer printer(spans);
  printer.Node(node);
  // The printer ends with this call, so its string is moved out instead of copied. A null root
  // gives "_".
  return std::move(printer.out);
}

}  // namespace Wendril::Syntax
