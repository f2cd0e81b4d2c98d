// The text of a token: a view, usually into the scanned source (names,
// numbers, operators, literals as written) or a static message, and owning
// its characters only when they are not in the source (decoded strings, text
// block bodies, messages that quote a name). Copies share what they own.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace Wendril::Syntax {

class TokenText : public std::u16string_view {
 public:
  TokenText() = default;
  // A view: whoever made it keeps the characters alive (the lexer's source
  // text, or a static literal).
  TokenText(std::u16string_view view) : std::u16string_view(view) {}
  TokenText(const char16_t* literal) : std::u16string_view(literal) {}
  // Owned characters.
  TokenText(std::u16string&& text)
      : owned_(std::make_shared<const std::u16string>(std::move(text))) {
    static_cast<std::u16string_view&>(*this) = *owned_;
  }
  TokenText(const std::u16string& text) : TokenText(std::u16string(text)) {}

  std::u16string_view View() const { return *this; }
  operator std::u16string() const { return std::u16string(View()); }

 private:
  std::shared_ptr<const std::u16string> owned_;
};

}  // namespace Wendril::Syntax
