// Analyzer fuzz target: any text, read as a code-form script and as an
// XML-form script, gives an analysis without escaping Analyze, whose
// diagnostics, symbols, references and regions all lie inside the text, with
// at most one diagnostic per code and span.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <tuple>

#include "Wendril.Core/Host/IFileSystem.h"
#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace {

using namespace Wendril;
using namespace Wendril::Language;

// Large enough for a real script; beyond it only time is added.
constexpr size_t kMaxInput = 64 * 1024;

[[noreturn]] void Fail(const char* what, int line) {
  std::fprintf(stderr, "AnalyzerFuzz: %s failed at line %d\n", what, line);
  std::abort();
}

#define Check(ok) ((ok) ? (void)0 : Fail(#ok, __LINE__))

void CheckSpan(Syntax::TextSpan span, int32_t length) {
  Check(span.Start >= 0 && span.Length >= 0 && span.End() <= length);
}

// No files: every import and JSON read finds nothing.
class NoFiles final : public Core::IFileSystem {
 public:
  bool FileExists(const std::u16string&) const override { return false; }
  bool DirectoryExists(const std::u16string&) const override { return false; }
  std::u16string ReadText(const std::u16string&) const override { return {}; }
  std::vector<std::u16string> ListFiles(const std::u16string&) const override { return {}; }
  std::vector<std::u16string> ListDirectories(const std::u16string&) const override { return {}; }
  std::optional<int64_t> WriteTime(const std::u16string&) const override { return {}; }
  std::optional<uint32_t> FileOwner(const std::u16string&) const override { return {}; }
  std::optional<std::u16string> RealPath(const std::u16string&) const override { return {}; }
};

void CheckAnalysis(const DocumentAnalysis& analysis) {
  const int32_t length = analysis.Source->Length();
  std::set<std::tuple<int32_t, int32_t, std::u16string>> seen;
  for (const Syntax::Diagnostic& d : analysis.Diagnostics) {
    CheckSpan(d.Span, length);
    Check(seen.emplace(d.Span.Start, d.Span.Length, d.Code).second);
  }
  for (const Symbol* symbol : analysis.Symbols) {
    Check(symbol->Shape != nullptr && symbol->ReturnShape != nullptr);
    symbol->TypedSignature();
  }
  for (const SymbolReference& reference : analysis.References) CheckSpan(reference.Span, length);
  for (const ExpressionRegion* region : analysis.Regions)
    CheckSpan(region->Source.SourceSpan(), length);
  Check(analysis.RootScope != nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  static const bool installed = [] {
    Core::PackageRegistry::InstallFactories(&Core::CorePackage::Factories());
    return true;
  }();
  (void)installed;
  static const NoFiles files;
  std::u16string text =
      Syntax::Utf8::Decode(std::string(reinterpret_cast<const char*>(data), size));
  CheckAnalysis(*Analyzer::Analyze(text, u"/fuzz/main.wendril", &files, nullptr));
  CheckAnalysis(*Analyzer::Analyze(text, u"/fuzz/main.wd.xml", &files, nullptr));
  return 0;
}
