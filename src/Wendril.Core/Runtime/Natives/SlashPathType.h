// The slash_path type: names joined by /, such as a page, menu or category
// path (/docs/getting-started), read into one tidy form that starts with /.
// It joins with + and walks its names with <for>.
#pragma once

#include "Wendril.Core/Runtime/Natives/NativeType.h"

namespace Wendril::Core {

class SlashPathType final : public NativeType {
 public:
  std::u16string Name() const override { return u"slash_path"; }
  std::u16string Description() const override {
    return u"Names joined by /, such as /docs/getting-started or /My Apps/Notes: a page, menu or "
           u"category path rather than a file. It always starts with /, so home is /home. "
           u"Spaces around each name, empty parts, . and a trailing / are dropped, and .. goes "
           u"up one.";
  }
  std::u16string Example() const override { return u"/docs/getting-started"; }
  bool Parse(std::u16string_view text, Value& result,
             std::optional<std::u16string>& problem) const override;
  RawTextForm RawText() const override { return RawTextForm::Slash; }
  const Equality& GetEquality() const override { return Equality::Text(); }
  const Ordering& GetOrdering() const override { return Ordering::TextOrder(); }
  const Iteration& GetIteration() const override;
  void DeclareOperators(NativeOperators& operators) const override;
  void DeclareMembers(NativeMembers& members) const override;
  std::optional<std::vector<std::u16string>> StringMethods() const override;
  std::vector<std::u16string> Completions() const override { return {u"/"}; }
  bool HasLiteralForm() const override { return true; }
  std::vector<NativeValueSuggestion> Suggest(const NativeValueContext& context) const override;

  static Value Of(std::vector<std::u16string> names);
  static std::vector<std::u16string> Segments(const Value& value);
  // "{text}/{more}" read again; a Value error when it is no slash path.
  static Value Join(const Value& value, std::u16string_view more);
};

}  // namespace Wendril::Core
