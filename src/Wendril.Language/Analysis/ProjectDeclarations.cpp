#include "Wendril.Language/Analysis/ProjectDeclarations.h"

#include <algorithm>
#include <array>
#include <exception>

#include "Wendril.Core/Host/IFileSystem.h"
#include "Wendril.Language/Analysis/AnalysisFiles.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Language {

namespace {

// More scripts than any project holds; past it the hints say nothing rather than stall.
constexpr size_t kMostScripts = 4000;

std::u16string_view NameOf(std::u16string_view path) {
  const size_t slash = path.find_last_of(u"/\\");
  return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

bool IsNameCharacter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         c == u'_';
}

// The rest of the line after `word` and at least one blank, or none.
bool SkipWord(std::u16string_view& line, std::u16string_view word) {
  if (!line.starts_with(word) || line.size() == word.size() ||
      (line[word.size()] != u' ' && line[word.size()] != u'\t')) {
    return false;
  }
  line.remove_prefix(word.size());
  while (!line.empty() && (line.front() == u' ' || line.front() == u'\t')) line.remove_prefix(1);
  return true;
}

// A top-level line that declares `name`: "type Name", "model Name", "enum Name",
// "error Name", or "const $name" for a constant, each perhaps after "export".
bool Declares(std::u16string_view line, std::u16string_view name, bool constant) {
  SkipWord(line, u"export");
  if (constant) {
    if (!SkipWord(line, u"const")) return false;
    if (line.starts_with(u'$')) line.remove_prefix(1);
  } else {
    static constexpr std::array<std::u16string_view, 4> kWords = {u"type", u"model", u"enum",
                                                                  u"error"};
    if (std::none_of(kWords.begin(), kWords.end(),
                     [&](std::u16string_view word) { return SkipWord(line, word); })) {
      return false;
    }
  }
  return line.starts_with(name) &&
         (line.size() == name.size() || !IsNameCharacter(line[name.size()]));
}

}  // namespace

ProjectDeclarations::ProjectDeclarations(const std::u16string& root, const AnalysisFiles& files) {
  std::vector<std::u16string> folders = {root};
  std::vector<std::u16string> paths;
  while (!folders.empty() && paths.size() < kMostScripts) {
    const std::u16string folder = std::move(folders.back());
    folders.pop_back();
    try {
      for (std::u16string& path : files.System().ListFiles(folder)) {
        if (Syntax::TextCase::EndsWithIgnoringCase(path, u".wendril"))
          paths.push_back(std::move(path));
      }
      for (std::u16string& below : files.System().ListDirectories(folder)) {
        const std::u16string_view name = NameOf(below);
        if (!name.starts_with(u'.') && name != u"node_modules") folders.push_back(std::move(below));
      }
    } catch (const std::exception&) {
      // A folder that can't be listed declares nothing the hints can name.
      continue;
    }
  }
  std::sort(paths.begin(), paths.end());
  for (std::u16string& path : paths) {
    if (std::optional<std::u16string> text = files.Read(path)) {
      scripts_.emplace_back(std::move(path), std::move(*text));
    }
  }
}

std::vector<std::u16string> ProjectDeclarations::Find(std::u16string_view name) const {
  return Declaring(name, false);
}

std::vector<std::u16string> ProjectDeclarations::FindConstant(std::u16string_view name) const {
  return Declaring(name, true);
}

std::vector<std::u16string> ProjectDeclarations::Declaring(std::u16string_view name,
                                                           bool constant) const {
  std::vector<std::u16string> out;
  if (name.empty()) return out;
  for (const auto& [path, text] : scripts_) {
    // Only a file that holds the name at all is read line by line.
    if (text.find(name) == std::u16string::npos) continue;
    std::u16string_view rest = text;
    while (!rest.empty()) {
      const size_t end = rest.find(u'\n');
      std::u16string_view line = rest.substr(0, end);
      rest = end == std::u16string_view::npos ? std::u16string_view() : rest.substr(end + 1);
      if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
      if (Declares(line, name, constant)) {
        out.push_back(path);
        break;
      }
    }
  }
  return out;
}

}  // namespace Wendril::Language
