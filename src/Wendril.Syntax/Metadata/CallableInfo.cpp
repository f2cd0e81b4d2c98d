/*
 * Holds a callable's description and works out, on first use, the fewest and most arguments its
 * signatures take. The two counts are cached in atomics, where -1 means not counted yet, so const
 * callers on several threads can ask without a lock.
 */
#include "Wendril.Syntax/Metadata/CallableInfo.h"

#include <algorithm>
#include <limits>

namespace Wendril::Syntax {

CallableInfo::CallableInfo(CallableKind kind, std::u16string name, std::u16string description,
                           std::vector<Signature> signatures)
    : Kind(kind),
      Name(std::move(name)),
      Description(std::move(description)),
      Signatures(std::move(signatures)) {}

CallableInfo::CallableInfo(const CallableInfo& o)
    : Kind(o.Kind),
      Name(o.Name),
      Description(o.Description),
      Signatures(o.Signatures),
      Example(o.Example),
      Deprecated(o.Deprecated),
      Notes(o.Notes),
      ReceiverType(o.ReceiverType),
      Returns(o.Returns),
      ReturnShape(o.ReturnShape),
      Package(o.Package),
      Role(o.Role),
      KeepsWords(o.KeepsWords),
      KeepsArgumentsAsGiven(o.KeepsArgumentsAsGiven),
      CallbackMayGiveNothing(o.CallbackMayGiveNothing) {}

CallableInfo& CallableInfo::operator=(const CallableInfo& o) {
  if (this == &o) return *this;
  Kind = o.Kind;
  Name = o.Name;
  Description = o.Description;
  Signatures = o.Signatures;
  Example = o.Example;
  Deprecated = o.Deprecated;
  Notes = o.Notes;
  ReceiverType = o.ReceiverType;
  Returns = o.Returns;
  ReturnShape = o.ReturnShape;
  Package = o.Package;
  Role = o.Role;
  KeepsWords = o.KeepsWords;
  KeepsArgumentsAsGiven = o.KeepsArgumentsAsGiven;
  TakesMissing = o.TakesMissing;
  CallbackMayGiveNothing = o.CallbackMayGiveNothing;
  // The old counts belong to the replaced signatures, so both go back to -1 and the next call
  // counts again.
  min_args_.store(-1, std::memory_order_relaxed);
  max_args_.store(-1, std::memory_order_relaxed);
  return *this;
}

std::vector<std::u16string> CallableInfo::Labels() const {
  std::vector<std::u16string> labels;
  labels.reserve(Signatures.size());
  for (const Signature& s : Signatures)
    labels.push_back(std::u16string(Prefix()) + Name + u"(" + s.Label() + u")");
  return labels;
}

// Both counts are computed together; a race computes the same numbers twice.
void CallableInfo::Count() const {
  // The maximum alone tells whether counting is done, since a finished count is 0 or more.
  if (max_args_.load(std::memory_order_acquire) >= 0) return;
  // Without signatures any number of arguments fits: 0 up to the largest int32.
  int32_t min = 0, max = std::numeric_limits<int32_t>::max();
  if (!Signatures.empty()) {
    min = std::numeric_limits<int32_t>::max();
    max = 0;
    for (const Signature& s : Signatures) {
      // The widest range over the overloads: 1 to 1 and 3 to 3 give 1 to 3, though no overload
      // takes 2.
      min = std::min(min, s.MinArgs());
      max = std::max(max, s.MaxArgs());
    }
  }
  min_args_.store(min, std::memory_order_relaxed);
  // Stored last with release, so a thread that sees it in the acquire load above also sees the
  // minimum.
  max_args_.store(max, std::memory_order_release);
}

int32_t CallableInfo::MinArgs() const {
  Count();
  return min_args_.load(std::memory_order_relaxed);
}

int32_t CallableInfo::MaxArgs() const {
  Count();
  return max_args_.load(std::memory_order_relaxed);
}

}  // namespace Wendril::Syntax
