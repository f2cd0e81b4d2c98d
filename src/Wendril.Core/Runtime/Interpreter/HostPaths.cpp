// The host's rules for the files scripts touch: where a written path leads,
// whether it stays inside the allowed folder, and whether files may change.
#include <cstdlib>
#include <filesystem>

#include "Wendril.Core/Host/HostServices.h"
#include "Wendril.Core/Host/IFileSystem.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

namespace fs = std::filesystem;

// Empty text counts as blank too, because the loop then finds nothing to object to.
bool IsBlank(std::u16string_view text) {
  for (char16_t c : text) {
    if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') return false;
  }
  return true;
}

// Works on the text alone: "/a/b/../c" becomes "/a/c" without reading the disk, so links are not
// followed here. A lone "/" keeps its separator.
std::u16string Normal(const fs::path& path) {
  std::u16string text = Syntax::Utf8::Decode(path.lexically_normal().string());
  // A folder written with a trailing separator is the folder itself.
  while (text.size() > 1 && text.back() == u'/') text.pop_back();
  return text;
}

// Ignores case. The root is compared with a separator at its end, so "/data/app2" is not taken to
// be inside "/data/app". The root must not be empty, since its last character is read.
bool Within(std::u16string_view path, std::u16string_view root) {
  const std::u16string folded = Syntax::TextCase::ToLowerInvariant(path);
  std::u16string base = Syntax::TextCase::ToLowerInvariant(root);
  while (base.size() > 1 && base.back() == u'/') base.pop_back();
  if (folded == base) return true;
  if (base.back() != u'/') base += u'/';
  return folded.starts_with(base);
}

// The path with its links followed: the deepest part that exists, resolved, and the rest as
// written (a file about to be made does not exist yet).
std::u16string Real(const std::u16string& path) {
  const IFileSystem& files = HostServices::Files();
  fs::path existing(Syntax::Utf8::Encode(path));
  fs::path rest;
  // Climbs one folder at a time, moving each missing name to the front of `rest`: for
  // "/data/new/a.txt" with only "/data" there, `rest` grows to "new/a.txt". Joining an empty
  // `rest` leaves a trailing separator, which Normal removes.
  while (!existing.empty()) {
    if (auto real = files.RealPath(Syntax::Utf8::Decode(existing.string()))) {
      return Normal(fs::path(Syntax::Utf8::Encode(*real)) / rest);
    }
    // The top folder is its own parent, so without this test the loop would not end.
    if (!existing.has_parent_path() || existing.parent_path() == existing) break;
    rest = existing.filename() / rest;
    existing = existing.parent_path();
  }
  return path;
}

}  // namespace

void WendrilHost::CheckWrite(std::u16string_view what) const {
  if (CanWrite) return;
  throw WendrilException(std::u16string(what) + u" can't change files here: files are read-only.",
                         u"Permission");
}

std::u16string WendrilHost::ResolvePath(std::u16string_view path,
                                        const std::optional<std::u16string>& folder) const {
  if (IsBlank(path)) throw WendrilException(u"The path is empty.", u"Argument");
  std::u16string written(path);
  // Only a host without an allowed root expands "~"; otherwise it stays an ordinary name below the
  // base folder.
  if (!AllowedRoot &&
      (written == u"~" || written.starts_with(u"~/") || written.starts_with(u"~\\"))) {
    const char* home = std::getenv("HOME");
    const std::u16string rest = written.size() > 2 ? written.substr(2) : u"";
    written = Syntax::Utf8::Decode(home ? home : "") + u"/" + rest;
  }
  // A leading separator means the base folder here, not the disk's top: "/img/a.png" becomes
  // "img/a.png".
  if (AllowedRoot) {
    std::size_t start = 0;
    while (start < written.size() && (written[start] == u'/' || written[start] == u'\\')) ++start;
    written.erase(0, start);
  }
  std::optional<std::u16string> base;
  // While configuration loads, the caller's folder comes before the allowed root; at other times
  // the root comes first.
  if (LoadingConfig) {
    base = folder ? folder : AllowedRoot;
  } else {
    base = AllowedRoot ? AllowedRoot : folder;
  }
  fs::path full(Syntax::Utf8::Encode(written));
  if (full.is_relative()) {
    full = fs::path(Syntax::Utf8::Encode(base.value_or(WorkingFolder()))) / full;
  }
  std::u16string result = Normal(full);
  // Checked after normalising, so that ".." has taken effect: "../x" under "/srv/app" is "/srv/x"
  // and is refused.
  CheckPath(result, path);
  return result;
}

// `written` serves only the messages. The text is compared first, then both sides with links
// followed, since the root itself may be reached through a link.
void WendrilHost::CheckPath(const std::u16string& full,
                            std::optional<std::u16string_view> written) const {
  if (!AllowedRoot) return;
  const std::u16string shown = written ? std::u16string(*written) : full;
  if (!Within(full, *AllowedRoot)) {
    throw WendrilException(u"'" + shown + u"' is outside " + AllowedRootName + u".", u"Permission");
  }
  if (!Within(Real(full), Real(*AllowedRoot))) {
    throw WendrilException(
        u"'" + shown + u"' is a link to somewhere outside " + AllowedRootName + u".",
        u"Permission");
  }
}

}  // namespace Wendril::Core
