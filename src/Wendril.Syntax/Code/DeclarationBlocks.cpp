/*
 * Maps a declaration keyword to a row of a fixed table and turns that row into one of two error
 * sentences: a caller looks the row up first, then passes it to a message builder, which splices
 * in its keyword, its contents phrase and its closing hint.
 */
#include "Wendril.Syntax/Code/DeclarationBlocks.h"

#include <array>

namespace Wendril::Syntax {

namespace {

// The two "type" rows, plain then refined, must stay at indexes 0 and 1, since the lookup picks
// them by position and compares keywords from index 2 on.
constexpr std::array<DeclarationBlocks::Block, 7> kBlocks = {{
    {u"type",
     u"its fields (x: int), its rules (pattern:, parse:, validate:), construct and fn methods",
     true},
    {u"type",
     u"its rules (min:, max:, pattern:, one_of:, not:, validate:, normalize:, value:) and fn "
     u"methods",
     true},
    {u"model", u"its fields (title: string), validate: rules and fn methods", true},
    {u"job", u"its fields and its fn handle(), failed() and middleware() functions", true},
    {u"error", u"its fields (code: int)", false},
    {u"extend", u"fn methods", true},
    {u"enum", u"its values (small, medium, large)", false},
}};

}  // namespace

const DeclarationBlocks::Block* DeclarationBlocks::Of(std::u16string_view keyword, bool refined) {
  if (keyword == u"type") return &kBlocks[refined ? 1 : 0];
  for (size_t i = 2; i < kBlocks.size(); ++i) {
    if (kBlocks[i].Keyword == keyword) return &kBlocks[i];
  }
  return nullptr;
}

std::u16string DeclarationBlocks::NotAMember(const Block& block) {
  std::u16string m = u"A ";
  m.append(block.Keyword).append(u"'s block holds only ").append(block.Holds);
  m.append(u", one per line.").append(block.Instead());
  return m;
}

std::u16string DeclarationBlocks::StatementInside(const Block& block, std::u16string_view word) {
  std::u16string m(word);
  m.append(u" is a statement, and a ").append(block.Keyword).append(u"'s block holds only ");
  m.append(block.Holds).append(u".").append(block.Instead());
  return m;
}

}  // namespace Wendril::Syntax
