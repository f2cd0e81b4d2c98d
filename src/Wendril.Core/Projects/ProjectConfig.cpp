/*
 * Finds, parses and assembles the configuration of a project. Find walks up from a path to the
 * nearest wendril.json; Load reads a file and hands its text to Parse, which builds the JSON
 * document, applies the standards and lets ReadTopLevel pass each root key to its reader. The
 * readers fill one shared ProjectConfig: mistakes that can be passed over go to its Warnings or
 * Errors, others throw ProjectConfigException, and Parse puts the file path in front. Default
 * applies the standards without a file. The accessors derive names and folders from the filled
 * object.
 */
#include "Wendril.Core/Projects/ProjectConfig.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
#include <rapidjson/writer.h>

#include "Wendril.Core/Host/HostServices.h"
#include "Wendril.Core/Host/IFileSystem.h"
#include "Wendril.Core/Projects/ProjectJson.h"
#include "Wendril.Core/Projects/ProjectServices.h"
#include "Wendril.Core/Projects/SettingsSections.h"
#include "Wendril.Core/Projects/Standards.h"
#include "Wendril.Syntax/Text/CharClass.h"

namespace Wendril::Core {

namespace fs = std::filesystem;
using ProjectText::FromUtf8;
using ProjectText::ToUtf8;

namespace {

// The nesting limit of the JSON reader: deeper documents are refused rather
// than risking the stack on hostile input.
constexpr int kMaxDepth = 64;

// A UTF-16 input stream over text that may hold NUL characters.
struct TextStream {
  using Ch = char16_t;
  // The pointers bound the text, because a string_view need not end in NUL. begin stays put so
  // that Tell can give the offset used for error positions.
  const Ch* begin;
  const Ch* at;
  const Ch* end;
  // Peek and Take give 0 at the end, which RapidJSON takes as the end of input.
  Ch Peek() const { return at < end ? *at : 0; }
  Ch Take() { return at < end ? *at++ : 0; }
  size_t Tell() const { return static_cast<size_t>(at - begin); }
  // RapidJSON's stream interface asks for these writing members, but only in-situ parsing uses
  // them, so they do nothing here.
  Ch* PutBegin() { return nullptr; }
  void Put(Ch) {}
  void Flush() {}
  size_t PutEnd(Ch*) { return 0; }
};

// Forwards the reader's events to the document and stops past the limit.
struct DepthLimit {
  using Ch = char16_t;
  JsonDoc& doc;
  int depth = 0;
  bool too_deep = false;
  bool Null() { return doc.Null(); }
  bool Bool(bool b) { return doc.Bool(b); }
  bool Int(int i) { return doc.Int(i); }
  bool Uint(unsigned u) { return doc.Uint(u); }
  bool Int64(int64_t i) { return doc.Int64(i); }
  bool Uint64(uint64_t u) { return doc.Uint64(u); }
  bool Double(double d) { return doc.Double(d); }
  bool RawNumber(const Ch* s, rapidjson::SizeType n, bool copy) {
    return doc.RawNumber(s, n, copy);
  }
  bool String(const Ch* s, rapidjson::SizeType n, bool copy) { return doc.String(s, n, copy); }
  bool Key(const Ch* s, rapidjson::SizeType n, bool copy) { return doc.Key(s, n, copy); }
  // Counts objects and arrays together. The 64th level passes; the 65th returns false, which makes
  // the reader stop with a termination error. too_deep lets ParseJson tell that case from a syntax
  // error.
  bool Enter() {
    if (++depth > kMaxDepth) {
      too_deep = true;
      return false;
    }
    return true;
  }
  bool StartObject() { return Enter() && doc.StartObject(); }
  // Leaving a level lowers the count again, so it measures nesting and not the number of
  // containers: [[],[]] never goes above 2.
  bool EndObject(rapidjson::SizeType n) {
    --depth;
    return doc.EndObject(n);
  }
  bool StartArray() { return Enter() && doc.StartArray(); }
  bool EndArray(rapidjson::SizeType n) {
    --depth;
    return doc.EndArray(n);
  }
};

std::u16string Quote(std::u16string_view text) { return u"'" + std::u16string(text) + u"'"; }

// Settings hold paths as UTF-16 while the platform's paths are bytes, taken here as UTF-8.
// Conversions go through this pair so both directions agree.
fs::path ToPath(std::u16string_view text) { return fs::path(ToUtf8(text)); }
std::u16string FromPath(const fs::path& path) { return FromUtf8(path.string()); }

std::u16string FolderOf(std::u16string_view full_path) {
  fs::path parent = ToPath(full_path).parent_path();
  return FromPath(parent);
}

// Declared ahead because Parse calls it. The definition is in the later unnamed namespace, which
// within one source file is the same namespace.
void ReadTopLevel(const JsonValue& root, ProjectConfig& config);

}  // namespace

// Writes the value as compact JSON, so a string comes back with its quotes and escapes.
std::u16string JsonToText(const JsonValue& v) {
  rapidjson::GenericStringBuffer<rapidjson::UTF16<char16_t>> buffer;
  rapidjson::Writer<rapidjson::GenericStringBuffer<rapidjson::UTF16<char16_t>>,
                    rapidjson::UTF16<char16_t>, rapidjson::UTF16<char16_t>>
      writer(buffer);
  v.Accept(writer);
  // GetSize counts bytes, not characters: true takes 8 bytes and gives a text of length 4.
  return std::u16string(buffer.GetString(), buffer.GetSize() / sizeof(char16_t));
}

// Makes a path absolute and resolves "." and ".." by text alone, without following symbolic links;
// an empty path means the working directory. Trailing slashes are removed so that parent_path
// really goes up one folder: "/srv/app/../site/" becomes "/srv/site". The root "/" keeps its
// slash.
std::u16string ProjectConfig::FullPath(std::u16string_view path) {
  fs::path p = path.empty() ? fs::current_path() : fs::absolute(ToPath(path));
  p = p.lexically_normal();
  std::string text = p.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return FromUtf8(text);
}

// The nearest wendril.json decides. One that belongs to another user ends the search with none
// instead of passing on to the folders above, and only then is skipped written, if the caller gave
// one. An empty path or one with a NUL character, which no platform path can hold, finds nothing.
std::optional<std::u16string> ProjectConfig::Find(std::u16string_view path,
                                                  std::u16string* skipped) {
  if (path.empty() || path.find(u'\0') != std::u16string_view::npos) return std::nullopt;
  try {
    const IFileSystem& files = HostServices::Files();
    fs::path folder = ToPath(FullPath(path));
    // A path that is not an existing folder is taken as a file, and the search starts in the
    // folder that holds it.
    if (!files.DirectoryExists(FromPath(folder))) folder = folder.parent_path();
    const auto me = static_cast<uint32_t>(geteuid());
    while (!folder.empty()) {
      std::u16string candidate = FromPath(folder / "wendril.json");
      if (std::optional<uint32_t> owner = files.FileOwner(candidate)) {
        // A project file in a shared folder (say /tmp) must not configure
        // another user's run, so only our own files and root's count.
        if (*owner != me && *owner != 0) {
          if (skipped) {
            *skipped = candidate +
                       u": skipped, because the file belongs to another user; only a "
                       u"wendril.json of your own, or of root, configures a project.";
          }
          return std::nullopt;
        }
        return candidate;
      }
      // The parent of "/" is "/" itself, so without this test the loop would never end.
      fs::path parent = folder.parent_path();
      if (parent == folder) break;
      folder = parent;
    }
  } catch (const std::exception&) {
    // Path and file system errors count as no project found, so callers need not handle them.
    return std::nullopt;
  }
  return std::nullopt;
}

std::shared_ptr<const JsonDocument> ProjectConfig::ParseJson(std::u16string_view text,
                                                             std::u16string_view path) {
  // A leading byte order mark is not JSON and would fail the parse. Error offsets count from the
  // text after it.
  if (!text.empty() && text[0] == u'\uFEFF') text.remove_prefix(1);
  auto document = std::make_shared<JsonDocument>();
  TextStream stream{text.data(), text.data(), text.data() + text.size()};
  rapidjson::GenericReader<rapidjson::UTF16<char16_t>, rapidjson::UTF16<char16_t>> reader;
  bool too_deep = false;
  // Populate takes over the parsed value only when the generator returns true. The reader and
  // too_deep live outside the lambda because the error handling below still needs them.
  auto generator = [&](JsonDoc& doc) {
    DepthLimit limit{doc};
    // Comments and trailing commas are accepted in addition to standard JSON.
    constexpr unsigned kFlags = rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag;
    bool ok = !reader.Parse<kFlags>(stream, limit).IsError();
    too_deep = limit.too_deep;
    return ok;
  };
  document->Doc.Populate(generator);
  if (reader.HasParseError()) {
    size_t offset = reader.GetErrorOffset();
    if (offset > text.size()) offset = text.size();
    size_t line = 1;
    for (size_t i = 0; i < offset; ++i) {
      if (text[i] == u'\n') ++line;
    }
    std::u16string description =
        too_deep ? u"The JSON is nested deeper than 64 levels."
                 : FromUtf8(rapidjson::GetParseError_En(reader.GetParseErrorCode()));
    throw ProjectConfigException(std::u16string(path) + u" (line " +
                                 FromUtf8(std::to_string(line)) + u"): not valid JSON. " +
                                 FirstSentence(description));
  }
  return document;
}

// Empty callables stand for the disk, so a caller can supply other file access. document has to
// stay alive while root is in use, as root refers into it. ParseJson runs outside the try block
// because its messages already begin with the path.
ProjectConfig ProjectConfig::Parse(std::u16string_view text, std::u16string_view path,
                                   const FileExists& file_exists, const ReadText& read_text) {
  ProjectConfig config;
  std::u16string full = FullPath(path);
  config.Path = full;
  config.Root = FolderOf(full);
  std::shared_ptr<const JsonDocument> document = ParseJson(text, full);
  const JsonValue& root = document->Doc;
  try {
    if (!root.IsObject()) {
      throw ProjectConfigException(full +
                                   u": should hold an object, e.g. { \"name\": \"my-site\" }.");
    }
    // The standards are read ahead of the other keys, because ApplyStandards needs the list before
    // ReadTopLevel runs.
    if (const JsonValue* standard = LastMember(root, u"standard")) {
      if (auto list = StandardList(JsonElement{*standard}, u"standard", config)) {
        config.Standards = *list;
      }
    }
    std::vector<std::u16string> chain;
    // Standards go in before the project's own keys, so that a value the file sets is assigned
    // last and wins.
    ApplyStandards(config, config.Standards, config.Root, chain,
                   file_exists ? file_exists : FileExists(DiskFileExists),
                   read_text ? read_text : ReadText(DiskReadText));
    config.SourceLabel = u"wendril.json";
    ReadTopLevel(root, config);
  } catch (const ProjectConfigException& e) {
    // Keeps the path from appearing twice. A message such as "libraries must be an object" lacks
    // it and gets it in front.
    if (e.Message().starts_with(full)) throw;
    throw ProjectConfigException(full + u": " + e.Message());
  }
  return config;
}

ProjectConfig ProjectConfig::Load(std::u16string_view path) {
  std::u16string full = FullPath(path);
  return Parse(DiskReadText(full), full);
}

// Path stays unset, which is how ConfigOptions tells a configuration without a project file.
// Without a folder the root is the working directory.
ProjectConfig ProjectConfig::Default(std::optional<std::u16string_view> folder) {
  ProjectConfig config;
  config.Root = FullPath(folder ? *folder : std::u16string_view());
  std::vector<std::u16string> chain;
  ApplyStandards(config, config.Standards, config.Root, chain, DiskFileExists, DiskReadText);
  config.SourceLabel = u"wendril.json";
  return config;
}

// Built on the first call and shared from then on, so Root holds the working directory of that
// moment.
const ProjectConfig& ProjectConfig::Recommended() {
  static const ProjectConfig recommended = Default();
  return recommended;
}

// The Disk functions go through HostServices, so the host supplies the file system. This one and
// DiskReadText are the defaults in Parse.
bool ProjectConfig::DiskFileExists(const std::u16string& path) {
  return HostServices::Files().FileExists(path);
}

bool ProjectConfig::DiskFolderExists(const std::u16string& path) {
  return HostServices::Files().DirectoryExists(path);
}

std::u16string ProjectConfig::DiskReadText(const std::u16string& path) {
  return HostServices::Files().ReadText(path);
}

std::vector<std::u16string> ProjectConfig::DiskListFiles(const std::u16string& folder) {
  return HostServices::Files().ListFiles(folder);
}

std::vector<std::u16string> ProjectConfig::DiskListFolders(const std::u16string& folder) {
  return HostServices::Files().ListDirectories(folder);
}

// -- Generic readers ----------------------------------------------------------

bool ProjectConfig::Object(const JsonElement& element, std::u16string_view name,
                           ProjectConfig& config) {
  // A wrong type is a warning here, not an exception, so the remaining settings are still read.
  if (element.V.IsObject()) return true;
  config.Warnings.push_back(std::u16string(name) + u" should be an object { \u2026 }.");
  return false;
}

// None means the type was wrong and a warning was added; an empty string is a valid result.
std::optional<std::u16string> ProjectConfig::String(const JsonElement& element,
                                                    std::u16string_view name,
                                                    ProjectConfig& config) {
  if (element.V.IsString()) return std::u16string(JsonText(element.V));
  config.Warnings.push_back(std::u16string(name) + u" should be a string.");
  return std::nullopt;
}

// One item that isn't a string rejects the whole list, while blank strings are dropped without a
// word: ["a", " "] gives one item, ["a", 1] gives none and a warning. An empty array gives an
// empty list, which callers can tell from none and which therefore replaces an earlier value.
std::optional<std::vector<std::u16string>> ProjectConfig::Strings(const JsonElement& element,
                                                                  std::u16string_view name,
                                                                  std::u16string_view example,
                                                                  std::u16string_view noun,
                                                                  ProjectConfig& config) {
  bool ok = element.V.IsArray();
  std::vector<std::u16string> items;
  if (ok) {
    for (const JsonValue& item : element.V.GetArray()) {
      if (!item.IsString()) {
        ok = false;
        break;
      }
      std::u16string_view text = JsonText(item);
      if (!ProjectText::IsBlank(text)) items.emplace_back(text);
    }
  }
  if (ok) return items;
  config.Warnings.push_back(std::u16string(name) + u" should be a list of " + std::u16string(noun) +
                            u", e.g. " + std::u16string(example) + u".");
  return std::nullopt;
}

// Cuts after the first full stop that a space follows and keeps the stop. The stop in "0.51" does
// not count, and text without such a place is returned whole.
std::u16string ProjectConfig::FirstSentence(std::u16string_view text) {
  size_t at = text.find(u". ");
  if (at == std::u16string_view::npos) return std::u16string(text);
  return std::u16string(text.substr(0, at + 1));
}

void ProjectConfig::RefuseRetired(std::u16string_view key) {
  if (auto successor = SettingsSections::Successor(key)) {
    throw ProjectConfigException(Quote(key) + u" was renamed to " + Quote(*successor) +
                                 u". Settings in wendril.json are written in snake_case.");
  }
}

// -- Accessors ------------------------------------------------------------------

std::u16string ProjectConfig::AppName() const {
  // Tries the app name, the project name and then the last folder of Root: "/srv/my-site" gives
  // "my-site". With "/" nothing is left after the slashes are removed, and the fixed name is used.
  if (App.Name) return *App.Name;
  if (Name) return *Name;
  std::u16string root = Root;
  while (!root.empty() && (root.back() == u'\\' || root.back() == u'/')) root.pop_back();
  size_t slash = root.find_last_of(u"/\\");
  std::u16string last = slash == std::u16string::npos ? root : root.substr(slash + 1);
  if (!last.empty()) return last;
  return u"wendril";
}

ConfigOptions ProjectConfig::ConfigOptions(const std::optional<std::u16string>& environment) const {
  // The Core:: is needed, because inside this class the plain name means the method and not the
  // type.
  Core::ConfigOptions options;
  // The argument wins over WENDRIL_ENV. With neither, the option keeps its default.
  if (environment) {
    options.Environment = environment;
  } else if (const char* env = std::getenv("WENDRIL_ENV")) {
    options.Environment = FromUtf8(env);
  }
  // Set only when a project file was read; otherwise the default root of the options stands.
  if (Path) options.Root = Root;
  if (App.UserConfig)
    options.UserConfigFolder = ProjectServices::Current().AppFolder(AppName(), u"config");
  return options;
}

// An empty setting means the project root itself. With Root "/srv/site" and "www" the result is
// "/srv/site/www"; an absolute setting replaces Root, as the path operator does.
std::u16string ProjectConfig::SiteRoot() const {
  return FullPath(FromPath(ToPath(Root) / ToPath(Serve.Root.empty() ? u"." : Serve.Root)));
}

// None means no public folder is set, which differs from one set to the project root.
std::optional<std::u16string> ProjectConfig::PublicRoot() const {
  if (!Serve.Public) return std::nullopt;
  return FullPath(FromPath(ToPath(Root) / ToPath(*Serve.Public)));
}

// -- The top level --------------------------------------------------------------

namespace {

// Each step moves at forward, and the text matches only if at ends up behind the last character.
// "v0.51" passes, "1." fails for want of digits after the dot.
bool MatchesVersionPin(std::u16string_view text) {
  // ^v?\d+(\.\d+){0,2}(-[0-9A-Za-z.-]+)?$
  size_t at = 0;
  auto digits = [&]() {
    size_t start = at;
    while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') ++at;
    return at > start;
  };
  if (at < text.size() && text[at] == u'v') ++at;
  if (!digits()) return false;
  for (int parts = 0; parts < 2 && at < text.size() && text[at] == u'.'; ++parts) {
    ++at;
    if (!digits()) return false;
  }
  if (at < text.size() && text[at] == u'-') {
    ++at;
    size_t start = at;
    while (at < text.size() &&
           (Syntax::CharClass::IsAsciiLetter(text[at]) ||
            Syntax::CharClass::IsAsciiDigit(text[at]) || text[at] == u'.' || text[at] == u'-')) {
      ++at;
    }
    if (at == start) return false;
  }
  return at == text.size();
}

// If the list is malformed, config.Packages keeps what it held, and the check below covers those
// names.
void ReadPackages(const JsonValue& value, ProjectConfig& config) {
  if (auto list = ProjectConfig::Strings(JsonElement{value}, u"packages", u"[\"Wendril.IO\"]",
                                         u"package names", config)) {
    config.Packages = *list;
  }
  const ProjectServices& services = ProjectServices::Current();
  const std::vector<std::u16string>* names = services.PackageNames();
  // Without a list of package names there is nothing to check against, so the names stand as
  // written.
  if (!names) return;
  std::vector<std::u16string> known;
  for (const std::u16string& name : *names) {
    if (name != u"Wendril.Core") known.push_back(name);
  }
  for (const std::u16string& name : config.Packages) {
    if (services.IsKnownPackage(name)) continue;
    std::u16string text = u"packages: there is no package '" + name + u"'. Packages: " +
                          ProjectText::Join(known, u", ") + u".";
    // An unknown package is recorded both as a warning and as an error, with the same text.
    config.Warnings.push_back(text);
    config.Errors.push_back(text);
  }
}

// Visits the members in file order. Parse has checked that root is an object, which the member
// loop relies on.
void ReadTopLevel(const JsonValue& root, ProjectConfig& config) {
  JsonElement whole{root};
  for (auto it = root.MemberBegin(); it != root.MemberEnd(); ++it) {
    std::u16string_view key = JsonText(it->name);
    const JsonValue& value = it->value;
    JsonElement element{value};
    // $schema is for editors, and Parse has dealt with standard before this loop.
    if (key == u"$schema" || key == u"standard") {
      continue;
    }
    if (key == u"name") {
      config.Name = ProjectConfig::String(element, u"name", config);
    } else if (key == u"wendril") {
      if (!value.IsString()) {
        config.Warnings.emplace_back(u"wendril should be a string.");
      } else {
        std::u16string trimmed = ProjectText::Trim(JsonText(value));
        // The trimmed text is stored if it matches; otherwise Release keeps its earlier value and
        // the warning quotes the text as written.
        if (MatchesVersionPin(trimmed)) {
          config.Release = trimmed;
        } else {
          config.Warnings.push_back(u"wendril: '" + std::u16string(JsonText(value)) +
                                    u"' isn't a Wendril version. Use a release such as "
                                    u"\"0.51.0\", or \"0.51\" for the newest 0.51.x.");
        }
      }
    } else if (key == u"jit") {
      config.Jit = ProjectConfig::Bool(element, u"jit", config);
    } else if (key == u"strict") {
      // Strict changes only when the reader returns a value; otherwise the earlier setting stays.
      if (auto strict = ProjectConfig::Bool(element, u"strict", config)) config.Strict = *strict;
    } else if (key == u"timezone") {
      if (!value.IsString()) {
        config.Warnings.emplace_back(u"timezone should be a string.");
      } else if (auto zone = ProjectConfig::FindZone(JsonText(value))) {
        // Name and zone are set together, so they agree. An unknown zone is an error and changes
        // neither, while a value of the wrong type is only a warning.
        config.TimeZoneName = ProjectText::Trim(JsonText(value));
        config.TimeZone = *zone;
      } else {
        config.Errors.push_back(u"timezone: there is no time zone called '" +
                                std::u16string(JsonText(value)) +
                                u"' on this computer. Use a name such as Europe/London, "
                                u"America/New_York or UTC.");
      }
    } else if (key == u"packages") {
      ReadPackages(value, config);
    } else if (key == u"extensions") {
      if (auto list = ProjectConfig::Strings(element, u"extensions", u"[\"drafts/**\"]", u"paths",
                                             config)) {
        config.Extensions = *list;
      }
    } else if (key == u"natives") {
      if (auto list =
              ProjectConfig::Strings(element, u"natives", u"[\"drafts/**\"]", u"paths", config)) {
        config.Natives = *list;
      }
    } else if (key == u"libraries") {
      // Gets the whole root, not this value, because ReadAll looks for the section itself in order
      // to refuse a repeated one.
      config.Libraries = LibraryDependency::ReadAll(whole);
    } else if (key == u"library") {
      // A string names a package folder, and anything else goes to Read, which throws unless it is
      // a valid manifest object.
      config.LibraryFolder = LibraryManifest::ReferencedFolder(whole);
      if (!config.LibraryFolder) config.Library = LibraryManifest::Read(whole);
    } else if (key == u"types") {
      ProjectConfig::ReadTypes(element, config);
    } else if (key == u"paths") {
      ProjectConfig::ReadPaths(element, config);
    } else if (key == u"app") {
      ProjectConfig::ReadApp(element, config);
    } else if (key == u"make") {
      ProjectConfig::ReadMake(element, config);
    } else if (key == u"agents") {
      ProjectConfig::ReadAgents(element, config);
    } else if (key == u"config") {
      ProjectConfig::ReadConfig(element, config);
    } else if (key == u"lint") {
      ProjectConfig::ReadLint(element, config);
    } else if (key == u"format") {
      ProjectConfig::ReadFormat(element, config);
    } else if (key == u"test") {
      ProjectConfig::ReadTest(element, config);
    } else if (key == u"serve") {
      ProjectConfig::ReadServe(element, config);
    } else if (key == u"http") {
      ProjectConfig::ReadHttp(element, config);
    } else if (key == u"queue") {
      ProjectConfig::ReadQueue(element, config);
    } else {
      // An unknown key only warns, so the rest of the file still takes effect.
      config.Warnings.push_back(SettingsSections::Get(u"").Unknown(key));
    }
  }
}

}  // namespace

}  // namespace Wendril::Core
