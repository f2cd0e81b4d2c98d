// Problems of rules in themselves, before any value meets them: unknown
// options, bounds that are no number, listed values that don't fit the base
// and patterns that no number's text can match.
#include <cmath>

#include "Wendril.Core/Runtime/Types/NativeRules.h"
#include "Wendril.Core/Runtime/Types/TypeRules.h"
#include "Wendril.Core/Runtime/Values/Dates.h"
#include "Wendril.Core/Runtime/Values/SemanticTypes.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Grammar/Lexicon.h"
#include "Wendril.Syntax/Metadata/NativeTypes.h"
#include "Wendril.Syntax/Text/NumberText.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Core {

using Syntax::Trimming::Trim;

namespace {

// For these bases min and max limit the number itself; for others, apart from date, they limit a
// length or a count.
bool IsNumberBase(std::u16string_view base) {
  return base == u"int" || base == u"float" || base == u"number";
}

bool ReadsAsFloat(std::u16string_view text, double& number) {
  return Syntax::NumberText::TryRead(Trim(text), number);
}

std::vector<Value> Items(const Value& list) {
  std::vector<Value> items;
  for (std::size_t i = 0, n = Values::ListCount(list); i < n; ++i) {
    items.push_back(Values::ListAt(list, i));
  }
  return items;
}

}  // namespace

// Whether a listed value could belong to the base. Text is judged by what it reads as, so '5' fits
// int just as 5 does; null fits every base, and so does anything on a base that no branch below
// handles.
bool TypeRules::ItemFits(std::u16string_view base, const Value& given) {
  const Value& item = Values::Unwrap(given);
  if (item.IsNull()) return true;
  if (IsNumberBase(base)) {
    double number = 0;
    if (item.IsNumber()) {
      number = item.AsNumber();
    } else if (!item.IsText() || !ReadsAsFloat(item.TextView(), number)) {
      return false;
    }
    // The text '2.5' gives 2.5 with a floor of 2, so it fits float but not int. Infinity equals
    // its own floor, hence the separate test for a finite number.
    return base != u"int" || (std::isfinite(number) && std::floor(number) == number);
  }
  if (base == u"bool") {
    if (item.IsBool()) return true;
    if (!item.IsText()) return false;
    std::u16string_view text = Trim(item.TextView());
    return text == u"true" || text == u"false";
  }
  if (base == u"date") {
    Value date;
    return item.IsText() && Dates::TryRead(item.TextView(), date);
  }
  // Password is kept out of the conversion and falls through to true; Problems turns down its
  // lists as a whole without asking about single items.
  if (base != u"password" && Syntax::NativeTypes::Find(base)) {
    Value converted;
    std::optional<std::u16string> problem;
    return SemanticTypes::TryConvert(base, item, converted, problem);
  }
  return true;
}

// Tries sample numbers instead of analysing the pattern and stops at the first match. For int that
// is at most 1,141 tries: 0, then 19 lengths with 10 first digits and 3 fill digits, each with and
// without a minus sign.
bool TypeRules::PatternCanMatchNumber(const RegexValue& pattern, std::u16string_view base) {
  auto matches = [&](const std::u16string& text) {
    try {
      return pattern.Matcher().IsMatch(text);
    } catch (const RegexLimitExceeded&) {
      // A pattern too slow to tell is not reported.
      return true;
    }
  };
  if (matches(u"0")) return true;
  const bool whole = base == u"int";
  for (int length = 1; length <= 19; ++length) {
    for (char16_t first = u'0'; first <= u'9'; ++first) {
      for (char16_t fill : {u'0', u'1', u'9'}) {
        std::u16string s(1, first);
        // Length 3 with first digit 4 gives 400, 411 and 499. At length 1 nothing is appended, so
        // the three fills give the same digit.
        s.append(static_cast<std::size_t>(length - 1), fill);
        if (matches(s) || matches(u"-" + s)) return true;
        // Bases other than int also try fractions, such as 400.5 and 400.25, without a minus sign.
        if (!whole && (matches(s + u".5") || matches(s + u".25"))) return true;
      }
    }
  }
  return false;
}

// Names the base in a message: one int is "an int", one float "a number", and any other count
// gives the plural, such as "ints".
std::u16string TypeRules::ValueWords(std::u16string_view base, std::int64_t count) {
  std::u16string name(base == u"float" ? u"number" : base);
  if (count != 1) return name + u"s";
  const char16_t first = name.empty() ? u'\0' : name.front();
  const bool vowel =
      first == u'a' || first == u'e' || first == u'i' || first == u'o' || first == u'u';
  return (vowel ? u"an " : u"a ") + name;
}

// Joins a, b and c as "a, b and c"; two items get only the "and", and an empty list gives empty
// text.
std::u16string TypeRules::Join(const std::vector<std::u16string>& items) {
  if (items.empty()) return {};
  if (items.size() == 1) return items.front();
  std::u16string out;
  for (std::size_t i = 0; i + 1 < items.size(); ++i) {
    if (i > 0) out += u", ";
    out += items[i];
  }
  return out + u" and " + items.back();
}

// Runs the checks in a fixed order and hands each problem to the sink as soon as it is found. The
// sink says whether to go on: when it returns false the remaining checks are skipped and false
// comes back. True means that the checks ran to the end, not that no problem was found.
bool TypeRules::Problems(std::u16string_view base, std::u16string_view type_name,
                         const ProblemSink& sink) const {
  const std::u16string B(base), T(type_name);
  const std::vector<std::u16string> native_options = SemanticTypes::OptionsOf(base);
  const auto& plain_words = Syntax::Lexicon::RuleWords();

  // 1. Options that nothing declares.
  for (const Value& key : Options->Keys()) {
    const std::u16string_view word = key.TextView();
    // The base's native options count as known, so a word may be accepted on one base and reported
    // on another. Database words are accepted as well but left out of the list in the message.
    bool known = plain_words.Contains(word) || IsDatabaseWord(word);
    for (const std::u16string& option : native_options) known = known || option == word;
    if (known) continue;
    std::u16string listed;
    for (std::u16string_view plain : plain_words) {
      listed += (listed.empty() ? u"" : u", ") + std::u16string(plain);
    }
    for (const std::u16string& option : native_options) listed += u", " + option;
    if (!sink({std::u16string(word), T + u" has no rule or option '" + std::u16string(word) +
                                         u"'. Use " + listed + u"."})) {
      return false;
    }
  }

  // 2. Bounds.
  for (const std::u16string_view word :
       {std::u16string_view(u"min"), std::u16string_view(u"max")}) {
    auto text = Text(word);
    if (!text) continue;
    const std::u16string w(word);
    if (B == u"date") {
      Value date;
      if (!Dates::TryRead(*text, date)) {
        if (!sink({w, w + u" on " + T + u" must be a date, such as 2020-01-01."})) return false;
      }
      continue;
    }
    double number = 0;
    bool fits = ReadsAsFloat(*text, number);
    // A length or count can't be negative or broken, so -1 and 2.5 are refused on string, while a
    // number base takes both, int included.
    if (fits && !IsNumberBase(B)) fits = number >= 0 && std::floor(number) == number;
    if (!fits) {
      const std::u16string need =
          IsNumberBase(B) ? u"a number" : u"a whole number (a length or a count)";
      if (!sink({w, w + u" on " + T + u" must be " + need + u", such as " + w + u": " +
                        (word == u"min" ? u"0" : u"100") + u"."})) {
        return false;
      }
    }
  }

  // 3 and 4. Listed values.
  if (B == u"password" && (!OneOf().IsNull() || !Not().IsNull())) {
    if (!sink({OneOf().IsNull() ? u"not" : u"one_of",
               T + u" is a password, so it can't list values with one_of or not: a password is "
                   u"never compared with other values."})) {
      return false;
    }
  } else {
    for (const std::u16string_view word :
         {std::u16string_view(u"one_of"), std::u16string_view(u"not")}) {
      Value list = word == u"one_of" ? OneOf() : Not();
      if (list.IsNull()) continue;
      // Misfits are gathered first so that each list gives one problem. On int, the list 1, 'x',
      // 2.5 keeps 'x' and 2.5, and the message ends in "which aren't ints".
      std::vector<std::u16string> misfits;
      for (const Value& item : Items(list)) {
        if (ItemFits(B, item)) continue;
        const Value& bare = Values::Unwrap(item);
        std::u16string shown = Values::ToStr(bare);
        // Quotes set text apart from other values, so the text '1.5' is not shown like the number
        // 1.5.
        if (bare.IsText()) shown = std::u16string(1, u'\'') + shown + u'\'';
        misfits.push_back(std::move(shown));
      }
      if (misfits.empty()) continue;
      const std::u16string w(word);
      const auto count = static_cast<std::int64_t>(misfits.size());
      if (!sink({w, w + u" on " + T + u" lists " + Join(misfits) + u", which " +
                        (count == 1 ? u"isn't" : u"aren't") + u" " + ValueWords(B, count) + u". " +
                        T + u" is made from " + B + u", so every value in " + w +
                        u" must be one."})) {
        return false;
      }
    }
  }

  // 5. A pattern no number's text can match.
  if (IsNumberBase(B) && Pattern && !PatternCanMatchNumber(*Pattern, B)) {
    if (!sink({u"pattern", u"pattern " + PatternText().value_or(Pattern->Canonical()) + u" on " +
                               T + u" never matches " + ValueWords(B, 1) +
                               u"'s text (digits, with - for a negative number), so no " + T +
                               u" could be made."})) {
      return false;
    }
  }

  // 6 to 9. Native options, whatever the base.
  if (auto v = Text(u"v"); v && *v != u"any") {
    double number = 0;
    const bool fits =
        ReadsAsFloat(*v, number) && std::floor(number) == number && number >= 1 && number <= 8;
    if (!fits && !sink({u"v", u"v on " + T + u" must be a UUID version from 1 to 8, or any."})) {
      return false;
    }
  }
  if (auto algorithm = Text(u"algorithm")) {
    // Lowered first, so the case in which the algorithm is written doesn't matter.
    const std::u16string lower = Syntax::TextCase::ToLowerInvariant(*algorithm);
    if (lower != u"argon2id" && lower != u"bcrypt" &&
        !sink({u"algorithm", u"algorithm on " + T + u" must be argon2id or bcrypt."})) {
      return false;
    }
  }
  Value domains;
  // Only the shape is checked: an empty list passes, and the entries are not examined.
  if (TryGetOption(u"domains", domains) && !domains.IsList()) {
    if (!sink({u"domains",
               u"domains on " + T + u" must be a list, such as domains: ['example.com']."})) {
      return false;
    }
  }
  Value rates;
  // Looked at for money alone. The judging is left to the function in NativeRules, and when none
  // is set the rates go unchecked.
  if (B == u"money" && TryGetOption(u"rates", rates)) {
    const NativeRules& native = NativeRules::Get();
    if (native.RatesProblem) {
      if (auto problem = native.RatesProblem(rates)) {
        if (!sink({u"rates", *problem})) return false;
      }
    }
  }
  return true;
}

// Collects the full list: its sink returns true each time, so no check is skipped.
std::vector<RuleProblem> TypeRules::Problems(std::u16string_view base,
                                             std::u16string_view type_name) const {
  std::vector<RuleProblem> problems;
  Problems(base, type_name, [&](const RuleProblem& problem) {
    problems.push_back(problem);
    return true;
  });
  return problems;
}

// Stops at the first problem by returning false from the sink, which also saves the pattern
// sampling when an earlier check has already failed. None means that no check reported anything.
std::optional<std::u16string> TypeRules::ProblemFor(std::u16string_view base,
                                                    std::u16string_view type_name) const {
  std::optional<std::u16string> first;
  Problems(base, type_name, [&](const RuleProblem& problem) {
    first = problem.Message;
    return false;
  });
  return first;
}

// Checks a declaration whose rules are still raw text, before a type exists. Words are read in the
// lexicon's order, turned into options and built into rules, which then go through Problems.
std::vector<RuleProblem> TypeRules::DeclarationProblems(const RawReader& reader,
                                                        std::u16string_view base,
                                                        std::u16string_view type_name) {
  std::vector<RuleProblem> problems;
  OptionList kept;
  for (std::u16string_view word : Syntax::Lexicon::RuleWords()) {
    auto raw = reader(word);
    if (!raw) continue;
    if (word == u"one_of" || word == u"not") {
      Value items = PlainItems(*raw);
      // A list that can't be read as plain items is reported and left out, so the other rules are
      // still checked in the same pass.
      if (items.IsNull()) {
        problems.push_back({std::u16string(word), ListProblem(word, *raw)});
        continue;
      }
      kept.emplace_back(std::u16string(word), std::move(items));
    } else {
      kept.emplace_back(std::u16string(word), Value::Text(*raw));
    }
  }
  std::u16string problem;
  TypeRulesPtr rules = FromOptions(kept, problem);
  // Without rules there is nothing for the later checks to run on, so the result ends with this
  // problem, after the list problems already found.
  if (!rules) {
    problems.push_back({u"pattern", problem});
    return problems;
  }
  for (RuleProblem& found : rules->Problems(base, type_name)) problems.push_back(std::move(found));
  return problems;
}

}  // namespace Wendril::Core
