/*
 * Decides which tests a run can leave out, by comparing the last run's graph with the project on
 * disk or with git's changes. The constructor does the checks that concern the whole run: once it
 * sets Reason, Selective() is false and PlanFor gives every file a full plan. Otherwise PlanFor
 * narrows each file, down to a callback asked per test. After the run, Update turns the results
 * and the old graph into the next graph. Planning and Update share the fingerprints cached by
 * Current, so one object serves one run.
 */
#include "Wendril.Test/TestSelection.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Interpreter/Plans.h"
#include "Wendril.Syntax/Markup/ScriptFiles.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Test/TestSession.h"

namespace Wendril::Testing {
namespace {

namespace fs = std::filesystem;
using Syntax::Utf8::Decode;
using Syntax::Utf8::Encode;

std::u16string TestHashOf(const TestCase& test) {
  if (!test.Element || !test.Element->Element || !test.Module || !test.Module->Source) return u"";
  return Core::SourceFingerprint::TestHash(*test.Element->Element, test.Module->Source->Text());
}

bool IsScriptPath(std::u16string_view path) {
  return Syntax::TextCase::EndsWithAscii(path, u".wendril") ||
         Syntax::TextCase::EndsWithAscii(path, u".wd.xml");
}

}  // namespace

TestSelection::TestSelection(std::u16string root, std::optional<TestGraph> graph,
                             TestSelectionMode mode,
                             const std::optional<GitChanges::Changes>& changes)
    : Root(std::move(root)), Graph(std::move(graph)), Mode(mode) {
  // Filled before any early return, because Update copies both into the next graph in every mode.
  Settings = SettingsFingerprints(Root);
  Scripts = ProjectScripts(Root);
  if (Mode == TestSelectionMode::All) return;
  if (Mode == TestSelectionMode::Changed) CompareWith(changes.value_or(GitChanges::Changes{}));
  if (!Graph) {
    // Not selective, but never shown: a first run runs everything silently.
    Reason = u"";
    return;
  }
  if (Graph->Build != TestGraph::CurrentBuild()) {
    Reason = u"wendril changed since the last run";
    return;
  }
  if (Mode == TestSelectionMode::Changed) {
    for (const auto& path : changed_files_) {
      if (IsSetting(path)) {
        Reason = path + u" changed";
        return;
      }
    }
  } else if (Mode == TestSelectionMode::Affected) {
    if (auto setting = ChangedSetting(*Graph)) {
      Reason = *setting + u" changed";
      return;
    }
    // Only a script missing from the old list counts, not one that has gone. The binary search
    // relies on the order ProjectScripts gave the list before Update stored it.
    for (const auto& script : Scripts) {
      if (!std::binary_search(Graph->Scripts.begin(), Graph->Scripts.end(), script)) {
        Reason = script + u" is new";
        return;
      }
    }
  }
}

int TestSelection::RecordedTests(const std::u16string& path) const {
  if (!Graph) return 0;
  auto found = Graph->Files.find(Relative(path));
  return found == Graph->Files.end() ? 0 : static_cast<int>(found->second.Tests.size());
}

// The callback in a plan holds this object and a reference into Graph, so plans must not outlive
// the selection, and Graph must stay in place while they are used.
TestFilePlan TestSelection::PlanFor(const std::u16string& path) {
  if (!Selective()) return TestFilePlan::Everything();
  const std::u16string relative = Relative(path);
  auto found = Graph->Files.find(relative);
  TestFilePlan unchanged;
  unchanged.Unchanged = true;
  // With no record there is no known failure to repeat, so Failed mode skips the file while the
  // other modes run all of it.
  if (found == Graph->Files.end()) {
    return Mode == TestSelectionMode::Failed ? unchanged : TestFilePlan::Everything();
  }
  const TestFileRecord& entry = found->second;
  if (entry.Error) return TestFilePlan::Everything();
  TestFilePlan plan;
  if (Mode == TestSelectionMode::Changed) {
    // What the file itself reached concerns all its tests; what a single test reached concerns
    // only that one, and is checked again in the callback.
    if (InChanges(entry.Reached)) return TestFilePlan::Everything();
    const bool file_changed = Changes.count(relative) > 0;
    bool reached = false;
    for (const auto& [name, test] : entry.Tests) reached = reached || InChanges(test.Reached);
    if (!file_changed && !reached) return unchanged;
    plan.ShouldRun = [this, relative, file_changed, &entry](const TestCase& test) {
      if (file_changed) {
        // A test whose hash the base version lacks is new or edited. With base hashes h1 and h2
        // and present tests h1 and h3, h3 runs at once, while h1 runs only if it has no record or
        // something it reached changed.
        auto base = BaseTestHashes.find(relative);
        if (base == BaseTestHashes.end() || !base->second.count(TestHashOf(test))) return true;
      }
      auto recorded = entry.Tests.find(test.FullName());
      return recorded == entry.Tests.end() || InChanges(recorded->second.Reached);
    };
    return plan;
  }
  if (Mode == TestSelectionMode::Failed) {
    bool any = false;
    for (const auto& [name, test] : entry.Tests) any = any || test.Outcome == TestOutcome::Failed;
    if (!any) return unchanged;
    plan.ShouldRun = [&entry](const TestCase& test) {
      auto recorded = entry.Tests.find(test.FullName());
      return recorded != entry.Tests.end() && recorded->second.Outcome == TestOutcome::Failed;
    };
    return plan;
  }
  // Affected.
  if (entry.Stale || Changed(entry.Reached)) return TestFilePlan::Everything();
  const auto& current = Current(relative);
  bool run = !current || current->TestHashes != entry.TestHashes;
  for (const auto& [name, test] : entry.Tests) run = run || NeedsRun(test);
  if (!run) return unchanged;
  // Skipped tests go to the runner again here, but a skipped record alone does not get a file this
  // far: the checks above ignore it.
  plan.ShouldRun = [this, &entry](const TestCase& test) {
    auto recorded = entry.Tests.find(test.FullName());
    if (recorded == entry.Tests.end()) return true;
    const TestRecord& record = recorded->second;
    return record.Hash != TestHashOf(test) || record.Outcome == TestOutcome::Skipped ||
           NeedsRun(record);
  };
  return plan;
}

bool TestSelection::NeedsRun(const TestRecord& test) {
  return test.Outcome == TestOutcome::Failed || test.Stale || Changed(test.Reached);
}

// Compares recorded and present hashes only for the parts reached. If a test reached part f of a
// file and only g differs, the answer is false; if f went from h1 to h2, it is true. A hash
// missing on either side counts as changed, so doubt leads to a run.
bool TestSelection::Changed(const TestReach& reach) {
  for (const auto& [path, parts] : reach) {
    const std::map<std::u16string, std::u16string>* recorded = nullptr;
    if (Graph) {
      auto found = Graph->Fingerprints.find(path);
      if (found != Graph->Fingerprints.end()) recorded = &found->second;
    }
    const auto& current = Current(path);
    for (const auto& part : parts) {
      if (!recorded) return true;
      auto hash = recorded->find(part);
      if (hash == recorded->end()) return true;
      std::optional<std::u16string> now = current ? current->Of(part) : std::nullopt;
      if (!now || *now != hash->second) return true;
    }
  }
  return false;
}

// Needs no hashes, as CompareWith has already worked out the parts. A file listed without parts
// matches whatever was reached in it; one with an empty set matches nothing.
bool TestSelection::InChanges(const TestReach& reach) const {
  for (const auto& [path, parts] : reach) {
    auto change = Changes.find(path);
    if (change == Changes.end()) continue;
    if (!change->second) return true;
    for (const auto& part : parts) {
      if (change->second->count(part)) return true;
    }
  }
  return false;
}

std::optional<std::u16string> TestSelection::ChangedSetting(const TestGraph& graph) const {
  std::set<std::u16string> names;
  for (const auto& [name, hash] : Settings) names.insert(name);
  for (const auto& [name, hash] : graph.Settings) names.insert(name);
  for (const auto& name : names) {
    auto now = Settings.find(name);
    auto then = graph.Settings.find(name);
    const bool has_now = now != Settings.end(), has_then = then != graph.Settings.end();
    if (has_now != has_then || (has_now && now->second != then->second)) return name;
  }
  return std::nullopt;
}

void TestSelection::CompareWith(const GitChanges::Changes& changes) {
  for (const auto& [listed, text] : changes) {
    // The round trip normalizes the path to the form of the graph's keys: ./a/../b.wendril becomes
    // b.wendril.
    const std::u16string relative = Relative(Absolute(listed));
    const auto& current = Current(relative);
    std::optional<Core::SourceFingerprint> base;
    if (text) base = Core::SourceFingerprint::Of(relative, *text);
    if (base) {
      BaseTestHashes[relative] =
          std::set<std::u16string>(base->TestHashes.begin(), base->TestHashes.end());
    }
    if (!std::count(changed_files_.begin(), changed_files_.end(), relative)) {
      changed_files_.push_back(relative);
    }
    if (current && base) {
      // Update stores RestHash under *, so that key is compared along with the named parts. Taking
      // names from both versions covers parts added or removed. Base f=h1, g=h2 against present
      // f=h1, g=h3 gives {g}.
      std::set<std::u16string> parts{u"*"};
      for (const auto& [part, hash] : current->Parts) parts.insert(part);
      for (const auto& [part, hash] : base->Parts) parts.insert(part);
      std::set<std::u16string> changed;
      for (const auto& part : parts) {
        if (current->Of(part) != base->Of(part)) changed.insert(part);
      }
      if (!changed.empty()) {
        Changes[relative] = std::move(changed);
      } else if (current->TestHashes != base->TestHashes) {
        // Only tests differ: the empty set makes PlanFor treat this file as changed, yet InChanges
        // finds no part in it, so other files that reach it are left alone.
        Changes[relative] = std::set<std::u16string>();
      } else {
        changed_files_.erase(std::remove(changed_files_.begin(), changed_files_.end(), relative),
                             changed_files_.end());
      }
    } else {
      Changes[relative] = std::nullopt;
    }
  }
}

// Paths under .wendril/ are dropped, so they are neither recorded nor compared; a null set gives
// an empty reach.
TestReach TestSelection::Parts(const Core::DependencySet* set) const {
  TestReach reach;
  if (!set) return reach;
  for (auto& [path, parts] : set->Files()) {
    std::u16string relative = Relative(path);
    if (relative.rfind(u".wendril/", 0) == 0) continue;
    reach[relative] = parts;
  }
  return reach;
}

// Keeps an empty result too, so a file is fingerprinted once. References stay valid as entries are
// added, because std::map does not move its elements. If a file cached while planning is edited
// during the run, Update still records the earlier fingerprint, and the next run finds the edit.
const std::optional<Core::SourceFingerprint>& TestSelection::Current(
    const std::u16string& relative) {
  auto found = fingerprints_.find(relative);
  if (found != fingerprints_.end()) return found->second;
  return fingerprints_[relative] = Core::SourceFingerprint::ForFile(Absolute(relative));
}

// Root has to be absolute: the path is made absolute first, and lexically_relative gives an empty
// path between an absolute and a relative one.
std::u16string TestSelection::Relative(const std::u16string& path) const {
  fs::path full = fs::absolute(fs::path(Encode(path))).lexically_normal();
  std::u16string relative =
      Decode(full.lexically_relative(fs::path(Encode(Root)).lexically_normal()).generic_string());
  return relative;
}

std::u16string TestSelection::Absolute(const std::u16string& relative) const {
  return Decode((fs::path(Encode(Root)) / fs::path(Encode(relative))).lexically_normal().string());
}

std::map<std::u16string, std::u16string> TestSelection::SettingsFingerprints(
    const std::u16string& root) {
  std::map<std::u16string, std::u16string> settings;
  std::error_code error;
  fs::directory_iterator it(fs::path(Encode(root)), error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    std::error_code kind;
    if (!it->is_regular_file(kind)) continue;
    const std::u16string name = Decode(it->path().filename().string());
    // .env.local counts, .environment does not. IsSetting applies the same rule to git's paths, so
    // the two must change together.
    if (name != u"wendril.json" && name != u".env" && name.rfind(u".env.", 0) != 0) continue;
    settings[name] = Core::SourceFingerprint::Hash(
        Core::ProjectConfig::DiskReadText(Decode(it->path().string())));
  }
  return settings;
}

std::vector<std::u16string> TestSelection::ProjectScripts(const std::u16string& root) {
  std::vector<std::u16string> scripts;
  const fs::path base(Encode(root));
  std::vector<fs::path> stack{base};
  while (!stack.empty()) {
    const fs::path folder = stack.back();
    stack.pop_back();
    std::error_code error;
    fs::directory_iterator it(folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
      std::error_code kind;
      const std::u16string name = Decode(it->path().filename().string());
      if (it->is_directory(kind)) {
        if (name.empty() || name[0] == u'.' || Syntax::TextCase::EqualsAscii(name, u"bin") ||
            Syntax::TextCase::EqualsAscii(name, u"obj") ||
            Syntax::TextCase::EqualsAscii(name, u"node_modules")) {
          continue;
        }
        stack.push_back(it->path());
      } else if (IsScriptPath(name) && !Syntax::ScriptFiles::IsTest(name)) {
        // Test files stay out: a new one would set Reason and run everything, while PlanFor
        // already runs an unrecorded file in full.
        scripts.push_back(Decode(it->path().lexically_relative(base).generic_string()));
      }
    }
  }
  std::sort(scripts.begin(), scripts.end());
  return scripts;
}

bool TestSelection::IsSetting(const std::u16string& path) {
  return path == u"wendril.json" || path == u".env" ||
         (path.size() > 4 && path.rfind(u".env.", 0) == 0);
}

// A lookup, when given, replaces the environment. CI=False and CI=0 give false; other non-empty
// values, even no, count as CI.
bool TestSelection::InCi(const Lookup& lookup) {
  std::optional<std::u16string> value;
  if (lookup) {
    value = lookup(u"CI");
  } else if (const char* text = std::getenv("CI")) {
    value = Decode(text);
  }
  if (!value || value->empty() || *value == u"0") return false;
  return Syntax::TextCase::ToLowerAscii(*value) != u"false";
}

TestGraph TestSelection::Update(const std::vector<TestFileResult>& results) {
  TestGraph next;
  next.Settings = Settings;
  next.Scripts = Scripts;
  std::map<std::u16string, const TestFileResult*> ran;
  for (const TestFileResult& result : results) {
    // A result with neither hashes nor an error counts as not run, so its old record is carried
    // over below.
    if (result.TestHashes || result.Error) ran[Relative(result.Path)] = &result;
  }
  const bool same_build = Graph && Graph->Build == TestGraph::CurrentBuild();
  if (same_build) {
    for (const auto& [path, entry] : Graph->Files) {
      if (ran.count(path)) continue;
      std::error_code error;
      if (!fs::exists(fs::path(Encode(Absolute(path))), error)) continue;
      TestFileRecord carried = entry;
      // The next graph gets present hashes, against which this change would no longer show. Stale
      // keeps it on record until the file or test runs.
      carried.Stale = entry.Stale || Changed(entry.Reached);
      for (auto& [name, test] : carried.Tests) test.Stale = test.Stale || Changed(test.Reached);
      next.Files[path] = std::move(carried);
    }
  }
  for (const auto& [path, result] : ran) {
    TestFileRecord file;
    if (const auto& current = Current(path)) file.TestHashes = current->TestHashes;
    file.Reached = Parts(result->Dependencies.get());
    file.Error = result->Error.has_value();
    const TestFileRecord* old = nullptr;
    if (same_build) {
      auto found = Graph->Files.find(path);
      if (found != Graph->Files.end()) old = &found->second;
    }
    if (result->TestHashes) {
      for (const auto& [name, hash] : *result->TestHashes) {
        const TestResult* last = nullptr;
        for (const TestResult& test : result->Tests) {
          if (test.FullName == name) last = &test;
        }
        if (last) {
          TestRecord record;
          record.Hash = hash;
          record.Outcome = last->Outcome;
          record.Reached = Parts(last->Dependencies.get());
          file.Tests[name] = std::move(record);
        } else if (old) {
          // A test left out of the run keeps its record only while its hash is unchanged. An
          // edited one gets none, and so runs the next time in Affected mode.
          auto kept = old->Tests.find(name);
          if (kept != old->Tests.end() && kept->second.Hash == hash) {
            TestRecord record = kept->second;
            record.Stale = record.Stale || Changed(record.Reached);
            file.Tests[name] = std::move(record);
          }
        }
      }
    }
    next.Files[path] = std::move(file);
  }
  std::set<std::u16string> reached;
  for (const auto& [path, file] : next.Files) {
    for (const auto& [p, parts] : file.Reached) reached.insert(p);
    for (const auto& [name, test] : file.Tests) {
      for (const auto& [p, parts] : test.Reached) reached.insert(p);
    }
  }
  for (const auto& path : reached) {
    const auto& current = Current(path);
    // A path that yields no fingerprint is left out, and Changed then reports any part reached in
    // it as changed.
    if (!current) continue;
    auto& prints = next.Fingerprints[path];
    prints[u"*"] = current->RestHash;
    for (const auto& [part, hash] : current->Parts) prints[part] = hash;
  }
  return next;
}

}  // namespace Wendril::Testing
