// Types derived from the fields of record types: Post.fields (an enum of the
// field names, filtered by only:, except: and relations:), Post.title (the
// type of a field), Order.lines.item (one item of a list field) and rules
// added to them. Installed into the type references' field resolver.
#pragma once

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class CallContext;
class RefinedType;
class TypeRef;
class ITypeScope;
class ITypeModule;

struct DerivedFields {
  // The declared type a dotted derived reference stands for; raises Type errors.
  static Value Resolve(const TypeRef& reference, const ITypeScope* scope,
                       const ITypeModule* module);
  // The problems mapping data onto a refined type would report (the refined
  // types' check hook).
  static Value CheckRefined(CallContext& context, const RefinedType& type, const Value& data);
  // Puts Resolve and the declarations' type resolver into the type references,
  // and the check and neighbours hooks into refined types, for tests and
  // fuzzers; the program installs the same through its services table.
  static void Install() noexcept;
};

}  // namespace Wendril::Core
