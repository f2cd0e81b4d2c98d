/*
 * Builds a closed set of words as a script map and checks values against it. The constructor fills
 * the member list and the map together, and Check turns a given value into a member's declared
 * spelling or raises a Type error that lists them all. Check first shows the value to the bare-dot
 * reader, a process-wide pointer that is skipped while null.
 */
#include "Wendril.Core/Runtime/Types/EnumType.h"

#include <atomic>

#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Core {

namespace {

std::atomic<EnumType::BareDotReader> bare_dot_reader{nullptr};

std::u16string JoinMembers(const std::vector<std::u16string>& members) {
  std::u16string out;
  for (const std::u16string& member : members) out += (out.empty() ? u"" : u", ") + member;
  return out;
}

}  // namespace

EnumType::EnumType(std::u16string name, const std::vector<std::u16string>& members)
    : name_(std::move(name)) {
  for (const std::u16string& member : members) {
    // Set below fills the map as the loop runs, so a repeated member is skipped in both the map
    // and the list.
    if (Contains(member)) continue;
    members_.push_back(member);
    Set(member, Value::Text(member));
  }
}

std::u16string EnumType::Noun() const { return noun_ ? *noun_ : u"a " + name_; }

std::u16string EnumType::NoMember(std::u16string_view type_name, std::u16string_view member,
                                  const std::vector<std::u16string>& members) {
  return std::u16string(type_name) + u" has no '" + std::u16string(member) + u"'. Use one of: " +
         JoinMembers(members) + u".";
}

void EnumType::SetBareDotReader(BareDotReader reader) noexcept {
  bare_dot_reader.store(reader, std::memory_order_release);
}

std::u16string EnumType::Check(const Value& given, std::u16string_view subject) const {
  Value value = given;
  if (BareDotReader reader = bare_dot_reader.load(std::memory_order_acquire)) {
    // A bare-dot value is replaced by its name as text, so .large takes the same path as 'large'.
    if (auto name = reader(given)) value = Value::Text(*name);
  }
  value = Values::Unwrap(value);
  if (value.IsText()) {
    const std::u16string_view text = Syntax::Trimming::Trim(value.TextView());
    for (const std::u16string& member : members_) {
      // Case and outer spaces are ignored, but the declared spelling is returned: ' LARGE ' gives
      // `large`.
      if (Syntax::TextCase::EqualsIgnoringCase(member, text)) return member;
    }
  }
  std::u16string message = std::u16string(subject) + u" must be " + Noun() + u": " +
                           JoinMembers(members_) + u". It was " + Values::Describe(value) + u".";
  // Only text can be a misspelled member, so other values get no suggestion.
  if (value.IsText()) {
    if (auto near = Syntax::Spelling::Closest(Syntax::Trimming::Trim(value.TextView()), members_)) {
      message += u" Did you mean " + *near + u"?";
    }
  }
  throw WendrilException(message, u"Type");
}

}  // namespace Wendril::Core
