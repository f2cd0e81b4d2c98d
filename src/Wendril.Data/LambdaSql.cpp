#include "Wendril.Data/LambdaSql.h"

#include "Wendril.Core/Runtime/Interpreter/Functions.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/RegexValue.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Data/DataText.h"
#include "Wendril.Data/Query.h"
#include "Wendril.Data/Rows.h"

namespace Wendril::Data::LambdaSql {

using Core::BinOp;
using Core::ExprOp;
using Core::ExprPlan;
using Core::Value;
using Core::WendrilException;

namespace {

class Compiler {
 public:
  Compiler(const Core::UserFunction& lambda, const Query& query, Core::Interpreter& interpreter)
      : lambda_(lambda),
        query_(query),
        interpreter_(interpreter),
        row_(lambda.Shape->Parameters.front().Text) {}

  SqlNode Condition(const ExprPlan& node) {
    SqlNode expression = Expr(node);
    // A bare column stands for "is true".
    if (expression->Kind == SqlKind::Column) {
      return Sql::Bin(
          u"=", expression,
          Sql::Val(Value::Boolean(true), static_cast<const SqlColumn&>(*expression).Described));
    }
    return expression;
  }

 private:
  [[noreturn]] void Cannot(const ExprPlan& node, std::u16string_view reason) const {
    std::u16string text = DataText::Trim(node.Source);
    if (text.empty())
      text = Core::Values::ToStr(Value::Borrowed(const_cast<Core::UserFunction*>(&lambda_)));
    throw WendrilException(
        u"The condition '" + text + u"' can't run in the database: " + std::u16string(reason),
        u"Query");
  }

  bool IsRow(const ExprPlan* node) const {
    return node && node->Op == ExprOp::Variable && node->Text == row_;
  }

  bool UsesRow(const ExprPlan* node) const {
    if (!node) return false;
    if (IsRow(node)) return true;
    if (node->Op == ExprOp::Lambda) return false;
    if (UsesRow(node->A) || UsesRow(node->B) || UsesRow(node->C)) return true;
    for (const ExprPlan* item : node->Items) {
      if (UsesRow(item)) return true;
    }
    for (const auto& argument : node->Arguments) {
      if (UsesRow(argument.Value)) return true;
    }
    return false;
  }

  Value Evaluate(const ExprPlan& node) {
    return interpreter_.Evaluate(node, *lambda_.Defining, Core::EvalContext{lambda_.Where});
  }

  // The member name when the node reads a field of the row ($o.total), else empty.
  const std::u16string* RowMember(const ExprPlan& node) const {
    if (node.Op == ExprOp::Member && IsRow(node.A)) return &node.Text;
    if (node.Op == ExprOp::Dotted && IsRow(node.A) && node.B && node.B->Op == ExprOp::Identifier)
      return &node.B->Text;
    return nullptr;
  }

  static bool IsValue(const SqlNode& node) { return node->Kind == SqlKind::Value; }
  static bool IsNullValue(const SqlNode& node) {
    return IsValue(node) && Rows::Stored(static_cast<const SqlValue&>(*node).Held).IsNull();
  }
  static bool IsText(const SqlNode& node) {
    if (IsValue(node)) return Rows::Stored(static_cast<const SqlValue&>(*node).Held).IsText();
    if (node->Kind == SqlKind::Column) {
      const auto& column = static_cast<const SqlColumn&>(*node).Described;
      if (!column) return false;
      return column->Kind == ColumnKind::Text || column->Kind == ColumnKind::Email ||
             column->Kind == ColumnKind::Handle || column->Kind == ColumnKind::Uuid ||
             column->Kind == ColumnKind::Enum;
    }
    return node->Kind == SqlKind::Binary && static_cast<const SqlBinary&>(*node).Op == u"||";
  }
  static bool IsNullLiteral(const ExprPlan& node) {
    return node.Op == ExprOp::Constant && node.Constant.IsNull();
  }

  SqlNode Expr(const ExprPlan& node) {
    if (node.Op == ExprOp::Identifier && !UsesRow(&node)) {
      // A bare word is its text, so enum words need no quotes: $u.role == admin.
      return Sql::Val(Value::Text(node.Text));
    }
    if (!UsesRow(&node)) return Sql::Val(Evaluate(node));
    if (const std::u16string* name = RowMember(node)) {
      return query_.ColumnNamed(*name, u" to compare");
    }
    switch (node.Op) {
      case ExprOp::Member:
      case ExprOp::Dotted:
        Cannot(node, u"only the row's columns can be read, such as $" + row_ + u".name.");
      case ExprOp::Variable:
        Cannot(node,
               u"use one of the row's columns, such as $" + row_ + u".id, not the whole row.");
      case ExprOp::And:
        return Sql::Bin(u"AND", Condition(*node.A), Condition(*node.B));
      case ExprOp::Or:
        return Sql::Bin(u"OR", Condition(*node.A), Condition(*node.B));
      case ExprOp::Coalesce: {
        SqlNode left = Expr(*node.A), right = Expr(*node.B);
        Typed(node, left, right);
        return Sql::Fn(u"COALESCE", {left, right});
      }
      case ExprOp::Binary:
        return Binary(node, node.Binary, *node.A, *node.B);
      case ExprOp::Chain: {
        SqlNode all;
        for (std::size_t i = 0; i + 1 < node.Items.size() && i < node.Links.size(); ++i) {
          all = Sql::And(all, Binary(node, node.Links[i], *node.Items[i], *node.Items[i + 1]));
        }
        return all;
      }
      case ExprOp::Not:
        return Sql::Un(u"IS NOT TRUE", Condition(*node.A));
      case ExprOp::Negate:
        return Sql::Un(u"-", Expr(*node.A));
      case ExprOp::Plus:
        return Expr(*node.A);
      case ExprOp::Conditional:
        return std::make_shared<SqlCase>(Condition(*node.A), Expr(*node.B), Expr(*node.C));
      case ExprOp::MethodCall:
        return Method(node);
      default:
        Cannot(node,
               u"only comparisons, and, or, not, in, arithmetic and string methods such as "
               u"->contains() can be turned into SQL.");
    }
  }

  void Typed(const ExprPlan& node, SqlNode& left, SqlNode& right) {
    auto column_of = [](const SqlNode& n) -> std::shared_ptr<const Column> {
      if (n->Kind == SqlKind::Column) return static_cast<const SqlColumn&>(*n).Described;
      return nullptr;
    };
    auto type = [](SqlNode& value, const std::shared_ptr<const Column>& column) {
      const auto& v = static_cast<const SqlValue&>(*value);
      if (!v.Described) value = Sql::Val(v.Held, column);
    };
    const auto lc = column_of(left), rc = column_of(right);
    if ((lc && lc->Kind == ColumnKind::Password) || (rc && rc->Kind == ColumnKind::Password)) {
      Cannot(node,
             u"passwords are stored as hashes, so they can't be compared in a query. Find "
             u"the record, then check with $record.password->verify($text).");
    }
    if (lc && IsValue(right)) type(right, lc);
    if (rc && IsValue(left)) type(left, rc);
  }

  SqlNode Binary(const ExprPlan& node, BinOp op, const ExprPlan& a, const ExprPlan& b) {
    switch (op) {
      case BinOp::Add:
      case BinOp::Subtract:
      case BinOp::Multiply:
      case BinOp::Modulo: {
        SqlNode left = Expr(a), right = Expr(b);
        if (op == BinOp::Add && (IsText(left) || IsText(right)))
          return Sql::Bin(u"||", left, right);
        const char16_t* text = op == BinOp::Add        ? u"+"
                               : op == BinOp::Subtract ? u"-"
                               : op == BinOp::Multiply ? u"*"
                                                       : u"%";
        return Sql::Bin(text, left, right);
      }
      case BinOp::Divide:
        // Whole-number columns divide as in a script: 7 / 2 is 3.5.
        return Sql::Bin(u"/", Sql::Bin(u"*", Expr(a), Sql::Raw(u"1.0")), Expr(b));
      case BinOp::FloorModulo: {
        SqlNode left = Expr(a), right = Expr(b);
        return Sql::Bin(u"%", Sql::Bin(u"+", Sql::Bin(u"%", left, right), right), right);
      }
      case BinOp::FloorDivide: {
        SqlNode left = Expr(a), right = Expr(b);
        SqlNode rest = Sql::Bin(u"%", Sql::Bin(u"+", Sql::Bin(u"%", left, right), right), right);
        return Sql::Bin(u"/", Sql::Bin(u"*", Sql::Bin(u"-", left, rest), Sql::Raw(u"1.0")), right);
      }
      case BinOp::Less:
      case BinOp::Greater:
      case BinOp::LessEqual:
      case BinOp::GreaterEqual: {
        SqlNode left = Expr(a), right = Expr(b);
        Typed(node, left, right);
        const char16_t* text = op == BinOp::Less        ? u"<"
                               : op == BinOp::Greater   ? u">"
                               : op == BinOp::LessEqual ? u"<="
                                                        : u">=";
        return Sql::Bin(text, left, right);
      }
      case BinOp::Equal:
      case BinOp::Same:
      case BinOp::NotEqual:
      case BinOp::NotSame:
        return Equality(node, op == BinOp::Equal || op == BinOp::Same, a, b);
      case BinOp::In:
        return In(node, a, b);
      case BinOp::Power:
      case BinOp::Unknown:
        break;
    }
    Cannot(node, u"'" + node.Text + u"' has no SQL form here.");
  }

  SqlNode Equality(const ExprPlan& node, bool equal, const ExprPlan& a, const ExprPlan& b) {
    const char16_t* is = equal ? u"IS NULL" : u"IS NOT NULL";
    if (IsNullLiteral(b)) return Sql::Un(is, Expr(a));
    if (IsNullLiteral(a)) return Sql::Un(is, Expr(b));
    SqlNode left = Expr(a), right = Expr(b);
    Typed(node, left, right);
    if (IsNullValue(right)) return Sql::Un(is, left);
    if (IsNullValue(left)) return Sql::Un(is, right);
    SqlNode same = Sql::Bin(u"=", left, right);
    if (equal) return same;
    // Rows whose column is null differ from any value too.
    if (IsValue(left) || IsValue(right)) return Sql::Un(u"IS NOT TRUE", same);
    return Sql::Bin(u"<>", left, right);
  }

  SqlNode In(const ExprPlan& node, const ExprPlan& a, const ExprPlan& b) {
    if (UsesRow(&b)) {
      Cannot(node,
             u"the right of 'in' must be a list worked out before the query, such as "
             u"[editor, admin] or $ids.");
    }
    Value list;
    if (b.Op == ExprOp::List) {
      // Bare words in a written list are words: [editor, admin].
      std::vector<Value> items;
      for (const ExprPlan* item : b.Items) {
        items.push_back(item->Op == ExprOp::Identifier ? Value::Text(item->Text) : Evaluate(*item));
      }
      list = Value::Object(Core::ListObject::Make(std::move(items)));
    } else {
      list = Core::Values::Unwrap(Evaluate(b));
    }
    if (!list.IsList()) {
      Cannot(node,
             u"the right of 'in' must be a list, but it is " + Core::Values::Describe(list) + u".");
    }
    SqlNode left = Expr(a);
    std::shared_ptr<const Column> column;
    if (left->Kind == SqlKind::Column) column = static_cast<const SqlColumn&>(*left).Described;
    std::vector<SqlNode> items;
    for (const Value& item : list.As<Core::ListObject>()->Snapshot()) {
      items.push_back(Sql::Val(item, column));
    }
    return Sql::Bin(u"IN", left, std::make_shared<SqlList>(std::move(items)));
  }

  SqlNode Method(const ExprPlan& node) {
    const std::u16string& name = node.Text;
    bool arguments_use_row = false;
    for (const auto& argument : node.Arguments) arguments_use_row |= UsesRow(argument.Value);
    if (!UsesRow(node.A) || arguments_use_row) {
      Cannot(node, u"->" + name +
                       u"() can only be used on a column, with arguments worked out before the "
                       u"query.");
    }
    auto takes = [&](std::size_t n) {
      if (node.Arguments.size() != n) {
        Cannot(node, u"->" + name + u"() takes " + DataText::Number(static_cast<std::int64_t>(n)) +
                         (n == 1 ? u" argument here." : u" arguments here."));
      }
    };
    SqlNode target = Expr(*node.A);
    if (name == u"lower" || name == u"upper" || name == u"trim") {
      takes(0);
      std::u16string upper;
      for (char16_t c : name) upper += static_cast<char16_t>(c - 32);
      return Sql::Fn(upper, {target});
    }
    if (name == u"count") {
      takes(0);
      return Sql::Fn(u"LENGTH", {target});
    }
    if (name == u"matches" || name == u"test") {
      takes(1);
      Ref<Core::RegexValue> regex =
          Core::RegexValue::From(Evaluate(*node.Arguments[0].Value), u"->" + name + u"()");
      return std::make_shared<SqlMatch>(target, regex->Pattern(), regex->Flags());
    }
    if (name == u"contains" || name == u"starts_with" || name == u"ends_with") {
      takes(1);
      std::u16string pattern;
      for (char16_t c : Core::Values::ToStr(Evaluate(*node.Arguments[0].Value))) {
        if (c == u'\\' || c == u'%' || c == u'_') pattern += u'\\';
        pattern += c;
      }
      if (name != u"starts_with") pattern = u"%" + pattern;
      if (name != u"ends_with") pattern += u"%";
      return Sql::Bin(u"LIKE", target, Sql::Val(Value::Text(pattern)));
    }
    Cannot(node, u"->" + name +
                     u"() has no SQL form. Use ->contains(), ->starts_with(), ->ends_with(), "
                     u"->lower(), ->upper(), ->trim(), ->count() or ->matches().");
  }

  const Core::UserFunction& lambda_;
  const Query& query_;
  Core::Interpreter& interpreter_;
  const std::u16string row_;
};

}  // namespace

SqlNode Compile(const Value& function, const Query& query, Core::Interpreter& interpreter,
                std::u16string_view method) {
  const std::u16string m(method);
  auto* value = static_cast<Core::FunctionValue*>(function.Object());
  Core::UserFunction* lambda = value ? value->AsUser() : nullptr;
  if (!lambda || !lambda->IsLambda) {
    throw WendrilException(u"->" + m +
                               u"() needs a condition written as a lambda, such as fn(u) => "
                               u"$u.age >= 18, so it can run in the database. A function declared "
                               u"with fn name() can't be turned into SQL.",
                           u"Argument");
  }
  if (lambda->Shape->Body || !lambda->Shape->Expression) {
    throw WendrilException(u"->" + m +
                               u"() needs its condition as one expression, such as fn(u) => "
                               u"$u.age >= 18, so it can run in the database. A fn block { } of "
                               u"statements can't be turned into SQL.",
                           u"Argument");
  }
  if (lambda->Shape->Parameters.size() != 1) {
    throw WendrilException(
        u"The condition in ->" + m + u"() takes one parameter, the row: fn(u) => $u.active.",
        u"Argument");
  }
  Compiler compiler(*lambda, query, interpreter);
  return compiler.Condition(*lambda->Shape->Expression);
}

}  // namespace Wendril::Data::LambdaSql
