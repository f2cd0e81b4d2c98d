// The fields of the request map as the editor, the analyzer and the web package describe them:
// name, type and a line of help each. Read-only tables built once.
#pragma once

#include <string_view>
#include <vector>

namespace Wendril::Web {

struct RequestField {
  std::u16string_view Name;
  std::u16string_view Type;
  std::u16string_view Description;
};

struct RequestFields {
  // The twelve fields every request map may hold, in order.
  static const std::vector<RequestField>& All();
  // Set only on pages matched under a locale prefix.
  static const RequestField& Locale();
};

}  // namespace Wendril::Web
