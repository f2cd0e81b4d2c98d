// The date_format type: a date pattern such as dd-MM-yyyy or a one-letter
// standard format, checked letter by letter and split into tokens. Values
// write dates, read them back and show a sample; the core package's date
// formatting reads its pattern through this type.
#pragma once

#include "Wendril.Core/Runtime/Natives/NativeType.h"

namespace Wendril::Core {

class DateFormatType final : public NativeType {
 public:
  std::u16string Name() const override { return u"date_format"; }
  std::u16string Description() const override {
    return u"How a date is written, such as dd-MM-yyyy or d MMMM yyyy, HH:mm: dd is the day, MM "
           u"the month, yyyy the year, HH the hour and mm the minute. Text goes in quotes ('at' "
           u"HH:mm).";
  }
  std::u16string Example() const override { return u"dd-MM-yyyy"; }
  bool Parse(std::u16string_view text, Value& result,
             std::optional<std::u16string>& problem) const override;
  const Equality& GetEquality() const override { return Equality::Text(); }
  const Ordering& GetOrdering() const override { return Ordering::None(); }
  void DeclareOperators(NativeOperators&) const override {}
  void DeclareMembers(NativeMembers& members) const override;
  std::vector<std::u16string> Completions() const override {
    return {u"yyyy-MM-dd", u"dd-MM-yyyy", u"d MMMM yyyy", u"HH:mm", u"dddd d MMMM", u"o"};
  }

  // The pattern the date writer and reader take.
  static std::u16string HostPattern(const Value& value);
};

}  // namespace Wendril::Core
