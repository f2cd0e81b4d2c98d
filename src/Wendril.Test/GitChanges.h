// What git says changed in a project: the tracked files that differ from a
// base commit (with their text at the base) and the untracked files. git is
// started as a program with its arguments passed one by one, no shell.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Wendril::Testing {

// git missing, failing, or not knowing the base; the message is the user's.
class GitFailure : public std::runtime_error {
 public:
  explicit GitFailure(std::u16string message);
  std::u16string Message;
};

struct GitChanges {
  // Path relative to the root → its text at the base, or none (added or untracked), in git's
  // order. Throws GitFailure.
  using Changes = std::vector<std::pair<std::u16string, std::optional<std::u16string>>>;
  static Changes Since(const std::u16string& root, const std::optional<std::u16string>& base);

  struct Run {
    bool Started = false;
    int Code = -1;
    std::string Out, Error;
  };
  static Run TryGit(const std::u16string& root, const std::vector<std::u16string>& arguments);
  // TryGit, or GitFailure with the message for the call.
  static std::string Git(const std::u16string& root, const std::vector<std::u16string>& arguments);
  static std::vector<std::u16string> Lines(std::u16string_view text);
};

}  // namespace Wendril::Testing
