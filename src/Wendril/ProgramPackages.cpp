/*
 * Builds the list of package names and factory functions on the first call and returns the same
 * vector afterwards. ScriptRunner::Run passes its address to the package registry, which works
 * because the vector is static and is not changed once built.
 */
#include "Wendril/ProgramPackages.h"

#include "Wendril.Auth/AuthPackage.h"
#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Data/DataPackage.h"
#include "Wendril.Data/Database.h"
#include "Wendril.Data/Migrations/MigrationElements.h"
#include "Wendril.Data/Migrations/Migrator.h"
#include "Wendril.Http/HttpPackage.h"
#include "Wendril.Test/TestPackage.h"
#include "Wendril.Web/Package/WebPackage.h"

namespace Wendril::ProgramPackages {

const std::vector<Core::PackageRegistry::Entry>& All() {
  static const std::vector<Core::PackageRegistry::Entry> kPackages = [] {
    std::vector<Core::PackageRegistry::Entry> packages = Core::CorePackage::Factories();
    packages.push_back({u"Wendril.Http", &Http::HttpPackage::Make});
    // Building the list also sets these two hooks of the data library, so they are in place when
    // All() first returns.
    Data::DataPackage::SetMigrationElements(&Data::MigrationElements::Register);
    Data::Database::SetTestBuilder(&Data::Migrator::BuildTest);
    packages.push_back({u"Wendril.Data", &Data::DataPackage::Make});
    packages.push_back({u"Wendril.Test", &Testing::TestPackage::Make});
    packages.push_back({u"Wendril.Web", &Web::WebPackage::Make});
    packages.push_back({u"Wendril.Auth", &Auth::AuthPackage::Make});
    return packages;
  }();
  return kPackages;
}

}  // namespace Wendril::ProgramPackages
