/*
 * Gives test scripts three commands: two run a function under a fixed clock or changed environment
 * variables, the third checks an HTTP response. The first two follow one path: check the
 * arguments, put the override on the interpreter's host, call the work, and let a destructor put
 * the earlier state back. The response check compares one aspect after another and throws at the
 * first that differs, using Difference to point at the exact place inside JSON. Register must run
 * first, because it also sets the exception type name that failed checks share.
 */
#include "Wendril.Test/TestHelpers.h"

#include <optional>
#include <set>
#include <vector>

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Values/IWObject.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Testing {
namespace {

using Core::Value;
using Core::WendrilException;
namespace Values = Core::Values;

// Set once by Register, before any script can call the commands.
std::u16string failure_type_name = u"Assertion";

// Finds an argument by position or name and tells whether the caller really passed it. A set bit
// in Omitted overrides what Argument found: with Omitted at 16, index 4 counts as left out. The
// index is tested first because shifting a 64-bit value by 64 or more is undefined. Callers use
// value only after a true answer; null is not refused here, so a caller that minds it tests for
// it.
bool Given(Core::CallContext& context, std::size_t index, std::u16string_view name,
           const Value*& value) {
  value = context.Argument(index, name);
  if (index < 64 && (context.Omitted >> index) & 1) value = nullptr;
  return value && !value->IsUnset();
}

// The binder refuses a work that is no function already; this covers a call made without it.
const Value& Work(Core::CallContext& context, std::u16string_view name) {
  const Value* work = context.Argument(1, name);
  if (!work || !work->IsFunction()) throw WendrilException(u"work must be a function.", u"Type");
  return *work;
}

// Calls the work without arguments, in the scope and module of the command's own call. Its result
// becomes the command's result, and an exception passes through to the caller.
Value CallWork(Core::CallContext& context, const Value& work) {
  return context.Owner.Call(work, {}, nullptr, context.CallScope, context.CallModule);
}

std::u16string Json(const Value& value) { return Values::ToJson(value, false); }

// Takes the expected value before the actual one; swapping them would turn the message round. A
// wanted status of 200 against 404 reads "Expected status to be 200, got 404." The type name marks
// a failed check, whereas misuse of a command throws with Type.
[[noreturn]] void Mismatch(std::u16string_view subject, const Value& expected,
                           const Value& actual) {
  throw WendrilException(u"Expected " + std::u16string(subject) + u" to be " + Json(expected) +
                             u", got " + Json(actual) + u".",
                         failure_type_name);
}

// A missing member gives a default Value, so callers test the kind of the result instead of
// handling an error.
Value Member(Core::IWObject& object, std::u16string_view name) {
  Value value;
  if (!object.TryGetMember(name, value)) return Value();
  return value;
}

// Header names ignore case, so a map lookup by key would not do; the entries are searched in order
// and the first match wins.
Value Header(const Value& headers, std::u16string_view name) {
  if (!headers.IsMap()) return Value();
  for (const auto& entry : headers.As<Core::MapObject>()->Snapshot()) {
    if (Syntax::TextCase::EqualsIgnoringCase(entry.Key.TextView(), name)) return entry.Item;
  }
  return Value();
}

}  // namespace

void TestHelpers::Register(Core::PackageBuilder& builder, std::u16string_view failure_type) {
  // Copied into a string of its own, since the view's text need not outlive this call.
  failure_type_name = std::u16string(failure_type);
  Core::PackageBuilder::CommandOptions clock;
  clock.Help = u"Runs work with @now() and @today() fixed to the given date.";
  clock.Result = u"any";
  builder.CommandWith(u"with_clock", &WithClock, u"time: date, work: fn", clock);
  Core::PackageBuilder::CommandOptions environment;
  environment.Help =
      u"Runs work with overrides for @env() and $env. A null value hides a variable in this "
      u"scope.";
  environment.Result = u"any";
  builder.CommandWith(u"with_environment", &WithEnvironment, u"values: map, work: fn", environment);
  Core::PackageBuilder::CommandOptions response;
  response.Help =
      u"Checks an HTTP response's status, headers, redirect or JSON. An optional type validates "
      u"the body.";
  response.Result = u"null";
  // The order of these parameters fixes the positions 0 to 5 that AssertResponse passes to
  // Argument and Given, and the 5 it gives to MapAsArgument. Moving one means changing those
  // numbers too.
  builder.CommandWith(u"assert_response", &AssertResponse,
                      u"response, status?: number, headers?: map, redirect?: string, json?, "
                      u"as?: type",
                      response);
}

// Both arguments are checked before the host is touched, so a wrong call changes nothing.
Value TestHelpers::WithClock(Core::CallContext& context) {
  const Value* time = context.Argument(0, u"time");
  const Value date = time ? Values::Unwrap(*time) : Value();
  if (!date.IsDate()) throw WendrilException(u"time must be a date.", u"Type");
  const Value& work = Work(context, u"work");
  Core::WendrilHost& host = context.Owner.Host();
  // Keeps whatever was fixed before, possibly nothing. A nested with_clock therefore returns to
  // the outer date and not to the real time.
  const auto previous = host.FixedNow;
  host.FixedNow =
      Core::WendrilHost::FixedTime{date.Ticks(), static_cast<std::uint8_t>(date.GetDateKind())};
  // The destructor also runs when the work throws, so a failing test can't leave its date fixed
  // for the code that follows.
  struct Restore {
    Core::WendrilHost& host;
    std::optional<Core::WendrilHost::FixedTime> previous;
    ~Restore() { host.FixedNow = previous; }
  } restore{host, previous};
  return CallWork(context, work);
}

// Adds to the overrides already in force instead of replacing them, so nested calls see the outer
// ones too. With A set to 1 outside and a set to 2 inside, the work sees only the 2, and the 1 is
// back afterwards.
Value TestHelpers::WithEnvironment(Core::CallContext& context) {
  using Overrides = std::vector<std::pair<std::u16string, std::optional<std::u16string>>>;
  Core::WendrilHost& host = context.Owner.Host();
  // A copy: the host's own list stays as it is while the new one is built.
  Overrides overrides = host.EnvironmentOverrides.value_or(Overrides{});
  const Value* values = context.Argument(0, u"values");
  if (values && values->IsMap()) {
    for (const auto& entry : values->As<Core::MapObject>()->Snapshot()) {
      const std::u16string_view name = entry.Key.TextView();
      std::optional<std::u16string> value;
      // A null item leaves the optional empty, and that entry is still stored: it hides the
      // variable, while having no entry at all would not override it.
      if (!entry.Item.IsNull()) value = Values::ToStr(entry.Item);
      // Names ignore case: a later spelling replaces an earlier one.
      std::erase_if(overrides, [&](const auto& pair) {
        return Syntax::TextCase::EqualsIgnoringCase(pair.first, name);
      });
      overrides.emplace_back(std::u16string(name), std::move(value));
    }
  }
  const Value& work = Work(context, u"work");
  // Moved out only after Work has accepted the function. An exception before this point leaves the
  // host unchanged, and from here on Restore puts the old list back.
  auto previous = std::move(host.EnvironmentOverrides);
  host.EnvironmentOverrides = std::move(overrides);
  struct Restore {
    Core::WendrilHost& host;
    std::optional<Overrides> previous;
    ~Restore() { host.EnvironmentOverrides = std::move(previous); }
  } restore{host, std::move(previous)};
  return CallWork(context, work);
}

// Follows the first difference down through maps and lists and returns its path with both values
// there. Call it only for values that StrictEquals holds to be different. For {"a":[1,2]} against
// {"a":[1,3]} it goes through key a to index 1 and returns $["a"][1] with 2 and 3.
TestHelpers::Found TestHelpers::Difference(std::u16string path, const Value& expected,
                                           const Value& actual) {
  const Value absent = Value::Text(u"<absent>");
  if (expected.IsMap() && actual.IsMap()) {
    auto* e = expected.As<Core::MapObject>();
    auto* a = actual.As<Core::MapObject>();
    // Expected keys come first in their own order, then those found only in the actual map. So a
    // wrong or missing expected key is reported before an extra one.
    std::vector<std::u16string> keys;
    std::set<std::u16string> seen;
    for (const auto& entry : e->Snapshot()) {
      if (seen.insert(std::u16string(entry.Key.TextView())).second) {
        keys.emplace_back(entry.Key.TextView());
      }
    }
    for (const auto& entry : a->Snapshot()) {
      if (seen.insert(std::u16string(entry.Key.TextView())).second) {
        keys.emplace_back(entry.Key.TextView());
      }
    }
    for (const std::u16string& key : keys) {
      // The key is quoted as JSON, so dots, brackets or quotes inside it can't be mistaken for
      // part of the path.
      const std::u16string child = path + u"[" + Json(Value::Text(key)) + u"]";
      Value left, right;
      const bool has_left = e->TryGet(key, left);
      const bool has_right = a->TryGet(key, right);
      // Each key came from at least one of the maps, so when the left lacks it, the right value
      // has been filled in.
      if (!has_left) return {child, absent, right};
      if (!has_right) return {child, left, absent};
      if (!Values::StrictEquals(left, right)) return Difference(child, left, right);
    }
    // Reached when no single key differs; the maps are then reported whole.
    return {path, expected, actual};
  }
  if (expected.IsList() && actual.IsList()) {
    auto* e = expected.As<Core::ListObject>();
    auto* a = actual.As<Core::ListObject>();
    const std::size_t common = std::min(e->Count(), a->Count());
    for (std::size_t i = 0; i < common; ++i) {
      if (!Values::StrictEquals(e->At(i), a->At(i))) {
        return Difference(path + u"[" + Values::FormatNumber(static_cast<double>(i)) + u"]",
                          e->At(i), a->At(i));
      }
    }
    // Nothing in the common part differs, so the lengths are reported: [1] against [1,2] gives
    // $.length with 1 and 2.
    return {path + u".length", Value::Number(static_cast<double>(e->Count())),
            Value::Number(static_cast<double>(a->Count()))};
  }
  return {path, expected, actual};
}

// Checks the type, then status, headers, redirect and JSON, and reports only the first failure. An
// argument that was not given skips its check.
Value TestHelpers::AssertResponse(Core::CallContext& context) {
  const Value* response_value = context.Argument(0, u"response");
  Core::IWObject* response = nullptr;
  if (response_value) {
    const Value& plain = Values::Unwrap(*response_value);
    if (plain.Object()) response = plain.Object()->AsWObject();
  }
  const std::u16string type = response ? response->TypeName() : u"";
  // Two kinds of response are accepted, and they keep their body under different members: text for
  // response, body for http_response.
  if (type != u"response" && type != u"http_response") {
    throw WendrilException(u"assert_response requires an HTTP response.", u"Type");
  }
  const Value status = Member(*response, u"status");
  Value headers = Member(*response, u"headers");
  if (!headers.IsMap()) headers = Value::Object(Core::MapObject::Make());
  const Value* given = nullptr;
  if (Given(context, 1, u"status", given) && !Values::StrictEquals(status, *given)) {
    Mismatch(u"status", *given, status);
  }
  if (Given(context, 2, u"headers", given) && given->IsMap()) {
    // Only the headers named in the argument are compared; others in the response are ignored.
    for (const auto& entry : given->As<Core::MapObject>()->Snapshot()) {
      const Value actual = Header(headers, entry.Key.TextView());
      if (!Values::StrictEquals(actual, entry.Item)) {
        Mismatch(u"header '" + std::u16string(entry.Key.TextView()) + u"'", entry.Item, actual);
      }
    }
  }
  if (Given(context, 3, u"redirect", given)) {
    // The status must lie from 300 up to but not including 400: 302 passes, 400 fails. The kind is
    // tested first, so AsNumber is called only on a number.
    if (!status.IsNumber() || status.AsNumber() < 300 || status.AsNumber() >= 400) {
      throw WendrilException(
          u"Expected a redirect, but the response status was " + Values::ToStr(status) + u".",
          failure_type_name);
    }
    const Value location = Header(headers, u"Location");
    if (!Values::StrictEquals(location, *given)) Mismatch(u"redirect location", *given, location);
  }
  const Value* json = nullptr;
  const Value* as = nullptr;
  const bool has_json = Given(context, 4, u"json", json);
  const bool has_as = Given(context, 5, u"as", as) && !as->IsNull();
  // Leaves before the body is read, so a response whose body is not JSON can still have its status
  // and headers checked.
  if (!has_json && !has_as) return Value();
  Value parsed;
  try {
    const Value body = Member(*response, type == u"response" ? u"text" : u"body");
    parsed = Values::ParseJson(Values::ToStr(body));
    // Runs before the comparison, so with both arguments given, json is compared with the mapped
    // value and not with the plain parsed one.
    if (has_as) parsed = Core::Shapes::MapAsArgument(context, parsed, 5, u"The response JSON");
  } catch (const WendrilException& error) {
    // A body that doesn't parse or fit the type counts as a failed check, so the message is kept
    // but the exception gets the failure type.
    throw WendrilException(error.Message(), failure_type_name);
  }
  // The full comparison decides, and Difference only locates the place for the message; its path
  // starts at $, the root of the body.
  if (has_json && !Values::StrictEquals(parsed, *json)) {
    Found found = Difference(u"$", *json, parsed);
    Mismatch(u"JSON at " + found.Path, found.Expected, found.Actual);
  }
  return Value();
}

}  // namespace Wendril::Testing
