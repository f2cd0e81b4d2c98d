// A compiled regular expression over UTF-16 text (PCRE2's 16-bit library, JIT-compiled where
// the platform allows). Every match runs under the engine's match, depth and heap limits and a
// one-second deadline over all its start positions; a match that reaches one throws
// `RegexLimitExceeded`, which `RegexValue::Run` reports as a time-out. Immutable once built, so one
// instance serves every thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Wendril::Core {

// A match ran into one of the engine's limits: it would have run too long.
class RegexLimitExceeded : public std::runtime_error {
 public:
  RegexLimitExceeded() : std::runtime_error("regular expression match limit reached") {}
};

// Where a match and its groups lie, in UTF-16 code units. A group that took no part is absent.
struct RegexMatch {
  struct Span {
    size_t Start = 0;
    size_t Length = 0;
  };
  // Index 0 is the whole match, then the engine's group numbers.
  std::vector<std::optional<Span>> Groups;
};

class CompiledRegex {
 public:
  enum Option : uint32_t {
    IgnoreCase = 1,
    Multiline = 2,
    Singleline = 4,
    IgnoreWhiteSpace = 8,
  };

  // Why a pattern did not compile.
  struct CompileError {
    int Code = 0;
    size_t Offset = 0;
    std::u16string Message;
    // The engine found too few closing parentheses.
    bool MissingClosingParenthesis = false;
  };

  // Compiles; on failure gives null and fills `error`.
  static std::shared_ptr<const CompiledRegex> Compile(std::u16string_view pattern, uint32_t options,
                                                      CompileError& error);
  ~CompiledRegex();
  CompiledRegex(const CompiledRegex&) = delete;
  CompiledRegex& operator=(const CompiledRegex&) = delete;

  // Finds the first match starting at or after `start`. Throws RegexLimitExceeded.
  bool Match(std::u16string_view subject, size_t start, RegexMatch& match) const;
  // Whether there is any match (no groups kept). Throws RegexLimitExceeded.
  bool IsMatch(std::u16string_view subject) const;

  uint32_t Options() const { return options_; }
  std::u16string_view Pattern() const { return pattern_; }
  // The number of capturing groups (group 0 not counted).
  uint32_t GroupCount() const { return group_count_; }
  // Named groups with the engine's numbers, in name-table order.
  struct NamedGroup {
    std::u16string Name;
    uint32_t Number;
  };
  const std::vector<NamedGroup>& Names() const { return names_; }

 private:
  CompiledRegex() = default;
  bool Run(std::u16string_view subject, size_t start, RegexMatch* match) const;

  std::u16string pattern_;
  uint32_t options_ = 0;
  void* code_ = nullptr;
  void* match_context_ = nullptr;
  bool jit_ = false;
  uint32_t group_count_ = 0;
  std::vector<NamedGroup> names_;
};

}  // namespace Wendril::Core
