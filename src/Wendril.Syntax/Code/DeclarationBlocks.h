// What the block of each declaration keyword may hold, and the messages for a
// statement or a stray line written in one. The code parser, the converter,
// the interpreter and the checker share these rules.
#pragma once

#include <string>
#include <string_view>

namespace Wendril::Syntax {

struct DeclarationBlocks {
  struct Block {
    std::u16string_view Keyword;
    std::u16string_view Holds;
    // The block may hold fn methods.
    bool Methods = false;
    std::u16string_view Instead() const { return Methods ? u" Put code inside a fn." : u""; }
  };

  // The block of "type" (the refined row when `refined`), "model", "job",
  // "error", "extend" or "enum", compared exactly; null for anything else.
  static const Block* Of(std::u16string_view keyword, bool refined);
  static std::u16string NotAMember(const Block& block);
  static std::u16string StatementInside(const Block& block, std::u16string_view word);
};

}  // namespace Wendril::Syntax
