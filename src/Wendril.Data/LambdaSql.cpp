/*
 * Turns the lambda of a query condition, such as fn(u) => $u.age >= 18, into a tree of SQL nodes.
 * Compile checks the form of the lambda and starts a Compiler, which walks the parsed expression:
 * a part that reads no row is run by the interpreter at once and becomes a value, and a part that
 * reads a row becomes SQL. Relations become correlated subqueries. The lambda of a relation method
 * gets a nested Compiler, which knows the enclosing rows and draws its aliases from the same
 * counter. A form without SQL ends in an exception that quotes the condition.
 */
#include "Wendril.Data/LambdaSql.h"

#include <functional>
#include <map>
#include <optional>

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/Functions.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/RegexValue.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Data/DataText.h"
#include "Wendril.Data/ModelInfo.h"
#include "Wendril.Data/Query.h"
#include "Wendril.Data/Relation.h"
#include "Wendril.Data/Rows.h"

namespace Wendril::Data::LambdaSql {

using Core::BinOp;
using Core::ExprOp;
using Core::ExprPlan;
using Core::Value;
using Core::WendrilException;

namespace {

// A row an expression reaches: the lambda's own row, an enclosing lambda's row, or a record a
// single relation links to ($p.author), read through one correlated subquery per step.
struct RowRef {
  // Null when the query has no model. Columns are then looked up by name through the query, and no
  // relation can be followed.
  ModelInfo* Model = nullptr;
  // What its columns are qualified with; none for the top-level row.
  std::optional<std::u16string> Table;
  // Makes an expression over this row usable in the outer query; empty is the identity.
  std::function<SqlNode(SqlNode, std::shared_ptr<const Column>)> Wrap;
  // "$p.author", for messages.
  std::u16string Text;

  // The column goes along so that the subquery can carry its description: DescribedBy then still
  // finds the column kind after the wrapping.
  SqlNode Wrapped(SqlNode expression, std::shared_ptr<const Column> column) const {
    return Wrap ? Wrap(std::move(expression), std::move(column)) : expression;
  }
};

// What a row variable in scope stands for. An entry without a table is the query's own row, whose
// columns stay unqualified.
struct RowEntry {
  ModelInfo* Model = nullptr;
  std::optional<std::u16string> Table;
};

// The column whose value the node gives unchanged, or null for anything worked out, such as
// LOWER(name) or a sum. The casts rely on Kind naming the real node type.
std::shared_ptr<const Column> DescribedBy(const SqlNode& node) {
  if (node->Kind == SqlKind::Column) return static_cast<const SqlColumn&>(*node).Described;
  if (node->Kind == SqlKind::Subquery) return static_cast<const SqlSubquery&>(*node).Described;
  return nullptr;
}

// Compiles one lambda. It borrows the lambda, the query and the interpreter, so it must not
// outlive them, and a nested Compiler must not outlive the outer one, whose alias counter it
// refers to.
class Compiler {
 public:
  // The lambda given to the query: its row is the query's own, its columns unqualified.
  Compiler(const Core::UserFunction& lambda, const Query& query, Core::Interpreter& interpreter)
      : lambda_(lambda),
        query_(query),
        interpreter_(interpreter),
        row_(lambda.Shape->Parameters.front().Text),
        call_(interpreter, u"where", {}, nullptr, lambda.Defining(), lambda.Where),
        aliases_(own_aliases_) {
    if (query.Model) query.Model->Ready();
    rows_[row_] = RowEntry{query.Model, std::nullopt};
  }

  // The lambda of a relation method: its row is the related rows under `alias`, and the rows
  // of the enclosing lambdas are read qualified by their table names.
  Compiler(const Core::UserFunction& lambda, const Compiler& outer, ModelInfo& model,
           const std::u16string& alias)
      : lambda_(lambda),
        query_(outer.query_),
        interpreter_(outer.interpreter_),
        row_(lambda.Shape->Parameters.front().Text),
        call_(outer.interpreter_, u"where", {}, nullptr, lambda.Defining(), lambda.Where),
        aliases_(outer.aliases_) {
    // Inside a subquery an unqualified name could mean the related table, so a row that had no
    // table yet gets the query's table name. Rows of lambdas further in already have their alias
    // and keep it.
    for (const auto& [name, entry] : outer.rows_) {
      rows_[name] = RowEntry{entry.Model, entry.Table ? entry.Table : outer.query_.Table};
    }
    model.Ready();
    // Set after the outer rows are copied, so a parameter with the same name as an outer one hides
    // it.
    rows_[row_] = RowEntry{&model, alias};
  }

  // Compiles a node that is used as a truth value: the whole lambda, the sides of and/or, the
  // operand of not and the test of a conditional. Expr is for places that need the plain value.
  SqlNode Condition(const ExprPlan& node) {
    SqlNode expression = Expr(node);
    // A bare true-or-false column stands for "is true".
    const std::shared_ptr<const Column> column = DescribedBy(expression);
    // A column without a description comes from a query without a model. Its kind is unknown, so
    // standing alone it is taken as true-or-false. With a model, only a Bool column is: $u.active
    // becomes active = true, also when it is read through a relation.
    const bool plain = expression->Kind == SqlKind::Column && !column;
    if (plain || (column && column->Kind == ColumnKind::Bool)) {
      return Sql::Bin(u"=", expression, Sql::Val(Value::Boolean(true), column));
    }
    return expression;
  }

  // Compiles a node to the SQL that gives its value. The cases that end in Cannot need no break,
  // since it throws.
  SqlNode Expr(const ExprPlan& node) {
    if (node.Op == ExprOp::Identifier && !UsesRow(&node)) {
      // A bare word is its text, so enum words need no quotes: $u.role == admin.
      return Sql::Val(Value::Text(node.Text));
    }
    // Runs once, while the condition is compiled, not per row. In $u.age >= $min + 1 the whole
    // right side becomes one value, so it may use functions that have no SQL form.
    if (!UsesRow(&node)) return Sql::Val(Evaluate(node));
    switch (node.Op) {
      case ExprOp::Member:
        if (node.A && IsRef(*node.A)) return Field(node, Ref(*node.A));
        Cannot(node, u"only the row's columns can be read, such as $" + row_ +
                         u".name, and the fields of records it links to, such as $" + row_ +
                         u".author.name.");
      case ExprOp::Dotted:
        // The dotted form is accepted only straight on a row variable with a plain name after it.
        // Relations are followed through the Member form.
        if (node.A && IsRow(node.A) && node.B && node.B->Op == ExprOp::Identifier) {
          return Field(*node.B, Ref(*node.A));
        }
        Cannot(node, u"only the row's columns can be read, such as $" + row_ +
                         u".name, and the fields of records it links to, such as $" + row_ +
                         u".author.name.");
      case ExprOp::Variable:
        Cannot(node,
               u"use one of the row's columns, such as $" + row_ + u".id, not the whole row.");
      case ExprOp::And:
        return Sql::Bin(u"AND", Condition(*node.A), Condition(*node.B));
      case ExprOp::Or:
        return Sql::Bin(u"OR", Condition(*node.A), Condition(*node.B));
      case ExprOp::Coalesce: {
        SqlNode left = Expr(*node.A), right = Expr(*node.B);
        // Gives a plain fallback the description of the column beside it, as in a comparison, and
        // refuses passwords.
        Typed(node, left, right);
        return Sql::Fn(u"COALESCE", {left, right});
      }
      case ExprOp::Binary:
        return Binary(node, node.Binary, *node.A, *node.B);
      case ExprOp::Chain: {
        // A chain such as 1 < $u.age < 9 becomes 1 < age AND age < 9. Link i stands between items
        // i and i + 1, so the middle operand is compiled twice, once for each comparison it takes
        // part in.
        SqlNode all;
        for (std::size_t i = 0; i + 1 < node.Items.size() && i < node.Links.size(); ++i) {
          all = Sql::And(all, Binary(node, node.Links[i], *node.Items[i], *node.Items[i + 1]));
        }
        return all;
      }
      case ExprOp::Not:
        // NOT of null is null in SQL, which would leave the row out. IS NOT TRUE turns both false
        // and null into true, so "not $u.active" also finds rows where active is null.
        return Sql::Un(u"IS NOT TRUE", Condition(*node.A));
      case ExprOp::Negate:
        return Sql::Un(u"-", Expr(*node.A));
      case ExprOp::Plus:
        return Expr(*node.A);
      case ExprOp::Conditional:
        // Only the test goes through Condition; the two branches are results and keep their own
        // values.
        return std::make_shared<SqlCase>(Condition(*node.A), Expr(*node.B), Expr(*node.C));
      case ExprOp::MethodCall:
        return Method(node);
      default:
        Cannot(node,
               u"only comparisons, and, or, not, in, arithmetic and string methods such as "
               u"->contains() can be turned into SQL.");
    }
  }

 private:
  // Quotes the source of the node that failed, or the whole lambda when the node has no source
  // text.
  [[noreturn]] void Cannot(const ExprPlan& node, std::u16string_view reason) const {
    std::u16string text = DataText::Trim(node.Source);
    if (text.empty())
      text = Core::Values::ToStr(Value::Borrowed(const_cast<Core::UserFunction*>(&lambda_)));
    throw WendrilException(
        u"The condition '" + text + u"' can't run in the database: " + std::u16string(reason),
        u"Query");
  }

  bool IsRow(const ExprPlan* node) const {
    return node && node->Op == ExprOp::Variable && rows_.count(node->Text) != 0;
  }

  // Decides whether a node becomes SQL or is run beforehand, by looking for a known row variable
  // anywhere below it. It goes by name alone, so the parameter of an inner lambda that shares the
  // name of a row counts as that row.
  bool UsesRow(const ExprPlan* node) const {
    if (!node) return false;
    if (IsRow(node)) return true;
    if (node->Op == ExprOp::Lambda) {
      return node->Function && UsesRow(node->Function->Expression);
    }
    if (UsesRow(node->A) || UsesRow(node->B) || UsesRow(node->C)) return true;
    for (const ExprPlan* item : node->Items) {
      if (UsesRow(item)) return true;
    }
    for (const auto& argument : node->Arguments) {
      if (UsesRow(argument.Value)) return true;
    }
    return false;
  }

  // Runs the node in the scope where the lambda was written, so variables captured there have
  // their values. The row variable has none, so callers check UsesRow first.
  Value Evaluate(const ExprPlan& node) {
    return interpreter_.Evaluate(node, *lambda_.Defining(), Core::EvalContext{lambda_.Where});
  }

  // Gives r1, r2 and so on. Nested compilers count on with the same number, so two subqueries of
  // one condition don't share an alias, even when they read the same table.
  std::u16string NextAlias() { return u"r" + DataText::Number(++aliases_); }

  // Whether the node is a row reference: a row variable, or a relation of one ($p.author).
  // Reaching it may still be refused (a list relation on the way); nothing is built.
  bool IsRef(const ExprPlan& node, ModelInfo** reached = nullptr) const {
    if (node.Op == ExprOp::Variable) {
      auto found = rows_.find(node.Text);
      if (found == rows_.end()) return false;
      if (reached) *reached = found->second.Model;
      return true;
    }
    ModelInfo* model = nullptr;
    // Walks down to the row variable first, then resolves one relation per step on the way back:
    // $p.author.company asks for author on the model of $p and for company on the model that
    // author links to. A row without a model ends the walk.
    if (node.Op != ExprOp::Member || !node.A || !IsRef(*node.A, &model) || !model) return false;
    Relation* relation = model->RelationNamed(node.Text);
    if (!relation) return false;
    if (reached) *reached = relation->TargetModel;
    return true;
  }

  // The relation the member reads when its target is a row reference, else null.
  Relation* RelationAt(const ExprPlan& node) const {
    ModelInfo* model = nullptr;
    if (node.Op != ExprOp::Member || !node.A || !IsRef(*node.A, &model) || !model) return nullptr;
    return model->RelationNamed(node.Text);
  }

  // The name by which a subquery refers back to this row. Called only after a relation was found
  // on the row, so Model is set when the row has no table of its own.
  static std::u16string OuterTable(const RowRef& row) {
    return row.Table ? *row.Table : *row.Model->Table;
  }

  std::u16string ListMessage(const std::u16string& text, const Relation& relation) const {
    return text + u" is a list of " + relation.TargetModel->Name() +
           u" records. Use ->any(), ->count() or ->all() on it, such as " + text +
           u"->any(fn(x) => ...).";
  }

  // The row an IsRef node reaches; following a single relation takes a fresh alias.
  RowRef Ref(const ExprPlan& node) {
    if (node.Op == ExprOp::Variable) {
      const RowEntry& entry = rows_.at(node.Text);
      return RowRef{entry.Model, entry.Table, {}, u"$" + node.Text};
    }
    // The row before it is resolved first, so aliases follow the path: in $p.author.company the
    // author is r1 and the company r2.
    RowRef target = Ref(*node.A);
    const Relation* relation = target.Model->RelationNamed(node.Text);
    const std::u16string text = target.Text + u"." + node.Text;
    // A list has no single row to read fields from. IsRef lets it through, so it is refused here,
    // where the message can name the path.
    if (relation->ToMany()) Cannot(node, ListMessage(text, *relation));
    const std::u16string alias = NextAlias();
    const std::u16string outer = OuterTable(target);
    // Builds the subquery only once the expression to select is known. The lambda holds this
    // Compiler and the relation by pointer, so a RowRef is for use during compiling only.
    auto wrap = [this, relation, outer, alias, outer_wrap = target.Wrap](
                    SqlNode expression, std::shared_ptr<const Column> column) -> SqlNode {
      Relation::SubqueryParts parts;
      parts.SelectExpr = std::move(expression);
      parts.Described = column;
      // A subquery used as a value may give at most one row.
      parts.Limit = 1;
      SqlNode sub = relation->Subquery(call_, outer, alias, parts);
      // Nests from the last step outwards. For $p.author.company.name the name is selected from
      // r2, tied to r1, and that subquery is then what the author's subquery selects from r1, tied
      // to the posts table.
      return outer_wrap ? outer_wrap(std::move(sub), std::move(column)) : sub;
    };
    return RowRef{relation->TargetModel, alias, wrap, text};
  }

  // `name` read on a row: a column, or the link column of a belongs-to relation.
  SqlNode Field(const ExprPlan& node, const RowRef& row) {
    // The order of lookup matters: a column wins over a relation of the same name, and a computed
    // field is caught before Need so that it gets a message of its own.
    const std::u16string& name = node.Text;
    if (!row.Model) return query_.ColumnNamed(name, u" to compare");
    ModelInfo& model = *row.Model;
    if (auto column = model.ColumnNamed(name)) {
      return row.Wrapped(Sql::Col(column->Name, column, row.Table), column);
    }
    if (const Relation* relation = model.RelationNamed(name)) {
      const std::u16string text = row.Text + u"." + name;
      // The foreign key is on this row, so $p.author can be compared through its link column
      // without reading the related table.
      if (relation->Kind == RelationKind::BelongsTo) {
        auto column = model.ColumnNamed(*relation->LinkColumn);
        return row.Wrapped(Sql::Col(column->Name, column, row.Table), column);
      }
      if (relation->ToMany()) Cannot(node, ListMessage(text, *relation));
      Cannot(node, text + u" is a " + relation->TargetModel->Name() +
                       u" record. Read one of its fields, such as " + text + u"." +
                       relation->TargetModel->Key + u", or compare it with null.");
    }
    if (const Core::FieldDefinition* field = model.Definition->Field(name);
        field && field->IsComputed()) {
      Cannot(node, model.Name() + u"." + name +
                       u" is worked out from other fields, so the database doesn't have it. Use "
                       u"the fields it is made from.");
    }
    auto column = model.Need(name, u" to compare");
    return row.Wrapped(Sql::Col(column->Name, column, row.Table), column);
  }

  static bool IsValue(const SqlNode& node) { return node->Kind == SqlKind::Value; }
  // Looks at the stored form of the value, so what counts is what would go to the database.
  static bool IsNullValue(const SqlNode& node) {
    return IsValue(node) && Rows::Stored(static_cast<const SqlValue&>(*node).Held).IsNull();
  }
  // Decides between joining and adding for +. The || case carries the answer along a chain: in 'a'
  // + $u.name + $u.age the first + is a join, so the second is one too, though age is a number.
  static bool IsText(const SqlNode& node) {
    if (IsValue(node)) return Rows::Stored(static_cast<const SqlValue&>(*node).Held).IsText();
    if (const auto column = DescribedBy(node)) {
      return column->Kind == ColumnKind::Text || column->Kind == ColumnKind::Email ||
             column->Kind == ColumnKind::Handle || column->Kind == ColumnKind::Uuid ||
             column->Kind == ColumnKind::Enum;
    }
    return node->Kind == SqlKind::Binary && static_cast<const SqlBinary&>(*node).Op == u"||";
  }
  // True only for null written in the lambda itself. A variable that holds null is not known to be
  // null until it has been evaluated.
  static bool IsNullLiteral(const ExprPlan& node) {
    return node.Op == ExprOp::Constant && node.Constant.IsNull();
  }

  // Prepares two operands that meet: a value beside a described column takes over that
  // description, unless it has one already. The operands are replaced in place, so call this
  // before building the node from them.
  void Typed(const ExprPlan& node, SqlNode& left, SqlNode& right) {
    auto type = [](SqlNode& value, const std::shared_ptr<const Column>& column) {
      const auto& v = static_cast<const SqlValue&>(*value);
      if (!v.Described) value = Sql::Val(v.Held, column);
    };
    // Both descriptions are read before either side is replaced, so a value that has just been
    // described can't pass a description back.
    const auto lc = DescribedBy(left), rc = DescribedBy(right);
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
        // + joins when either side is known to be text, else it adds. $u.first + ' ' + $u.last
        // gives ||, and $u.age + 1 gives +.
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
        // SQL's % takes the sign of the left operand, while a floor modulo takes that of the
        // right. For -7 and 3: -7 % 3 is -1, plus 3 is 2, and 2 % 3 is 2. The last % brings a
        // result that was already right back into range: 7 gives 1, then 4, then 1.
        return Sql::Bin(u"%", Sql::Bin(u"+", Sql::Bin(u"%", left, right), right), right);
      }
      case BinOp::FloorDivide: {
        SqlNode left = Expr(a), right = Expr(b);
        // Taking the floor remainder off first makes the division come out whole, without a FLOOR
        // function. For -7 and 2 the remainder is 1, and (-7 - 1) * 1.0 / 2 is -4. Both operands
        // are compiled once and their nodes used again, so a call in an operand runs once.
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

  // A relation of a row compared with something worked out before the query: the link column,
  // or whether related rows exist. Empty when neither side is one.
  SqlNode TryLink(const ExprPlan& node, bool equal, const ExprPlan& a, const ExprPlan& b) {
    const bool left = RelationAt(a) != nullptr, right = RelationAt(b) != nullptr;
    // With a relation on both sides, or on neither, the general comparison takes over. $p.author
    // == $p.editor then compares the two link columns, as Field gives them.
    if (left == right) return nullptr;
    const ExprPlan& side = left ? a : b;
    const ExprPlan& other = left ? b : a;
    if (UsesRow(&other)) return nullptr;
    const RowRef row = Ref(*side.A);
    const Relation& relation = *row.Model->RelationNamed(side.Text);
    const std::u16string text = row.Text + u"." + side.Text;
    const bool belongs = relation.Kind == RelationKind::BelongsTo;
    auto link = [&] {
      auto column = row.Model->ColumnNamed(*relation.LinkColumn);
      return std::make_pair(Sql::Col(column->Name, column, row.Table), column);
    };
    SqlNode result;
    if (IsNullLiteral(other)) {
      if (relation.ToMany()) {
        Cannot(node, text + u" is a list, so it is never null. Use " + text +
                         u"->any() to ask whether it has records.");
      }
      if (belongs) {
        // A belongs-to link is empty exactly when its own column is null, so the related table
        // need not be read. The other single relation keeps its key on the related row and has to
        // ask whether such a row exists.
        result = Sql::Un(equal ? u"IS NULL" : u"IS NOT NULL", link().first);
      } else {
        Relation::SubqueryParts parts;
        parts.Select = u"1";
        result = Sql::Un(equal ? u"NOT EXISTS" : u"EXISTS",
                         relation.Subquery(call_, OuterTable(row), NextAlias(), parts));
      }
    } else {
      if (!belongs) {
        Cannot(node, text + u" " + relation.Describe() +
                         u": compare one of its fields instead, such as " + text +
                         u"->any(fn(x) => $x." + relation.TargetModel->Key + u" == ...).");
      }
      Value value = Core::Values::Unwrap(Evaluate(other));
      // A record stands for the key that the link column holds, so $p.author == $user compares
      // author's link column with the key of $user.
      if (Core::AsRecord(value)) value = row.Model->KeyOfTarget(relation, value);
      auto [column, described] = link();
      // Reached when a variable or call gave null. "= NULL" is true for no row, so it becomes a
      // null test, like the written null above.
      if (value.IsNull()) {
        result = Sql::Un(equal ? u"IS NULL" : u"IS NOT NULL", column);
      } else {
        SqlNode same = Sql::Bin(u"=", column, Sql::Val(value, described));
        // A row without a link differs from a given record too, and a plain <> would leave it out.
        result = equal ? same : Sql::Un(u"IS NOT TRUE", same);
      }
    }
    // The whole test is wrapped, not only the column: for $p.author.company == $c it runs inside
    // the subquery on the author, where the link column can be reached.
    return row.Wrapped(result, nullptr);
  }

  SqlNode Equality(const ExprPlan& node, bool equal, const ExprPlan& a, const ExprPlan& b) {
    // Relations go first, because Expr would refuse a has-one relation compared with null, and a
    // record has to be turned into its key.
    if (SqlNode link = TryLink(node, equal, a, b)) return link;
    const char16_t* is = equal ? u"IS NULL" : u"IS NOT NULL";
    // A written null is handled before Typed, so asking whether a password column is null is
    // allowed, though comparing it with a value is not.
    if (IsNullLiteral(b)) return Sql::Un(is, Expr(a));
    if (IsNullLiteral(a)) return Sql::Un(is, Expr(b));
    SqlNode left = Expr(a), right = Expr(b);
    Typed(node, left, right);
    auto email = [](const SqlNode& side) {
      const auto column = DescribedBy(side);
      return side->Kind == SqlKind::Subquery && column && column->Kind == ColumnKind::Email;
    };
    // An email read through a relation is a subquery by now, and it is compared without regard to
    // case by lowering both sides. A plain email column is passed on as it is.
    if (email(left) || email(right)) {
      left = Sql::Fn(u"LOWER", {left});
      right = Sql::Fn(u"LOWER", {right});
    }
    // Catches a value node that turned out to hold null, such as $u.role == $role with an empty
    // $role, where "= NULL" would find nothing.
    if (IsNullValue(right)) return Sql::Un(is, left);
    if (IsNullValue(left)) return Sql::Un(is, right);
    SqlNode same = Sql::Bin(u"=", left, right);
    if (equal) return same;
    // Rows whose column is null differ from any value too.
    if (IsValue(left) || IsValue(right)) return Sql::Un(u"IS NOT TRUE", same);
    return Sql::Bin(u"<>", left, right);
  }

  // Compiles a membership test. The list is worked out in full beforehand, so the SQL holds one
  // value per item.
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
        // Expr turns a lone bare word into text, but Evaluate doesn't go through Expr, so the
        // words of a written list are turned into text here.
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
    const Relation* relation = RelationAt(a);
    ModelInfo* owner = relation ? relation->OwnerModel : nullptr;
    // Only a belongs-to relation has a link column to compare with keys. For another relation the
    // Expr call below throws with a message that says what to use instead.
    if (relation && relation->Kind != RelationKind::BelongsTo) relation = nullptr;
    SqlNode left = Expr(a);
    const std::shared_ptr<const Column> column = DescribedBy(left);
    std::vector<SqlNode> items;
    for (Value item : list.As<Core::ListObject>()->Snapshot()) {
      // Records stand for their keys in a list compared with a link column.
      if (relation && Core::AsRecord(Core::Values::Unwrap(item))) {
        // With $p.author in [$ann, 7], the record $ann becomes its key and 7 stays as it is, so
        // keys and records can be mixed.
        item = owner->KeyOfTarget(*relation, item);
      }
      items.push_back(Sql::Val(item, column));
    }
    return Sql::Bin(u"IN", left, std::make_shared<SqlList>(std::move(items)));
  }

  SqlNode Method(const ExprPlan& node) {
    // Must come before the checks below: ->count() on a relation counts rows, not letters, and the
    // lambda of a relation method may read the enclosing row, which plain arguments may not.
    if (node.A && RelationAt(*node.A)) return RelationMethod(node, *node.A);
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
      // Works only because the three names are lower-case ASCII letters: 'l' is 108, and 108 - 32
      // is 76, 'L'.
      for (char16_t c : name) upper += static_cast<char16_t>(c - 32);
      return Sql::Fn(upper, {target});
    }
    if (name == u"count") {
      takes(0);
      return Sql::Fn(u"LENGTH", {target});
    }
    if (name == u"matches" || name == u"test") {
      takes(1);
      Core::Ref<Core::RegexValue> regex =
          Core::RegexValue::From(Evaluate(*node.Arguments[0].Value), u"->" + name + u"()");
      return std::make_shared<SqlMatch>(target, regex->Pattern(), regex->Flags());
    }
    if (name == u"contains" || name == u"starts_with" || name == u"ends_with") {
      takes(1);
      std::u16string pattern;
      for (char16_t c : Core::Values::ToStr(Evaluate(*node.Arguments[0].Value))) {
        // Puts a backslash before the characters LIKE treats as special, so those in the searched
        // text stand for themselves. ->contains('50%') gives the pattern %50\%%, where only the
        // outer two are wildcards.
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

  // A method on a list relation of a row ($u.posts->count()): a correlated subquery, with the
  // condition or value of its lambda compiled over the related rows.
  SqlNode RelationMethod(const ExprPlan& node, const ExprPlan& member) {
    // The row that owns the list, which may itself be reached through a single relation, as in
    // $p.author.posts->count().
    const RowRef row = Ref(*member.A);
    const Relation& relation = *row.Model->RelationNamed(member.Text);
    ModelInfo& target = *relation.TargetModel;
    const std::u16string text = row.Text + u"." + member.Text;
    const std::u16string& name = node.Text;
    const std::u16string called = u"->" + name + u"()";
    if (!relation.ToMany()) {
      Cannot(node, text + u" is one " + target.Name() + u" record, so " + called +
                       u" has no meaning on it. Read its fields instead, such as " + text + u"." +
                       target.Key + u".");
    }
    // What the method accepts: an optional condition (count, any), no argument (is_empty), a
    // required condition (all) or a required value (sum, average, min, max).
    enum class Takes { Condition, Nothing, NeededCondition, NeededValue };
    Takes takes = Takes::Condition;
    if (name == u"is_empty") {
      takes = Takes::Nothing;
    } else if (name == u"all") {
      takes = Takes::NeededCondition;
    } else if (name == u"sum" || name == u"average" || name == u"min" || name == u"max") {
      takes = Takes::NeededValue;
    } else if (name != u"count" && name != u"any") {
      Cannot(node, called +
                       u" on a relation has no SQL form. Use ->count(), ->any(), ->is_empty(), "
                       u"->all(), ->sum(), ->average(), ->min() or ->max().");
    }
    const std::size_t most = takes == Takes::Nothing ? 0 : 1;
    if (node.Arguments.size() > most) {
      Cannot(node,
             called + u" on " + text + (most ? u" takes one lambda." : u" takes no arguments."));
    }
    const ExprPlan* given = node.Arguments.empty() ? nullptr : node.Arguments[0].Value;
    if (given && given->Op != ExprOp::Lambda) {
      Cannot(node, called + u" on " + text + u" takes a lambda on one " + target.Name() +
                       u", such as fn(x) => $x." + target.Key + u" > 1.");
    }
    if (given && (!given->Function || given->Function->Parameters.size() != 1)) {
      Cannot(node, u"the lambda in " + called + u" takes one parameter, a " + target.Name() + u".");
    }
    if (!given && takes == Takes::NeededCondition) {
      Cannot(node, u"->all() on " + text + u" needs a lambda: fn(x) => $x.published.");
    }
    if (!given && takes == Takes::NeededValue) {
      Cannot(node,
             called + u" on " + text + u" needs a lambda that picks the value: fn(x) => $x.total.");
    }
    // Taken before the lambda is compiled, as the lambda's own columns are qualified with it.
    // Subqueries inside the lambda get later numbers.
    const std::u16string alias = NextAlias();
    SqlNode body;
    if (given) {
      // Evaluating the lambda makes a function bound to the current scope. It is kept in this
      // variable because the nested Compiler refers to the function while it compiles the body.
      const Value function = Evaluate(*given);
      auto* value = static_cast<Core::FunctionValue*>(function.Object());
      const Core::UserFunction* inner = value ? value->AsUser() : nullptr;
      if (!inner || inner->Shape->Body || !inner->Shape->Expression) {
        Cannot(*given, u"the lambda in " + called +
                           u" must be one expression, such as fn(x) => $x." + target.Key +
                           u" > 1.");
      }
      Compiler nested(*inner, *this, target, alias);
      // A condition gets the bare-column rule, so fn(x) => $x.published becomes a comparison with
      // true. A value to sum or compare must stay as it is.
      body = takes == Takes::NeededValue ? nested.Expr(*inner->Shape->Expression)
                                         : nested.Condition(*inner->Shape->Expression);
    }
    Relation::SubqueryParts parts;
    const char16_t* test = nullptr;
    if (name == u"count") {
      parts.Select = u"COUNT(*)";
      // Without a lambda the body is empty, and the related rows are counted without a further
      // condition.
      parts.Extra = body;
    } else if (name == u"any" || name == u"is_empty") {
      parts.Select = u"1";
      parts.Extra = body;
      test = name == u"any" ? u"EXISTS" : u"NOT EXISTS";
    } else if (name == u"all") {
      parts.Select = u"1";
      // "All match" is asked as "no row fails". IS NOT TRUE makes a row whose condition is null
      // count as failing. With no related rows nothing fails, so ->all() is true for an empty
      // list.
      parts.Extra = Sql::Un(u"IS NOT TRUE", body);
      test = u"NOT EXISTS";
    } else if (name == u"sum") {
      parts.SelectExpr =
          Sql::Fn(u"COALESCE", {Sql::Fn(u"SUM", {body}), Sql::Val(Value::Number(0))});
    } else {
      parts.SelectExpr = Sql::Fn(name == u"average" ? u"AVG"
                                 : name == u"min"   ? u"MIN"
                                                    : u"MAX",
                                 {body});
    }
    SqlNode sub = relation.Subquery(call_, OuterTable(row), alias, parts);
    // For a list on a linked record, the test or number is worked out inside the subquery that
    // reaches that record. It passes no column, so the result has no description.
    return row.Wrapped(test ? Sql::Un(test, sub) : sub, nullptr);
  }

  const Core::UserFunction& lambda_;
  const Query& query_;
  Core::Interpreter& interpreter_;
  const std::u16string row_;
  Core::CallContext call_;
  std::int32_t own_aliases_ = 0;
  // Refers to own_aliases_ in the first Compiler and to that same counter in the nested ones.
  std::int32_t& aliases_;
  // The row variables in scope by parameter name, those of enclosing lambdas included. IsRow and
  // IsRef look here to tell a row from an ordinary variable.
  std::map<std::u16string, RowEntry> rows_;
};

}  // namespace

// Entry point: gives the SQL condition for `function`, with `method` used only in messages. The
// cast doesn't check the type, so `function` must hold a function value.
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
  // This check and the next must come before the Compiler is made: its constructor reads the first
  // parameter, and Condition needs the expression.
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
