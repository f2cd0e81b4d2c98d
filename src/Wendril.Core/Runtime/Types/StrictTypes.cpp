#include "Wendril.Core/Runtime/Types/StrictTypes.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Core/Runtime/Types/ProjectFile.h"
#include "Wendril.Core/Runtime/Types/TypeContext.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Markup/MarkupDocument.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"

namespace Wendril::Core {

namespace {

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
// path and text for the life of the process.
struct ProblemCache {
  std::shared_mutex Lock;
  std::map<std::pair<std::u16string, std::u16string>, std::vector<StrictProblem>> Entries;
};

ProblemCache& ProblemLists() {
  static ProblemCache cache;
  return cache;
}

bool Fresh(const StrictTypes::ProjectEntry& entry) {
  return !entry.File || ProjectFile::WriteTime(*entry.File) == entry.Modified;
}

StrictTypes::ProjectEntry LoadEntry(std::u16string_view folder) {
  auto file = ProjectFile::Find(folder);
  if (!file) return {};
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
  auto key = std::make_pair(module.Path().value_or(u""), std::move(*text));
  ProblemCache& cache = ProblemLists();
  {
    std::shared_lock lock(cache.Lock);
    auto found = cache.Entries.find(key);
    if (found != cache.Entries.end()) return found->second;
  }
  std::vector<StrictProblem> problems = (*check)(key.first, key.second);
  std::unique_lock lock(cache.Lock);
  cache.Entries[std::move(key)] = problems;
  return problems;
}

std::u16string StrictTypes::Describe(const std::vector<StrictProblem>& problems) {
  const StrictProblem& first = problems.front();
  std::u16string message = u"This script is strict, so it doesn't run with a type error. " +
                           first.Message + u" (" + first.Code + u")";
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
  checker.store(check ? std::make_shared<const Checker>(std::move(check)) : nullptr);
}

}  // namespace Wendril::Core
