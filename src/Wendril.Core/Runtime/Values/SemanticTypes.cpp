/*
 * Answers questions about native types by name: converting a value, wording a mismatch and
 * checking options. Each function looks the type up through `Find`, which asks the registered
 * hook. With no hook or an unknown name, conversion fails and the others fall back to plain
 * wording or empty lists.
 */
#include "Wendril.Core/Runtime/Values/SemanticTypes.h"

#include "Wendril.Core/Runtime/Values/IWObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/NativeHooks.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Core::SemanticTypes {

namespace {

const INativeType* Find(std::u16string_view type) {
  const NativeHooks& hooks = NativeHooks::Get();
  return hooks.FindType ? hooks.FindType(type) : nullptr;
}

}  // namespace

// False with no `problem` means that the type is unknown or the value has no usable text; a
// refused text carries the reason `Parse` gave, if any. `converted` is cleared before `value` is
// read, so the two must not be the same object.
bool TryConvert(std::u16string_view type, const Value& value, Value& converted,
                std::optional<std::u16string>& problem) {
  converted = Value();
  problem.reset();
  const Value& v = Values::Unwrap(value);
  const INativeType* native = Find(type);
  if (native == nullptr) return false;
  HeapObject* object = v.Object();
  IWObject* wobject = object ? object->AsWObject() : nullptr;
  // A value already of this type is passed on unwrapped, without being written out and parsed
  // again.
  if (wobject != nullptr && wobject->TypeName() == type) {
    converted = v;
    return true;
  }
  std::u16string text;
  // A number for a type that takes none falls through to the later tests.
  if (v.IsNumeric() && native->TakesNumbers()) {
    text = Values::ToStr(v);
  } else if (v.IsText()) {
    text = v.TextView();
  } else if (ISemanticText* semantic = object ? object->AsSemanticText() : nullptr) {
    text = semantic->Text();
  } else {
    return false;
  }
  Value parsed;
  std::optional<std::u16string> reason;
  bool ok = native->Parse(text, parsed, reason);
  problem = std::move(reason);
  if (!ok) return false;
  converted = std::move(parsed);
  return true;
}

std::u16string Article(std::u16string_view type) {
  const INativeType* native = Find(type);
  if (native == nullptr || type.empty()) return u"a";
  // The type's own article wins over the vowel rule, which gives "an email" but "a uuid".
  if (auto own = native->Article()) return *own;
  // "an" before a vowel letter, except the names read letter by letter.
  if (type == u"uuid" || type == u"url") return u"a";
  const char16_t c = Syntax::TextCase::LowerAscii(type[0]);
  return std::u16string_view(u"aeiou").find(c) != std::u16string_view::npos ? u"an" : u"a";
}

std::u16string Mismatch(std::u16string_view type, const Value& value,
                        const std::optional<std::u16string>& reason) {
  const Value& v = Values::Unwrap(value);
  // Decided by name before the lookup, so this wording doesn't depend on the hook.
  if (type == u"password") {
    if (v.IsText()) return u"needs a password, but got text that " + reason.value_or(u"");
    return u"needs a password (text), but got a " + Values::TypeOf(v);
  }
  const INativeType* native = Find(type);
  // Text meant for a secret type is called just "text", so the message doesn't repeat it; other
  // values are described as usual.
  std::u16string text = u"needs " + Article(type) + u" " + std::u16string(type) + u", but got " +
                        (native && native->Secret() && v.IsText() ? std::u16string(u"text")
                                                                  : Values::Describe(value));
  if (reason) text += u": " + *reason;
  return text;
}

std::vector<std::u16string> OptionProblems(std::u16string_view type, const Value& value,
                                           const MapObject& options) {
  // Without options there is nothing to check, so the lookup is spared. An unknown type also gives
  // an empty list, which reads the same as no problems.
  if (options.Count() == 0) return {};
  const INativeType* native = Find(type);
  return native ? native->OptionProblems(value, options) : std::vector<std::u16string>{};
}

std::vector<std::u16string> OptionsOf(std::u16string_view type) {
  const INativeType* native = Find(type);
  return native ? native->Options() : std::vector<std::u16string>{};
}

}  // namespace Wendril::Core::SemanticTypes
