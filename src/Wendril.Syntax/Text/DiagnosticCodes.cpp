/*
 * Answers questions about diagnostic codes: which are built in, where each is explained and which
 * mark unused code.
 */
#include "Wendril.Syntax/Text/DiagnosticCodes.h"

#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Syntax::DiagnosticCodes {

namespace {

// Where the guide to the codes lives; each code is an anchor on that page.
constexpr std::u16string_view kGuideAddress = u"https://wendril.dev/docs/diagnostics#";

}  // namespace

const std::set<std::u16string_view>& All() {
  // The header's table is expanded to its constants, so a code added there is listed here without
  // an edit.
  static const std::set<std::u16string_view> all = {
#define WENDRIL_DIAGNOSTIC_VALUE(name, code) name,
      WENDRIL_DIAGNOSTIC_CODES(WENDRIL_DIAGNOSTIC_VALUE)
#undef WENDRIL_DIAGNOSTIC_VALUE
  };
  return all;
}

std::u16string HelpUrl(std::optional<std::u16string_view> code) {
  std::u16string url(kGuideAddress);
  if (!code) return url;
  // The anchors are lower case: "WD4001" ends the address with "wd4001".
  url += TextCase::ToLowerInvariant(*code);
  return url;
}

bool IsUnnecessary(std::optional<std::u16string_view> code) {
  if (!code) return false;
  // Compared exactly, so "wd6002" is not recognised.
  return *code == UnusedFunction || *code == UnusedVariable || *code == UnusedParameter ||
         *code == UnusedImport || *code == UnusedMaskSymbol;
}

}  // namespace Wendril::Syntax::DiagnosticCodes
