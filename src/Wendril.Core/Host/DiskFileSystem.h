// The real file system behind IFileSystem: paths are UTF-16 inside and UTF-8
// on the disk. The default of HostServices::Files().
#pragma once

#include "Wendril.Core/Host/IFileSystem.h"

namespace Wendril::Core {

class DiskFileSystem final : public IFileSystem {
 public:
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
};

}  // namespace Wendril::Core
