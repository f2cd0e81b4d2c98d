// The SQL expression tree of conditions and selected values: immutable nodes shared between
// queries (a builder step copies the query, never a node). `SqlWriter` turns a tree into SQL
// text with numbered parameters for one dialect.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Data/Column.h"

namespace Wendril::Data {

using Core::MakeRef;
using Core::Ref;

struct SqlExpr;
using SqlNode = std::shared_ptr<const SqlExpr>;

// Tells which node struct a `SqlExpr` is, so code that walks a tree can switch on it and cast.
// Each value belongs to one struct below, whose constructor sets it; a new node needs both.
enum class SqlKind : std::uint8_t {
  Column,
  Value,
  List,
  Binary,
  Unary,
  Call,
  Match,
  Raw,
  Case,
  Subquery
};

// `Kind` is const and fixed by the derived constructor, so the tag can't drift from the real type.
struct SqlExpr {
  explicit SqlExpr(SqlKind kind) : Kind(kind) {}
  virtual ~SqlExpr() = default;
  const SqlKind Kind;
};

// `Described` is null when the column isn't known from a model, and `Alias` is empty when the name
// isn't qualified.
struct SqlColumn final : SqlExpr {
  SqlColumn(std::u16string name, std::optional<std::u16string> alias,
            std::shared_ptr<const Column> column)
      : SqlExpr(SqlKind::Column),
        Name(std::move(name)),
        Alias(std::move(alias)),
        Described(std::move(column)) {}
  std::u16string Name;
  std::optional<std::u16string> Alias;
  std::shared_ptr<const Column> Described;
};

// Keeps the script value itself, not SQL text. `Described` may be null, a case that the
// conversions in `Rows` accept as well.
struct SqlValue final : SqlExpr {
  SqlValue(Core::Value value, std::shared_ptr<const Column> column)
      : SqlExpr(SqlKind::Value), Held(std::move(value)), Described(std::move(column)) {}
  Core::Value Held;
  std::shared_ptr<const Column> Described;
};

struct SqlList final : SqlExpr {
  explicit SqlList(std::vector<SqlNode> items) : SqlExpr(SqlKind::List), Items(std::move(items)) {}
  std::vector<SqlNode> Items;
};

// `Op` is free text that nothing here checks. `a = 1 AND b = 2` is an AND node whose two sides are
// `=` nodes, each with a column on the left and a value on the right.
struct SqlBinary final : SqlExpr {
  SqlBinary(std::u16string op, SqlNode left, SqlNode right)
      : SqlExpr(SqlKind::Binary),
        Op(std::move(op)),
        Left(std::move(left)),
        Right(std::move(right)) {}
  std::u16string Op;
  SqlNode Left, Right;
};

struct SqlUnary final : SqlExpr {
  SqlUnary(std::u16string op, SqlNode operand)
      : SqlExpr(SqlKind::Unary), Op(std::move(op)), Operand(std::move(operand)) {}
  std::u16string Op;
  SqlNode Operand;
};

struct SqlCall final : SqlExpr {
  SqlCall(std::u16string name, std::vector<SqlNode> args)
      : SqlExpr(SqlKind::Call), Name(std::move(name)), Args(std::move(args)) {}
  std::u16string Name;
  std::vector<SqlNode> Args;
};

// The expression is held as text and not compiled, so a malformed pattern isn't noticed when the
// node is made.
struct SqlMatch final : SqlExpr {
  // The pattern and flags of the regular expression.
  SqlMatch(SqlNode subject, std::u16string pattern, std::u16string flags)
      : SqlExpr(SqlKind::Match),
        Subject(std::move(subject)),
        Pattern(std::move(pattern)),
        Flags(std::move(flags)) {}
  SqlNode Subject;
  std::u16string Pattern;
  std::u16string Flags;
};

// Carries text alone, with no place for values: anything that should become a parameter has to be
// a `SqlValue` node beside it.
struct SqlRaw final : SqlExpr {
  explicit SqlRaw(std::u16string text) : SqlExpr(SqlKind::Raw), Text(std::move(text)) {}
  std::u16string Text;
};

// Holds a single condition. Further branches are made by putting another `SqlCase` in `Else`.
struct SqlCase final : SqlExpr {
  SqlCase(SqlNode when, SqlNode then, SqlNode otherwise)
      : SqlExpr(SqlKind::Case),
        When(std::move(when)),
        Then(std::move(then)),
        Else(std::move(otherwise)) {}
  SqlNode When, Then, Else;
};

// Not a node itself, only a part of `SqlSubquery`, so it has no kind and can't stand in an
// expression.
struct SqlJoin {
  std::u16string Table;
  std::u16string Alias;
  SqlNode On;
};

// Its constructor takes no parts, so the fields are filled in after creation. That has to happen
// before it is passed on as a `SqlNode`, which points to a const object. A null `Where` or an
// empty `Limit` means that none was set.
struct SqlSubquery final : SqlExpr {
  SqlSubquery() : SqlExpr(SqlKind::Subquery) {}
  std::optional<std::u16string> Select;
  SqlNode SelectExpr;
  std::shared_ptr<const Column> Described;
  std::u16string Table;
  std::optional<std::u16string> Alias;
  SqlNode Where;
  std::vector<SqlJoin> Joins;
  std::optional<std::int64_t> Limit;
};

namespace Sql {
// The alias comes last here but second in the `SqlColumn` constructor, so that the more common
// column argument can be given without it.
inline SqlNode Col(std::u16string name, std::shared_ptr<const Column> column = nullptr,
                   std::optional<std::u16string> alias = std::nullopt) {
  return std::make_shared<SqlColumn>(std::move(name), std::move(alias), std::move(column));
}
inline SqlNode Val(Core::Value value, std::shared_ptr<const Column> column = nullptr) {
  return std::make_shared<SqlValue>(std::move(value), std::move(column));
}
inline SqlNode Bin(std::u16string op, SqlNode left, SqlNode right) {
  return std::make_shared<SqlBinary>(std::move(op), std::move(left), std::move(right));
}
inline SqlNode Un(std::u16string op, SqlNode operand) {
  return std::make_shared<SqlUnary>(std::move(op), std::move(operand));
}
inline SqlNode Raw(std::u16string text) { return std::make_shared<SqlRaw>(std::move(text)); }
inline SqlNode Fn(std::u16string name, std::vector<SqlNode> args) {
  return std::make_shared<SqlCall>(std::move(name), std::move(args));
}
// `left` AND `right`, or whichever is there.
inline SqlNode And(SqlNode left, SqlNode right) {
  // Null stands for no condition, so a chain can start from nothing: adding a, b and c in turn
  // gives a, then a AND b, then (a AND b) AND c. Two nulls give null.
  if (!left) return right;
  if (!right) return left;
  return Bin(u"AND", std::move(left), std::move(right));
}
}  // namespace Sql

}  // namespace Wendril::Data
