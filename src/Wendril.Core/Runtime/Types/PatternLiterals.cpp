/*
 * Turns an unquoted compound word in a script into a value of the one refined type whose pattern
 * matches it. WordOf cuts the word out of the source text behind an expression,
 * PatternLiteralScope::Resolve looks for its type among those in scope, and
 * PatternLiteral::Convert makes the value. A scope's type map never changes: With builds a new
 * scope when declarations alter it, so scopes can be shared. After construction only the word
 * cache, under its mutex, and a literal's kept value change.
 */
#include "Wendril.Core/Runtime/Types/PatternLiterals.h"

#include <algorithm>

#include "Wendril.Core/Runtime/Types/PatternGroups.h"
#include "Wendril.Core/Runtime/Types/TypeDefaults.h"
#include "Wendril.Core/Runtime/Values/RegexValue.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Metadata/NativeTypes.h"
#include "Wendril.Syntax/Text/CharClass.h"

namespace Wendril::Core {

namespace {

// Words up to this long are remembered, and the cache holds at most this
// many words before it is emptied.
constexpr std::size_t kCachedWordLength = 256;
constexpr std::size_t kCacheWords = 256;

RefinedType* AsRefined(const Value& value) {
  HeapObject* object = value.Object();
  return object ? dynamic_cast<RefinedType*>(object) : nullptr;
}

}  // namespace

bool PatternLiterals::ReadsWords(std::u16string_view type_name) {
  if (type_name == u"string") return true;
  Syntax::NativeTypePtr type = Syntax::NativeTypes::Find(type_name);
  return type && type->RawText == u"word" && !type->HasLiteralForm;
}

std::optional<std::u16string> PatternLiterals::WordOf(
    const Syntax::ExprNode* node, std::u16string_view text,
    const std::function<bool(const Syntax::ExprNode*)>& is_raw_word,
    const std::function<bool(std::u16string_view)>& may_be_literal) {
  using namespace Syntax;
  if (!node) return std::nullopt;
  bool dot = false;
  if (const auto* binary = node->As<BinaryNode>()) {
    const std::u16string_view op = binary->Operator;
    if (op != u"-" && op != u"+" && op != u"/" && op != u".") return std::nullopt;
    dot = op == u".";
  } else if (const auto* member = node->As<MemberNode>()) {
    if (member->NullSafe) return std::nullopt;
  } else {
    return std::nullopt;
  }
  // A missing callback counts as a refusal, here and for the names below, so a caller that passes
  // none gets no word.
  if (!is_raw_word || !is_raw_word(node)) return std::nullopt;
  bool any_name = false;
  for (const ExprNode* inner : node->DescendantsAndSelf()) {
    if (const auto* identifier = inner->As<IdentifierNode>()) {
      any_name = true;
      if (!may_be_literal || !may_be_literal(identifier->Name)) return std::nullopt;
    }
  }
  // Without a name inside, only a word whose top operator is a dot goes on: 10-2 has the operator
  // - and no identifier, so it gives none, while the dot operator sets `dot` and passes.
  if (!any_name && !dot) return std::nullopt;
  const TextSpan span = node->Span;
  // Checked before the casts and substr below: a negative start would turn into a huge index,
  // substr throws when the start is past the end, and a length running past the end would silently
  // give a shorter word.
  if (span.Length <= 0 || span.Start < 0 ||
      static_cast<std::size_t>(span.Start) + static_cast<std::size_t>(span.Length) > text.size()) {
    return std::nullopt;
  }
  std::u16string_view word =
      text.substr(static_cast<std::size_t>(span.Start), static_cast<std::size_t>(span.Length));
  // Spaces leave no trace in the tree, so a - b and a-b differ only here, in the source text.
  for (char16_t c : word) {
    if (CharClass::IsWhiteSpace(c)) return std::nullopt;
  }
  return std::u16string(word);
}

std::optional<std::size_t> PatternLiterals::Resolve(std::u16string_view word,
                                                    const std::vector<Candidate>& candidates) {
  std::vector<std::size_t> hits;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (candidates[i].Pattern && RegexValue::MatchesWholeWord(*candidates[i].Pattern, word)) {
      hits.push_back(i);
    }
  }
  if (hits.empty()) return std::nullopt;
  if (hits.size() == 1) return hits.front();
  std::vector<std::u16string> names;
  names.reserve(hits.size());
  for (std::size_t hit : hits) names.push_back(candidates[hit].Name);
  // Sorted so that the message does not depend on the order of the candidates; the first name also
  // serves as the suggested type.
  std::sort(names.begin(), names.end());
  std::u16string joined;
  for (const std::u16string& name : names) joined += (joined.empty() ? u"" : u", ") + name;
  const std::u16string w(word);
  throw WendrilException(
      Syntax::Wording::Prose(u"'" + w + u"' matches more than one literal type: " + joined +
                             u". Choose a type explicitly, for example '" + w + u"' as " +
                             names.front() + u"."),
      u"Type");
}

Value PatternLiteral::Convert(const Converter& convert) const {
  // The value may be kept only when nothing but the type's own chain decides it. A chain that is
  // not plain rules over string has no root, and defaults for string in the root's module also
  // rule out reuse, so both cases convert on each call.
  const RefinedType* root = Type->StaticTextRoot();
  const bool reuse = root && !TypeDefaults::For(root->Module, u"string");
  if (reuse) {
    if (auto kept = converted_.load()) return *kept;
  }
  Value result = convert(TypeRef::To(Value::Borrowed(Type.Get()), Type->Name()), Value::Text(Word));
  // Two threads may both convert and store; the last one wins. When the conversion throws, nothing
  // is kept and the next call tries again.
  if (reuse && result.IsText()) converted_.store(std::make_shared<const Value>(result));
  return result;
}

const std::shared_ptr<const PatternLiteralScope>& PatternLiteralScope::Empty() {
  static const std::shared_ptr<const PatternLiteralScope> empty =
      std::make_shared<const PatternLiteralScope>(TypeMap{});
  return empty;
}

std::shared_ptr<const PatternLiteralScope> PatternLiteralScope::With(
    const Declarations& declarations) const {
  std::optional<TypeMap> copy;
  // Copies the map on the first change only, so declarations that touch no pattern type cost no
  // copy.
  auto types = [&]() -> TypeMap& {
    if (!copy) copy = Types;
    return *copy;
  };
  for (const auto& [name, value] : declarations) {
    // A type held under a name other than its own does not count as a literal type for that name.
    RefinedType* refined = AsRefined(value);
    if (refined && refined->Name() == name && refined->Rules->Pattern &&
        PatternLiterals::ReadsWords(refined->Root())) {
      types()[name] = Ref<RefinedType>(refined);
      continue;
    }
    // Any other declaration hides an earlier pattern type of the same name. The lookup comes
    // before types() so that a name with nothing to remove doesn't force a copy.
    const TypeMap& current = copy ? *copy : Types;
    if (current.count(name)) types().erase(name);
  }
  // shared_from_this needs the scope to be owned by a shared_ptr already; on one made on the stack
  // it throws.
  if (!copy) return shared_from_this();
  if (copy->empty()) return Empty();
  return std::make_shared<const PatternLiteralScope>(std::move(*copy));
}

std::shared_ptr<const PatternLiteral> PatternLiteralScope::Resolve(std::u16string_view word) const {
  if (Types.empty()) return nullptr;
  const bool cacheable = word.size() <= kCachedWordLength;
  const std::u16string key(word);
  if (cacheable) {
    std::lock_guard lock(lock_);
    auto found = cache_.find(key);
    if (found != cache_.end()) return found->second;
  }
  // Matching runs without the lock, so two threads may resolve the same word at once and get
  // separate literals. `types` is filled in step with `candidates`, which lets the index of the
  // hit pick the type.
  std::vector<PatternLiterals::Candidate> candidates;
  std::vector<const Ref<RefinedType>*> types;
  for (const auto& [name, type] : Types) {
    candidates.push_back({name, type->Rules->Pattern.Get()});
    types.push_back(&type);
  }
  std::shared_ptr<const PatternLiteral> literal;
  if (auto hit = PatternLiterals::Resolve(word, candidates)) {
    literal = std::make_shared<const PatternLiteral>(key, *types[*hit]);
  }
  if (cacheable) {
    std::lock_guard lock(lock_);
    // Emptied before the insert: at 256 words the cache is cleared and then holds just the new
    // one. A word that matches no type is kept too, as null, while an ambiguous word throws above
    // and is never stored.
    if (cache_.size() > kCacheWords - 1) cache_.clear();
    cache_[key] = literal;
  }
  return literal;
}

}  // namespace Wendril::Core
