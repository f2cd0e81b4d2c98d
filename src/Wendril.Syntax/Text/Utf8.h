// The one place that converts between UTF-8 (files, console, network) and the
// UTF-16 text the system works in. Invalid bytes and lone surrogates become
// U+FFFD, so conversion never fails.
#pragma once

#include <string>
#include <string_view>

namespace Wendril::Syntax::Utf8 {

// UTF-8 bytes to UTF-16. A byte-order mark is kept; callers that read files
// strip it where the format says so.
std::u16string Decode(std::string_view bytes);

// UTF-16 text to UTF-8. A lone surrogate is written as U+FFFD.
std::string Encode(std::u16string_view text);

// Appends the UTF-8 form of `text` to `out`, for writers that build one buffer.
void AppendEncoded(std::u16string_view text, std::string& out);

// Writes the UTF-8 form of `text` at `out`, which has room for three bytes per unit (the most
// any unit takes); returns the end. For writers that lay out their own buffer.
char* EncodeTo(std::u16string_view text, char* out) noexcept;
// Decodes `bytes` at `out`, which has room for one unit per byte, when they are valid UTF-8;
// returns the end, or null at the first byte that is not (the caller then decodes with `Decode`,
// which stands U+FFFD in for such bytes). For readers that lay out their own buffer.
char16_t* DecodeValidTo(std::string_view bytes, char16_t* out) noexcept;

}  // namespace Wendril::Syntax::Utf8
