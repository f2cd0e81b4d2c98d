// An in-memory file system for tests: files are path -> text, folders are
// what the file paths imply plus any added on their own.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "Wendril.Core/Host/IFileSystem.h"

namespace Wendril::Testing {

class FakeFileSystem final : public Core::IFileSystem {
 public:
  void AddFile(const std::u16string& path, std::u16string text, int64_t write_time = 1) {
    files_[path] = {std::move(text), write_time};
    for (size_t slash = path.rfind(u'/'); slash != std::u16string::npos && slash > 0;
         slash = path.rfind(u'/', slash - 1)) {
      folders_.insert(path.substr(0, slash));
    }
  }
  void AddFolder(const std::u16string& path) { folders_.insert(path); }
  void Remove(const std::u16string& path) { files_.erase(path); }

  bool FileExists(const std::u16string& path) const override { return files_.count(path) > 0; }
  bool DirectoryExists(const std::u16string& path) const override {
    return folders_.count(path) > 0;
  }
  std::u16string ReadText(const std::u16string& path) const override {
    auto found = files_.find(path);
    if (found == files_.end())
      throw std::runtime_error("Could not open the file: No such file or directory");
    return found->second.Text;
  }
  std::vector<std::u16string> ListFiles(const std::u16string& folder) const override {
    std::vector<std::u16string> out;
    for (const auto& [path, file] : files_)
      if (IsChild(folder, path)) out.push_back(path);
    return out;
  }
  std::vector<std::u16string> ListDirectories(const std::u16string& folder) const override {
    std::vector<std::u16string> out;
    for (const auto& path : folders_)
      if (IsChild(folder, path)) out.push_back(path);
    return out;
  }
  std::optional<int64_t> WriteTime(const std::u16string& path) const override {
    auto found = files_.find(path);
    if (found == files_.end()) return std::nullopt;
    return found->second.WriteTime;
  }

 private:
  struct File {
    std::u16string Text;
    int64_t WriteTime = 0;
  };
  static bool IsChild(const std::u16string& folder, const std::u16string& path) {
    return path.size() > folder.size() + 1 && path.starts_with(folder) &&
           path[folder.size()] == u'/' &&
           path.find(u'/', folder.size() + 1) == std::u16string::npos;
  }
  std::map<std::u16string, File> files_;
  std::set<std::u16string> folders_;
};

}  // namespace Wendril::Testing
