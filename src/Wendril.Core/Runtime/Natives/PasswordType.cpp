/*
 * Connects the script's password type to PasswordValue, which does the hashing, checking and
 * scoring. Parse turns text into such a value or a reason for refusing it, and DeclareMembers ties
 * each method name to a small function that reads its arguments from the call and passes them on.
 * `hash` and `needs_rehash` both use the password's own algorithm, so a hash made with the
 * defaults is judged by the same choice. `is_strong` is `strength` reduced to its ok entry, which
 * keeps the two in agreement.
 */
#include "Wendril.Core/Runtime/Natives/PasswordType.h"

#include <algorithm>

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Natives/PasswordValue.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {

namespace {

// The cast is unchecked and nothing is unwrapped, so self must hold a PasswordValue directly. The
// reference points into that object and lasts as long as it does.
const PasswordValue& Of(const Value& self) { return *static_cast<PasswordValue*>(self.Object()); }

// A missing argument and an explicit null both come back as none, while an empty string counts as
// given.
std::optional<std::u16string> TextArgument(CallContext& context, std::size_t index,
                                           std::u16string_view name) {
  const Value* argument = context.Argument(index, name);
  if (!argument || argument->IsNull()) return std::nullopt;
  return Values::ToStr(*argument);
}

Value HashMember(const Value& self, CallContext& context) {
  const PasswordValue& password = Of(self);
  // An algorithm named in the call wins over the password's own; `hash(algorithm: null)` counts as
  // unnamed.
  auto algorithm = TextArgument(context, 0, u"algorithm");
  return Value::Text(password.Hash(algorithm ? algorithm : password.Algorithm()));
}

Value VerifyMember(const Value& self, CallContext& context) {
  return Value::Boolean(Of(self).Verify(TextArgument(context, 0, u"hash")));
}

// The password's text plays no part: the stored hash is compared with the algorithm alone. The
// answer therefore doesn't say whether the hash belongs to this password, which is what `verify`
// is for.
Value NeedsRehashMember(const Value& self, CallContext& context) {
  return Value::Boolean(
      PasswordValue::NeedsRehash(TextArgument(context, 0, u"hash"), Of(self).Algorithm()));
}

// Returns an owned copy, because callers pass a temporary string and a view into it would dangle.
std::u16string Trim(const std::u16string& text) {
  return std::u16string(NativeType::StripSpace(text));
}

// Gathers the rules, lets RuleProblems list those the password breaks, and returns a map with the
// score beside them. 'marigold4' with `min: 12, symbol` breaks both: it has 9 characters and no
// symbol.
Value Strength(const Value& self, CallContext& context) {
  const PasswordValue& password = Of(self);
  auto given = [&](std::size_t index, std::u16string_view name) -> const Value* {
    const Value* v = context.Argument(index, name);
    return v && !v->IsNull() ? v : nullptr;
  };
  // Unlike `given`, this doesn't treat null as missing: a null flag is judged by Truthy, and the
  // default applies just when the argument is absent.
  auto flag = [&](std::size_t index, std::u16string_view name, bool otherwise) {
    const Value* v = context.Argument(index, name);
    return v ? Values::Truthy(*v) : otherwise;
  };
  const Value* min = given(0, u"min");
  const Value* max = given(1, u"max");
  const Value* score = given(8, u"score");
  std::vector<std::u16string> words;
  if (const Value* forbidden = given(7, u"not")) {
    // `not` takes one text or a list of them; both end up as trimmed entries in words.
    const Value& list = Values::Unwrap(*forbidden);
    if (list.IsList()) {
      for (std::size_t i = 0, n = Values::ListCount(list); i < n; ++i) {
        words.push_back(Trim(Values::ToStr(Values::ListAt(list, i))));
      }
    } else {
      words.push_back(Trim(Values::ToStr(list)));
    }
    // Runs after trimming, so ' ab ' counts as 2 and is dropped while 'abc' stays. Empty entries
    // go too; an empty text is contained in any password.
    std::erase_if(words, [](const std::u16string& w) { return w.size() < 3; });
  }
  // With no arguments the rules are at least 8 characters, no maximum, no required kinds of
  // character, no common password and a score of 3. A requested score is clamped, so 9 becomes 4
  // and -1 becomes 0.
  const auto problems = PasswordValue::RuleProblems(
      password, min ? Values::ToInt(*min, u"min") : 8,
      max ? std::optional<std::int32_t>(Values::ToInt(*max, u"max")) : std::nullopt,
      flag(2, u"upper", false), flag(3, u"lower", false), flag(4, u"digit", false),
      flag(5, u"symbol", false), flag(6, u"common", true), words,
      score ? std::clamp(Values::ToInt(*score, u"score"), 0, 4) : 3);
  // A common password scores 0 whatever Score would say, even when `common: false` lifts the rule
  // against it.
  const int points =
      PasswordValue::IsCommon(password.Text()) ? 0 : PasswordValue::Score(password.Text());
  std::vector<Value> texts;
  texts.reserve(problems.size());
  for (const auto& p : problems) texts.push_back(Value::Text(p));
  auto map = MapObject::Make();
  map->Set(u"score", Value::Number(points));
  map->Set(u"label", Value::Text(PasswordValue::Label(points)));
  // Depends on the rules, not on the points alone: a high score with a missing required symbol is
  // still not ok.
  map->Set(u"ok", Value::Boolean(problems.empty()));
  map->Set(u"problems", Value::Object(ListObject::Make(std::move(texts))));
  return Value::Object(std::move(map));
}

// Passes the same call on, so the rules are read by the same names and positions. Strength sets ok
// on each path, so the lookup finds it.
Value IsStrong(const Value& self, CallContext& context) {
  Value map = Strength(self, context);
  Value ok;
  map.As<MapObject>()->TryGet(u"ok", ok);
  return ok;
}

Value Reveal(const Value& self, CallContext&) { return Value::Text(Of(self).Text()); }

}  // namespace

// The reason is handed over on failure; on success problem is left untouched.
bool PasswordType::Parse(std::u16string_view text, Value& result,
                         std::optional<std::u16string>& problem) const {
  std::u16string why;
  if (!PasswordValue::TryCreate(text, result, why)) {
    problem = std::move(why);
    return false;
  }
  return true;
}

void PasswordType::DeclareMembers(NativeMembers& members) const {
  const std::u16string let =
      u"<let name=\"pw\" type=\"password\" value=\"'amber lantern pebbles cactus'\" />\n";
  // Shared by `strength` and `is_strong`. The order must match the positions Strength reads, from
  // min at 0 to score at 8; moving one here alone would make unnamed arguments land on the wrong
  // rule.
  const std::u16string rules =
      u"min?: int, max?: int, upper?: bool, lower?: bool, digit?: bool, symbol?: bool, common?: "
      u"bool, not?: string|string[], score?: int";
  members
      .Method(u"hash", u"algorithm?: argon2id | bcrypt",
              u"A hash to store instead of the password: argon2id (the default) or bcrypt, with "
              u"a new random salt each time.",
              u"string", &HashMember)
      .Examples(u"password->hash", let + u"<echo>{ $pw->hash()->starts_with('$argon2id$') }</echo>")
      .Method(u"verify", u"hash: string",
              u"True when this is the password the stored hash was made from. Takes the same "
              u"time whether it matches or not.",
              u"bool", &VerifyMember)
      .Examples(u"password->verify", let +
                                         u"<let name=\"stored\" value=\"$pw->hash()\" />\n"
                                         u"<echo>{ $pw->verify($stored) }</echo>")
      .Method(u"needs_rehash", u"hash: string",
              u"True when the stored hash was made with weaker settings or another algorithm "
              u"than ->hash() uses now, so it should be replaced after a successful login.",
              u"bool", &NeedsRehashMember)
      .Examples(u"password->needs_rehash",
                let + u"<echo>{ $pw->needs_rehash($pw->hash(algorithm: 'bcrypt')) }</echo>")
      .Method(u"strength", rules,
              u"How hard the password is to guess: { score (0 to 4), label, ok, problems }. "
              u"Rules: min length (8), max, upper, lower, digit, symbol, common (true rejects "
              u"well-known passwords), not (text it mustn't contain) and score (the lowest score "
              u"that passes, 3).",
              u"map", &Strength)
      .Examples(u"password->strength",
                u"<let name=\"pw\" type=\"password\" value=\"'marigold4'\" />\n"
                u"<echo>{ $pw->strength(min: 12, symbol).problems }</echo>")
      .Method(u"is_strong", rules, u"True when the password passes ->strength() with these rules.",
              u"bool", &IsStrong)
      .Examples(u"password->is_strong", let + u"<echo>{ $pw->is_strong(min: 12) }</echo>")
      .Method(u"reveal", u"",
              u"The password's text. Only use it to pass the password on, such as to another "
              u"service's login.",
              u"string", &Reveal)
      .Examples(u"password->reveal",
                u"<let name=\"pw\" type=\"password\" value=\"'b7anjo!'\" />\n"
                u"<echo>$pw is { $pw->reveal()->count() } characters</echo>");
}

}  // namespace Wendril::Core
