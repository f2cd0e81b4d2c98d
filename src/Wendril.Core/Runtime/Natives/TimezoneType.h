// The time zone type: an IANA zone such as Europe/London (or UTC) read in any
// case and kept in its usual spelling, checked against ICU's zone data; it
// tells its offset and summer time and converts dates.
#pragma once

#include "Wendril.Core/Runtime/Natives/NativeType.h"
#include "Wendril.Core/Runtime/Natives/NativeValueContext.h"

namespace Wendril::Core {

class TimezoneType final : public NativeType {
 public:
  std::u16string Name() const override { return u"timezone"; }
  std::u16string Description() const override {
    return u"An IANA time zone such as Europe/London or America/New_York, or UTC.";
  }
  std::u16string Example() const override { return u"Europe/London"; }
  bool Parse(std::u16string_view text, Value& result,
             std::optional<std::u16string>& problem) const override;
  const Equality& GetEquality() const override { return Equality::Text(); }
  const Ordering& GetOrdering() const override { return Ordering::TextOrder(); }
  void DeclareOperators(NativeOperators&) const override {}
  void DeclareMembers(NativeMembers& members) const override;
  std::vector<std::u16string> Completions() const override {
    return {u"UTC",
            u"Europe/London",
            u"Europe/Paris",
            u"America/New_York",
            u"America/Los_Angeles",
            u"Asia/Tokyo",
            u"Australia/Sydney"};
  }
  // Every one the culture data knows, in ordinal order.
  std::vector<NativeValueSuggestion> Suggest(const NativeValueContext& context) const override;
  std::optional<std::vector<std::u16string>> StringMethods() const override {
    auto methods = Syntax::NativeTypeInfo::DefaultStringMethods();
    methods.emplace_back(u"split");
    return methods;
  }

  // The zone's identifier of a timezone value, or none.
  static std::optional<std::u16string> Zone(const Value& value);
  // The system zone whose identifier matches `name` ignoring case, or none.
  static std::optional<std::u16string> WithoutCase(std::u16string_view name);
  // The zone's offset from UTC in milliseconds at a moment (Unix milliseconds),
  // and whether summer time is in effect; `local` reads the moment as the
  // zone's own wall time.
  static void OffsetAt(std::u16string_view zone, double moment, bool local, int& offset_ms,
                       bool& dst);
};

}  // namespace Wendril::Core
