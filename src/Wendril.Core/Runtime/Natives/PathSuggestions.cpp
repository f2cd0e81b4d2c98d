// Editor suggestions of the two path types: the entries of the folder being
// typed for file paths, the project's route paths for slash paths.
#include <algorithm>
#include <filesystem>

#include <unicode/uchar.h>

#include "Wendril.Core/Runtime/Natives/FilePathType.h"
#include "Wendril.Core/Runtime/Natives/SlashPathType.h"

namespace Wendril::Core {

namespace {

// Folds a single code unit, so letters stored as surrogate pairs are compared exactly.
char16_t Fold(char16_t c) { return static_cast<char16_t>(u_tolower(c)); }

bool StartsIgnoringCase(std::u16string_view text, std::u16string_view prefix) {
  if (prefix.size() > text.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (Fold(text[i]) != Fold(prefix[i])) return false;
  }
  return true;
}

// A strict ordering, as sorting requires: the first differing folded unit decides, and otherwise
// the shorter name comes first.
bool LessIgnoringCase(std::u16string_view a, std::u16string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (Fold(a[i]) != Fold(b[i])) return Fold(a[i]) < Fold(b[i]);
  }
  return a.size() < b.size();
}

// Names an editor may complete without quoting.
bool Plain(std::u16string_view name) {
  for (char16_t c : name) {
    const bool ok = u_isalpha(c) || u_charType(c) == U_DECIMAL_DIGIT_NUMBER ||
                    std::u16string_view(u"%-._~").find(c) != std::u16string_view::npos;
    if (!ok) return false;
  }
  return true;
}

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

// Resolves dots in the text alone, without touching the disk: /a/b joined with ../ gives /a/.
std::u16string Joined(std::u16string_view folder, std::u16string_view rest) {
  std::filesystem::path path{std::u16string(folder)};
  path /= std::filesystem::path(std::u16string(rest));
  return path.lexically_normal().u16string();
}

}  // namespace

// Splits the typed text at its last separator: the left part picks the folder to list, the right
// part filters its entries. Without a base folder, a ListFolder callback or a listing, the result
// is empty.
std::vector<NativeValueSuggestion> FilePathType::Suggest(const NativeValueContext& context) const {
  std::u16string typed = context.Text;
  // Text starting with neither a dot nor a tilde is replaced as a whole, so the name filter ends
  // up empty and the current folder is listed.
  if (typed.empty() || (typed[0] != u'.' && typed[0] != u'~')) typed = u"./";
  std::vector<NativeValueSuggestion> suggestions;
  const std::size_t cut = typed.find_last_of(u"/\\");
  if (cut == std::u16string::npos) {
    for (std::u16string_view start : {u"./", u"../", u"~/"}) {
      // With no separator yet, only the starting points are offered: a single dot matches ./ and
      // ../, a tilde matches ~/.
      if (start.starts_with(typed)) {
        suggestions.push_back({std::u16string(start), u"folder", std::nullopt, true});
      }
    }
    return suggestions;
  }
  const std::u16string folder_part = typed.substr(0, cut + 1);
  const std::u16string name_part = typed.substr(cut + 1);
  std::optional<std::u16string> folder;
  if (folder_part[0] == u'~') {
    // Skips the two characters of ~/ so that the rest is relative to the home folder.
    if (context.HomeFolder) folder = Joined(*context.HomeFolder, folder_part.substr(2));
  } else if (context.File) {
    folder = Joined(std::filesystem::path(*context.File).parent_path().u16string(), folder_part);
  }
  if (!folder || !context.ListFolder) return suggestions;
  const auto entries = context.ListFolder(*folder);
  if (!entries) return suggestions;
  struct Entry {
    std::u16string name;
    bool is_folder;
  };
  std::vector<Entry> kept;
  for (std::u16string_view entry : *entries) {
    // A trailing separator is what marks an entry as a folder, so it must be read before the loop
    // below strips it.
    const bool is_folder = !entry.empty() && IsSeparator(entry.back());
    while (!entry.empty() && IsSeparator(entry.back())) entry.remove_suffix(1);
    const std::size_t slash = entry.find_last_of(u"/\\");
    const std::u16string_view name =
        slash == std::u16string_view::npos ? entry : entry.substr(slash + 1);
    if (name.empty() || !StartsIgnoringCase(name, name_part) || !Plain(name)) continue;
    // Names starting with a dot stay hidden until the typed name starts with one too.
    if (name[0] == u'.' && (name_part.empty() || name_part[0] != u'.')) continue;
    kept.push_back({std::u16string(name), is_folder});
  }
  std::stable_sort(kept.begin(), kept.end(), [](const Entry& a, const Entry& b) {
    // Folders come before files; names decide only within each kind.
    if (a.is_folder != b.is_folder) return a.is_folder;
    return LessIgnoringCase(a.name, b.name);
  });
  for (const Entry& e : kept) {
    // Keeps the folder part as typed, not the resolved path, so ./src/ma can become ./src/main.
    // Folders end in a slash, ready for the next level.
    suggestions.push_back({folder_part + e.name + (e.is_folder ? u"/" : u""),
                           e.is_folder ? u"folder" : u"file", std::nullopt, e.is_folder});
  }
  return suggestions;
}

std::vector<NativeValueSuggestion> SlashPathType::Suggest(const NativeValueContext& context) const {
  const auto routes = context.Routes ? context.Routes(context) : std::nullopt;
  // Without any routes the base class decides what to suggest.
  if (!routes || routes->empty()) return NativeType::Suggest(context);
  struct Group {
    std::u16string path;
    std::vector<std::u16string> methods;
    std::u16string target;
  };
  std::vector<Group> groups;
  for (const NativeRoute& route : *routes) {
    // Merges routes that share a path into one suggestion, in order of first appearance. The
    // target shown is that of the first route.
    auto it = std::find_if(groups.begin(), groups.end(),
                           [&](const Group& g) { return g.path == route.Path; });
    if (it == groups.end()) {
      groups.push_back({route.Path, {}, route.Target});
      it = groups.end() - 1;
    }
    if (std::find(it->methods.begin(), it->methods.end(), route.Method) == it->methods.end()) {
      it->methods.push_back(route.Method);
    }
  }
  std::vector<NativeValueSuggestion> suggestions;
  for (const Group& g : groups) {
    std::u16string detail;
    // GET and POST on one path read as 'GET, POST', followed by the arrow and the target if there
    // is one.
    for (const auto& m : g.methods) detail += (detail.empty() ? u"" : u", ") + m;
    if (!g.target.empty()) detail += u" \u2192 " + g.target;
    suggestions.push_back({g.path, detail, std::nullopt, false});
  }
  return suggestions;
}

}  // namespace Wendril::Core
