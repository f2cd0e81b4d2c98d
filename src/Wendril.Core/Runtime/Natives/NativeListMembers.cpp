/*
 * Collects the filters and list methods a native type declares for lists of its values and looks
 * them up by name. Declarations append to two separate vectors and return the same object, so they
 * can be chained. Method and WithItems both go through Add and differ only in the flag that tells
 * whether the handler gets unwrapped items. A faulty declaration throws before it is appended. The
 * lookups return pointers into the vectors, so a pointer taken before a later declaration may no
 * longer hold.
 */
#include "Wendril.Core/Runtime/Natives/NativeListMembers.h"

#include <stdexcept>

#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {

namespace {

[[noreturn]] void Fault(const std::u16string& message) {
  throw std::logic_error(Syntax::Utf8::Encode(message));
}

// Empty text counts as blank, since the loop never runs. Only these four characters are space
// here; a no-break space counts as content.
bool Blank(std::u16string_view text) {
  for (char16_t c : text) {
    if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') return false;
  }
  return true;
}

// Filter names follow the naming rule of everything a package registers:
// lower-case letters, digits and _, beginning with a letter.
bool WellNamed(std::u16string_view name) {
  // The first character needs its own test because the loop also admits digits and _: "v4" passes,
  // "4v" and "_v" don't. The empty test must come first, as name[0] is read right after it.
  if (name.empty() || name[0] < u'a' || name[0] > u'z') return false;
  for (char16_t c : name) {
    if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_')) return false;
  }
  return true;
}

// Only A to Z change, each to the letter 32 places higher: A is 65 and becomes 97, which is a.
// Letters outside ASCII compare as they are.
char16_t Fold(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool SameIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

}  // namespace

NativeListMembers& NativeListMembers::Filter(std::u16string_view name, std::u16string_view summary,
                                             NativeListTest test) {
  const std::u16string n(name);
  if (!WellNamed(name)) {
    Fault(u"Native type " + type_name_ + u" declares list filter '" + n +
          u"': a filter's name is lower-case letters, digits and _, beginning with a letter.");
  }
  // An exact comparison is enough: WellNamed has already ruled out capitals, so no two stored
  // filters differ only in case and Find can match at most one.
  for (const auto& f : filters_) {
    if (f.Name == name)
      Fault(u"Native type " + type_name_ + u" declares list filter '" + n + u"' twice.");
  }
  if (Blank(summary)) {
    Fault(u"Native type " + type_name_ + u" declares list filter '" + n + u"' without a summary.");
  }
  filters_.push_back({n, std::u16string(summary), test});
  return *this;
}

NativeListMembers& NativeListMembers::Add(std::u16string_view name, std::u16string_view parameters,
                                          std::u16string_view summary, std::u16string_view result,
                                          NativeListMethod handler, std::u16string_view example,
                                          bool unwrapped) {
  for (const auto& m : methods_) {
    if (m.Name == name) {
      Fault(u"Native type " + type_name_ + u" declares list method '" + std::u16string(name) +
            u"' twice.");
    }
  }
  if (Blank(summary)) {
    Fault(u"Native type " + type_name_ + u" declares list method '" + std::u16string(name) +
          u"' without a summary: the editor shows it on hover.");
  }
  // The order follows the fields of NativeListMethodInfo, where the unwrapped flag comes before
  // the example, the reverse of this method's parameters.
  methods_.push_back({std::u16string(name), std::u16string(parameters), std::u16string(summary),
                      std::u16string(result), handler, unwrapped, std::u16string(example)});
  return *this;
}

NativeListMembers& NativeListMembers::Method(std::u16string_view name,
                                             std::u16string_view parameters,
                                             std::u16string_view summary,
                                             std::u16string_view result, NativeListMethod handler,
                                             std::u16string_view example) {
  return Add(name, parameters, summary, result, handler, example, true);
}

NativeListMembers& NativeListMembers::WithItems(
    std::u16string_view name, std::u16string_view parameters, std::u16string_view summary,
    std::u16string_view result, NativeListMethod handler, std::u16string_view example) {
  return Add(name, parameters, summary, result, handler, example, false);
}

const NativeListFilter* NativeListMembers::Find(std::u16string_view name) const {
  for (const auto& f : filters_) {
    if (SameIgnoringCase(f.Name, name)) return &f;
  }
  return nullptr;
}

// Case counts here, unlike in Find: a method declared as "sum" isn't found as "Sum". An undeclared
// name gives null.
const NativeListMethodInfo* NativeListMembers::FindMethod(std::u16string_view name) const {
  for (const auto& m : methods_) {
    if (m.Name == name) return &m;
  }
  return nullptr;
}

}  // namespace Wendril::Core
