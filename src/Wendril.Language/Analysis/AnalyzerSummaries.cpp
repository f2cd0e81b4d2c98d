// The summaries of the project's native-type files, shared by every analysis
// of the process: each script of a project (and each editor change) reads the
// same native-type files, so a summary is worked out once per text and
// catalogue. The shared summary is never changed; every analysis takes a copy
// of its shapes and symbols, which its runs are free to change.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Catalog/LanguageCatalog.h"
#include "Wendril.Syntax/Text/CharClass.h"

namespace Wendril::Language {

namespace {

// Enough for the native-type files of a few projects open at once; the
// entry used longest ago goes first.
constexpr std::size_t kMaxSummaries = 64;

struct SharedEntry {
  std::shared_ptr<const std::u16string> Fingerprint;
  uint64_t Catalog = 0;
  std::shared_ptr<const Analyzer::ImportedNames> Names;
  uint64_t Used = 0;
};

struct SharedSummaries {
  std::mutex Lock;
  std::unordered_map<std::u16string, SharedEntry> Entries;
  uint64_t Clock = 0;
};

// Never freed: analyses on other threads may still use it while the process ends.
SharedSummaries& Summaries() {
  static SharedSummaries* summaries = new SharedSummaries();
  return *summaries;
}

// Copies the shapes and symbols a summary reaches into one arena, each once,
// pointing the copies at each other; the frozen shapes stay shared.
class SummaryCopier {
 public:
  explicit SummaryCopier(AnalysisArena& arena) : arena_(arena) {}

  TypeShape* Of(TypeShape* shape) {
    if (!shape || shape->IsFrozen()) return shape;
    auto [entry, fresh] = shapes_.try_emplace(shape, nullptr);
    if (fresh) {
      entry->second = shape->CopyInto(arena_);
      shape_work_.push_back(entry->second);
    }
    return entry->second;
  }

  Symbol* Of(Symbol* symbol) {
    if (!symbol) return nullptr;
    auto [entry, fresh] = symbols_.try_emplace(symbol, nullptr);
    if (fresh) {
      entry->second = symbol->CopyInto(arena_);
      symbol_work_.push_back(entry->second);
    }
    return entry->second;
  }

  // Points every copy made so far, and those it leads to, at copies.
  void Finish() {
    while (!shape_work_.empty() || !symbol_work_.empty()) {
      if (!shape_work_.empty()) {
        TypeShape* shape = shape_work_.back();
        shape_work_.pop_back();
        Relink(*shape);
      } else {
        Symbol* symbol = symbol_work_.back();
        symbol_work_.pop_back();
        Relink(*symbol);
      }
    }
  }

 private:
  template <typename T>
  void RelinkValues(NameTable<T>& table) {
    for (std::size_t i = 0; i < table.size(); ++i) {
      T* value = table.Find(table.At(i).Name);
      *value = Of(*value);
    }
  }

  void Relink(TypeShape& shape) {
    shape.Declaration = Of(shape.Declaration);
    shape.Instance = Of(shape.Instance);
    shape.Base = Of(shape.Base);
    if (shape.ReadFrom()) shape.Edit().ReadFrom = Of(shape.ReadFrom());
    if (shape.Element()) shape.SetElement(Of(shape.Element()));
    RelinkValues(shape.Methods);
    RelinkValues(shape.Scopes);
    for (std::size_t i = 0; i < shape.Fields.size(); ++i) {
      FieldInfo* field = shape.Fields.Find(shape.Fields.At(i).Name);
      field->Shape = Of(field->Shape);
      field->Symbol = Of(field->Symbol);
    }
  }

  void Relink(Symbol& symbol) {
    symbol.Shape = Of(symbol.Shape);
    symbol.ReturnShape = Of(symbol.ReturnShape);
    symbol.Container = Of(symbol.Container);
    RelinkValues(symbol.Members);
    for (FunctionParameter& parameter : symbol.Parameters.Edit()) {
      parameter.TypeSymbol = Of(parameter.TypeSymbol);
    }
  }

  AnalysisArena& arena_;
  std::unordered_map<const TypeShape*, TypeShape*> shapes_;
  std::unordered_map<const Symbol*, Symbol*> symbols_;
  std::vector<TypeShape*> shape_work_;
  std::vector<Symbol*> symbol_work_;
};

bool IsWordChar(char16_t c) {
  return c == u'_' || Syntax::CharClass::IsAsciiLetter(c) || Syntax::CharClass::IsAsciiDigit(c);
}

}  // namespace

std::shared_ptr<const Analyzer::ImportedNames> Analyzer::CopySummary(const ImportedNames& names) {
  auto copy = std::make_shared<ImportedNames>();
  copy->Document = names.Document;
  copy->Copies = std::make_shared<AnalysisArena>();
  SummaryCopier copier(*copy->Copies);
  for (const auto& [name, entry] : names.Names) {
    ImportedName own = entry;
    own.Shape = copier.Of(entry.Shape);
    if (own.ParameterTypes) {
      for (auto& parameter : *own.ParameterTypes) parameter.second = copier.Of(parameter.second);
    }
    copy->Names.emplace(name, std::move(own));
  }
  copier.Finish();
  return copy;
}

bool Analyzer::ImportsAnything(const std::u16string& path) {
  std::optional<std::u16string> text = files_.Read(path);
  if (!text) return false;
  // A line that starts, after blanks, with `import` or `<import` as a word.
  const std::u16string& s = *text;
  bool line_start = true;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c == u'\n') {
      line_start = true;
      continue;
    }
    if (!line_start || Syntax::CharClass::IsWhiteSpace(c)) continue;
    line_start = false;
    std::size_t at = c == u'<' ? i + 1 : i;
    constexpr std::u16string_view kImport = u"import";
    if (s.compare(at, kImport.size(), kImport) == 0 &&
        (at + kImport.size() == s.size() || !IsWordChar(s[at + kImport.size()]))) {
      return true;
    }
  }
  return false;
}

std::shared_ptr<const std::u16string> Analyzer::NativesFingerprint(const std::u16string& path) {
  const Core::ProjectConfig* project = ProjectFor();
  if (!project) return nullptr;
  std::vector<std::u16string> files;
  try {
    files = project->NativeFiles();
  } catch (const std::exception&) {
    return nullptr;
  }
  bool listed = false;
  for (const std::u16string& file : files) listed = listed || file == path;
  if (!listed || ImportsAnything(path)) return nullptr;
  if (!natives_text_) {
    // A change to any native-type file changes every one's fingerprint.
    std::u16string text;
    for (const std::u16string& file : files) {
      text += file;
      text += u'\0';
      text += files_.Read(file).value_or(u"");
      text += u'\0';
    }
    natives_text_ = std::make_shared<const std::u16string>(std::move(text));
  }
  return *natives_text_;
}

std::shared_ptr<const Analyzer::ImportedNames> Analyzer::SharedSummary(
    const std::u16string& path, const std::u16string& fingerprint) const {
  SharedSummaries& summaries = Summaries();
  std::lock_guard<std::mutex> lock(summaries.Lock);
  auto found = summaries.Entries.find(path);
  if (found == summaries.Entries.end() || found->second.Catalog != catalog_.Identity() ||
      *found->second.Fingerprint != fingerprint) {
    return nullptr;
  }
  found->second.Used = ++summaries.Clock;
  return found->second.Names;
}

void Analyzer::ShareSummary(const std::u16string& path,
                            std::shared_ptr<const std::u16string> fingerprint,
                            std::shared_ptr<const ImportedNames> names) const {
  SharedSummaries& summaries = Summaries();
  // Freed after the lock is let go: a summary holds a whole analysis.
  std::shared_ptr<const ImportedNames> dropped;
  std::lock_guard<std::mutex> lock(summaries.Lock);
  auto oldest = summaries.Entries.end();
  for (auto it = summaries.Entries.begin(); it != summaries.Entries.end(); ++it) {
    // The files of one project share one fingerprint text.
    if (*it->second.Fingerprint == *fingerprint) fingerprint = it->second.Fingerprint;
    if (oldest == summaries.Entries.end() || it->second.Used < oldest->second.Used) oldest = it;
  }
  if (!summaries.Entries.count(path) && summaries.Entries.size() >= kMaxSummaries) {
    dropped = std::move(oldest->second.Names);
    summaries.Entries.erase(oldest);
  }
  SharedEntry& entry = summaries.Entries[path];
  if (entry.Names) dropped = std::move(entry.Names);
  entry =
      SharedEntry{std::move(fingerprint), catalog_.Identity(), std::move(names), ++summaries.Clock};
}

}  // namespace Wendril::Language
