// The core package's commands, package variables and the methods of plain
// values that scripts use first.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "Wendril.Core/Runtime/CorePackage/Conversions.h"
#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/EnvironmentMap.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Natives/ListFilters.h"
#include "Wendril.Core/Runtime/Natives/NativeTypeRegistry.h"
#include "Wendril.Core/Runtime/Values/DateTicks.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

// Copies the host's arguments into a new list, so a script that changes the list leaves the host's
// own arguments alone.
Value Arguments(Interpreter& interpreter, Module&) {
  auto list = ListObject::Make();
  for (const std::u16string& argument : interpreter.Host().ScriptArguments()) {
    list->Append(Value::Text(argument));
  }
  return Value::Object(list);
}

Value OperatingSystem(Interpreter&, Module&) {
  auto map = MapObject::Make(7);
  // The fallback covers only a variable that isn't set. One that is set but empty comes back as
  // empty text, which is why temp is tested once more below.
  auto env = [](const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return Value::Text(Syntax::Utf8::Decode(value ? value : fallback));
  };
  map->Set(u"name", Value::Text(u"linux"));
  map->Set(u"user", env("USER", ""));
  char host[256] = {0};
  // The buffer starts zeroed and its last byte is never offered to the call, so the name stays
  // terminated even if it is cut short. A failed call gives an empty name.
  if (gethostname(host, sizeof host - 1) != 0) host[0] = 0;
  map->Set(u"machine", Value::Text(Syntax::Utf8::Decode(host)));
  map->Set(u"home", env("HOME", ""));
  std::u16string temp = env("TMPDIR", "/tmp").TextOrEmpty().empty()
                            ? u"/tmp"
                            : std::u16string(env("TMPDIR", "/tmp").TextView());
  // The folder always ends in a slash, so a script can append a file name directly: "/tmp" becomes
  // "/tmp/", while "/var/tmp/" stays as it is.
  if (temp.empty() || temp.back() != u'/') temp += u'/';
  map->Set(u"temp", Value::Text(temp));
  map->Set(u"separator", Value::Text(u"/"));
  map->Set(u"newline", Value::Text(u"\n"));
  return Value::Object(map);
}

// A module without a path gives null for path and name, but dir is still text: the host's working
// folder.
Value ScriptInfo(Interpreter& interpreter, Module& module) {
  auto map = MapObject::Make(3);
  map->Set(u"path", module.Path ? Value::Text(*module.Path) : Value());
  map->Set(u"dir",
           Value::Text(module.Path ? module.Directory : interpreter.Host().WorkingFolder()));
  map->Set(u"name", module.Path ? Value::Text(module.DisplayName) : Value());
  return Value::Object(map);
}

// A missing argument is passed on as null, along with a label such as "@range()'s start" that says
// which argument is meant.
double Number(const CallContext& context, std::size_t index, std::u16string_view name) {
  const Value* value = context.Argument(index, name);
  return Values::ToNumber(value ? *value : Value(),
                          u"@" + std::u16string(context.Name) + u"()'s " + std::u16string(name));
}

// The end is left out. A single positional argument is the end, counted from 0, so @range(3) gives
// 0, 1, 2.
Value Range(CallContext& context) {
  const std::size_t given = context.Positional.size();
  double start = 0, end;
  if (given <= 1) {
    end = Number(context, 0, u"start");
  } else {
    start = Number(context, 0, u"start");
    end = Number(context, 1, u"end");
  }
  // Without a step the direction follows the two ends, so @range(5, 2) gives 5, 4, 3. A given step
  // is used as it stands, and one that points away from the end, as in @range(0, 5, -1), gives an
  // empty list.
  double step = start <= end ? 1 : -1;
  if (context.Argument(2, u"step")) step = Number(context, 2, u"step");
  // A step of 0 would never move towards the end.
  if (step == 0) throw WendrilException(u"@range() can't have a step of 0.", u"Argument");
  auto list = ListObject::Make();
  for (double at = start; step > 0 ? at < end : at > end; at += step) {
    // The list may hold ten million items, and the one after that throws. This also stops a loop
    // whose step is too small to change a very large number.
    if (list->Count() >= 10000000) {
      throw WendrilException(u"The range is too large.", u"Limit");
    }
    list->Append(Value::Number(at));
  }
  return Value::Object(list);
}

// A single list argument is compared item by item; otherwise the arguments themselves are
// compared. No candidates, as with an empty list, gives null.
Value Best(CallContext& context, bool highest) {
  std::vector<Value> candidates(context.Positional.begin(), context.Positional.end());
  if (candidates.size() == 1 && Values::Unwrap(candidates[0]).IsList()) {
    // This copy keeps the list alive, because the clear below drops the candidate that held it.
    const Value list = Values::Unwrap(candidates[0]);
    candidates.clear();
    const std::size_t n = Values::ListCount(list);
    for (std::size_t i = 0; i < n; ++i) candidates.push_back(Values::ListAt(list, i));
  }
  if (candidates.empty()) return Value();
  Value best = candidates[0];
  for (std::size_t i = 1; i < candidates.size(); ++i) {
    std::optional<std::int32_t> order =
        Values::Compare(candidates[i], best, highest ? u"max" : u"min", false);
    // The comparison is strict, so the first of several equal candidates wins. A candidate that
    // Compare gives no order for is passed over.
    if (order && (highest ? *order > 0 : *order < 0)) best = candidates[i];
  }
  return best;
}

// Local time, as the command line's host sees it.
Value Now(CallContext& context) {
  // A test may fix the clock (@with_clock) for what it calls.
  if (const auto& fixed = context.Owner.Host().FixedNow) {
    // A fixed clock is returned with its own kind, without any shift to local time.
    return Value::Date(fixed->Ticks, static_cast<DateKind>(fixed->Kind));
  }
  // The offset is the one that applies at this very instant, so daylight saving is taken into
  // account. At 12:00 UTC with an offset of two hours, the result is 14:00 local time.
  const std::int64_t utc = DateTicks::NowUtc();
  return Value::Date(utc + DateTicks::LocalOffsetAtUtc(utc), DateKind::Local);
}

// Goes through Now, so a fixed clock changes today as well. A day is 86,400 seconds of 10,000,000
// ticks, and taking off the remainder leaves midnight. The result is marked Local whatever kind
// the fixed clock has.
Value Today(CallContext& context) {
  constexpr std::int64_t kTicksPerDay = 864000000000LL;
  const std::int64_t local = Now(context).Ticks();
  return Value::Date(local - local % kTicksPerDay, DateKind::Local);
}

Value Min(CallContext& context) { return Best(context, false); }
Value Max(CallContext& context) { return Best(context, true); }

Value CharOf(CallContext& context) {
  const double code = Number(context, 0, u"code");
  // The range is tested in negated form so that NaN, for which both comparisons are false, is
  // refused too. It also runs before the cast, which is undefined for numbers outside the
  // integer's range. Surrogates are refused because they are no characters on their own, and the
  // round trip through an integer catches fractions such as 65.5.
  if (!(code >= 0 && code <= 0x10FFFF) || (code >= 0xD800 && code <= 0xDFFF) ||
      code != static_cast<double>(static_cast<std::int64_t>(code))) {
    throw WendrilException(
        u"@char_of() needs a Unicode code point, but got " + Values::FormatNumber(code) + u".",
        u"Argument");
  }
  const auto point = static_cast<char32_t>(code);
  std::u16string text;
  if (point < 0x10000) {
    text += static_cast<char16_t>(point);
  } else {
    // Code points from 0x10000 up need a surrogate pair. For 0x1F600 the rest is 0xF600: its upper
    // bits give 0x3D and so 0xD83D, its lower ten bits give 0x200 and so 0xDE00.
    text += static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10));
    text += static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
  }
  return Value::Text(text);
}

// The default is used only when the lookup finds nothing, and without a default the answer is
// null.
Value Env(CallContext& context) {
  const Value* name = context.Argument(0, u"name");
  const Value* fallback = context.Argument(1, u"default");
  const std::u16string key = name ? Values::ToStr(*name) : Values::ToStr(Value());
  if (auto value = EnvironmentMap::Lookup(context.Owner.Host(), key)) return Value::Text(*value);
  return fallback ? *fallback : Value();
}

Value Environment(Interpreter& interpreter, Module&) {
  return Value::Object(EnvironmentMap::Make(interpreter.Host()));
}

// Calls work until it returns, at most `times` times, and gives back its result. Arguments are
// checked before the first call, so a wrong `when` is reported even if work would have succeeded
// at once.
Value Retry(CallContext& context) {
  const double times = Number(context, 0, u"times");
  // The range comes first, so the cast to int is defined and NaN is refused.
  if (!(times >= 1 && times <= 1000) || times != static_cast<double>(static_cast<int>(times))) {
    throw WendrilException(u"@retry() needs times: a whole number from 1 to 1000.", u"Argument");
  }
  const Value* work = context.Argument(1, u"work");
  if (!work || !work->IsFunction()) {
    throw WendrilException(u"@retry() needs work: a function, such as @retry(3, @work).",
                           u"Argument");
  }
  // Backoff is in seconds; 0.5 becomes 500,000 microseconds below. Without one, the next attempt
  // follows at once.
  double backoff = 0;
  if (const Value* b = context.Argument(2, u"backoff")) Values::TryNumber(*b, backoff);
  const Value* when = context.Argument(3, u"when");
  if (when && !when->IsFunction()) {
    throw WendrilException(
        u"when: takes a function of the error: when: fn(err) => $err.type == 'Timeout'.",
        u"Argument");
  }
  // The loop has no end condition because it leaves only through the return or a throw. With times
  // 3, work gets 1, 2 and 3 as its argument, and there are at most two waits.
  for (int attempt = 1;; ++attempt) {
    try {
      Value number = Value::Number(attempt);
      return context.Owner.Call(*work, std::span<const Value>(&number, 1), nullptr,
                                context.CallScope, context.CallModule);
    } catch (const WendrilException& error) {
      // After the last attempt the original error goes on unchanged, without asking `when` and
      // without waiting. Exceptions other than WendrilException are never retried.
      if (attempt >= static_cast<int>(times)) throw;
      if (when) {
        Value failure = error.ToValue();
        // A falsy answer ends the retries with the error from work. An error thrown by `when`
        // itself isn't caught here and replaces it.
        if (!Values::Truthy(context.Owner.Call(*when, std::span<const Value>(&failure, 1), nullptr,
                                               context.CallScope, context.CallModule))) {
          throw;
        }
      }
      // Waits in short sleeps so that a cancellation cuts the wait short within about 5
      // milliseconds. The steady clock keeps the wait's length independent of changes to the
      // system time.
      const auto until = std::chrono::steady_clock::now() +
                         std::chrono::microseconds(static_cast<std::int64_t>(backoff * 1e6));
      while (backoff > 0 && std::chrono::steady_clock::now() < until &&
             !context.Owner.Options().Cancellation.IsCancelled()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
  }
}

void NoArguments(CallContext& context) {
  // Named can be a null pointer when no named arguments were passed, so it is tested before use.
  if (!context.Positional.empty() || (context.Named && !context.Named->empty())) {
    throw WendrilException(u"->" + std::u16string(context.Name) + u"() takes no arguments.",
                           u"Argument");
  }
}

Value ToString(const Value& receiver, CallContext&) { return Values::ToStrValue(receiver); }

Value ListCount(const Value& receiver, CallContext& context) {
  // Counts with a condition are a likely mistake here, so the error points to ->count_of(fn).
  if (!context.Positional.empty()) {
    throw WendrilException(
        u"->count() takes no arguments. To count the items that match, use ->count_of(fn).",
        u"Argument");
  }
  return Value::Number(static_cast<double>(Values::ListCount(receiver)));
}

Value ListPush(const Value& receiver, CallContext& context) {
  const ValueKind kind = receiver.Kind();
  // This check must come before the cast to ListObject below; other values that count as lists are
  // refused.
  if (kind != ValueKind::List && kind != ValueKind::TypedList) {
    throw WendrilException(u"->push() needs a list that can change.", u"Type");
  }
  auto* list = receiver.As<ListObject>();
  // A list nobody else holds is appended to in place, so that $xs = $xs->push($x) in a loop
  // stays linear; any other receiver stays as it is and the result is a new list.
  if (context.ReceiverUnique) {
    for (const Value& item : context.Positional) list->Append(item);
    return receiver;
  }
  // Works on a copy, so others holding the list see no change: if $a is [1, 2] and still in use,
  // $a->push(3) gives a new list of three and $a keeps two.
  std::vector<Value> items = list->Snapshot();
  items.reserve(items.size() + context.Positional.size());
  items.insert(items.end(), context.Positional.begin(), context.Positional.end());
  // The new list keeps the item type of the old one. The kind checked here is what makes the
  // static_cast valid.
  if (kind == ValueKind::TypedList) {
    return Value::Object(
        MakeRef<TypedList>(static_cast<const TypedList*>(list)->ItemType(), std::move(items)));
  }
  return Value::Object(ListObject::Make(std::move(items)));
}

Value MapCount(const Value& receiver, CallContext& context) {
  NoArguments(context);
  return Value::Number(static_cast<double>(receiver.As<MapObject>()->Count()));
}

Value MapHas(const Value& receiver, CallContext& context) {
  const Value* key = context.Argument(0, u"key");
  // A text key is looked up with the hash its text keeps, so a key read, tested and stored
  // again is hashed once.
  if (key && key->IsText()) return Value::Boolean(receiver.As<MapObject>()->Contains(*key));
  // Other keys are turned into text before the lookup, so a number is found under its text form.
  return Value::Boolean(receiver.As<MapObject>()->Contains(key ? Values::ToStr(*key) : u""));
}

Value MapKeys(const Value& receiver, CallContext&) {
  return Value::Object(ListObject::Make(receiver.As<MapObject>()->Keys()));
}

// The values are collected into a new list, so adding to or removing from it leaves the map's
// entries alone.
Value MapValues(const Value& receiver, CallContext&) {
  std::vector<Value> values;
  for (auto& entry : receiver.As<MapObject>()->Snapshot()) values.push_back(entry.Item);
  return Value::Object(ListObject::Make(std::move(values)));
}

}  // namespace

// The names in these parameter texts are the ones the functions pass to Argument, at the same
// positions, so a rename or a new order must be made in both places.
void CorePackage::RegisterCommands(PackageBuilder& builder) {
  builder.CommandWith(u"now", Now, u"");
  builder.CommandWith(u"today", Today, u"");
  builder.CommandWith(u"range", Range, u"start, end?, step?");
  builder.CommandWith(u"retry", Retry, u"times: number, work: fn, backoff?: duration, when?: fn");
  builder.CommandWith(u"min", Min, u"values...");
  builder.CommandWith(u"max", Max, u"values...");
  builder.CommandWith(u"char_of", CharOf, u"code: number");
  builder.CommandWith(u"env", Env, u"name, default?");
  for (const NativeType* type : NativeTypeRegistry::All()) type->DeclareCommands(builder);
  RegisterI18n(builder);
}

void CorePackage::RegisterVariables(PackageBuilder& builder) {
  builder.Variable(u"args", Arguments);
  // Building it decodes the whole environment, which most scripts never read.
  builder.VariableWhereNamed(u"env", Environment);
  builder.Variable(u"os", OperatingSystem);
  builder.Variable(u"script", ScriptInfo);
}

void CorePackage::RegisterMethods(PackageBuilder& builder) {
  Conversions::Register(builder);
  builder.Method(u"any", u"to_string", ToString, u"");
  RegisterValueMethods(builder);
  // The parameter text is empty, yet ListCount has its own error for surplus arguments.
  builder.Method(u"list", u"count", ListCount, u"").AnswersTooMany = true;
  builder.Method(u"list", u"push", ListPush, u"items...").AppendsItems = true;
  RegisterListMethods(builder);
  RegisterMoreListMethods(builder);
  builder.Method(u"map", u"keys", MapKeys, u"");
  builder.Method(u"map", u"values", MapValues, u"");
  // MapHas copes with a missing key itself instead of relying on one being given.
  builder.Method(u"map", u"has", MapHas, u"key").TakesMissing = true;
  builder.Method(u"map", u"count", MapCount, u"");
  RegisterMapMethods(builder);
  RegisterNumberMethods(builder);
  RegisterDateMethods(builder);
  RegisterMoreDateMethods(builder);
  RegisterStringMethods(builder);
  RegisterSequenceMethods(builder);
  RegisterShapeMethods(builder);
  RegisterSetMethods(builder);
  ListFilters::Register(builder);
  // RegisterNativeMethods is handed over as a callback and not called here. The second function
  // tells which type names it concerns: those the native type registry knows.
  builder.MethodsOnFirstUse(&RegisterNativeMethods, [](std::u16string_view type) {
    return NativeTypeRegistry::Get(type) != nullptr;
  });
}

void CorePackage::RegisterNativeMethods(PackageBuilder& builder) {
  // The methods native types declare, with their parameter texts, so calls bind bare flags
  // and words (->cells(columns), ->strength(symbol)); the values' own dispatch runs them.
  for (const NativeType* type : NativeTypeRegistry::All()) {
    for (const NativeMember& member : type->MemberTable().All()) {
      // Properties are skipped because they are read and not called. A method already registered
      // for the type under the same name is kept, so a handler registered earlier wins over the
      // native type's own.
      if (member.Property || builder.Registered(type->Name(), member.Name)) continue;
      builder.Method(type->Name(), member.Name, member.Handler, member.Parameters, member.Summary,
                     member.Result);
    }
  }
}

}  // namespace Wendril::Core
