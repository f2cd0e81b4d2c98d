// The package every script has without an import: the language's
// statements (let, echo, if, for, fn, try, ...), its commands and its
// variables. The registry makes it once per process.
#pragma once

#include <memory>
#include <vector>

#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"

namespace Wendril::Core {

class CorePackage final : public WendrilPackage {
 public:
  CorePackage();
  static std::unique_ptr<WendrilPackage> Make() { return std::make_unique<CorePackage>(); }
  // The one list of packages this build holds.
  static const std::vector<PackageRegistry::Entry>& Factories();
  // The keys and items a for loop walks in a map, a set, a text or a native
  // value (ranges, numbers and lists are walked in place); false when the
  // source can't be walked.
  static bool ForTurns(const Value& source, bool two, std::vector<Value>& keys,
                       std::vector<Value>& items);
  // The script's current locale: its translator's chosen locale, else the default one.
  static std::u16string CurrentLocale(const CallContext& call);

 protected:
  void Register(PackageBuilder& builder) override;
  bool RulesTested() const override { return true; }

 private:
  static void RegisterElements(PackageBuilder& builder);
  static void RegisterCommands(PackageBuilder& builder);
  static void RegisterVariables(PackageBuilder& builder);
  static void RegisterMethods(PackageBuilder& builder);
  // The native types' methods, registered when the core's methods are first looked up.
  static void RegisterNativeMethods(PackageBuilder& builder);
  static void RegisterI18n(PackageBuilder& builder);
  static void RegisterHumanFormats(PackageBuilder& builder);
  static void RegisterDateMethods(PackageBuilder& builder);
  static void RegisterMoreDateMethods(PackageBuilder& builder);
  // The method families, each in its own file.
  static void RegisterValueMethods(PackageBuilder& builder);
  static void RegisterListMethods(PackageBuilder& builder);
  static void RegisterMoreListMethods(PackageBuilder& builder);
  static void RegisterMapMethods(PackageBuilder& builder);
  static void RegisterNumberMethods(PackageBuilder& builder);
  static void RegisterStringMethods(PackageBuilder& builder);
  static void RegisterTextConversions(PackageBuilder& builder);
  static void RegisterTextPatterns(PackageBuilder& builder);
  static void RegisterTextMethods(PackageBuilder& builder);
  static void RegisterTextDates(PackageBuilder& builder);
  static void RegisterSequenceMethods(PackageBuilder& builder);
  static void RegisterShapeMethods(PackageBuilder& builder);
  static void RegisterSetMethods(PackageBuilder& builder);
  // One-sentence help texts for the methods and fields registered without one.
  static void RegisterHelpTexts(PackageBuilder& builder);
  static void RegisterExamples(PackageBuilder& builder);
  static void RegisterTextExamples(PackageBuilder& builder);
  static void RegisterAgentNotes(PackageBuilder& builder);
  // The script side of the runtime services.
  static void RegisterLogging(PackageBuilder& builder);
  static void RegisterSecrets(PackageBuilder& builder);
  static void RegisterConfig(PackageBuilder& builder);
};

}  // namespace Wendril::Core
