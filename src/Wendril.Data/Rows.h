// Values between scripts and database clients: what a script value is sent as (by the kind of
// the column it meets, when one is known) and what a value read back becomes. Stateless.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Data/Clients/DbClient.h"
#include "Wendril.Data/Column.h"

namespace Wendril::Data {

class Dialect;

namespace Rows {

// A refined value's base value, else the value.
Core::Value Stored(const Core::Value& value);
// The parameter value to send; `column` may be null.
DbValue ToDb(const Core::Value& value, const Column* column, const Dialect& dialect);
// The parameter for a comparison with, or a write to, the column (converted to its kind).
DbValue ForColumn(const Core::Value& value, const Column* column, const Dialect& dialect);
// The declared enum word a value names, or the `Value` error.
std::u16string Word(const Core::Value& value, const Column& column);
// A value read back, by the column's kind; without a column its plain value.
Core::Value ReadColumn(const DbValue& value, const Column* column);
Core::Value Plain(const DbValue& value);
// A row as a map from column name to plain value.
Core::Value Map(const std::vector<std::u16string>& columns, const std::vector<DbValue>& row);
// Every row of a result so; the column names are made into keys once for all the rows.
std::vector<Core::Value> Maps(const DbResult& result);
// The same maps made as a client reads the rows.
class MapSink final : public DbRowSink {
 public:
  void Columns(const std::vector<std::u16string>& names) override;
  void Row(std::vector<DbValue>& values) override;
  void Add(const std::vector<DbValue>& values);
  const std::vector<std::u16string>& Names() const { return names_; }
  std::vector<Core::Value> Take() { return std::move(maps_); }
  // Forgets what a failed attempt read.
  void Clear();

 private:
  std::vector<std::u16string> names_;
  bool distinct_ = true;
  std::vector<Core::Value> keys_;
  std::vector<Core::Value> maps_;
};

}  // namespace Rows

}  // namespace Wendril::Data
