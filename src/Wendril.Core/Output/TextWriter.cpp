#include "Wendril.Core/Output/TextWriter.h"

namespace Wendril::Output {

void TextWriter::WriteLine(std::u16string_view text) {
  Write(text);
  Write(NewLine());
}

NullWriter& NullWriter::Instance() {
  // Stateless, so one shared instance is safe from any thread.
  static NullWriter instance;
  return instance;
}

}  // namespace Wendril::Output
