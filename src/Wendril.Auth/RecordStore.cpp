/*
 * Keeps records as JSON text under short keys, either in a map guarded by a lock or as files in a
 * folder. Writing turns the value into text and reading parses it again, so a change to a record
 * that was read reaches the store only when it is put back. The base class builds adding,
 * searching, counting and taking on the virtual Get, Put, Delete and All, and both stores here
 * replace its Take with one that claims the entry in a single step. Text that doesn't parse to a
 * map counts as no record.
 */
#include "Wendril.Auth/RecordStore.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <openssl/rand.h>

#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/UuidValue.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Auth {
namespace {

using Core::MapObject;
using Core::Value;
namespace fs = std::filesystem;

// A map read back from stored JSON, or null for anything else (nothing is reported).
Value Parse(std::string_view utf8) {
  try {
    Value value = Core::Values::ParseJsonUtf8(utf8);
    return value.IsMap() ? value : Value();
  } catch (const Core::WendrilException&) {
    return Value();
  }
}

std::string Compact(const Value& record) {
  std::string text;
  Core::Values::AppendJson(record, false, text);
  return text;
}

// The first 8 hex digits of a new random 128-bit identifier.
std::string Suffix() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1)
    throw std::runtime_error("the secure random source failed");
  static const char* digits = "0123456789abcdef";
  std::string text;
  // Four of the 16 bytes are used, high half first: the byte 0x3f gives "3f".
  for (int i = 0; i < 4; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

bool ReadFile(const fs::path& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  // An empty file sets the fail bit on buffer, not on in, so it still counts as read and gives an
  // empty text.
  if (in.bad()) return false;
  text = buffer.str();
  return true;
}

[[noreturn]] void WriteFailed(const fs::path& path, const std::error_code& error) {
  throw Core::WendrilException(u"Could not write " + Syntax::Utf8::Decode(path.string()) + u": " +
                                   Syntax::Utf8::Decode(error.message()) + u".",
                               u"IO");
}

}  // namespace

RecordStore::~RecordStore() = default;

bool RecordStore::Fits(std::u16string_view key) noexcept {
  // The empty test must come first, since front() needs at least one character. "a1-b" fits; "-a"
  // and "A1" don't.
  if (key.empty() || key.size() > 128 || key.front() == u'-') return false;
  return std::all_of(key.begin(), key.end(), [](char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-';
  });
}

std::u16string RecordStore::Check(std::u16string_view key) {
  if (!Fits(key)) {
    throw Core::WendrilException(u"'" + std::u16string(key) + u"' isn't a record key.",
                                 u"Argument");
  }
  return std::u16string(key);
}

std::u16string RecordStore::Add(const Value& record) {
  // The id goes into the caller's own map before the Put, so the caller sees it there too.
  std::u16string id = Core::UuidValue::New(4, std::nullopt, std::nullopt, Value())->Canonical();
  record.As<MapObject>()->Set(u"id", Value::Text(id));
  Put(id, record);
  return id;
}

// Walks through all records, so the cost grows with the store; of several matches, the first in
// the order of All() wins.
Value RecordStore::FindBy(std::u16string_view field, const Value& value) {
  for (auto& [key, record] : All()) {
    Value found;
    bool has = record.As<MapObject>()->TryGet(field, found) && !found.IsNull();
    if (value.IsNull() ? !has
                       : has && Syntax::TextCase::EqualsIgnoringCase(Core::Values::ToStr(found),
                                                                     Core::Values::ToStr(value))) {
      return record;
    }
  }
  return Value();
}

std::size_t RecordStore::Count() { return All().size(); }

Value RecordStore::Take(std::u16string_view key) {
  Value record = Get(key);
  // Two callers may both read the record, but Delete's answer decides which of them gets it.
  if (!record.IsNull() && Delete(key)) return record;
  return Value();
}

Value RecordStore::Present(const Value&, const Value& shown) { return shown; }

Value MemoryRecordStore::Get(std::u16string_view key) {
  Check(key);
  std::string text;
  {
    std::lock_guard guard(lock_);
    auto found = entries_.find(key);
    if (found == entries_.end()) return Value();
    // Copied under the lock and parsed after it, so a long record doesn't hold up other callers.
    text = found->second;
  }
  return Parse(text);
}

void MemoryRecordStore::Put(std::u16string_view key, const Value& record) {
  std::u16string checked = Check(key);
  // The text is made before the lock is taken, so a record that can't be written as JSON leaves
  // the old entry as it was.
  std::string text = Compact(record);
  std::lock_guard guard(lock_);
  entries_[checked] = std::move(text);
}

bool MemoryRecordStore::Delete(std::u16string_view key) {
  Check(key);
  std::lock_guard guard(lock_);
  auto found = entries_.find(key);
  if (found == entries_.end()) return false;
  entries_.erase(found);
  return true;
}

RecordStore::Pairs MemoryRecordStore::All() {
  // The list is a copy, so callers may delete entries while they loop over it; a record removed
  // meanwhile can still turn up in it.
  std::vector<std::pair<std::u16string, std::string>> snapshot;
  {
    std::lock_guard guard(lock_);
    snapshot.assign(entries_.begin(), entries_.end());
  }
  Pairs pairs;
  for (auto& [key, text] : snapshot) {
    Value record = Parse(text);
    if (!record.IsNull()) pairs.emplace_back(key, record);
  }
  return pairs;
}

Value MemoryRecordStore::Take(std::u16string_view key) {
  Check(key);
  std::string text;
  {
    std::lock_guard guard(lock_);
    auto found = entries_.find(key);
    if (found == entries_.end()) return Value();
    // Finding, moving and erasing share one lock, so a second caller finds nothing. The entry is
    // gone even if its text then fails to parse.
    text = std::move(found->second);
    entries_.erase(found);
  }
  return Parse(text);
}

namespace {

// Check runs before a path is built, so a bad key throws before the disk is touched, and a key
// can't hold a slash or a dot that leads out of the folder. Folder "data" and key "abc" give
// data/abc.json.
fs::path PathOf(const std::u16string& folder, std::u16string_view key) {
  return fs::path(Syntax::Utf8::Encode(folder)) /
         (Syntax::Utf8::Encode(RecordStore::Check(key)) + ".json");
}

}  // namespace

Value FileRecordStore::Get(std::u16string_view key) {
  fs::path path = PathOf(Folder, key);
  std::string text;
  if (!ReadFile(path, text)) return Value();
  return Parse(text);
}

void FileRecordStore::Put(std::u16string_view key, const Value& record) {
  fs::path path = PathOf(Folder, key);
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  if (error) WriteFailed(path.parent_path(), error);
  std::string text;
  Core::Values::AppendJson(record, true, text);
  fs::path temporary = path;
  temporary += ".tmp-" + Suffix();
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    // Tested after close(), which flushes, so this one check covers a failed open, write or flush.
    if (!out) WriteFailed(temporary, std::make_error_code(std::errc::io_error));
  }
  fs::permissions(temporary, fs::perms::owner_read | fs::perms::owner_write,
                  fs::perm_options::replace, error);
  // The temporary file lies in the same folder, so the rename stays within one file system and
  // replaces an older record in one step on POSIX.
  fs::rename(temporary, path, error);
  if (error) {
    fs::remove(temporary);
    WriteFailed(path, error);
  }
}

bool FileRecordStore::Delete(std::u16string_view key) {
  fs::path path = PathOf(Folder, key);
  std::error_code error;
  bool removed = fs::remove(path, error);
  // A file that isn't there gives false rather than an error.
  if (error && error != std::errc::no_such_file_or_directory) WriteFailed(path, error);
  return removed;
}

RecordStore::Pairs FileRecordStore::All() {
  Pairs pairs;
  std::error_code error;
  fs::path folder(Syntax::Utf8::Encode(Folder));
  // A folder that doesn't exist yet, as before the first Put, simply holds no records.
  if (!fs::is_directory(folder, error)) return pairs;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    // Skips the names Put and Take use in passing: the extension of "abc.json.tmp-1a2b3c4d" is
    // ".tmp-1a2b3c4d".
    if (entry.is_regular_file(error) && entry.path().extension() == ".json") {
      files.push_back(entry.path());
    }
  }
  // Directory order is unspecified; sorting makes the first match of FindBy repeatable.
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    std::string text;
    // A file may vanish between the listing and this read, so it is passed over.
    if (!ReadFile(file, text)) continue;
    Value record = Parse(text);
    if (!record.IsNull()) pairs.emplace_back(Syntax::Utf8::Decode(file.stem().string()), record);
  }
  return pairs;
}

Value FileRecordStore::Take(std::u16string_view key) {
  fs::path path = PathOf(Folder, key);
  fs::path taken = path;
  taken += ".taken-" + Suffix();
  std::error_code error;
  // A rename never replaces here (the name is new), and only one caller's rename finds the file.
  fs::rename(path, taken, error);
  if (error) return Value();
  std::string text;
  bool read = ReadFile(taken, text);
  fs::remove(taken, error);
  return read ? Parse(text) : Value();
}

}  // namespace Wendril::Auth
