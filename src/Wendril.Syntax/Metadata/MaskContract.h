// The one test for a mask type (a type that extends Mask) and the messages
// about masks, shared by the shape methods, the reader of declared types and
// the checker so that run-time errors and diagnostics read the same.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Wendril::Syntax {

class MarkupElement;

struct MaskContract {
  static bool IsMaskType(const MarkupElement* element);
  static std::u16string Needs(std::u16string_view type_name);
  static std::u16string MaskNotRegex(std::u16string_view method, std::u16string_view mask);
  static std::u16string NotAMask(std::u16string_view described, std::u16string_view method);
  static std::u16string SymbolsNotAMap(std::u16string_view described);
  static std::u16string WithColon(std::u16string_view member);
  static std::u16string LayerRows(int64_t layer, int64_t rows, int64_t first_rows);
  static std::u16string AlreadyItself(std::u16string_view symbol);
  static std::u16string AllAny(std::u16string_view mask);
  static std::u16string TooManyDimensions(std::u16string_view mask, int64_t layers,
                                          int64_t input_dimensions, int64_t rows);
};

}  // namespace Wendril::Syntax
