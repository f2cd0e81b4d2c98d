// What the type declaration tests share: the analyzer fixture with the core
// and data packages installed (models are the data package's elements).
#pragma once

#include <vector>

#include "Wendril.Core/Runtime/Natives/NativeTypeRegistry.h"
#include "Wendril.Data/DataPackage.h"
#include "Wendril.Language/Analysis/AnalysisFixture.h"

namespace Wendril::Language::Testing {

class TypesTest : public AnalysisTest {
 protected:
  static void SetUpTestSuite() {
    static const std::vector<Core::PackageRegistry::Entry> packages = [] {
      std::vector<Core::PackageRegistry::Entry> entries = Core::CorePackage::Factories();
      entries.push_back({u"Wendril.Data", &Data::DataPackage::Make});
      return entries;
    }();
    Core::PackageRegistry::InstallFactories(&packages);
    // As the program does at start: the native types' table answers from the first question,
    // also in a test run alone.
    Core::NativeTypeRegistry::Install();
  }
};

}  // namespace Wendril::Language::Testing
