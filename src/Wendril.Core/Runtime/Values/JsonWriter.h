// Writes JSON text as UTF-8, compact or indented by two spaces, into a memory buffer or a stream.
// The value layer's JSON writing walks values and calls it; it knows nothing of values itself.
// It counts every byte it has produced, so callers can hold a document to a size limit.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace Wendril::Core {

class JsonWriter {
 public:
  // Writes into `buffer` (appending) and, when `stream` is given, moves the buffer there in
  // chunks so a large document is never held whole.
  JsonWriter(std::string& buffer, bool indented, std::ostream* stream = nullptr);
  ~JsonWriter();
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  void StartObject();
  void EndObject();
  void StartArray();
  void EndArray();
  void Key(std::u16string_view name);
  void String(std::u16string_view text);
  void String8(std::string_view utf8);
  void Number(double value);
  // Digits written as they are (a big whole number's decimal text).
  void RawNumber(std::string_view digits);
  void Bool(bool value);
  void Null();

  // Bytes produced so far, those still in the buffer included.
  int64_t BytesWritten() const { return flushed_ + static_cast<int64_t>(out_.size() - start_); }
  // Moves what is buffered to the stream (no-op without one).
  void Flush();

  // The JSON text of a float: a whole number below 2^53 in plain digits, any other finite
  // value in its shortest round-trip form, "E+300" style exponents for very large or small
  // magnitudes. Not for NaN or the infinities (JSON has none).
  static void AppendNumber(double value, std::string& out);
  // A string literal with the minimal escaping JSON needs.
  static void AppendString(std::u16string_view text, std::string& out);
  // The most bytes a string literal of `units` UTF-16 units takes ("\u001f" for each, quotes).
  static constexpr size_t MaxStringBytes(size_t units) { return 6 * units + 2; }
  // Writes the string literal of `text` at `out`, which has room for `MaxStringBytes`; returns
  // the end. Runs of plain ASCII are copied in bulk.
  static char* WriteString(std::u16string_view text, char* out) noexcept;
  // As `WriteString`, without the quotes.
  static char* WriteStringBody(std::u16string_view text, char* out) noexcept;
  // Writes the JSON text of a float (as `AppendNumber`) at `out`, which has room for 32 bytes;
  // returns the end.
  static char* WriteNumber(double value, char* out) noexcept;

 private:
  void BeforeValue();
  void NewLine();

  std::string& out_;
  size_t start_;
  std::ostream* stream_;
  int64_t flushed_ = 0;
  bool indented_;
  // One entry per open container: whether it has an item yet.
  std::vector<char> has_items_;
  bool after_key_ = false;
};

}  // namespace Wendril::Core
