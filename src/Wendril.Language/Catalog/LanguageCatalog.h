// The one description of the language's vocabulary that the checker and the
// editor features read: elements, commands, methods by receiver, value
// fields, built-in variables, packages with their requirements and shipped
// sources, retired and planned items. Built from a package registry; the
// process-wide `Default` is built once and shared read-only by every thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Interpreter/PackageSource.h"
#include "Wendril.Core/Runtime/Values/TextHash.h"
#include "Wendril.Syntax/Metadata/CallableInfo.h"
#include "Wendril.Syntax/Metadata/ElementInfo.h"
#include "Wendril.Syntax/Metadata/RetiredInfo.h"
#include "Wendril.Syntax/Metadata/WType.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Core {
class PackageRegistry;
}

namespace Wendril::Language::Catalog {

// A field read with a dot on a value of a receiver type (`$date.year`).
struct ValueFieldInfo {
  std::u16string ReceiverType;
  std::u16string Name;
  std::u16string Type = u"any";
  std::u16string Description;
  std::optional<std::u16string> Package;
};

// A built-in variable: its type text and description.
struct VariableInfo {
  std::u16string Name;
  std::u16string Type = u"any";
  std::u16string Description;
};

class LanguageCatalog {
 public:
  template <typename T>
  using AnyCase = std::unordered_map<std::u16string, T, Syntax::TextCase::IgnoringCaseHash,
                                     Syntax::TextCase::IgnoringCaseEqual>;
  // Keyed exactly, looked up by a view without building a string.
  struct ExactHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view text) const noexcept { return Core::TextHash(text); }
  };
  template <typename T>
  using Exact = std::unordered_map<std::u16string, T, ExactHash, std::equal_to<>>;
  using FieldTable = std::vector<const ValueFieldInfo*>;

  explicit LanguageCatalog(Core::PackageRegistry& registry);
  LanguageCatalog();
  LanguageCatalog(const LanguageCatalog&) = delete;
  LanguageCatalog& operator=(const LanguageCatalog&) = delete;

  // Made on first use over the shared registry; every caller gets the same one.
  static const LanguageCatalog& Default();

  // Different for every catalogue made in this process, even one made where a
  // freed one stood: what is worked out with a catalogue is kept under it.
  uint64_t Identity() const { return identity_; }

  const Syntax::ElementInfo* GetElement(std::optional<std::u16string_view> name) const;
  bool IsNameList(std::u16string_view element, std::u16string_view attribute) const;
  const Syntax::RetiredInfo* GetRetiredElement(std::optional<std::u16string_view> name) const;
  const Syntax::RetiredInfo* GetRetiredAttribute(std::optional<std::u16string_view> name) const;
  // A renamed attribute of that element first.
  std::optional<Syntax::RetiredInfo> GetRetiredAttribute(const Syntax::ElementInfo* element,
                                                         std::u16string_view name) const;
  const Syntax::CallableInfo* GetCommand(std::optional<std::u16string_view> name) const;
  const Syntax::RetiredInfo* GetRetiredCommand(std::optional<std::u16string_view> name) const;
  std::vector<const Syntax::CallableInfo*> GetMethods(std::u16string_view name,
                                                      std::optional<std::u16string_view> receiver,
                                                      const Syntax::ReceiverFacts* facts) const;
  std::vector<const Syntax::CallableInfo*> MethodsFor(std::optional<std::u16string_view> receiver,
                                                      const Syntax::ReceiverFacts* facts) const;
  int32_t MethodRank(const Syntax::CallableInfo& method,
                     std::optional<std::u16string_view> receiver,
                     const Syntax::ReceiverFacts* facts) const;
  const std::vector<std::u16string>& MethodReceivers() const { return method_receivers_; }
  std::vector<std::u16string> MemberTypes() const;
  const Syntax::RetiredInfo* GetRetiredMethod(std::u16string_view name) const;

  const std::vector<ValueFieldInfo>& FieldsOfVariable(
      std::optional<std::u16string_view> name) const;
  const std::u16string* PackageOfVariable(std::optional<std::u16string_view> name) const;
  const FieldTable& FieldsOf(std::optional<std::u16string_view> type) const;
  const ValueFieldInfo* GetField(std::optional<std::u16string_view> type,
                                 std::optional<std::u16string_view> field) const;
  std::vector<const ValueFieldInfo*> Fields() const;

  std::optional<std::u16string> FindPackage(std::optional<std::u16string_view> name) const;
  std::vector<std::u16string> WithRequired(std::u16string_view package) const;
  std::vector<const Core::PackageSource*> SourcesOf(std::u16string_view package) const;
  const Core::PackageSource* SourceAt(std::optional<std::u16string_view> path) const;

  // Read-only views for completion and the docs.
  const std::vector<const Syntax::ElementInfo*>& Elements() const { return element_list_; }
  const std::vector<std::unique_ptr<Syntax::CallableInfo>>& Commands() const { return commands_; }
  const std::vector<std::unique_ptr<Syntax::CallableInfo>>& Methods() const { return methods_; }
  const std::vector<VariableInfo>& Variables() const { return variables_; }
  const std::vector<std::pair<std::u16string, std::u16string>>& Packages() const {
    return package_list_;
  }

 private:
  void AddPackage(const std::u16string& name, const std::u16string& description,
                  const std::vector<std::u16string>& requires_packages,
                  const std::vector<Core::PackageSource>& sources);
  void AddElement(const Syntax::ElementInfo* element);
  void AddCommand(std::unique_ptr<Syntax::CallableInfo> command);
  void AddMethod(std::unique_ptr<Syntax::CallableInfo> method);
  void AddField(ValueFieldInfo field);
  void AddVariable(VariableInfo variable, const std::u16string& package,
                   std::vector<ValueFieldInfo> fields);
  void AddRetired();
  void AddPlanned();
  void AddPlannedCommand(std::u16string name, std::u16string_view parameters,
                         std::u16string description, std::u16string result);
  void AddPlannedMethod(std::u16string receiver, std::u16string name,
                        std::u16string_view parameters, std::u16string description,
                        std::u16string result);
  void AddVariables();
  void SetPackage(const std::u16string& name, const std::u16string& description);

  const uint64_t identity_;
  // Elements the catalogue itself describes (planned ones).
  std::vector<std::unique_ptr<Syntax::ElementInfo>> own_elements_;
  std::vector<const Syntax::ElementInfo*> element_list_;
  AnyCase<const Syntax::ElementInfo*> elements_;
  Exact<const Syntax::ElementInfo*> elements_exact_;
  AnyCase<Syntax::RetiredInfo> retired_elements_;
  AnyCase<Syntax::RetiredInfo> retired_attributes_;
  std::vector<std::unique_ptr<Syntax::CallableInfo>> commands_;
  AnyCase<const Syntax::CallableInfo*> command_index_;
  AnyCase<Syntax::RetiredInfo> retired_commands_;
  std::vector<std::unique_ptr<Syntax::CallableInfo>> methods_;
  std::unordered_set<std::u16string> method_keys_;
  std::vector<std::u16string> method_receivers_;
  std::unordered_set<std::u16string> method_receiver_set_;
  std::vector<std::unique_ptr<ValueFieldInfo>> field_store_;
  std::vector<std::u16string> field_types_;
  Exact<FieldTable> fields_by_type_;
  Exact<Exact<const ValueFieldInfo*>> field_index_;
  std::vector<VariableInfo> variables_;
  std::unordered_map<std::u16string, std::size_t> variable_index_;
  Exact<std::vector<ValueFieldInfo>> variable_fields_;
  Exact<std::u16string> variable_packages_;
  std::vector<std::pair<std::u16string, std::u16string>> package_list_;
  AnyCase<std::size_t> packages_;
  AnyCase<std::vector<std::u16string>> package_requires_;
  std::vector<Core::PackageSource> sources_;
};

}  // namespace Wendril::Language::Catalog
