// An in-memory file system for tests: files are path -> text, folders are
// what the file paths imply plus any added on their own.
#pragma once

#include <unistd.h>

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Host/IFileSystem.h"

namespace Wendril::Testing {

class FakeFileSystem final : public Core::IFileSystem {
 public:
  // Adding a path again replaces its text and write time but keeps the owner set earlier, because
  // the entry is changed in place.
  void AddFile(const std::u16string& path, std::u16string text, int64_t write_time = 1) {
    File& file = files_[path];
    file.Text = std::move(text);
    file.WriteTime = write_time;
    // Adds every parent folder, from the innermost outwards: "/a/b/c.txt" adds "/a/b" and then
    // "/a". The loop stops at a leading slash, so the root is not added and slash - 1 cannot wrap
    // below zero.
    for (size_t slash = path.rfind(u'/'); slash != std::u16string::npos && slash > 0;
         slash = path.rfind(u'/', slash - 1)) {
      folders_.insert(path.substr(0, slash));
    }
  }
  void AddFolder(const std::u16string& path) { folders_.insert(path); }
  // An unknown path becomes an empty file with write time 0, and its parent folders are not added;
  // call AddFile first where those matter.
  void SetOwner(const std::u16string& path, uint32_t owner) { files_[path].Owner = owner; }
  // Links resolve one step: `path` stands for `target`.
  void AddLink(const std::u16string& path, const std::u16string& target) { links_[path] = target; }
  // Only the file entry goes. Its parent folders stay, and a link to it stays too but no longer
  // resolves.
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
    // The map keeps its paths sorted, so the listing comes out in path order, whatever order the
    // test added them in.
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
  std::optional<uint32_t> FileOwner(const std::u16string& path) const override {
    auto found = files_.find(path);
    if (found == files_.end()) return std::nullopt;
    return found->second.Owner;
  }
  std::optional<std::u16string> RealPath(const std::u16string& path) const override {
    auto link = links_.find(path);
    // Only the whole path is looked up as a link, so a link on a parent folder has no effect on
    // the paths below it. The result must exist as a file or a folder, or there is no real path.
    const std::u16string& real = link == links_.end() ? path : link->second;
    if (files_.count(real) == 0 && folders_.count(real) == 0) return std::nullopt;
    return real;
  }
  // Writes replace the file and make its folders; a file system marked read-only refuses.
  void WriteText(const std::u16string& path, std::u16string_view text) const override {
    if (read_only_) throw std::runtime_error("Could not open the file: Read-only file system");
    // The interface declares WriteText const, yet a write has to change the maps. The cast is
    // valid only while the object itself was not declared const.
    auto* self = const_cast<FakeFileSystem*>(this);
    // Each rewrite raises the write time by one, even when the text is the same, so a file added
    // at 1 reads 2 after one write. A new file starts at 1.
    self->AddFile(path, std::u16string(text),
                  files_.count(path) ? files_.at(path).WriteTime + 1 : 1);
  }
  void SetReadOnly(bool read_only) { read_only_ = read_only; }

 private:
  struct File {
    std::u16string Text;
    int64_t WriteTime = 0;
    // Files belong to the running user unless a test says otherwise.
    uint32_t Owner = static_cast<uint32_t>(::geteuid());
  };
  static bool IsChild(const std::u16string& folder, const std::u16string& path) {
    // True for direct children only: for "/a" it takes "/a/b" but not "/a/b/c" or "/ab". The
    // folder must come without a trailing slash. The size test comes first because it keeps the
    // index into path in range.
    return path.size() > folder.size() + 1 && path.starts_with(folder) &&
           path[folder.size()] == u'/' &&
           path.find(u'/', folder.size() + 1) == std::u16string::npos;
  }
  std::map<std::u16string, File> files_;
  std::set<std::u16string> folders_;
  bool read_only_ = false;
  std::map<std::u16string, std::u16string> links_;
};

}  // namespace Wendril::Testing
