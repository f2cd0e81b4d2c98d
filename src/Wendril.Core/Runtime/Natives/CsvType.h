// The csv type: text that holds valid CSV, kept as written. ->cells() reads
// it as rows, columns or one cell, with or without a header line, through the
// values layer's CSV reader; two values are equal when their cells are.
#pragma once

#include "Wendril.Core/Runtime/Natives/NativeType.h"

namespace Wendril::Core {

struct CsvRow;

class CsvType final : public NativeType {
 public:
  std::u16string Name() const override { return u"csv"; }
  std::u16string Description() const override {
    return u"Text that holds valid CSV, such as a ```csv block. ->cells() reads its rows, "
           u"columns and cells.";
  }
  std::u16string Example() const override { return u"'name,age'"; }
  bool Parse(std::u16string_view text, Value& result,
             std::optional<std::u16string>& problem) const override;
  const Equality& GetEquality() const override;
  const Ordering& GetOrdering() const override { return Ordering::None(); }
  void DeclareOperators(NativeOperators&) const override {}
  void DeclareMembers(NativeMembers& members) const override;
  std::optional<std::u16string> Article() const override { return u"valid"; }
  bool TakesBareWords() const override { return false; }

  // The raw rows: lists of cell texts, no header, no numbers.
  static Value RawCells(const Value& value);
  // The work of ->cells().
  static Value Cells(CallContext& context, const Value& value);
  static Value Column(const std::vector<CsvRow>& rows, const std::vector<std::u16string>* header,
                      std::size_t number);
  static std::size_t ColumnIndex(const std::vector<std::u16string>* header, const Value& column);
};

}  // namespace Wendril::Core
