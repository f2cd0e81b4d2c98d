/*
 * Turns logging settings into registered providers and passes each entry to those whose minimum
 * level it meets. Configure reads the default level, the category levels and the provider maps;
 * Add builds a provider from one map and registers it through AddProvider. Write tests the
 * category level, takes a snapshot of the registrations and calls the providers with lock_
 * released. An ordinary failure in one provider is reported and the rest still get the entry. The
 * providers at the end format the entry into a line or keep a copy of it.
 */
#include "Wendril.Core/Runtime/Services/LogHub.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "Wendril.Core/Runtime/Services/ConfigLoader.h"
#include "Wendril.Core/Runtime/Values/ControlSignal.h"
#include "Wendril.Core/Runtime/Values/DateTicks.h"
#include "Wendril.Core/Runtime/Values/ErrorReport.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/FlagText.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

// Entries a provider logs while it writes are dropped, on every hub of the thread.
thread_local int provider_depth = 0;

// Lowers the count on every way out of the scope, exceptions included. Without that, an `exit`
// thrown through Write would leave the count above zero and silence the thread's logging from then
// on.
struct DepthGuard {
  DepthGuard() { ++provider_depth; }
  ~DepthGuard() { --provider_depth; }
};

// As it can't return, a branch that ends in this call needs no value or return after it, as in the
// unknown-type branch of Add.
[[noreturn]] void ConfigError(std::u16string message) {
  throw WendrilException(std::move(message), u"Config");
}

// An option of a provider map, looked up ignoring case; null when absent.
Value Option(const Value& map, std::u16string_view name) {
  // FindKey gives the key the map itself holds, and Get then reads by that text. A result that
  // isn't text means no match.
  Value key = ConfigLoader::FindKey(map, name);
  return key.IsText() ? map.As<MapObject>()->Get(key.TextView()) : Value();
}

std::u16string Lower(const Value& value) {
  return Syntax::TextCase::ToLowerAscii(Values::ToStr(value));
}

// True for JSON, false for text. An absent option means text, while an unknown word is an error
// and not a silent fallback.
bool Format(const Value& map, std::u16string_view label) {
  Value option = Option(map, u"format");
  std::u16string format = option.IsNull() ? u"text" : Lower(option);
  if (format != u"text" && format != u"json") {
    ConfigError(std::u16string(label) + u": format should be text or json.");
  }
  return format == u"json";
}

// Text is off only when Read recognises it as a false word; text it can't read counts as on.
// Values that aren't text go by truthiness.
bool Flag(const Value& original) {
  const Value& value = Values::Unwrap(original);
  if (value.IsText()) {
    std::optional<bool> flag = Syntax::FlagText::Read(value.TextView());
    return !(flag && !*flag);
  }
  return Values::Truthy(value);
}

std::u16string ErrorText(std::exception_ptr error) {
  // An exception_ptr can't be inspected directly, so it is thrown again and sorted by the
  // handlers. WendrilException comes first because its message is already UTF-16 and needs no
  // decoding.
  try {
    std::rethrow_exception(std::move(error));
  } catch (const WendrilException& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return Syntax::Utf8::Decode(e.what());
  } catch (...) {
    return u"an unknown failure";
  }
}

}  // namespace

// The list starts empty and not null, since Write, Flush and Entries dereference the snapshot
// without a test.
LogHub::LogHub(std::function<void(const std::u16string&)> report)
    : report_(std::move(report)), registrations_(std::make_shared<const List>()) {}

LogHub::LogHub(FailureReport report)
    : failure_report_(std::move(report)), registrations_(std::make_shared<const List>()) {}

// The acquire load pairs with the release stores below, so a reader that sees a new list also sees
// its registrations filled in. The returned pointer keeps that list alive even if it is replaced
// meanwhile.
std::shared_ptr<const LogHub::List> LogHub::Snapshot() const {
  return std::atomic_load_explicit(&registrations_, std::memory_order_acquire);
}

void LogHub::AddProvider(std::shared_ptr<ILogProvider> provider, LogLevel level,
                         std::optional<std::u16string> name) {
  auto registration = std::make_shared<Registration>();
  registration->Name = name ? *name : u"provider";
  registration->Provider = std::move(provider);
  registration->Level = level;
  // Copying and storing must be one step among writers. Two calls starting from the same list
  // would otherwise each publish their own copy, and the later store would lose the other's
  // registration.
  std::lock_guard guard(lock_);
  configured_.store(true, std::memory_order_release);
  auto next = std::make_shared<List>(*Snapshot());
  next->push_back(std::move(registration));
  std::atomic_store_explicit(&registrations_, std::shared_ptr<const List>(std::move(next)),
                             std::memory_order_release);
}

// A Write or Flush already under way still calls the old providers through its snapshot. The
// default and category levels stay as they are, and a later BeginConfigure returns false.
void LogHub::ClearProviders() {
  std::lock_guard guard(lock_);
  configured_.store(true, std::memory_order_release);
  std::atomic_store_explicit(&registrations_, std::make_shared<const List>(),
                             std::memory_order_release);
}

// The map ignores case, so DB and db share one level and the later call wins.
void LogHub::SetCategoryLevel(std::u16string_view category, LogLevel level) {
  std::lock_guard guard(lock_);
  levels_[std::u16string(category)] = level;
}

// The nearest named ancestor decides. With levels set for app and app.db, app.db.pool is cut to
// app.db and takes that level, app.web is cut to app, and web ends at the default.
LogLevel LogHub::LevelFor(std::optional<std::u16string_view> category) const {
  std::lock_guard guard(lock_);
  if (!category || category->empty()) return default_level_;
  std::u16string_view at = *category;
  while (!at.empty()) {
    auto found = levels_.find(at);
    if (found != levels_.end()) return found->second;
    std::size_t dot = at.find_last_of(u'.');
    at = dot == std::u16string_view::npos ? std::u16string_view() : at.substr(0, dot);
  }
  return default_level_;
}

// Settings take effect as they are read, so an error further on leaves earlier levels and
// providers in force. Providers are added to those already registered and replace none.
void LogHub::Configure(const Value& original, const Context& context) {
  const Value& section = Values::Unwrap(original);
  if (!section.IsNull() && !section.IsMap()) {
    ConfigError(u"logging should be a map, such as { level: 'debug' }, but is " +
                Values::Describe(section) + u".");
  }
  // Set before the levels and providers are read, so an error in them still leaves the hub
  // configured. A section of the wrong kind has thrown before this.
  configured_.store(true, std::memory_order_release);
  Value level = section.IsMap() ? Option(section, u"level") : Value();
  if (!level.IsNull()) {
    LogLevel parsed = LogLevels::Parse(level, u"logging.level");
    // Parsing comes before the lock, so a bad name changes nothing. The guard must end with this
    // block, because SetCategoryLevel takes the same non-recursive mutex.
    std::lock_guard guard(lock_);
    default_level_ = parsed;
  }
  Value levels = section.IsMap() ? Values::Unwrap(Option(section, u"levels")) : Value();
  if (!levels.IsNull()) {
    if (!levels.IsMap()) {
      ConfigError(u"logging.levels should be a map of category to level, such as { db: 'debug' }.");
    }
    for (const auto& entry : levels.As<MapObject>()->Snapshot()) {
      std::u16string key(entry.Key.TextView());
      SetCategoryLevel(key, LogLevels::Parse(entry.Item, u"logging.levels." + key));
    }
  }
  Value providers = section.IsMap() ? Values::Unwrap(Option(section, u"providers")) : Value();
  // Only an absent or null list brings the default console. An empty list isn't null, so it adds
  // no provider at all.
  if (providers.IsNull()) {
    auto console = MapObject::Make();
    console->Set(u"type", Value::Text(u"console"));
    Add(Value::Object(std::move(console)), context, u"the console log");
    return;
  }
  // A range is turned down by its kind even where IsList accepts it, because the items are read
  // through ListObject.
  if (!providers.IsList() || providers.Kind() == ValueKind::Range) {
    ConfigError(
        u"logging.providers should be a list, such as [{ type: 'console' }, { type: 'file', "
        u"path: 'app.log' }].");
  }
  const auto* list = providers.As<ListObject>();
  Value item;
  // TryAt returns false past the last item, which ends the loop. The index makes the label, so the
  // first item is logging.providers[0] in errors.
  for (std::size_t i = 0; list->TryAt(i, item); ++i) {
    std::u16string label = u"logging.providers[" + Syntax::Utf8::Decode(std::to_string(i)) + u"]";
    const Value& map = Values::Unwrap(item);
    if (!map.IsMap()) {
      ConfigError(label + u" should be a map, such as { type: 'file', path: 'app.log' }.");
    }
    Add(map, context, label);
  }
}

// Registration is the last step, so an error in an option leaves the list untouched. The caller
// shares ownership of the returned provider with the hub.
std::shared_ptr<ILogProvider> LogHub::Add(const Value& map, const Context& context,
                                          std::u16string_view label_view) {
  std::u16string label(label_view);
  Value type_option = Option(map, u"type");
  std::u16string type;
  if (!type_option.IsNull()) {
    type = Values::ToStr(type_option);
  } else if (!Option(map, u"fn").IsNull()) {
    // A map with just fn is enough; its type is then taken as fn.
    type = u"fn";
  } else {
    ConfigError(label + u" needs a type, such as console, file or memory (or fn, a function).");
  }
  Value level_option = Option(map, u"level");
  // Trace is the lowest level, so a provider without a level takes whatever passes the category
  // test.
  LogLevel level =
      level_option.IsNull() ? LogLevel::Trace : LogLevels::Parse(level_option, label + u" level");
  // Matching ignores case, but type keeps its spelling for the error text and the default name:
  // Console is registered as Console.
  std::u16string kind = Syntax::TextCase::ToLowerAscii(type);
  std::shared_ptr<ILogProvider> provider;
  if (kind == u"console") {
    Value stream_option = Option(map, u"stream");
    std::u16string stream = stream_option.IsNull() ? u"stderr" : Lower(stream_option);
    if (stream != u"stdout" && stream != u"stderr") {
      ConfigError(label + u": stream should be stdout or stderr.");
    }
    bool json = Format(map, label);
    // Unknown options are otherwise passed over without a word; this spelling gets an error so
    // that the setting isn't lost unnoticed.
    if (!Option(map, u"colour").IsNull()) ConfigError(label + u": colour is spelled color.");
    Value color = Option(map, u"color");
    Value time = Option(map, u"time");
    // Without a color option, Interactive decides for either stream. An empty time text is kept,
    // and leaves the time out of the line.
    provider = std::make_shared<ConsoleLogProvider>(
        stream == u"stdout" ? context.WriteOut : context.WriteError, json,
        color.IsNull() ? context.Interactive : Flag(color),
        time.IsNull() ? u"HH:mm:ss" : Values::ToStr(time));
  } else if (kind == u"file") {
    Value path = Option(map, u"path");
    if (path.IsNull()) ConfigError(label + u" needs a path.");
    std::u16string text = Values::ToStr(path);
    std::u16string_view trimmed = text;
    while (!trimmed.empty() && trimmed.front() == u' ') trimmed.remove_prefix(1);
    // Besides giving a clear error, this ensures that text has at least one character, which
    // full.front() below needs.
    if (trimmed.empty()) throw WendrilException(u"The path is empty.", u"Argument");
    bool json = Format(map, label);
    Value roll_option = Option(map, u"roll");
    std::u16string roll = roll_option.IsNull() ? u"never" : Lower(roll_option);
    if (roll != u"never" && roll != u"daily") {
      ConfigError(label + u": roll should be never or daily.");
    }
    std::u16string full = text;
    // A path without a leading slash starts at the context's folder: app.log with the folder
    // /srv/site becomes /srv/site/app.log.
    if (full.front() != u'/') full = context.Folder + u"/" + full;
    provider = std::make_shared<FileLogProvider>(full, json, roll == u"daily");
  } else if (kind == u"memory") {
    provider = std::make_shared<MemoryLogProvider>();
  } else if (kind == u"fn" && context.MakeFunction) {
    provider = context.MakeFunction(map, label);
  } else {
    // Function providers and the types of imported packages need the interpreter's layer.
    ConfigError(label + u": there is no log provider type '" + type +
                u"'. Types: console, file, memory, fn. Packages add others when imported "
                u"(Wendril.Net adds http).");
  }
  Value name = Option(map, u"name");
  AddProvider(provider, level, name.IsNull() ? type : Values::ToStr(name));
  return provider;
}

// An entry has two thresholds to pass. With db at Debug and a provider at Warn, a Debug entry for
// db passes the first and is skipped by that provider.
void LogHub::Write(const LogEntry& entry) {
  // Off is the highest level, so an entry carrying it would pass every comparison below.
  if (entry.Level == LogLevel::Off) return;
  if (entry.Level < LevelFor(entry.Category ? std::optional<std::u16string_view>(*entry.Category)
                                            : std::nullopt)) {
    return;
  }
  // Stops the recursion that would start if a provider's own log call came back to it.
  if (provider_depth > 0) return;
  std::shared_ptr<const List> list = Snapshot();
  DepthGuard depth;
  for (const auto& registration : *list) {
    if (registration->Level > entry.Level) continue;
    try {
      registration->Provider->Write(entry);
    } catch (const ControlSignal&) {
      // `exit` inside a function provider ends the script, not just the entry.
      throw;
    } catch (const WorkCancelled&) {
      // Cancellation has to unwind through the hub. In the handler below it would be taken for a
      // provider failure, and the work would go on.
      throw;
    } catch (...) {
      Report(*registration, std::current_exception());
    }
  }
}

// Failures here share the Failed flag with Write, so a provider already reported stays quiet.
void LogHub::Flush() {
  std::shared_ptr<const List> list = Snapshot();
  for (const auto& registration : *list) {
    try {
      registration->Provider->Flush();
    } catch (const WorkCancelled&) {
      throw;
    } catch (...) {
      Report(*registration, std::current_exception());
    }
  }
}

void LogHub::Report(Registration& registration, const std::exception_ptr& error) {
  // The exchange lets one thread report even when several fail at once. The flag is never cleared,
  // yet the provider is still called for later entries.
  if (registration.Failed.exchange(true)) return;
  const std::u16string heading = u"Log provider '" + registration.Name + u"' failed.";
  // The host's error report gets the exception itself, the plain one gets text, and with neither
  // set the failure is dropped.
  if (failure_report_) {
    failure_report_(heading, error);
  } else if (report_) {
    report_(heading + u"\n" + ErrorText(error));
  }
}

std::vector<LogEntry> LogHub::Entries() const {
  std::vector<LogEntry> entries;
  for (const auto& registration : *Snapshot()) {
    if (auto* memory = dynamic_cast<MemoryLogProvider*>(registration->Provider.get())) {
      for (auto& entry : memory->Entries()) entries.push_back(std::move(entry));
    }
  }
  std::stable_sort(entries.begin(), entries.end(), [](const LogEntry& a, const LogEntry& b) {
    // Subtracting the offset compares moments in UTC: 13:00 at +01:00 comes before 12:30 at
    // +00:00. The stable sort keeps entries of the same moment in the order they were collected.
    return a.Time - a.Offset < b.Time - b.Offset;
  });
  return entries;
}

void MemoryLogProvider::Write(const LogEntry& entry) {
  std::lock_guard guard(lock_);
  entries_.push_back(entry);
}

// Returns a copy made under the lock, so the caller can walk it while other threads keep logging.
std::vector<LogEntry> MemoryLogProvider::Entries() const {
  std::lock_guard guard(lock_);
  return entries_;
}

void ConsoleLogProvider::Write(const LogEntry& entry) {
  // Calling an empty std::function would throw, so a provider without a writer stays silent.
  if (!write_line_) return;
  if (json_) {
    write_line_(entry.ToJson());
    return;
  }
  std::u16string line = entry.ToText(time_pattern_);
  // Only text is coloured; JSON has returned above, as escape codes around it would make the line
  // unparseable.
  if (color_) {
    std::u16string_view code;
    // These are ANSI foreground colours: 90 grey, 36 cyan, 33 yellow and 31 red. LogHub::Write
    // drops Off entries; its case completes the switch.
    switch (entry.Level) {
      case LogLevel::Trace:
      case LogLevel::Debug:
        code = u"90";
        break;
      case LogLevel::Info:
        code = u"36";
        break;
      case LogLevel::Warn:
        code = u"33";
        break;
      case LogLevel::Error:
      case LogLevel::Fatal:
      case LogLevel::Off:
        code = u"31";
        break;
    }
    line = u"\x1b[" + std::u16string(code) + u"m" + line + u"\x1b[0m";
  }
  write_line_(line);
}

// The date goes before the extension and comes from the entry, not from the moment of writing:
// logs/app.log becomes logs/app-2026-11-20.log.
std::u16string FileLogProvider::PathFor(const LogEntry& entry) const {
  if (!daily_) return path_;
  std::size_t slash = path_.find_last_of(u'/');
  std::size_t name_start = slash == std::u16string::npos ? 0 : slash + 1;
  std::size_t dot = path_.find_last_of(u'.');
  // The dot must lie inside the file name and not start it. For logs.d/app and for .log the date
  // is therefore added at the end.
  if (dot == std::u16string::npos || dot <= name_start) dot = path_.size();
  return path_.substr(0, dot) + u"-" + entry.FormatTime(u"yyyy-MM-dd") + path_.substr(dot);
}

// Formatting is done before the lock is taken. As folder and file are opened or created for each
// entry, a log that was moved or deleted starts afresh with the next one.
void FileLogProvider::Write(const LogEntry& entry) {
  std::u16string target = PathFor(entry);
  std::string line = Syntax::Utf8::Encode(json_ ? entry.ToJson() : entry.ToText(u"o"));
  line += '\n';
  std::string path = Syntax::Utf8::Encode(target);
  std::lock_guard guard(lock_);
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder);
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
  if (fd < 0) {
    throw std::runtime_error("can't open " + path + " for appending: " + std::strerror(errno));
  }
  // One write per entry, so appends from other processes never split a line.
  std::size_t done = 0;
  // A write may take only part of the line, so the loop goes on from done, and a call interrupted
  // by a signal is repeated.
  while (done < line.size()) {
    ssize_t wrote = ::write(fd, line.data() + done, line.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      // Saved first, since close may overwrite errno.
      int error = errno;
      ::close(fd);
      throw std::runtime_error("can't append to " + path + ": " + std::strerror(error));
    }
    done += static_cast<std::size_t>(wrote);
  }
  ::close(fd);
}

}  // namespace Wendril::Core
