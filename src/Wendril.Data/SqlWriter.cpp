/*
 * Turns expression trees into SQL text while keeping three things in step: the text, the parameter
 * values and the place of each parameter reference. Expr walks a tree recursively, sends literal
 * values through Value and leaves LIKE, ||, pattern matches, function names and limits to the
 * dialect. Text is only ever added at the end, so parameter numbers follow the order in which
 * operands are written.
 */
#include "Wendril.Data/SqlWriter.h"

#include "Wendril.Data/Dialect.h"
#include "Wendril.Data/Rows.h"

namespace Wendril::Data {

SqlWriter& SqlWriter::Name(std::u16string_view name) {
  sql_ += dialect_.Quote(name);
  return *this;
}

// The number is the list's size after the push, so the first value gets 1. The place is taken
// before the text grows: after "a = ", a reference written "@p1" is recorded as offset 4, length
// 3, number 1.
SqlWriter& SqlWriter::Value(DbValue value) {
  parameters_.push_back(std::move(value));
  const auto number = static_cast<std::uint32_t>(parameters_.size());
  const std::u16string text = dialect_.Parameter(number);
  places_.push_back(Placeholder{sql_.size(), text.size(), number});
  sql_ += text;
  return *this;
}

// Copies the text between references and writes each reference afresh, because its number, and
// perhaps its length, changes: with two parameters already here, an incoming 1 becomes 3. The
// places must ascend without overlapping, since each copied piece runs from the end of one
// reference to the start of the next.
SqlWriter& SqlWriter::Append(const SqlStatement& statement) {
  const std::size_t base = sql_.size();
  const auto shift = static_cast<std::uint32_t>(parameters_.size());
  std::size_t at = 0;
  for (const Placeholder& place : statement.Places) {
    sql_.append(statement.Sql, at, place.Offset - at);
    const std::u16string text = dialect_.Parameter(place.Number + shift);
    places_.push_back(Placeholder{sql_.size(), text.size(), place.Number + shift});
    sql_ += text;
    at = place.Offset + place.Length;
  }
  sql_.append(statement.Sql, at, std::u16string::npos);
  (void)base;
  parameters_.insert(parameters_.end(), statement.Parameters.begin(), statement.Parameters.end());
  return *this;
}

SqlWriter& SqlWriter::Expr(const SqlNode& node, bool nested) {
  switch (node->Kind) {
    case SqlKind::Column: {
      const auto& c = static_cast<const SqlColumn&>(*node);
      if (c.Alias) Name(*c.Alias).Text(u".");
      return Name(c.Name);
    }
    case SqlKind::Value: {
      const auto& v = static_cast<const SqlValue&>(*node);
      return Value(Rows::ForColumn(v.Held, v.Described.get(), dialect_));
    }
    case SqlKind::List: {
      const auto& l = static_cast<const SqlList&>(*node);
      Text(u"(");
      for (std::size_t i = 0; i < l.Items.size(); ++i) {
        if (i) Text(u", ");
        Expr(l.Items[i], false);
      }
      return Text(u")");
    }
    case SqlKind::Binary: {
      const auto& b = static_cast<const SqlBinary&>(*node);
      // "IN ()" is a syntax error in many databases. Nothing is in an empty list, so IN becomes a
      // false condition and NOT IN a true one; the left side isn't written, and its values add no
      // parameters.
      if ((b.Op == u"IN" || b.Op == u"NOT IN") && b.Right->Kind == SqlKind::List &&
          static_cast<const SqlList&>(*b.Right).Items.empty()) {
        return Text(b.Op == u"IN" ? u"1 = 0" : u"1 = 1");
      }
      // Brackets keep the tree's grouping whatever the database's precedence: an OR under an AND
      // comes out as (a OR b) AND c.
      if (nested) Text(u"(");
      if (b.Op == u"LIKE") {
        dialect_.Like(*this, b.Left, b.Right);
      } else if (b.Op == u"||") {
        dialect_.Concat(*this, b.Left, b.Right);
      } else {
        Expr(b.Left, true).Text(u" ").Text(b.Op).Text(u" ").Expr(b.Right, true);
      }
      if (nested) Text(u")");
      return *this;
    }
    case SqlKind::Match: {
      const auto& m = static_cast<const SqlMatch&>(*node);
      if (nested) Text(u"(");
      dialect_.Matches(*this, m.Subject, m.Pattern, m.Flags);
      if (nested) Text(u")");
      return *this;
    }
    case SqlKind::Raw:
      return Text(static_cast<const SqlRaw&>(*node).Text);
    case SqlKind::Unary: {
      const auto& u = static_cast<const SqlUnary&>(*node);
      if (nested) Text(u"(");
      if (u.Op == u"IS NULL" || u.Op == u"IS NOT NULL" || u.Op == u"IS NOT TRUE") {
        Expr(u.Operand, true).Text(u" ").Text(u.Op);
      } else if (u.Op == u"NOT" || u.Op == u"EXISTS" || u.Op == u"NOT EXISTS") {
        Text(u.Op).Text(u" ").Expr(u.Operand, true);
      } else {
        // A symbol is joined straight to its operand. A nested unary brings its own brackets, so a
        // double minus reads -(-x) and not "--x", which would start a comment.
        Text(u.Op).Expr(u.Operand, true);
      }
      if (nested) Text(u")");
      return *this;
    }
    case SqlKind::Call: {
      const auto& c = static_cast<const SqlCall&>(*node);
      Text(dialect_.Function(c.Name)).Text(u"(");
      // A call without arguments is written with a star, as in COUNT(*).
      if (c.Args.empty()) Text(u"*");
      for (std::size_t i = 0; i < c.Args.size(); ++i) {
        if (i) Text(u", ");
        Expr(c.Args[i], false);
      }
      return Text(u")");
    }
    case SqlKind::Case: {
      const auto& c = static_cast<const SqlCase&>(*node);
      Text(u"CASE WHEN ").Expr(c.When, true).Text(u" THEN ").Expr(c.Then, true);
      return Text(u" ELSE ").Expr(c.Else, true).Text(u" END");
    }
    case SqlKind::Subquery: {
      const auto& s = static_cast<const SqlSubquery&>(*node);
      Text(u"(SELECT ");
      // The expression wins over the plain select text, and with neither the subquery selects "*".
      if (s.SelectExpr) {
        Expr(s.SelectExpr, false);
      } else {
        Text(s.Select.value_or(u"*"));
      }
      Text(u" FROM ").Name(s.Table);
      if (s.Alias) Text(u" AS ").Name(*s.Alias);
      for (const SqlJoin& join : s.Joins) {
        Text(u" INNER JOIN ").Name(join.Table).Text(u" AS ").Name(join.Alias).Text(u" ON ");
        Expr(join.On, true);
      }
      if (s.Where) Text(u" WHERE ").Expr(s.Where, false);
      // No space is written before the limit, so the dialect's text has to bring its own.
      Text(dialect_.Limit(s.Limit, std::nullopt));
      return Text(u")");
    }
  }
  return *this;
}

SqlStatement SqlWriter::Build() const {
  SqlStatement statement;
  statement.Sql = sql_;
  statement.Parameters = parameters_;
  statement.Places = places_;
  return statement;
}

}  // namespace Wendril::Data
