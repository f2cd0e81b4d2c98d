// The json type: a text that holds one strict JSON document. Values keep the
// trimmed text and the document read as a script value; two values are equal
// when their documents are, however they are spaced.
#pragma once

#include "Wendril.Core/Runtime/Natives/NativeType.h"

namespace Wendril::Core {

class JsonType final : public NativeType {
 public:
  std::u16string Name() const override { return u"json"; }
  std::u16string Description() const override {
    return u"Text that holds valid JSON. ->convert(from: json) gives the value.";
  }
  std::u16string Example() const override { return u"'{\"a\": 1}'"; }
  bool Parse(std::u16string_view text, Value& result,
             std::optional<std::u16string>& problem) const override;
  const Equality& GetEquality() const override;
  const Ordering& GetOrdering() const override { return Ordering::None(); }
  void DeclareOperators(NativeOperators&) const override {}

  // Why `text` is no strict JSON document (no comments, no trailing commas,
  // nesting at most 64 deep), or none when it is one.
  static std::optional<std::u16string> StrictProblem(std::u16string_view text);
  // A json value of `text` that the JSON writer made, taking the text over (no copy): strict by
  // how it is written, so only its nesting (`levels`) is checked, and a document past the
  // reader's limit gives unset (the text then stays as it was).
  static Value FromWritten(std::u16string& text, int levels);
};

}  // namespace Wendril::Core
