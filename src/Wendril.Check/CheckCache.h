// One project's stored check results, kept in .wendril/cache/check.json. A
// stored result is reused while the file's text, the project's settings and
// everything the analysis read, probed, listed or searched are unchanged.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Wendril.Check/RecordingFileSystem.h"
#include "Wendril.Syntax/Text/Diagnostic.h"

namespace Wendril::Check {

class CheckCache {
 public:
  struct Entry {
    std::u16string SourceHash;
    std::optional<std::u16string> SettingsHash;
    Recording Notes;
    std::vector<Syntax::Diagnostic> Diagnostics;
  };
  using Analysis = std::function<std::vector<Syntax::Diagnostic>(const Core::IFileSystem& files)>;

  // No file system: the disk.
  explicit CheckCache(const Core::IFileSystem* files = nullptr);

  std::vector<Syntax::Diagnostic> Check(const std::u16string& path, std::u16string_view text,
                                        const std::optional<std::u16string>& settings_hash,
                                        const Analysis& analyse);
  int32_t Reused() const { return reused_; }
  // Forgets the texts and hashes read while checking, so the next check sees
  // the files as they are now.
  void Refresh();

  // An unreadable, malformed or foreign file gives an empty cache.
  static CheckCache Load(const std::u16string& project_folder,
                         const Core::IFileSystem* files = nullptr);
  // A failure to write leaves the file as it was.
  void Save(const std::u16string& project_folder) const;
  static std::u16string PathFor(std::u16string_view project_folder);
  static std::u16string CurrentBuild();

  const std::map<std::u16string, Entry>& Files() const { return files_; }

 private:
  bool Unchanged(const Recording& notes);
  const std::optional<std::u16string>& Text(const std::u16string& path);
  std::string Serialise() const;

  const Core::IFileSystem* files_system_;
  std::map<std::u16string, Entry> files_;
  std::unordered_map<std::u16string, std::optional<std::u16string>> hashes_;
  std::unordered_map<std::u16string, std::optional<std::u16string>> texts_;
  int32_t reused_ = 0;
  // Whether the file on disk already holds every entry: then saving would
  // write the same text again.
  bool saved_ = false;
};

}  // namespace Wendril::Check
