// A place in a source text: a start offset and a length in UTF-16 code units.
// Tokens, tree nodes, diagnostics and editor features all speak in spans; lines
// and columns are computed only when a person or an editor sees them.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace Wendril::Syntax {

struct TextSpan {
  std::int32_t Start = 0;
  std::int32_t Length = 0;

  constexpr TextSpan() = default;
  constexpr TextSpan(std::int32_t start, std::int32_t length) : Start(start), Length(length) {}
  static constexpr TextSpan FromBounds(std::int32_t start, std::int32_t end) {
    return TextSpan(start, end - start);
  }

  // Clamped to the 32-bit range, so that a span near the top never wraps.
  constexpr std::int32_t End() const {
    const std::int64_t end = static_cast<std::int64_t>(Start) + Length;
    if (end > INT32_MAX) return INT32_MAX;
    if (end < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(end);
  }
  // The end is included: a caret just after the last character is inside.
  constexpr bool Contains(std::int32_t offset) const { return Start <= offset && offset <= End(); }

  // "[4..9)" for start 4 and length 5.
  std::string ToString() const;
  std::u16string ToU16String() const;

  friend constexpr bool operator==(const TextSpan&, const TextSpan&) = default;
};

// A 0-based line and column; printed 1-based.
struct LinePosition {
  std::int32_t Line = 0;
  std::int32_t Column = 0;

  // "3:7" for line 2, column 6.
  std::string ToString() const;
  std::u16string ToU16String() const;

  friend constexpr bool operator==(const LinePosition&, const LinePosition&) = default;
};

}  // namespace Wendril::Syntax

template <>
struct std::hash<Wendril::Syntax::TextSpan> {
  std::size_t operator()(const Wendril::Syntax::TextSpan& s) const noexcept {
    return (static_cast<std::size_t>(static_cast<std::uint32_t>(s.Start)) << 32) ^
           static_cast<std::uint32_t>(s.Length);
  }
};
