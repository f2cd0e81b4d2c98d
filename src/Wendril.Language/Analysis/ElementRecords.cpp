#include "Wendril.Language/Analysis/ElementRecords.h"

#include "Wendril.Core/Runtime/Values/TextHash.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"

namespace Wendril::Language {

ElementRecords::ElementRecords(std::size_t elements) {
  // Only some elements are recorded: a table as large as the tree takes half of them.
  unsigned bits = 4;
  while ((std::size_t{1} << bits) < elements) ++bits;
  slots_.assign(std::size_t{1} << bits, 0);
  mask_ = slots_.size() - 1;
  shift_ = 64 - bits;
  records_.reserve(slots_.size() / 2);
}

ElementRecord* ElementRecords::Make(const Syntax::MarkupElement& element) {
  const auto key = reinterpret_cast<std::uintptr_t>(&element);
  std::size_t slot = Core::SpreadBits(key) >> shift_;
  for (;; slot = (slot + 1) & mask_) {
    const uint32_t at = slots_[slot];
    if (at == 0) break;
    ElementRecord& record = records_[at - 1];
    if (record.Holds(element)) return &record;
    if (record.Element != &element) continue;
    // Another element at the address of one recorded before: its answers start afresh.
    record = ElementRecord();
    record.Element = &element;
    record.Attributes = element.Attributes.data();
    record.Count = element.Attributes.size();
    return &record;
  }
  if (2 * (records_.size() + 1) > slots_.size()) return nullptr;
  ElementRecord& record = records_.emplace_back();
  record.Element = &element;
  record.Attributes = element.Attributes.data();
  record.Count = element.Attributes.size();
  slots_[slot] = static_cast<uint32_t>(records_.size());
  return &record;
}

}  // namespace Wendril::Language
