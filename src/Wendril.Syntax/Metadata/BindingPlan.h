// Decides, for one signature, which parameter each written argument of a call
// fills and what is wrong with the call, without evaluating any argument. The
// interpreter's binder and the checker call it with the same inputs, so a call
// the checker accepts binds the same way at run time.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Wendril::Syntax {

class ParameterInfo;

struct BindingSlot {
  std::u16string Name;
  bool Required = false;
  bool Variadic = false;
  std::optional<std::vector<std::u16string>> Values;
  std::optional<std::u16string> RawText;
  bool NamedOnly = false;
  bool PositionalOnly = false;

  bool IsEnum() const { return Values && !Values->empty(); }
  static BindingSlot From(const ParameterInfo& parameter);
  // The slot value a bare word stands for, or nothing.
  std::optional<std::u16string> Match(std::u16string_view word) const;
  bool operator==(const BindingSlot&) const = default;
};

enum class ArgumentForm : uint8_t { Value = 0, Piped = 1, Bare = 2, Named = 3, Late = 4 };

struct ArgumentShape {
  ArgumentForm Form = ArgumentForm::Value;
  std::u16string Name;
  std::optional<std::u16string> Word;
  bool Negated = false;
  bool AfterNamed = false;

  bool IsBare() const { return Word.has_value(); }
  bool operator==(const ArgumentShape&) const = default;
};

enum class BindingRole : uint8_t {
  Value = 0,
  Word = 1,
  Flag = 2,
  Kept = 3,
  Inferred = 4,
  Rest = 5,
  Unclaimed = 6
};

struct ArgumentBinding {
  int32_t Argument = -1;
  int32_t Slot = -1;
  int32_t Position = -1;
  BindingRole Role = BindingRole::Value;
  std::optional<std::u16string> Text;
  bool operator==(const ArgumentBinding&) const = default;
};

enum class BindingProblemKind : uint8_t {
  NotAValue = 0,
  TooMany = 1,
  NamedOnly = 2,
  UnknownName = 3,
  PositionalOnly = 4,
  GivenTwice = 5,
  NoSlotLeft = 6,
  Missing = 7
};

struct BindingProblem {
  BindingProblemKind Kind = BindingProblemKind::Missing;
  int32_t Argument = -1;
  int32_t Slot = -1;
  std::optional<std::u16string> Name;
  int32_t First = -1;
  bool FirstInPlace = false;
  bool AsFlag = false;
  int32_t Count = 0;
  bool operator==(const BindingProblem&) const = default;
};

struct BindingOptions {
  // (argument, slot or -1): whether the bare word there can stand for a value.
  std::function<bool(int32_t, int32_t)> Infers;
  bool KeepWords = false;
  bool AllowExtra = false;
};

class BindingPlan {
 public:
  using Slots = std::vector<BindingSlot>;
  // A signature's slots where its caller keeps them (a signature's own list,
  // or a call's short-lived working memory).
  using SlotSpan = std::span<const BindingSlot>;

  static BindingPlan Make(SlotSpan slots, std::span<const ArgumentShape> shapes,
                          const BindingOptions* options = nullptr);
  static std::vector<int32_t> Order(std::span<const SlotSpan> signatures,
                                    std::span<const ArgumentShape> shapes);
  // The first plan that binds cleanly with its signature's index, else the
  // plan of the first signature tried; nothing and -1 without signatures.
  static std::pair<std::optional<BindingPlan>, int32_t> Choose(
      std::span<const SlotSpan> signatures, std::span<const ArgumentShape> shapes,
      const BindingOptions* options = nullptr);

  const std::vector<ArgumentBinding>& Bindings() const { return bindings_; }
  const std::vector<BindingProblem>& Problems() const { return problems_; }
  bool Binds() const { return problems_.empty(); }
  // The slots and indexes looked at while planning (tests keep it linear).
  int64_t Steps() const { return steps_; }

 private:
  std::vector<ArgumentBinding> bindings_;
  std::vector<BindingProblem> problems_;
  int64_t steps_ = 0;
};

}  // namespace Wendril::Syntax
