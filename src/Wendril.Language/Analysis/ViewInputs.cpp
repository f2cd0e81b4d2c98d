/*
 * Lists the views of a project by name and tells whether a given name has a file. ViewNames walks
 * the views folder with an explicit stack and turns each page path into a relative name without
 * its extension. ViewExists goes the other way, building candidate paths from a name and asking
 * the file system about each. Both go through ViewExtension, so they agree on what counts as a
 * page.
 */
#include "Wendril.Language/Analysis/ViewInputs.h"

#include <algorithm>
#include <exception>
#include <functional>

#include "Wendril.Core/Host/IFileSystem.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Language {

namespace {

constexpr std::u16string_view kExtensions[] = {u".html", u".htm", u".md"};

// Adds a slash only when the folder is non-empty and lacks one, so an empty root gives a relative
// path, not one starting at "/".
std::u16string Joined(std::u16string_view folder, std::u16string_view name) {
  std::u16string out(folder);
  if (!out.empty() && out.back() != u'/') out += u'/';
  out += name;
  return out;
}

std::u16string_view NameOf(std::u16string_view path) {
  const size_t slash = path.find_last_of(u'/');
  return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

// The view extension the path ends with, ignoring case, or none.
std::optional<std::u16string_view> ViewExtension(std::u16string_view path) {
  for (std::u16string_view extension : kExtensions) {
    if (path.size() >= extension.size() &&
        Syntax::TextCase::EqualsIgnoringCase(path.substr(path.size() - extension.size()),
                                             extension)) {
      return extension;
    }
  }
  return std::nullopt;
}

}  // namespace

// An existing folder without pages gives an empty list, which callers can tell apart from none.
std::optional<std::vector<std::u16string>> ViewInputs::ViewNames(const std::u16string& root,
                                                                 const Core::IFileSystem& files,
                                                                 std::u16string_view folder_name) {
  const std::u16string views = Joined(root, folder_name);
  if (!files.DirectoryExists(views)) return std::nullopt;
  std::vector<std::u16string> names;
  std::vector<std::u16string> folders = {views};
  // The cap is tested between folders, so a folder once begun is listed in full and the result can
  // exceed kMostNames.
  while (!folders.empty() && names.size() < kMostNames) {
    const std::u16string folder = std::move(folders.back());
    folders.pop_back();
    std::vector<std::u16string> listed;
    std::vector<std::u16string> below;
    try {
      listed = files.ListFiles(folder);
      below = files.ListDirectories(folder);
    } catch (const std::exception&) {
      // A folder that can't be listed holds no views the check can offer.
      continue;
    }
    std::sort(listed.begin(), listed.end());
    for (const std::u16string& path : listed) {
      const std::optional<std::u16string_view> extension = ViewExtension(path);
      // The length test keeps the substr below in range and skips paths with nothing after the
      // folder.
      if (!extension || path.size() <= views.size() + 1) continue;
      // With views "site/views", the path "site/views/blog/post.html" loses 11 leading characters
      // and the 5 of ".html", leaving "blog/post".
      std::u16string name = path.substr(views.size() + 1);
      name.resize(name.size() - extension->size());
      std::replace(name.begin(), name.end(), u'\\', u'/');
      names.push_back(std::move(name));
    }
    // Pushed in descending order, so folders are visited in ascending order.
    std::sort(below.begin(), below.end(), std::greater<>());
    for (std::u16string& path : below) {
      if (!NameOf(path).starts_with(u'.')) folders.push_back(std::move(path));
    }
  }
  return names;
}

bool ViewInputs::ViewExists(const std::u16string& root, std::u16string_view name,
                            const Core::IFileSystem& files, std::u16string_view folder_name) {
  std::u16string written(name);
  std::replace(written.begin(), written.end(), u'\\', u'/');
  // Leading slashes are dropped so that "/blog/post" and "blog/post" name the same view.
  const size_t start = written.find_first_not_of(u'/');
  written = start == std::u16string::npos ? u"" : written.substr(start);
  std::vector<std::u16string> candidates;
  // A name with a known extension is tried as written; "blog/post" instead becomes three
  // candidates, one per extension.
  if (ViewExtension(written)) {
    candidates.push_back(written);
  } else {
    for (std::u16string_view extension : kExtensions) {
      candidates.push_back(written + std::u16string(extension));
    }
  }
  const std::u16string views = Joined(root, folder_name);
  // Each candidate is looked for under the views folder first, then directly under the root.
  return std::any_of(candidates.begin(), candidates.end(), [&](const std::u16string& candidate) {
    return files.FileExists(Joined(views, candidate)) || files.FileExists(Joined(root, candidate));
  });
}

}  // namespace Wendril::Language
