// One built-in command (@name) or method (->name) as its package describes
// it: one or more signatures (overloads), its result and receiver types, and
// the flags the binder and the checker read. Read-only once registered.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Syntax/Metadata/AgentNotes.h"
#include "Wendril.Syntax/Metadata/Deprecation.h"
#include "Wendril.Syntax/Metadata/Signature.h"

namespace Wendril::Syntax {

// 2 is a further kind that is never planned; no registration creates one.
enum class CallableKind : uint8_t { Command = 0, Method = 1, Other = 2 };

enum class CallableRole : uint8_t {
  None = 0,
  Sql = 1,
  Table = 2,
  Records = 3,
  Inject = 4,
  Ability = 5,
  RouteUrl = 6
};

class CallableInfo {
 public:
  CallableInfo(CallableKind kind, std::u16string name, std::u16string description,
               std::vector<Signature> signatures);
  CallableInfo(const CallableInfo& other);
  CallableInfo& operator=(const CallableInfo& other);

  CallableKind Kind;
  std::u16string Name;
  std::u16string Description;
  std::vector<Signature> Signatures;
  std::optional<std::u16string> Example;
  std::optional<Deprecation> Deprecated;
  std::optional<AgentNotes> Notes;
  std::u16string ReceiverType = u"any";
  std::u16string Returns = u"any";
  std::optional<std::u16string> ReturnShape;
  // The registering package's name; absent for a callable only planned.
  std::optional<std::u16string> Package;
  CallableRole Role = CallableRole::None;
  bool KeepsWords = false;
  bool KeepsArgumentsAsGiven = false;
  // Its handler answers a left-out argument itself.
  bool TakesMissing = false;
  bool CallbackMayGiveNothing = false;

  std::u16string_view Prefix() const { return Kind == CallableKind::Method ? u"->" : u"@"; }
  std::vector<std::u16string> Labels() const;
  int32_t MinArgs() const;
  int32_t MaxArgs() const;
  bool Planned() const { return !Package && Kind != CallableKind::Other; }

 private:
  void Count() const;
  mutable std::atomic<int32_t> min_args_{-1};
  mutable std::atomic<int32_t> max_args_{-1};
};

}  // namespace Wendril::Syntax
