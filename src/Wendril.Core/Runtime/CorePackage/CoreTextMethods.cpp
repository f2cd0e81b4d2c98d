// The second batch of text methods: SHA-1 and SHA-512 digests, HMAC, identifier case styles,
// cutting at a separator, tidying white space, words, wrapping, masking and the number test,
// with the commands @secure_equals and @escape_regex. Bytes are the text's UTF-8.
#include <charconv>
#include <cmath>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/CorePackage/MethodSupport.h"
#include "Wendril.Core/Runtime/Values/RegexValue.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using namespace Methods;

std::u16string_view View(const Value& receiver) { return Values::Unwrap(receiver).TextView(); }

// Splits an identifier into its parts. The alternatives are tried in order: a run of capitals
// stops before a capital that opens a lower-case word, so "HTTPServer2" gives "HTTP" and "Server2"
// and not "HTTPS" and "erver2". Trailing digits stay with the part before them. The pattern is
// built on the first call and kept.
const RegexValue& IdentifierPartsPattern() {
  static const Ref<RegexValue> pattern = OwnPattern(
      u"(?:\\p{Lu}+(?=\\p{Lu}\\p{Ll})|\\p{Lu}?[\\p{Ll}\\p{Lo}\\p{Lm}\\p{Mn}]+|\\p{Lu}+|\\p{Nd}+)"
      u"\\p{Nd}*");
  return *pattern;
}
// An apostrophe or a hyphen joins a word only between word characters, so "don't re-use -x" gives
// "don't", "re-use" and "x".
const RegexValue& WordsPattern() {
  static const Ref<RegexValue> pattern =
      OwnPattern(u"[\\p{L}\\p{M}\\p{Nd}]+(?:['\u2019\\-][\\p{L}\\p{M}\\p{Nd}]+)*");
  return *pattern;
}
const RegexValue& BlankRunPattern() {
  static const Ref<RegexValue> pattern = OwnPattern(u"\\s+");
  return *pattern;
}

// Writes two lower-case digits for each byte, the high half first, so a byte of 0x0f gives "0f"
// and the result is always twice as long as the input.
std::u16string Hex(const unsigned char* bytes, std::size_t length) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::u16string out;
  out.reserve(length * 2);
  for (std::size_t i = 0; i < length; ++i) {
    out += static_cast<char16_t>(kHex[bytes[i] >> 4]);
    out += static_cast<char16_t>(kHex[bytes[i] & 15]);
  }
  return out;
}

// A name that is neither sha1 nor sha512 gives SHA-256, so a caller that takes the name from a
// script must check it first, as Hmac does.
const EVP_MD* DigestOf(std::u16string_view algorithm) {
  if (algorithm == u"sha1") return EVP_sha1();
  if (algorithm == u"sha512") return EVP_sha512();
  return EVP_sha256();
}

// EVP_Digest sets the length, and Hex reads just that many bytes of the larger buffer: 20 bytes or
// 40 digits for SHA-1, 64 bytes or 128 digits for SHA-512.
std::u16string Hash(std::u16string_view text, std::u16string_view algorithm) {
  const std::string bytes = Syntax::Utf8::Encode(text);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, DigestOf(algorithm), nullptr);
  return Hex(digest, length);
}

Value Sha1(const Value& r, CallContext&) { return Value::Text(Hash(View(r), u"sha1")); }
Value Sha512(const Value& r, CallContext&) { return Value::Text(Hash(View(r), u"sha512")); }

// A missing or null key throws, while an empty text is accepted as a key. Key and message are both
// turned into UTF-8 before the HMAC is taken, and the result is lower-case hex.
Value Hmac(const Value& receiver, CallContext& context) {
  const Value* key = context.Argument(0, u"key");
  if (!key || key->IsNull()) {
    throw WendrilException(u"->hmac() needs a key, such as $config.webhooks.secret.", u"Argument");
  }
  const Value* algorithm_arg = context.Argument(1, u"algorithm");
  const std::u16string algorithm = algorithm_arg ? Values::ToStr(*algorithm_arg) : u"sha256";
  // The test has to come before DigestOf, which would turn a mistyped name into SHA-256 without a
  // word. Names are compared exactly, so "SHA256" is refused.
  if (algorithm != u"sha1" && algorithm != u"sha512" && algorithm != u"sha256") {
    throw WendrilException(
        u"->hmac() algorithm must be sha256, sha1 or sha512, not '" + algorithm + u"'.",
        u"Argument");
  }
  const std::string key_bytes = Syntax::Utf8::Encode(Values::ToStr(*key));
  const std::string message = Syntax::Utf8::Encode(View(receiver));
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // An empty key is allowed; HMAC needs a non-null pointer for it.
  static const unsigned char kNoKey = 0;
  HMAC(DigestOf(algorithm),
       key_bytes.empty() ? &kNoKey : reinterpret_cast<const unsigned char*>(key_bytes.data()),
       static_cast<int>(key_bytes.size()), reinterpret_cast<const unsigned char*>(message.data()),
       message.size(), out, &length);
  return Value::Text(Hex(out, length));
}

// Characters that no alternative of the pattern takes, such as "_", "-" and spaces, fall between
// the matches and are dropped: "user_id" gives "user" and "id". A text with no letters or digits
// gives an empty list, from which Case makes an empty text.
std::vector<std::u16string> IdentifierParts(std::u16string_view text) {
  std::vector<std::u16string> parts;
  for (const auto& [start, length] : MatchSpans(IdentifierPartsPattern(), text)) {
    parts.emplace_back(text.substr(start, length));
  }
  return parts;
}

// Lowers everything after the first code unit, so an acronym loses its capitals: "HTTP" becomes
// "Http".
std::u16string Capitalized(std::u16string_view part) {
  if (part.empty()) return {};
  return Syntax::TextCase::ToUpperInvariant(part.substr(0, 1)) +
         Syntax::TextCase::ToLowerInvariant(part.substr(1));
}

// Takes the text apart with IdentifierParts and joins the parts again in the wanted style.
// "parseHTTPBody" becomes parse_http_body, parse-http-body, parseHttpBody or ParseHttpBody. Camel
// and pascal differ only in the first part.
Value Case(const Value& receiver, CallContext& context) {
  const std::u16string style = Text(context, 0, u"style");
  const bool snake = style == u"snake", kebab = style == u"kebab", camel = style == u"camel",
             pascal = style == u"pascal";
  if (!snake && !kebab && !camel && !pascal) {
    throw WendrilException(u"->case() takes snake, kebab, camel or pascal, not '" + style + u"'.",
                           u"Argument");
  }
  const std::vector<std::u16string> parts = IdentifierParts(View(receiver));
  std::u16string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (snake || kebab) {
      if (i > 0) out += snake ? u'_' : u'-';
      out += Syntax::TextCase::ToLowerInvariant(parts[i]);
    } else if (camel && i == 0) {
      out += Syntax::TextCase::ToLowerInvariant(parts[i]);
    } else {
      out += Capitalized(parts[i]);
    }
  }
  return Value::Text(out);
}

// -1 when `part` is empty or absent.
std::ptrdiff_t Find(std::u16string_view text, std::u16string_view part, bool last) {
  // A plain search would find an empty part at the very start, or at the very end with `last`, and
  // Cut would then return an empty text for one of its two sides.
  if (part.empty()) return -1;
  const std::size_t at = last ? text.rfind(part) : text.find(part);
  return at == std::u16string_view::npos ? -1 : static_cast<std::ptrdiff_t>(at);
}

// For "a.b.c" and ".", before gives "a" and after gives "b.c"; with `last` they give "a.b" and
// "c". The separator itself is in neither. When it isn't found, both directions return the whole
// text.
Value Cut(const Value& receiver, CallContext& context, bool before) {
  const std::u16string_view text = View(receiver);
  const std::u16string part = Values::ToStr(Need(context, 0, u"text"));
  const std::ptrdiff_t at = Find(text, part, Flag(context, 1, u"last"));
  if (at < 0) return Value::Text(text);
  const auto position = static_cast<std::size_t>(at);
  return Value::Text(before ? text.substr(0, position) : text.substr(position + part.size()));
}
Value Before(const Value& r, CallContext& c) { return Cut(r, c, true); }
Value After(const Value& r, CallContext& c) { return Cut(r, c, false); }

// Copies the stretches between blank runs and puts one space ahead of each but the first. A run at
// the start has nothing before it, and one at the end leaves nothing to copy, so both vanish: "  a
// \n b " gives "a b".
Value Squish(const Value& receiver, CallContext&) {
  const std::u16string_view text = View(receiver);
  std::u16string out;
  std::size_t from = 0;
  for (const auto& [start, length] : MatchSpans(BlankRunPattern(), text)) {
    if (start > from) {
      if (!out.empty()) out += u' ';
      out.append(text.substr(from, start - from));
    }
    from = start + length;
  }
  if (from < text.size()) {
    if (!out.empty()) out += u' ';
    out.append(text.substr(from));
  }
  return Value::Text(out);
}

Value Words(const Value& receiver, CallContext&) {
  const std::u16string_view text = View(receiver);
  std::vector<Value> words;
  for (const auto& [start, length] : MatchSpans(WordsPattern(), text)) {
    words.push_back(Value::Text(text.substr(start, length)));
  }
  return MakeList(std::move(words));
}

// Wraps each source line by itself, so breaks already in the text are kept, while runs of spaces
// shrink to one. The width counts UTF-16 code units. With a width of 5, "aa bb cc" gives "aa bb"
// and "cc": the first two words fill exactly 2 + 1 + 2, and a third would make 8.
std::u16string WrapText(std::u16string_view text_in, std::size_t width) {
  std::u16string text(text_in);
  for (std::size_t at = text.find(u"\r\n"); at != std::u16string::npos;
       at = text.find(u"\r\n", at)) {
    // Erasing the \r leaves the \n at `at`, where the next search goes on.
    text.erase(at, 1);
  }
  std::u16string out;
  bool first_line = true;
  // The break goes ahead of each line but the first, so no extra one is left at the end. Clearing
  // the line lets the caller go on filling the same string.
  auto finish = [&](std::u16string& line) {
    if (!first_line) out += u'\n';
    out += line;
    first_line = false;
    line.clear();
  };
  std::size_t from = 0;
  while (true) {
    const std::size_t end = std::min(text.find(u'\n', from), text.size());
    const std::u16string_view source = std::u16string_view(text).substr(from, end - from);
    std::u16string line;
    std::size_t at = 0;
    while (at < source.size()) {
      if (source[at] == u' ') {
        ++at;
        continue;
      }
      const std::size_t word_end = std::min(source.find(u' ', at), source.size());
      const std::u16string_view word = source.substr(at, word_end - at);
      // The 1 is the joining space. An empty line takes a word of any length, so one longer than
      // the width stands whole on its own line and is never cut.
      if (!line.empty() && line.size() + 1 + word.size() > width) finish(line);
      if (!line.empty()) line += u' ';
      line.append(word);
      at = word_end;
    }
    // Runs for an empty line too, which is what keeps blank lines in the result.
    finish(line);
    // The end equals the text's size only when no further \n was found. A text that ends in \n
    // therefore goes round once more with an empty line, and its final break is kept.
    if (end >= text.size()) break;
    from = end + 1;
  }
  return out;
}

Value Wrap(const Value& receiver, CallContext& context) {
  const std::int32_t width = Int(context, 0, u"width");
  // Must come before the cast to size_t, which would turn a negative width into a huge one and so
  // wrap nothing.
  if (width < 1) {
    throw WendrilException(
        u"->wrap() needs a width of at least 1, not " + Values::FormatNumber(width) + u".",
        u"Argument");
  }
  return Value::Text(WrapText(View(receiver), static_cast<std::size_t>(width)));
}

// Counts in the clusters that Clusters finds, not in code units, so a character made of several
// units gets one mask. "12345678" with keep_end 4 gives "****5678". When keep_end is at least the
// number of clusters, nothing is masked and the text comes back whole.
Value Mask(const Value& receiver, CallContext& context) {
  std::u16string unit = u"*";
  if (const Value* given = ArgSet(context, 0, u"char")) {
    const std::u16string text = Values::ToStr(*given);
    const auto clusters = Clusters(text);
    // Only the first cluster of the given text is used as the mask; an empty text leaves the "*".
    if (!clusters.empty()) unit = text.substr(0, clusters[0].second);
  }
  std::int32_t keep = 0;
  // A negative count becomes 0 here; cast to size_t below, it would be larger than any text and
  // nothing would be masked.
  if (ArgSet(context, 1, u"keep_end")) keep = std::max(Int(context, 1, u"keep_end"), 0);
  const std::u16string_view text = View(receiver);
  const auto clusters = Clusters(text);
  const std::size_t masked =
      clusters.size() > static_cast<std::size_t>(keep) ? clusters.size() - keep : 0;
  std::u16string out;
  for (std::size_t i = 0; i < masked; ++i) out += unit;
  if (masked < clusters.size()) out.append(text.substr(clusters[masked].first));
  return Value::Text(out);
}

// The range from \t to \r also takes in \n, \v and \f.
bool IsSpace(char16_t c) {
  return c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Checks the grammar by hand while it builds an ASCII copy, then lets from_chars read the copy for
// the range. White space is allowed only at the ends. "-.5e3" and " +5. " are numbers; "1e",
// "0x10" and "1,000" are not.
bool IsNumericText(std::u16string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  std::string ascii;
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') ascii += char(text[i++]);
    return i - start;
  };
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    // from_chars takes a leading minus but no leading plus, so the plus is checked and left out of
    // the copy.
    if (text[i] == u'-') ascii += '-';
    ++i;
  }
  std::size_t whole = digits(), fraction = 0;
  if (i < text.size() && text[i] == u'.') {
    ascii += '.';
    ++i;
    fraction = digits();
  }
  // One digit on either side of the point is enough: "5." and ".5" pass, "." and "-" fail.
  if (whole + fraction == 0) return false;
  if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
    ascii += 'e';
    ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ascii += char(text[i++]);
    if (digits() == 0) return false;
  }
  if (i != text.size()) return false;
  // "5." is a number here; the reader wants a digit after the point.
  if (!ascii.empty() && ascii.back() == '.') ascii.pop_back();
  double number = 0;
  const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), number);
  // The grammar is already right at this point; this refuses what a double can't hold, such as
  // "1e999".
  return error == std::errc() && end == ascii.data() + ascii.size() && std::isfinite(number);
}

Value IsNumeric(const Value& receiver, CallContext&) {
  return Value::Boolean(IsNumericText(View(receiver)));
}

Value SecureEquals(CallContext& context) {
  const Value* a = context.Argument(0, u"a");
  const Value* b = context.Argument(1, u"b");
  // A missing or null side is equal to nothing, not even to another null.
  if (!a || !b || a->IsNull() || b->IsNull()) return Value::Boolean(false);
  // Digests of equal length, so the comparison takes the same time whatever the texts are.
  unsigned char left[EVP_MAX_MD_SIZE], right[EVP_MAX_MD_SIZE];
  unsigned int left_length = 0, right_length = 0;
  const std::string a_bytes = Syntax::Utf8::Encode(Values::ToStr(*a));
  const std::string b_bytes = Syntax::Utf8::Encode(Values::ToStr(*b));
  EVP_Digest(a_bytes.data(), a_bytes.size(), left, &left_length, EVP_sha256(), nullptr);
  EVP_Digest(b_bytes.data(), b_bytes.size(), right, &right_length, EVP_sha256(), nullptr);
  // Both digests are SHA-256 and so 32 bytes long, which is why one length serves for both sides.
  // CRYPTO_memcmp doesn't stop at the first difference.
  return Value::Boolean(CRYPTO_memcmp(left, right, left_length) == 0);
}

Value EscapeRegex(CallContext& context) {
  const Value* given = context.Argument(0, u"text");
  const std::u16string text = given ? Values::ToStr(*given) : std::u16string();
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    switch (c) {
      case u'\t':
        out += u"\\t";
        break;
      case u'\n':
        out += u"\\n";
        break;
      case u'\r':
        out += u"\\r";
        break;
      case u'\f':
        out += u"\\f";
        break;
      case u'\\':
      case u'*':
      case u'+':
      case u'?':
      case u'|':
      case u'{':
      case u'[':
      case u'(':
      case u')':
      case u'^':
      case u'$':
      case u'.':
      case u'#':
      case u' ':
        out += u'\\';
        out += c;
        break;
      default:
        out += c;
    }
  }
  return Value::Text(out);
}

}  // namespace

void CorePackage::RegisterTextMethods(PackageBuilder& builder) {
  builder.Method(u"string", u"sha1", Sha1, u"");
  builder.Method(u"string", u"sha512", Sha512, u"");
  // Hmac looks for an absent key itself and throws its own message for it.
  builder.Method(u"string", u"hmac", Hmac, u"key, algorithm?: sha256|sha1|sha512").TakesMissing =
      true;
  builder.Method(u"string", u"case", Case, u"style: snake|kebab|camel|pascal");
  builder.Method(u"string", u"before", Before, u"text: string, last?: bool");
  builder.Method(u"string", u"after", After, u"text: string, last?: bool");
  builder.Method(u"string", u"squish", Squish, u"");
  builder.Method(u"string", u"words", Words, u"");
  builder.Method(u"string", u"wrap", Wrap, u"width: number");
  builder.Method(u"string", u"mask", Mask, u"char?: string, keep_end?: number");
  builder.Method(u"string", u"is_numeric", IsNumeric, u"");
  builder.CommandWith(u"secure_equals", SecureEquals, u"a: string, b: string");
  // A missing text escapes to the empty text.
  builder.CommandWith(
      u"escape_regex", EscapeRegex, u"text: string",
      {.Overload = {}, .Help = {}, .Result = {}, .KeepsWords = false, .TakesMissing = true});
}

}  // namespace Wendril::Core
