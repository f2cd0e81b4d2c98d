// The text of a token: a view, usually into the scanned source (names,
// numbers, operators, literals as written) or a static message, and owning
// its characters only when they are not in the source (decoded strings, text
// block bodies, messages that quote a name). Copies share what they own, so a
// token stays one pointer wider than a view and copies cost no allocation.
#pragma once

#include <atomic>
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
  TokenText(std::u16string&& text) : owned_(new Owned{1, std::move(text)}) {
    Base() = owned_->Text;
  }
  TokenText(const std::u16string& text) : TokenText(std::u16string(text)) {}

  TokenText(const TokenText& other) noexcept : std::u16string_view(other), owned_(other.owned_) {
    if (owned_) owned_->Refs.fetch_add(1, std::memory_order_relaxed);
  }
  TokenText(TokenText&& other) noexcept
      : std::u16string_view(other), owned_(std::exchange(other.owned_, nullptr)) {
    other.Base() = {};
  }
  TokenText& operator=(const TokenText& other) noexcept {
    if (this != &other) *this = TokenText(other);
    return *this;
  }
  TokenText& operator=(TokenText&& other) noexcept {
    if (this != &other) {
      Release();
      Base() = other;
      owned_ = std::exchange(other.owned_, nullptr);
      other.Base() = {};
    }
    return *this;
  }
  ~TokenText() { Release(); }

  std::u16string_view View() const { return *this; }
  // Owns its characters (a view has nothing to give back).
  bool Owns() const { return owned_ != nullptr; }
  // Becomes a view, as assigning TokenText(view) would, without the
  // temporary.
  void SetView(std::u16string_view view) {
    Release();
    Base() = view;
  }
  operator std::u16string() const { return std::u16string(View()); }

 private:
  struct Owned {
    std::atomic<int> Refs;
    std::u16string Text;
  };

  std::u16string_view& Base() { return *this; }
  void Release() {
    if (owned_ && owned_->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete owned_;
    owned_ = nullptr;
  }

  Owned* owned_ = nullptr;
};

}  // namespace Wendril::Syntax
