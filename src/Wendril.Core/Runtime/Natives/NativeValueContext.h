// What the editor knows when it asks a native type for suggestions for a
// value being typed (the file, the project, the text so far, the project's
// routes and a way to list a folder), and the suggestions it gets back.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Wendril::Core {

struct NativeRoute {
  std::u16string Method;
  std::u16string Path;
  std::u16string Target;
};

struct NativeValueContext {
  // Full path of the script being edited.
  std::optional<std::u16string> File;
  std::optional<std::u16string> ProjectFolder;
  std::u16string Text;
  // The project's routes; none when not known.
  std::function<std::optional<std::vector<NativeRoute>>(const NativeValueContext&)> Routes;
  // The entries of an absolute folder (a folder's entry ends with / or \);
  // none when it can't be listed.
  std::function<std::optional<std::vector<std::u16string>>(const std::u16string& folder)>
      ListFolder;
  // The user's home folder, for ~/.
  std::optional<std::u16string> HomeFolder;
};

struct NativeValueSuggestion {
  std::u16string Value;
  std::optional<std::u16string> Detail;
  std::optional<std::u16string> Documentation;
  // After inserting it the editor asks again, completing a path folder by folder.
  bool SuggestAgain = false;
};

}  // namespace Wendril::Core
