// Reads a shape written as text, as command descriptions and event data
// declare them: a type word, `word[]`, `list<word>`, or fields in braces
// (`{ name: string, tags: string[] }`). Pure; the shapes go into an analysis.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Wendril::Language {

class DocumentAnalysis;
class TypeShape;

struct ShapeText {
  // Null for null, blank or incomplete text.
  static TypeShape* Parse(DocumentAnalysis& analysis, std::optional<std::u16string_view> text);
  static TypeShape* Named(DocumentAnalysis& analysis, std::u16string_view word);
  static std::u16string ReadWord(std::u16string_view text, std::size_t& position);
  // Braces and angle brackets nest at most this deep: past it the text is
  // not a shape a package wrote, and the reader stops instead of recursing.
  static constexpr int kMaxDepth = 64;
};

}  // namespace Wendril::Language
