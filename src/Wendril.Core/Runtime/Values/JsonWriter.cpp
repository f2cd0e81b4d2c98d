#include "Wendril.Core/Runtime/Values/JsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ostream>

#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {

namespace {

// Above this the buffer goes to the stream, so memory stays small for any document size.
constexpr size_t kFlushSize = 64 * 1024;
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
  char buffer[64];
  if (value == std::floor(value) && std::fabs(value) < kExactWhole) {
    auto whole = static_cast<int64_t>(value);
    auto end = std::to_chars(buffer, buffer + sizeof buffer, whole).ptr;
    out.append(buffer, end);
    return;
  }
  // Shortest digits in scientific form, then laid out the way the round-trip format does:
  // plain notation for decimal exponents from -4 to 14, else d.dddE+XX.
  auto end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
  std::string_view text(buffer, static_cast<size_t>(end - buffer));
  bool negative = text.front() == '-';
  if (negative) text.remove_prefix(1);
  size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e))
    if (c != '.') digits.push_back(c);
  int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
  if (negative) out.push_back('-');
  if (exponent >= 15 || exponent < -4) {
    out.push_back(digits[0]);
    if (digits.size() > 1) {
      out.push_back('.');
      out.append(digits, 1);
    }
    out.push_back('E');
    out.push_back(exponent < 0 ? '-' : '+');
    int magnitude = std::abs(exponent);
    if (magnitude < 10) out.push_back('0');
    auto exp_end = std::to_chars(buffer, buffer + sizeof buffer, magnitude).ptr;
    out.append(buffer, exp_end);
  } else if (exponent < 0) {
    out.append("0.");
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out.append(digits);
  } else {
    auto point = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= point) {
      out.append(digits);
      out.append(point - digits.size(), '0');
    } else {
      out.append(digits, 0, point);
      out.push_back('.');
      out.append(digits, point);
    }
  }
}

void JsonWriter::AppendString(std::u16string_view text, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    // ASCII is its own UTF-8: copied byte by byte, the common case of keys and texts.
    while (i < n && text[i] < 0x80) {
      char16_t c = text[i];
      if (c >= 0x20 && c != u'"' && c != u'\\') {
        out.push_back(static_cast<char>(c));
      } else {
        switch (c) {
          case u'"':
            out.append("\\\"");
            break;
          case u'\\':
            out.append("\\\\");
            break;
          case u'\n':
            out.append("\\n");
            break;
          case u'\r':
            out.append("\\r");
            break;
          case u'\t':
            out.append("\\t");
            break;
          case u'\b':
            out.append("\\b");
            break;
          case u'\f':
            out.append("\\f");
            break;
          default:
            out.append("\\u00");
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
      }
      ++i;
    }
    size_t run = i;
    while (i < n && text[i] >= 0x80) ++i;
    if (i > run) Syntax::Utf8::AppendEncoded(text.substr(run, i - run), out);
  }
  out.push_back('"');
}

}  // namespace Wendril::Core
