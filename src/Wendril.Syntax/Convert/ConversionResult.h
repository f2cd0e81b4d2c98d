// The outcome of turning a script into its other form: the whole converted
// text and one warning sentence for each thing that could not be carried over
// exactly. Made by the converter's writers; the caller owns it.
#pragma once

#include <string>
#include <vector>

namespace Wendril::Syntax {

struct ConversionResult {
  // Always ends with exactly one line feed.
  std::u16string Text;
  // In the order they were raised; empty means the conversion was exact.
  std::vector<std::u16string> Warnings;
};

}  // namespace Wendril::Syntax
