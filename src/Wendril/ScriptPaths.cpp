/*
 * Answers questions about paths by asking the disk or the syntax layer's naming rules, and picks a
 * folder's entry script. Disk errors are not raised: they turn into false or into no entry.
 * CommandLine::TryFindEntry relies on IsFile for a configured script and on DefaultEntry when none
 * is configured.
 */
#include "Wendril/ScriptPaths.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "Wendril.Syntax/Markup/ScriptFiles.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril {
namespace {

namespace fs = std::filesystem;

fs::path ToPath(const std::u16string& text) { return fs::path(Syntax::Utf8::Encode(text)); }

}  // namespace

// The order is the preference DefaultEntry follows; MissingEntry spells the same names out by
// hand, so a change here needs one there.
const char16_t* const ScriptPaths::kEntryNames[4] = {u"main.wendril", u"main.wd.xml",
                                                     u"index.wendril", u"index.wd.xml"};

bool ScriptPaths::IsFolder(const std::u16string& full_path) {
  std::error_code error;
  return fs::is_directory(ToPath(full_path), error);
}

// Anything that exists and is not a folder counts, a pipe or device included; links are followed
// to their target.
bool ScriptPaths::IsFile(const std::u16string& full_path) {
  std::error_code error;
  auto status = fs::status(ToPath(full_path), error);
  return !error && fs::exists(status) && !fs::is_directory(status);
}

bool ScriptPaths::IsScript(const std::u16string& path) {
  return Syntax::ScriptFiles::IsScript(path);
}

bool ScriptPaths::IsTest(const std::u16string& path) { return Syntax::ScriptFiles::IsTest(path); }

std::optional<std::u16string> ScriptPaths::RenamedFrom(const std::u16string& path) {
  return Syntax::ScriptFiles::RenamedFrom(path);
}

// "a/main.wendril" gives "main.wendril", a path without a slash comes back whole, and one ending
// in a slash gives an empty name.
std::u16string ScriptPaths::FileName(const std::u16string& path) {
  size_t slash = path.find_last_of(u'/');
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// Collects the folder's names first, then tries each default name in turn. Preference between
// names outweighs exact case: with Main.wendril and index.wendril present, Main.wendril is
// returned, because main.wendril is tried in both spellings before index.wendril is.
std::optional<std::u16string> ScriptPaths::DefaultEntry(const std::u16string& folder) {
  std::error_code error;
  std::vector<std::u16string> names;
  // A folder that can't be opened leaves the list empty; an error midway ends the loop and the
  // names read so far still count.
  for (fs::directory_iterator it(ToPath(folder), error), end; !error && it != end;
       it.increment(error)) {
    std::error_code type_error;
    if (it->is_directory(type_error)) continue;
    names.push_back(Syntax::Utf8::Decode(it->path().filename().string()));
  }
  for (const char16_t* wanted : kEntryNames) {
    std::u16string_view name(wanted);
    const std::u16string* found = nullptr;
    for (const auto& candidate : names) {
      if (candidate == name) {
        found = &candidate;
        break;
      }
    }
    if (found == nullptr) {
      // If several names differ only in case, the first in directory order wins, and that order is
      // not specified.
      for (const auto& candidate : names) {
        if (Syntax::TextCase::EqualsIgnoringCase(candidate, name)) {
          found = &candidate;
          break;
        }
      }
    }
    if (found != nullptr) {
      std::u16string full = folder;
      if (full.empty() || full.back() != u'/') full.push_back(u'/');
      return full + *found;
    }
  }
  return std::nullopt;
}

std::u16string ScriptPaths::MissingEntry(const std::u16string& folder, const std::u16string& verb) {
  return u"There is no script to " + verb + u" in " + folder +
         u". wendril looked for app.main in wendril.json, then main.wendril, main.wd.xml, "
         u"index.wendril or index.wd.xml.\nName one (wendril " +
         verb +
         u" hello.wendril), add main.wendril, or set \"app\": { \"main\": \"app.wendril\" } in "
         u"wendril.json.";
}

}  // namespace Wendril
