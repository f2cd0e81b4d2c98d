// The seventeen basic type names of the language with their help texts, the
// receiver key their methods are registered under, their JSON Schema form and
// the lists each belongs to. One read-only table shared by the value layer,
// the checker, completion and the docs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Wendril::Syntax {

struct BasicTypeInfo {
  std::u16string_view Name;
  std::u16string_view Description;
  std::optional<std::u16string_view> MethodsDescription;
  std::optional<std::u16string_view> Receiver;
  std::optional<std::u16string_view> SchemaType;
  std::optional<std::u16string_view> SchemaFormat;
  bool AnyCase = false;
  bool TypeName = false;
  bool Suggested = false;
  bool TypeWord = false;
  bool Bindable = false;

  // The row's name, ignoring case only when AnyCase.
  bool Is(std::optional<std::u16string_view> name) const;
};

struct BasicTypes {
  // Which of the five lists a caller wants.
  enum class Filter : uint8_t { All, TypeName, Suggested, TypeWord, Bindable };

  static const std::vector<BasicTypeInfo>& All();
  // The first row of that name, or null; answers (misses too) are cached.
  static const BasicTypeInfo* Get(std::optional<std::u16string_view> name);
  static std::vector<std::u16string> Names(Filter filter);
  // The built-in names a declaration may use: TypeName rows less "any".
  static const std::vector<std::u16string>& DeclarableNames();
};

}  // namespace Wendril::Syntax
