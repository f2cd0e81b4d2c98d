#include "Wendril.Core/Runtime/Values/JsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ostream>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {

namespace {

// Above this the buffer goes to the stream, so memory stays small for any document size.
constexpr size_t kFlushSize = size_t{64} * 1024;
// 2^53: below it every whole float is exact and prints as an integer.
constexpr double kExactWhole = 9007199254740992.0;

}  // namespace

JsonWriter::JsonWriter(std::string& buffer, bool indented, std::ostream* stream)
    : out_(buffer), start_(buffer.size()), stream_(stream), indented_(indented) {}

JsonWriter::~JsonWriter() = default;

void JsonWriter::Flush() {
  if (stream_ == nullptr) return;
  stream_->write(out_.data() + start_, static_cast<std::streamsize>(out_.size() - start_));
  flushed_ += static_cast<int64_t>(out_.size() - start_);
  out_.resize(start_);
}

void JsonWriter::NewLine() {
  out_.push_back('\n');
  out_.append(has_items_.size() * 2, ' ');
}

void JsonWriter::BeforeValue() {
  if (stream_ != nullptr && out_.size() - start_ >= kFlushSize) Flush();
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (has_items_.empty()) return;
  if (has_items_.back()) out_.push_back(',');
  has_items_.back() = 1;
  if (indented_) NewLine();
}

void JsonWriter::StartObject() {
  BeforeValue();
  out_.push_back('{');
  has_items_.push_back(0);
}

void JsonWriter::EndObject() {
  bool had = has_items_.back();
  has_items_.pop_back();
  if (indented_ && had) NewLine();
  out_.push_back('}');
}

void JsonWriter::StartArray() {
  BeforeValue();
  out_.push_back('[');
  has_items_.push_back(0);
}

void JsonWriter::EndArray() {
  bool had = has_items_.back();
  has_items_.pop_back();
  if (indented_ && had) NewLine();
  out_.push_back(']');
}

void JsonWriter::Key(std::u16string_view name) {
  BeforeValue();
  AppendString(name, out_);
  out_.push_back(':');
  if (indented_) out_.push_back(' ');
  after_key_ = true;
}

void JsonWriter::String(std::u16string_view text) {
  BeforeValue();
  AppendString(text, out_);
}

void JsonWriter::String8(std::string_view utf8) {
  BeforeValue();
  out_.push_back('"');
  out_.append(utf8);
  out_.push_back('"');
}

void JsonWriter::Number(double value) {
  BeforeValue();
  AppendNumber(value, out_);
}

void JsonWriter::RawNumber(std::string_view digits) {
  BeforeValue();
  out_.append(digits);
}

void JsonWriter::Bool(bool value) {
  BeforeValue();
  out_.append(value ? "true" : "false");
}

void JsonWriter::Null() {
  BeforeValue();
  out_.append("null");
}

void JsonWriter::AppendNumber(double value, std::string& out) {
  char buffer[32];
  out.append(buffer, WriteNumber(value, buffer));
}

char* JsonWriter::WriteNumber(double value, char* out) noexcept {
  if (value == std::floor(value) && std::fabs(value) < kExactWhole) {
    return std::to_chars(out, out + 32, static_cast<int64_t>(value)).ptr;
  }
  // Shortest digits in scientific form, then laid out the way the round-trip format does:
  // plain notation for decimal exponents from -4 to 14, else d.dddE+XX.
  char buffer[32];
  const char* end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
  const char* p = buffer;
  if (*p == '-') {
    *out++ = '-';
    ++p;
  }
  // At most 17 significant digits, without the point.
  char digits[24];
  size_t count = 0;
  for (; p < end && *p != 'e'; ++p) {
    if (*p != '.') digits[count++] = *p;
  }
  int exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exponent);
  if (exponent >= 15 || exponent < -4) {
    *out++ = digits[0];
    if (count > 1) {
      *out++ = '.';
      std::memcpy(out, digits + 1, count - 1);
      out += count - 1;
    }
    *out++ = 'E';
    *out++ = exponent < 0 ? '-' : '+';
    const int magnitude = std::abs(exponent);
    if (magnitude < 10) *out++ = '0';
    return std::to_chars(out, out + 8, magnitude).ptr;
  }
  if (exponent < 0) {
    *out++ = '0';
    *out++ = '.';
    for (int i = -exponent - 1; i > 0; --i) *out++ = '0';
    std::memcpy(out, digits, count);
    return out + count;
  }
  const auto point = static_cast<size_t>(exponent) + 1;
  if (count <= point) {
    std::memcpy(out, digits, count);
    out += count;
    for (size_t i = count; i < point; ++i) *out++ = '0';
    return out;
  }
  std::memcpy(out, digits, point);
  out += point;
  *out++ = '.';
  std::memcpy(out, digits + point, count - point);
  return out + (count - point);
}

namespace {

// The plain characters at the start of `text`: ASCII from the space up, but the quote and the
// backslash. Eight at a time where the processor allows.
size_t PlainRun(const char16_t* text, size_t n, char* out) noexcept {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi16(0x20);
  const __m128i del = _mm_set1_epi16(0x7F);
  const __m128i quote = _mm_set1_epi16('"');
  const __m128i backslash = _mm_set1_epi16('\\');
  for (; i + 8 <= n; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    // Signed compares: units from 0x8000 up count as below the space, so they stop the run too.
    const __m128i special =
        _mm_or_si128(_mm_or_si128(_mm_cmplt_epi16(v, space), _mm_cmpgt_epi16(v, del)),
                     _mm_or_si128(_mm_cmpeq_epi16(v, quote), _mm_cmpeq_epi16(v, backslash)));
    const int mask = _mm_movemask_epi8(special);
    if (mask != 0) {
      const int plain = __builtin_ctz(static_cast<unsigned>(mask)) / 2;
      for (int k = 0; k < plain; ++k) out[i + k] = static_cast<char>(text[i + k]);
      return i + static_cast<size_t>(plain);
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(v, v));
  }
#endif
  for (; i < n; ++i) {
    const char16_t c = text[i];
    if (c < 0x20 || c >= 0x7F || c == u'"' || c == u'\\') break;
    out[i] = static_cast<char>(c);
  }
  return i;
}

}  // namespace

char* JsonWriter::WriteString(std::u16string_view text, char* out) noexcept {
  *out++ = '"';
  out = WriteStringBody(text, out);
  *out++ = '"';
  return out;
}

char* JsonWriter::WriteStringBody(std::u16string_view text, char* out) noexcept {
  static constexpr char kHex[] = "0123456789abcdef";
  const char16_t* p = text.data();
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const size_t plain = PlainRun(p + i, n - i, out);
    out += plain;
    i += plain;
    if (i >= n) break;
    const char16_t c = p[i];
    if (c >= 0x7F) {
      // A run of non-ASCII (and DEL, which is its own UTF-8) through the one converter.
      size_t end = i + 1;
      while (end < n && p[end] >= 0x7F) ++end;
      out = Syntax::Utf8::EncodeTo(text.substr(i, end - i), out);
      i = end;
      continue;
    }
    *out++ = '\\';
    switch (c) {
      case u'"':
        *out++ = '"';
        break;
      case u'\\':
        *out++ = '\\';
        break;
      case u'\n':
        *out++ = 'n';
        break;
      case u'\r':
        *out++ = 'r';
        break;
      case u'\t':
        *out++ = 't';
        break;
      case u'\b':
        *out++ = 'b';
        break;
      case u'\f':
        *out++ = 'f';
        break;
      default:
        *out++ = 'u';
        *out++ = '0';
        *out++ = '0';
        *out++ = kHex[c >> 4];
        *out++ = kHex[c & 0xF];
    }
    ++i;
  }
  return out;
}

void JsonWriter::AppendString(std::u16string_view text, std::string& out) {
  // In slices, so the room asked for stays small for a long text; a slice never ends between
  // the two halves of a surrogate pair.
  constexpr size_t kSlice = 4096;
  out.push_back('"');
  while (!text.empty()) {
    size_t take = text.size() <= kSlice ? text.size() : kSlice;
    if (take < text.size() && text[take - 1] >= 0xD800 && text[take - 1] <= 0xDBFF) --take;
    const size_t at = out.size();
    out.resize(at + MaxStringBytes(take));
    char* end = WriteStringBody(text.substr(0, take), out.data() + at);
    out.resize(static_cast<size_t>(end - out.data()));
    text.remove_prefix(take);
  }
  out.push_back('"');
}

}  // namespace Wendril::Core
