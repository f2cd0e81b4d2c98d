/*
 * Reads the type options a project file sets, builds rules from them and answers which rules apply
 * to a type name in a module. For goes through EntryFor, which tries the module's slot, then the
 * map shared by all modules of a folder, then Load. NoneNow looks only at the slot, so it can't
 * answer true until a For call has filled it. Entries are shared between modules and don't change
 * once built, apart from their Seen time; a changed file gets a new entry.
 */
#include "Wendril.Core/Runtime/Types/TypeDefaults.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Core/Runtime/Types/ProjectFile.h"
#include "Wendril.Core/Runtime/Types/TypeContext.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {

namespace {

// How long NoneNow trusts an entry before it looks at the file again: a
// project that gains a types section is noticed within a quarter second.
constexpr std::int64_t kRecheckMilliseconds = 249;

// The map holds shared pointers, so an entry replaced here lives on in the module slots that still
// refer to it.
struct FolderMap {
  std::shared_mutex Lock;
  std::unordered_map<std::u16string, std::shared_ptr<TypeDefaultsEntry>> Entries;
};

FolderMap& Folders() {
  static FolderMap folders;
  return folders;
}

const std::shared_ptr<const TypeDefaultsEntry::TypeMap>& EmptyTypes() {
  static const auto empty = std::make_shared<const TypeDefaultsEntry::TypeMap>();
  return empty;
}

std::shared_ptr<TypeDefaultsEntry> EntryFor(const ITypeModule& module) {
  std::shared_ptr<TypeDefaultsEntry> entry = module.DefaultsSlot();
  if (entry && TypeDefaults::Fresh(*entry)) return entry;
  const std::u16string folder = module.Directory();
  if (folder.empty()) return nullptr;
  FolderMap& folders = Folders();
  {
    std::shared_lock lock(folders.Lock);
    auto found = folders.Entries.find(folder);
    if (found != folders.Entries.end() && TypeDefaults::Fresh(*found->second)) {
      entry = found->second;
    } else {
      // Entry may still hold the stale one from the module's slot; without this reset it would
      // skip the load and be put back.
      entry = nullptr;
    }
  }
  if (!entry) {
    entry = TypeDefaults::Load(folder);
    std::unique_lock lock(folders.Lock);
    folders.Entries[folder] = entry;
  }
  module.SetDefaultsSlot(entry);
  return entry;
}

}  // namespace

std::u16string TypeDefaultsEntry::ToString() const {
  std::u16string types = u"{";
  bool first = true;
  for (const auto& [name, rules] : *Types) {
    types += (first ? u" " : u", ") + name;
    first = false;
  }
  types += first ? u"}" : u" }";
  return u"Entry { File = " + File.value_or(u"") + u", Modified = " +
         (Modified ? Values::FormatNumber(static_cast<double>(*Modified)) : u"") + u", Types = " +
         types + u", Seen = " + Values::FormatNumber(static_cast<double>(Seen.load())) + u" }";
}

bool TypeDefaults::Fresh(const Entry& entry) {
  if (!entry.File) return true;
  return ProjectFile::WriteTime(*entry.File) == entry.Modified;
}

std::shared_ptr<TypeDefaults::Entry> TypeDefaults::Load(const std::u16string& folder) {
  const std::int64_t now = ProjectFile::NowMilliseconds();
  auto file = ProjectFile::Find(folder);
  if (!file) return std::make_shared<Entry>(std::nullopt, std::nullopt, EmptyTypes(), now);
  // Taken before the read, so a change made during it leaves an old time on the entry and forces a
  // reload.
  const auto modified = ProjectFile::WriteTime(*file);
  try {
    ProjectConfig config = ProjectFile::Read(*file);
    auto types = std::make_shared<Entry::TypeMap>();
    for (const auto& [name, options] : config.Types) {
      TypeRules::OptionList pairs;
      if (options.IsMap()) {
        for (const MapObject::Entry& option : options.As<MapObject>()->Snapshot()) {
          pairs.emplace_back(std::u16string(option.Key.TextView()), option.Item);
        }
      }
      // The problem text is dropped: options that don't build leave a null under the name, which
      // For returns just as it does for a type that isn't listed.
      std::u16string problem;
      (*types)[name] = TypeRules::FromOptions(pairs, problem);
    }
    return std::make_shared<Entry>(file, modified, std::move(types), now);
  } catch (const ProjectConfigException&) {
    // The commands that read the project file report what is wrong with it.
    return std::make_shared<Entry>(file, modified, EmptyTypes(), now);
  }
}

TypeRulesPtr TypeDefaults::For(const ITypeModule* module, std::u16string_view type_name) {
  if (!module) return nullptr;
  std::shared_ptr<Entry> entry = EntryFor(*module);
  if (!entry || entry->Types->empty()) return nullptr;
  auto found = entry->Types->find(std::u16string(type_name));
  return found == entry->Types->end() ? nullptr : found->second;
}

// False means "not known", not "has defaults"; the caller then has to ask For.
bool TypeDefaults::NoneNow(const ITypeModule* module) {
  if (!module) return false;
  if (module->KnownNone()) return true;
  std::shared_ptr<Entry> entry = module->DefaultsSlot();
  if (!entry || !entry->Types->empty()) return false;
  if (!entry->File) {
    module->SetKnownNone();
    return true;
  }
  const std::int64_t now = ProjectFile::NowMilliseconds();
  // With Seen at 1000, a call at 1249 trusts the entry and one at 1250 checks the file's write
  // time. Relaxed order is enough, since Seen guards no other data.
  if (now - entry->Seen.load(std::memory_order_relaxed) > kRecheckMilliseconds) {
    // Seen is left alone here, so later calls also return false until EntryFor puts a new entry in
    // the slot.
    if (!Fresh(*entry)) return false;
    entry->Seen.store(now, std::memory_order_relaxed);
  }
  return true;
}

}  // namespace Wendril::Core
