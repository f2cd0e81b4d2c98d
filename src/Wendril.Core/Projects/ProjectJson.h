// Private to this folder: the RapidJSON types the project file is read with
// (UTF-16 values, members in file order with duplicates) and small lookups.
// Only .cpp files of Wendril.Core/Projects include it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

#include "Wendril.Core/Projects/ProjectConfig.h"

namespace Wendril::Core {

using JsonValue = rapidjson::GenericValue<rapidjson::UTF16<char16_t>>;
using JsonDoc = rapidjson::GenericDocument<rapidjson::UTF16<char16_t>>;

struct JsonDocument {
  JsonDoc Doc;
};

struct JsonElement {
  const JsonValue& V;
};

inline std::u16string_view JsonText(const JsonValue& v) {
  return std::u16string_view(v.GetString(), v.GetStringLength());
}

// The value of the last member of that exact name, or null.
inline const JsonValue* LastMember(const JsonValue& object, std::u16string_view key) {
  const JsonValue* found = nullptr;
  if (!object.IsObject()) return nullptr;
  for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
    if (JsonText(it->name) == key) found = &it->value;
  }
  return found;
}

inline bool HasMember(const JsonValue& object, std::u16string_view key) {
  return LastMember(object, key) != nullptr;
}

// A JSON number written as a whole number (no fraction or exponent) within
// [low, high]; "8080.0" is not a port.
inline std::optional<int64_t> WholeNumber(const JsonValue& v, int64_t low, int64_t high) {
  if (!v.IsInt64()) return std::nullopt;
  int64_t n = v.GetInt64();
  if (n < low || n > high) return std::nullopt;
  return n;
}

// The value as compact JSON text.
std::u16string JsonToText(const JsonValue& v);

}  // namespace Wendril::Core
