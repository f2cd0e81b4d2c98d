/*
 * Checks the password type from reading a text, through hashing and verifying, to the strength
 * rules and the project's default algorithm. Stored hashes come from two sources:
 * PasswordValue::Hash, and the argon2 and crypt libraries called directly, so that verifying is
 * also tested against hashes the type didn't write itself. Make builds the values and Password
 * reaches the object inside them, since the text form is masked and can't be compared. Script
 * errors are caught by ErrorOf and compared as one line of type and message.
 */
#include <argon2.h>
#include <crypt.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Natives/NativeTestSupport.h"
#include "Wendril.Core/Runtime/Natives/NativeTypeRegistry.h"
#include "Wendril.Core/Runtime/Natives/PasswordValue.h"
#include "Wendril.Core/Runtime/Types/TypeContext.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Decode;
using Syntax::Utf8::Encode;

// The cast is unchecked, so v must hold a password. The reference points at the object the Value
// holds: keep that Value in a named variable if the reference is used past the end of the
// statement.
const PasswordValue& Password(const Value& v) { return *static_cast<PasswordValue*>(v.Object()); }

Value Make(std::u16string_view text) {
  Value v;
  std::u16string problem;
  // A refused text is reported as a failure here but doesn't stop the test, so the caller then
  // gets the Value as TryCreate left it.
  EXPECT_TRUE(PasswordValue::TryCreate(text, v, problem)) << Encode(problem);
  return v;
}

// Standard Base64 without the = padding, as argon2 hash strings write it.
std::string Base64(const std::vector<std::uint8_t>& bytes) {
  static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::uint32_t group = 0;
  int bits = 0;
  for (auto b : bytes) {
    group = (group << 8) | b;
    // Adds 8 bits and takes off 6 at a time, from the top. For the single byte 7, the first step
    // gives 7 >> 2 = 1, which is B, and leaves 2 bits over. Older bits stay in group, and the & 63
    // masks them out.
    for (bits += 8; bits >= 6;) out += k[(group >> (bits -= 6)) & 63];
  }
  // Left-over bits are moved to the top of a last character: for the byte 7, (7 << 4) & 63 = 48,
  // which is w, so the result is Bw.
  if (bits) out += k[(group << (6 - bits)) & 63];
  return out;
}

// A stored argon2id hash of `password` made here with the library directly.
std::u16string StoredArgon(const std::string& password, std::uint32_t m, std::uint32_t t,
                           std::uint32_t p, std::size_t salt_bytes, std::size_t hash_bytes) {
  // A fixed salt makes the hash the same on every run.
  std::vector<std::uint8_t> salt(salt_bytes, 7), hash(hash_bytes);
  // The library takes passes before memory (t, m, p), while the text below puts memory first.
  EXPECT_EQ(argon2id_hash_raw(t, m, p, password.data(), password.size(), salt.data(), salt.size(),
                              hash.data(), hash.size()),
            ARGON2_OK);
  return Decode("$argon2id$v=19$m=" + std::to_string(m) + ",t=" + std::to_string(t) +
                ",p=" + std::to_string(p) + "$" + Base64(salt) + "$" + Base64(hash));
}

// The prefix picks the bcrypt revision, such as $2b$, and cost is the base-2 logarithm of the
// number of rounds.
std::u16string StoredBcrypt(const std::string& password, int cost, const char* prefix) {
  char setting[CRYPT_GENSALT_OUTPUT_SIZE];
  // With no random bytes passed in, the library draws the salt itself, so two calls give different
  // hashes.
  EXPECT_NE(crypt_gensalt_rn(prefix, cost, nullptr, 0, setting, sizeof setting), nullptr);
  crypt_data data{};
  return Decode(crypt_rn(password.c_str(), setting, &data, sizeof data));
}

// Catches WendrilException alone; another kind of exception escapes and fails the test.
std::string ErrorOf(const std::function<void()>& work) {
  try {
    work();
  } catch (const WendrilException& e) {
    return Encode(e.Type() + u": " + e.Message());
  }
  return "no error";
}

TEST(PasswordTypeTest, Reading) {
  EXPECT_EQ(Testing::Read(u"password", u""), "!is empty");
  EXPECT_EQ(Testing::Read(u"password", std::u16string(1025, u'x')),
            "!is longer than 1024 characters");
  // The limit is inclusive: 1024 characters pass and 1025 don't. Read would show just the mask, so
  // the length is taken from the object.
  Value longest = Make(std::u16string(1024, u'x'));
  EXPECT_EQ(Password(longest).Text().size(), 1024u);
  // Taken as it is: blanks are a password too.
  EXPECT_EQ(Encode(Password(Make(u"   ")).Text()), "   ");
  // Never shown: not as text, not in JSON.
  Value pw = Make(u"hunter2!");
  EXPECT_EQ(Encode(Values::ToStr(pw)), "********");
  EXPECT_EQ(Encode(Values::ToJson(pw, false)).find("hunter2"), std::string::npos);
  // Even two equal passwords can't be compared with an operator: it throws instead of answering.
  // Comparing with null is the exception and gives false.
  EXPECT_EQ(ErrorOf([&] { Values::LooseEquals(pw, Make(u"hunter2!")); }),
            "Type: Passwords can't be compared with operators. Use $password->verify($hash) to "
            "check one against a stored hash.");
  EXPECT_FALSE(Values::LooseEquals(pw, Value()));
}

TEST(PasswordTypeTest, HashesAndVerifies) {
  const Value value = Make(u"amber lantern pebbles cactus");
  // value is a named variable because pw refers to the object inside it.
  const PasswordValue& pw = Password(value);
  const std::u16string first = pw.Hash(std::nullopt);
  const std::u16string second = pw.Hash(u"argon2id");
  EXPECT_EQ(Encode(first).substr(0, 31), "$argon2id$v=19$m=19456,t=2,p=1$");
  // 31 characters of settings, 22 for a 16-byte salt, one $, and 43 for a 32-byte hash: 97 in all.
  EXPECT_EQ(first.size(), 31u + 22 + 1 + 43);
  // Same password and same algorithm, since argon2id is the default; the fresh salt makes the
  // texts differ.
  EXPECT_NE(first, second);
  EXPECT_TRUE(pw.Verify(first));
  // Blanks and line ends around a stored hash are ignored.
  EXPECT_TRUE(pw.Verify(u"  " + second + u"\n"));
  // Differs from the password in the case of its last letter.
  EXPECT_FALSE(Password(Make(u"amber lantern pebbles cactuS")).Verify(first));
  EXPECT_FALSE(PasswordValue::NeedsRehash(first, std::nullopt));
  // The hash is up to date in itself, but a different algorithm is asked for.
  EXPECT_TRUE(PasswordValue::NeedsRehash(first, u"bcrypt"));

  // Hash trims the name and ignores its case.
  const std::u16string bcrypt = pw.Hash(u" BCrypt ");
  EXPECT_EQ(Encode(bcrypt).substr(0, 7), "$2a$12$");
  EXPECT_EQ(bcrypt.size(), 60u);
  EXPECT_TRUE(pw.Verify(bcrypt));
  EXPECT_FALSE(Password(Make(u"other")).Verify(bcrypt));
  EXPECT_FALSE(PasswordValue::NeedsRehash(bcrypt, u"bcrypt"));
  // NeedsRehash takes the name as written, unlike Hash: BCRYPT doesn't match bcrypt, so it asks
  // for a rehash.
  EXPECT_TRUE(PasswordValue::NeedsRehash(bcrypt, u"BCRYPT"));

  EXPECT_EQ(ErrorOf([&] { pw.Hash(u"md5"); }),
            "Value: 'md5' isn't a password hashing algorithm. Use argon2id (the default) or "
            "bcrypt.");
  // 73 letters are 73 bytes, one past the limit. It is refused rather than cut short, which would
  // let passwords with the same first 72 bytes match.
  EXPECT_EQ(ErrorOf([&] { Password(Make(std::u16string(73, u'a'))).Hash(u"bcrypt"); }),
            "Value: bcrypt only uses the first 72 bytes of a password, so this one can't be "
            "hashed with it. Use the default, argon2id.");
}

TEST(PasswordTypeTest, StoredArgonForms) {
  const std::string kNotHash =
      "Value: ->verify() needs a hash made by ->hash() (it starts with $argon2id$ or $2b$), but "
      "got something else.";
  const Value value = Make(u"s3cret");
  const PasswordValue& pw = Password(value);
  // The lowest settings accepted here: memory 8 for one lane, one pass and a 16-byte hash. It
  // verifies, yet is due for a rehash.
  const std::u16string weak = StoredArgon("s3cret", 8, 1, 1, 16, 16);
  EXPECT_TRUE(pw.Verify(weak));
  EXPECT_TRUE(PasswordValue::NeedsRehash(weak, std::nullopt));
  // More passes and lanes than the default (3 and 2 against 2 and 1) don't call for a rehash, and
  // neither does the short 8-byte salt.
  const std::u16string strong = StoredArgon("s3cret", 19456, 3, 2, 8, 32);
  EXPECT_TRUE(pw.Verify(strong));
  EXPECT_FALSE(PasswordValue::NeedsRehash(strong, std::nullopt));

  // The searched text must be present: find would otherwise return npos and replace would throw.
  auto replace = [](std::u16string text, std::u16string_view from, std::u16string_view to) {
    return text.replace(text.find(from), from.size(), to);
  };
  // Each entry fails to parse, and Verify throws for it rather than answering false. Ten Base64
  // characters are 60 bits, so 7 whole bytes of salt: one short of the 8 accepted above. Likewise
  // a hash of 15 bytes fails where 16 pass.
  const std::u16string refused[] = {
      replace(weak, u"argon2id", u"ARGON2ID"),
      replace(weak, u"v=19", u"v=16"),
      replace(weak, u"m=8,t=1,p=1", u"m=8,t=1,p=2"),   // m below 8 x p
      replace(weak, u"m=8,t=1,p=1", u"m=8,t=1"),       // p missing
      replace(weak, u"m=8,t=1,p=1", u"m=8,t=0,p=1"),   // zero
      replace(weak, u"m=8,t=1,p=1", u"m=8,t=+1,p=1"),  // a sign
      replace(weak, u"m=8,t=1,p=1", u"m=8,t=1,p=1,x=2"),
      replace(weak, u"m=8,t=1,p=1", u"m=2000000,t=1,p=1"),  // over the memory cap
      replace(weak, u"m=8,t=1,p=1", u"m=8,t=101,p=1"),
      replace(weak, u"m=8,t=1,p=1", u"m=8,t=1,p=65"),
      u"$argon2id$v=19$m=8,t=1,p=1$AAAAAAAAAA" + weak.substr(weak.rfind(u'$')),  // 7-byte salt
      StoredArgon("s3cret", 8, 1, 1, 16, 15),                                    // hash of 15 bytes
      weak + u"$",
      u"",
      u"plain text",
  };
  for (const auto& text : refused) {
    ArgonHash parsed;
    EXPECT_FALSE(PasswordValue::TryParseArgon(text, parsed)) << Encode(text);
    EXPECT_EQ(ErrorOf([&] { pw.Verify(text); }), kNotHash) << Encode(text);
  }
  // A repeated key takes the later value.
  ArgonHash parsed;
  // Memory 4 would be below the floor of 8 for one lane, so this also shows that the limits apply
  // to the final values, not to each one as it is read.
  ASSERT_TRUE(
      PasswordValue::TryParseArgon(replace(weak, u"m=8,t=1,p=1", u"m=4,t=1,p=1,m=8"), parsed));
  EXPECT_EQ(parsed.Memory, 8u);
}

TEST(PasswordTypeTest, BcryptRehash) {
  const std::u16string cost10 = StoredBcrypt("pw", 10, "$2b$");
  const std::u16string cost12 = StoredBcrypt("pw", 12, "$2b$");
  struct Case {
    std::u16string hash;
    std::optional<std::u16string> algorithm;
    bool rehash;
  } cases[] = {
      {cost10, u"bcrypt", true},    {cost10, std::nullopt, true}, {cost12, u"bcrypt", false},
      {cost12, std::nullopt, true}, {cost12, u"Bcrypt", true},    {cost12, u" bcrypt", true},
  };
  // Just cost 12 with exactly bcrypt is left alone. Cost 10 is too low, no algorithm means
  // argon2id, and a capital or a blank in the name keeps it from matching.
  for (const auto& c : cases) {
    EXPECT_EQ(PasswordValue::NeedsRehash(c.hash, c.algorithm), c.rehash)
        << Encode(c.hash) << " " << Encode(c.algorithm.value_or(u"null"));
  }
  EXPECT_TRUE(Password(Make(u"pw")).Verify(cost10));
  std::u16string bad_cost = cost12;
  // Index 4 is the first digit of the cost, after $2b$, so 12 becomes x2. A hash that can't be
  // read is an error, not a reason to rehash.
  bad_cost[4] = u'x';
  EXPECT_EQ(ErrorOf([&] { PasswordValue::NeedsRehash(bad_cost, u"bcrypt"); }),
            "Value: ->needs_rehash() needs a hash made by ->hash() (it starts with $argon2id$ or "
            "$2b$), but got something else.");
}

// New hashes are written as revision 2a; stored hashes of the other common
// revisions verify as well, with the bcrypt rules for rehashing.
TEST(PasswordTypeTest, BcryptRevisionsVerify) {
  const Value value = Make(u"pw");
  const PasswordValue& pw = Password(value);
  for (const char* prefix : {"$2a$", "$2b$", "$2y$"}) {
    // Cost 4 is the lowest bcrypt allows, which keeps the loop quick, and it is below 12, so each
    // hash is due for a rehash.
    const std::u16string stored = StoredBcrypt("pw", 4, prefix);
    ASSERT_EQ(Encode(stored).substr(0, 4), prefix);
    EXPECT_TRUE(pw.Verify(stored)) << prefix;
    EXPECT_FALSE(Password(Make(u"pW")).Verify(stored)) << prefix;
    EXPECT_TRUE(PasswordValue::NeedsRehash(stored, u"bcrypt")) << prefix;
  }
}

// The common check sees through case, added digits and signs, and swapped characters such as @ for
// a. Length alone earns nothing: forty times the same letter scores 0.
TEST(PasswordTypeTest, CommonAndScore) {
  struct Case {
    std::u16string text;
    bool common;
    int score;
  } cases[] = {
      {u"password", true, 0},          {u"PassWord", true, 0},
      {u"password123!!", true, 0},     {u"p@ssw0rd", true, 0},
      {u"marigold4", false, 2},        {u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false, 0},
      {u"abcdefghijklmnop", false, 0}, {u"amber lantern pebbles cactus", false, 4},
      {u"Tr0ub4dor&3", false, 3},      {u"日本語のパスワード", false, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PasswordValue::IsCommon(c.text), c.common) << Encode(c.text);
    // Scores are compared just for texts that aren't common, so the 0 in the common rows isn't
    // checked.
    if (!c.common) {
      EXPECT_EQ(PasswordValue::Score(c.text), c.score) << Encode(c.text);
    }
  }
  EXPECT_EQ(Encode(PasswordValue::Label(0)), "very weak");
  EXPECT_EQ(Encode(PasswordValue::Label(4)), "strong");
}

TEST(PasswordTypeTest, RuleProblems) {
  struct Case {
    std::u16string text;
    std::int32_t min;
    std::optional<std::int32_t> max;
    // These switch rules on; common asks for the common-password check and isn't the expected
    // answer.
    bool upper, lower, digit, symbol, common;
    std::vector<std::u16string> words;
    // The lowest score accepted. Scores start at 0, so 0 lets any text through, as the
    // second-to-last password1 row shows.
    std::int32_t score;
    std::string problems;
  } cases[] = {
      {u"marigold4",
       12,
       std::nullopt,
       false,
       false,
       false,
       true,
       true,
       {},
       3,
       "must be at least 12 characters|needs a symbol|is too easy to guess"},
      {u"abcdefghij",
       0,
       5,
       true,
       false,
       true,
       false,
       false,
       {},
       0,
       "must be at most 5 characters|needs an upper-case letter|needs a digit"},
      {u"ABC",
       0,
       std::nullopt,
       false,
       true,
       false,
       false,
       false,
       {},
       0,
       "needs a lower-case letter"},
      {u"password1",
       8,
       std::nullopt,
       false,
       false,
       false,
       false,
       true,
       {},
       3,
       "is one of the most common passwords"},
      {u"password1",
       8,
       std::nullopt,
       false,
       false,
       false,
       false,
       false,
       {},
       3,
       "is too easy to guess"},
      {u"password1", 8, std::nullopt, false, false, false, false, false, {}, 0, ""},
      {u"MyAcmePass!42x",
       8,
       std::nullopt,
       false,
       false,
       false,
       false,
       true,
       {u"acme", u"pass"},
       0,
       "mustn't contain 'acme'|mustn't contain 'pass'"},
  };
  // Problems come in a fixed order, joined here by |. For marigold4 they are length (9 of 12),
  // symbol, then strength (2 of 3). A common password gets that problem alone, and the strength
  // one appears once the common check is off. Forbidden words match whatever their case, with one
  // problem for each.
  for (const auto& c : cases) {
    const auto problems =
        PasswordValue::RuleProblems(Password(Make(c.text)), c.min, c.max, c.upper, c.lower, c.digit,
                                    c.symbol, c.common, c.words, c.score);
    std::string joined;
    for (const auto& p : problems) joined += (joined.empty() ? "" : "|") + Encode(p);
    EXPECT_EQ(joined, c.problems) << Encode(c.text);
  }
}

// The least a module needs for a project lookup: a folder and a path in it. No main.wendril is
// written to disk; the text is made up and there is no parsed document.
class FolderModule : public ITypeModule {
 public:
  explicit FolderModule(std::u16string folder) : folder_(std::move(folder)) {}
  std::optional<std::u16string> Path() const override { return folder_ + u"/main.wendril"; }
  std::u16string Directory() const override { return folder_; }
  std::optional<std::u16string> Text() const override { return u"echo 1"; }
  const Syntax::MarkupDocument* Document() const override { return nullptr; }

 private:
  std::u16string folder_;
};

// The project's default algorithm, as sign-in reads it: the "types" entry for password, as
// written (sign-in trims and lower-cases it), and none where the project sets none.
TEST(PasswordValue, ProjectAlgorithmComesFromTheProjectFile) {
  NativeTypeRegistry::Start();
  namespace fs = std::filesystem;
  std::random_device random;
  // The random number keeps runs at the same time out of each other's folders.
  const fs::path root =
      fs::temp_directory_path() / ("wendril-password-" + std::to_string(random()));
  struct Case {
    const char* folder;
    const char* project;
    std::optional<std::u16string> expected;
  };
  const Case cases[] = {
      {"bcrypt", R"({ "types": { "password": { "algorithm": " BCrypt " } } })", u" BCrypt "},
      {"rules", R"({ "types": { "password": { "min": 12 } } })", std::nullopt},
      {"other", R"({ "types": { "uuid": { "v": 4 } } })", std::nullopt},
      {"none", nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    const fs::path folder = root / c.folder;
    // Makes the project folder as well as app inside it, so the file below has somewhere to go.
    fs::create_directories(folder / "app");
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before it is looked up.
    if (c.project) std::ofstream(folder / "wendril.json") << c.project;
    // The module sits in app, one level below wendril.json, so the lookup has to climb to find the
    // file.
    const FolderModule module(Decode((folder / "app").string()));
    EXPECT_EQ(PasswordValue::ProjectAlgorithm(&module), c.expected) << c.folder;
  }
  EXPECT_EQ(PasswordValue::ProjectAlgorithm(nullptr), std::nullopt);
  // The loop uses EXPECT, so a failing row still gets this far and the folders are removed.
  fs::remove_all(root);
}

}  // namespace
}  // namespace Wendril::Core
