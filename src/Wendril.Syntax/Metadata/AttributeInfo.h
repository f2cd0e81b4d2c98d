// One attribute of an element, or one named argument of a page directive, as
// its package describes it. Built at registration, read-only afterwards.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Syntax/Metadata/AttributeKind.h"
#include "Wendril.Syntax/Metadata/Deprecation.h"

namespace Wendril::Syntax {

class Signature;

// Which types a type declaration's option suits.
enum class TypeKinds : uint8_t { Any = 0, Records = 1, Refinements = 2 };

class AttributeInfo {
 public:
  // Fails (std::invalid_argument naming `options`) for an Enum attribute given
  // options: its words come from its Type.
  AttributeInfo(std::u16string name, AttributeKind kind, std::u16string description,
                bool required = false, std::vector<std::u16string> options = {});

  std::u16string Name;
  std::u16string Description;
  std::optional<std::u16string> Type;
  std::optional<std::u16string> ValueHint;
  std::shared_ptr<const Signature> Callback;
  std::optional<Deprecation> Deprecated;
  AttributeKind Kind;
  TypeKinds AppliesTo = TypeKinds::Any;
  bool Required = false;
  bool NeedsRecord = false;
  bool FromContent = false;
  bool Literal = false;
  bool WrittenBare = false;
  bool NameList = false;

  // The words of an Enum's Type, a list-of-words Type, or the listed options.
  std::vector<std::u16string> Options() const;
  const std::vector<std::u16string>& ListedOptions() const { return options_; }
  std::optional<std::vector<std::u16string>> ListWords() const;
  bool IsNameList() const { return NameList || Kind == AttributeKind::Functions; }

  // The kind rules the metadata owns: an Enum value is one of its words
  // (any value when it has none), a Bool value reads as a flag; a value with
  // "{" is a template worked out at run time and passes both.
  bool Admits(std::u16string_view value) const;
  // Whether a value is read as a template: always for TemplateText, and for a
  // String that holds "{" unless the attribute is Literal.
  bool ReadsAsTemplate(std::u16string_view value) const;
  // What the run and the checker say of a NeedsRecord attribute given another value.
  static std::u16string RecordRequired(std::u16string_view attribute);

 private:
  std::vector<std::u16string> options_;
};

}  // namespace Wendril::Syntax
