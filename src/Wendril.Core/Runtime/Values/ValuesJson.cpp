#include "Wendril.Core/Runtime/Values/ValuesJson.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <ostream>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <rapidjson/encodings.h>
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include "Wendril.Core/Runtime/Values/DateTicks.h"
#include "Wendril.Core/Runtime/Values/JsonWriter.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/SetValue.h"
#include "Wendril.Core/Runtime/Values/TextHash.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Core/Runtime/Values/WholeNumbers.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core::Values {

namespace {

// ---- reading ----

// Builds values straight from the reader's events, without a document tree in between.
// A stream over a buffer (UTF-16 text, or UTF-8 bytes) that the reader decodes strings into in
// place. The end reads as NUL, as the reader expects. The reader takes no local copy of it while
// it reads a number (it does for its own streams), so the builder finds a number's text right
// before the stream's position.
template <class Char>
struct ViewStream {
  using Ch = Char;
  ViewStream(Ch* begin, Ch* end) : begin_(begin), src_(begin), end_(end) {}
  Ch Peek() const { return src_ < end_ ? *src_ : 0; }
  Ch Take() { return src_ < end_ ? *src_++ : 0; }
  size_t Tell() const { return static_cast<size_t>(src_ - begin_); }
  Ch* PutBegin() { return dst_ = src_; }
  void Put(Ch c) { *dst_++ = c; }
  void Flush() {}
  size_t PutEnd(Ch* begin) { return static_cast<size_t>(dst_ - begin); }

  Ch* begin_;
  Ch* src_;
  Ch* end_;
  Ch* dst_ = nullptr;
};

constexpr int64_t kExact = int64_t{1} << 53;

// The reader refuses numbers it cannot hold in a float (more than 308 digits, exponents past
// 308), though they are valid JSON. Each is stood in for by a "0" padded to the same width, and
// the builder reads it from its own text: offset of the number -> its text.
using StandIns = std::map<size_t, std::string>;
// A refused number sends the document to one scan that stands in every number near the float
// range's edge (see `FindStandIns`); a number that scan missed costs one more pass, and this
// many such passes are allowed.
constexpr size_t kMaxRetries = 16;
// Decimal magnitude (digits before the point plus the exponent) past which a number is stood
// in: the float range ends at 10^308, and standing in more than needed changes nothing, as a
// stand-in is read from its own text exactly as any other number.
constexpr long kStandInMagnitude = 300;

bool IsNumberChar(char16_t c) {
  return (c >= u'0' && c <= u'9') || c == u'-' || c == u'+' || c == u'.' || c == u'e' || c == u'E';
}

// Whether a number's text lies near or past the float range, or is long enough that the
// reader might refuse it.
bool NearRangeEdge(std::u16string_view number) {
  if (number.size() > static_cast<size_t>(kStandInMagnitude)) return true;
  size_t i = number.starts_with(u'-') ? 1 : 0;
  while (i < number.size() && number[i] == u'0') ++i;
  long whole_digits = 0;
  for (; i < number.size() && number[i] >= u'0' && number[i] <= u'9'; ++i) ++whole_digits;
  const size_t e = number.find_first_of(u"eE");
  long exponent = 0;
  if (e != std::u16string_view::npos) {
    size_t at = e + 1;
    const bool minus = at < number.size() && number[at] == u'-';
    if (at < number.size() && (number[at] == u'-' || number[at] == u'+')) ++at;
    for (; at < number.size() && number[at] >= u'0' && number[at] <= u'9'; ++at) {
      if (exponent < 100000) exponent = exponent * 10 + (number[at] - u'0');
    }
    if (minus) exponent = -exponent;
  }
  return whole_digits + exponent > kStandInMagnitude ||
         (whole_digits == 0 && exponent < -kStandInMagnitude);
}

// Every number in the document near the float range's edge, found in one pass over it that
// skips strings and comments.
void FindStandIns(std::u16string_view text, std::map<size_t, std::string>& stand_ins) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const char16_t c = text[i];
    if (c == u'"') {
      for (++i; i < n && text[i] != u'"'; ++i) {
        if (text[i] == u'\\') ++i;
      }
      ++i;
    } else if (c == u'/' && i + 1 < n && text[i + 1] == u'/') {
      while (i < n && text[i] != u'\n') ++i;
    } else if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
      const size_t close = text.find(u"*/", i + 2);
      i = close == std::u16string_view::npos ? n : close + 2;
    } else if (c == u'-' || (c >= u'0' && c <= u'9')) {
      size_t end = i + 1;
      while (end < n && IsNumberChar(text[end])) ++end;
      const std::u16string_view number = text.substr(i, end - i);
      if (NearRangeEdge(number)) stand_ins[i] = std::string(number.begin(), number.end());
      i = end;
    } else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
      // A word (true, false, null, or a mistake) holds no number.
      while (i < n &&
             ((text[i] >= u'a' && text[i] <= u'z') || (text[i] >= u'A' && text[i] <= u'Z') ||
              (text[i] >= u'0' && text[i] <= u'9')))
        ++i;
    } else {
      ++i;
    }
  }
}

using TextStream = ViewStream<char16_t>;
// UTF-8 documents are read in place from a copy (`ParseJsonUtf8`); the builder turns their
// strings into UTF-16.
using Utf8Stream = ViewStream<char>;

template <class Ch>
using EncodingOf =
    std::conditional_t<std::is_same_v<Ch, char>, rapidjson::UTF8<char>, rapidjson::UTF16<char16_t>>;

template <class Stream>
class ValueBuilder
    : public rapidjson::BaseReaderHandler<EncodingOf<typename Stream::Ch>, ValueBuilder<Stream>> {
 public:
  using Ch = typename Stream::Ch;

  bool Null() { return Put(Value()); }
  bool Bool(bool b) { return Put(Value::Boolean(b)); }
  // Whole numbers up to 2^53 are exact floats: the common case, taken as they are.
  bool Int(int n) { return stand_ins_ ? Raw() : Put(Value::Number(n)); }
  bool Uint(unsigned n) { return stand_ins_ ? Raw() : Put(Value::Number(n)); }
  bool Int64(int64_t n) {
    return n >= -kExact && n <= kExact && !stand_ins_ ? Put(Value::Number(static_cast<double>(n)))
                                                      : Raw();
  }
  bool Uint64(uint64_t n) {
    return n <= static_cast<uint64_t>(kExact) && !stand_ins_
               ? Put(Value::Number(static_cast<double>(n)))
               : Raw();
  }
  // Fractions and exponents are read again from their text: the reader's own conversion is
  // not always the nearest float.
  bool Double(double) { return Raw(); }
  bool String(const Ch* text, rapidjson::SizeType length, bool) {
    std::u16string_view view;
    if (!Decoded(text, length, view)) return false;
    // Only short texts are worth sharing: they are the ones that repeat (tags, states, codes).
    if (length <= kShareValueLength) return Put(Intern(view));
    return Put(Value::Text(view));
  }
  bool StartObject() {
    if (frames_.size() >= static_cast<size_t>(kJsonMaxDepth)) return TooDeep();
    frames_.push_back(Frame{stack_.size(), true});
    return true;
  }
  bool Key(const Ch* text, rapidjson::SizeType length, bool) {
    std::u16string_view view;
    if (!Decoded(text, length, view)) return false;
    stack_.push_back(Intern(view));
    return true;
  }
  bool EndObject(rapidjson::SizeType) {
    size_t start = frames_.back().start;
    frames_.pop_back();
    const size_t count = (stack_.size() - start) / 2;
    auto map = MapObject::Make(count);
    // A repeated member keeps its first position and takes the later value.
    map->AppendMembers(stack_.data() + start, count);
    stack_.resize(start);
    return Put(Value::Object(std::move(map)));
  }
  bool StartArray() {
    if (frames_.size() >= static_cast<size_t>(kJsonMaxDepth)) return TooDeep();
    frames_.push_back(Frame{stack_.size(), false});
    return true;
  }
  bool EndArray(rapidjson::SizeType) {
    size_t start = frames_.back().start;
    frames_.pop_back();
    auto list = ListObject::Make(stack_.data() + start, stack_.size() - start);
    stack_.resize(start);
    return Put(Value::Object(std::move(list)));
  }

  // What `PlainReader` has read itself: a string, a member name (both decoded in `Scratch`),
  // a number.
  bool TextRead(std::u16string_view text) {
    return Put(text.size() <= kShareValueLength ? Intern(text) : Value::Text(text));
  }
  bool NameRead(std::u16string_view name) {
    stack_.push_back(Intern(name));
    return true;
  }
  bool NumberRead(Value number) { return Put(std::move(number)); }
  std::u16string& Scratch() { return decoded_; }

  ValueBuilder(const Stream& stream, const StandIns* stand_ins)
      : stream_(stream), stand_ins_(stand_ins) {}

  Value Take() { return std::move(root_); }
  bool TooDeepHit() const { return too_deep_; }
  // A string held bytes that are no UTF-8 (the document is then read again from its decoded
  // text, where they stand as U+FFFD).
  bool NotUtf8() const { return not_utf8_; }

 private:
  // An open container: where its items (for objects, key and value pairs) start on the stack.
  struct Frame {
    size_t start;
    bool object;
  };

  bool TooDeep() {
    too_deep_ = true;
    return false;
  }

  // UTF-16 strings are read as they are.
  static bool Decoded(const char16_t* text, size_t length, std::u16string_view& view) {
    view = std::u16string_view(text, length);
    return true;
  }
  // UTF-8 ones are decoded into a buffer reused from string to string: ASCII here (most
  // strings are short and plain), anything else by the one converter.
  bool Decoded(const char* text, size_t length, std::u16string_view& view) {
    if (decoded_.size() < length) decoded_.resize(length < 256 ? 256 : length);
    char16_t* out = decoded_.data();
    size_t i = 0;
    for (; i < length; ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      if (byte >= 0x80) break;
      out[i] = byte;
    }
    if (i == length) {
      view = std::u16string_view(out, length);
      return true;
    }
    const char16_t* end =
        Syntax::Utf8::DecodeValidTo(std::string_view(text + i, length - i), out + i);
    if (end == nullptr) {
      not_utf8_ = true;
      return false;
    }
    view = std::u16string_view(decoded_.data(), static_cast<size_t>(end - decoded_.data()));
    return true;
  }

  bool Put(Value v) {
    if (frames_.empty())
      root_ = std::move(v);
    else
      stack_.push_back(std::move(v));
    return true;
  }

 public:
  // `ascii` is the number's text as written (JSON numbers are ASCII).
  static Value NumberFromText(std::string_view ascii) {
    bool negative = !ascii.empty() && ascii[0] == '-';
    std::string_view digits = ascii.substr(negative ? 1 : 0);
    bool whole = digits.find_first_of(".eE") == std::string_view::npos;
    // Up to 15 digits are exact in a float and below 2^53: the common case, no parsing needed.
    if (whole && digits.size() <= 15) {
      int64_t n = 0;
      for (char c : digits) n = n * 10 + (c - '0');
      auto d = static_cast<double>(n);
      return Value::Number(negative ? -d : d);
    }
    if (whole) {
      Value big;
      if (TryBigWhole(ascii, big)) return big;
    }
    double fast = 0;
    if (TryFastFraction(digits, fast)) return Value::Number(negative ? -fast : fast);
    double d = 0;
    auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), d);
    if (result.ec == std::errc::result_out_of_range) {
      // The nearest float of a huge magnitude is an infinity, of a tiny one zero.
      size_t e = ascii.find_first_of("eE");
      bool tiny = e != std::string_view::npos && ascii[e + 1] == '-';
      d = tiny ? 0.0 : std::numeric_limits<double>::infinity();
      if (negative) d = -d;
    }
    return Value::Number(d);
  }

 private:
  static bool TryBigWhole(std::string_view ascii, Value& out);

  // Up to 15 digits and a power of ten up to 22 either way: both are exact floats, so one
  // multiplication or division gives the nearest float (the classic fast path of exact
  // reading). Anything else goes to the full conversion.
  static bool TryFastFraction(std::string_view text, double& result) {
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    int64_t m = 0;
    int digits = 0;
    int scale = 0;
    size_t i = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
      char c = text[i];
      if (c >= '0' && c <= '9') {
        if (++digits > 15) return false;
        m = m * 10 + (c - '0');
        if (point) --scale;
      } else if (c == '.' && !point) {
        point = true;
      } else {
        break;
      }
    }
    if (i < text.size()) {
      if (text[i] != 'e' && text[i] != 'E') return false;
      ++i;
      bool minus = i < text.size() && text[i] == '-';
      if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
      int exponent = 0;
      if (i >= text.size()) return false;
      for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9' || exponent > 1000) return false;
        exponent = exponent * 10 + (text[i] - '0');
      }
      scale += minus ? -exponent : exponent;
    }
    if (digits == 0 || scale < -22 || scale > 22) return false;
    auto d = static_cast<double>(m);
    result = scale < 0 ? d / kPowers[-scale] : d * kPowers[scale];
    return true;
  }

  // The reader has just read a number that is no small whole one: its text is what lies
  // before the stream's position (a number is only digits, signs, points and exponents, and
  // whatever precedes it is none of those), read again exactly.
  bool Raw() {
    const Ch* end = stream_.src_;
    const Ch* begin = end;
    const Ch* first = stream_.begin_;
    while (begin > first) {
      auto c = begin[-1];
      if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'))
        break;
      --begin;
    }
    if (stand_ins_) {
      auto found = stand_ins_->find(static_cast<size_t>(begin - first));
      if (found != stand_ins_->end()) return Put(NumberFromText(found->second));
    }
    // A number's text is short; a long one (hundreds of digits) goes to the heap.
    char buffer[64];
    auto length = static_cast<size_t>(end - begin);
    if (length > sizeof buffer) return Put(NumberFromText(std::string(begin, end)));
    for (size_t i = 0; i < length; ++i) buffer[i] = static_cast<char>(begin[i]);
    return Put(NumberFromText(std::string_view(buffer, length)));
  }

  // Documents repeat their member names and many short texts: one shared text object each
  // saves most allocations. The table is bounded in size and in probes, so input chosen to
  // collide only stops texts from being shared, and a quick hash of the length and both ends
  // is enough (the maps hash a member name with their own seeded hash, once per shared text).
  Value Intern(std::u16string_view text) {
    if (text.size() > kInternLength) return Value::Text(text);
    const uint64_t hash = ShareHash(text);
    // Small documents get a small table; it doubles while half full, up to its bound.
    if (interned_ * 2 >= hashes_.size() && hashes_.size() < kMaxInternSlots) Grow();
    size_t mask = hashes_.size() - 1;
    for (size_t i = hash & mask, probes = 0; probes < 8; i = (i + 1) & mask, ++probes) {
      if (hashes_[i] == 0) {
        if (interned_ * 2 >= hashes_.size()) break;
        hashes_[i] = hash;
        table_[i] = Value::Text(text);
        ++interned_;
        return table_[i];
      }
      if (hashes_[i] == hash && table_[i].TextView() == text) return table_[i];
    }
    return Value::Text(text);
  }

  // Never 0, which marks a free slot.
  uint64_t ShareHash(std::u16string_view text) const {
    const char* p = reinterpret_cast<const char*>(text.data());
    const size_t n = text.size() * sizeof(char16_t);
    uint64_t a = 0, b = 0, c = 0, d = 0;
    if (n >= 16) {
      std::memcpy(&a, p, 8);
      std::memcpy(&b, p + 8, 8);
      std::memcpy(&c, p + n - 16, 8);
      std::memcpy(&d, p + n - 8, 8);
    } else if (n >= 8) {
      std::memcpy(&a, p, 8);
      std::memcpy(&b, p + n - 8, 8);
    } else if (n > 0) {
      std::memcpy(&a, p, n);
    }
    const uint64_t h = Mix(a ^ n ^ seed_, b ^ 0x9e3779b97f4a7c15ULL) ^
                       Mix(c ^ 0xa0761d6478bd642fULL, d ^ 0xe7037ed1a0b428dbULL);
    return h | 1;
  }
  static uint64_t Mix(uint64_t x, uint64_t y) {
    unsigned __int128 r = static_cast<unsigned __int128>(x) * y;
    return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
  }

  void Grow() {
    size_t size = hashes_.empty() ? 64 : hashes_.size() * 2;
    std::vector<uint64_t> hashes(size, 0);
    std::vector<Value> table(size);
    for (size_t j = 0; j < hashes_.size(); ++j) {
      if (hashes_[j] == 0) continue;
      size_t i = hashes_[j] & (size - 1);
      while (hashes[i] != 0) i = (i + 1) & (size - 1);
      hashes[i] = hashes_[j];
      table[i] = std::move(table_[j]);
    }
    hashes_.swap(hashes);
    table_.swap(table);
  }

  static constexpr size_t kInternLength = 32;
  static constexpr size_t kShareValueLength = 12;
  static constexpr size_t kMaxInternSlots = 4096;

  const Stream& stream_;
  const StandIns* stand_ins_;
  // The process's hash seed, read once per document.
  const uint64_t seed_ = HashSeed();
  std::vector<Value> table_;
  std::vector<uint64_t> hashes_;
  size_t interned_ = 0;
  std::vector<Frame> frames_;
  std::vector<Value> stack_;
  Value root_;
  std::u16string decoded_;
  bool too_deep_ = false;
  bool not_utf8_ = false;
};

template <class Stream>
bool ValueBuilder<Stream>::TryBigWhole(std::string_view ascii, Value& out) {
  return WholeNumbers::TryParseBig(std::u16string(ascii.begin(), ascii.end()), out);
}

// The common case of UTF-8 documents read without the library's reader: valid UTF-8, no
// comments, no trailing commas, numbers well inside the float range. Anything else answers false
// and the document is read again by the full reader, which gives the values (or the error) the
// same rules give; so this reader only ever has to be right about what it accepts. It builds
// through the same builder, and decodes each string once, straight into the builder's buffer.
class PlainReader {
 public:
  using Builder = ValueBuilder<Utf8Stream>;
  PlainReader(std::string_view utf8, Builder& builder)
      : p_(utf8.data()), end_(utf8.data() + utf8.size()), builder_(builder) {}

  bool Read() {
    if (!ReadValue()) return false;
    SkipSpace();
    return p_ == end_;
  }

 private:
  void SkipSpace() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool ReadValue() {
    SkipSpace();
    if (p_ >= end_) return false;
    switch (*p_) {
      case '{':
        return ReadObject();
      case '[':
        return ReadArray();
      case '"': {
        std::u16string_view text;
        return ReadString(text) && builder_.TextRead(text);
      }
      case 't':
        return Word("true") && builder_.Bool(true);
      case 'f':
        return Word("false") && builder_.Bool(false);
      case 'n':
        return Word("null") && builder_.Null();
      default:
        return ReadNumber();
    }
  }

  bool Word(std::string_view word) {
    if (static_cast<size_t>(end_ - p_) < word.size() ||
        std::memcmp(p_, word.data(), word.size()) != 0)
      return false;
    p_ += word.size();
    return true;
  }

  bool ReadObject() {
    ++p_;
    if (!builder_.StartObject()) return false;
    SkipSpace();
    if (p_ < end_ && *p_ == '}') {
      ++p_;
      return builder_.EndObject(0);
    }
    while (true) {
      SkipSpace();
      std::u16string_view name;
      if (p_ >= end_ || *p_ != '"' || !ReadString(name) || !builder_.NameRead(name)) return false;
      SkipSpace();
      if (p_ >= end_ || *p_ != ':') return false;
      ++p_;
      if (!ReadValue()) return false;
      SkipSpace();
      if (p_ >= end_) return false;
      const char c = *p_++;
      if (c == '}') return builder_.EndObject(0);
      if (c != ',') return false;
    }
  }

  bool ReadArray() {
    ++p_;
    if (!builder_.StartArray()) return false;
    SkipSpace();
    if (p_ < end_ && *p_ == ']') {
      ++p_;
      return builder_.EndArray(0);
    }
    while (true) {
      if (!ReadValue()) return false;
      SkipSpace();
      if (p_ >= end_) return false;
      const char c = *p_++;
      if (c == ']') return builder_.EndArray(0);
      if (c != ',') return false;
    }
  }

  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

  // JSON's number grammar exactly; read as the full reader's events would give it.
  bool ReadNumber() {
    const char* start = p_;
    const bool negative = *p_ == '-';
    if (negative) ++p_;
    if (p_ >= end_) return false;
    if (*p_ == '0') {
      ++p_;
    } else if (*p_ >= '1' && *p_ <= '9') {
      while (p_ < end_ && IsDigit(*p_)) ++p_;
    } else {
      return false;
    }
    const size_t whole_digits = static_cast<size_t>(p_ - start) - (negative ? 1 : 0);
    bool whole = true;
    if (p_ < end_ && *p_ == '.') {
      whole = false;
      ++p_;
      if (p_ >= end_ || !IsDigit(*p_)) return false;
      while (p_ < end_ && IsDigit(*p_)) ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      whole = false;
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      const char* exponent = p_;
      while (p_ < end_ && IsDigit(*p_)) ++p_;
      // Exponents of three digits and more may leave the float range: the full reader's.
      if (p_ == exponent || p_ - exponent > 2) return false;
    }
    const std::string_view text(start, static_cast<size_t>(p_ - start));
    if (text.size() > kMaxNumberLength) return false;
    if (whole && whole_digits <= 15) {
      // Exact as a float; "-0" is a whole number, so zero without a sign.
      int64_t n = 0;
      for (const char* d = start + (negative ? 1 : 0); d < p_; ++d) n = n * 10 + (*d - '0');
      const auto value = static_cast<double>(n);
      return builder_.NumberRead(Value::Number(negative && n != 0 ? -value : value));
    }
    return builder_.NumberRead(Builder::NumberFromText(text));
  }

  // A string at the quote, decoded into the builder's buffer.
  bool ReadString(std::u16string_view& text) {
    ++p_;
    std::u16string& out = builder_.Scratch();
    size_t n = 0;
    while (true) {
      // Room for a block of sixteen and for any one escape or character.
      if (out.size() < n + 16) out.resize(out.size() * 2 + 64);
      char16_t* to = out.data() + n;
#if defined(__SSE2__)
      if (end_ - p_ >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
        // Signed: bytes from 0x80 up are below the space too, so they end the plain run.
        const __m128i special =
            _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)),
                         _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                      _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(special));
        const __m128i zero = _mm_setzero_si128();
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 8), _mm_unpackhi_epi8(bytes, zero));
        const unsigned plain = mask == 0 ? 16 : static_cast<unsigned>(__builtin_ctz(mask));
        p_ += plain;
        n += plain;
        if (plain == 16) continue;
      } else {
#endif
        while (p_ < end_) {
          const auto c = static_cast<unsigned char>(*p_);
          if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') break;
          *to++ = c;
          ++p_;
          ++n;
          if (out.size() < n + 16) break;
        }
        if (p_ >= end_) return false;
#if defined(__SSE2__)
      }
#endif
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        text = std::u16string_view(out.data(), n);
        return true;
      }
      if (c == '\\') {
        if (!Escape(out.data() + n)) return false;
        ++n;
        continue;
      }
      if (c < 0x20) return false;
      if (c >= 0x80) {
        // One character of two to four bytes, strictly valid UTF-8 or the full reader's.
        const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        if (static_cast<size_t>(end_ - p_) < length) return false;
        const char16_t* stop =
            Syntax::Utf8::DecodeValidTo(std::string_view(p_, length), out.data() + n);
        if (stop == nullptr) return false;
        n = static_cast<size_t>(stop - out.data());
        p_ += length;
      }
      // Otherwise the scalar run above stopped for room only.
    }
  }

  // An escape at the backslash, written as one unit at `to`; a surrogate escape is the full
  // reader's (it pairs them).
  bool Escape(char16_t* to) {
    if (end_ - p_ < 2) return false;
    const char c = p_[1];
    p_ += 2;
    switch (c) {
      case '"':
      case '\\':
      case '/':
        *to = static_cast<char16_t>(c);
        return true;
      case 'b':
        *to = u'\b';
        return true;
      case 'f':
        *to = u'\f';
        return true;
      case 'n':
        *to = u'\n';
        return true;
      case 'r':
        *to = u'\r';
        return true;
      case 't':
        *to = u'\t';
        return true;
      case 'u': {
        if (end_ - p_ < 4) return false;
        unsigned unit = 0;
        for (int i = 0; i < 4; ++i) {
          const char h = p_[i];
          unit <<= 4;
          if (h >= '0' && h <= '9')
            unit |= static_cast<unsigned>(h - '0');
          else if (h >= 'a' && h <= 'f')
            unit |= static_cast<unsigned>(h - 'a' + 10);
          else if (h >= 'A' && h <= 'F')
            unit |= static_cast<unsigned>(h - 'A' + 10);
          else
            return false;
        }
        if (unit >= 0xD800 && unit <= 0xDFFF) return false;
        p_ += 4;
        *to = static_cast<char16_t>(unit);
        return true;
      }
      default:
        return false;
    }
  }

  // Numbers this long are the full reader's.
  static constexpr size_t kMaxNumberLength = 64;

  const char* p_;
  const char* end_;
  Builder& builder_;
};

// Line and position (both 1-based) of a code-unit offset.
void LineAndPosition(std::u16string_view text, size_t offset, size_t& line, size_t& position) {
  line = 1;
  size_t line_start = 0;
  if (offset > text.size()) offset = text.size();
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == u'\n' || (text[i] == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n'))) {
      ++line;
      line_start = i + 1;
    }
  }
  position = offset - line_start + 1;
}

[[noreturn]] void Fail(std::u16string_view text, size_t offset, std::u16string reason) {
  size_t line = 0;
  size_t position = 0;
  LineAndPosition(text, offset, line, position);
  // The reader's reasons are sentences; the position goes before the full stop.
  while (!reason.empty() && reason.back() == u'.') reason.pop_back();
  std::u16string message = u"Not valid JSON: " + reason;
  message += u" (line ";
  message += Syntax::Utf8::Decode(std::to_string(line));
  message += u", position ";
  message += Syntax::Utf8::Decode(std::to_string(position));
  message += u").";
  throw WendrilException(std::move(message), u"Json");
}

// ---- writing ----

// The writer's output: a cursor over a buffer grown in large steps, so most writes are a bounds
// check and a copy. With a stream the buffer goes there in chunks, so memory stays small for any
// document size.
class Sink {
 public:
  Sink(std::string& buffer, std::ostream* stream)
      : buffer_(buffer), start_(buffer.size()), at_(start_), stream_(stream) {}
  // Whatever happens, the buffer ends where the output does.
  ~Sink() { buffer_.resize(at_); }
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;

  // Room for `n` more bytes at the cursor; `Advance` says how many were used.
  char* Room(size_t n) {
    if (buffer_.size() - at_ < n) [[unlikely]]
      Grow(n);
    return buffer_.data() + at_;
  }
  void Advance(char* end) { at_ = static_cast<size_t>(end - buffer_.data()); }
  void Put(char c) {
    *Room(1) = c;
    ++at_;
  }
  // Inline: the value writer calls it for every token.
  [[gnu::always_inline]] void Append(std::string_view bytes) {
    std::memcpy(Room(bytes.size()), bytes.data(), bytes.size());
    at_ += bytes.size();
  }
  // A line break and `depth` levels of two-space indent.
  void NewLine(int depth) {
    const auto spaces = static_cast<size_t>(depth) * 2;
    char* p = Room(spaces + 1);
    *p = '\n';
    std::memset(p + 1, ' ', spaces);
    at_ += spaces + 1;
  }

  int64_t BytesWritten() const { return flushed_ + static_cast<int64_t>(at_ - start_); }
  void FlushIfFull() {
    if (stream_ != nullptr && at_ - start_ >= kFlushSize) Flush();
  }
  void Flush() {
    if (stream_ == nullptr) return;
    stream_->write(buffer_.data() + start_, static_cast<std::streamsize>(at_ - start_));
    flushed_ += static_cast<int64_t>(at_ - start_);
    at_ = start_;
  }

 private:
  static constexpr size_t kFlushSize = size_t{64} * 1024;

  [[gnu::noinline]] void Grow(size_t n) {
    size_t size = buffer_.size() < 256 ? 256 : buffer_.size() * 2;
    if (size < at_ + n) size = at_ + n;
    buffer_.resize(size);
  }

  std::string& buffer_;
  size_t start_;
  size_t at_;
  std::ostream* stream_;
  int64_t flushed_ = 0;
};

class ValueWriter {
 public:
  ValueWriter(Sink& out, bool indented, std::optional<int64_t> limit)
      : out_(out), indented_(indented), limit_(limit) {}

  void Write(const Value& raw, int depth) {
    if (depth > kJsonMaxWriteDepth)
      throw WendrilException(
          u"The value is nested too deeply (or contains itself) to turn into JSON.", u"Error");
    out_.FlushIfFull();
    const Value& v = raw.IsRefined() ? Unwrap(raw) : raw;
    switch (v.Kind()) {
      case ValueKind::Unset:
      case ValueKind::Null:
        out_.Append("null");
        break;
      case ValueKind::Bool:
        out_.Append(v.AsBool() ? std::string_view("true") : std::string_view("false"));
        break;
      case ValueKind::Number: {
        double d = v.AsNumber();
        if (std::isfinite(d))
          out_.Advance(JsonWriter::WriteNumber(d, out_.Room(32)));
        else
          out_.Append("null");
        break;
      }
      case ValueKind::BigInt:
        out_.Append(Syntax::Utf8::Encode(ToStr(v)));
        break;
      case ValueKind::Date:
        String(DateText(v));
        break;
      case ValueKind::Text:
        String(v.TextView());
        break;
      case ValueKind::List:
      case ValueKind::TypedList:
      case ValueKind::Range: {
        Opened(depth);
        out_.Put('[');
        size_t count = 0;
        if (v.IsRange()) {
          const size_t n = ListCount(v);
          for (size_t i = 0; i < n; ++i) Item(ListAt(v, i), depth, count);
        } else {
          // Writing changes nothing, so an unshared list lends its items for the walk. The
          // objects of the items a little ahead are fetched meanwhile: they are scattered over
          // the heap, and waiting for each in turn is most of a big list's time.
          const ListObject::Items items = v.As<ListObject>()->Walk();
          const size_t n = items.size();
          for (size_t i = 0; i < n; ++i) {
            if (i + kAhead < n) {
              if (const HeapObject* ahead = items[i + kAhead].Object()) __builtin_prefetch(ahead);
            }
            Item(items[i], depth, count);
          }
        }
        Close(']', depth, count);
        break;
      }
      case ValueKind::Map:
      case ValueKind::Record:
      case ValueKind::Error: {
        Opened(depth);
        out_.Put('{');
        const auto* map = v.As<MapObject>();
        const bool record = v.Kind() == ValueKind::Record;
        size_t count = 0;
        const MapObject::Entries entries = map->Walk();
        for (auto it = entries.begin(), end = entries.end(); it != end; ++it) {
          const MapObject::Entry& e = *it;
          // The next entry's object is fetched while this one is written, as for lists.
          auto next = it;
          if (++next != end) {
            if (const HeapObject* ahead = next->Item.Object()) __builtin_prefetch(ahead);
          }
          if (record && map->IsUnlisted(e.Key.TextView())) continue;
          if (count++ > 0) out_.Put(',');
          if (indented_) out_.NewLine(depth + 1);
          Key(e.Key);
          Write(e.Item, depth + 1);
        }
        Close('}', depth, count);
        break;
      }
      case ValueKind::Set: {
        // Sets are written as arrays of their items in insertion order.
        Opened(depth);
        out_.Put('[');
        size_t count = 0;
        for (const Value& item : v.As<SetValue>()->Items()) Item(item, depth, count);
        Close(']', depth, count);
        break;
      }
      case ValueKind::Uuid:
      case ValueKind::Regex:
      case ValueKind::Refined:
      case ValueKind::Function:
      case ValueKind::Object:
      case ValueKind::Host:
        String(ToStr(v));
        break;
    }
    CheckTotal();
  }
  // How many levels the containers written nest (0 for a lone scalar).
  int Levels() const { return levels_; }

 private:
  void Opened(int depth) {
    if (depth >= levels_) levels_ = depth + 1;
  }
  void Item(const Value& item, int depth, size_t& count) {
    if (count++ > 0) out_.Put(',');
    if (indented_) out_.NewLine(depth + 1);
    Write(item, depth + 1);
  }
  void Close(char bracket, int depth, size_t count) {
    if (indented_ && count > 0) out_.NewLine(depth);
    out_.Put(bracket);
  }

  // A text in slices, so the room asked for stays small for a long one; a slice never ends
  // between the two halves of a surrogate pair.
  void String(std::u16string_view text) {
    CheckText(text.size());
    constexpr size_t kSlice = 4096;
    out_.Put('"');
    while (!text.empty()) {
      size_t take = text.size() <= kSlice ? text.size() : kSlice;
      if (take < text.size() && text[take - 1] >= 0xD800 && text[take - 1] <= 0xDBFF) --take;
      out_.Advance(JsonWriter::WriteStringBody(text.substr(0, take),
                                               out_.Room(JsonWriter::MaxStringBytes(take))));
      text.remove_prefix(take);
    }
    out_.Put('"');
  }

  // A member name and its colon. Documents repeat their member names, and a read document's
  // names are shared texts: each one's written form is kept, by text object, once the writer
  // has seen enough names for that to pay.
  void Key(const Value& key) {
    const std::u16string_view name = key.TextView();
    CheckText(name.size());
    if (name.size() > kCachedKeyLength) {
      String(name);
      out_.Append(indented_ ? std::string_view(": ") : std::string_view(":"));
      return;
    }
    if (keys_.empty()) {
      if (++keys_seen_ < kKeysBeforeCache) {
        String(name);
        out_.Append(indented_ ? std::string_view(": ") : std::string_view(":"));
        return;
      }
      keys_.resize(kKeyCacheSize);
    }
    const HeapObject* object = key.Object();
    CachedKey& slot = keys_[(reinterpret_cast<uintptr_t>(object) >> 4) & (kKeyCacheSize - 1)];
    if (slot.Key.Object() != object) {
      // The slot holds its text, so the object cannot be freed and its address reused while
      // the writer runs.
      slot.Key = key;
      char* begin = slot.Bytes;
      char* end = JsonWriter::WriteString(name, begin);
      *end++ = ':';
      if (indented_) *end++ = ' ';
      slot.Length = static_cast<uint8_t>(end - begin);
    }
    out_.Append(std::string_view(slot.Bytes, slot.Length));
  }

  static std::u16string DateText(const Value& v) {
    std::u16string text = DateTicks::IsoText(v.Ticks());
    switch (v.GetDateKind()) {
      case DateKind::Utc:
        text.push_back(u'Z');
        break;
      case DateKind::Local:
        text += DateTicks::OffsetText(DateTicks::LocalOffsetAtLocal(v.Ticks()));
        break;
      case DateKind::Unspecified:
        break;
    }
    return text;
  }

  void CheckText(size_t length) {
    if (limit_ && out_.BytesWritten() + static_cast<int64_t>(length) > *limit_) Exceeded();
  }
  void CheckTotal() {
    if (limit_ && out_.BytesWritten() > *limit_) Exceeded();
  }
  [[noreturn]] void Exceeded() {
    out_.Flush();
    throw WendrilException(
        u"The JSON value exceeds " + Syntax::Utf8::Decode(std::to_string(*limit_)) + u" bytes.",
        u"Argument");
  }

  // How many items ahead a list walk fetches.
  static constexpr size_t kAhead = 4;
  static constexpr size_t kCachedKeyLength = 16;
  static constexpr size_t kKeysBeforeCache = 32;
  static constexpr size_t kKeyCacheSize = 256;
  struct CachedKey {
    Value Key;
    uint8_t Length = 0;
    char Bytes[JsonWriter::MaxStringBytes(kCachedKeyLength) + 2];
  };

  Sink& out_;
  bool indented_;
  std::optional<int64_t> limit_;
  int levels_ = 0;
  size_t keys_seen_ = 0;
  std::vector<CachedKey> keys_;
};

// Parses a copy of `text`, decoding strings in place.
Value Parse(std::u16string_view text) {
  constexpr unsigned kFlags = rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag |
                              rapidjson::kParseInsituFlag;
  StandIns stand_ins;
  size_t retries = 0;
  while (true) {
    std::u16string buffer(text);
    for (const auto& [at, number] : stand_ins) {
      buffer[at] = u'0';
      std::fill(buffer.begin() + static_cast<ptrdiff_t>(at + 1),
                buffer.begin() + static_cast<ptrdiff_t>(at + number.size()), u' ');
    }
    TextStream stream(buffer.data(), buffer.data() + buffer.size());
    ValueBuilder<TextStream> builder(stream, stand_ins.empty() ? nullptr : &stand_ins);
    rapidjson::GenericReader<rapidjson::UTF16<char16_t>, rapidjson::UTF16<char16_t>> reader;
    rapidjson::ParseResult result = reader.Parse<kFlags>(stream, builder);
    if (result.Code() == rapidjson::kParseErrorNumberTooBig && retries++ < kMaxRetries) {
      if (stand_ins.empty()) FindStandIns(text, stand_ins);
      if (stand_ins.count(result.Offset()) != 0) continue;
      size_t end = result.Offset();
      while (end < text.size() && IsNumberChar(text[end])) ++end;
      stand_ins[result.Offset()] =
          std::string(text.begin() + static_cast<ptrdiff_t>(result.Offset()),
                      text.begin() + static_cast<ptrdiff_t>(end));
      continue;
    }
    if (result.IsError()) {
      std::u16string reason =
          builder.TooDeepHit() ? u"The document is nested deeper than 64 levels."
                               : Syntax::Utf8::Decode(rapidjson::GetParseError_En(result.Code()));
      Fail(text, result.Offset(), std::move(reason));
    }
    // The reader stops at a NUL; anything after one is text that is not JSON.
    if (stream.Tell() < buffer.size())
      Fail(text, stream.Tell(), u"The document root must not be followed by other values.");
    return builder.Take();
  }
}

}  // namespace

Value ParseJson(std::u16string_view text) { return Parse(text); }

Value ParseJsonUtf8(std::string_view utf8) {
  {
    Utf8Stream none(nullptr, nullptr);
    ValueBuilder<Utf8Stream> builder(none, nullptr);
    if (PlainReader(utf8, builder).Read()) return builder.Take();
  }
  constexpr unsigned kFlags = rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag |
                              rapidjson::kParseInsituFlag;
  // A copy to read in place: strings are unescaped where they stand and decoded from there.
  std::string buffer(utf8);
  Utf8Stream stream(buffer.data(), buffer.data() + buffer.size());
  ValueBuilder<Utf8Stream> builder(stream, nullptr);
  rapidjson::GenericReader<rapidjson::UTF8<char>, rapidjson::UTF8<char>> reader;
  rapidjson::ParseResult result = reader.Parse<kFlags>(stream, builder);
  // Bytes that are no UTF-8 read as U+FFFD, as they do everywhere else; numbers too big for the
  // reader take the text path too. Positions then count UTF-16 units, as everywhere else.
  if (result.IsError() || stream.Tell() < utf8.size()) return Parse(Syntax::Utf8::Decode(utf8));
  return builder.Take();
}

void AppendJson(const Value& value, bool indented, std::string& utf8) {
  Sink sink(utf8, nullptr);
  ValueWriter(sink, indented, std::nullopt).Write(value, 0);
}

std::u16string ToJson(const Value& value, bool indented) {
  int levels = 0;
  return ToJson(value, indented, levels);
}

std::u16string ToJson(const Value& value, bool indented, int& levels) {
  std::string utf8;
  {
    Sink sink(utf8, nullptr);
    ValueWriter writer(sink, indented, std::nullopt);
    writer.Write(value, 0);
    levels = writer.Levels();
  }
  return Syntax::Utf8::Decode(utf8);
}

void WriteJson(std::ostream& out, const Value& value, bool indented,
               std::optional<std::int64_t> limit) {
  std::string buffer;
  Sink sink(buffer, &out);
  ValueWriter(sink, indented, limit).Write(value, 0);
  sink.Flush();
}

}  // namespace Wendril::Core::Values
