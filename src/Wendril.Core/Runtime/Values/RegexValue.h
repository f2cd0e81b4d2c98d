// A regex value: a pattern between two slashes and flag letters (i, m, s, x), compiled once.
// Its text "/pattern/flags" is its identity. Every match goes through `Run`, which turns the
// engine's limits into the script's `Timeout` error; groups are numbered as written, unnamed
// groups first, and a match can become a script map.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Values/CompiledRegex.h"
#include "Wendril.Core/Runtime/Values/HeapObject.h"
#include "Wendril.Core/Runtime/Values/IWObject.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class RegexValue final : public HeapObject, public ISemanticText {
 public:
  RegexValue(std::u16string pattern, std::u16string flags,
             std::shared_ptr<const CompiledRegex> matcher) noexcept;

  // The slash form or a bare pattern; on failure false and the problem text.
  static bool TryParse(std::u16string_view text, Ref<RegexValue>& regex, std::u16string& problem);
  // A regex value as it is, else the value's text parsed; a `Value` error when it is none.
  static Ref<RegexValue> From(const Value& value, std::u16string_view what);

  // The groups in the order they are written: names, and numbers as text for unnamed ones.
  static std::vector<std::u16string> GroupOrder(const CompiledRegex& matcher);
  // A match as a map: text, index, groups (by name) and captures (in group order).
  static Value MatchMap(const CompiledRegex& matcher, const RegexMatch& match,
                        std::u16string_view subject);
  // The pattern anchored to the whole text, or null when even that does not compile.
  static std::shared_ptr<const CompiledRegex> WholeWordPattern(const CompiledRegex& matcher);
  // Whether the whole text matches (through `Run`).
  static bool MatchesWholeWord(const RegexValue& regex, std::u16string_view text);

  // Runs an operation on the matcher; an engine limit becomes the `Timeout` error.
  template <class Operation>
  auto Run(Operation&& operation) const
      -> decltype(operation(std::declval<const CompiledRegex&>())) {
    try {
      return operation(*matcher_);
    } catch (const RegexLimitExceeded&) {
      ThrowTimeout();
    }
  }

  // The group a name of `GroupOrder` stands for, as the engine numbers it; -1 when none.
  static int EngineGroup(const CompiledRegex& matcher, std::u16string_view name);

  const std::u16string& Pattern() const noexcept { return pattern_; }
  const std::u16string& Flags() const noexcept { return flags_; }
  const CompiledRegex& Matcher() const noexcept { return *matcher_; }
  const std::u16string& Canonical() const noexcept { return text_; }

  std::u16string TypeName() const override { return u"regex"; }
  bool TryGetMember(std::u16string_view, Value&) override { return false; }
  bool TryCallMethod(CallContext&, std::u16string_view, Value&) override { return false; }
  std::u16string ToText() const override { return text_; }
  std::u16string Text() const override { return text_; }

  IWObject* AsWObject() noexcept override { return this; }
  ISemanticText* AsSemanticText() noexcept override { return this; }
  std::u16string OwnText() const override { return text_; }
  bool OwnEquals(const HeapObject& other) const override;
  std::size_t OwnHash() const override;
  std::u16string_view ClassName() const override { return u"regex"; }

 private:
  [[noreturn]] void ThrowTimeout() const;

  const std::u16string pattern_;
  const std::u16string flags_;
  const std::u16string text_;
  const std::shared_ptr<const CompiledRegex> matcher_;
  mutable std::once_flag whole_once_;
  mutable std::shared_ptr<const CompiledRegex> whole_;
};

}  // namespace Wendril::Core
