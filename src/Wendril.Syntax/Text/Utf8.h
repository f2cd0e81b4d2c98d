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

}  // namespace Wendril::Syntax::Utf8
