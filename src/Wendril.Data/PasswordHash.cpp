/*
 * Checks a candidate against a stored hash, first making it a password value, and finds the hash
 * that a script value holds.
 */
#include "Wendril.Data/PasswordHash.h"

#include "Wendril.Core/Runtime/Natives/PasswordValue.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Data {

bool PasswordHash::Verify(const Core::Value& given) const {
  const Core::Value& value = Core::Values::Unwrap(given);
  Core::Value password = value;
  // A password value is used as it is. Text must first pass TryCreate, and a refusal there means
  // no match, not an error.
  if (!dynamic_cast<Core::PasswordValue*>(value.Object())) {
    if (!value.IsText()) return false;
    std::u16string problem;
    if (!Core::PasswordValue::TryCreate(value.TextView(), password, problem)) return false;
  }
  try {
    return static_cast<Core::PasswordValue*>(password.Object())->Verify(hash_);
  } catch (const Core::WendrilException&) {
    // A hash of neither form matches nothing.
    return false;
  }
}

const PasswordHash* AsPasswordHash(const Core::Value& value) {
  return dynamic_cast<const PasswordHash*>(Core::Values::Unwrap(value).Object());
}

}  // namespace Wendril::Data
