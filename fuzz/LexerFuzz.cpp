// Lexer fuzz target: any text, read over any range, gives tokens whose spans
// are in order and inside the range, every token moves the lexer on, and the
// literal scanners answer -1 or an end inside the range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Wendril.Syntax/Expressions/StatementLines.h"
#include "Wendril.Syntax/Grammar/Lexer.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace {

using Wendril::Syntax::Lexer;
using Wendril::Syntax::StatementLines;
using Wendril::Syntax::Token;
using Wendril::Syntax::TokenKind;

// Inputs beyond this add no new paths, only time.
constexpr size_t kMaxInput = 16 * 1024;

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckScanner(int32_t answer, int32_t start, int32_t end) {
  Check(answer == -1 || (answer > start && answer <= end));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > kMaxInput) return 0;
  // First byte: raw UTF-16 (odd surrogates and all) or UTF-8; next two pick
  // the range to read.
  const bool raw = data[0] & 1;
  const uint8_t start_pick = data[1];
  const uint8_t end_pick = data[2];
  data += 3;
  size -= 3;
  std::u16string text;
  if (raw) {
    for (size_t i = 0; i + 1 < size; i += 2) {
      text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    }
  } else {
    text =
        Wendril::Syntax::Utf8::Decode(std::string_view(reinterpret_cast<const char*>(data), size));
  }
  const auto length = static_cast<int32_t>(text.size());
  const int32_t start = length == 0 ? 0 : start_pick % (length + 1);
  const int32_t end = end_pick == 255 ? -1 : start + (end_pick * (length - start + 1)) / 255;

  Lexer lexer(text, start, end);
  const int32_t stop = lexer.End;
  Check(stop >= start && stop <= length);
  int32_t last_end = start;
  for (;;) {
    const int32_t before = lexer.Position;
    Token token = lexer.NextToken();
    Check(token.Span.Start >= last_end && token.Span.Length >= 0 && token.Span.End() <= stop);
    Check(token.AdviceSpan().Start >= start && token.AdviceSpan().End() <= stop);
    if (token.Kind == TokenKind::EndOfInput) {
      Check(lexer.Position == stop);
      break;
    }
    // A token is never empty, so every call moves on and the scan ends.
    Check(token.Span.Length > 0 && lexer.Position == token.Span.End() && lexer.Position > before);
    Check(token.Kind == TokenKind::String || token.Kind == TokenKind::Variable ||
          token.Kind == TokenKind::Command ||
          token.Text.View() ==
              std::u16string_view(text).substr(token.Span.Start, token.Span.Length));
    last_end = token.Span.End();
    lexer.Previous = std::move(token);
  }

  // The scanners on their own, from a few places.
  for (int32_t at = start; at < stop; at += 1 + (stop - start) / 8) {
    CheckScanner(Lexer::FilePathEnd(text, at, stop), at, stop);
    CheckScanner(Lexer::SlashPathEnd(text, at, stop), at, stop);
    CheckScanner(Lexer::SlashPathLiteralEnd(text, at, stop), at, stop);
    CheckScanner(Lexer::RegexEnd(text, at, stop), at, stop);
    CheckScanner(Lexer::UrlEnd(text, at, stop), at, stop);
    CheckScanner(Lexer::DurationEnd(text, at, stop), at, stop);
    CheckScanner(lexer.UuidEnd(at), at, stop);
    CheckScanner(lexer.EmailEnd(at), at, stop);
    Lexer::RegexCanStart(text, at, start);
    Lexer::AfterUrlScheme(text, at);
  }
  Lexer::SlashPathFillsIn(text);
  StatementLines::EndsWithContinuation(text);
  StatementLines::StartsWithContinuation(text, start);
  return 0;
}
