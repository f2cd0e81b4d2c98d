// The fifteen kinds of lexer token, in value order (0..14), written once.
#pragma once

#include <string_view>

namespace Wendril::Syntax {

// X(kind)
#define WENDRIL_TOKEN_KINDS(X) \
  X(EndOfInput)                \
  X(Error)                     \
  X(Number)                    \
  X(String)                    \
  X(Variable)                  \
  X(Command)                   \
  X(Identifier)                \
  X(Punctuation)               \
  X(Regex)                     \
  X(Email)                     \
  X(Uuid)                      \
  X(Url)                       \
  X(Duration)                  \
  X(SlashPath)                 \
  X(FilePath)

enum class TokenKind : unsigned char {
#define WENDRIL_TOKEN_KIND_ENUM(k) k,
  WENDRIL_TOKEN_KINDS(WENDRIL_TOKEN_KIND_ENUM)
#undef WENDRIL_TOKEN_KIND_ENUM
};

// The member's name, as Token::ToString prints it.
std::u16string_view TokenKindName(TokenKind kind);

}  // namespace Wendril::Syntax
