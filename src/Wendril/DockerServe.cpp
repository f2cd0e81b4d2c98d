/*
 * Serves a project from a Docker Compose container and reduces the outcome to an exit code. Run
 * first builds the argument list, which also checks the settings; with a mount it then reads the
 * resolved Compose configuration and prepares folders for nested volumes before starting the
 * container. Docker processes go through Start and are reaped by Wait, which polls so that
 * cancellation can interrupt it. The container name is chosen up front because it is the only
 * handle for stopping the container afterwards. Bad settings travel as DockerProblem, failures to
 * start a process as runtime_error.
 */
#include "Wendril/DockerServe.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>

#include "Wendril.Core/Output/TextWriter.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

// POSIX leaves this declaration to the program; Start passes it on so docker inherits the
// environment, PATH included.
extern char** environ;

namespace Wendril {
namespace {

namespace fs = std::filesystem;
using Core::MapObject;
using Core::Value;

std::string U8(const std::u16string& text) { return Syntax::Utf8::Encode(text); }

// The error_code form makes a missing or unreachable path answer false instead of throwing.
bool IsFile(const std::u16string& path) {
  std::error_code error;
  return fs::is_regular_file(U8(path), error);
}

bool Blank(const std::u16string& text) {
  for (char16_t c : text) {
    if (c != u' ' && c != u'\t') return false;
  }
  return true;
}

// The 32 random hex digits keep serves that run at the same time from claiming the same name.
std::u16string ContainerName() {
  std::random_device device;
  std::u16string name = u"wendril-serve-";
  static const char16_t kHex[] = u"0123456789abcdef";
  for (int i = 0; i < 32; ++i) name += kHex[device() % 16];
  return name;
}

// A child started in `root` without a shell, in a process group of its own so that stopping
// it reaches everything it started. With `capture`, its output and error are read into them.
struct Child {
  // Out and Err stay -1 unless output is captured; then the caller must read and close them, which
  // ReadAll does. Pid must be passed to Wait so the process is reaped.
  pid_t Pid = -1;
  int Out = -1;
  int Err = -1;
};

Child Start(const std::u16string& root, const std::vector<std::u16string>& arguments,
            bool capture) {
  std::vector<std::string> words{"docker"};
  for (const auto& argument : arguments) words.push_back(U8(argument));
  // argv points into the strings of words, so words must be complete first: growing it later could
  // move the strings and leave the pointers dangling.
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::string folder = U8(root);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  int out[2] = {-1, -1}, err[2] = {-1, -1};
  if (capture) {
    // The close-on-exec flag keeps these descriptors out of other children, whose open write end
    // would stop ReadAll from ever seeing the end. The copies made by dup2 on 1 and 2 don't carry
    // the flag, so docker keeps those.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
      throw std::runtime_error(std::strerror(errno));
    }
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group whose id is the child's own pid, which is what lets Wait signal
  // -pid. It also means Ctrl+C at the terminal does not reach docker directly; cancellation has to
  // come through the token.
  posix_spawnattr_setpgroup(&attributes, 0);
  Child child;
  int failed = ::posix_spawnp(&child.Pid, "docker", &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The parent's write ends must go, or the pipes would stay open after docker exits and ReadAll
  // would block forever.
  if (capture) {
    ::close(out[1]);
    ::close(err[1]);
    child.Out = out[0];
    child.Err = err[0];
  }
  // posix_spawnp returns its error number rather than setting errno. No Child reaches the caller
  // in this case, so the read ends are closed here.
  if (failed != 0) {
    if (capture) {
      ::close(child.Out);
      ::close(child.Err);
    }
    throw std::runtime_error(std::strerror(failed));
  }
  return child;
}

// Blocks until every write end is closed or a read fails, then closes the descriptor, so call it
// once per descriptor.
std::string ReadAll(int descriptor) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(descriptor, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  ::close(descriptor);
  return text;
}

// The exit code, or none when the token fired first (the child is then killed).
std::optional<int> Wait(pid_t pid, const Core::CancellationToken& token,
                        std::optional<std::chrono::milliseconds> limit = std::nullopt) {
  // Polls every 20 ms because a blocking wait could notice neither the token nor the limit.
  // Passing the limit also gives none.
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    int status = 0;
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      // Follows the shell convention for a death by signal: SIGKILL, 9, gives 137.
      return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    }
    bool late = limit && std::chrono::steady_clock::now() - start > *limit;
    // The negative pid signals the whole group, and the blocking waitpid afterwards reaps the
    // child so no zombie remains. A child found finished above keeps its exit code even if the
    // token fired meanwhile.
    if (token.IsCancelled() || late) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Killing the docker client does not end the container, which runs under the Docker daemon, so it
// has to be stopped by name. A failure to start docker here becomes a message, not an exception.
void StopContainer(const std::u16string& root, const std::u16string& name,
                   Output::TextWriter& error) {
  try {
    // The container gets 3 seconds to end by itself; the 8000 ms limit below leaves the client
    // time beyond that to report back.
    Child child = Start(root, {u"stop", u"--time", u"3", name}, true);
    // Both pipes are drained, and the text dropped, so docker can't stall on a full one.
    std::thread out([&] { ReadAll(child.Out); });
    std::thread err([&] { ReadAll(child.Err); });
    // The serve's own token has already fired by now and would make Wait kill this command on its
    // first pass.
    Core::CancellationSource never;
    auto code = Wait(child.Pid, never.Token(), std::chrono::milliseconds(8000));
    out.join();
    err.join();
    if (!code) {
      error.WriteLine(u"Docker did not confirm that " + name + u" stopped. Check docker ps.");
    }
  } catch (const std::runtime_error&) {
    error.WriteLine(u"Docker did not confirm that " + name + u" stopped. Check docker ps.");
  }
}

// ComposeFile returns a configured path without looking for it, so existence is checked here. The
// two messages separate a configured file that is missing from a project that has none.
std::u16string FindComposeFile(const std::u16string& root,
                               const Core::DockerServeSettings& settings) {
  std::optional<std::u16string> file = DockerServe::ComposeFile(root, settings);
  if (file && IsFile(*file)) return *file;
  if (settings.ComposeFile) throw DockerProblem{u"Docker Compose file not found: " + *file + u"."};
  throw DockerProblem{
      u"Docker needs a Compose file in the project. Run wendril make docker to add one."};
}

// Creates the folder that a volume target needs below root, level by level. `relative` is the
// target without the mount prefix: "data/cache" gives root/data, then root/data/cache. Segments
// are checked before the first folder is made, so a bad target leaves nothing behind.
void EnsureVolumeDirectory(const std::u16string& root, const std::u16string& target,
                           const std::u16string& relative) {
  std::vector<std::u16string> segments;
  std::size_t start = 0;
  // The <= lets an empty text or a trailing slash yield an empty last segment, which is then
  // refused, as is the middle one of "a//b".
  while (start <= relative.size()) {
    std::size_t end = relative.find(u'/', start);
    if (end == std::u16string::npos) end = relative.size();
    segments.push_back(relative.substr(start, end - start));
    start = end + 1;
  }
  for (const auto& segment : segments) {
    bool bad = segment.empty() || segment == u"." || segment == u"..";
    for (char16_t c : segment) bad = bad || c == 0 || c == u'\\';
    if (bad) {
      throw DockerProblem{u"Docker Compose volume target '" + target +
                          u"' is not a valid subdirectory of the project."};
    }
  }
  std::u16string path = root;
  for (const auto& segment : segments) {
    path += u"/" + segment;
    struct stat info {};
    // lstat does not follow links, so a link in this place is refused even when it leads to a
    // directory.
    if (::lstat(U8(path).c_str(), &info) == 0) {
      if (!S_ISDIR(info.st_mode)) {
        throw DockerProblem{u"Docker Compose volume target '" + target +
                            u"' needs a directory at " + path + u"."};
      }
      continue;
    }
    std::error_code error;
    fs::create_directory(U8(path), error);
  }
}

}  // namespace

// A configured file is joined to root and normalised, so ops/../dev.yaml under /work/shop gives
// /work/shop/dev.yaml; an absolute one replaces root. Otherwise the first existing name in the
// list wins, so compose.yaml goes before docker-compose.yml.
std::optional<std::u16string> DockerServe::ComposeFile(const std::u16string& root,
                                                       const Core::DockerServeSettings& settings) {
  if (settings.ComposeFile) {
    fs::path path = fs::path(U8(root)) / U8(*settings.ComposeFile);
    return Syntax::Utf8::Decode(path.lexically_normal().string());
  }
  for (const char16_t* name :
       {u"compose.yaml", u"compose.yml", u"docker-compose.yaml", u"docker-compose.yml"}) {
    std::u16string path = root + u"/" + name;
    if (IsFile(path)) return path;
  }
  return std::nullopt;
}

std::vector<std::u16string> DockerServe::Arguments(const std::u16string& root,
                                                   const Core::DockerServeSettings& settings,
                                                   const std::u16string& container,
                                                   std::optional<std::u16string> environment,
                                                   bool reload) {
  std::u16string file = FindComposeFile(root, settings);
  // Docker would read a name with a leading dash as an option.
  if (Blank(settings.Service) || settings.Service.starts_with(u"-")) {
    throw DockerProblem{u"serve.docker.service needs a Compose service name, such as app."};
  }
  // A colon separates the parts of the --volume value, so the path can't contain one. The length
  // test refuses "/" alone, which would cover the container's whole file system.
  if (settings.Mount && (settings.Mount->size() < 2 || !settings.Mount->starts_with(u"/") ||
                         settings.Mount->find(u':') != std::u16string::npos)) {
    throw DockerProblem{
        u"serve.docker.mount needs an absolute container path, such as /app, or null."};
  }
  // --rm removes the container once it ends, and --service-ports publishes the service's ports,
  // which compose run otherwise leaves out.
  std::vector<std::u16string> words = {u"compose", u"--file",
                                       file,       u"run",
                                       u"--rm",    u"--service-ports",
                                       u"--name",  container,
                                       u"--env",   u"WENDRIL_SERVE_IN_DOCKER=1",
                                       u"--env",   u"WENDRIL_SERVE_MIGRATE=1"};
  if (settings.Build) words.push_back(u"--build");
  if (settings.Mount) {
    words.push_back(u"--volume");
    // For root /work/shop and mount /app this gives /work/shop:/app:ro. Being read-only, the mount
    // can't gain new folders from inside, hence PrepareVolumeDirectories.
    words.push_back(root + u":" + *settings.Mount + u":ro");
    // Applies only when no environment was passed. One that is present but blank stays as it is
    // and adds no WENDRIL_ENV below.
    if (!environment) environment = u"development";
  }
  if (environment && !Blank(*environment)) {
    words.push_back(u"--env");
    words.push_back(u"WENDRIL_ENV=" + *environment);
  }
  if (!reload) {
    words.push_back(u"--env");
    words.push_back(u"WENDRIL_LIVE_RELOAD=0");
  }
  // The service must come last: compose run takes words after it as the command to run in the
  // container.
  words.push_back(settings.Service);
  return words;
}

// Makes project folders for named volumes mounted inside the project mount: with mount /app, a
// volume at /app/cache needs root/cache. `json` is the output of compose config.
void DockerServe::PrepareVolumeDirectories(const std::u16string& root, const std::u16string& mount,
                                           const std::u16string& service, const std::string& json) {
  const DockerProblem invalid{u"Docker Compose returned an invalid volume configuration."};
  Value document;
  try {
    document = Core::Values::ParseJsonUtf8(json);
  } catch (const Core::WendrilException&) {
    throw invalid;
  }
  // A missing name, or a value that isn't a map, yields a default Value, so lookups can be chained
  // without checks between them.
  auto member = [](const Value& value, std::u16string_view name) {
    Value found;
    if (value.IsMap()) value.As<MapObject>()->TryGet(name, found);
    return found;
  };
  Value volumes = member(member(member(document, u"services"), service), u"volumes");
  if (volumes.IsNull()) return;
  if (!volumes.IsList()) throw invalid;
  // Both /app and /app/ become /app/. The closing slash keeps /apple/data from matching.
  std::u16string prefix = mount;
  while (!prefix.empty() && prefix.back() == u'/') prefix.pop_back();
  prefix += u"/";
  // Collected in full first, because the nesting test compares entries with each other and a
  // malformed item must throw before a folder is created.
  std::vector<std::pair<std::u16string, std::u16string>> entries;
  auto* list = volumes.As<Core::ListObject>();
  for (std::size_t i = 0; i < list->Count(); ++i) {
    Value item = list->At(i);
    Value type = member(item, u"type"), target = member(item, u"target");
    if (!item.IsMap() || !(type.IsNull() || type.IsText()) ||
        !(target.IsNull() || target.IsText())) {
      throw invalid;
    }
    std::u16string text = target.IsText() ? std::u16string(target.TextView()) : u"";
    while (!text.empty() && text.back() == u'/') text.pop_back();
    entries.emplace_back(type.IsText() ? std::u16string(type.TextView()) : u"", text);
  }
  for (const auto& [type, target] : entries) {
    // Skips bind mounts and targets outside the mount. A target equal to the mount lost its
    // closing slash above, so it doesn't match either.
    if (type != u"volume" || !target.starts_with(prefix)) continue;
    bool inside = false;
    for (const auto& [other_type, other] : entries) {
      // A target below another mount gets its folder there, not in the project: given /app/data
      // and /app/data/cache, only root/data is made. The other entry may be of any type.
      inside = inside ||
               (&other != &target && other.starts_with(prefix) && target.starts_with(other + u"/"));
    }
    if (!inside) EnsureVolumeDirectory(root, target, target.substr(prefix.size()));
  }
}

// Returns 0 when cancelled, 2 for a settings problem, 1 when docker can't be started, and
// otherwise docker's own exit code.
int DockerServe::Run(const std::u16string& root, const Core::DockerServeSettings& settings,
                     Output::TextWriter& error, const Core::CancellationToken& token, bool reload,
                     std::optional<std::u16string> environment) {
  if (token.IsCancelled()) return 0;
  std::u16string name = ContainerName();
  try {
    std::vector<std::u16string> arguments = Arguments(root, settings, name, environment, reload);
    if (settings.Mount) {
      std::u16string file = FindComposeFile(root, settings);
      // Lets Compose merge and resolve the file itself; --profile * keeps services that belong to
      // a profile from being left out.
      Child config = Start(root,
                           {u"compose", u"--file", file, u"--profile", u"*", u"config", u"--format",
                            u"json", settings.Service},
                           true);
      std::string out, err;
      // Both pipes are read at the same time: reading one after the other could block for good if
      // docker filled the second.
      std::thread reader([&] { err = ReadAll(config.Err); });
      out = ReadAll(config.Out);
      reader.join();
      std::optional<int> code = Wait(config.Pid, token);
      // With no limit given, none can only mean cancelled. No container exists yet, so there is
      // nothing to stop.
      if (!code) return 0;
      if (*code != 0) {
        error.Write(Syntax::Utf8::Decode(err));
        error.Flush();
        return *code;
      }
      PrepareVolumeDirectories(root, *settings.Mount, settings.Service, out);
    }
    // Without capture the container writes straight to this process's output and error.
    Child child = Start(root, arguments, false);
    std::optional<int> code = Wait(child.Pid, token);
    // If docker ended by itself just as the token fired, the result still counts as a cancelled
    // serve.
    if (code) return token.IsCancelled() ? 0 : *code;
    StopContainer(root, name, error);
    return 0;
  } catch (const DockerProblem& problem) {
    error.WriteLine(problem.Message);
    return 2;
  } catch (const std::runtime_error& failure) {
    error.WriteLine(
        u"Could not start Docker. Check that Docker and the Compose plugin are installed. " +
        Syntax::Utf8::Decode(failure.what()));
    return 1;
  }
}

}  // namespace Wendril
