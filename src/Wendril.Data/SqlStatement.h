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
  // This INSERT as a dialect rewrote it (an upsert, "INSERT IGNORE ..."): the text after its
  // first word stands unchanged in `sql`, and the parameter places move with it.
  SqlStatement RewrittenInsert(std::u16string sql) const {
    SqlStatement out = *this;
    const std::size_t moved = sql.find(std::u16string_view(Sql).substr(6));
    for (Placeholder& place : out.Places) place.Offset = place.Offset - 6 + moved;
    out.Sql = std::move(sql);
    return out;
  }
};

}  // namespace Wendril::Data
