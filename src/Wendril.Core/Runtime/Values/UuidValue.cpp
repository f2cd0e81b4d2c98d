/*
 * Parses, checks, makes and reads UUIDs, held as lower-case text of 36 units with dashes. Outside
 * text is brought to that one form by `TryParse` and judged by `Problem`, while `New` fills 16
 * bytes and formats them. The version, timestamp, equality and hash all read the stored text
 * directly, so they depend on that form.
 */
#include "Wendril.Core/Runtime/Values/UuidValue.h"

#include <array>
#include <cerrno>
#include <stdexcept>

#include <openssl/evp.h>
#include <sys/random.h>

#include "Wendril.Core/Runtime/Values/DateTicks.h"
#include "Wendril.Core/Runtime/Values/TextHash.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {

namespace {

using Bytes = std::array<unsigned char, 16>;

constexpr std::u16string_view kNil = u"00000000-0000-0000-0000-000000000000";
constexpr std::u16string_view kMax = u"ffffffff-ffff-ffff-ffff-ffffffffffff";

bool IsLowerHex(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); }

// The kernel's cryptographic random source; it blocks only before the pool is first seeded.
void RandomBytes(unsigned char* out, size_t count) {
  size_t done = 0;
  // `getrandom` may return fewer bytes than asked or be interrupted by a signal, so the loop goes
  // on until the buffer is full.
  while (done < count) {
    ssize_t got = getrandom(out + done, count - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("the system's random source failed");
    }
    done += static_cast<size_t>(got);
  }
}

int64_t UtcTicks(const Value& time) {
  // Any value that is not a date, null included, means the current time; a date not marked UTC is
  // taken as local and shifted by its offset.
  if (!time.IsDate()) return DateTicks::NowUtc();
  if (time.GetDateKind() == DateKind::Utc) return time.Ticks();
  return time.Ticks() - DateTicks::LocalOffsetAtLocal(time.Ticks());
}

std::u16string Format(const Bytes& b) {
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  std::u16string text;
  text.reserve(36);
  for (size_t i = 0; i < 16; ++i) {
    // Dashes before bytes 4, 6, 8 and 10 land at text positions 8, 13, 18 and 23, where `Problem`
    // expects them.
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back(u'-');
    text.push_back(kHex[b[i] >> 4]);
    text.push_back(kHex[b[i] & 0xF]);
  }
  return text;
}

}  // namespace

// Returns what is wrong, or nothing when the text is valid. It expects lowered text: an upper-case
// digit is refused here.
std::optional<std::u16string> UuidValue::Problem(std::u16string_view t) {
  if (t.empty()) return u"it is empty";
  if (t.size() != 36 || t[8] != u'-' || t[13] != u'-' || t[18] != u'-' || t[23] != u'-')
    return u"a UUID is 32 hex digits in groups of 8-4-4-4-12, such as "
           u"3f2a8c1e-9b7d-4c2a-8e1f-0a9b8c7d6e5f";
  for (size_t i = 0; i < t.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) continue;
    if (!IsLowerHex(t[i])) return u"a UUID only has the hex digits 0-9 and a-f";
  }
  // These two pass before the version check, which would refuse their digits 0 and f.
  if (t == kNil || t == kMax) return std::nullopt;
  char16_t version = t[14];
  if (version == u'0' || version == u'9' || version >= u'a')
    return u"its version digit is " + std::u16string(1, version) +
           u", but UUIDs have versions 1 to 8";
  char16_t variant = t[19];
  if (variant != u'8' && variant != u'9' && variant != u'a' && variant != u'b')
    return u"its variant digit (the first of the fourth group) must be 8, 9, a or b";
  return std::nullopt;
}

// Sets `uuid` only on success and `problem` only on failure; the other one is left as it was.
bool UuidValue::TryParse(std::u16string_view text, Ref<UuidValue>& uuid, std::u16string& problem) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && Syntax::CharClass::IsWhiteSpace(text[begin])) ++begin;
  while (end > begin && Syntax::CharClass::IsWhiteSpace(text[end - 1])) --end;
  std::u16string t = Syntax::TextCase::ToLowerInvariant(text.substr(begin, end - begin));
  // Lowering came first, so the prefix matches in any case. It is cut before the braces are looked
  // at, so a braced UUID after the prefix is accepted too.
  if (t.size() > 8 && t.starts_with(u"urn:uuid:")) t.erase(0, 9);
  if (t.size() == 38 && t.front() == u'{' && t.back() == u'}') t = t.substr(1, 36);
  if (t.size() == 32) {
    bool all_hex = true;
    for (char16_t c : t) all_hex = all_hex && IsLowerHex(c);
    if (all_hex) {
      // Inserting from the back keeps the earlier positions valid: the dashes put in at 20, 16, 12
      // and 8 end up at 23, 18, 13 and 8.
      t.insert(20, 1, u'-');
      t.insert(16, 1, u'-');
      t.insert(12, 1, u'-');
      t.insert(8, 1, u'-');
    }
  }
  if (auto p = Problem(t)) {
    problem = std::move(*p);
    return false;
  }
  uuid = MakeRef<UuidValue>(std::move(t));
  return true;
}

// `name` and `name_space` count only for version 8, and `time` only for version 7 or a version 8
// without a name. A named version 8 is repeatable: the same pair gives the same UUID.
Ref<UuidValue> UuidValue::New(int version, const std::optional<std::u16string>& name,
                              const std::optional<std::u16string>& name_space, const Value& time) {
  Bytes b{};
  if (version == 4) {
    RandomBytes(b.data(), b.size());
  } else if (version == 8 && name) {
    // The namespace, one NUL, the name: so ("a", "bc") and ("ab", "c") differ.
    std::string input = Syntax::Utf8::Encode(name_space.value_or(u""));
    input.push_back('\0');
    Syntax::Utf8::AppendEncoded(*name, input);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(input.data(), input.size(), digest, &length, EVP_sha256(), nullptr) != 1)
      throw std::runtime_error("SHA-256 failed");
    // Only the first 16 of the digest's 32 bytes are kept.
    std::copy(digest, digest + 16, b.begin());
  } else if (version == 7 || version == 8) {
    RandomBytes(b.data(), b.size());
    // A tick is 100 ns, so 10'000 make a millisecond. Times before 1970 become 0.
    int64_t millis = (UtcTicks(time) - DateTicks::kUnixEpoch) / 10'000;
    auto m = static_cast<uint64_t>(millis < 0 ? 0 : millis);
    // The highest byte goes first, so text order follows time: 258 ms gives the bytes 0, 0, 0, 0,
    // 1, 2. They replace the first six random bytes.
    for (int i = 0; i < 6; ++i)
      b[static_cast<size_t>(i)] = static_cast<unsigned char>(m >> (40 - 8 * i));
  } else {
    throw WendrilException(
        u"@uuid() makes version 4 (random), 7 (time-ordered) or 8 (custom) UUIDs, not version " +
            Syntax::Utf8::Decode(std::to_string(version)) + u".",
        u"Value");
  }
  // The high half of byte 6 is the version digit at text position 14. The top two bits of byte 8
  // become 10, which makes the digit at position 19 one of 8, 9, a or b.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | (version << 4));
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  return MakeRef<UuidValue>(Format(b));
}

int UuidValue::Version() const noexcept {
  char16_t c = text_[14];
  return c <= u'9' ? c - u'0' : c - u'a' + 10;
}

Value UuidValue::Timestamp() const {
  // Version 8 gives no time even when `New` put one in, as its first bytes may equally come from a
  // digest.
  if (Version() != 7 || text_ == kMax) return Value();
  int64_t millis = 0;
  // The first 13 units are 12 hex digits and the dash at 8, which makes 48 bits; times 10'000 that
  // stays below 2.9e18 and fits 64 bits.
  for (size_t i = 0; i < 13; ++i) {
    if (i == 8) continue;
    char16_t c = text_[i];
    millis = millis * 16 + (c <= u'9' ? c - u'0' : c - u'a' + 10);
  }
  int64_t ticks = DateTicks::kUnixEpoch + millis * 10'000;
  // 48 bits of milliseconds reach past the last date that can be held.
  if (ticks > DateTicks::kMax) return Value();
  return Value::Date(ticks, DateKind::Utc);
}

bool UuidValue::OwnEquals(const HeapObject& other) const {
  // Comparing text is enough because each UUID has a single stored spelling, and `OwnHash` hashes
  // the same text, so equal UUIDs hash alike.
  return other.Kind() == ValueKind::Uuid && static_cast<const UuidValue&>(other).text_ == text_;
}

std::size_t UuidValue::OwnHash() const { return TextHash(text_); }

}  // namespace Wendril::Core
