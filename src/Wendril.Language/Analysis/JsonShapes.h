// The shape of a JSON text, so that the checker knows the fields of a JSON
// file a script reads. Objects nest at most eight levels and arrays are
// sampled by their first fifty items, so any file costs a bounded walk.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace Wendril::Language {

class DocumentAnalysis;
class TypeShape;

struct JsonShapes {
  // Null for blank, invalid or too long text.
  static TypeShape* FromText(DocumentAnalysis& analysis, std::optional<std::u16string_view> text);
  // One shape covering both; `a` may be changed (a map takes `b`'s new fields).
  static TypeShape* Merge(TypeShape* a, TypeShape* b);

  // A JSON file of 2 MiB characters is far past any configuration a script
  // reads; a larger one is data, whose shape the checker need not know.
  static constexpr std::size_t kMaxLength = 2097152;
  static constexpr int kMaxDepth = 8;
  static constexpr int kMaxItems = 50;
};

}  // namespace Wendril::Language
