/*
 * Connects the uuid type to UuidValue, which does the parsing and holds the version and timestamp.
 * The field getters reach it through Of and answer null for any other value.
 */
#include "Wendril.Core/Runtime/Natives/UuidType.h"

#include "Wendril.Core/Runtime/Values/UuidValue.h"

namespace Wendril::Core {

namespace {

// The kind is tested before the cast, and the null result is what lets the getters below answer
// null instead of failing.
const UuidValue* Of(const Value& self) {
  return self.Kind() == ValueKind::Uuid ? self.As<UuidValue>() : nullptr;
}

Value Version(const Value& self) {
  const UuidValue* uuid = Of(self);
  return uuid ? Value::Number(uuid->Version()) : Value();
}

Value Timestamp(const Value& self) {
  const UuidValue* uuid = Of(self);
  return uuid ? uuid->Timestamp() : Value();
}

}  // namespace

// Sets `result` only on success and `problem` only on failure; the other one is left as the caller
// passed it.
bool UuidType::Parse(std::u16string_view text, Value& result,
                     std::optional<std::u16string>& problem) const {
  Ref<UuidValue> uuid;
  std::u16string why;
  if (!UuidValue::TryParse(text, uuid, why)) {
    problem = std::move(why);
    return false;
  }
  result = Value::Object(std::move(uuid));
  return true;
}

// The getters are passed as plain function pointers, so they work from the value alone and keep no
// state.
void UuidType::DeclareMembers(NativeMembers& members) const {
  members
      .Field(u"version", u"number",
             u"The UUID's version: 4 for random ones, 7 for time-ordered ones, 8 for custom ones "
             u"(0 for the nil UUID).",
             &Version)
      .Examples(
          u"uuid.version",
          u"<let name=\"id\" type=\"uuid\" value=\"3f2a8c1e-9b7d-4c2a-8e1f-0a9b8c7d6e5f\" />\n"
          u"<echo>{ $id.version }</echo>")
      .Field(u"timestamp", u"date",
             u"When a version 7 UUID was made, in UTC, or null for other versions.", &Timestamp)
      .Examples(u"uuid.timestamp",
                u"<let name=\"id\" value=\"@uuid(v: 7)\" />\n"
                u"<echo>{ $id.timestamp->format('yyyy') }</echo>");
}

}  // namespace Wendril::Core
