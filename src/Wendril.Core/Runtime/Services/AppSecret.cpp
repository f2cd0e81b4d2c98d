/*
 * Derives a separate 32-byte key for each purpose from one master key by HMAC-SHA256, then uses
 * those keys to sign and check texts and to seal values as AES-256-GCM in base64url. The static
 * calls go through `Process`, which makes the process's master key once, on first use, and hands
 * the work to a `Keys` object. A sealed value is laid out as version, nonce, tag, ciphertext, and
 * `Encrypt` and `Decrypt` must agree on that order. Derived keys and plain text are wiped from
 * memory once they have been used.
 */
#include "Wendril.Core/Runtime/Services/AppSecret.h"

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <unicode/uchar.h>

#include "Wendril.Core/Runtime/Services/ProcessEnvironment.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

// Put before every purpose; changing it changes every derived key, so it stays.
constexpr std::string_view kLabel = "wendril-app-secret:";
// The purpose no other feature uses, for `Encrypt` and `Decrypt`.
constexpr std::u16string_view kEncryptionPurpose = u"wendril.encrypt";
// The first byte of each sealed text. `Decrypt` refuses any other value, so a change of layout
// needs a new number here.
constexpr std::uint8_t kVersion = 1;
constexpr std::size_t kNonce = 12;
constexpr std::size_t kTag = 16;
// 1 + 12 + 16 = 29: the version is at byte 0, the nonce at 1 to 12, the tag at 13 to 28, and the
// ciphertext starts at 29.
constexpr std::size_t kHeader = 1 + kNonce + kTag;

// One error for every way a text can fail, so the caller can't tell a bad tag from bad Base64 or
// bad JSON.
[[noreturn]] void CannotDecrypt() {
  throw WendrilException(
      u"This text can't be decrypted: it was changed, cut short, or encrypted with another "
      u"WENDRIL_SECRET.",
      u"Format");
}

// Fills `out` or throws. `RAND_bytes` returns 1 only on success, and going on after a failure
// would leave a nonce or master key that isn't random.
void Random(std::uint8_t* out, std::size_t size) {
  if (RAND_bytes(out, static_cast<int>(size)) != 1) {
    throw std::runtime_error("the secure random source failed");
  }
}

// Places 62 and 63 are "-" and "_", the URL forms. `Sextet` reads "+" and "/" there instead, so
// `Decrypt` swaps them before decoding.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// The 6-bit value of one standard Base64 character, or -1. "=" also gives -1, so the caller must
// deal with padding first.
int Sextet(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c - u'A';
  if (c >= u'a' && c <= u'z') return c - u'a' + 26;
  if (c >= u'0' && c <= u'9') return c - u'0' + 52;
  if (c == u'+') return 62;
  if (c == u'/') return 63;
  return -1;
}

// Standard Base64 with padding to a multiple of four; false when it is not.
bool Base64Decode(std::u16string_view text, std::vector<std::uint8_t>& out) {
  if (text.size() % 4 != 0) return false;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    int pad = 0;
    std::uint32_t n = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      char16_t c = text[i + k];
      if (c == u'=') {
        // Padding only at the end of the last group, and at most two.
        if (i + 4 != text.size() || k < 2) return false;
        // Padding still shifts `n` by six bits, so a group is always 24 bits wide and the byte
        // shifts below hold for each length. "QQ==" gives 0x410000, the one byte 0x41; "QR=="
        // gives 0x411000, whose low 16 bits aren't zero, and is refused.
        ++pad;
        n <<= 6;
        continue;
      }
      // A character after "=" inside the group, as in "QQ=A", is refused.
      if (pad) return false;
      int v = Sextet(c);
      if (v < 0) return false;
      n = n << 6 | static_cast<std::uint32_t>(v);
    }
    // Bits beyond the last byte must be zero: otherwise two texts would decode alike, and a
    // changed text could pass as the original.
    if ((pad == 1 && (n & 0xff) != 0) || (pad == 2 && (n & 0xffff) != 0)) return false;
    out.push_back(static_cast<std::uint8_t>(n >> 16));
    if (pad < 2) out.push_back(static_cast<std::uint8_t>(n >> 8));
    if (pad < 1) out.push_back(static_cast<std::uint8_t>(n));
  }
  return true;
}

// Owns the OpenSSL context, so every way out of a method frees it. A failed allocation leaves
// `ctx` null, which the callers test first in their chain of calls.
struct CipherContext {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

// Two lowercase digits per byte, high half first: 0xAF gives "af". `Verify` relies on the
// lowercase.
std::u16string Hex(const std::uint8_t* bytes, std::size_t size) {
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  std::u16string out;
  for (std::size_t i = 0; i < size; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

}  // namespace

// The secret is hashed exactly as given, without trimming, so a stray space makes a different key.
// The same text gives the same keys in every process. Both the encoded secret and the local master
// are wiped before returning.
AppSecret::Keys AppSecret::Keys::FromSecret(std::u16string_view secret) {
  std::string bytes = Syntax::Utf8::Encode(secret);
  Key master{};
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), master.data());
  OPENSSL_cleanse(bytes.data(), bytes.size());
  Keys keys(master);
  OPENSSL_cleanse(master.data(), master.size());
  return keys;
}

// Runs for each copy as well, so every `Keys` object wipes its own master key.
AppSecret::Keys::~Keys() { OPENSSL_cleanse(master_.data(), master_.size()); }

// The key is HMAC-SHA256 of the label followed by the purpose, under the master key. HMAC-SHA256
// gives 32 bytes, which fills `Key` exactly. The result is a plain array that doesn't wipe itself,
// so the methods here cleanse it after use.
AppSecret::Key AppSecret::Keys::For(std::u16string_view purpose) const {
  std::string message(kLabel);
  Syntax::Utf8::AppendEncoded(purpose, message);
  Key key{};
  unsigned int size = 0;
  HMAC(EVP_sha256(), master_.data(), static_cast<int>(master_.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), key.data(), &size);
  return key;
}

// Signs under the purpose's own key, so a signature made for one purpose doesn't verify for
// another. The result is 64 hex digits.
std::u16string AppSecret::Keys::Sign(std::u16string_view purpose, std::u16string_view text) const {
  Key key = For(purpose);
  std::string bytes = Syntax::Utf8::Encode(text);
  std::uint8_t mac[32];
  unsigned int size = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), mac, &size);
  OPENSSL_cleanse(key.data(), key.size());
  return Hex(mac, sizeof mac);
}

bool AppSecret::Keys::Verify(std::u16string_view purpose, std::u16string_view text,
                             std::optional<std::u16string_view> signature) const {
  // A missing or empty signature fails before any key is derived.
  if (!signature || signature->empty()) return false;
  std::u16string expected = Sign(purpose, text);
  std::u16string given(*signature);
  for (char16_t& c : given) {
    // Hex digits in either case are accepted: "AF" is compared as "af".
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  }
  // The sizes must match before the compare, which reads `expected.size()` characters from both
  // texts.
  if (given.size() != expected.size()) return false;
  // Takes the same time wherever the first difference is, so timing doesn't tell how much of a
  // guess was right.
  return CRYPTO_memcmp(given.data(), expected.data(), expected.size() * sizeof(char16_t)) == 0;
}

std::u16string AppSecret::Keys::Encrypt(const Value& value) const {
  std::string plain;
  Values::AppendJson(value, false, plain);
  // GCM output is as long as its input, so the buffer is the 29-byte header plus the size of the
  // JSON.
  std::vector<std::uint8_t> out(kHeader + plain.size());
  out[0] = kVersion;
  // A fresh nonce for each call: GCM must not use one twice under the same key. It also makes two
  // encryptions of an equal value differ.
  Random(out.data() + 1, kNonce);
  Key key = For(kEncryptionPurpose);
  CipherContext cipher;
  int written = 0;
  // Each step runs only if the one before returned 1. The nonce length is set before the key and
  // nonce are given, and the tag can be read only after the final step.
  bool ok =
      cipher.ctx &&
      EVP_EncryptInit_ex(cipher.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(cipher.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonce, nullptr) == 1 &&
      EVP_EncryptInit_ex(cipher.ctx, nullptr, nullptr, key.data(), out.data() + 1) == 1 &&
      EVP_EncryptUpdate(cipher.ctx, out.data() + kHeader, &written,
                        reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) == 1 &&
      EVP_EncryptFinal_ex(cipher.ctx, out.data() + kHeader + written, &written) == 1 &&
      EVP_CIPHER_CTX_ctrl(cipher.ctx, EVP_CTRL_GCM_GET_TAG, kTag, out.data() + 1 + kNonce) == 1;
  // Wiped before the check, so the failing path leaves no key or plain text either.
  OPENSSL_cleanse(key.data(), key.size());
  OPENSSL_cleanse(plain.data(), plain.size());
  if (!ok) throw std::runtime_error("AES-GCM encryption failed");
  return Base64Url(out);
}

Value AppSecret::Keys::Decrypt(std::optional<std::u16string_view> text_in) const {
  // A missing text is treated as an empty one, which decodes to no bytes and fails the header
  // check below.
  std::u16string_view view = text_in.value_or(u"");
  while (!view.empty() && u_isUWhiteSpace(view.front())) view.remove_prefix(1);
  while (!view.empty() && u_isUWhiteSpace(view.back())) view.remove_suffix(1);
  std::u16string text(view);
  // Back to the standard alphabet, then padded to a multiple of four. Text that already has "+",
  // "/" or padding passes unchanged.
  for (char16_t& c : text) {
    if (c == u'-') c = u'+';
    if (c == u'_') c = u'/';
  }
  while (text.size() % 4 != 0) text += u'=';
  std::vector<std::uint8_t> bytes;
  // The size is tested before `bytes[0]` is read, and it also keeps the subtraction below from
  // wrapping. A text of exactly 29 bytes passes here with an empty ciphertext.
  if (!Base64Decode(text, bytes) || bytes.size() < kHeader || bytes[0] != kVersion) {
    CannotDecrypt();
  }
  std::string plain(bytes.size() - kHeader, '\0');
  Key key = For(kEncryptionPurpose);
  CipherContext cipher;
  int written = 0;
  int final_size = 0;
  auto* plain_bytes = reinterpret_cast<unsigned char*>(plain.data());
  // `DecryptUpdate` already writes plain text, but only `DecryptFinal_ex` compares the tag, which
  // must be set before it. Until it returns 1 the content of `plain` can't be used.
  bool ok =
      cipher.ctx &&
      EVP_DecryptInit_ex(cipher.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(cipher.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonce, nullptr) == 1 &&
      EVP_DecryptInit_ex(cipher.ctx, nullptr, nullptr, key.data(), bytes.data() + 1) == 1 &&
      EVP_DecryptUpdate(cipher.ctx, plain_bytes, &written, bytes.data() + kHeader,
                        static_cast<int>(bytes.size() - kHeader)) == 1 &&
      EVP_CIPHER_CTX_ctrl(cipher.ctx, EVP_CTRL_GCM_SET_TAG, kTag, bytes.data() + 1 + kNonce) == 1 &&
      EVP_DecryptFinal_ex(cipher.ctx, plain_bytes + written, &final_size) == 1;
  OPENSSL_cleanse(key.data(), key.size());
  if (!ok) {
    // Nothing of an unverified text is kept or shown.
    OPENSSL_cleanse(plain.data(), plain.size());
    CannotDecrypt();
  }
  Value value;
  // Intact text that isn't JSON gives the same `Format` error, and the plain text is wiped on that
  // path too.
  try {
    value = Values::ParseJsonUtf8(plain);
  } catch (const WendrilException&) {
    OPENSSL_cleanse(plain.data(), plain.size());
    CannotDecrypt();
  }
  OPENSSL_cleanse(plain.data(), plain.size());
  return value;
}

// `call_once` lets concurrent first callers share one key. If making it throws, the next caller
// tries again.
const AppSecret::Keys& AppSecret::Process() {
  static std::once_flag once;
  static std::unique_ptr<Keys> keys;
  std::call_once(once, [] {
    std::optional<std::u16string> secret = ProcessEnvironment::Get(u"WENDRIL_SECRET");
    // An empty variable counts as unset. Without a secret the master key is random, so signatures
    // and sealed texts stop working when the process ends.
    if (secret && !secret->empty()) {
      keys = std::make_unique<Keys>(Keys::FromSecret(*secret));
      return;
    }
    Key master{};
    Random(master.data(), master.size());
    keys = std::make_unique<Keys>(master);
    OPENSSL_cleanse(master.data(), master.size());
  });
  return *keys;
}

AppSecret::Key AppSecret::For(std::u16string_view purpose) { return Process().For(purpose); }
std::u16string AppSecret::Base64Url(std::span<const std::uint8_t> bytes) {
  std::u16string out;
  // Room for the padded length, which is never less than what is written.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Written as `i + 2 < size` because `size - 2` would wrap for an input of 0 or 1 bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    std::uint32_t n = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
    for (int shift : {18, 12, 6, 0}) out += static_cast<char16_t>(kAlphabet[(n >> shift) & 63]);
  }
  std::size_t rest = bytes.size() - i;
  // One leftover byte gives two characters and two give three: the byte 0x41 gives "QQ", and a
  // 29-byte sealed text gives 9 * 4 + 3 = 39 characters.
  if (rest) {
    std::uint32_t n = bytes[i] << 16 | (rest > 1 ? bytes[i + 1] << 8 : 0);
    out += static_cast<char16_t>(kAlphabet[(n >> 18) & 63]);
    out += static_cast<char16_t>(kAlphabet[(n >> 12) & 63]);
    if (rest > 1) out += static_cast<char16_t>(kAlphabet[(n >> 6) & 63]);
  }
  return out;
}

std::u16string AppSecret::Sign(std::u16string_view purpose, std::u16string_view text) {
  return Process().Sign(purpose, text);
}
bool AppSecret::Verify(std::u16string_view purpose, std::u16string_view text,
                       std::optional<std::u16string_view> signature) {
  return Process().Verify(purpose, text, signature);
}
std::u16string AppSecret::Encrypt(const Value& value) { return Process().Encrypt(value); }
Value AppSecret::Decrypt(std::optional<std::u16string_view> text) {
  return Process().Decrypt(text);
}

}  // namespace Wendril::Core
