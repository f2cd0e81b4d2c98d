// A mention of another symbol inside a doc comment ("@name" or "@name.member"),
// with offsets, so that editor features can treat it as a reference.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Wendril::Syntax {

struct DocMention {
  // Offset of the name, just after the "@".
  int32_t Start = 0;
  std::u16string Name;
  std::optional<std::u16string> Member;
  // Offset of the member, -1 without one.
  int32_t MemberStart = -1;
  // Written without "@" right after "@see" or "@throws".
  bool Bare = false;

  bool operator==(const DocMention&) const = default;
  std::u16string ToString() const;
};

}  // namespace Wendril::Syntax
