// Pattern literals: where a type is read from text, an unquoted word that a
// refined type's pattern matches whole is a value of that type
// ($size: Size = 1920x1080). `PatternLiterals` finds the word an expression
// stands for and the one type that matches it; `PatternLiteralScope` holds
// the pattern types visible at a point of a script, with a bounded cache of
// resolved words; `PatternLiteral` is one word bound to its type.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Types/RefinedType.h"

namespace Wendril::Syntax {
class ExprNode;
}

namespace Wendril::Core {

class RegexValue;

struct PatternLiterals {
  struct Candidate {
    std::u16string Name;
    const RegexValue* Pattern = nullptr;
  };

  // string, or a native type that reads bare words and has no literal form.
  static bool ReadsWords(std::u16string_view type_name);
  // The compound word (my-first-post, 1.4.2) a node stands for, or none.
  // `is_raw_word` is the interpreter's test that the node is a bare word of
  // the kind "word"; `may_be_literal` its test of each name inside.
  static std::optional<std::u16string> WordOf(
      const Syntax::ExprNode* node, std::u16string_view text,
      const std::function<bool(const Syntax::ExprNode*)>& is_raw_word,
      const std::function<bool(std::u16string_view)>& may_be_literal);
  // The index of the one candidate whose pattern matches the whole word, or
  // none; several raise a Type error naming them.
  static std::optional<std::size_t> Resolve(std::u16string_view word,
                                            const std::vector<Candidate>& candidates);
};

class PatternLiteral {
 public:
  // Converts the word to the type (the conversion entry points, with the
  // label "The value"), raising the conversion's errors.
  using Converter = std::function<Value(const TypeRefPtr& type, const Value& word)>;

  PatternLiteral(std::u16string word, Ref<RefinedType> type)
      : Word(std::move(word)), Type(std::move(type)) {}

  const std::u16string Word;
  const Ref<RefinedType> Type;

  // The word converted to its type; reused when only static rules govern it.
  Value Convert(const Converter& convert) const;

 private:
  mutable std::atomic<std::shared_ptr<const Value>> converted_{};
};

class PatternLiteralScope : public std::enable_shared_from_this<PatternLiteralScope> {
 public:
  using TypeMap = std::map<std::u16string, Ref<RefinedType>>;
  using Declarations = std::vector<std::pair<std::u16string, Value>>;

  explicit PatternLiteralScope(TypeMap types) : Types(std::move(types)) {}

  // The shared scope with no types.
  static const std::shared_ptr<const PatternLiteralScope>& Empty();

  const TypeMap Types;

  // The scope that holds after these declarations, in order.
  std::shared_ptr<const PatternLiteralScope> With(const Declarations& declarations) const;
  // The literal a word is, or null.
  std::shared_ptr<const PatternLiteral> Resolve(std::u16string_view word) const;

 private:
  mutable std::mutex lock_;
  mutable std::unordered_map<std::u16string, std::shared_ptr<const PatternLiteral>> cache_;
};

}  // namespace Wendril::Core
