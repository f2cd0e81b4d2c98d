// The live attribute catalogue as attribute descriptions: the markup layer
// owns the rows, this layer owns AttributeInfo, so the two lookups that hand
// out descriptions are defined here.
#include <memory>
#include <mutex>
#include <unordered_map>

#include "Wendril.Syntax/Markup/LiveAttributes.h"
#include "Wendril.Syntax/Metadata/AttributeInfo.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Syntax {

namespace {

struct Catalogue {
  std::vector<AttributeInfo> Infos;
  std::vector<const AttributeInfo*> Current;
  std::unordered_map<std::u16string_view, const AttributeInfo*, TextCase::IgnoringCaseHash,
                     TextCase::IgnoringCaseEqual>
      ByName;
};

const Catalogue& Built() {
  static const Catalogue catalogue = [] {
    Catalogue c;
    const auto rows = LiveAttributes::Rows();
    c.Infos.reserve(rows.size());
    for (const LiveAttributes::Row& row : rows) {
      AttributeInfo& info =
          c.Infos.emplace_back(std::u16string(row.Name), row.Kind, std::u16string(row.Description));
      if (!row.Words.empty()) info.Type = std::u16string(row.Words);
    }
    for (const AttributeInfo& info : c.Infos) {
      c.ByName.emplace(info.Name, &info);
      if (!LiveAttributes::RetiredAdvice(info.Name)) c.Current.push_back(&info);
    }
    return c;
  }();
  return catalogue;
}

}  // namespace

const AttributeInfo* LiveAttributes::Get(std::u16string_view name) {
  const Row* row = Find(name);
  if (!row) return nullptr;
  const Catalogue& c = Built();
  auto it = c.ByName.find(row->Name);
  return it == c.ByName.end() ? nullptr : it->second;
}

const std::vector<const AttributeInfo*>& LiveAttributes::All() { return Built().Current; }

}  // namespace Wendril::Syntax
