// The process-wide table of native (text-backed) types: a plain description
// of each (NativeTypeInfo) with the operators it declares, filled by the
// native-type registry through an initialiser hook on first use. Readers that
// cache answers derived from it store Version() with them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Wendril::Syntax {

struct NativeOperatorInfo {
  std::u16string Op;
  // Absent for a prefix operator.
  std::optional<std::u16string> Left;
  std::optional<std::u16string> Right;
  std::u16string Result;
  std::u16string Description;
  std::u16string DeclaredBy;

  // "ip in cidr", or the operator and its operand for a prefix operator.
  std::u16string Display() const;
};

// A member a native type declares, as the editor shows it: a property or method of a value
// (receiver the type's name) or a method of a list of values (receiver "semver[]").
struct NativeMemberInfo {
  std::u16string Name;
  bool Property = false;
  // The parameter text; empty for a property and for a method without parameters.
  std::u16string Parameters;
  std::u16string Result;
  std::u16string Summary;
};

// A named filter of a list of a type's values, offered to ->only() and ->without().
struct NativeListFilterInfo {
  std::u16string Name;
  std::u16string Summary;
};

struct NativeTypeInfo {
  std::u16string Name;
  std::u16string Description;
  std::u16string Example;
  // Compared ignoring case; the default set unless the type gives its own.
  std::vector<std::u16string> StringMethods = DefaultStringMethods();
  std::optional<std::u16string> Package;
  std::u16string RawText = u"word";
  std::vector<std::u16string> Options;
  std::optional<std::u16string> JsonFormat;
  std::optional<std::u16string> Article;
  std::vector<NativeOperatorInfo> Operators;
  std::u16string Equality = u"text";
  std::u16string Ordering = u"none";
  std::u16string Iteration;
  std::optional<std::u16string> Falsy;
  std::vector<std::u16string> Completions;
  // Declaration order.
  std::vector<NativeMemberInfo> Members;
  std::vector<NativeMemberInfo> ListMembers;
  std::vector<NativeListFilterInfo> ListFilters;
  bool TakesBareWords = true;
  bool IgnoresCase = false;
  bool HasLiteralForm = false;
  bool Secret = false;

  bool HasStringMethod(std::u16string_view method) const;
  // "an email", "a url", "a uuid", "an ip".
  std::u16string WithArticle() const;
  static std::vector<std::u16string> DefaultStringMethods();
};

using NativeTypePtr = std::shared_ptr<const NativeTypeInfo>;

struct NativeTypes {
  // Called once before the table answers its first question; it registers
  // every native type. Installed by the native-type registry at start-up.
  using Initializer = void (*)();
  static void SetInitializer(Initializer initializer);
  // Tells, before the initialiser has run, whether a type it registers is found under a name
  // (exactly, or ignoring case for a type that ignores case), so that telling a type's name from
  // a word doesn't describe every type. Installed beside the initialiser.
  using NameCheck = bool (*)(std::u16string_view name);
  static void SetNameCheck(NameCheck check);
  // Whether `Find` finds the name; the initialiser doesn't run for it when a name check is
  // installed.
  static bool Has(std::u16string_view name);

  // Fails (std::invalid_argument / std::logic_error) on a bad name or on a
  // name another package already registered; the table is then unchanged.
  static void Register(NativeTypeInfo info);
  static NativeTypePtr Get(std::optional<std::u16string_view> name);
  // Exact, else the first type that ignores case and matches ignoring case.
  static NativeTypePtr Find(std::optional<std::u16string_view> name);
  static std::vector<NativeTypePtr> All();
  static std::vector<std::u16string> Names();
  static std::optional<NativeOperatorInfo> Operator(std::u16string_view op,
                                                    std::optional<std::u16string_view> left,
                                                    std::optional<std::u16string_view> right);
  static std::vector<NativeOperatorInfo> OperatorsFor(std::u16string_view op,
                                                      std::u16string_view type);
  // 0 before the first registration, one more after each.
  static int32_t Version();

  // Tests only: empties the table (the version still moves on).
  static void ResetForTests();
};

}  // namespace Wendril::Syntax
