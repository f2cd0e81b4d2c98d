/*
 * Counts hits per key in files that processes share. Count locks the key's file, reads the old
 * count, writes the new one and returns it. The lock is held from before the read until the
 * descriptor closes on return or throw, so two processes can't both build on the same old count.
 */
#include "Wendril.Http/ThrottleFileStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <openssl/sha.h>
#include <sys/file.h>

#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Http {
namespace {

// Two digits per byte, high half first (0xA7 becomes a7): a key of any length or characters gives
// a 64-character file name.
std::string HexDigest(const std::string& bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  static const char* digits = "0123456789abcdef";
  std::string text;
  for (unsigned char byte : digest) {
    text += digits[byte >> 4];
    text += digits[byte & 15];
  }
  return text;
}

// Closes the descriptor (and so drops its lock) on every path out.
struct Descriptor {
  int Value = -1;
  ~Descriptor() {
    if (Value >= 0) ::close(Value);
  }
};

}  // namespace

ThrottleFileStore::ThrottleFileStore(std::u16string folder) : folder_(std::move(folder)) {}

ThrottleFileStore::Hit ThrottleFileStore::Count(const std::u16string& key, double now,
                                                double seconds) {
  auto fail = [&](const std::string& what) {
    throw Core::WendrilException(
        u"The throttle store in " + folder_ + u" could not " + Syntax::Utf8::Decode(what) + u".",
        u"IO");
  };
  std::error_code error;
  std::filesystem::path folder(Syntax::Utf8::Encode(folder_));
  std::filesystem::create_directories(folder, error);
  if (error) fail("be made");
  std::string path = (folder / (HexDigest(Syntax::Utf8::Encode(key)) + ".count")).string();
  // Opened without O_TRUNC, as the old count must survive until it is read under the lock.
  Descriptor file{::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)};
  if (file.Value < 0 || ::flock(file.Value, LOCK_EX) != 0) fail("be opened");
  char text[64] = {};
  ssize_t got = ::pread(file.Value, text, sizeof text - 1, 0);
  Hit hit;
  long long count = 0;
  double expiry = 0;
  // A new, empty file starts a window just as an ended one does. With 60 seconds, a hit at 100
  // stores 1 and 160, one at 130 stores 2 and still 160, and one at 160 stores 1 and 220.
  if (got > 0 && std::sscanf(text, "%lld %lf", &count, &expiry) == 2 && now < expiry) {
    hit.Count = count + 1;
    hit.Expiry = expiry;
  } else {
    hit.Count = 1;
    hit.Expiry = now + seconds;
  }
  char out[64];
  int length = std::snprintf(out, sizeof out, "%lld %.7f\n", hit.Count, hit.Expiry);
  // Emptied first, or a shorter line would leave the old one's tail behind it.
  if (::ftruncate(file.Value, 0) != 0 || ::pwrite(file.Value, out, length, 0) != length) {
    fail("be written");
  }
  return hit;
}

}  // namespace Wendril::Http
