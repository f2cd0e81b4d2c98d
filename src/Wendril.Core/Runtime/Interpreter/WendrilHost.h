// What a running script sees of the world around it: the standard streams,
// the script arguments, the working folder and the environment. The console
// host serves the command line; the text host keeps output in strings, so
// tests read exactly what a script printed.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Services/ConfigLoader.h"

namespace Wendril::Output {
class TextWriter;
class TextReader;
class StringWriter;
}  // namespace Wendril::Output

namespace Wendril::Core {

class LogHub;

// A per-host service kept in the host's item map ("Wendril.Config", ...).
class HostItem {
 public:
  virtual ~HostItem() = default;
};

class WendrilHost {
 public:
  // Null writers and reader stand for the console's.
  WendrilHost(Output::TextWriter* out, Output::TextWriter* error, Output::TextReader* in);
  virtual ~WendrilHost();

  // The console's streams and the process's working folder.
  static std::shared_ptr<WendrilHost> Console();
  // Output and errors kept in strings; no input.
  static std::shared_ptr<WendrilHost> Text();

  void Write(std::u16string_view text);
  void WriteLine(std::u16string_view text);
  void WriteError(std::u16string_view text);
  // A failure as the labelled error report, on the error output.
  void Report(const std::exception_ptr& failure);
  void Flush();
  // One line of input without its line end, or none at the end.
  std::optional<std::u16string> ReadLine();
  // Whether standard output is an interactive terminal (colour is allowed).
  bool IsInteractive() const { return interactive_; }
  void SetInteractive(bool interactive) { interactive_ = interactive; }

  // The writer output goes to now: the innermost capture, else the host's own.
  Output::TextWriter& Out() const { return captures_.empty() ? *out_ : *captures_.back(); }
  Output::TextWriter& Error() const { return *error_; }

  // Undoes one push of CaptureOutput or ProvideInput when it goes.
  class Pushed {
   public:
    Pushed() = default;
    explicit Pushed(std::function<void()> undo) : undo_(std::move(undo)) {}
    Pushed(Pushed&& other) noexcept : undo_(std::move(other.undo_)) { other.undo_ = nullptr; }
    Pushed& operator=(Pushed&& other) noexcept {
      if (this != &other) {
        Dispose();
        undo_ = std::exchange(other.undo_, nullptr);
      }
      return *this;
    }
    ~Pushed() { Dispose(); }
    void Dispose() {
      if (undo_) std::exchange(undo_, nullptr)();
    }

   private:
    std::function<void()> undo_;
  };
  // Output written through the host goes to `writer` until the result goes; captures nest.
  Pushed CaptureOutput(Output::TextWriter& writer);
  // Reads take lines from `reader` until the result goes; none are left once it is used up.
  Pushed ProvideInput(Output::TextReader& reader);

  // Text host only: everything written so far.
  std::u16string OutText() const;
  std::u16string ErrorText() const;

  const std::vector<std::u16string>& ScriptArguments() const { return arguments_; }
  void SetScriptArguments(std::vector<std::u16string> arguments) {
    arguments_ = std::move(arguments);
  }
  // The folder relative paths start from: the process's at construction.
  const std::u16string& WorkingFolder() const { return working_folder_; }
  void SetWorkingFolder(std::u16string folder) { working_folder_ = std::move(folder); }
  // A full path for a path relative to the working folder.
  std::u16string FullPath(std::u16string_view path) const;

  // The item stored under `key`, or the one `make` gives, stored first; the
  // item map's lock is held only for the look-up and the store.
  template <class T, class Make>
  std::shared_ptr<T> ItemOr(std::u16string_view key, Make make) {
    std::lock_guard guard(items_lock_);
    auto found = items_.find(key);
    if (found != items_.end()) {
      if (auto item = std::dynamic_pointer_cast<T>(found->second)) return item;
    }
    std::shared_ptr<T> made = make();
    items_[std::u16string(key)] = made;
    return made;
  }
  std::shared_ptr<HostItem> Item(std::u16string_view key) const;
  // Keeps an object (a configure script's interpreter, whose values the
  // settings may hold) alive as long as the host.
  void KeepAlive(std::shared_ptr<void> object);
  void SetItem(std::u16string key, std::shared_ptr<HostItem> item);

  // The host's log hub, made on first use; provider failures go to the error writer.
  LogHub& Logs();
  // Writes out what providers hold back; a run's end calls it.
  void FlushLogs();

  // The project options the command put on the host, or none.
  std::optional<ConfigOptions> ProjectOptions;
  // The variables of the `.env` files `@env()` and configure scripts see.
  std::optional<std::vector<std::pair<std::u16string, std::u16string>>> EnvironmentFileValues;
  // Variables the host sets over the process environment; a null value hides
  // the variable. Tests and embedding hosts set them.
  std::optional<std::vector<std::pair<std::u16string, std::optional<std::u16string>>>>
      EnvironmentOverrides;
  // The process environment is not shown to scripts (a playground host).
  bool HidesProcessEnvironment = false;
  // Set only on the host of a configure script: `$config` is refused there, and its relative
  // paths start from the script's folder before the allowed root.
  bool LoadingConfig = false;
  // The folder scripts may touch, or none for no restriction, and how messages name it ("the
  // site folder", "the project folder").
  std::optional<std::u16string> AllowedRoot;
  std::u16string AllowedRootName = u"the allowed folder";
  // False makes every operation that changes files fail (CheckWrite).
  bool CanWrite = true;

  // While set, @now() and @today() read this date (ticks and kind) instead of the clock.
  struct FixedTime {
    std::int64_t Ticks = 0;
    std::uint8_t Kind = 0;
  };
  std::optional<FixedTime> FixedNow;
  // Set by the test runner only: the test file it runs, and whether a test is running now.
  std::optional<std::u16string> TestFile;
  bool InTest = false;
  // What a service undoes after each test (run last first) and after the file (run in order).
  std::vector<std::function<void()>> TestCleanups;
  std::vector<std::function<void()>> FileCleanups;
  // Set on the hosts that run documentation examples: their default database is a private,
  // empty one, so an example never touches the project's data.
  bool Sandbox = false;

  // Refuses writing on a read-only host: "{what} can't change files here: files are read-only."
  void CheckWrite(std::u16string_view what) const;
  // The full path of a path a script wrote, relative to `folder` (else the working folder), or
  // under the allowed root when there is one; then CheckPath.
  std::u16string ResolvePath(std::u16string_view path,
                             const std::optional<std::u16string>& folder) const;
  // Refuses a full path outside the allowed root, also through links; `written` is the path as
  // the script wrote it, for the message.
  void CheckPath(const std::u16string& full, std::optional<std::u16string_view> written) const;

 private:
  std::unique_ptr<Output::StringWriter> own_out_, own_error_;
  Output::TextWriter* out_;
  Output::TextWriter* error_;
  Output::TextReader* in_;
  std::vector<Output::TextWriter*> captures_;
  std::vector<Output::TextReader*> inputs_;
  // Spawned threads write through the same host.
  std::mutex write_lock_;
  std::vector<std::u16string> arguments_;
  std::u16string working_folder_;
  bool interactive_ = false;
  mutable std::mutex items_lock_;
  std::map<std::u16string, std::shared_ptr<HostItem>, std::less<>> items_;
  std::vector<std::shared_ptr<void>> kept_;
  std::mutex logs_lock_;
  std::unique_ptr<LogHub> logs_;
};

}  // namespace Wendril::Core
