// The media type `mime` (text/html; charset=utf-8): type and subtype in lower
// case, parameters in one spacing. It also owns the table of media types by
// file extension that file values use.
#pragma once

#include "Wendril.Core/Runtime/Natives/NativeType.h"

namespace Wendril::Core {

class MimeType final : public NativeType {
 public:
  std::u16string Name() const override { return u"mime"; }
  std::u16string Description() const override {
    return u"A media type such as text/html or application/json, lowercased, with any "
           u"parameters.";
  }
  std::u16string Example() const override { return u"application/json"; }
  bool Parse(std::u16string_view text, Value& result,
             std::optional<std::u16string>& problem) const override;
  const Equality& GetEquality() const override { return Equality::Text(); }
  const Ordering& GetOrdering() const override { return Ordering::TextOrder(); }
  void DeclareOperators(NativeOperators&) const override {}
  void DeclareMembers(NativeMembers& members) const override;
  std::optional<std::u16string> JsonFormat() const override { return u"media-type"; }
  std::optional<std::vector<std::u16string>> StringMethods() const override {
    auto methods = Syntax::NativeTypeInfo::DefaultStringMethods();
    methods.emplace_back(u"split");
    return methods;
  }
  std::vector<std::u16string> Completions() const override {
    return {u"application/json", u"text/csv",  u"text/html",
            u"text/plain",       u"image/png", u"application/octet-stream"};
  }

  // The media type of a file name or path by its extension;
  // application/octet-stream for one the table lacks and for no extension.
  static Value ForFile(std::optional<std::u16string_view> name);
  // The same as text.
  static std::u16string TextForFile(std::u16string_view name);
};

}  // namespace Wendril::Core
