// The fenced source value: a text of a kind ("markdown" or "latex") that ->convert(from:) gives
// without parsing it, for the document writers to render. Its text is read back by conversions.
// Also writes fenced texts (csv->save()) to files through the host.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Values/HeapObject.h"
#include "Wendril.Core/Runtime/Values/IWObject.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class WendrilHost;

class FencedFile final : public HeapObject, public ISemanticText {
 public:
  FencedFile(std::u16string kind, std::u16string text) noexcept
      : HeapObject(ValueKind::Object), kind_(std::move(kind)), text_(std::move(text)) {}
  static Value Make(std::u16string kind, std::u16string text) {
    return Value::Object(MakeRef<FencedFile>(std::move(kind), std::move(text)));
  }
  // The fenced value a value is, or null.
  static const FencedFile* Of(const Value& value);
  // Writes `text` to the file a script named, resolved by the host against `base` (the calling
  // script's folder, or none); a path without an extension gets `extension`. Gives the full path.
  static std::u16string Write(const WendrilHost& host, std::u16string_view path,
                              const std::optional<std::u16string>& base,
                              std::u16string_view extension, std::u16string_view text);

  const std::u16string& Kind() const noexcept { return kind_; }

  std::u16string TypeName() const override { return kind_; }
  bool TryGetMember(std::u16string_view name, Value& result) override;
  bool TryCallMethod(CallContext&, std::u16string_view, Value&) override { return false; }
  std::u16string ToText() const override { return text_; }
  std::u16string Text() const override { return text_; }

  IWObject* AsWObject() noexcept override { return this; }
  ISemanticText* AsSemanticText() noexcept override { return this; }
  std::u16string OwnText() const override { return text_; }
  bool OwnEquals(const HeapObject& other) const override;
  std::u16string_view ClassName() const override { return u"fenced"; }

 private:
  const std::u16string kind_;
  const std::u16string text_;
};

}  // namespace Wendril::Core
