/*
 * Tells whether a line break falls inside a cast, looking at the start of a line in one test and
 * at the end of a line in the other. Both use the lexer to confirm whole words, and the second
 * also parses a trial expression when a final "?" could belong to a type.
 */
#include "Wendril.Syntax/Expressions/CastSyntax.h"

#include <string>

#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Grammar/Lexer.h"
#include "Wendril.Syntax/Text/CharClass.h"

namespace Wendril::Syntax {

bool CastSyntax::StartsLine(std::u16string_view text, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) + 3 > text.size()) return false;
  if (text[index] != u'a' || text[index + 1] != u's' || !CharClass::IsWhiteSpace(text[index + 2])) {
    return false;
  }
  Lexer lexer(text, index + 2, -1);
  return lexer.NextToken().Kind == TokenKind::Identifier;
}

CastSyntax::Answer CastSyntax::ContinuesAfter(std::u16string_view line) {
  const size_t size = line.size();
  // The cheap suffix test avoids tokenizing most lines; the token test then rejects words such as
  // "has".
  if (size >= 2 && line.substr(size - 2) == u"as") {
    auto tokens = Lexer::Tokenize(line, 0, -1);
    if (tokens.size() >= 2 && tokens.back().Kind == TokenKind::Identifier &&
        tokens.back().Text == u"as") {
      const Token& before = tokens[tokens.size() - 2];
      switch (before.Kind) {
        case TokenKind::Punctuation: {
          const auto& t = before.Text;
          bool closes = t == u")" || t == u"]" || t == u"}" || t == u"?";
          return {true, closes};
        }
        case TokenKind::Identifier: {
          const auto& t = before.Text;
          // The second flag says whether the word before "as" can end a value: true for a plain
          // name or a literal such as null, false for other reserved words.
          bool value = !Lexer::IsReservedWord(t) || t == u"true" || t == u"false" || t == u"null";
          return {true, value};
        }
        default:
          return {true, true};
      }
    }
  }
  if (size >= 1 && line.back() == u'?' && line.find(u"as") != std::u16string_view::npos) {
    auto tokens = Lexer::Tokenize(line, 0, -1);
    // Tries each "as" from the right, skipping the last token, since a type must follow.
    for (size_t k = tokens.size() >= 2 ? tokens.size() - 1 : 0; k-- > 0;) {
      if (tokens[k].Kind != TokenKind::Identifier || tokens[k].Text != u"as") continue;
      std::u16string probe = u"$value ";
      probe += line.substr(tokens[k].Span.Start);
      ParseResult parsed = ExpressionParser::ParseExpression(probe);
      if (!parsed.Errors.empty()) continue;
      auto root = parsed.Root();
      const auto* cast = root ? root->As<CastNode>() : nullptr;
      if (cast && !cast->TypeSource.empty() && cast->TypeSource.back() == u'?')
        return {true, false};
    }
  }
  return {};
}

}  // namespace Wendril::Syntax
