// Loading the configuration layers. Settings maps are plain maps whose keys
// the loader compares ignoring case (settings maps are small, so a key is
// found by a scan); a later layer's key lands on the earlier spelling.

#include "Wendril.Core/Runtime/Services/ConfigLoader.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include <unicode/uchar.h>

#include "Wendril.Core/Runtime/Services/DotEnv.h"
#include "Wendril.Core/Runtime/Services/ProcessEnvironment.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Syntax::TextCase::EndsWithIgnoringCase;
using Syntax::TextCase::EqualsIgnoringCase;
using Syntax::TextCase::StartsWithIgnoringCase;

bool IsSpace(char16_t c) { return u_isUWhiteSpace(c); }

std::u16string Trim(std::u16string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return std::u16string(text);
}

// None, empty and all white space count alike. When this is false, `Trim` gives at least one
// character, which the loader relies on when it calls `front()` on a trimmed root.
bool IsBlank(const std::optional<std::u16string>& text) { return !text || Trim(*text).empty(); }

// The part after the last "/", or the whole path when there is none. A path that ends in "/" gives
// an empty name.
std::u16string FileName(std::u16string_view path) {
  std::size_t slash = path.find_last_of(u'/');
  return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

// A name that starts with "/" replaces the root. Otherwise exactly one "/" is put between them if
// the root lacks it, and an empty root gives the name alone.
std::u16string Join(std::u16string_view root, std::u16string_view name) {
  if (!name.empty() && name.front() == u'/') return std::u16string(name);
  std::u16string out(root);
  if (!out.empty() && out.back() != u'/') out += u'/';
  out += name;
  return out;
}

// "/" isn't accepted, so an environment name put into a file name can't lead to another folder.
bool IsEnvironmentName(std::u16string_view name) {
  if (name.empty()) return false;
  for (char16_t c : name) {
    bool ok = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
              c == u'_' || c == u'.' || c == u'-';
    if (!ok) return false;
  }
  return true;
}

// A listed name: trimmed, trailing "?" removed, trimmed again.
std::u16string ListedName(std::u16string_view raw, bool* optional = nullptr) {
  // The second trim is for a space before the mark: "local.json ?" gives "local.json" with
  // `optional` set. A lone "?" gives an empty name, which the callers skip.
  std::u16string name = Trim(raw);
  bool question = !name.empty() && name.back() == u'?';
  while (!name.empty() && name.back() == u'?') name.pop_back();
  if (optional) *optional = question;
  return Trim(name);
}

[[noreturn]] void ConfigError(std::u16string message) {
  throw WendrilException(std::move(message), u"Config");
}

Value NewMap() { return Value::Object(MapObject::Make()); }

// The keys of one settings map by their case-folded text, so that laying a
// big map over another stays linear: built once per map, kept up to date.
class KeyIndex {
 public:
  // `emplace` keeps the first of two keys that differ only in case, so that spelling is the one
  // found and written later.
  explicit KeyIndex(const Value& map) : map_(map) {
    for (const auto& entry : map.As<MapObject>()->Walk()) {
      keys_.emplace(std::u16string(entry.Key.TextView()), entry.Key);
    }
  }
  // The item under the key equal to `key` ignoring case.
  Value Get(std::u16string_view key, bool& found) const {
    auto at = keys_.find(key);
    found = at != keys_.end();
    return found ? map_.As<MapObject>()->Get(at->second.TextView()) : Value();
  }
  // Sets `key`, on the spelling already there when there is one.
  void Set(const Value& key, Value item) {
    // With "Port" in the map, setting "port" changes the item under "Port" and adds no second key.
    auto at = keys_.find(key.TextView());
    if (at != keys_.end()) {
      map_.As<MapObject>()->Set(at->second, std::move(item));
      return;
    }
    map_.As<MapObject>()->Set(key, std::move(item));
    // Needed so that a later `Set` with another spelling finds this key.
    keys_.emplace(std::u16string(key.TextView()), key);
  }

 private:
  // Refers to the same map as the caller's value, so writes show there. A key added to the map
  // directly, not through `Set`, is unknown to this index.
  Value map_;
  std::unordered_map<std::u16string, Value, Syntax::TextCase::IgnoringCaseHash,
                     Syntax::TextCase::IgnoringCaseEqual>
      keys_;
};

// Builds a whole index for one write. Code that sets many keys in one map should keep a `KeyIndex`
// of its own, as `Merge` does.
void SetKey(const Value& map, std::u16string_view key, Value item) {
  KeyIndex(map).Set(Value::Text(key), std::move(item));
}

// An exact spelling wins even when another spelling of the key comes earlier in the map.
Value GetKey(const Value& map, std::u16string_view key, bool& found) {
  // The exact spelling is found through the map's own index; only other spellings scan.
  Value item;
  if (map.As<MapObject>()->TryGet(key, item)) {
    found = true;
    return item;
  }
  Value existing = ConfigLoader::FindKey(map, key);
  // `FindKey` returns the stored key, which is text, or null when there is none, so the type tells
  // whether one was found.
  found = existing.IsText();
  return found ? map.As<MapObject>()->Get(existing.TextView()) : Value();
}

// Only ASCII digits count, and empty text is not a number, so a path such as "list..x" finds
// nothing in a list.
bool IsDigitText(std::u16string_view text) {
  if (text.empty()) return false;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

}  // namespace

// Works on the text alone: the path needn't exist, and links aren't followed. "conf/../x/" in
// "/app" gives "/app/x", and "." gives "/app". Trailing slashes are dropped, except that the root
// "/" stays.
std::u16string ConfigHost::ResolvePath(std::u16string_view path,
                                       std::u16string_view directory) const {
  std::u16string joined = Join(directory, path);
  std::filesystem::path full =
      std::filesystem::path(Syntax::Utf8::Encode(joined)).lexically_normal();
  std::string text = full.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return Syntax::Utf8::Decode(text);
}

// The base host runs nothing, so a script layer ends the load with a `Config` error that names it.
Value ConfigHost::RunScript(const std::u16string& path, const std::u16string&,
                            const std::vector<std::pair<std::u16string, std::u16string>>&) {
  throw WendrilException(u"The configure script " + path + u" can't run: no interpreter is here.",
                         u"Config");
}

bool SystemConfigHost::Exists(const std::u16string& path) const {
  // With the error code, a path that can't be examined counts as absent instead of throwing. A
  // folder isn't a regular file, so it is absent too.
  std::error_code error;
  return std::filesystem::is_regular_file(Syntax::Utf8::Encode(path), error);
}

// Binary mode returns the bytes as stored; decoding is up to the caller.
std::string SystemConfigHost::Read(const std::u16string& path) const {
  std::ifstream in(Syntax::Utf8::Encode(path), std::ios::binary);
  if (!in) throw WendrilException(u"The file " + path + u" can't be read.", u"IO");
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::optional<std::u16string> SystemConfigHost::Variable(std::u16string_view name) const {
  return ProcessEnvironment::Get(name);
}

std::vector<std::pair<std::u16string, std::u16string>> SystemConfigHost::Variables() const {
  return ProcessEnvironment::Pairs();
}

void SystemConfigHost::Export(const std::u16string& name, const std::u16string& value) {
  ProcessEnvironment::Export(name, value);
}

namespace ConfigLoader {

// Returns the key as the map spells it, not its item, so the caller can read or write under that
// spelling. Null when `map` isn't a map or has no such key.
Value FindKey(const Value& map, std::u16string_view key) {
  if (!map.IsMap()) return Value();
  for (const auto& entry : map.As<MapObject>()->Walk()) {
    if (EqualsIgnoringCase(entry.Key.TextView(), key)) return entry.Key;
  }
  return Value();
}

// True for ".env", ".env.local" and "prod.env", but not for ".environment". Only the ending is
// compared ignoring case; the two forms that start with ".env" must be lowercase.
bool IsEnvFile(std::u16string_view path) {
  std::u16string name = FileName(path);
  std::u16string_view view(name);
  if (view == u".env") return true;
  if (view.size() > 4 && view.substr(0, 5) == u".env.") return true;
  return EndsWithIgnoringCase(view, u".env");
}

bool IsScript(std::u16string_view path) {
  return EndsWithIgnoringCase(path, u".wendril") || EndsWithIgnoringCase(path, u".wd.xml");
}

// The order matters: "wendril.env" is an environment file, not a manifest. "wendril.json" and
// "wendril.prod.json" are manifests, and a name that fits no other kind is read as JSON.
ConfigLayerKind KindOf(std::u16string_view path) {
  if (IsEnvFile(path)) return ConfigLayerKind::EnvFile;
  if (IsScript(path)) return ConfigLayerKind::Script;
  std::u16string name = FileName(path);
  if (EqualsIgnoringCase(name, u"wendril.json") ||
      (name.size() >= 8 && StartsWithIgnoringCase(name, u"wendril.") &&
       EndsWithIgnoringCase(name, u".json"))) {
    return ConfigLayerKind::Manifest;
  }
  return ConfigLayerKind::Json;
}

// The dot is looked for in the file name only: "conf.d/app" becomes "conf.d/app.json", while
// "app.wendril" stays as it is.
std::u16string Candidate(std::u16string_view name) {
  if (IsEnvFile(name)) return std::u16string(name);
  std::u16string file = FileName(name);
  if (file.find(u'.') != std::u16string::npos) return std::u16string(name);
  return std::u16string(name) + u".json";
}

// Puts the environment before the extension: "app.json" with "prod" gives "app.prod.json". An
// environment file gets it at the end instead: ".env.prod".
std::u16string EnvironmentCandidate(std::u16string_view candidate, std::u16string_view env) {
  if (IsEnvFile(candidate)) return std::u16string(candidate) + u"." + std::u16string(env);
  std::size_t cut;
  if (EndsWithIgnoringCase(candidate, u".wd.xml")) {
    // 7 is the length of ".wd.xml". Cutting at the last dot would give "config.wd.prod.xml", which
    // `IsScript` doesn't accept.
    cut = candidate.size() - 7;
  } else {
    std::size_t slash = candidate.find_last_of(u'/');
    std::size_t dot = candidate.find_last_of(u'.');
    // A dot before the last slash belongs to a folder, so the environment then goes at the very
    // end of the path.
    cut = (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && dot < slash))
              ? candidate.size()
              : dot;
  }
  return std::u16string(candidate.substr(0, cut)) + u"." + std::u16string(env) +
         std::u16string(candidate.substr(cut));
}

std::u16string EnvironmentManifestName(std::u16string_view environment) {
  return u"wendril." + std::u16string(environment) + u".json";
}

// The order of the result is the order of merging, so a later layer wins. Listed files that don't
// exist and aren't optional go into `missing`; the caller decides what to do with them.
std::vector<ConfigLayer> ProjectLayers(const ConfigOptions& options, const std::u16string& root,
                                       const std::optional<std::u16string>& environment,
                                       const std::function<bool(const std::u16string&)>& exists,
                                       std::vector<std::u16string>& missing) {
  std::vector<ConfigLayer> layers;
  auto add = [&](std::u16string path, ConfigLayerKind kind) {
    ConfigLayer layer{std::move(path), kind};
    // A file listed twice keeps its first place, so repeating a name later in the list doesn't
    // raise its rank.
    if (std::find(layers.begin(), layers.end(), layer) == layers.end()) layers.push_back(layer);
  };
  if (!options.Files) {
    auto consider = [&](std::u16string path, ConfigLayerKind kind) {
      if (exists(path)) add(std::move(path), kind);
    };
    consider(Join(root, u"wendril.json"), ConfigLayerKind::Manifest);
    if (environment) {
      consider(Join(root, EnvironmentManifestName(*environment)), ConfigLayerKind::Manifest);
    }
    // At most one script is used: "config.wd.xml" is looked at only when "config.wendril" doesn't
    // exist.
    for (const char16_t* script : {u"config.wendril", u"config.wd.xml"}) {
      std::u16string path = Join(root, script);
      if (exists(path)) {
        add(path, ConfigLayerKind::Script);
        break;
      }
    }
    consider(Join(root, u".env"), ConfigLayerKind::EnvFile);
    if (environment) consider(Join(root, u".env." + *environment), ConfigLayerKind::EnvFile);
    return layers;
  }
  for (const auto& raw : *options.Files) {
    bool optional = false;
    std::u16string name = ListedName(raw, &optional);
    if (name.empty()) continue;
    std::u16string path = Join(root, Candidate(name));
    if (exists(path)) {
      add(path, KindOf(path));
    } else if (!optional) {
      // The name as listed is reported, without the root or an added ".json".
      missing.push_back(name);
    }
  }
  // A second pass, so every environment variant comes after all the plain files. "a" and "b" with
  // "prod" give a.json, b.json, a.prod.json, b.prod.json. A variant that doesn't exist is never an
  // error.
  if (environment) {
    for (const auto& raw : *options.Files) {
      std::u16string name = ListedName(raw);
      if (name.empty()) continue;
      std::u16string path = Join(root, EnvironmentCandidate(Candidate(name), *environment));
      if (exists(path)) add(path, KindOf(path));
    }
  }
  return layers;
}

// Decides by name alone, without looking at the disk or at which environment is chosen: any valid
// environment name in the right place matches.
bool IsConfiguredScript(const ConfigOptions& options, std::u16string_view path) {
  if (!IsScript(path) || IsBlank(options.Root)) return false;
  std::vector<std::u16string> names;
  if (options.Files) {
    for (const auto& raw : *options.Files) names.push_back(ListedName(raw));
  } else {
    names = {u"config.wendril", u"config.wd.xml"};
  }
  for (const auto& name : names) {
    if (name.empty() || !IsScript(name)) continue;
    std::u16string full = Join(*options.Root, name);
    if (EqualsIgnoringCase(full, path)) return true;
    // Without a list, `ProjectLayers` looks for no environment variant of a script, so none is
    // accepted here.
    if (!options.Files) continue;
    std::u16string_view extension =
        EndsWithIgnoringCase(full, u".wd.xml") ? u".wd.xml" : u".wendril";
    std::u16string stem = full.substr(0, full.size() - extension.size()) + u".";
    // The strict ">" leaves at least one character for the environment. For "/app/config.wendril"
    // the stem "/app/config." has 12 characters and the extension 8, so
    // "/app/config.prod.wendril", with 24, leaves the 4 of "prod".
    if (path.size() > stem.size() + extension.size() && StartsWithIgnoringCase(path, stem) &&
        EndsWithIgnoringCase(path, extension)) {
      std::u16string_view middle =
          path.substr(stem.size(), path.size() - stem.size() - extension.size());
      if (IsEnvironmentName(middle)) return true;
    }
  }
  return false;
}

// Gives text from a variable its type. "8080" and "-1.5" become numbers; "007", "+1", ".5", "1e3"
// and "True" stay text, so codes with leading zeros keep their form.
Value Scalar(std::u16string_view text) {
  if (text == u"true") return Value::Boolean(true);
  if (text == u"false") return Value::Boolean(false);
  // ^-?(0|[1-9][0-9]*)(\.[0-9]+)?$, at most 15 characters.
  if (text.size() > 15 || text.empty()) return Value::Text(text);
  std::size_t i = text[0] == u'-' ? 1 : 0;
  auto digit = [&](std::size_t at) {
    return at < text.size() && text[at] >= u'0' && text[at] <= u'9';
  };
  if (!digit(i)) return Value::Text(text);
  // After a leading zero no more digits are taken, so "007" stops at its second character and
  // fails the whole-length check below.
  if (text[i] == u'0') {
    ++i;
  } else {
    while (digit(i)) ++i;
  }
  if (i < text.size() && text[i] == u'.') {
    ++i;
    if (!digit(i)) return Value::Text(text);
    while (digit(i)) ++i;
  }
  if (i != text.size()) return Value::Text(text);
  // Only digits, "-" and "." are left here, so narrowing loses nothing. `from_chars` ignores the
  // locale, so "." is the decimal point everywhere.
  std::string ascii(text.begin(), text.end());
  double number = 0;
  std::from_chars(ascii.data(), ascii.data() + ascii.size(), number);
  return Value::Number(number);
}

// A deep copy of maps and lists, so that merging can't change the original. Keys that differ only
// in case fall together on the way: "Port": 1 and "port": 2 become "Port": 2. Other values are
// handed back as they are.
Value Copied(const Value& original) {
  const Value& value = original;
  if (value.IsMap()) {
    Value map = NewMap();
    KeyIndex index(map);
    for (const auto& entry : value.As<MapObject>()->Walk())
      index.Set(entry.Key, Copied(entry.Item));
    return map;
  }
  // A range also counts as a list here, but it is excluded before the cast to `ListObject`, as in
  // `TryGet`.
  if (value.IsList() && value.Kind() != ValueKind::Range) {
    const auto* list = value.As<ListObject>();
    auto copy = ListObject::Make();
    Value item;
    // `TryAt` returning false past the last item ends the loop.
    for (std::size_t i = 0; list->TryAt(i, item); ++i) copy->Append(Copied(item));
    return Value::Object(std::move(copy));
  }
  return value;
}

// Lays `source` over `target`, changing `target` in place. Maps are merged key by key; anything
// else, lists included, replaces the earlier item whole. With { db: { host, port } } below, { db:
// { port } } changes the port and keeps the host.
void Merge(const Value& target, const Value& source) {
  KeyIndex index(target);
  for (const auto& entry : source.As<MapObject>()->Snapshot()) {
    bool found = false;
    Value existing = index.Get(entry.Key.TextView(), found);
    if (entry.Item.IsMap() && existing.IsMap()) {
      Merge(existing, entry.Item);
    } else if (entry.Item.IsMap()) {
      // A new map is filled instead of storing the source's own, so later merges into `target`
      // don't change `source`. It also joins keys that differ only in case.
      Value map = NewMap();
      Merge(map, entry.Item);
      index.Set(entry.Key, std::move(map));
    } else {
      // The item goes in as it is, so a list would be shared with the source. The loader passes a
      // `Copied` value where that matters.
      index.Set(entry.Key, entry.Item);
    }
  }
}

// Follows a dotted path through maps by key and lists by index from 0, as in "servers.0.host". A
// blank path gives the root. When a step fails the result is false and `value` is null.
bool TryGet(const Value& root, std::u16string_view path, Value& value) {
  value = Value();
  if (Trim(path).empty()) {
    value = root;
    return true;
  }
  Value at = root;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = path.find(u'.', start);
    std::u16string_view part = path.substr(
        start, dot == std::u16string_view::npos ? std::u16string_view::npos : dot - start);
    Value base = Values::Unwrap(at);
    if (base.IsMap()) {
      bool found = false;
      at = GetKey(base, part, found);
      if (!found) return false;
    } else if (base.IsList()) {
      // Nine digits at most keep the index at 999999999 or below, so the sum can't overflow.
      if (!IsDigitText(part) || part.size() > 9) return false;
      std::size_t index = 0;
      for (char16_t c : part) index = index * 10 + (c - u'0');
      Value item;
      if (base.Kind() == ValueKind::Range || !base.As<ListObject>()->TryAt(index, item)) {
        return false;
      }
      at = item;
    } else {
      return false;
    }
    if (dot == std::u16string_view::npos) break;
    start = dot + 1;
  }
  value = at;
  return true;
}

// The reverse of what `FromPairs` reads: prefix "SHOP_" and key "app.name" give "SHOP_APP__NAME".
// Used to tell the user which variable to set.
std::u16string EnvName(std::u16string_view prefix, std::u16string_view key) {
  std::u16string name(prefix);
  std::size_t start = 0;
  bool first = true;
  for (;;) {
    std::size_t dot = key.find(u'.', start);
    if (!first) name += u"__";
    first = false;
    name += Syntax::TextCase::ToUpperAscii(key.substr(
        start, dot == std::u16string_view::npos ? std::u16string_view::npos : dot - start));
    if (dot == std::u16string_view::npos) break;
    start = dot + 1;
  }
  return name;
}

// Words for an error message. Environment files are left out because the loader merges no settings
// from them.
std::u16string SettingsHome(const ConfigOptions& options) {
  if (!options.Files) return u"the \"config\" section of wendril.json (or config.wendril)";
  std::u16string out;
  for (const auto& raw : *options.Files) {
    std::u16string name = ListedName(raw);
    if (name.empty() || IsEnvFile(name)) continue;
    if (!out.empty()) out += u" or ";
    out += name;
  }
  return out.empty() ? u"a config file" : out;
}

Value ManifestSection(const Value& value, std::u16string_view file) {
  if (!value.IsMap()) {
    ConfigError(std::u16string(file) +
                u" should hold an object, such as { \"config\": { \"app\": { \"name\": \"Shop\" } "
                u"} }.");
  }
  // An environment manifest may hold only "config" and "$schema", so a section that would have no
  // effect there is an error instead of being ignored. "wendril.json" itself may hold other
  // sections.
  if (!EqualsIgnoringCase(file, u"wendril.json")) {
    for (const auto& entry : value.As<MapObject>()->Walk()) {
      std::u16string_view key = entry.Key.TextView();
      if (key != u"config" && key != u"$schema") {
        ConfigError(std::u16string(file) +
                    u" can only hold a \"config\" section, which is laid over wendril.json's; '" +
                    std::u16string(key) + u"' belongs in wendril.json.");
      }
    }
  }
  return value.As<MapObject>()->Get(u"config");
}

Value ParseJson(std::string_view bytes, std::u16string_view file) {
  try {
    return Values::ParseJsonUtf8(bytes);
  } catch (const WendrilException& e) {
    // Thrown again with the file's name in front, since the parser gets only the bytes.
    throw WendrilException(std::u16string(file) + u": " + e.Message(), u"Json");
  }
}

std::u16string Describe(const ConfigLayer& layer) {
  std::u16string file = FileName(layer.Path);
  switch (layer.Kind) {
    case ConfigLayerKind::Manifest:
      return u"The \"config\" section of " + file;
    case ConfigLayerKind::Script:
      return u"configure(environment) in " + file;
    case ConfigLayerKind::Json:
    case ConfigLayerKind::EnvFile:
      break;
  }
  return file;
}

// Builds nested maps from variable names, with "__" between levels: prefix "SHOP_" and
// SHOP_APP__NAME=Tea give { app: { name: "Tea" } }. A single "_" stays part of the key. Later
// pairs win over earlier ones.
Value FromPairs(const std::vector<std::pair<std::u16string, std::u16string>>& pairs,
                std::u16string_view prefix) {
  Value top = NewMap();
  for (const auto& [name, value] : pairs) {
    if (!StartsWithIgnoringCase(name, prefix)) continue;
    std::u16string_view rest = std::u16string_view(name).substr(prefix.size());
    std::vector<std::u16string> parts;
    std::size_t start = 0;
    for (;;) {
      std::size_t cut = rest.find(u"__", start);
      std::u16string_view part = rest.substr(
          start, cut == std::u16string_view::npos ? std::u16string_view::npos : cut - start);
      // Empty parts are dropped, so extra underscores at either end or between levels add no empty
      // key. A name that is only the prefix has no parts and is skipped.
      if (!part.empty()) parts.push_back(Syntax::TextCase::ToLowerAscii(part));
      if (cut == std::u16string_view::npos) break;
      start = cut + 2;
    }
    if (parts.empty()) continue;
    Value at = top;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      bool found = false;
      Value next = GetKey(at, parts[i], found);
      // A plain value in the way is replaced by a map: after SHOP_DB=1, SHOP_DB__HOST=x leaves
      // only { db: { host: "x" } }.
      if (!next.IsMap()) {
        next = NewMap();
        SetKey(at, parts[i], next);
      }
      at = next;
    }
    SetKey(at, parts.back(), Scalar(value));
  }
  return top;
}

// Runs in a fixed order: environment, root, list of files, environment files, then the settings
// from lowest to highest rank: defaults, project files, the user's config.json, prefixed
// variables. Required keys are checked last, on the merged result.
ConfigLoadResult LoadWithEnvironment(const ConfigOptions& options, ConfigHost& host,
                                     std::u16string_view directory) {
  ConfigLoadResult result;
  std::optional<std::u16string> environment;
  // The option wins over WENDRIL_ENV. With neither, `environment` stays none and no environment
  // variant is looked for.
  if (!IsBlank(options.Environment)) {
    environment = Trim(*options.Environment);
  } else if (auto variable = host.Variable(u"WENDRIL_ENV"); !IsBlank(variable)) {
    environment = Trim(*variable);
  }
  if (environment && !IsEnvironmentName(*environment)) {
    ConfigError(u"The environment name '" + *environment +
                u"' can only use letters, digits, '.', '-' and '_'.");
  }
  std::u16string root;
  if (!IsBlank(options.Root) && Trim(*options.Root).front() == u'/') {
    root = host.ResolvePath(Trim(*options.Root), u"/");
  } else {
    root = host.ResolvePath(IsBlank(options.Root) ? u"." : Trim(*options.Root), directory);
  }

  std::vector<std::u16string> missing;
  auto exists = [&](const std::u16string& path) { return host.Exists(path); };
  std::vector<ConfigLayer> layers = ProjectLayers(options, root, environment, exists, missing);
  // Every missing file is named in one error, not just the first.
  if (!missing.empty()) {
    std::u16string message = u"There is no config file ";
    for (std::size_t i = 0; i < missing.size(); ++i) {
      if (i) message += u" or ";
      message += u"'" + missing[i] + u"'";
    }
    ConfigError(message + u" in " + root + u". End a name with ? if it may be missing.");
  }
  // The host gets to check all listed paths before the first file is read. The default names and
  // the user's config.json don't pass through here.
  if (options.Files) {
    for (const auto& layer : layers) host.CheckPath(layer.Path);
  }
  if (!IsBlank(options.UserConfigFolder)) {
    std::u16string path = Join(Trim(*options.UserConfigFolder), u"config.json");
    // Added last, so the user's own file wins over the project's files.
    if (host.Exists(path)) layers.push_back({path, ConfigLayerKind::Json});
  }

  // Environment files: a later file's variable replaces an earlier one's.
  std::vector<std::pair<std::u16string, std::u16string>>& values = result.EnvironmentFileValues;
  // Replaces in place, so a variable keeps the position where it first appeared. Names are
  // compared exactly, case included.
  auto set_value = [&](const std::u16string& name, const std::u16string& value) {
    for (auto& [key, old] : values) {
      if (key == name) {
        old = value;
        return;
      }
    }
    values.emplace_back(name, value);
  };
  // Answers the names that `DotEnv::Parse` asks for: a variable of the host first, unless the host
  // hides them, then the values of files already read. A file's own values are added only after
  // its parse returns, so they aren't found here while it is being parsed.
  DotEnv::Lookup lookup = [&](std::u16string_view name) -> std::optional<std::u16string> {
    if (!host.HidesEnvironment()) {
      if (auto variable = host.Variable(name)) return variable;
    }
    for (const auto& [key, value] : values) {
      if (key == name) return value;
    }
    return std::nullopt;
  };
  // A pass of its own before any settings are read, because a script layer is given all the
  // environment values, even from files that come after it in the list.
  for (const auto& layer : layers) {
    if (layer.Kind != ConfigLayerKind::EnvFile) continue;
    std::u16string text = Syntax::Utf8::Decode(host.Read(layer.Path));
    for (const auto& [name, value] : DotEnv::Parse(text, lookup, FileName(layer.Path))) {
      set_value(name, value);
    }
  }
  if (options.ExportEnvironment && !host.HasAllowedRoot()) {
    for (const auto& [name, value] : values) {
      // A variable that already exists is left alone, so the real environment wins over the files.
      if (!host.Variable(name)) host.Export(name, value);
    }
  }

  result.Settings = NewMap();
  if (options.Defaults.IsMap()) {
    // Copied because later layers are merged into this map, and the caller's defaults must stay
    // unchanged.
    Merge(result.Settings, Copied(options.Defaults));
    result.Sources.push_back({u"defaults", std::nullopt, u"defaults"});
  }
  for (const auto& layer : layers) {
    std::u16string file = FileName(layer.Path);
    Value value;
    switch (layer.Kind) {
      case ConfigLayerKind::EnvFile:
        // Listed as a source only. The `continue` belongs to the loop over the layers, so nothing
        // is merged.
        result.Sources.push_back({file, layer.Path, u"env-file"});
        continue;
      case ConfigLayerKind::Script:
        // Without a chosen environment the script is told "development", but the result's own
        // `Environment` stays none.
        value = host.RunScript(layer.Path, environment.value_or(u"development"), values);
        break;
      case ConfigLayerKind::Manifest:
      case ConfigLayerKind::Json:
        // Only the main project file is forgiven. An environment manifest or other JSON file that
        // can't be parsed ends the load with an error.
        if (layer.Kind == ConfigLayerKind::Manifest && EqualsIgnoringCase(file, u"wendril.json")) {
          try {
            value = Values::ParseJsonUtf8(host.Read(layer.Path));
          } catch (const WendrilException&) {
            // The project file reader reports a broken project file.
            continue;
          }
        } else {
          value = ParseJson(host.Read(layer.Path), file);
        }
        if (layer.Kind == ConfigLayerKind::Manifest) value = ManifestSection(value, file);
        break;
    }
    value = Values::Unwrap(value);
    // No settings, such as a manifest whose "config" is null: the file still counts as a source,
    // and this isn't an error.
    if (value.IsNull()) {
      result.Sources.push_back({file, layer.Path, u"file"});
      continue;
    }
    if (!value.IsMap()) {
      ConfigError(Describe(layer) + u" should hold settings by name (a map), but holds " +
                  Values::Describe(value) + u".");
    }
    // The copy keeps a map or list that a script still holds from being shared with the settings.
    Merge(result.Settings, Copied(value));
    result.Sources.push_back({file, layer.Path, u"file"});
  }

  // An empty prefix would match every variable of the process, so it turns the overrides off, as
  // none does.
  if (options.Prefix && !options.Prefix->empty()) {
    std::vector<std::pair<std::u16string, std::u16string>> pairs;
    if (!host.HidesEnvironment()) {
      for (auto& pair : host.Variables()) {
        bool exported = false;
        for (const auto& [key, value] : values) {
          // A variable with the same name and value as one from an environment file is taken as
          // exported by the step above and is no override. One with a different value was set
          // outside and still counts.
          if (key == pair.first && value == pair.second) exported = true;
        }
        if (!exported) pairs.push_back(std::move(pair));
      }
    }
    // Makes the outcome independent of the order in which the host lists variables. It also puts
    // "SHOP_DB" before "SHOP_DB__HOST", so the nested form wins when both are set.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    Value overrides = FromPairs(pairs, *options.Prefix);
    // "environment" is listed as a source only when at least one variable matched the prefix.
    if (overrides.As<MapObject>()->Count() > 0) {
      Merge(result.Settings, overrides);
      result.Sources.push_back({*options.Prefix + u"*", std::nullopt, u"environment"});
    }
  }

  std::vector<std::u16string> absent;
  // Checked after all layers, so any of them may supply the key. All absent ones are gathered into
  // one message.
  for (const auto& path : options.Require) {
    Value found;
    if (!TryGet(result.Settings, path, found)) absent.push_back(path);
  }
  if (!absent.empty()) {
    std::u16string message = u"These settings are required but not set: ";
    for (std::size_t i = 0; i < absent.size(); ++i) {
      if (i) message += u", ";
      message += absent[i];
    }
    message += u". Add them to " + SettingsHome(options);
    if (options.Prefix) {
      message += u", or set ";
      for (std::size_t i = 0; i < absent.size(); ++i) {
        if (i) message += u", ";
        message += EnvName(*options.Prefix, absent[i]);
      }
    }
    ConfigError(message + u".");
  }
  result.Environment = environment;
  return result;
}

}  // namespace ConfigLoader
}  // namespace Wendril::Core
