// What the project file reader needs of later subsystems: the package
// registry, the type rules' checks, the per-user app folders and the
// duration reading of the native `duration` type. Higher layers install an
// implementation at start-up (tests install their own); the base class is the
// behaviour without them: packages and type rules go unchecked, there is no
// per-user configuration folder, and durations are read by the native
// `duration` type once it is registered, by the reader's own rules before.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class ProjectServices {
 public:
  virtual ~ProjectServices() = default;

  // The registry's package names in its order, or null without a registry.
  virtual const std::vector<std::u16string>* PackageNames() const { return nullptr; }

  // `TypeRules::FromOptions` then `TypeRules::ProblemFor`: the problem of a
  // rule map for a built-in type, worded with the label ("types.password"),
  // or none when the rules fit (always none without the type rules).
  virtual std::optional<std::u16string> TypeRulesProblem(std::u16string_view type_name,
                                                         const Value& rules,
                                                         std::u16string_view label) const {
    return std::nullopt;
  }

  // The per-user folder of a kind ("config") for an app, or none.
  virtual std::optional<std::u16string> AppFolder(std::u16string_view app_name,
                                                  std::u16string_view kind) const {
    return std::nullopt;
  }

  // Seconds of a duration text, or none (months or years, not finite, not a
  // duration).
  virtual std::optional<double> TrySeconds(std::u16string_view text) const;

  // The installed services (the base behaviour when none is installed).
  static const ProjectServices& Current();
  // Installs services for the process; pass null to go back to the base.
  // The object must outlive every read.
  static void Install(const ProjectServices* services);

  // `PackageRegistry::Normalise`: trimmed, with "Wendril." in front.
  static std::u16string NormalisePackage(std::u16string_view name);
  // The registry's canonical name of a package, none when unknown; without a
  // registry the normalised name.
  std::optional<std::u16string> CanonicalPackage(std::u16string_view name) const;
  // `PackageRegistry::IsKnown`; true for every name without a registry.
  bool IsKnownPackage(std::u16string_view name) const;
};

}  // namespace Wendril::Core
