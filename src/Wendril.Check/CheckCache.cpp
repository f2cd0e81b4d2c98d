/*
 * Keeps the diagnostics of checked files and hands them out again while the text, the settings and
 * every file system answer the analysis relied on are still the same. Check either returns a
 * stored entry or runs the analysis through a recording file system, whose notes become the new
 * entry that Unchanged later replays. Load and Save carry the entries between runs as JSON. File
 * texts and hashes are remembered across calls until Refresh, so a file changed on disk after it
 * was read is noticed only then.
 */
#include "Wendril.Check/CheckCache.h"

#include <filesystem>
#include <stdexcept>

#include <rapidjson/document.h>
#include <rapidjson/encodings.h>

#include "Wendril.Core/Host/HostServices.h"
#include "Wendril.Core/Host/ProgramBuild.h"
#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Core/Runtime/Interpreter/SourceFingerprint.h"
#include "Wendril.Core/Runtime/Values/JsonWriter.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Check {

using Core::JsonWriter;
using Core::SourceFingerprint;
using Syntax::Diagnostic;
using Syntax::DiagnosticSeverity;
using JsonDocument = rapidjson::GenericDocument<rapidjson::UTF16<char16_t>>;
using JsonValue = rapidjson::GenericValue<rapidjson::UTF16<char16_t>>;

namespace {

// The pattern * makes git ignore everything in the folder, this file included.
constexpr std::u16string_view kGitIgnore =
    u"# Made by wendril: caches of this machine's runs.\n*\n";

// Any kind or member that isn't as written makes the whole file unusable.
struct BadCache {};

// Cuts off the part before the first bar and leaves the remainder in rest: "f|src" gives "f" and
// leaves "src", and the next call gives "src" and leaves nothing.
std::u16string_view Split(std::u16string_view& rest) {
  size_t bar = rest.find(u'|');
  std::u16string_view head = rest.substr(0, bar);
  rest = bar == std::u16string_view::npos ? std::u16string_view() : rest.substr(bar + 1);
  return head;
}

// A file without text contains no word, so a scan of a missing file compares equal for as long as
// the file stays missing and the answer was false.
bool Occurs(const std::optional<std::u16string>& text, std::u16string_view word) {
  return text && Syntax::TextCase::FindIgnoringCase(*text, word) != std::u16string_view::npos;
}

// The result refers into the parsed document and is valid only while that lives.
const JsonValue& Member(const JsonValue& object, const char16_t* name) {
  if (!object.IsObject()) throw BadCache{};
  auto it = object.FindMember(name);
  if (it == object.MemberEnd()) throw BadCache{};
  return it->value;
}

std::u16string TextOf(const JsonValue& value) {
  if (!value.IsString()) throw BadCache{};
  // The length is given explicitly, so a text with a null character inside isn't cut short.
  return std::u16string(value.GetString(), value.GetStringLength());
}

int32_t Number(const JsonValue& value) {
  // Fractions and numbers beyond 32 bits, such as 3000000000, are refused here too.
  if (!value.IsInt()) throw BadCache{};
  return value.GetInt();
}

// A length below 1 reads as 0.
int32_t Length(const JsonValue& value) { return std::max(Number(value), 0); }

// Takes a number from 1 to 4 or the name that WriteEntry writes. The range is tested before the
// cast, so no value outside the four gets through.
DiagnosticSeverity Severity(const JsonValue& value) {
  if (value.IsInt()) {
    int number = value.GetInt();
    if (number < 1 || number > 4) throw BadCache{};
    return static_cast<DiagnosticSeverity>(number);
  }
  std::u16string name = TextOf(value);
  for (int number = 1; number <= 4; ++number) {
    auto severity = static_cast<DiagnosticSeverity>(number);
    if (Syntax::SeverityName(severity) == name) return severity;
  }
  throw BadCache{};
}

// The counterpart of WriteEntry: both must agree on member names and kinds. A BadCache thrown here
// ends in Load, which then drops all entries, not just this one.
CheckCache::Entry ReadEntry(const JsonValue& object) {
  CheckCache::Entry entry;
  for (const auto& m : Member(object, u"reads").GetObject()) {
    // Null records that there was no text to read, which differs from an empty file: that one has
    // a hash.
    entry.Notes.Reads.Set(TextOf(m.name),
                          m.value.IsNull() ? std::nullopt : std::optional(TextOf(m.value)));
  }
  for (const auto& m : Member(object, u"exists").GetObject()) {
    if (!m.value.IsBool()) throw BadCache{};
    entry.Notes.Exists.Set(TextOf(m.name), m.value.GetBool());
  }
  for (const auto& m : Member(object, u"lists").GetObject()) {
    entry.Notes.Lists.Set(TextOf(m.name), TextOf(m.value));
  }
  for (const auto& m : Member(object, u"scans").GetObject()) {
    RecordTable<bool> words;
    if (!m.value.IsObject()) throw BadCache{};
    for (const auto& w : m.value.GetObject()) {
      if (!w.value.IsBool()) throw BadCache{};
      words.Set(TextOf(w.name), w.value.GetBool());
    }
    entry.Notes.Scans.Set(TextOf(m.name), std::move(words));
  }
  const JsonValue& diagnostics = Member(object, u"diagnostics");
  if (!diagnostics.IsArray()) throw BadCache{};
  for (const auto& d : diagnostics.GetArray()) {
    Diagnostic diagnostic({Number(Member(d, u"start")), Length(Member(d, u"length"))},
                          Severity(Member(d, u"severity")), TextOf(Member(d, u"code")),
                          TextOf(Member(d, u"message")));
    // Required even for a diagnostic without fixes, for which WriteEntry writes an empty array.
    const JsonValue& fixes = Member(d, u"fixes");
    if (!fixes.IsArray()) throw BadCache{};
    for (const auto& f : fixes.GetArray()) {
      Syntax::QuickFix fix;
      fix.Title = TextOf(Member(f, u"title"));
      const JsonValue& changes = Member(f, u"changes");
      if (!changes.IsArray()) throw BadCache{};
      for (const auto& c : changes.GetArray()) {
        fix.Changes.push_back({{Number(Member(c, u"start")), Length(Member(c, u"length"))},
                               TextOf(Member(c, u"text"))});
      }
      diagnostic.Fixes.push_back(std::move(fix));
    }
    entry.Diagnostics.push_back(std::move(diagnostic));
  }
  entry.SourceHash = TextOf(Member(object, u"text"));
  // The member must be there, but may be null: the check then ran without a settings hash, and
  // only another check without one matches it.
  const JsonValue& settings = Member(object, u"settings");
  if (!settings.IsNull()) entry.SettingsHash = TextOf(settings);
  return entry;
}

// One table of a recording as an object, members in recording order; a
// nested table has no key of its own.
template <typename V, typename Write>
void WriteTable(JsonWriter& json, std::optional<std::u16string_view> key,
                const RecordTable<V>& table, const Write& write) {
  if (key) json.Key(*key);
  json.StartObject();
  for (const auto& [name, value] : table.Entries()) {
    json.Key(name);
    write(value);
  }
  json.EndObject();
}

// A change to this layout needs the same change in ReadEntry, and a new version number in both
// Serialise and Load so that older files are passed over.
void WriteEntry(JsonWriter& json, const CheckCache::Entry& entry) {
  auto text_or_null = [&](const std::optional<std::u16string>& text) {
    if (text) {
      json.String(*text);
    } else {
      json.Null();
    }
  };
  json.StartObject();
  json.Key(u"text");
  json.String(entry.SourceHash);
  json.Key(u"settings");
  text_or_null(entry.SettingsHash);
  auto flag = [&](bool value) { json.Bool(value); };
  WriteTable(json, u"reads", entry.Notes.Reads, text_or_null);
  WriteTable(json, u"exists", entry.Notes.Exists, flag);
  WriteTable(json, u"lists", entry.Notes.Lists,
             [&](const std::u16string& hash) { json.String(hash); });
  // The outer table has already written the path as the key, so the inner one goes without.
  WriteTable(json, u"scans", entry.Notes.Scans,
             [&](const RecordTable<bool>& words) { WriteTable(json, std::nullopt, words, flag); });
  json.Key(u"diagnostics");
  json.StartArray();
  for (const Diagnostic& d : entry.Diagnostics) {
    json.StartObject();
    json.Key(u"start");
    json.Number(d.Span.Start);
    json.Key(u"length");
    json.Number(d.Span.Length);
    json.Key(u"severity");
    json.String(Syntax::SeverityName(d.Severity));
    json.Key(u"code");
    json.String(d.Code);
    json.Key(u"message");
    json.String(d.Message);
    json.Key(u"fixes");
    json.StartArray();
    for (const auto& fix : d.Fixes) {
      json.StartObject();
      json.Key(u"title");
      json.String(fix.Title);
      json.Key(u"changes");
      json.StartArray();
      for (const auto& change : fix.Changes) {
        json.StartObject();
        json.Key(u"start");
        json.Number(change.Span.Start);
        json.Key(u"length");
        json.Number(change.Span.Length);
        json.Key(u"text");
        json.String(change.NewText);
        json.EndObject();
      }
      json.EndArray();
      json.EndObject();
    }
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
}

}  // namespace

// The file system isn't owned and must outlive the cache; null selects the host's own.
CheckCache::CheckCache(const Core::IFileSystem* files)
    : files_system_(files ? files : &Core::HostServices::Files()) {}

// "app" and "app/" both give "app/.wendril/cache/check.json"; an empty folder gives a relative
// path.
std::u16string CheckCache::PathFor(std::u16string_view project_folder) {
  std::u16string path(project_folder);
  if (!path.empty() && path.back() != u'/') path += u'/';
  return path + u".wendril/cache/check.json";
}

std::u16string CheckCache::CurrentBuild() { return Core::ProgramBuild::Current(); }

// Forgets only what was read from disk. The entries stay and are tested against the fresh texts on
// the next Check.
void CheckCache::Refresh() {
  hashes_.clear();
  texts_.clear();
}

// Reads a path at most once between two calls of Refresh. A missing or unreadable file is
// remembered as well, as no text, so it isn't tried again.
const std::optional<std::u16string>& CheckCache::Text(const std::u16string& path) {
  auto it = texts_.find(path);
  if (it != texts_.end()) return it->second;
  std::optional<std::u16string> text;
  try {
    if (files_system_->FileExists(path)) text = files_system_->ReadText(path);
  } catch (const std::exception&) {
    text.reset();
  }
  return texts_.emplace(path, std::move(text)).first->second;
}

// Asks again everything the recording holds and stops at the first answer that differs. Reads and
// scans go through the remembered texts, while existence and listings are asked of the file system
// each time.
bool CheckCache::Unchanged(const Recording& notes) {
  for (const auto& [path, recorded] : notes.Reads.Entries()) {
    auto it = hashes_.find(path);
    if (it == hashes_.end()) {
      const auto& text = Text(path);
      it =
          hashes_.emplace(path, text ? std::optional(SourceFingerprint::Hash(*text)) : std::nullopt)
              .first;
    }
    // Both sides may be empty: a file that had no text then and has none now counts as unchanged.
    if (it->second != recorded) return false;
  }
  for (const auto& [key, answer] : notes.Exists.Entries()) {
    // The first character of the key tells the kind: "fsrc/a" asks for the file "src/a", and any
    // other letter asks for a folder.
    std::u16string path = key.substr(1);
    bool now =
        key[0] == u'f' ? files_system_->FileExists(path) : files_system_->DirectoryExists(path);
    if (now != answer) return false;
  }
  for (const auto& [key, recorded] : notes.Lists.Entries()) {
    // Split advances rest, so the kind has to be taken off before the folder.
    std::u16string_view rest = key;
    std::u16string_view kind = Split(rest);
    std::vector<std::u16string> names;
    try {
      if (kind == u"f") {
        names = files_system_->ListFiles(std::u16string(Split(rest)));
      } else {
        // Saving puts the cache folder inside the project, so counting it could make a listing
        // differ merely because of Save.
        names = RecordingFileSystem::WithoutCacheFolder(
            files_system_->ListDirectories(std::u16string(Split(rest))));
      }
    } catch (const std::exception&) {
      // A listing that fails counts as an empty one.
      names.clear();
    }
    if (RecordingFileSystem::ListHash(std::move(names)) != recorded) return false;
  }
  // Only whether each word occurs matters here, so a scanned file may change elsewhere without
  // costing the entry its reuse.
  for (const auto& [path, words] : notes.Scans.Entries()) {
    const auto& text = Text(path);
    for (const auto& [word, found] : words.Entries()) {
      if (Occurs(text, word) != found) return false;
    }
  }
  return true;
}

std::vector<Diagnostic> CheckCache::Check(const std::u16string& path, std::u16string_view text,
                                          const std::optional<std::u16string>& settings_hash,
                                          const Analysis& analyse) {
  std::u16string full = Core::ProjectConfig::FullPath(path);
  std::u16string hash = SourceFingerprint::Hash(text);
  auto it = files_.find(full);
  // The cheap comparisons come first; Unchanged may read many files and runs only when text and
  // settings already match.
  if (it != files_.end() && it->second.SourceHash == hash &&
      it->second.SettingsHash == settings_hash && Unchanged(it->second.Notes)) {
    ++reused_;
    return it->second.Diagnostics;
  }
  // The analysis must do all its file access through this object. Whatever it read another way
  // would be missing from the notes, and a change there would go unnoticed.
  RecordingFileSystem recording(files_system_);
  std::vector<Diagnostic> diagnostics = analyse(recording);
  // The entry takes a copy of the diagnostics because they are also returned. If the analysis
  // throws, this point isn't reached and the former entry stays.
  Entry entry{std::move(hash), settings_hash, std::move(recording.Notes()), diagnostics};
  files_.insert_or_assign(full, std::move(entry));
  // Makes the next Save write the file.
  saved_ = false;
  return diagnostics;
}

// Ends with an empty cache when the file is missing, unreadable, malformed or from another version
// or build; the checks then simply run anew.
CheckCache CheckCache::Load(const std::u16string& project_folder, const Core::IFileSystem* files) {
  CheckCache cache(files);
  std::u16string path = PathFor(project_folder);
  try {
    if (!cache.files_system_->FileExists(path)) return cache;
    std::u16string text = cache.files_system_->ReadText(path);
    JsonDocument document;
    document.Parse(text.c_str());
    if (document.HasParseError() || !document.IsObject()) return cache;
    const JsonValue& version = Member(document, u"version");
    if (!version.IsNumber() || version.GetDouble() != 1) return cache;
    // Another build may find other diagnostics in the same text, so its entries aren't reused.
    if (TextOf(Member(document, u"build")) != CurrentBuild()) return cache;
    const JsonValue& entries = Member(document, u"files");
    if (!entries.IsObject()) return cache;
    for (const auto& m : entries.GetObject()) {
      if (!m.value.IsObject()) continue;
      cache.files_.insert_or_assign(TextOf(m.name), ReadEntry(m.value));
    }
    // Set only once every entry has been read, since from here on Save may skip writing.
    cache.saved_ = true;
  } catch (const BadCache&) {
    // Entries read before the bad one go as well, so a cache is never half loaded.
    cache.files_.clear();
    cache.saved_ = false;
  } catch (const std::exception&) {
    cache.files_.clear();
    cache.saved_ = false;
  }
  return cache;
}

std::string CheckCache::Serialise() const {
  std::string out;
  JsonWriter json(out, false);
  json.StartObject();
  json.Key(u"version");
  json.Number(1);
  json.Key(u"build");
  json.String(CurrentBuild());
  json.Key(u"files");
  json.StartObject();
  for (const auto& [path, entry] : files_) {
    json.Key(path);
    WriteEntry(json, entry);
  }
  json.EndObject();
  json.EndObject();
  // The text is complete only after the flush, so it must come before the return.
  json.Flush();
  return out;
}

void CheckCache::Save(const std::u16string& project_folder) const {
  std::u16string path = PathFor(project_folder);
  // Nothing new to write, unless the file has been deleted since. Save doesn't set the flag
  // itself, so after a change each further Save writes again.
  if (saved_ && files_system_->FileExists(path)) return;
  std::u16string folder = path.substr(0, path.find_last_of(u'/'));
  try {
    std::u16string ignore = folder + u"/.gitignore";
    // An existing ignore file is left alone, with whatever a user has put in it.
    if (!files_system_->FileExists(ignore)) files_system_->WriteText(ignore, kGitIgnore);
    // Written aside and moved over, so a reader never sees half a file.
    std::u16string temporary = path + u".tmp";
    // Serialise gives UTF-8 while WriteText takes UTF-16, hence the decoding.
    files_system_->WriteText(temporary, Syntax::Utf8::Decode(Serialise()));
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(Syntax::Utf8::Encode(temporary)),
                            std::filesystem::path(Syntax::Utf8::Encode(path)), error);
  } catch (const std::exception&) {
    // A cache that can't be written only costs the next run its reuse.
  }
}

}  // namespace Wendril::Check
