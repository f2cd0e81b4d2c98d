/*
 * Keeps one fixed table of what a declaration's block may hold and words the messages from it. Of
 * picks a row, and the two message functions put its Keyword and Holds into a sentence and end
 * with Instead, which is empty for rows without methods. Keywords is a separate list, so a new
 * keyword has to be added there as well as to the table.
 */
#include "Wendril.Syntax/Metadata/DeclarationBlocks.h"

namespace Wendril::Syntax {

namespace {

using Block = DeclarationBlocks::Block;

// Plain type, refined type, then one row per other keyword, in keyword order.
constexpr Block kBlocks[] = {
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
};

}  // namespace

// The two `type` rows must stay first: they are chosen by index, and the search for other keywords
// starts at 2. `refined` has no effect on those, and an unknown keyword gives null.
const Block* DeclarationBlocks::Of(std::u16string_view keyword, bool refined) {
  if (keyword == u"type") return &kBlocks[refined ? 1 : 0];
  for (size_t i = 2; i < std::size(kBlocks); ++i)
    if (kBlocks[i].Keyword == keyword) return &kBlocks[i];
  return nullptr;
}

// Built on the first call and shared afterwards; `type` is listed once although it has two rows.
const std::vector<std::u16string_view>& DeclarationBlocks::Keywords() {
  static const std::vector<std::u16string_view> keywords = {u"type",  u"model",  u"job",
                                                            u"error", u"extend", u"enum"};
  return keywords;
}

std::u16string DeclarationBlocks::StatementInside(const Block& block,
                                                  std::u16string_view statement) {
  return std::u16string(statement) + u" is a statement, and a " + std::u16string(block.Keyword) +
         u"'s block holds only " + std::u16string(block.Holds) + u"." +
         std::u16string(block.Instead());
}

std::u16string DeclarationBlocks::NotAMember(const Block& block) {
  return u"A " + std::u16string(block.Keyword) + u"'s block holds only " +
         std::u16string(block.Holds) + u", one per line." + std::u16string(block.Instead());
}

}  // namespace Wendril::Syntax
