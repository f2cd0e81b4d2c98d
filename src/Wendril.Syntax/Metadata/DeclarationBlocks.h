// What the block of each declaration keyword (type, model, job, error,
// extend, enum) may hold, and the messages when a statement or a stray line
// stands in it. The code parser, the converter and the checker share it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Wendril::Syntax {

struct DeclarationBlocks {
  struct Block {
    std::u16string_view Keyword;
    std::u16string_view Holds;
    bool Methods = false;
    std::u16string_view Instead() const { return Methods ? u" Put code inside a fn." : u""; }
    bool operator==(const Block&) const = default;
  };

  // Keywords compared exactly; `refined` picks the rules row of `type`.
  static const Block* Of(std::u16string_view keyword, bool refined);
  static const std::vector<std::u16string_view>& Keywords();
  static std::u16string StatementInside(const Block& block, std::u16string_view statement);
  static std::u16string NotAMember(const Block& block);
};

}  // namespace Wendril::Syntax
