/*
 * Pulls one field out of each row of a catalogue result, with exactly one entry per row, so lists
 * read from the same rows line up by index. A result that isn't a list gives an empty vector.
 */
#include "Wendril.Data/Migrations/CatalogRows.h"

#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Data {

std::vector<std::u16string> CatalogRows::Texts(const Core::Value& rows, std::u16string_view field) {
  std::vector<std::u16string> texts;
  if (!rows.IsList()) return texts;
  for (const Core::Value& row : rows.As<Core::ListObject>()->Snapshot()) {
    Core::Value item;
    if (row.IsMap() && row.As<Core::MapObject>()->TryGet(field, item) && !item.IsNull()) {
      texts.push_back(Core::Values::ToStr(item));
    } else {
      // A row that isn't a map and a null value also land here, which keeps the positions
      // matching.
      texts.emplace_back();
    }
  }
  return texts;
}

}  // namespace Wendril::Data
