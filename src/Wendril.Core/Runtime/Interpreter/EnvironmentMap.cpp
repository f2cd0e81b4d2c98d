/*
 * Builds the map of environment variables a script sees and answers lookups of single ones. Three
 * sources are layered: the host's file values lie lowest, the process's variables come over them
 * unless hidden, and the host's overrides lie on top. Make writes the layers from lowest to
 * highest so that later ones replace earlier ones, while Lookup asks from highest to lowest and
 * stops at the first answer. Case is folded for the letters A to Z only.
 */
#include "Wendril.Core/Runtime/Interpreter/EnvironmentMap.h"

#include <unistd.h>

#include <unordered_map>

#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Syntax/Text/Utf8.h"

extern char** environ;

namespace Wendril::Core {
namespace {

char16_t Fold(char16_t c) { return c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c; }

bool SameIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

std::u16string Folded(std::u16string_view text) {
  std::u16string folded(text);
  for (char16_t& c : folded) c = Fold(c);
  return folded;
}

// Keys that differ only by case are one entry: the last one set wins.
class FoldedKeys {
 public:
  explicit FoldedKeys(MapObject& map) : map_(map) {}
  void Set(std::u16string_view name, const std::u16string& value) {
    // The folded name leads to the spelling now in the map. Setting Path after PATH finds the slot
    // 'path', removes PATH and stores the value under Path, so one entry remains, with the newest
    // spelling.
    auto [slot, added] = keys_.try_emplace(Folded(name));
    if (!added) map_.Remove(slot->second);
    slot->second = std::u16string(name);
    map_.Set(slot->second, Value::Text(value));
  }
  void Remove(std::u16string_view name) {
    auto found = keys_.find(Folded(name));
    if (found == keys_.end()) return;
    map_.Remove(found->second);
    keys_.erase(found);
  }

 private:
  MapObject& map_;
  std::unordered_map<std::u16string, std::u16string> keys_;
};

}  // namespace

std::vector<std::pair<std::u16string, std::u16string>> EnvironmentMap::ProcessEnvironment() {
  std::vector<std::pair<std::u16string, std::u16string>> variables;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text(*entry);
    const std::size_t equals = text.find('=');
    // Only the first = splits the entry, so a value may hold more of them. An entry without a name
    // before the = is skipped.
    if (equals == std::string_view::npos || equals == 0) continue;
    variables.emplace_back(Syntax::Utf8::Decode(text.substr(0, equals)),
                           Syntax::Utf8::Decode(text.substr(equals + 1)));
  }
  return variables;
}

Ref<EnvironmentMap> EnvironmentMap::Make(const WendrilHost& host) {
  auto map = MakeRef<EnvironmentMap>();
  FoldedKeys keys(*map);
  if (host.EnvironmentFileValues) {
    for (const auto& [name, value] : *host.EnvironmentFileValues) keys.Set(name, value);
  }
  if (!host.HidesProcessEnvironment) {
    for (const auto& [name, value] : ProcessEnvironment()) keys.Set(name, value);
  }
  if (host.EnvironmentOverrides) {
    for (const auto& [name, value] : *host.EnvironmentOverrides) {
      if (value) {
        keys.Set(name, *value);
      } else {
        // An override without a value takes the variable out, even when a lower layer set it.
        keys.Remove(name);
      }
    }
  }
  return map;
}

std::optional<std::u16string> EnvironmentMap::Lookup(const WendrilHost& host,
                                                     std::u16string_view name) {
  if (host.EnvironmentOverrides) {
    // Overrides name variables ignoring case, as the map of $env does.
    const std::u16string folded = Folded(name);
    // Searched from the back because the last of several overrides wins in Make. One without a
    // value ends the lookup as unset, so the process's value does not show through.
    for (auto it = host.EnvironmentOverrides->rbegin(); it != host.EnvironmentOverrides->rend();
         ++it) {
      if (Folded(it->first) == folded) return it->second;
    }
  }
  if (!host.HidesProcessEnvironment) {
    if (const char* value = std::getenv(Syntax::Utf8::Encode(name).c_str())) {
      return Syntax::Utf8::Decode(value);
    }
  }
  if (host.EnvironmentFileValues) {
    for (auto it = host.EnvironmentFileValues->rbegin(); it != host.EnvironmentFileValues->rend();
         ++it) {
      if (it->first == name) return it->second;
    }
  }
  return std::nullopt;
}

bool EnvironmentMap::Find(std::u16string_view name, Value& value) const {
  // The exact spelling wins; only a miss pays for the walk over all entries.
  if (TryGet(name, value)) return true;
  for (const Entry& entry : Snapshot()) {
    if (SameIgnoringCase(entry.Key.TextView(), name)) {
      value = entry.Item;
      return true;
    }
  }
  return false;
}

}  // namespace Wendril::Core
