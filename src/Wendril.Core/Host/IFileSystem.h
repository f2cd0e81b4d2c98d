// The files the process reads, as one small interface: the disk in the
// program (DiskFileSystem), an in-memory fake in tests. Reached through
// HostServices::Files(), so no library opens a file by itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Wendril::Core {

class IFileSystem {
 public:
  virtual ~IFileSystem() = default;

  virtual bool FileExists(const std::u16string& path) const = 0;
  virtual bool DirectoryExists(const std::u16string& path) const = 0;
  // The file's bytes read as UTF-8. Throws std::runtime_error when the file
  // can't be opened or read.
  virtual std::u16string ReadText(const std::u16string& path) const = 0;
  // Full paths of the regular files, or of the folders, in a folder. Throws
  // std::runtime_error when the folder can't be listed.
  virtual std::vector<std::u16string> ListFiles(const std::u16string& folder) const = 0;
  virtual std::vector<std::u16string> ListDirectories(const std::u16string& folder) const = 0;
  // The last-write time in the file system's own ticks, or none when the
  // file is gone.
  virtual std::optional<int64_t> WriteTime(const std::u16string& path) const = 0;
  // The user id that owns a regular file, or none when there is no such file.
  virtual std::optional<uint32_t> FileOwner(const std::u16string& path) const = 0;
  // The full path with every symlink resolved, or none when it doesn't exist.
  virtual std::optional<std::u16string> RealPath(const std::u16string& path) const = 0;
  // The size in bytes of a regular file, or none when there is no such file or the file system
  // can't tell (readers that must not read a huge file then read it whole).
  virtual std::optional<uint64_t> FileSize(const std::u16string& path) const {
    (void)path;
    return std::nullopt;
  }
  // Writes the text as UTF-8 without a byte-order mark, replacing the file and making the
  // folders it needs. Throws std::runtime_error when it can't; a file system that can't write
  // refuses every write.
  virtual void WriteText(const std::u16string& path, std::u16string_view text) const;

  // A reader that only searches a file for a word reads it with ReadToScan, reports the
  // outcome with Scanned (found: the word occurs, case ignored) and, when it goes on to use
  // the text, reports Used. A recording file system then remembers the search's answer rather
  // than the text; the others read as ReadText does and record nothing.
  virtual std::u16string ReadToScan(const std::u16string& path, std::u16string_view word) const {
    (void)word;
    return ReadText(path);
  }
  virtual void Scanned(const std::u16string& path, std::u16string_view word, bool found) const {
    (void)path, (void)word, (void)found;
  }
  virtual void Used(const std::u16string& path, std::optional<std::u16string_view> text) const {
    (void)path, (void)text;
  }
};

}  // namespace Wendril::Core
