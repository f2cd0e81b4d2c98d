#include "Wendril.Core/Runtime/Values/ValuesJson.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <ostream>
#include <vector>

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
// A UTF-16 stream over a buffer that the reader decodes strings into in place, so a text is
// copied once, into its value. The end reads as NUL, as the reader expects.
struct ViewStream {
  using Ch = char16_t;
  ViewStream(char16_t* begin, char16_t* end) : begin_(begin), src_(begin), end_(end) {}
  Ch Peek() const { return src_ < end_ ? *src_ : 0; }
  Ch Take() { return src_ < end_ ? *src_++ : 0; }
  size_t Tell() const { return static_cast<size_t>(src_ - begin_); }
  Ch* PutBegin() { return dst_ = src_; }
  void Put(Ch c) { *dst_++ = c; }
  void Flush() {}
  size_t PutEnd(Ch* begin) { return static_cast<size_t>(dst_ - begin); }

  char16_t* begin_;
  char16_t* src_;
  char16_t* end_;
  char16_t* dst_ = nullptr;
};

// UTF-8 bytes read as they are; the reader turns strings into UTF-16 itself.
struct Utf8Stream {
  using Ch = char;
  Utf8Stream(const char* begin, const char* end) : begin_(begin), src_(begin), end_(end) {}
  Ch Peek() const { return src_ < end_ ? *src_ : 0; }
  Ch Take() { return src_ < end_ ? *src_++ : 0; }
  size_t Tell() const { return static_cast<size_t>(src_ - begin_); }
  Ch* PutBegin() { return nullptr; }
  void Put(Ch) {}
  void Flush() {}
  size_t PutEnd(Ch*) { return 0; }

  const char* begin_;
  const char* src_;
  const char* end_;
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

template <class Stream>
class ValueBuilder
    : public rapidjson::BaseReaderHandler<rapidjson::UTF16<char16_t>, ValueBuilder<Stream>> {
 public:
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
  bool String(const char16_t* text, rapidjson::SizeType length, bool) {
    // Only short texts are worth sharing: they are the ones that repeat (tags, states, codes).
    if (length <= kShareValueLength) return Put(Intern(std::u16string_view(text, length)));
    return Put(Value::Text(std::u16string_view(text, length)));
  }
  bool StartObject() {
    if (frames_.size() >= static_cast<size_t>(kJsonMaxDepth)) return TooDeep();
    frames_.push_back(Frame{stack_.size(), true});
    return true;
  }
  bool Key(const char16_t* text, rapidjson::SizeType length, bool) {
    stack_.push_back(Intern(std::u16string_view(text, length)));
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

  ValueBuilder(const Stream& stream, const StandIns* stand_ins)
      : stream_(stream), stand_ins_(stand_ins) {}

  Value Take() { return std::move(root_); }
  bool TooDeepHit() const { return too_deep_; }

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

  bool Put(Value v) {
    if (frames_.empty())
      root_ = std::move(v);
    else
      stack_.push_back(std::move(v));
    return true;
  }

  // `ascii` is the number's text as written (JSON numbers are ASCII).
  static Value NumberFromText(std::string_view ascii) {
    bool negative = !ascii.empty() && ascii[0] == '-';
    std::string_view digits = ascii.substr(negative ? 1 : 0);
    bool whole = digits.find_first_of(".eE") == std::string_view::npos;
    // Up to 15 digits are exact in a float and below 2^53: the common case, no parsing needed.
    if (whole && digits.size() <= 15) {
      int64_t n = 0;
      for (char c : digits) n = n * 10 + (c - '0');
      double d = static_cast<double>(n);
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
    double d = static_cast<double>(m);
    result = scale < 0 ? d / kPowers[-scale] : d * kPowers[scale];
    return true;
  }

  // The reader has just read a number that is no small whole one: its text is what lies
  // before the stream's position (a number is only digits, signs, points and exponents, and
  // whatever precedes it is none of those), read again exactly.
  bool Raw() {
    const auto* end = stream_.src_;
    const auto* begin = end;
    while (begin > stream_.begin_) {
      auto c = begin[-1];
      if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'))
        break;
      --begin;
    }
    if (stand_ins_) {
      auto found = stand_ins_->find(static_cast<size_t>(begin - stream_.begin_));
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
  static uint64_t ShareHash(std::u16string_view text) {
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
    const uint64_t h = Mix(a ^ n ^ HashSeed(), b ^ 0x9e3779b97f4a7c15ULL) ^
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
  std::vector<Value> table_;
  std::vector<uint64_t> hashes_;
  size_t interned_ = 0;
  std::vector<Frame> frames_;
  std::vector<Value> stack_;
  Value root_;
  bool too_deep_ = false;
};

template <class Stream>
bool ValueBuilder<Stream>::TryBigWhole(std::string_view ascii, Value& out) {
  return WholeNumbers::TryParseBig(std::u16string(ascii.begin(), ascii.end()), out);
}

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

class ValueWriter {
 public:
  ValueWriter(JsonWriter& out, std::optional<int64_t> limit) : out_(out), limit_(limit) {}

  void Write(const Value& raw, int depth) {
    if (depth > kJsonMaxWriteDepth)
      throw WendrilException(
          u"The value is nested too deeply (or contains itself) to turn into JSON.", u"Error");
    const Value& v = Unwrap(raw);
    switch (v.Kind()) {
      case ValueKind::Unset:
      case ValueKind::Null:
        out_.Null();
        break;
      case ValueKind::Bool:
        out_.Bool(v.AsBool());
        break;
      case ValueKind::Number: {
        double d = v.AsNumber();
        if (std::isfinite(d))
          out_.Number(d);
        else
          out_.Null();
        break;
      }
      case ValueKind::BigInt:
        out_.RawNumber(Syntax::Utf8::Encode(ToStr(v)));
        break;
      case ValueKind::Date:
        out_.String(DateText(v));
        break;
      case ValueKind::Text:
        CheckText(v.TextView().size());
        out_.String(v.TextView());
        break;
      case ValueKind::List:
      case ValueKind::TypedList:
      case ValueKind::Range: {
        out_.StartArray();
        if (v.IsRange()) {
          size_t count = ListCount(v);
          for (size_t i = 0; i < count; ++i) Write(ListAt(v, i), depth + 1);
        } else {
          for (const Value& item : v.As<ListObject>()->Snapshot()) Write(item, depth + 1);
        }
        out_.EndArray();
        break;
      }
      case ValueKind::Map:
      case ValueKind::Record:
      case ValueKind::Error: {
        out_.StartObject();
        const auto* map = v.As<MapObject>();
        const bool record = v.Kind() == ValueKind::Record;
        for (const MapObject::Entry& e : map->Snapshot()) {
          if (record && map->IsUnlisted(e.Key.TextView())) continue;
          CheckText(e.Key.TextView().size());
          out_.Key(e.Key.TextView());
          Write(e.Item, depth + 1);
        }
        out_.EndObject();
        break;
      }
      case ValueKind::Set:
        WriteSet(v, depth);
        break;
      case ValueKind::Uuid:
      case ValueKind::Regex:
      case ValueKind::Refined:
      case ValueKind::Function:
      case ValueKind::Object:
      case ValueKind::Host: {
        std::u16string text = ToStr(v);
        CheckText(text.size());
        out_.String(text);
        break;
      }
    }
    CheckTotal();
  }

 private:
  void WriteSet(const Value& v, int depth);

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

  JsonWriter& out_;
  std::optional<int64_t> limit_;
};

void ValueWriter::WriteSet(const Value& v, int depth) {
  // Sets are written as arrays of their items in insertion order.
  out_.StartArray();
  for (const Value& item : v.As<SetValue>()->Items()) Write(item, depth + 1);
  out_.EndArray();
}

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
    ViewStream stream(buffer.data(), buffer.data() + buffer.size());
    ValueBuilder<ViewStream> builder(stream, stand_ins.empty() ? nullptr : &stand_ins);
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
  constexpr unsigned kFlags = rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag;
  Utf8Stream stream(utf8.data(), utf8.data() + utf8.size());
  ValueBuilder<Utf8Stream> builder(stream, nullptr);
  rapidjson::GenericReader<rapidjson::UTF8<char>, rapidjson::UTF16<char16_t>> reader;
  rapidjson::ParseResult result = reader.Parse<kFlags>(stream, builder);
  // Bytes that are no UTF-8 read as U+FFFD, as they do everywhere else; numbers too big for the
  // reader take the text path too. Positions then count UTF-16 units, as everywhere else.
  if (result.IsError() || stream.Tell() < utf8.size()) return Parse(Syntax::Utf8::Decode(utf8));
  return builder.Take();
}

void AppendJson(const Value& value, bool indented, std::string& utf8) {
  JsonWriter writer(utf8, indented);
  ValueWriter(writer, std::nullopt).Write(value, 0);
}

std::u16string ToJson(const Value& value, bool indented) {
  std::string utf8;
  AppendJson(value, indented, utf8);
  return Syntax::Utf8::Decode(utf8);
}

void WriteJson(std::ostream& out, const Value& value, bool indented,
               std::optional<std::int64_t> limit) {
  std::string buffer;
  JsonWriter writer(buffer, indented, &out);
  ValueWriter(writer, limit).Write(value, 0);
  writer.Flush();
}

}  // namespace Wendril::Core::Values
