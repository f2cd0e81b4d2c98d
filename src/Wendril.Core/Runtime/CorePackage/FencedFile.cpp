/*
 * Lets a fenced value be recognised among other values, read by member name and compared, all on
 * the strength of its class name, kind and text.
 */
#include "Wendril.Core/Runtime/CorePackage/FencedFile.h"

namespace Wendril::Core {

const FencedFile* FencedFile::Of(const Value& value) {
  HeapObject* object = value.IsHeap() ? value.Object() : nullptr;
  return object && object->ClassName() == u"fenced" ? static_cast<const FencedFile*>(object)
                                                    : nullptr;
}

bool FencedFile::TryGetMember(std::u16string_view name, Value& result) {
  if (name == u"kind") {
    result = Value::Text(kind_);
    return true;
  }
  if (name == u"text") {
    result = Value::Text(text_);
    return true;
  }
  return false;
}

// Both kind and text count, so the same text under another kind is not equal.
bool FencedFile::OwnEquals(const HeapObject& other) const {
  if (other.ClassName() != u"fenced") return false;
  const auto& fenced = static_cast<const FencedFile&>(other);
  return fenced.kind_ == kind_ && fenced.text_ == text_;
}

}  // namespace Wendril::Core
