// A text that lives in an analysis' arena, or a literal: what a symbol is named. It reads as a
// view, copies as a pointer and length (the arena or the literal outlives every holder) and
// frees nothing, so the objects that hold one need no destructor for it.
#pragma once

#include <compare>
#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>

#include "Wendril.Language/Analysis/AnalysisArena.h"

namespace Wendril::Language {

class ArenaText {
 public:
  constexpr ArenaText() = default;
  template <std::size_t N>
  explicit constexpr ArenaText(const char16_t (&literal)[N]) : data_(literal), size_(N - 1) {}
  // `text` copied into `arena`.
  ArenaText(AnalysisArena& arena, std::u16string_view text) : size_(text.size()) {
    if (text.empty()) return;
    auto* place = static_cast<char16_t*>(arena.Allocate(text.size() * sizeof(char16_t), 2));
    text.copy(place, text.size());
    data_ = place;
  }

  constexpr std::u16string_view View() const { return {data_, size_}; }
  constexpr operator std::u16string_view() const { return View(); }
  // A copy of its own, for a holder that outlives the arena.
  std::u16string Copy() const { return std::u16string(View()); }
  explicit operator std::u16string() const { return Copy(); }

  constexpr const char16_t* data() const { return data_; }
  constexpr std::size_t size() const { return size_; }
  constexpr std::size_t length() const { return size_; }
  constexpr bool empty() const { return size_ == 0; }
  constexpr const char16_t* begin() const { return data_; }
  constexpr const char16_t* end() const { return data_ + size_; }
  constexpr char16_t operator[](std::size_t i) const { return data_[i]; }
  constexpr char16_t front() const { return data_[0]; }
  constexpr char16_t back() const { return data_[size_ - 1]; }
  constexpr std::u16string_view substr(std::size_t at,
                                       std::size_t count = std::u16string_view::npos) const {
    return View().substr(at, count);
  }
  constexpr bool starts_with(std::u16string_view text) const { return View().starts_with(text); }
  constexpr bool starts_with(char16_t c) const { return View().starts_with(c); }
  constexpr bool ends_with(std::u16string_view text) const { return View().ends_with(text); }
  constexpr bool ends_with(char16_t c) const { return View().ends_with(c); }
  constexpr std::size_t find(std::u16string_view text, std::size_t at = 0) const {
    return View().find(text, at);
  }
  constexpr std::size_t find(char16_t c, std::size_t at = 0) const { return View().find(c, at); }
  constexpr std::size_t rfind(char16_t c, std::size_t at = std::u16string_view::npos) const {
    return View().rfind(c, at);
  }

  friend constexpr bool operator==(const ArenaText& a, const ArenaText& b) {
    return a.View() == b.View();
  }
  friend constexpr bool operator==(const ArenaText& a, std::u16string_view b) {
    return a.View() == b;
  }
  friend constexpr std::strong_ordering operator<=>(const ArenaText& a, const ArenaText& b) {
    return a.View() <=> b.View();
  }
  friend constexpr std::strong_ordering operator<=>(const ArenaText& a, std::u16string_view b) {
    return a.View() <=> b;
  }
  friend std::u16string operator+(const ArenaText& a, std::u16string_view b) {
    std::u16string out;
    out.reserve(a.size() + b.size());
    out.append(a.View()).append(b);
    return out;
  }
  friend std::u16string operator+(std::u16string_view a, const ArenaText& b) {
    std::u16string out;
    out.reserve(a.size() + b.size());
    out.append(a).append(b.View());
    return out;
  }
  // A string made just before (a sum of texts) is appended to in place; a literal or any other
  // text takes the view form above.
  template <typename S>
  requires std::same_as<S, std::u16string>
  friend std::u16string operator+(S&& a, const ArenaText& b) {
    return std::move(a.append(b.View()));
  }
  friend std::u16string operator+(const ArenaText& a, char16_t b) {
    std::u16string out(a.View());
    out += b;
    return out;
  }
  friend std::u16string operator+(char16_t a, const ArenaText& b) {
    std::u16string out(1, a);
    out.append(b.View());
    return out;
  }

 private:
  const char16_t* data_ = u"";
  std::size_t size_ = 0;
};

}  // namespace Wendril::Language
