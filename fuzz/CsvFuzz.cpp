// Feeds arbitrary text to the CSV reader: no crash on any input, malformed text refused with the
// `Format` error that names a line, and rows written as CSV read back as the same cells.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Values/Csv.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

using namespace Wendril::Core;

namespace {

// Larger inputs only repeat what smaller ones reach, more slowly.
constexpr size_t kMaxInput = 16 * 1024;

std::vector<std::vector<std::u16string>> Cells(const Value& rows) {
  std::vector<std::vector<std::u16string>> cells;
  for (size_t r = 0; r < Values::ListCount(rows); ++r) {
    Value row = Values::ListAt(rows, r);
    cells.emplace_back();
    for (size_t c = 0; c < Values::ListCount(row); ++c)
      cells.back().push_back(Values::ToStr(Values::ListAt(row, c)));
  }
  return cells;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  std::u16string text =
      Wendril::Syntax::Utf8::Decode(std::string_view(reinterpret_cast<const char*>(data), size));
  int line = 0;
  bool valid = !Csv::Problem(text, line).has_value();
  Csv::HasHeader(text);
  Value rows;
  try {
    rows = Csv::ReadText(nullptr, text, false, true);
  } catch (const WendrilException& e) {
    if (e.Type() != u"Format" || e.Message().rfind(u"Malformed CSV near line ", 0) != 0)
      std::abort();
    // The validity check must have seen the same fault.
    if (valid) std::abort();
    return 0;
  }
  try {
    Csv::ReadText(nullptr, text, true, false);
  } catch (const WendrilException& e) {
    if (e.Type() != u"Format") std::abort();
  }
  // Every row with a cell writes and reads back as the same texts.
  auto cells = Cells(rows);
  auto kept = ListObject::Make();
  std::vector<std::vector<std::u16string>> expected;
  for (size_t r = 0; r < cells.size(); ++r) {
    if (cells[r].empty()) continue;
    std::vector<Value> row;
    for (auto& c : cells[r]) row.push_back(Value::Text(c));
    kept->Append(Value::Object(ListObject::Make(std::move(row))));
    expected.push_back(cells[r]);
  }
  std::u16string written = Csv::Write(nullptr, Value::Object(kept), Value());
  if (Cells(Csv::ReadText(nullptr, written, false, false)) != expected) std::abort();
  return 0;
}
