// Writes SQL text for one dialect: quoted names, expressions of the `SqlExpr` tree and values
// as numbered parameters, each parameter's place recorded as it is written. One writer builds
// one statement.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Data/SqlExpr.h"
#include "Wendril.Data/SqlStatement.h"

namespace Wendril::Data {

class Dialect;

class SqlWriter {
 public:
  explicit SqlWriter(const Dialect& dialect) : dialect_(dialect) {}

  SqlWriter& Text(std::u16string_view text) {
    sql_ += text;
    return *this;
  }
  // The dialect's quoted name.
  SqlWriter& Name(std::u16string_view name);
  // A parameter holding the value, numbered from 1 in the order written.
  SqlWriter& Value(DbValue value);
  // An expression; `nested` for operands of another operator.
  SqlWriter& Expr(const SqlNode& node, bool nested);
  // Another statement's text and parameters, renumbered after this writer's.
  SqlWriter& Append(const SqlStatement& statement);
  SqlStatement Build() const;
  const Dialect& Kind() const { return dialect_; }

 private:
  const Dialect& dialect_;
  std::u16string sql_;
  std::vector<DbValue> parameters_;
  std::vector<Placeholder> places_;
};

}  // namespace Wendril::Data
