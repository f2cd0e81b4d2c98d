// Script converter fuzz target: any text read as an XML-form script converts
// to code-form text that ends with exactly one line feed, and the converter's
// text helpers and operator-word rewriting take any text without failing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "Wendril.Syntax/Convert/CodeSpellings.h"
#include "Wendril.Syntax/Convert/ScriptConverter.h"
#include "Wendril.Syntax/Markup/MarkupDocument.h"
#include "Wendril.Syntax/Markup/MarkupParser.h"
#include "Wendril.Syntax/Text/SourceText.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace {

using namespace Wendril::Syntax;

// Inputs beyond this add no new paths, only time.
constexpr size_t kMaxInput = 16 * 1024;

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckResult(const ConversionResult& result) {
  const std::u16string& text = result.Text;
  Check(!text.empty() && text.back() == u'\n');
  Check(text.size() == 1 || text[text.size() - 2] != u'\n');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  const std::u16string text = Utf8::Decode(std::string(reinterpret_cast<const char*>(data), size));
  auto source = std::make_shared<const SourceText>(text);
  const MarkupDocument document = MarkupParser::Parse(source, DocumentKind::Script, true);
  CheckResult(ScriptConverter::ToCode(document));
  // The same with a lookup that knows no element: the rules by value shape.
  ScriptConverter::ElementLookup none = [](std::u16string_view) { return nullptr; };
  CheckResult(ScriptConverter::ToCode(document, nullptr, nullptr, none));

  Check(CodeSpellings::Normalize(text).has_value());
  ScriptConverter::Reindent(text, u"  ");
  ScriptConverter::DedentAll(text);
  ScriptConverter::FieldsAsLines(text);
  ScriptConverter::EchoedValue(text);
  ScriptConverter::TrimLayout(text);
  const std::u16string quoted = ScriptConverter::Quote(text);
  Check(quoted.size() >= 2);
  return 0;
}
