/*
 * Finds the type errors that keep a strict script from running and turns them into one exception.
 * Problems takes the installed checker, asks IsStrict (the module's own document first, then the
 * project file for its folder) and looks for a kept answer before it runs the checker. Two
 * process-wide caches back this: project entries per folder under a reader-writer lock, and a
 * bounded table of problem lists. Until InstallChecker has supplied a function, Problems returns
 * an empty list. Describe and Error need a list with at least one problem, so callers test for an
 * empty one first.
 */
#include "Wendril.Core/Runtime/Types/StrictTypes.h"

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include <openssl/evp.h>

#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Core/Runtime/Types/BoundedCache.h"
#include "Wendril.Core/Runtime/Types/ProjectFile.h"
#include "Wendril.Core/Runtime/Types/TypeContext.h"
#include "Wendril.Core/Runtime/Values/TextHash.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Markup/MarkupDocument.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"

namespace Wendril::Core {

namespace {

// Atomic, so a checker can be swapped while other threads are in Problems: each call there holds
// its own shared pointer, which keeps the function alive until it returns.
std::atomic<std::shared_ptr<const StrictTypes::Checker>> checker{};

struct ProjectCache {
  std::shared_mutex Lock;
  std::unordered_map<std::u16string, StrictTypes::ProjectEntry> Entries;
};

ProjectCache& Projects() {
  static ProjectCache cache;
  return cache;
}

// The analyzer's check of a file is expensive, so its answer is kept per
// path and text. A long-running server sees every version of every file it
// loads, so the table is bounded, and it keeps a digest of each text rather
// than the text: 256 entries are far more scripts than a project loads at once.
constexpr std::size_t kProblemListLimit = 256;

struct ProblemKey {
  std::u16string Path;
  std::size_t Length = 0;
  // SHA-256 of the text's UTF-16 code units.
  std::array<unsigned char, 32> Digest{};
  bool operator==(const ProblemKey&) const = default;
};

// Eight bytes of the digest, mixed with the length and the path's hash, pick the bucket; equality
// still compares the whole key.
struct ProblemKeyHash {
  std::size_t operator()(const ProblemKey& key) const noexcept {
    std::uint64_t head = 0;
    std::memcpy(&head, key.Digest.data(), sizeof head);
    return static_cast<std::size_t>(TextHash(key.Path) ^ MixHash(head ^ key.Length));
  }
};

using ProblemCache = BoundedCache<ProblemKey, std::vector<StrictProblem>, ProblemKeyHash>;

ProblemCache& ProblemLists() {
  static ProblemCache cache(kProblemListLimit);
  return cache;
}

// The key of a module's path and text; none when the digest cannot be made,
// and then the answer is not kept.
std::optional<ProblemKey> KeyOf(std::u16string path, std::u16string_view text) {
  ProblemKey key{std::move(path), text.size(), {}};
  unsigned int length = 0;
  // The digest takes a size in bytes, so a text of 10 code units is passed as 20.
  if (EVP_Digest(text.data(), text.size() * sizeof(char16_t), key.Digest.data(), &length,
                 EVP_sha256(), nullptr) != 1 ||
      length != key.Digest.size()) {
    return std::nullopt;
  }
  return key;
}

// An entry without a file stays fresh for good, so a folder once cached that way isn't searched
// again. Otherwise any difference in write time, even to an earlier one, makes the entry stale.
bool Fresh(const StrictTypes::ProjectEntry& entry) {
  return !entry.File || ProjectFile::WriteTime(*entry.File) == entry.Modified;
}

StrictTypes::ProjectEntry LoadEntry(std::u16string_view folder) {
  auto file = ProjectFile::Find(folder);
  if (!file) return {};
  // The write time is taken before the file is read. If the file changes in between, the entry
  // carries the older time and the next Fresh call rejects it.
  StrictTypes::ProjectEntry entry{file, ProjectFile::WriteTime(*file), false};
  try {
    entry.Strict = ProjectFile::Read(*file).Strict;
  } catch (const ProjectConfigException&) {
    // Broken JSON is reported by the commands that read the file for their own settings.
    entry.Strict = false;
  }
  return entry;
}

bool IsStrictElement(const Syntax::MarkupNode* node) {
  const Syntax::MarkupElement* element = Syntax::AsElement(node);
  return element && element->Name == u"strict";
}

}  // namespace

std::u16string StrictProblem::ToString() const {
  return u"StrictProblem { Offset = " + Values::FormatNumber(Offset) + u", Code = " + Code +
         u", Message = " + Message + u" }";
}

std::u16string StrictTypes::ProjectEntry::ToString() const {
  return u"ProjectEntry { File = " + File.value_or(u"") + u", Modified = " +
         (Modified ? Values::FormatNumber(static_cast<double>(*Modified)) : u"") + u", Strict = " +
         (Strict ? u"True" : u"False") + u" }";
}

// Looks at the top-level nodes and at the direct children of a wendril root, at any position among
// them; a strict element nested deeper doesn't count.
bool StrictTypes::Declares(const Syntax::MarkupDocument* document) {
  if (!document) return false;
  for (const auto& node : document->Nodes) {
    if (IsStrictElement(node.get())) return true;
    // An XML-form script keeps its statements inside the <wendril> root.
    const Syntax::MarkupElement* root = Syntax::AsElement(node.get());
    if (root && root->Name == u"wendril") {
      for (const auto& child : root->Children) {
        if (IsStrictElement(child.get())) return true;
      }
    }
  }
  return false;
}

bool StrictTypes::IsStrict(const ITypeModule& module) {
  if (Declares(module.Document())) return true;
  // A module made from text still reports a folder, the host's working folder, so without this
  // test it would take on that project's setting.
  if (!module.Path()) return false;
  return ProjectIsStrict(module.Directory());
}

bool StrictTypes::ProjectIsStrict(std::optional<std::u16string_view> folder) {
  if (!folder) return false;
  const std::u16string key(*folder);
  ProjectCache& cache = Projects();
  {
    std::shared_lock lock(cache.Lock);
    auto found = cache.Entries.find(key);
    if (found != cache.Entries.end() && Fresh(found->second)) return found->second.Strict;
  }
  // Read with no lock held, so slow file access doesn't block other folders. Two threads may load
  // the same folder at once; the later store replaces the earlier.
  ProjectEntry entry = LoadEntry(key);
  const bool strict = entry.Strict;
  std::unique_lock lock(cache.Lock);
  cache.Entries[key] = std::move(entry);
  return strict;
}

std::vector<StrictProblem> StrictTypes::Problems(const ITypeModule& module) {
  std::shared_ptr<const Checker> check = checker.load();
  if (!check || !*check) return {};
  std::optional<std::u16string> text = module.Text();
  if (!text || !IsStrict(module)) return {};
  const std::u16string path = module.Path().value_or(u"");
  std::optional<ProblemKey> key = KeyOf(path, *text);
  ProblemCache& cache = ProblemLists();
  if (key) {
    if (std::optional<std::vector<StrictProblem>> found = cache.Find(*key)) return *found;
  }
  std::vector<StrictProblem> problems = (*check)(path, *text);
  // The list is copied into the table because it is also returned. Modules without a path share
  // the empty one, so equal texts among them share an answer.
  if (key) cache.Put(std::move(*key), problems);
  return problems;
}

std::size_t StrictTypes::CachedProblemLists() { return ProblemLists().Size(); }

std::u16string StrictTypes::Describe(const std::vector<StrictProblem>& problems) {
  const StrictProblem& first = problems.front();
  std::u16string message = u"This script is strict, so it doesn't run with a type error. " +
                           first.Message + u" (" + first.Code + u")";
  // With an empty list this would wrap around. Three problems give 2 here: the first is quoted and
  // the message adds "There are 2 more type errors".
  const std::size_t more = problems.size() - 1;
  if (more == 1) {
    message += u" There is 1 more type error; wendril check lists them all.";
  } else if (more > 1) {
    message += u" There are " + Values::FormatNumber(static_cast<double>(more)) +
               u" more type errors; wendril check lists them all.";
  }
  return message;
}

WendrilException StrictTypes::Error(const std::vector<StrictProblem>& problems) {
  WendrilException error(Describe(problems), u"Type");
  error.SetOffset(problems.front().Offset);
  return error;
}

void StrictTypes::InstallChecker(Checker check) {
  // An empty function is stored as a null pointer, which Problems tests before anything else.
  checker.store(check ? std::make_shared<const Checker>(std::move(check)) : nullptr);
}

}  // namespace Wendril::Core
