// A file system that passes every call on to another and notes what it was
// asked and what it answered: the texts read (as hashes), the existence
// probes, the listings (as hashes) and the word searches. The check cache
// keeps these notes to tell later whether a stored result still holds.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Wendril.Core/Host/IFileSystem.h"

namespace Wendril::Check {

// A map that keeps each key where it was first recorded; a later record of
// the same key replaces its value. Keys compare ordinally.
template <typename V>
class RecordTable {
 public:
  void Set(const std::u16string& key, V value) {
    auto [it, added] = index_.emplace(key, entries_.size());
    if (added) {
      entries_.emplace_back(key, std::move(value));
    } else {
      entries_[it->second].second = std::move(value);
    }
  }
  V* Find(const std::u16string& key) {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }
  const std::vector<std::pair<std::u16string, V>>& Entries() const { return entries_; }
  bool operator==(const RecordTable& other) const { return entries_ == other.entries_; }

 private:
  std::vector<std::pair<std::u16string, V>> entries_;
  std::unordered_map<std::u16string, size_t> index_;
};

// What one analysis looked at.
struct Recording {
  // Path to the hash of the text it got; none when it got no text.
  RecordTable<std::optional<std::u16string>> Reads;
  // "f" or "d" followed by the path, to the answer.
  RecordTable<bool> Exists;
  // "f|" folder "|" pattern, or "d|" folder, to the listing hash.
  RecordTable<std::u16string> Lists;
  // Path to word to whether the word was found.
  RecordTable<RecordTable<bool>> Scans;
};

class RecordingFileSystem final : public Core::IFileSystem {
 public:
  // The pattern of listings: the host file system lists every file.
  static constexpr std::u16string_view kPattern = u"*";

  // No inner file system: the disk.
  explicit RecordingFileSystem(const Core::IFileSystem* inner = nullptr);

  bool FileExists(const std::u16string& path) const override;
  bool DirectoryExists(const std::u16string& path) const override;
  std::u16string ReadText(const std::u16string& path) const override;
  std::vector<std::u16string> ListFiles(const std::u16string& folder) const override;
  std::vector<std::u16string> ListDirectories(const std::u16string& folder) const override;
  std::optional<int64_t> WriteTime(const std::u16string& path) const override;
  std::optional<uint32_t> FileOwner(const std::u16string& path) const override;
  std::optional<std::u16string> RealPath(const std::u16string& path) const override;
  std::optional<uint64_t> FileSize(const std::u16string& path) const override;
  void WriteText(const std::u16string& path, std::u16string_view text) const override;
  std::u16string ReadToScan(const std::u16string& path, std::u16string_view word) const override;
  void Scanned(const std::u16string& path, std::u16string_view word, bool found) const override;
  void Used(const std::u16string& path, std::optional<std::u16string_view> text) const override;

  // The names sorted ordinally, joined with line feeds, hashed.
  static std::u16string ListHash(std::vector<std::u16string> names);
  // The folders of a listing without the cache's own ".wendril" folder.
  static std::vector<std::u16string> WithoutCacheFolder(std::vector<std::u16string> folders);

  Recording& Notes() const { return notes_; }

 private:
  const Core::IFileSystem& inner_;
  // The notes are what this file system is for; recording is not a change of
  // the files it answers for.
  mutable Recording notes_;
};

}  // namespace Wendril::Check
