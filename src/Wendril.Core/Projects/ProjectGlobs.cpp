// The project file's one glob language, project-relative paths, the lint,
// format and test file sets, and the walks that collect native, extension and
// model scripts.
#include <algorithm>
#include <filesystem>
#include <memory>

#include <unicode/uchar.h>

#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Core/Projects/ProjectText.h"
#include "Wendril.Syntax/Markup/ScriptFiles.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Core {

namespace fs = std::filesystem;
using ProjectText::FromUtf8;
using ProjectText::ToUtf8;

namespace {

// Regular-expression metacharacters and white space get a backslash; every
// other character already stands for itself.
void AppendLiteral(char16_t c, std::u16string& out) {
  if (std::u16string_view(u"\\*+?|{}[]()^$.# \t\n\r\f").find(c) != std::u16string_view::npos) {
    out += u'\\';
  }
  out += c;
}

// Trimmed, "/" separators, no leading "./" and no leading or trailing "/".
std::u16string NormaliseGlob(std::u16string_view glob) {
  // Backslashes turn into "/" before the prefix and edge checks, which look for "/" only: ".\src\"
  // becomes "./src/" and then "src".
  std::u16string text = ProjectText::Replace(ProjectText::Trim(glob), u'\\', u'/');
  if (text.size() > 1 && text.starts_with(u"./")) text.erase(0, 2);
  size_t start = text.find_first_not_of(u'/');
  // A glob of nothing but slashes has no text left; GlobMatches takes the empty result as matching
  // nothing.
  if (start == std::u16string::npos) return {};
  size_t end = text.find_last_not_of(u'/');
  return text.substr(start, end - start + 1);
}

// The glob language matched directly, without compiling a regular
// expression per test: the same pieces PathRegex and SegmentRegex write
// ("(.*/)?", ".*", "[^/]*", "[^/]", literals), matched ignoring case by a
// table over (piece, position), so no glob can make matching exponential.
class GlobPattern {
 public:
  // Exact needs the pattern to use up the whole text. OrBelow also accepts a pattern that ends
  // just before a "/", so "src/app" matches "src/app/a.wendril" but not "src/apple".
  enum class Tail { Exact, OrBelow };

  // Turns the glob into pieces once, so one pattern can test many texts. Without path_pattern a
  // double star is simply two Run pieces, which match the same as one.
  GlobPattern(std::u16string_view glob, bool path_pattern, Tail tail) : tail_(tail) {
    for (size_t i = 0; i < glob.size(); ++i) {
      char16_t c = glob[i];
      if (c == u'*' && path_pattern && i + 1 < glob.size() && glob[i + 1] == u'*') {
        if (i + 2 < glob.size() && glob[i + 2] == u'/') {
          // The piece takes in the slash after the double star, so it can stand for no folder at
          // all and still let the next piece start at once. The loop's own ++i steps over the
          // third character.
          pieces_.push_back({Kind::Folders, 0});
          i += 2;
        } else {
          pieces_.push_back({Kind::All, 0});
          i += 1;
        }
      } else if (c == u'*') {
        pieces_.push_back({Kind::Run, 0});
      } else if (c == u'?') {
        pieces_.push_back({Kind::One, 0});
      } else {
        pieces_.push_back({Kind::Literal, Fold(c)});
      }
    }
  }

  // Works from the last piece back to the first, keeping only two rows: one answer for each text
  // position, plus one for the end of the text. The time is pieces times length, however many
  // stars the glob has.
  bool Matches(std::u16string_view raw) const {
    std::u16string text(raw);
    for (char16_t& c : text) c = static_cast<char16_t>(Fold(c));
    const size_t n = text.size();
    const size_t width = n + 1;
    // next[j]: the pieces after the current one match text[j..].
    std::vector<char> next(width);
    std::vector<char> here(width);
    for (size_t j = 0; j <= n; ++j) {
      // Starting row, with no pieces left: only the end of the text matches, or with OrBelow any
      // position holding a "/".
      next[j] = j == n || (tail_ == Tail::OrBelow && text[j] == u'/');
    }
    for (size_t i = pieces_.size(); i-- > 0;) {
      const Piece& piece = pieces_[i];
      bool folder_found = false;
      // Positions run from the end down because Run and All read here[j + 1], which must already
      // be set for this piece. That order also means values left in the row by the swap are never
      // read.
      for (size_t j = n + 1; j-- > 0;) {
        bool ok = false;
        switch (piece.kind) {
          case Kind::Literal:
            ok = j < n && text[j] == piece.folded && next[j + 1];
            break;
          case Kind::One:
            ok = j < n && text[j] != u'/' && next[j + 1];
            break;
          case Kind::Run:
            // Either the run ends here and the later pieces take over, or it takes one more
            // character other than "/" and stays on the same piece.
            ok = next[j] || (j < n && text[j] != u'/' && here[j + 1]);
            break;
          case Kind::All:
            ok = next[j] || (j < n && here[j + 1]);
            break;
          case Kind::Folders:
            // Remembers whether some "/" at or after j is followed by a match of the remaining
            // pieces. With "b" as the next piece and the text "x/y/b", the slash at 3 sets it, so
            // positions 3 down to 0 all match; in "xb" no slash sets it, and position 0 fails.
            folder_found = folder_found || (j < n && text[j] == u'/' && next[j + 1]);
            ok = next[j] || folder_found;
            break;
        }
        here[j] = ok;
      }
      std::swap(next, here);
    }
    // The last swap left the row for the whole pattern in next, and position 0 makes the match
    // start at the beginning of the text.
    return next[0];
  }

 private:
  enum class Kind { Literal, One, Run, All, Folders };
  struct Piece {
    Kind kind;
    UChar32 folded;
  };
  // Per unit: folding keeps a code point in its plane, so a surrogate maps
  // to itself and the text keeps its length.
  static UChar32 Fold(char16_t c) { return static_cast<UChar32>(Syntax::TextCase::FoldOf(c)); }

  std::vector<Piece> pieces_;
  Tail tail_;
};

// Compared ignoring case, and only with folders found during a walk: a project entry that names
// "bin" itself is still walked.
const std::vector<std::u16string>& NeverEntered() {
  static const std::vector<std::u16string> names{u"node_modules", u".git", u"_templates", u"bin",
                                                 u"obj"};
  return names;
}

bool IsScriptName(std::u16string_view name) { return Syntax::ScriptFiles::IsScript(name); }

bool IsTestScript(std::u16string_view name) { return Syntax::ScriptFiles::IsTest(name); }

// Accepts both separators. A path that ends in one gives an empty name, so callers holding folder
// paths trim them first.
std::u16string FileName(std::u16string_view path) {
  size_t slash = path.find_last_of(u"/\\");
  return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

struct FileAccess {
  ProjectConfig::FileExists folder_exists;
  ProjectConfig::FileExists file_exists;
  ProjectConfig::ListPaths list_files;
  ProjectConfig::ListPaths list_folders;
};

// The scripts (not tests) under a folder, skipping the folders never entered
// and any folder that can't be listed; full paths, sorted ordinally.
std::vector<std::u16string> ScriptsUnder(const std::u16string& start, const FileAccess& access) {
  std::vector<std::u16string> found;
  std::vector<std::u16string> stack{start};
  while (!stack.empty()) {
    std::u16string folder = stack.back();
    stack.pop_back();
    std::vector<std::u16string> files;
    std::vector<std::u16string> folders;
    // Both lists are fetched before either is used, so a folder whose subfolders can't be listed
    // adds no files either, and the walk goes on with the rest of the stack.
    try {
      files = access.list_files(folder);
      folders = access.list_folders(folder);
    } catch (const std::exception&) {
      continue;
    }
    for (const std::u16string& file : files) {
      if (ProjectConfig::IsExtensionFileName(file)) found.push_back(ProjectConfig::FullPath(file));
    }
    for (const std::u16string& sub : folders) {
      // With its separator left on, "lib/node_modules/" would have an empty name and slip past the
      // skip list.
      std::u16string name = sub;
      while (!name.empty() && (name.back() == u'/' || name.back() == u'\\')) name.pop_back();
      name = FileName(name);
      bool skip = false;
      for (const std::u16string& never : NeverEntered()) {
        skip = skip || Syntax::TextCase::EqualsIgnoringCase(name, never);
      }
      if (!skip) stack.push_back(sub);
    }
  }
  // The stack visits folders in no useful order; sorting makes the result independent of that and
  // of the listing functions.
  std::sort(found.begin(), found.end());
  return found;
}

// An empty std::function counts as not given, so a caller can replace one function and keep the
// disk for the others.
FileAccess WithDefaults(const ProjectConfig::FileExists& folder_exists,
                        const ProjectConfig::FileExists& file_exists,
                        const ProjectConfig::ListPaths& list_files,
                        const ProjectConfig::ListPaths& list_folders) {
  return FileAccess{
      folder_exists ? folder_exists : ProjectConfig::FileExists(ProjectConfig::DiskFolderExists),
      file_exists ? file_exists : ProjectConfig::FileExists(ProjectConfig::DiskFileExists),
      list_files ? list_files : ProjectConfig::ListPaths(ProjectConfig::DiskListFiles),
      list_folders ? list_folders : ProjectConfig::ListPaths(ProjectConfig::DiskListFolders)};
}

// An empty list matches nothing, so an empty Include leaves a file set empty and an empty Exclude
// removes nothing.
bool AnyMatches(const std::vector<std::u16string>& globs, std::u16string_view relative) {
  for (const std::u16string& glob : globs) {
    if (ProjectConfig::GlobMatches(glob, relative)) return true;
  }
  return false;
}

}  // namespace

// Writes the pattern without anchors, testing the longest form first: a double star with a slash,
// then a double star, then a single one. "a**b?" becomes "a.*b[^/]". A change here needs the same
// change in GlobPattern, which matches these pieces directly.
std::u16string ProjectConfig::PathRegex(std::u16string_view glob) {
  std::u16string out;
  for (size_t i = 0; i < glob.size(); ++i) {
    char16_t c = glob[i];
    if (c == u'*' && i + 1 < glob.size() && glob[i + 1] == u'*') {
      if (i + 2 < glob.size() && glob[i + 2] == u'/') {
        out += u"(.*/)?";
        i += 2;
      } else {
        out += u".*";
        i += 1;
      }
    } else if (c == u'*') {
      out += u"[^/]*";
    } else if (c == u'?') {
      out += u"[^/]";
    } else {
      AppendLiteral(c, out);
    }
  }
  return out;
}

// Has no double-star form, since a single path part contains no "/" to cross.
std::u16string ProjectConfig::SegmentRegex(std::u16string_view glob) {
  std::u16string out;
  for (char16_t c : glob) {
    if (c == u'*') {
      out += u"[^/]*";
    } else if (c == u'?') {
      out += u"[^/]";
    } else {
      AppendLiteral(c, out);
    }
  }
  return out;
}

// A glob without a slash is tried on each part of the path, so "build" matches
// "src/build/a.wendril" at any depth. One with a slash is matched from the project root.
// Normalising comes first, so "/build" counts as having no slash.
bool ProjectConfig::GlobMatches(std::u16string_view raw_glob, std::u16string_view path) {
  if (path.empty()) return false;
  std::u16string glob = NormaliseGlob(raw_glob);
  if (glob.empty()) return false;
  if (glob.find(u'/') == std::u16string::npos) {
    // Exact is enough here: when a folder's name matches, everything below that folder has the
    // same part in its path and matches too.
    GlobPattern pattern(glob, false, GlobPattern::Tail::Exact);
    for (const std::u16string& part : ProjectText::Split(path, u'/')) {
      if (pattern.Matches(part)) return true;
    }
    return false;
  }
  return GlobPattern(glob, true, GlobPattern::Tail::OrBelow).Matches(path);
}

namespace {

// An absolute path already in full form: no empty, "." or ".." part and no
// trailing "/", so making it full would change nothing.
bool IsFullForm(std::u16string_view path) {
  if (path.empty() || path[0] != u'/') return false;
  // The root "/" is the one full path allowed to end in a slash, so it returns before that check.
  if (path.size() == 1) return true;
  if (path.back() == u'/') return false;
  size_t start = 1;
  while (start <= path.size()) {
    size_t end = path.find(u'/', start);
    if (end == std::u16string_view::npos) end = path.size();
    std::u16string_view part = path.substr(start, end - start);
    if (part.empty() || part == u"." || part == u"..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

// The path below Root without a leading slash, "." for Root itself, and null for a path outside
// it. The root comparison is case-sensitive, unlike the globs later applied to the result.
std::optional<std::u16string> ProjectConfig::Relative(std::u16string_view path) const {
  if (path.empty() || path.find(u'\0') != std::u16string_view::npos) return std::nullopt;
  // The checker asks for every file of a project, so full-form paths skip the
  // file-system path functions.
  std::u16string full = IsFullForm(path) ? std::u16string(path) : FullPath(path);
  std::u16string root = IsFullForm(Root) ? Root : FullPath(Root);
  if (full == root) return u".";
  // This root already ends in its slash, so the general test below would look for a second one:
  // for "/a" it would find "a" at index 1 and call the file outside.
  if (root == u"/") return full.substr(1);
  // The character after the root must be a slash, or "/work/app2/x" would count as inside
  // "/work/app".
  if (full.size() > root.size() && full.starts_with(root) && full[root.size()] == u'/') {
    return full.substr(root.size() + 1);
  }
  return std::nullopt;
}

// Compares the whole text and its case, so with a relative path only a file directly in the
// project root qualifies, not "docs/AGENTS.md".
bool ProjectConfig::IsAgentFile(std::u16string_view text) {
  return text == u"AGENTS.md" || text == u"CLAUDE.md";
}

bool ProjectConfig::IsGenerated(std::u16string_view relative_path) {
  return relative_path.starts_with(u".wendril/") || IsAgentFile(relative_path);
}

// Exclude wins over Include, and neither can bring in a generated file or a path outside the root.
bool ProjectConfig::IsIncluded(std::u16string_view path) const {
  auto r = Relative(path);
  return r && !IsGenerated(*r) && AnyMatches(Lint.Include, *r) && !AnyMatches(Lint.Exclude, *r);
}

// Not the opposite of IsIncluded: a file outside the root, or one that no Include or Exclude glob
// matches, is neither included nor excluded.
bool ProjectConfig::IsExcluded(std::u16string_view path) const {
  auto r = Relative(path);
  if (!r) return false;
  return IsGenerated(*r) || AnyMatches(Lint.Exclude, *r);
}

bool ProjectConfig::IsFormatIncluded(std::u16string_view path) const {
  auto r = Relative(path);
  return r && !IsGenerated(*r) && AnyMatches(Format.Include, *r) && !AnyMatches(Format.Exclude, *r);
}

// Looks at the globs alone. A generated file is left out by IsFormatIncluded but reported as
// excluded here only when a glob matches it.
bool ProjectConfig::IsFormatExcluded(std::u16string_view path) const {
  auto r = Relative(path);
  return r && AnyMatches(Format.Exclude, *r);
}

bool ProjectConfig::IsTestIncluded(std::u16string_view path) const {
  auto r = Relative(path);
  return r && !IsGenerated(*r) && AnyMatches(Test.Include, *r) && !AnyMatches(Test.Exclude, *r);
}

bool ProjectConfig::IsTestExcluded(std::u16string_view path) const {
  auto r = Relative(path);
  return r && AnyMatches(Test.Exclude, *r);
}

// Takes each entry as a folder, then a plain file, then a glob. Files keep the order of the
// entries, sorted within each one, and a file reached twice keeps its first place. A missing root
// gives an empty list.
std::vector<std::u16string> ProjectConfig::FilesIn(const std::vector<std::u16string>& entries,
                                                   const FileExists& folder_exists,
                                                   const FileExists& file_exists,
                                                   const ListPaths& list_files,
                                                   const ListPaths& list_folders) const {
  FileAccess access = WithDefaults(folder_exists, file_exists, list_files, list_folders);
  std::vector<std::u16string> result;
  if (Root.empty() || !access.folder_exists(Root)) return result;
  std::u16string root = FullPath(Root);
  auto add = [&](const std::u16string& path) {
    if (std::find(result.begin(), result.end(), path) == result.end()) result.push_back(path);
  };
  for (const std::u16string& raw : entries) {
    // Unlike NormaliseGlob this keeps a leading "/", and joining an absolute path to the root with
    // std::filesystem replaces the root, so such an entry names its own place on disk.
    std::u16string entry = ProjectText::Replace(ProjectText::Trim(raw), u'\\', u'/');
    while (!entry.empty() && entry.back() == u'/') entry.pop_back();
    if (entry.size() > 1 && entry.starts_with(u"./")) entry.erase(0, 2);
    // An entry of "/" is empty by now; joined to the root it would stand for the whole project, as
    // "." does.
    if (entry.empty()) continue;
    std::u16string full =
        FullPath(FromUtf8((fs::path(ToUtf8(root)) / fs::path(ToUtf8(entry))).string()));
    // Asked before the wildcard test, so an existing folder with "*" or "?" in its name is still
    // walked as a folder.
    if (access.folder_exists(full)) {
      for (const std::u16string& script : ScriptsUnder(full, access)) add(script);
    } else if (entry.find_first_of(u"*?") == std::u16string::npos) {
      // A file named outright is taken as it is, without the script and test checks of a walk; a
      // missing one is passed over silently.
      if (access.file_exists(full)) add(full);
    } else {
      // Matches the whole relative path even without a slash, so "*.wendril" finds scripts
      // directly in the root only, where GlobMatches would find them at any depth. Each such entry
      // walks the whole project.
      GlobPattern pattern(entry, true, GlobPattern::Tail::Exact);
      for (const std::u16string& script : ScriptsUnder(root, access)) {
        auto relative = Relative(script);
        if (relative && pattern.Matches(*relative)) add(script);
      }
    }
  }
  return result;
}

std::vector<std::u16string> ProjectConfig::NativeFiles(const FileExists& folder_exists,
                                                       const FileExists& file_exists,
                                                       const ListPaths& list_files,
                                                       const ListPaths& list_folders) const {
  // Only an unset list falls back to the default folder; a list that is set but empty gives no
  // files.
  return FilesIn(Natives ? *Natives : std::vector<std::u16string>{u"natives"}, folder_exists,
                 file_exists, list_files, list_folders);
}

std::vector<std::u16string> ProjectConfig::ExtensionFiles(const FileExists& folder_exists,
                                                          const FileExists& file_exists,
                                                          const ListPaths& list_files,
                                                          const ListPaths& list_folders) const {
  return FilesIn(Extensions ? *Extensions : std::vector<std::u16string>{u"extensions"},
                 folder_exists, file_exists, list_files, list_folders);
}

std::vector<std::u16string> ProjectConfig::ModelFiles(const FileExists& folder_exists,
                                                      const FileExists& file_exists,
                                                      const ListPaths& list_files,
                                                      const ListPaths& list_folders) const {
  return FilesIn({PathFor(u"models")}, folder_exists, file_exists, list_files, list_folders);
}

// Drops one known ending, ignoring its case, and keeps the rest as written: "User.WD.XML" gives
// "User". A name with another ending comes back whole.
std::u16string ProjectConfig::ScriptName(std::u16string_view path) {
  std::u16string name = FileName(path);
  for (std::u16string_view ending :
       {std::u16string_view(u".wendril"), std::u16string_view(u".wd.xml")}) {
    if (Syntax::TextCase::EndsWithIgnoringCase(name, ending))
      return name.substr(0, name.size() - ending.size());
  }
  return name;
}

bool ProjectConfig::IsExtensionFileName(std::u16string_view path) {
  std::u16string name = FileName(path);
  return IsScriptName(name) && !IsTestScript(name);
}

// Compares names by their letters and digits in lower case, so the model "OrderLine" finds
// "order_line.wendril": both reduce to "orderline". The first match in the order of files wins.
std::optional<std::u16string> ProjectConfig::ModelFileFor(const std::vector<std::u16string>& files,
                                                          std::u16string_view model_name) {
  auto plain = [](std::u16string_view text) {
    std::u16string out;
    for (char16_t c : text) {
      if (Syntax::CharClass::IsLetter(c) || Syntax::CharClass::IsDigit(c)) out += c;
    }
    return Syntax::TextCase::ToLowerInvariant(out);
  };
  std::u16string wanted = plain(model_name);
  for (const std::u16string& file : files) {
    std::u16string name = FileName(file);
    // The list may hold tests or other files, since FilesIn adds a file named outright without
    // checking it.
    if (!IsScriptName(name) || IsTestScript(name)) continue;
    if (plain(ScriptName(name)) == wanted) return file;
  }
  return std::nullopt;
}

}  // namespace Wendril::Core
