// How an analysis reads the project: through an IFileSystem (the disk, or an
// in-memory fake in tests), regular files only and none past a size cap, so
// that an import naming a FIFO, a device or a huge file never hangs an
// editor. The scripts packages ship are read from the catalogue.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Wendril::Core {
class IFileSystem;
class ProjectConfig;
}  // namespace Wendril::Core

namespace Wendril::Language {

namespace Catalog {
class LanguageCatalog;
}

class AnalysisFiles {
 public:
  // A script ten times the largest one seen in real projects; anything larger is not a
  // script a person wrote, and reading it would stall the editor that asked.
  static constexpr uint64_t kMaxBytes = 16u << 20;

  // A null file system is the process's own (the disk).
  AnalysisFiles(const Core::IFileSystem* files, const Catalog::LanguageCatalog& catalog);

  const Core::IFileSystem& System() const { return *files_; }
  bool Exists(const std::u16string& path) const;
  // The text, or none when the path is not a readable regular file within the cap.
  std::optional<std::u16string> Read(const std::u16string& path) const;

  // The project's files of one kind, listed through this file system rather than the disk,
  // so an editor's or a test's files are the ones seen. Throws as the project's own listing
  // does when a folder can't be listed.
  std::vector<std::u16string> FilesIn(const Core::ProjectConfig& project,
                                      const std::vector<std::u16string>& entries) const;
  std::vector<std::u16string> ModelFiles(const Core::ProjectConfig& project) const;
  std::vector<std::u16string> NativeFiles(const Core::ProjectConfig& project) const;

 private:
  const Core::IFileSystem* files_;
  const Catalog::LanguageCatalog& catalog_;
};

}  // namespace Wendril::Language
