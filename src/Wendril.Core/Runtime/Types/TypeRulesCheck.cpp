// Checking one value against type rules: the messages of every broken rule,
// in a fixed order, handed to a sink that may stop the sequence early.

#include "Wendril.Core/Runtime/Types/NativeRules.h"
#include "Wendril.Core/Runtime/Types/TypeContext.h"
#include "Wendril.Core/Runtime/Types/TypeRules.h"
#include "Wendril.Core/Runtime/Values/Dates.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/SemanticTypes.h"
#include "Wendril.Core/Runtime/Values/UuidValue.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/NumberText.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Core {

using Syntax::Trimming::Trim;

namespace {

bool EndsWith(std::u16string_view text, std::u16string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

std::vector<Value> Items(const Value& list) {
  std::vector<Value> items;
  const std::size_t count = Values::ListCount(list);
  items.reserve(count);
  for (std::size_t i = 0; i < count; ++i) items.push_back(Values::ListAt(list, i));
  return items;
}

// The pattern's match of a text; running out of time counts as no match.
bool PatternMatches(const RegexValue& pattern, const Value& value, ITypeInterpreter* interpreter) {
  try {
    const Value& bare = Values::Unwrap(value);
    if (bare.IsText()) {
      return interpreter ? interpreter->MatchesRefinement(pattern, bare.TextView())
                         : pattern.Matcher().IsMatch(bare.TextView());
    }
    return pattern.Matcher().IsMatch(TypeRules::TextOf(value));
  } catch (const RegexLimitExceeded&) {
    return false;
  } catch (const WendrilException& error) {
    // Only the Timeout type is absorbed; any other script error goes on to the caller.
    if (error.Type() == u"Timeout") return false;
    throw;
  }
}

}  // namespace

// The first kind that fits decides: a number measures as itself with no unit, lists and maps by
// their entries, and text-like values by their length. Has stays false when nothing fits, which
// OutOfRange takes as in range.
TypeRules::Measure TypeRules::Size(const Value& given) {
  const Value& value = Values::Unwrap(given);
  const NativeRules& native = NativeRules::Get();
  if (value.IsNumber()) return {true, value.AsNumber(), u""};
  if (value.IsList()) return {true, static_cast<double>(Values::ListCount(value)), u"item"};
  if (value.IsMap()) return {true, static_cast<double>(value.As<MapObject>()->Count()), u"key"};
  if (native.HandleName) {
    if (auto name = native.HandleName(value)) {
      return {true, static_cast<double>(name->size()), u"character"};
    }
  }
  if (native.PasswordText) {
    if (auto plain = native.PasswordText(value)) {
      return {true, static_cast<double>(plain->size()), u"character"};
    }
  }
  if (HeapObject* object = value.Object()) {
    if (ISemanticText* semantic = object->AsSemanticText()) {
      return {true, static_cast<double>(semantic->Text().size()), u"character"};
    }
  }
  // The length is in UTF-16 code units, so a character outside the basic plane, such as most
  // emoji, counts as two.
  if (value.IsText()) return {true, static_cast<double>(value.TextView().size()), u"character"};
  return {};
}

// Both bounds are inclusive, and a bound that can't be read never puts a value out of range. For
// the text "ab" and a min of 3, Size gives 2, 2 < 3 holds, and the message is "must be at least 3
// characters".
std::pair<bool, std::u16string> TypeRules::OutOfRange(const Value& given, std::u16string_view bound,
                                                      bool is_min) {
  const Value& value = Values::Unwrap(given);
  const std::u16string bound_text(bound);
  if (value.IsDate()) {
    Value limit;
    if (!Dates::TryRead(bound, limit)) return {false, {}};
    // Instants are compared, so a UTC value meets a local bound fairly.
    Value at, limit_at;
    if (!Dates::TryReadUtc(value, at) || !Dates::TryReadUtc(limit, limit_at)) return {false, {}};
    const bool out = is_min ? at.Ticks() < limit_at.Ticks() : at.Ticks() > limit_at.Ticks();
    if (!out) return {false, {}};
    return {true,
            u"must be on or " + std::u16string(is_min ? u"after" : u"before") + u" " + bound_text};
  }
  const Measure measure = Size(value);
  if (!measure.Has) return {false, {}};
  double limit = 0;
  if (!Syntax::NumberText::TryRead(Trim(bound), limit)) return {false, {}};
  // NaN compares false both ways, so it is never out of range.
  const bool out = is_min ? measure.Amount < limit : measure.Amount > limit;
  if (!out) return {false, {}};
  const std::u16string word = is_min ? u"at least" : u"at most";
  // Singular only for a limit of exactly 1. The message quotes the bound as it was written, not
  // the number read from it.
  const std::u16string plural = limit == 1 ? u"" : u"s";
  if (measure.Unit == u"character") {
    return {true, u"must be " + word + u" " + bound_text + u" character" + plural};
  }
  if (!measure.Unit.empty()) {
    return {true, u"must have " + word + u" " + bound_text + u" " + std::u16string(measure.Unit) +
                      plural};
  }
  return {true, u"must be " + word + u" " + bound_text};
}

// The kind of the value, not a type name, picks which options are looked at, and at most one
// branch applies. The result follows the sink: true to go on, false once the sink has asked to
// stop, so a broken rule can still return true.
bool TypeRules::OptionProblems(const Value& given, const Sink& sink) const {
  const Value& value = Values::Unwrap(given);
  const NativeRules& native = NativeRules::Get();
  if (value.Kind() == ValueKind::Uuid) {
    auto v = Text(u"v");
    // Versions are compared as text. An absent `v` and the word any accept every version.
    if (v && *v != u"any") {
      const std::u16string version = Values::FormatNumber(value.As<UuidValue>()->Version());
      if (*v != version) {
        return sink(u"must be a version " + *v + u" UUID, but it is version " + version);
      }
    }
    return true;
  }
  if (native.EmailDomain) {
    if (auto domain = native.EmailDomain(value)) {
      Value domains;
      if (!TryGetOption(u"domains", domains) || !domains.IsList()) return true;
      std::vector<std::u16string> items;
      // Options may be written with or without a leading @ and in any case; both are evened out
      // here, so "@Example.com" is compared as "example.com".
      for (const Value& item : Items(domains)) {
        const std::u16string owned = Values::ToStr(item);
        std::u16string_view bare = Trim(owned);
        while (!bare.empty() && bare.front() == u'@') bare.remove_prefix(1);
        items.push_back(Syntax::TextCase::ToLowerInvariant(bare));
      }
      for (const std::u16string& item : items) {
        // The dot in front of the item limits the suffix match to real subdomains: example.com
        // admits mail.example.com but not notexample.com.
        if (*domain == item || EndsWith(*domain, u"." + item)) return true;
      }
      if (items.size() == 1) return sink(u"must be at " + items.front());
      std::u16string joined;
      for (const std::u16string& item : items) joined += (joined.empty() ? u"" : u", ") + item;
      return sink(u"must be at one of " + joined);
    }
  }
  if (native.PasswordText && native.PasswordText(value)) {
    if (!native.PasswordProblems) return true;
    PasswordRules rules;
    // An absent option and a falsy one both leave the requirement off.
    auto flag = [&](std::u16string_view word) {
      Value option;
      return TryGetOption(word, option) && Values::Truthy(option);
    };
    rules.Upper = flag(u"upper");
    rules.Lower = flag(u"lower");
    rules.Digit = flag(u"digit");
    rules.Symbol = flag(u"symbol");
    rules.Common = flag(u"common");
    Value score;
    // Without a score option the default of PasswordRules stays in place.
    if (TryGetOption(u"score", score) && !score.IsNull()) {
      rules.Score = Values::ToInt(score, u"score");
    }
    for (const std::u16string& message : native.PasswordProblems(value, rules)) {
      if (!sink(message)) return false;
    }
    return true;
  }
  if (native.NativeTypeOf) {
    if (auto type = native.NativeTypeOf(value)) {
      for (const std::u16string& message : SemanticTypes::OptionProblems(*type, value, *Options)) {
        if (!sink(message)) return false;
      }
    }
  }
  return true;
}

// Messages come in a fixed order: min, max, pattern, choices, then the options of the value's own
// kind. A broken rule doesn't end the run, so one value can give several messages; only a sink
// that answers false does, and every step passes that answer up.
bool TypeRules::CheckPlain(const Value& value, const ItemConverter* converter,
                           ITypeInterpreter* interpreter, bool include_choices,
                           const Sink& sink) const {
  Value option;
  for (const bool is_min : {true, false}) {
    if (TryGetOption(is_min ? u"min" : u"max", option) && !option.IsNull()) {
      auto [out, message] = OutOfRange(value, Trim(Values::ToStr(option)), is_min);
      if (out && !sink(message)) return false;
    }
  }
  if (Pattern && !PatternMatches(*Pattern, value, interpreter)) {
    // The pattern is quoted as the option gives it; the canonical form serves rules whose Pattern
    // was set without such an option.
    if (!sink(u"must match " + PatternText().value_or(Pattern->Canonical()))) return false;
  }
  if (include_choices) {
    // Items are written as plain values, so the text "1" would not strictly equal the number 1.
    // The converter brings each item to the base type first; without one, items are compared as
    // they stand.
    auto convert = [&](const Value& item) { return converter ? (*converter)(item) : item; };
    if (Value one_of = OneOf(); !one_of.IsNull()) {
      std::vector<Value> converted;
      bool found = false;
      for (const Value& item : Items(one_of)) {
        // Conversion goes on after a match has been found, and the converted forms are kept
        // because the message lists them.
        converted.push_back(convert(item));
        found = found || Values::StrictEquals(converted.back(), value);
      }
      if (!found) {
        std::u16string joined;
        for (const Value& item : converted) {
          if (!joined.empty()) joined += u", ";
          joined += item.IsNull() ? u"null" : Values::ToStr(item);
        }
        if (!sink(u"must be one of " + joined)) return false;
      }
    }
    if (Value reserved = Not(); !reserved.IsNull()) {
      for (const Value& item : Items(reserved)) {
        if (Values::StrictEquals(convert(item), value)) {
          if (!sink(u"is reserved ('" + Values::ToStr(value) + u"')")) return false;
          // One report is enough, even when the list holds the same item twice.
          break;
        }
      }
    }
  }
  return OptionProblems(value, sink);
}

std::vector<std::u16string> TypeRules::CheckPlain(const Value& value,
                                                  const ItemConverter* converter,
                                                  ITypeInterpreter* interpreter,
                                                  bool include_choices) const {
  std::vector<std::u16string> messages;
  CheckPlain(value, converter, interpreter, include_choices, [&](const std::u16string& message) {
    messages.push_back(message);
    return true;
  });
  return messages;
}

// The sink refuses the first message, so CheckPlain returns true only when there was none.
// Choices, database rules and validators are left out, and with no interpreter a pattern runs
// directly on its matcher.
bool TypeRules::AcceptsKnownChoice(const Value& value) const {
  return CheckPlain(value, nullptr, nullptr, false, [](const std::u16string&) { return false; });
}

// Runs in stages: plain rules, then database rules, then validators. Any plain message ends the
// check after the first stage, but a database message doesn't keep the validators from running.
void TypeRules::Check(ITypeInterpreter* interpreter, const Value& value, const ITypeScope* scope,
                      const ITypeModule* module, const ItemConverter& converter,
                      const Value* receiver, const Sink& sink) const {
  bool plain_failed = false;
  bool stopped = false;
  // An empty std::function throws when called, so it is passed on as null, which CheckPlain reads
  // as "no conversion".
  CheckPlain(value, converter ? &converter : nullptr, interpreter, true,
             [&](const std::u16string& message) {
               plain_failed = true;
               stopped = !sink(message);
               return !stopped;
             });
  // The other rules may rely on the plain rules having passed.
  if (plain_failed) return;
  for (const std::u16string& word : DatabaseWords()) {
    Value option;
    if (!TryGetOption(word, option) || option.IsNull()) continue;
    DatabaseHook hook = DatabaseRule();
    // A missing hook raises an Import error instead of letting the value pass unchecked. This is
    // reached only when the rule is set and the plain rules have passed.
    if (!hook) {
      throw WendrilException(
          Syntax::Wording::Prose(word + u": asks the database, which needs import Wendril.Data."),
          u"Import");
    }
    // The hook is called before the interpreter is tested below, so it can receive a null
    // interpreter.
    if (auto message = hook(interpreter, scope, module, word, Values::ToStr(option), value)) {
      if (!sink(*message)) return;
    }
  }
  // Validators are script code and can't run without an interpreter, so such a check ends after
  // the database rules.
  if (!interpreter) return;
  for (const Validator& validator : Validators) {
    Value result =
        interpreter->EvaluateTest(validator.Test.Value(), scope, module, value, receiver);
    if (!Values::Truthy(result)) {
      // Without a message of its own, a validator is reported by quoting its trimmed test text.
      const std::u16string message =
          validator.Message
              ? *validator.Message
              : u"doesn't pass the rule " + std::u16string(Trim(validator.Test.Value()));
      if (!sink(message)) return;
    }
  }
}

std::vector<std::u16string> TypeRules::Check(ITypeInterpreter* interpreter, const Value& value,
                                             const ITypeScope* scope, const ITypeModule* module,
                                             const ItemConverter& converter,
                                             const Value* receiver) const {
  std::vector<std::u16string> messages;
  Check(interpreter, value, scope, module, converter, receiver, [&](const std::u16string& m) {
    messages.push_back(m);
    return true;
  });
  return messages;
}

}  // namespace Wendril::Core
