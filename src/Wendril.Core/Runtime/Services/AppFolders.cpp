/*
 * Works out where an app keeps its config, data, cache, state and logs, as text only: no folder is
 * created here. The longer Folder takes platform, environment and home as arguments, so it can be
 * run for any platform, and the shorter one fills them in from the process. Both clean the name
 * and check the kind before choosing a path. ProjectDataPath separately places a project's data
 * files, and TestHostScope sets a host for the current thread.
 */
#include "Wendril.Core/Runtime/Services/AppFolders.h"

#include <filesystem>

#include <unicode/uchar.h>

#include "Wendril.Core/Runtime/Services/ProcessEnvironment.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core::AppFolders {
namespace {

// The result is a view into `text`, so it must not outlive it.
std::u16string_view Trim(std::u16string_view text, std::u16string_view also = u"") {
  auto drop = [&](char16_t c) { return u_isUWhiteSpace(c) || also.find(c) != also.npos; };
  while (!text.empty() && drop(text.front())) text.remove_prefix(1);
  while (!text.empty() && drop(text.back())) text.remove_suffix(1);
  return text;
}

// The same set applies on every platform, so a name is cleaned alike everywhere. Control
// characters count too.
bool IsRefused(char16_t c) {
  return std::u16string_view(u"/\\:*?\"<>|").find(c) != std::u16string_view::npos || c < 0x20 ||
         c == 0x7f || (c >= 0x80 && c < 0xa0);
}

// Adds the separator only where it is missing, so "/a/" and "b" give "/a/b"; an empty first part
// gives the second alone.
std::u16string Join(std::u16string_view a, std::u16string_view b, char16_t separator) {
  std::u16string out(a);
  if (!out.empty() && out.back() != separator) out += separator;
  out += b;
  return out;
}

// Lower case, words joined by "-".
std::u16string Slug(std::u16string_view name) {
  // A space is only remembered until the next other character, so "My  Notes" becomes "my-notes",
  // and spaces at either end add no "-".
  std::u16string out;
  bool space = false;
  for (char16_t c : Syntax::TextCase::ToLowerInvariant(name)) {
    if (c == u' ') {
      space = true;
      continue;
    }
    if (space && !out.empty()) out += u'-';
    space = false;
    out += c;
  }
  return out;
}

// Works on the text alone: "." and ".." are folded without looking at the disk or following links.
std::u16string Normal(std::u16string_view path) {
  return Syntax::Utf8::Decode(
      std::filesystem::path(Syntax::Utf8::Encode(path)).lexically_normal().string());
}

}  // namespace

std::u16string_view CurrentPlatform() {
#if defined(_WIN32)
  return u"windows";
#elif defined(__APPLE__)
  return u"macos";
#else
  return u"linux";
#endif
}

// Gives a name that works as a single folder. Refused characters are replaced before dots and
// spaces are stripped from the ends, so "../x" becomes "..-x" and then "-x", while ".." ends up
// empty and throws.
std::u16string CleanName(std::optional<std::u16string_view> app) {
  std::u16string name(Trim(app.value_or(u"")));
  for (char16_t& c : name) {
    if (IsRefused(c)) c = u'-';
  }
  std::u16string_view cleaned = name;
  while (!cleaned.empty() && (cleaned.front() == u'.' || cleaned.front() == u' ')) {
    cleaned.remove_prefix(1);
  }
  while (!cleaned.empty() && (cleaned.back() == u'.' || cleaned.back() == u' ')) {
    cleaned.remove_suffix(1);
  }
  if (cleaned.empty()) {
    throw WendrilException(u"'" + std::u16string(app.value_or(u"")) +
                               u"' can't be used as an app name for its folders. Give a name "
                               u"such as 'Notes', or set app.name in wendril.json.",
                           u"Argument");
  }
  return std::u16string(cleaned);
}

// A missing kind means data. Case and outer spaces are ignored, so " Logs" gives "logs".
std::u16string CheckKind(std::optional<std::u16string_view> kind) {
  std::u16string lower = Syntax::TextCase::ToLowerAscii(Trim(kind.value_or(u"data")));
  for (const char16_t* known : {u"config", u"data", u"cache", u"state", u"logs"}) {
    if (lower == known) return lower;
  }
  throw WendrilException(u"'" + std::u16string(kind.value_or(u"data")) +
                             u"' isn't a kind of app folder. Use one of: config, data, cache, "
                             u"state, logs.",
                         u"Argument");
}

// Gives none for a missing, blank or relative value, so callers treat it as unset. "C:\x" counts
// as absolute but "C:x" doesn't, and the test is the same on every platform.
std::optional<std::u16string> Absolute(std::optional<std::u16string_view> value) {
  if (!value) return std::nullopt;
  std::u16string_view text = Trim(*value);
  if (text.empty()) return std::nullopt;
  bool rooted = text.front() == u'/' || text.front() == u'\\' ||
                (text.size() > 2 && text[1] == u':' && (text[2] == u'\\' || text[2] == u'/'));
  if (!rooted) return std::nullopt;
  return std::u16string(*value);
}

std::u16string Folder(std::optional<std::u16string_view> app,
                      std::optional<std::u16string_view> kind_in, std::u16string_view platform,
                      const Environment& environment, std::u16string_view home) {
  std::u16string name = CleanName(app);
  std::u16string kind = CheckKind(kind_in);
  char16_t separator = platform == u"windows" ? u'\\' : u'/';
  auto variable = [&](std::u16string_view variable_name) {
    // The environment may be an empty function, in which case no variable is set.
    std::optional<std::u16string> value = environment ? environment(variable_name) : std::nullopt;
    return value ? Absolute(*value) : std::nullopt;
  };
  auto join = [&](std::u16string_view a, std::u16string_view b) { return Join(a, b, separator); };
  // Comes before the platform rules and overrides them all. The name isn't turned into a slug
  // here: "/srv", "My Notes" and logs give "/srv/My Notes/logs".
  if (auto root = variable(u"WENDRIL_STORAGE_ROOT")) return join(join(*root, name), kind);
  auto or_home = [&](std::u16string_view variable_name, std::u16string_view fallback) {
    auto value = variable(variable_name);
    return value ? *value : join(home, fallback);
  };
  // Config, data and state share one folder here, so files of these kinds must not have clashing
  // names.
  if (platform == u"macos") {
    std::u16string support = join(home, u"Library/Application Support");
    if (kind == u"cache") return join(join(home, u"Library/Caches"), name);
    if (kind == u"logs") return join(join(home, u"Library/Logs"), name);
    return join(support, name);
  }
  if (platform == u"windows") {
    if (kind == u"config") return join(or_home(u"APPDATA", u"AppData\\Roaming"), name);
    std::u16string local = join(or_home(u"LOCALAPPDATA", u"AppData\\Local"), name);
    if (kind == u"cache") return join(local, u"Cache");
    if (kind == u"state") return join(local, u"State");
    if (kind == u"logs") return join(local, u"Logs");
    // Data gets the parent of the Cache, State and Logs folders.
    return local;
  }
  // Serves every platform name other than the two above. Config for "My Notes" without
  // XDG_CONFIG_HOME is ".config/my-notes" under home.
  std::u16string slug = Slug(name);
  if (kind == u"config") return join(or_home(u"XDG_CONFIG_HOME", u".config"), slug);
  if (kind == u"data") return join(or_home(u"XDG_DATA_HOME", u".local/share"), slug);
  if (kind == u"cache") return join(or_home(u"XDG_CACHE_HOME", u".cache"), slug);
  std::u16string state = join(or_home(u"XDG_STATE_HOME", u".local/state"), slug);
  // Logs go in a folder inside the state one.
  return kind == u"logs" ? join(state, u"logs") : state;
}

std::u16string Folder(std::optional<std::u16string_view> app,
                      std::optional<std::u16string_view> kind) {
  std::u16string home = ProcessEnvironment::Get(u"HOME").value_or(u"/");
  return Folder(app, kind, CurrentPlatform(), ProcessEnvironment::Get, home);
}

// Prefers the project's name, then the script's file name up to its first dot: "/x/notes.app.txt"
// gives "notes", and ".hidden" stays whole. The result isn't cleaned here; Folder does that.
std::u16string AppNameFor(std::optional<std::u16string_view> project_name,
                          std::optional<std::u16string_view> script_path) {
  if (project_name && !Trim(*project_name).empty()) return std::u16string(Trim(*project_name));
  if (!script_path) return u"wendril";
  std::u16string_view path = *script_path;
  std::size_t slash = path.find_last_of(u"/\\");
  std::u16string_view file = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = file.find(u'.');
  if (dot == std::u16string_view::npos || dot == 0) return std::u16string(file);
  return std::u16string(file.substr(0, dot));
}

std::u16string ProjectDataPath(std::u16string_view project_directory, std::u16string_view path,
                               const Environment& environment) {
  // An absolute path is used before the root variable is even read.
  if (!path.empty() && path.front() == u'/') return Normal(path);
  std::optional<std::u16string> root =
      environment ? environment(u"WENDRIL_PROJECT_DATA_ROOT") : std::nullopt;
  if (root && !root->empty()) {
    if (root->front() != u'/') {
      throw WendrilException(u"WENDRIL_PROJECT_DATA_ROOT needs an absolute folder path.",
                             u"Config");
    }
    // Both sides are normalized before comparing, so "a/../b" is accepted under the root, while
    // "../x" on "/data" becomes "/x", is seen as "../x" and throws.
    std::u16string full = Normal(Join(*root, path, u'/'));
    std::u16string base = Normal(*root);
    std::filesystem::path relative =
        std::filesystem::path(Syntax::Utf8::Encode(full))
            .lexically_relative(std::filesystem::path(Syntax::Utf8::Encode(base)));
    std::string text = relative.string();
    // Looks for ".." alone or "../" at the start, so a folder whose name merely begins with two
    // dots is still allowed.
    if (text == ".." || text.rfind("../", 0) == 0 || relative.is_absolute() || text.empty()) {
      throw WendrilException(u"The project data path '" + std::u16string(path) +
                                 u"' leaves WENDRIL_PROJECT_DATA_ROOT.",
                             u"Config");
    }
    return full;
  }
  return Normal(Join(project_directory, path, u'/'));
}

namespace {
// Each thread has its own pointer, so a host set on one thread isn't seen on another.
thread_local WendrilHost* test_host = nullptr;
}  // namespace

WendrilHost* TestHost() { return test_host; }

// Saves the old host before replacing it, which lets scopes nest. They must end in reverse order
// on the thread that made them, or the wrong host is put back.
TestHostScope::TestHostScope(WendrilHost* host) : previous_(test_host) { test_host = host; }

TestHostScope::~TestHostScope() { test_host = previous_; }

}  // namespace Wendril::Core::AppFolders
