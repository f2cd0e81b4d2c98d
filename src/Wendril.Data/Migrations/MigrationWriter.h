// Prints migration steps as code-form script text: the layout, how calls, texts, word lists,
// columns and indexes are spelled, and the frame of a whole file. db diff writes with it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Data/Migrations/ColumnSpec.h"

namespace Wendril::Data {

struct TableIndex;
class Step;

class MigrationWriter {
 public:
  // A key with a value, or a flag (no value).
  using Argument = std::pair<std::u16string, std::optional<std::u16string>>;
  using Arguments = std::vector<Argument>;

  MigrationWriter& Line(std::u16string_view text);
  MigrationWriter& Open(std::u16string_view name, const Arguments& arguments);
  MigrationWriter& Close();
  const std::u16string& ToString() const { return text_; }

  static std::u16string Call(std::u16string_view name, const Arguments& arguments);
  static std::u16string Text(std::u16string_view text);
  static std::u16string List(const std::vector<std::u16string>& items);
  static std::u16string Literal(const Core::Value& value);
  static Arguments IndexArgs(const std::optional<std::u16string>& table,
                             const std::vector<std::u16string>& columns, bool unique);
  static Arguments Column(const ColumnSpec& column);
  static std::u16string File(const std::vector<std::shared_ptr<const Step>>& steps,
                             const std::optional<std::u16string>& header,
                             const std::optional<std::vector<std::shared_ptr<const Step>>>& down);

 private:
  std::u16string text_;
  int depth_ = 0;
};

}  // namespace Wendril::Data
