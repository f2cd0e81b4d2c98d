/*
 * Builds the table of properties and methods one native type declares. Field and Method first let
 * Add check the name and summary and append a bare entry, then fill in the rest through the
 * reference it returns. RefusesMissing and Examples change entries that are already in the table,
 * so they must come after the declarations they refer to. A fault in a declaration throws
 * std::logic_error.
 */
#include "Wendril.Core/Runtime/Natives/NativeMembers.h"

#include <stdexcept>

#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {

namespace {

[[noreturn]] void Fault(const std::u16string& message) {
  throw std::logic_error(Syntax::Utf8::Encode(message));
}

bool Blank(std::u16string_view text) {
  for (char16_t c : text) {
    if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') return false;
  }
  return true;
}

}  // namespace

NativeMember& NativeMembers::Add(std::u16string_view name, bool property,
                                 std::u16string_view summary) {
  for (const auto& m : members_) {
    // The name and the property flag together are the key, so a type may have a property and a
    // method of the same name.
    if (m.Name == name && m.Property == property) {
      Fault(u"Native type " + type_name_ + u" declares member '" + std::u16string(name) +
            u"' twice.");
    }
  }
  if (Blank(summary)) {
    Fault(u"Native type " + type_name_ + u" declares member '" + std::u16string(name) +
          u"' without a summary: the editor shows it on hover.");
  }
  // This reference points into the vector, and the next Add may move the entries. Callers must
  // finish with it before they declare another member.
  NativeMember& member = members_.emplace_back();
  member.Name = std::u16string(name);
  member.Property = property;
  member.Summary = std::u16string(summary);
  return member;
}

NativeMembers& NativeMembers::Field(std::u16string_view name, std::u16string_view result,
                                    std::u16string_view summary, NativeGetter getter) {
  NativeMember& m = Add(name, true, summary);
  m.Result = std::u16string(result);
  m.Getter = getter;
  return *this;
}

NativeMembers& NativeMembers::Method(std::u16string_view name, std::u16string_view parameters,
                                     std::u16string_view summary, std::u16string_view result,
                                     NativeMethod handler) {
  NativeMember& m = Add(name, false, summary);
  m.Parameters = std::u16string(parameters);
  m.Signature = Syntax::Signature::Parse(m.Parameters);
  m.Display = u"->" + m.Name + u"()";
  m.Result = std::u16string(result);
  m.Handler = handler;
  return *this;
}

NativeMembers& NativeMembers::RefusesMissing() {
  // The search runs from the end and passes over properties, so a Field declared between the
  // method and this call doesn't take the mark.
  for (auto m = members_.rbegin(); m != members_.rend(); ++m) {
    if (m->Property) continue;
    m->RefusesMissing = true;
    return *this;
  }
  Fault(u"Native type " + type_name_ + u" marks a method before declaring one.");
}

NativeMembers& NativeMembers::Examples(std::u16string_view target, std::u16string_view script) {
  // "type.name" names a property, "type->name" a method; read in place, since every native
  // type attaches its examples at start.
  std::u16string_view rest = target;
  // For type hex, "hex->to_number" loses "hex", then "->", and leaves "to_number" to look up. A
  // target such as "hexa.size" also starts with "hex", but the rest, "a.size", begins with neither
  // separator and ends in the fault below.
  if (rest.starts_with(type_name_)) {
    rest.remove_prefix(type_name_.size());
    const bool property = rest.starts_with(u".");
    if (property || rest.starts_with(u"->")) {
      rest.remove_prefix(property ? 1 : 2);
      for (auto& m : members_) {
        if (m.Property == property && m.Name == rest) {
          // A second example for the same member replaces the first.
          m.ExampleTarget = std::u16string(target);
          m.Example = std::u16string(script);
          return *this;
        }
      }
    }
  }
  Fault(u"Native type " + type_name_ + u" gives an example for " + std::u16string(target) +
        u", which it doesn't declare.");
}

const NativeMember* NativeMembers::Find(std::u16string_view name, bool property) const {
  for (const auto& m : members_) {
    if (m.Property == property && m.Name == name) return &m;
  }
  return nullptr;
}

}  // namespace Wendril::Core
