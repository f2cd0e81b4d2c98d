// A throwaway project folder on disk for the tests that read a project's files, with the data
// package installed so that its scripts can import it.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Data/DataPackage.h"
#include "Wendril.Data/Migrations/MigrationElements.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Data::Fixtures {

// Sets up a disposable project directory under the system temp path and registers the core
// packages together with the data package. Constructing a folder clears and recreates the
// directory, writes a minimal wendril.json and then installs the packages. After that, Write adds
// files below the root and Path gives their locations as UTF-16 text. The package list is a static
// local, so the pointer handed to the registry stays valid after the call and repeated calls pass
// the same list.
inline void InstallDataPackage() {
  static const std::vector<Core::PackageRegistry::Entry> packages = [] {
    std::vector<Core::PackageRegistry::Entry> entries = Core::CorePackage::Factories();
    DataPackage::SetMigrationElements(&MigrationElements::Register);
    entries.push_back({u"Wendril.Data", &DataPackage::Make});
    return entries;
  }();
  Core::PackageRegistry::InstallFactories(&packages);
}

class ProjectFolder {
 public:
  explicit ProjectFolder(const std::string& name)
      : root_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
    // Process ids get reused, so a directory left by an earlier run may hold stale files.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    Write("wendril.json", "{}");
    InstallDataPackage();
  }
  ~ProjectFolder() {
    std::error_code ignored;
    // The error_code overload keeps a failed delete from throwing out of the destructor, which
    // would end the process.
    std::filesystem::remove_all(root_, ignored);
  }
  void Write(const std::string& relative, const std::string& text) const {
    const std::filesystem::path path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  std::u16string Path(const std::string& relative = "") const {
    // Joining an empty path would leave a trailing separator on the root.
    return Syntax::Utf8::Decode((relative.empty() ? root_ : root_ / relative).generic_string());
  }

 private:
  std::filesystem::path root_;
};

}  // namespace Wendril::Data::Fixtures
