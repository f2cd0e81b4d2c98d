#include "Wendril.Syntax/Grammar/Token.h"

#include <string>

namespace Wendril::Syntax {

// The kinds' values are fixed: other tools and stored data name them so.
static_assert(static_cast<int>(TokenKind::Punctuation) == 7);
static_assert(static_cast<int>(TokenKind::FilePath) == 14);
// A parse keeps every token it reads; the rare parts live apart to keep it so.
static_assert(sizeof(Token) <= 48);

std::u16string_view TokenKindName(TokenKind kind) {
  switch (kind) {
#define WENDRIL_TOKEN_KIND_NAME(k) \
  case TokenKind::k:               \
    return u## #k;
    WENDRIL_TOKEN_KINDS(WENDRIL_TOKEN_KIND_NAME)
#undef WENDRIL_TOKEN_KIND_NAME
  }
  return u"";
}

std::u16string Token::ToString() const {
  std::u16string out(TokenKindName(Kind));
  out += u" '";
  out += Text.View();
  out += u"' ";
  // The span as TextSpan prints it: [start..end).
  auto append = [&out](int32_t n) {
    const std::string digits = std::to_string(n);
    out.append(digits.begin(), digits.end());
  };
  out += u'[';
  append(Span.Start);
  out += u"..";
  append(Span.End());
  out += u')';
  return out;
}

}  // namespace Wendril::Syntax
