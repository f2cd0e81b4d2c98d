/*
 * Reads, lists and writes real files for callers that keep paths and text in UTF-16, converting to
 * UTF-8 on the way to the disk and back on the way out. Nothing is kept between calls, so each
 * answer is the state of the disk at that moment. Questions about a single path answer false or
 * none on failure, while listing a folder and reading or writing text throw.
 */
#include "Wendril.Core/Host/DiskFileSystem.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include <sys/stat.h>

#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

namespace fs = std::filesystem;

fs::path ToPath(const std::u16string& path) { return fs::path(Syntax::Utf8::Encode(path)); }

std::u16string FromPath(const fs::path& path) { return Syntax::Utf8::Decode(path.string()); }

std::vector<std::u16string> List(const std::u16string& folder, bool folders) {
  std::vector<std::u16string> out;
  std::error_code ec;
  fs::directory_iterator it(ToPath(folder), ec);
  // filesystem_error derives from std::runtime_error, so this keeps the promise IFileSystem makes
  // for folders that can't be listed.
  if (ec) throw fs::filesystem_error("can't list the folder", ec);
  for (const fs::directory_entry& entry : it) {
    // Both questions follow symlinks, so a link to a folder is listed as a folder. An entry that
    // can't be examined answers false to both and is left out instead of ending the listing.
    std::error_code type_ec;
    bool is_folder = entry.is_directory(type_ec);
    bool is_file = entry.is_regular_file(type_ec);
    if (folders ? is_folder : is_file) out.push_back(FromPath(entry.path()));
  }
  return out;
}

}  // namespace

bool DiskFileSystem::FileExists(const std::u16string& path) const {
  std::error_code ec;
  return fs::is_regular_file(ToPath(path), ec);
}

bool DiskFileSystem::DirectoryExists(const std::u16string& path) const {
  std::error_code ec;
  return fs::is_directory(ToPath(path), ec);
}

std::u16string DiskFileSystem::ReadText(const std::u16string& path) const {
  std::ifstream in(ToPath(path), std::ios::binary);
  if (!in)
    throw std::runtime_error(std::string("Could not open the file: ") + std::strerror(errno));
  std::ostringstream bytes;
  // An empty file inserts no characters, which sets the fail bit on bytes and not on in, so it
  // still comes back as empty text.
  bytes << in.rdbuf();
  if (in.bad()) throw std::runtime_error("Could not read the file.");
  return Syntax::Utf8::Decode(bytes.str());
}

std::vector<std::u16string> DiskFileSystem::ListFiles(const std::u16string& folder) const {
  return List(folder, false);
}

std::vector<std::u16string> DiskFileSystem::ListDirectories(const std::u16string& folder) const {
  return List(folder, true);
}

std::optional<int64_t> DiskFileSystem::WriteTime(const std::u16string& path) const {
  std::error_code error;
  const auto time = fs::last_write_time(ToPath(path), error);
  if (error) return std::nullopt;
  // These are raw ticks of the library's file clock, useful for comparing with each other but not
  // with IClock's nanoseconds.
  return static_cast<int64_t>(time.time_since_epoch().count());
}

std::optional<uint64_t> DiskFileSystem::FileSize(const std::u16string& path) const {
  struct stat info;
  // stat follows symlinks, so a link reports its target's size; a folder or a device gives none.
  if (::stat(Syntax::Utf8::Encode(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return std::nullopt;
  return static_cast<uint64_t>(info.st_size);
}

std::optional<uint32_t> DiskFileSystem::FileOwner(const std::u16string& path) const {
  struct stat info;
  if (::stat(Syntax::Utf8::Encode(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return std::nullopt;
  return static_cast<uint32_t>(info.st_uid);
}

std::optional<std::u16string> DiskFileSystem::RealPath(const std::u16string& path) const {
  std::error_code error;
  // canonical needs the whole path to exist, so a missing file ends up as none.
  fs::path real = fs::canonical(ToPath(path), error);
  if (error) return std::nullopt;
  return FromPath(real);
}

// The default for file systems that don't override WriteText.
void IFileSystem::WriteText(const std::u16string&, std::u16string_view) const {
  throw std::runtime_error("This file system can't write files.");
}

void DiskFileSystem::WriteText(const std::u16string& path, std::u16string_view text) const {
  const fs::path file = ToPath(path);
  std::error_code ec;
  // A bare file name has no parent, so there is no folder to make. Folders that exist already are
  // not an error.
  if (file.has_parent_path()) {
    fs::create_directories(file.parent_path(), ec);
    if (ec) throw std::runtime_error("Could not make the folder: " + ec.message());
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) {
    throw std::runtime_error(std::string("Could not open the file: ") + std::strerror(errno));
  }
  const std::string bytes = Syntax::Utf8::Encode(text);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so the check comes after it: a full disk may show up
  // only here.
  out.close();
  if (!out) throw std::runtime_error("Could not write the file.");
}

}  // namespace Wendril::Core
