/*
 * Answers every call from an inner file system and notes the answers that a stored result may
 * depend on. Existence probes, text reads and listings are noted as they happen, while Scanned and
 * Used note what the caller reports. Write times, owners, real paths, sizes, writes and ReadToScan
 * pass through without a note. All notes gather in one Recording, where a later answer for a key
 * replaces the earlier one.
 */
#include "Wendril.Check/RecordingFileSystem.h"

#include <algorithm>
#include <stdexcept>

#include "Wendril.Core/Host/HostServices.h"
#include "Wendril.Core/Runtime/Interpreter/SourceFingerprint.h"

namespace Wendril::Check {

using Core::SourceFingerprint;

namespace {

// Splits at either kind of slash, so a folder is recognised by name whichever separator the
// listing uses.
std::u16string_view LastComponent(std::u16string_view path) {
  size_t slash = path.find_last_of(u"/\\");
  return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

RecordingFileSystem::RecordingFileSystem(const Core::IFileSystem* inner)
    : inner_(inner ? *inner : Core::HostServices::Files()) {}

bool RecordingFileSystem::FileExists(const std::u16string& path) const {
  bool answer = inner_.FileExists(path);
  // The prefix keeps the two questions about one path apart: "fx" asks for a file x, "dx" for a
  // folder x.
  notes_.Exists.Set(u"f" + path, answer);
  return answer;
}

bool RecordingFileSystem::DirectoryExists(const std::u16string& path) const {
  bool answer = inner_.DirectoryExists(path);
  notes_.Exists.Set(u"d" + path, answer);
  return answer;
}

std::u16string RecordingFileSystem::ReadText(const std::u16string& path) const {
  try {
    std::u16string text = inner_.ReadText(path);
    // Hashes the very text that is returned, so the note cannot differ from what the caller saw.
    notes_.Reads.Set(path, SourceFingerprint::Hash(text));
    return text;
  } catch (const std::exception&) {
    // No text is an answer too: the file appearing later changes it.
    notes_.Reads.Set(path, std::nullopt);
    throw;
  }
}

std::vector<std::u16string> RecordingFileSystem::ListFiles(const std::u16string& folder) const {
  std::vector<std::u16string> names = inner_.ListFiles(folder);
  notes_.Lists.Set(u"f|" + folder + u"|" + std::u16string(kPattern), ListHash(names));
  return names;
}

std::vector<std::u16string> RecordingFileSystem::ListDirectories(
    const std::u16string& folder) const {
  std::vector<std::u16string> names = inner_.ListDirectories(folder);
  // The caller gets the full listing; only the hash leaves out ".wendril". Otherwise the creation
  // of that folder would change the noted listing of its parent.
  notes_.Lists.Set(u"d|" + folder, ListHash(WithoutCacheFolder(names)));
  return names;
}

std::optional<int64_t> RecordingFileSystem::WriteTime(const std::u16string& path) const {
  return inner_.WriteTime(path);
}

std::optional<uint32_t> RecordingFileSystem::FileOwner(const std::u16string& path) const {
  return inner_.FileOwner(path);
}

std::optional<std::u16string> RecordingFileSystem::RealPath(const std::u16string& path) const {
  return inner_.RealPath(path);
}

std::optional<uint64_t> RecordingFileSystem::FileSize(const std::u16string& path) const {
  return inner_.FileSize(path);
}

void RecordingFileSystem::WriteText(const std::u16string& path, std::u16string_view text) const {
  inner_.WriteText(path, text);
}

std::u16string RecordingFileSystem::ReadToScan(const std::u16string& path,
                                               std::u16string_view word) const {
  return inner_.ReadToScan(path, word);
}

void RecordingFileSystem::Scanned(const std::u16string& path, std::u16string_view word,
                                  bool found) const {
  if (path.empty()) return;
  RecordTable<bool>* words = notes_.Scans.Find(path);
  if (!words) {
    // The pointer is fetched again after the insert and used at once, because a later insert may
    // move the entries.
    notes_.Scans.Set(path, {});
    words = notes_.Scans.Find(path);
  }
  words->Set(std::u16string(word), found);
}

void RecordingFileSystem::Used(const std::u16string& path,
                               std::optional<std::u16string_view> text) const {
  if (path.empty()) return;
  // No text is noted the same way as a failed ReadText.
  notes_.Reads.Set(path, text ? std::optional(SourceFingerprint::Hash(*text)) : std::nullopt);
}

std::u16string RecordingFileSystem::ListHash(std::vector<std::u16string> names) {
  // Sorted so that listing order does not matter: b, a and a, b give one hash. The vector is a
  // copy, so the caller's order stays.
  std::sort(names.begin(), names.end());
  std::u16string joined;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) joined += u'\n';
    joined += names[i];
  }
  return SourceFingerprint::Hash(joined);
}

std::vector<std::u16string> RecordingFileSystem::WithoutCacheFolder(
    std::vector<std::u16string> folders) {
  std::erase_if(folders, [](const std::u16string& f) { return LastComponent(f) == u".wendril"; });
  return folders;
}

}  // namespace Wendril::Check
