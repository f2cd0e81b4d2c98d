/*
 * Turns password text into salted argon2id or bcrypt strings, checks text against such strings and
 * grades how guessable it is. TryCreate admits the text; Hash writes a string that Verify later
 * parses to recompute the digest with the stored parameters, and NeedsRehash reads the same string
 * without the password. The argon2 and crypt calls in Hash and Verify share one pool of four slots
 * and work on a UTF-8 copy that is wiped afterwards. RuleProblems combines length and character
 * checks with IsCommon and Score.
 */
#include "Wendril.Core/Runtime/Natives/PasswordValue.h"

#include <argon2.h>
#include <crypt.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <semaphore>
#include <unordered_set>

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <unicode/uchar.h>

#include "Wendril.Core/Runtime/Types/TypeDefaults.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {

namespace {

// The work factors every new hash gets.
constexpr std::uint32_t kMemory = 19456;  // KiB
constexpr std::uint32_t kIterations = 2;
constexpr std::uint32_t kLanes = 1;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;
constexpr int kBcryptCost = 12;
// Stored parameters above these are refused rather than run: they bound the
// memory and time one verification can demand.
constexpr std::uint32_t kMaxMemory = 1048576;
constexpr std::uint32_t kMaxIterations = 100;
constexpr std::uint32_t kMaxLanes = 64;
// bcrypt reads no further than this.
constexpr std::size_t kBcryptBytes = 72;

// At most this many hashes run at once, so a flood of sign-ins queues instead
// of claiming 19 MiB each until memory runs out.
std::counting_semaphore<4>& HashSlots() {
  // Built on first use and shared by the whole process, so Hash and Verify draw on the same four
  // slots. Four new argon2id hashes at once need about 4 x 19 = 76 MiB.
  static std::counting_semaphore<4> slots(4);
  return slots;
}

// Waits for a slot when constructed and gives it back when destroyed, even if an exception passes
// through. Callers keep it in a small block around the hash call alone, so no slot is held while
// results are compared or encoded.
struct SlotGuard {
  SlotGuard() { HashSlots().acquire(); }
  ~SlotGuard() { HashSlots().release(); }
  SlotGuard(const SlotGuard&) = delete;
  SlotGuard& operator=(const SlotGuard&) = delete;
};

// UTF-8 bytes of the password that are wiped when they go out of scope.
struct SecretBytes {
  std::string bytes;
  explicit SecretBytes(std::u16string_view text) : bytes(Syntax::Utf8::Encode(text)) {}
  // A plain memset just before the memory is freed could be optimized away; OPENSSL_cleanse isn't.
  ~SecretBytes() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
};

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Shifts bytes into group and emits a character for every six bits. A 16-byte salt is 128 bits: 21
// characters use 126, and the last 2 bits are padded with zeros into a 22nd. Old bits that
// overflow group are harmless, since only the low ones are read.
std::string Base64NoPadding(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  std::uint32_t group = 0;
  int bits = 0;
  for (std::uint8_t b : bytes) {
    group = (group << 8) | b;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out += kBase64[(group >> bits) & 63];
    }
  }
  if (bits > 0) out += kBase64[(group << (6 - bits)) & 63];
  return out;
}

// Standard Base64 with its padding restored; false for anything else.
bool DecodeBase64(std::u16string_view text, std::vector<std::uint8_t>& out) {
  out.clear();
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == u'=') --end;
  // One character left over after groups of four carries 6 bits, too few for a byte, so no valid
  // encoding has that length.
  if (end % 4 == 1 || text.size() - end > 2) return false;
  std::uint32_t group = 0;
  int bits = 0;
  for (std::size_t i = 0; i < end; ++i) {
    // Code units outside ASCII become \x01, which isn't in the alphabet, instead of being cut down
    // to a char that might be. A zero needs its own test below because strchr finds the
    // terminator.
    const char* at = std::strchr(kBase64, text[i] < 128 ? static_cast<char>(text[i]) : '\x01');
    if (!at || text[i] == 0) return false;
    group = (group << 6) | static_cast<std::uint32_t>(at - kBase64);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(group >> bits));
    }
  }
  // Written padding must make the length a multiple of four.
  return text.size() == end || text.size() % 4 == 0;
}

// Gives at least one piece, so n separators yield n + 1 pieces, empty ones included. The pieces
// are views into text and must not outlive it.
std::vector<std::u16string_view> SplitAt(std::u16string_view text, char16_t at) {
  std::vector<std::u16string_view> pieces;
  std::size_t start = 0;
  for (std::size_t i; (i = text.find(at, start)) != std::u16string_view::npos; start = i + 1) {
    pieces.push_back(text.substr(start, i - start));
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

bool ReadPositive(std::u16string_view digits, std::uint32_t& out) {
  // Nine digits reach at most 999999999, which fits in 32 bits, so the loop below can't overflow.
  if (digits.empty() || digits.size() > 9) return false;
  std::uint32_t n = 0;
  for (char16_t c : digits) {
    if (c < u'0' || c > u'9') return false;
    n = n * 10 + static_cast<std::uint32_t>(c - u'0');
  }
  if (n == 0) return false;
  out = n;
  return true;
}

// Checks only the length and the prefix: 7 characters of revision and cost, 22 of salt and 31 of
// hash make 60. The rest is left to crypt_rn.
bool IsBcrypt(std::u16string_view text) {
  return text.size() == 60 &&
         (text.starts_with(u"$2a$") || text.starts_with(u"$2b$") || text.starts_with(u"$2y$"));
}

// A missing value becomes an empty view. The result points into the caller's string, which has to
// stay alive while it is used.
std::u16string_view Trimmed(const std::optional<std::u16string>& text) {
  std::u16string_view view = text ? std::u16string_view(*text) : std::u16string_view();
  while (!view.empty() && u_isUWhiteSpace(view.front())) view.remove_prefix(1);
  while (!view.empty() && u_isUWhiteSpace(view.back())) view.remove_suffix(1);
  return view;
}

// Folds one code unit at a time, so the length never changes and surrogate halves stay as they
// are.
std::u16string LowerInvariant(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = static_cast<char16_t>(u_tolower(c));
  return out;
}

// Words, digit runs and keyboard runs that lists of leaked passwords put first.
const std::unordered_set<std::u16string_view>& CommonPasswords() {
  // The views point at literals, which live as long as the program. New entries must be lower
  // case, because IsCommon folds its input before looking it up.
  static const std::unordered_set<std::u16string_view> kSet = {
      u"123456",   u"password", u"12345678",   u"qwerty",    u"123456789", u"12345",
      u"1234",     u"111111",   u"1234567",    u"dragon",    u"123123",    u"baseball",
      u"abc123",   u"football", u"monkey",     u"letmein",   u"696969",    u"shadow",
      u"master",   u"666666",   u"qwertyuiop", u"123321",    u"mustang",   u"1234567890",
      u"michael",  u"654321",   u"superman",   u"1qaz2wsx",  u"7777777",   u"121212",
      u"000000",   u"qazwsx",   u"123qwe",     u"killer",    u"trustno1",  u"jordan",
      u"jennifer", u"zxcvbnm",  u"asdfgh",     u"hunter",    u"buster",    u"soccer",
      u"harley",   u"batman",   u"andrew",     u"tigger",    u"sunshine",  u"iloveyou",
      u"2000",     u"charlie",  u"robert",     u"thomas",    u"hockey",    u"ranger",
      u"daniel",   u"starwars", u"asdfghjkl",  u"112233",    u"george",    u"computer",
      u"michelle", u"jessica",  u"pepper",     u"1111",      u"zxcvbn",    u"555555",
      u"11111111", u"131313",   u"freedom",    u"777777",    u"pass",      u"maggie",
      u"159753",   u"aaaaaa",   u"ginger",     u"princess",  u"joshua",    u"cheese",
      u"amanda",   u"summer",   u"love",       u"ashley",    u"nicole",    u"chelsea",
      u"biteme",   u"matthew",  u"access",     u"yankees",   u"987654321", u"dallas",
      u"austin",   u"thunder",  u"taylor",     u"matrix",    u"admin",     u"welcome",
      u"p@ssw0rd", u"p@ssword", u"login",      u"qwerty123",
  };
  return kSet;
}

[[noreturn]] void ValueError(std::u16string message) {
  throw WendrilException(std::move(message), u"Value");
}

constexpr char16_t kVerifyNeedsHash[] =
    u"->verify() needs a hash made by ->hash() (it starts with $argon2id$ or $2b$), but got "
    u"something else.";

}  // namespace

// The size counts code units, so it is multiplied to cover every byte. WithAlgorithm copies the
// text into a second object, and each object wipes its own copy.
PasswordValue::~PasswordValue() { OPENSSL_cleanse(text_.data(), text_.size() * sizeof(char16_t)); }

bool PasswordValue::TryCreate(std::u16string_view text, Value& result, std::u16string& problem) {
  if (text.empty()) {
    problem = u"is empty";
    return false;
  }
  // Counts UTF-16 code units, so a character outside the basic plane uses up two of the 1024.
  if (text.size() > kMaxLength) {
    problem = u"is longer than 1024 characters";
    return false;
  }
  result = Value::Object(MakeRef<PasswordValue>(std::u16string(text), std::nullopt));
  return true;
}

Value PasswordValue::WithAlgorithm(const PasswordValue& password, std::u16string algorithm) {
  // The algorithm is a const member, so changing it means building a new object.
  return Value::Object(MakeRef<PasswordValue>(password.text_, std::move(algorithm)));
}

std::u16string PasswordValue::Hash(const std::optional<std::u16string>& algorithm) const {
  // Trimming and folding let ' BCrypt ' select bcrypt. Only a missing algorithm means argon2id.
  const std::u16string name =
      LowerInvariant(algorithm ? Trimmed(algorithm) : std::u16string_view(u"argon2id"));
  const SecretBytes secret(text_);
  if (name == u"argon2id") {
    std::vector<std::uint8_t> salt(kSaltBytes), hash(kHashBytes);
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) {
      throw std::runtime_error("the secure random source failed");
    }
    int status;
    {
      SlotGuard slot;
      status =
          argon2id_hash_raw(kIterations, kMemory, kLanes, secret.bytes.data(), secret.bytes.size(),
                            salt.data(), salt.size(), hash.data(), hash.size());
    }
    if (status != ARGON2_OK) throw std::runtime_error(argon2_error_message(status));
    // The parameters are spelled out here and must change together with kMemory, kIterations and
    // kLanes. Verify recomputes with what the string says, so a mismatch would make every new hash
    // fail to verify.
    return Syntax::Utf8::Decode("$argon2id$v=19$m=19456,t=2,p=1$" + Base64NoPadding(salt) + "$" +
                                Base64NoPadding(hash));
  }
  if (name == u"bcrypt") {
    // The limit is in UTF-8 bytes, not characters: 40 letters é take 80 bytes and are refused,
    // while 72 ASCII letters pass.
    if (secret.bytes.size() > kBcryptBytes) {
      ValueError(
          u"bcrypt only uses the first 72 bytes of a password, so this one can't be hashed with "
          u"it. Use the default, argon2id.");
    }
    unsigned char random[16];
    if (RAND_bytes(random, sizeof random) != 1) {
      throw std::runtime_error("the secure random source failed");
    }
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // The cost is a power of two, so 12 means 4096 rounds. The resulting setting holds the prefix,
    // the cost and the encoded salt, and crypt_rn takes all three from it.
    if (!crypt_gensalt_rn("$2a$", kBcryptCost, reinterpret_cast<const char*>(random), sizeof random,
                          setting, sizeof setting)) {
      throw std::runtime_error("bcrypt could not make a salt");
    }
    crypt_data data{};
    const char* out;
    {
      SlotGuard slot;
      out = crypt_rn(secret.bytes.c_str(), setting, &data, sizeof data);
    }
    if (!out || out[0] == '*') throw std::runtime_error("bcrypt could not hash the password");
    // The result lies inside data, so it has to be copied before data is wiped.
    std::u16string stored = Syntax::Utf8::Decode(out);
    OPENSSL_cleanse(&data, sizeof data);
    return stored;
  }
  ValueError(u"'" + algorithm.value_or(u"") +
             u"' isn't a password hashing algorithm. Use argon2id (the default) or bcrypt.");
}

// Accepts the layout Hash writes, such as $argon2id$v=19$m=19456,t=2,p=1$salt$hash. Splitting it
// at $ gives six pieces, the first empty. On false the salt and hash fields may already be filled,
// so the output counts only on true.
bool PasswordValue::TryParseArgon(std::u16string_view text, ArgonHash& hash) {
  const auto pieces = SplitAt(text, u'$');
  if (pieces.size() != 6 || !pieces[0].empty() || pieces[1] != u"argon2id" ||
      pieces[2] != u"v=19") {
    return false;
  }
  std::optional<std::uint32_t> m, t, p;
  // The three parameters may come in any order, and a repeated one takes its last value. An
  // unknown key rejects the whole string.
  for (std::u16string_view item : SplitAt(pieces[3], u',')) {
    const auto pair = SplitAt(item, u'=');
    std::uint32_t n = 0;
    if (pair.size() != 2 || !ReadPositive(pair[1], n)) return false;
    if (pair[0] == u"m") {
      m = n;
    } else if (pair[0] == u"t") {
      t = n;
    } else if (pair[0] == u"p") {
      p = n;
    } else {
      return false;
    }
  }
  if (!m || !t || !p) return false;
  // Argon2 needs at least 8 KiB per lane, so p=4 requires m to be 32 or more. This runs before the
  // upper limit on p is tested, and 8ull keeps the product in 64 bits so that a nine-digit p can't
  // wrap round to a small number.
  if (*m < 8ull * *p || *m > kMaxMemory || *t > kMaxIterations || *p > kMaxLanes) return false;
  if (!DecodeBase64(pieces[4], hash.Salt) || !DecodeBase64(pieces[5], hash.Hash)) return false;
  if (hash.Salt.size() < 8 || hash.Hash.size() < 16) return false;
  hash.Memory = *m;
  hash.Iterations = *t;
  hash.Parallelism = *p;
  return true;
}

bool PasswordValue::Verify(const std::optional<std::u16string>& stored_in) const {
  const std::u16string_view stored = Trimmed(stored_in);
  const SecretBytes secret(text_);
  ArgonHash argon;
  if (TryParseArgon(stored, argon)) {
    // The stored digest sets the output length, because argon2 mixes that length into its result
    // and a different one would never match.
    std::vector<std::uint8_t> computed(argon.Hash.size());
    int status;
    {
      SlotGuard slot;
      status = argon2id_hash_raw(argon.Iterations, argon.Memory, argon.Parallelism,
                                 secret.bytes.data(), secret.bytes.size(), argon.Salt.data(),
                                 argon.Salt.size(), computed.data(), computed.size());
    }
    if (status != ARGON2_OK) return false;
    // CRYPTO_memcmp takes the same time wherever the first difference lies, so timing doesn't
    // reveal how much of the digest matched.
    return CRYPTO_memcmp(computed.data(), argon.Hash.data(), computed.size()) == 0;
  }
  if (IsBcrypt(stored)) {
    // The stored string doubles as the setting: crypt_rn reads the prefix, cost and salt from its
    // start and returns a complete string, so the two can be compared whole.
    const std::string setting = Syntax::Utf8::Encode(stored);
    crypt_data data{};
    const char* out;
    {
      SlotGuard slot;
      out = crypt_rn(secret.bytes.c_str(), setting.c_str(), &data, sizeof data);
    }
    // The length test also protects the comparison below, which reads setting.size() bytes from
    // out.
    if (!out || out[0] == '*' || std::strlen(out) != setting.size()) ValueError(kVerifyNeedsHash);
    const bool same = CRYPTO_memcmp(out, setting.data(), setting.size()) == 0;
    OPENSSL_cleanse(&data, sizeof data);
    return same;
  }
  ValueError(kVerifyNeedsHash);
}

// Answers from the parameters in the hash alone, so it can't tell whether the hash fits any
// password. Stronger parameters than the current ones are left as they are.
bool PasswordValue::NeedsRehash(const std::optional<std::u16string>& hash_in,
                                const std::optional<std::u16string>& algorithm) {
  const std::u16string_view hash = Trimmed(hash_in);
  const bool bcrypt = algorithm && *algorithm == u"bcrypt";
  ArgonHash argon;
  if (TryParseArgon(hash, argon)) {
    // One weaker parameter is enough: m=65536,t=1,p=1 needs a rehash because 1 is below
    // kIterations, despite the larger memory. When bcrypt is wanted, an argon2id hash needs
    // replacing whatever its parameters.
    return bcrypt || argon.Memory < kMemory || argon.Iterations < kIterations ||
           argon.Parallelism < kLanes || argon.Hash.size() < kHashBytes;
  }
  if (IsBcrypt(hash)) {
    // The cost: two characters after the revision, read leniently.
    std::u16string_view cost = hash.substr(4, 2);
    while (!cost.empty() && cost.front() == u' ') cost.remove_prefix(1);
    while (!cost.empty() && cost.back() == u' ') cost.remove_suffix(1);
    bool negative = false;
    if (!cost.empty() && (cost.front() == u'+' || cost.front() == u'-')) {
      negative = cost.front() == u'-';
      cost.remove_prefix(1);
    }
    int n = 0;
    bool read = !cost.empty();
    for (char16_t c : cost) {
      read = read && c >= u'0' && c <= u'9';
      n = n * 10 + (c - u'0');
    }
    // $2b$10$ gives 10, below 12, so it needs a rehash; $2b$12$ doesn't. If bcrypt isn't the
    // wanted algorithm, any readable cost answers true. An unreadable cost falls through to the
    // error.
    if (read) return !bcrypt || (negative ? -n : n) < kBcryptCost;
  }
  ValueError(
      u"->needs_rehash() needs a hash made by ->hash() (it starts with $argon2id$ or $2b$), but "
      u"got something else.");
}

bool PasswordValue::IsCommon(std::u16string_view text) {
  const std::u16string lower = LowerInvariant(text);
  const auto& set = CommonPasswords();
  // The whole text is tried before the stem, since entries such as trustno1 end in a digit that
  // the loop below strips.
  if (set.contains(lower)) return true;
  std::u16string_view stem = lower;
  // Drops trailing digits and exclamation marks, so Dragon2024! is caught as dragon. All-digit
  // text ends up empty, which isn't in the set.
  while (!stem.empty() && ((stem.back() >= u'0' && stem.back() <= u'9') || stem.back() == u'!')) {
    stem.remove_suffix(1);
  }
  return set.contains(stem);
}

// Estimates bits as log2 of the character pool times a length weight. For kT9#vQ2! the pool is 26
// + 26 + 10 + 33 = 95 and the weight 8, so about 52.6 bits and a score of 2.
int PasswordValue::Score(std::u16string_view text) {
  bool lower = false, upper = false, digit = false, ascii_other = false, other = false;
  for (char16_t c : text) {
    const bool is_lower = u_islower(c), is_upper = u_isupper(c);
    const bool is_digit = u_charType(c) == U_DECIMAL_DIGIT_NUMBER;
    lower = lower || is_lower;
    upper = upper || is_upper;
    digit = digit || is_digit;
    if (c <= 0x7F) {
      ascii_other = ascii_other || (!u_isalpha(c) && !is_digit);
    } else {
      other = other || (!is_upper && !is_lower && !is_digit);
    }
  }
  const int pool = (lower ? 26 : 0) + (upper ? 26 : 0) + (digit ? 10 : 0) + (ascii_other ? 33 : 0) +
                   (other ? 100 : 0);
  double weight = 0;
  std::unordered_set<char16_t> distinct;
  for (std::size_t i = 0; i < text.size(); ++i) {
    distinct.insert(text[i]);
    // A repeat or a neighbouring code unit counts a quarter: abc123 weighs 1 + 0.25 + 0.25 + 1 +
    // 0.25 + 0.25 = 3. The first unit has no predecessor, so it gets a step that counts in full.
    const int step = i == 0 ? 2 : std::abs(static_cast<int>(text[i]) - text[i - 1]);
    weight += step <= 1 ? 0.25 : 1.0;
  }
  // Caps the credit for repetition at twice the number of distinct code units: aaaaaa would weigh
  // 2.25 but is held to 2.
  weight = std::min(weight, 2.0 * static_cast<double>(distinct.size()));
  // Empty text has a pool of 0; the floor of 1 turns that into 0 bits instead of log2(0).
  const double bits = std::log2(static_cast<double>(std::max(pool, 1))) * weight;
  return bits < 28 ? 0 : bits < 36 ? 1 : bits < 60 ? 2 : bits < 80 ? 3 : 4;
}

const char16_t* PasswordValue::Label(int score) {
  static const char16_t* const kLabels[] = {u"very weak", u"weak", u"fair", u"good", u"strong"};
  // Out-of-range scores are pulled to the nearest label, so -1 reads as very weak.
  return kLabels[std::clamp(score, 0, 4)];
}

// Collects every broken rule instead of stopping at the first, in a fixed order, as phrases
// without a subject. An empty list means the password passes.
std::vector<std::u16string> PasswordValue::RuleProblems(
    const PasswordValue& password, std::int32_t min, std::optional<std::int32_t> max, bool upper,
    bool lower, bool digit, bool symbol, bool common, const std::vector<std::u16string>& words,
    std::int32_t minimum_score) {
  const std::u16string& text = password.text_;
  const auto length = static_cast<std::int64_t>(text.size());
  std::vector<std::u16string> problems;
  auto number = [](std::int64_t n) {
    std::string ascii = std::to_string(n);
    return std::u16string(ascii.begin(), ascii.end());
  };
  if (length < min) problems.push_back(u"must be at least " + number(min) + u" characters");
  if (max && length > *max) problems.push_back(u"must be at most " + number(*max) + u" characters");
  bool has_upper = false, has_lower = false, has_digit = false, has_symbol = false;
  for (char16_t c : text) {
    const bool is_digit = u_charType(c) == U_DECIMAL_DIGIT_NUMBER;
    has_upper = has_upper || u_isupper(c);
    has_lower = has_lower || u_islower(c);
    has_digit = has_digit || is_digit;
    // Whatever is neither a letter nor a digit counts as a symbol, spaces included.
    has_symbol = has_symbol || (!u_isalpha(c) && !is_digit);
  }
  if (upper && !has_upper) problems.emplace_back(u"needs an upper-case letter");
  if (lower && !has_lower) problems.emplace_back(u"needs a lower-case letter");
  if (digit && !has_digit) problems.emplace_back(u"needs a digit");
  if (symbol && !has_symbol) problems.emplace_back(u"needs a symbol");
  const bool is_common = IsCommon(text);
  const bool common_reported = common && is_common;
  if (common_reported) problems.emplace_back(u"is one of the most common passwords");
  const std::u16string folded = LowerInvariant(text);
  for (const std::u16string& word : words) {
    if (folded.find(LowerInvariant(word)) != std::u16string::npos) {
      problems.push_back(u"mustn't contain '" + word + u"'");
    }
  }
  // A common password scores 0 even when the common rule is off, so a minimum score of 1 still
  // rejects password123. If the common rule has already reported it, the second message is held
  // back.
  const int score = is_common ? 0 : Score(text);
  if (score < minimum_score && !common_reported) problems.emplace_back(u"is too easy to guess");
  return problems;
}

// Returns the option as written; Hash does the trimming and folding. A missing module, missing
// rules or an unset option all give none.
std::optional<std::u16string> PasswordValue::ProjectAlgorithm(const ITypeModule* module) {
  if (!module) return std::nullopt;
  const TypeRulesPtr rules = TypeDefaults::For(module, u"password");
  Value algorithm;
  if (!rules || !rules->TryGetOption(u"algorithm", algorithm)) return std::nullopt;
  return Values::ToStr(algorithm);
}

WendrilException PasswordValue::CompareError() {
  return WendrilException(
      u"Passwords can't be compared with operators. Use $password->verify($hash) to check one "
      u"against a stored hash.",
      u"Type");
}

}  // namespace Wendril::Core
