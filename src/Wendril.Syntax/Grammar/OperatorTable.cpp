/*
 * Holds the operator list and answers lookups by spelling, by kind and by joined tokens. The first
 * call to Get builds one shared, constant object from the rows of BuildOperators: a map by text, a
 * set per kind, the symbol and compound sets in longest-first order, and packed words for the
 * arithmetic spellings. The OperatorTable methods read from that object, except SetOperators,
 * which has its own fixed array. Texts are views of string literals, so they stay valid after any
 * call returns.
 */
#include "Wendril.Syntax/Grammar/OperatorTable.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace Wendril::Syntax {

namespace {

// Row order shows outside: Operators returns it as is, the sets per kind follow it, and it settles
// ties in the longest-first sets. Among arithmetic rows a smaller group number binds tighter, so
// "2 + 3 * 4" takes "*" (4) before "+" (5); the 0 on other rows says nothing about how they bind.
// A null summary marks a row without help text. The backslash in "?\?=" keeps the literal from
// being read as the trigraph for "#".
std::vector<OperatorInfo> BuildOperators() {
  // Text, kind, summary, written as a word, binding group.
  return {
      {u"+", OperatorKind::Arithmetic,
       u"Adds numbers, joins text and lists, merges maps: `2 + 3` is 5, `'a' + 'b'` is 'ab'.",
       false, 5},
      {u"-", OperatorKind::Arithmetic,
       u"Subtracts, or negates one value: `10 - 4` is 6, `-$n` flips its sign.", false, 5},
      {u"*", OperatorKind::Arithmetic,
       u"Multiplies: `6 * 7` is 42. Text times a number repeats it: `'ab' * 3` is 'ababab'.", false,
       4},
      {u"/", OperatorKind::Arithmetic, u"Divides, keeping any fraction: `7 / 2` is 3.5.", false, 4},
      {u"%", OperatorKind::Arithmetic,
       u"Remainder, which keeps the sign of the left side: `7 % 3` is 1, `-7 % 3` is -1. For "
       u"wrapping round like a clock, use `%%`.",
       false, 4},
      {u"%%", OperatorKind::Arithmetic,
       u"Mod, which wraps round like a clock: the answer has the sign of the right side, so `-3 %% "
       u"12` is 9 and `10 %% 9` is 1.",
       false, 4},
      {u"~/", OperatorKind::Arithmetic,
       u"Whole-number division, rounded down: `135 ~/ 60` is 2, `-7 ~/ 2` is -4. It pairs with "
       u"`%%`: `($a ~/ $b) * $b + $a %% $b` is `$a`.",
       false, 4},
      {u"**", OperatorKind::Arithmetic,
       u"Power, worked out right to left and before a minus in front: `2 ** 10` is 1024, `-2 ** 2` "
       u"is -4.",
       false, 2},
      {u"<", OperatorKind::Comparison,
       u"Less than: `2 < 3` is true. Chains as in maths: `0 <= $n < 10`. In XML, also written "
       u"`lt`.",
       false, 0},
      {u"<=", OperatorKind::Comparison,
       u"Less than or equal: `3 <= 3` is true. Chains as in maths: `1 <= $n <= 10`. In XML, also "
       u"written `le`.",
       false, 0},
      {u">", OperatorKind::Comparison,
       u"Greater than: `3 > 2` is true. Chains as in maths: `10 > $n > 0`. In XML, also written "
       u"`gt`.",
       false, 0},
      {u">=", OperatorKind::Comparison,
       u"Greater than or equal: `3 >= 3` is true. Chains as in maths: `10 >= $n >= 1`. In XML, "
       u"also written `ge`.",
       false, 0},
      {u"lt", OperatorKind::Comparison,
       u"Less than. The XML spelling of `<` (XML doesn't allow a raw `<` in attributes).", true, 0},
      {u"le", OperatorKind::Comparison, u"Less than or equal. The XML spelling of `<=`.", true, 0},
      {u"gt", OperatorKind::Comparison, u"Greater than. The XML spelling of `>`.", true, 0},
      {u"ge", OperatorKind::Comparison, u"Greater than or equal. The XML spelling of `>=`.", true,
       0},
      {u"in", OperatorKind::Comparison,
       u"Membership: true if the left value is in the list (or a key of the map, or a substring) "
       u"on the right.",
       true, 0},
      {u"==", OperatorKind::Equality,
       u"Loose equality: compares after conversion, so `'3' == 3` is true. In XML, also written "
       u"`eq`.",
       false, 0},
      {u"!=", OperatorKind::Equality, u"Loose inequality. In XML, also written `ne`.", false, 0},
      {u"===", OperatorKind::Equality,
       u"Strict equality: type and value must both match, so `'3' === 3` is false.", false, 0},
      {u"!==", OperatorKind::Equality, u"Strict inequality: true if the type or the value differs.",
       false, 0},
      {u"eq", OperatorKind::Equality,
       u"Loose equality: compares after conversion, so `'3' eq 3` is true. The XML spelling of "
       u"`==`.",
       true, 0},
      {u"ne", OperatorKind::Equality, u"Loose inequality. The XML spelling of `!=`.", true, 0},
      {u"and", OperatorKind::Logic, u"True if both sides are true.", true, 0},
      {u"or", OperatorKind::Logic, u"True if either side is true.", true, 0},
      {u"not", OperatorKind::Logic, u"Negates a condition.", true, 0},
      {u"!", OperatorKind::Logic,
       u"Negates a condition like `not`. After a method arrow, `->!method()` negates the result of "
       u"that call.",
       false, 0},
      {u"&&", OperatorKind::Logic, std::nullopt, false, 0},
      {u"||", OperatorKind::Logic, std::nullopt, false, 0},
      {u"=", OperatorKind::Assignment, u"Stores a value: `$total = 0`.", false, 0},
      {u"+=", OperatorKind::Assignment,
       u"Adds to a variable: `$total += 5` is `$total = $total + 5`.", false, 0},
      {u"-=", OperatorKind::Assignment,
       u"Subtracts from a variable: `$stock -= 1` is `$stock = $stock - 1`.", false, 0},
      {u"*=", OperatorKind::Assignment,
       u"Multiplies a variable: `$price *= 2` is `$price = $price * 2`.", false, 0},
      {u"/=", OperatorKind::Assignment,
       u"Divides a variable: `$share /= 4` is `$share = $share / 4`.", false, 0},
      {u"%=", OperatorKind::Assignment,
       u"Keeps the remainder in a variable: `$pence %= 100` is `$pence = $pence % 100`.", false, 0},
      {u"%%=", OperatorKind::Assignment,
       u"Wraps a variable round: `$hour %%= 24` is `$hour = $hour %% 24`.", false, 0},
      {u"~/=", OperatorKind::Assignment,
       u"Divides a variable into whole numbers: `$seconds ~/= 60` is `$seconds = $seconds ~/ 60`.",
       false, 0},
      {u"**=", OperatorKind::Assignment,
       u"Raises a variable to a power: `$area **= 2` is `$area = $area ** 2`.", false, 0},
      {u"?\?=", OperatorKind::Assignment,
       u"Stores a value only when the variable is null: `$name ?\?= 'guest'`.", false, 0},
      {u"??", OperatorKind::Other,
       u"The left value, or the right value if the left is null: `$user.name ?? 'guest'`.", false,
       0},
      {u"?.", OperatorKind::Other,
       u"Field access that gives null instead of an error when the value is null.", false, 0},
      {u"|>", OperatorKind::Other,
       u"Pipe: `a |> f(b)` calls `f(a, b)`, so steps read left to right.", false, 0},
      {u"->", OperatorKind::Other, u"Method call on a value: `$name->upper()`.", false, 0},
      {u"=>", OperatorKind::Other,
       u"Separates a lambda's parameters from its body: `fn(x) => $x * 2`.", false, 0},
      {u"..", OperatorKind::Other,
       u"Range, end excluded: `0..10` stops at 9, or `0..100 step 5`. For the end too, write "
       u"`..=`.",
       false, 0},
      {u"..=", OperatorKind::Other,
       u"Range, end included: `1..=10` stops at 10, or `0..=100 step 25` ends on 100.", false, 0},
      {u"step", OperatorKind::Other, u"The step of a range: `0..100 step 5`.", true, 0},
      {u"?", OperatorKind::Other, std::nullopt, false, 0},
      {u":", OperatorKind::Other, std::nullopt, false, 0},
      {u"(", OperatorKind::Punctuation, std::nullopt, false, 0},
      {u")", OperatorKind::Punctuation, std::nullopt, false, 0},
      {u"[", OperatorKind::Punctuation, std::nullopt, false, 0},
      {u"]", OperatorKind::Punctuation, std::nullopt, false, 0},
      {u"{", OperatorKind::Punctuation, std::nullopt, false, 0},
      {u"}", OperatorKind::Punctuation, std::nullopt, false, 0},
      {u",", OperatorKind::Punctuation, std::nullopt, false, 0},
      {u";", OperatorKind::Punctuation, std::nullopt, false, 0},
      {u".", OperatorKind::Punctuation, std::nullopt, false, 0},
      {u"|", OperatorKind::Punctuation, std::nullopt, false, 0},
      {u"&", OperatorKind::Punctuation, std::nullopt, false, 0},
  };
}

// Longest first; stable, so equal lengths keep table order.
WordSet LongestFirst(std::vector<std::u16string_view> texts) {
  std::stable_sort(texts.begin(), texts.end(), [](std::u16string_view a, std::u16string_view b) {
    // The comparison has to be strict: with ">=" two equal lengths would each sort before the
    // other, which breaks the ordering that stable_sort requires.
    return a.size() > b.size();
  });
  return WordSet(std::move(texts));
}

// A spelling of one to three units as one word (its units and its length); 0 for any other.
uint64_t Packed(std::u16string_view text) {
  // 0 is free to mean "doesn't fit", because a packed text carries its length, at least 1, in the
  // upper bits.
  if (text.empty() || text.size() > 3) return 0;
  // The units fill bits 0 to 47, 16 bits each, and the length starts at bit 48: "**" becomes
  // 0x00020000002A002A. The length keeps a text that ends in a zero unit apart from the shorter
  // text without it.
  uint64_t packed = uint64_t{text.size()} << 48;
  for (size_t i = 0; i < text.size(); ++i) packed |= uint64_t{text[i]} << (16 * i);
  return packed;
}

// by_text is built from the addresses of elements in operators, so that vector must not grow,
// shrink or be reordered after construction. Get keeps a single constant instance and hands it out
// by reference.
struct Tables {
  // Filled before the constructor body runs, which derives the other members from it.
  std::vector<OperatorInfo> operators = BuildOperators();
  WordMap<OperatorInfo> by_text;
  WordSet symbols;
  WordSet compound;
  // Indexed by the numeric value of OperatorKind, so the size has to match the number of kinds in
  // WENDRIL_OPERATOR_KINDS, as does that of kind_texts below.
  std::array<WordSet, 7> by_kind;
  // The arithmetic spellings as packed words, unless one is too long to pack.
  std::vector<uint64_t> arithmetic_words;
  bool arithmetic_long = false;

  Tables() {
    std::vector<std::pair<std::u16string_view, const OperatorInfo*>> entries;
    std::vector<std::u16string_view> symbol_texts, compound_texts;
    std::array<std::vector<std::u16string_view>, 7> kind_texts;
    // One row can land in several lists: "+=" goes into the map, the symbols, the compounds and
    // its kind's list, while "and" goes into just the map and its kind's list.
    for (const auto& info : operators) {
      entries.emplace_back(info.Text, &info);
      if (!info.Word) symbol_texts.push_back(info.Text);
      // Tests whether there is an applied operator, not what it is; plain "=" has none and stays
      // out.
      if (info.Applies()) compound_texts.push_back(info.Text);
      kind_texts[static_cast<size_t>(info.Kind)].push_back(info.Text);
    }
    by_text = WordMap<OperatorInfo>(std::move(entries));
    symbols = LongestFirst(std::move(symbol_texts));
    compound = LongestFirst(std::move(compound_texts));
    // Not sorted by length: a set per kind is filled in table order.
    for (size_t i = 0; i < kind_texts.size(); ++i) by_kind[i] = WordSet(std::move(kind_texts[i]));
    for (const auto& info : operators) {
      if (info.Kind != OperatorKind::Arithmetic) continue;
      arithmetic_words.push_back(Packed(info.Text));
      // A spelling of more than three units packs to 0 and raises the flag, which sends
      // IsArithmetic to the ordinary set lookup. The present arithmetic rows have one or two
      // units, so the flag stays false.
      arithmetic_long = arithmetic_long || arithmetic_words.back() == 0;
    }
  }
};

const Tables& Get() {
  // Built on the first call, and the language guarantees that this happens once even when threads
  // race. The Tables constructor must not call anything that comes back to Get, since re-entering
  // the initialization is undefined; Applies is fine there because it reads just its own entry.
  static const Tables tables;
  return tables;
}

}  // namespace

std::u16string_view OperatorKindName(OperatorKind kind) {
  switch (kind) {
// Expands to one case per kind, with the name turned into a char16_t literal: Arithmetic returns
// u"Arithmetic". A kind added to the list gets its name without an edit here.
#define WENDRIL_OPERATOR_KIND_NAME(k) \
  case OperatorKind::k:               \
    return u## #k;
    WENDRIL_OPERATOR_KINDS(WENDRIL_OPERATOR_KIND_NAME)
#undef WENDRIL_OPERATOR_KIND_NAME
  }
  // Reached by a value outside the enumerators, such as one cast from an integer.
  return u"";
}

std::optional<std::u16string_view> OperatorInfo::Applies() const {
  // The kind test keeps out "<=" and "==", which also end in "="; the length test keeps out "=",
  // which would leave an empty operator.
  if (Kind != OperatorKind::Assignment || Text.size() <= 1) return std::nullopt;
  return Text.substr(0, Text.size() - 1);
}

std::u16string OperatorInfo::ToString() const {
  std::u16string out = u"OperatorInfo { Text = ";
  out += Text;
  out += u", Kind = ";
  out += OperatorKindName(Kind);
  out += u", Summary = ";
  out += Summary.value_or(u"");
  out += u", Word = ";
  out += Word ? u"True" : u"False";
  out += u", Level = ";
  // to_string yields char, so the digits are appended through iterators, which widen them one by
  // one; as ASCII they keep their values.
  std::string level = std::to_string(Level);
  out.append(level.begin(), level.end());
  out += u", Applies = ";
  // Derived from Kind and Text on each call, so it is printed here but is no field that the
  // comparison looks at.
  out += Applies().value_or(u"");
  out += u" }";
  return out;
}

const std::vector<OperatorInfo>& OperatorTable::Operators() { return Get().operators; }
const WordMap<OperatorInfo>& OperatorTable::ByText() { return Get().by_text; }
const WordSet& OperatorTable::Symbols() { return Get().symbols; }
const WordSet& OperatorTable::ArithmeticTexts() { return Of(OperatorKind::Arithmetic); }
const WordSet& OperatorTable::AssignmentTexts() { return Of(OperatorKind::Assignment); }
const WordSet& OperatorTable::CompoundAssignments() { return Get().compound; }

std::span<const std::u16string_view> OperatorTable::SetOperators() {
  // Static storage lets the returned span outlive the call. The list is kept by hand: "%=", "%%=",
  // "~/=" and "**=" are assignments in the table but not here, and a new compound row won't appear
  // by itself.
  static constexpr std::u16string_view kTaken[] = {u"=", u"+=", u"-=", u"*=", u"/=", u"?\?="};
  return kTaken;
}

const OperatorInfo* OperatorTable::Find(std::u16string_view text) {
  return Get().by_text.Find(text);
}

bool OperatorTable::IsArithmetic(std::u16string_view text) {
  // Asked of every binary the checker meets: the few spellings are compared as words, with
  // no hash of the text.
  const Tables& tables = Get();
  // Index 0 is OperatorKind::Arithmetic, so this depends on that kind staying first in the list.
  if (tables.arithmetic_long) return tables.by_kind[0].Contains(text);
  // An empty or longer text packs to 0. No stored word is 0 on this path, because a 0 would have
  // set arithmetic_long, so such a text matches nothing.
  const uint64_t packed = Packed(text);
  for (const uint64_t word : tables.arithmetic_words) {
    if (word == packed) return true;
  }
  return false;
}

// The kind is used as an index without a range check, so it must be one of the declared
// enumerators.
const WordSet& OperatorTable::Of(OperatorKind kind) {
  return Get().by_kind[static_cast<size_t>(kind)];
}

// Looks the two texts up as one spelling, so the table decides what may be joined: "." and ".="
// give "..=", while "+" and "*" give null because "+*" has no row.
std::optional<std::u16string_view> OperatorTable::Joined(std::u16string_view left,
                                                         std::u16string_view right) {
  std::u16string joined;
  joined.reserve(left.size() + right.size());
  joined += left;
  joined += right;
  const OperatorInfo* info = Find(joined);
  // The word test stops "an" and "d" from becoming "and". "|" and "|" do find a row, but "||" is
  // refused by name, since its kind is Logic and the punctuation test would let it through.
  if (info == nullptr || info->Word || info->Kind == OperatorKind::Punctuation ||
      info->Text == u"&&" || info->Text == u"||") {
    return std::nullopt;
  }
  // The entry's own text outlives the call; the joined buffer does not.
  return info->Text;
}

}  // namespace Wendril::Syntax
