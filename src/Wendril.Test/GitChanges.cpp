/*
 * Lists the files of a project that differ from a base commit, each with its old text, by running
 * git as a child process and reading its output. Since first has git confirm the base, then asks
 * for the changed tracked files and the untracked ones, and fetches each old text with a further
 * call. TryGit reports a failure in its result, while Git, built on it, throws GitFailure; Since
 * uses Git where a failure must stop it and TryGit where a failure is an answer. No state is kept
 * between calls.
 */
#include "Wendril.Test/GitChanges.h"

#include <spawn.h>
#include <unistd.h>

#include <thread>

#include <sys/wait.h>

#include "Wendril.Syntax/Text/Utf8.h"

extern char** environ;

namespace Wendril::Testing {
namespace {

using Syntax::Utf8::Decode;
using Syntax::Utf8::Encode;

constexpr char16_t kNotInstalled[] = u"git isn't installed, or isn't on the PATH.";

// Reads until the other side is closed. A read broken off by a signal is tried again; another
// error ends the loop with what has come so far.
std::string ReadAll(int fd) {
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  return text;
}

std::u16string Trimmed(std::u16string text) {
  while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' ')) {
    text.pop_back();
  }
  std::size_t start = text.find_first_not_of(u" \t\r\n");
  // A text of nothing but these characters has no start, and substr would throw on npos.
  return start == std::u16string::npos ? u"" : text.substr(start);
}

}  // namespace

// The base class is set up before the member, so the message is encoded for what() before it is
// moved away.
GitFailure::GitFailure(std::u16string message)
    : std::runtime_error(Encode(message)), Message(std::move(message)) {}

// Started stays false when a pipe or the process can't be made. Once git has run, its exit code is
// in Code, and a failing one is not an exception here.
GitChanges::Run GitChanges::TryGit(const std::u16string& root,
                                   const std::vector<std::u16string>& arguments) {
  Run run;
  int out[2], err[2];
  if (::pipe(out) != 0) return run;
  if (::pipe(err) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return run;
  }
  std::vector<std::string> words{"git"};
  const std::string folder = Encode(root);
  for (const auto& argument : arguments) words.push_back(Encode(argument));
  std::vector<char*> argv;
  // These pointers lead into the strings of words, so words must not change from here until the
  // spawn.
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The folder is changed in the child alone, so "." and relative paths in the arguments are read
  // from the root.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  // The actions run in the order they are added, so the pipe ends must be copied to 1 and 2 before
  // the originals are closed.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  posix_spawn_file_actions_addclose(&actions, err[1]);
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, "git", &actions, nullptr, argv.data(), environ);
  // The parent's own write ends are closed next. While one stays open, ReadAll would never see the
  // end of the output.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  if (spawned != 0) {
    ::close(out[0]);
    ::close(err[0]);
    return run;
  }
  run.Started = true;
  // The error output drains on its own thread, so neither pipe can fill and stall git.
  std::thread errors([&] { run.Error = ReadAll(err[0]); });
  run.Out = ReadAll(out[0]);
  // The thread writes run.Error and reads err[0], so it must be done before either is touched
  // again.
  errors.join();
  ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  // Waits only after both pipes are drained: git could otherwise block on a full pipe while this
  // waits for it to end.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A git ended by a signal has no exit code and gets -1, which Git treats as a failure.
  run.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // posix_spawnp reports a missing program as the child's exit 127 on some C libraries.
  if (run.Code == 127 && run.Out.empty() && run.Error.empty()) run.Started = false;
  return run;
}

std::string GitChanges::Git(const std::u16string& root,
                            const std::vector<std::u16string>& arguments) {
  Run run = TryGit(root, arguments);
  if (!run.Started) throw GitFailure(kNotInstalled);
  if (run.Code == 0) return run.Out;
  // The call in Since passes --quiet, so git itself may say nothing about an unknown base. The
  // message is made from the last argument instead: "v2^{commit}" has 11 characters, 9 of them the
  // suffix, which leaves "v2".
  if (!arguments.empty() && arguments[0] == u"rev-parse") {
    std::u16string base = arguments.back();
    const std::u16string suffix = u"^{commit}";
    if (base.size() >= suffix.size() &&
        base.compare(base.size() - suffix.size(), suffix.size(), suffix) == 0) {
      base.resize(base.size() - suffix.size());
    }
    throw GitFailure(u"git doesn't know " + base);
  }
  std::u16string message = Trimmed(Decode(run.Error));
  if (message.empty()) message = u"git couldn't list the changes.";
  throw GitFailure(message);
}

// Blank lines are dropped, and a last line without a line break still counts.
std::vector<std::u16string> GitChanges::Lines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(u'\n', start);
    if (end == std::u16string_view::npos) end = text.size();
    std::u16string line = Trimmed(std::u16string(text.substr(start, end - start)));
    if (!line.empty()) lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

GitChanges::Changes GitChanges::Since(const std::u16string& root,
                                      const std::optional<std::u16string>& given) {
  const std::u16string base = given && !given->empty() ? *given : u"HEAD";
  // Run for its failure alone; the output is not used. An unknown base stops here with a message
  // that names it.
  Git(root, {u"rev-parse", u"--verify", u"--quiet", base + u"^{commit}"});
  Changes changes;
  // A path that is already listed keeps its place and takes the newer text.
  auto set = [&](const std::u16string& path, std::optional<std::u16string> text) {
    for (auto& [known, old] : changes) {
      if (known == path) {
        old = std::move(text);
        return;
      }
    }
    changes.emplace_back(path, std::move(text));
  };
  for (const std::u16string& path : Lines(Decode(Git(
           root, {u"diff", u"--name-only", u"--relative", u"--no-renames", base, u"--", u"."})))) {
    // The "./" makes git read the path from the root folder and not from the top of the
    // repository. A file that the base does not have makes the call fail, which is how an added
    // file gets no text.
    Run shown = TryGit(root, {u"show", base + u":./" + path});
    set(path, shown.Started && shown.Code == 0 ? std::optional(Decode(shown.Out)) : std::nullopt);
  }
  for (const std::u16string& path :
       Lines(Decode(Git(root, {u"ls-files", u"--others", u"--exclude-standard", u"--", u"."})))) {
    set(path, std::nullopt);
  }
  return changes;
}

}  // namespace Wendril::Testing
