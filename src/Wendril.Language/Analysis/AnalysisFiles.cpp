/*
 * Answers an analysis' questions about files from two places: the catalogue's package scripts
 * first, then the file system. Exists and Read turn a file system's exceptions into false or no
 * text, while the listings let those from its folder questions through. The listings share Listed,
 * which hands the project four callbacks and leaves the choice of files to it.
 */
#include "Wendril.Language/Analysis/AnalysisFiles.h"

#include <exception>

#include "Wendril.Core/Host/HostServices.h"
#include "Wendril.Core/Host/IFileSystem.h"
#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Language/Catalog/LanguageCatalog.h"

namespace Wendril::Language {

// The file system and the catalogue are referred to, not owned, so both must outlive this object.
AnalysisFiles::AnalysisFiles(const Core::IFileSystem* files,
                             const Catalog::LanguageCatalog& catalog)
    : files_(files ? files : &Core::HostServices::Files()), catalog_(catalog) {}

bool AnalysisFiles::Exists(const std::u16string& path) const {
  if (catalog_.SourceAt(path)) return true;
  try {
    return files_->FileExists(path);
  } catch (const std::exception&) {
    return false;
  }
}

std::optional<std::u16string> AnalysisFiles::Read(const std::u16string& path) const {
  if (const Core::PackageSource* source = catalog_.SourceAt(path)) return source->Text;
  try {
    // FileExists answers for regular files only, so a FIFO or a device is never opened.
    if (!files_->FileExists(path)) return std::nullopt;
    // Asked before the read, so a file known to be too large is never loaded; one of exactly
    // 16,777,216 bytes still passes.
    if (std::optional<uint64_t> size = files_->FileSize(path); size && *size > kMaxBytes) {
      return std::nullopt;
    }
    std::u16string text = files_->ReadText(path);
    // A file system that can't tell the size still never hands on more than the cap.
    if (text.size() > kMaxBytes) return std::nullopt;
    return text;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

namespace {

// Calls one of the project's listings with this file system's four answers.
template <class Listing>
std::vector<std::u16string> Listed(const AnalysisFiles& files, Listing listing) {
  const Core::IFileSystem& system = files.System();
  // The order matters: the first two answers both take a path and give a bool, so the compiler may
  // not notice a swap. Files are asked for through Exists, which counts package scripts as
  // present.
  return listing([&](const std::u16string& p) { return system.DirectoryExists(p); },
                 [&](const std::u16string& p) { return files.Exists(p); },
                 [&](const std::u16string& p) { return system.ListFiles(p); },
                 [&](const std::u16string& p) { return system.ListDirectories(p); });
}

}  // namespace

std::vector<std::u16string> AnalysisFiles::FilesIn(
    const Core::ProjectConfig& project, const std::vector<std::u16string>& entries) const {
  // The four answers follow the entries in the order Listed passes them.
  return Listed(*this,
                [&](const auto&... answers) { return project.FilesIn(entries, answers...); });
}

std::vector<std::u16string> AnalysisFiles::ModelFiles(const Core::ProjectConfig& project) const {
  return Listed(*this, [&](const auto&... answers) { return project.ModelFiles(answers...); });
}

std::vector<std::u16string> AnalysisFiles::NativeFiles(const Core::ProjectConfig& project) const {
  return Listed(*this, [&](const auto&... answers) { return project.NativeFiles(answers...); });
}

}  // namespace Wendril::Language
