// A finished statement: SQL text, the parameter values in number order and where each
// parameter reference stands in the text (recorded by the writer as it wrote them). Its text
// form is the SQL.
#pragma once

#include <string>
#include <vector>

#include "Wendril.Data/Clients/DbClient.h"
#include "Wendril.Data/Clients/DbValue.h"

namespace Wendril::Data {

struct SqlStatement {
  std::u16string Sql;
  std::vector<DbValue> Parameters;
  std::vector<Placeholder> Places;

  // A statement without parameters.
  static SqlStatement Plain(std::u16string sql) {
    SqlStatement s;
    s.Sql = std::move(sql);
    return s;
  }
  DbCommand Command() const { return DbCommand{Sql, Places, Parameters}; }
};

}  // namespace Wendril::Data
