// Splitting text at separators that stand outside brackets and quotes, and
// finding the bracket that closes an opening one. Used for argument lists,
// union members, options, directive values, field lists and every other list
// written inside one text; the few rules that differ between them are options
// of the one scanner here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Wendril::Syntax::TopLevel {

// Which brackets change the depth: round, square and curly; those and angle
// brackets (types such as map<string, int> in parameter lists); or square
// only (nested name lists, where parentheses are text).
enum class Brackets : uint8_t { All, WithAngle, Square };

// The rules that differ between the lists. The defaults are the language's
// own: all three brackets, escapes skipped inside double quotes, and a stray
// closing bracket ignored.
struct Rules {
  Brackets Kinds = Brackets::All;
  // A backslash before a double quote or a backslash, inside double quotes,
  // escapes it (Quotes::IsEscape); without escapes only the same quote
  // character ends a quoted run.
  bool Escapes = true;
  // The depth never goes below 0. When it may, a stray closing bracket keeps
  // later separators from counting until an opening one balances it.
  bool NeverBelowZero = true;
};

// Walks a text keeping the quote state and the bracket depth. Each Next
// stops at a character outside quotes (an opening quote included) with the
// depth before it; quoted runs are stepped over.
class Scanner {
 public:
  explicit Scanner(std::u16string_view text, Rules rules = {}, int32_t start = 0);

  // Moves to the next character outside quotes; false at the end.
  bool Next();
  int32_t At() const { return at_; }
  char16_t Char() const { return text_[at_]; }
  int Depth() const { return depth_; }
  // Whether the current character opens or closes a bracket under the rules.
  bool Opens() const;
  bool Closes() const;
  // Starts the depth afresh (lists whose groups each count from 0).
  void ResetDepth() { depth_ = 0; }
  // Once Next answered false: whether a quoted run was left open, and
  // whether every quote and bracket closed.
  bool InQuote() const { return quote_ != 0; }
  bool Balanced() const { return quote_ == 0 && depth_ == 0; }

 private:
  std::u16string_view text_;
  Rules rules_;
  int32_t at_ = 0;
  int depth_ = 0;
  char16_t quote_ = 0;
  // The character Next stopped at has not been taken into the state yet.
  bool pending_ = false;
};

// One piece between separators, untrimmed, with where it starts.
struct Part {
  std::u16string_view Text;
  int32_t Start = 0;
  bool operator==(const Part&) const = default;
};

// The offsets of `separator` at bracket depth 0 outside quotes, from `start`.
std::vector<int32_t> Separators(std::u16string_view text, char16_t separator, int32_t start = 0,
                                Rules rules = {});
// The pieces between the separators; the last runs to the end of the text.
std::vector<Part> Parts(std::u16string_view text, char16_t separator, Rules rules = {});
std::vector<std::u16string> Split(std::u16string_view text, char16_t separator);

// The bracket that brings the depth back to 0 from the one at `open` (kinds
// of bracket are not matched), or -1; with `stop_at_line_break` an LF
// outside quotes answers -1.
int32_t MatchingClose(std::u16string_view text, int32_t open, bool stop_at_line_break);

// Whether every quote and bracket of the text closes under the rules.
bool Balanced(std::u16string_view text, Rules rules = {});

}  // namespace Wendril::Syntax::TopLevel
