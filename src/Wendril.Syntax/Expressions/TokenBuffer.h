// The tokens one parse has read, in order. Tokens never move once stored, so
// the parser may hold references to earlier tokens while it reads on; the
// first few live inside the buffer itself, so a short parse allocates none.
#pragma once

#include <memory>
#include <new>
#include <vector>

#include "Wendril.Syntax/Grammar/Token.h"

namespace Wendril::Syntax {

class TokenBuffer {
 public:
  TokenBuffer() = default;
  TokenBuffer(const TokenBuffer&) = delete;
  TokenBuffer& operator=(const TokenBuffer&) = delete;
  ~TokenBuffer() {
    if (plain_) return;
    for (size_t i = 0; i < size_; ++i) (*this)[i].~Token();
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  Token& operator[](size_t i) {
    if (i < kInline) return reinterpret_cast<Token*>(inline_)[i];
    i -= kInline;
    return chunks_[i / kChunk][i % kChunk];
  }
  const Token& operator[](size_t i) const { return const_cast<TokenBuffer&>(*this)[i]; }
  const Token& back() const { return (*this)[size_ - 1]; }

  // Stores what `make` returns, built in place (no move of the token).
  template <typename Make>
  const Token& emplace_back(Make&& make) {
    void* slot;
    if (size_ < kInline) {
      slot = reinterpret_cast<Token*>(inline_) + size_;
    } else {
      const size_t i = size_ - kInline;
      if (i % kChunk == 0) {
        chunks_.push_back(Chunk(static_cast<Token*>(::operator new(kChunk * sizeof(Token)))));
      }
      slot = chunks_[i / kChunk].get() + i % kChunk;
    }
    auto* token = new (slot) Token(make());
    plain_ = plain_ && token->Plain();
    ++size_;
    return *token;
  }

 private:
  // A typical expression has fewer tokens than this.
  static constexpr size_t kInline = 32;
  static constexpr size_t kChunk = 64;
  struct RawDelete {
    void operator()(Token* p) const { ::operator delete(p); }
  };
  using Chunk = std::unique_ptr<Token[], RawDelete>;

  alignas(Token) unsigned char inline_[kInline * sizeof(Token)];
  size_t size_ = 0;
  // No token stored owns text or rare parts, so none needs destroying: most
  // parses' tokens only view the source.
  bool plain_ = true;
  std::vector<Chunk> chunks_;
};

}  // namespace Wendril::Syntax
