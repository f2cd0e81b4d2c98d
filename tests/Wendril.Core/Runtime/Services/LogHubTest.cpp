/*
 * Follows log entries from their text and JSON forms through the hub to console, file and memory
 * providers. The hub is set up from a settings section or by adding providers, and an entry has to
 * pass both the hub's level and the provider's own. A provider that throws or that logs from
 * inside its own write must not disturb the others. Entries carry fixed times, so the expected
 * lines and file names don't depend on the clock.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Wendril.Core/Runtime/Services/LogHub.h"
#include "Wendril.Core/Runtime/Values/DateTicks.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Decode;
using Syntax::Utf8::Encode;

std::string ErrorOf(const std::function<void()>& f, std::u16string* type = nullptr) {
  try {
    f();
  } catch (const WendrilException& e) {
    if (type) *type = e.Type();
    return Encode(e.Message());
  }
  return "(no error)";
}

// 2026-11-20 13:26:41.8635774 at +01:00.
LogEntry At(LogLevel level, std::u16string message, int day = 20, int hour = 13) {
  LogEntry entry;
  // The last part counts units of 100 nanoseconds, seven digits after the seconds.
  DateParts parts{2026, 11, day, hour, 26, 41, 8635774};
  // The result is used without a check, so the day and hour passed in must form a real time.
  entry.Time = *DateTicks::FromParts(parts);
  entry.Offset = DateTicks::kPerHour;
  entry.Level = level;
  entry.Message = std::move(message);
  return entry;
}

Value Fields(const char16_t* json) { return Values::ParseJson(json); }

TEST(LogLevels, Parse) {
  // Case and outer spaces are ignored, and "warning" is another spelling of warn.
  EXPECT_EQ(LogLevels::Parse(Value::Text(u"  WARNING "), u"x"), LogLevel::Warn);
  EXPECT_EQ(LogLevels::Parse(Value::Text(u"Info"), u"x"), LogLevel::Info);
  EXPECT_EQ(LogLevels::Parse(Value::Text(u"off"), u"x"), LogLevel::Off);
  std::u16string type;
  // The second argument opens the message, so the reader learns which setting is wrong.
  EXPECT_EQ(ErrorOf([] { LogLevels::Parse(Value::Text(u"verbose"), u"logging.level"); }, &type),
            "logging.level: 'verbose' isn't a log level. Use trace, debug, info, warn, error, "
            "fatal or off.");
  EXPECT_EQ(type, u"Argument");
  // The message quotes the text untrimmed, with its spaces.
  EXPECT_EQ(ErrorOf([] { LogLevels::Parse(Value::Text(u" nope "), u"x"); }),
            "x: ' nope ' isn't a log level. Use trace, debug, info, warn, error, fatal or off.");
}

TEST(LogEntry, Lines) {
  LogEntry plain = At(LogLevel::Error, u"Disk full");
  // An empty time format leaves out the time and the space after it.
  EXPECT_EQ(plain.ToText(u""), u"ERROR Disk full");
  LogEntry db = At(LogLevel::Info, u"Connected");
  db.Category = u"db";
  // Field values that are empty or hold a space get quotes in the line, so that each name=value
  // pair can still be told apart.
  db.Fields = Fields(u"{\"host\": \"local\", \"who\": \"a b\", \"empty\": \"\", \"n\": 3}");
  EXPECT_EQ(Encode(db.ToText(u"HH:mm:ss")),
            "13:26:41 INFO  [db] Connected host=local who=\"a b\" empty=\"\" n=3");
  // Fractions are cut, not rounded: .8635774 would round to .864.
  EXPECT_EQ(Encode(db.ToText(u"HH:mm:ss.fff")).substr(0, 13), "13:26:41.863 ");
  EXPECT_EQ(Encode(db.ToText(u"o")).substr(0, 34), "2026-11-20T13:26:41.8635774+01:00 ");
  // The level is padded to five characters plus a space, so messages line up in a column.
  struct Case {
    LogLevel level;
    const char* padded;
  } levels[] = {{LogLevel::Trace, "TRACE "}, {LogLevel::Debug, "DEBUG "},
                {LogLevel::Info, "INFO  "},  {LogLevel::Warn, "WARN  "},
                {LogLevel::Error, "ERROR "}, {LogLevel::Fatal, "FATAL "}};
  for (const auto& c : levels)
    EXPECT_EQ(Encode(At(c.level, u"m").ToText(u"")), c.padded + std::string("m"));

  // A message cannot forge a second line or send escape codes to a terminal.
  LogEntry forged = At(LogLevel::Info, u"ok\nERROR fake entry\r\x1b[2J\x7f");
  // Field values go through the same escaping as the message, so neither can bring in a control
  // character.
  forged.Fields = Fields(u"{\"k\": \"x\\u001b]0;t\"}");
  EXPECT_EQ(Encode(forged.ToText(u"")),
            "INFO  ok\\nERROR fake entry\\r\\u001b[2J\\u007f k=x\\u001b]0;t");

  LogEntry json = At(LogLevel::Info, u"m");
  json.Category = u"db";
  json.Script = u"app.wendril";
  json.Line = 3;
  // A field can't replace a built-in key, so "level" is dropped. The comparison is case-sensitive,
  // so "Level" is kept.
  json.Fields = Fields(u"{\"id\": 1, \"level\": \"fake\", \"Level\": \"kept\"}");
  EXPECT_EQ(Encode(json.ToJson()),
            R"({"time":"2026-11-20T13:26:41.8635774+01:00","level":"info","message":"m",)"
            R"("category":"db","script":"app.wendril","line":3,"id":1,"Level":"kept"})");
  // JSON escapes the line feed inside the string, which keeps an entry on one line.
  EXPECT_EQ(Encode(At(LogLevel::Warn, u"a\nb").ToJson()),
            R"({"time":"2026-11-20T13:26:41.8635774+01:00","level":"warn","message":"a\nb"})");
}

TEST(LogHub, LevelsByCategory) {
  LogHub hub;
  hub.Configure(Fields(u"{\"levels\": {\"db\": \"debug\"}, \"providers\": []}"), {});
  // A level set for a category also covers the names below it after a dot, without regard to case.
  // "dbx" merely starts with the same letters and gets the default, info.
  EXPECT_EQ(hub.LevelFor(u"DB.Queries"), LogLevel::Debug);
  EXPECT_EQ(hub.LevelFor(u"dbx"), LogLevel::Info);
  EXPECT_EQ(hub.LevelFor(u""), LogLevel::Info);
  EXPECT_EQ(hub.LevelFor(std::nullopt), LogLevel::Info);
}

TEST(LogHub, DefaultConsoleAndLevels) {
  std::vector<std::u16string> errors;
  LogHub::Context context;
  context.WriteError = [&](const std::u16string& line) { errors.push_back(line); };
  LogHub hub;
  // A null section still gives a working hub: one console provider on the error stream, from info
  // upward, with a short time.
  hub.Configure(Value(), context);
  hub.Write(At(LogLevel::Debug, u"dropped"));
  hub.Write(At(LogLevel::Info, u"written"));
  // Off is a threshold and not a level for entries, so an entry that carries it is dropped.
  hub.Write(At(LogLevel::Off, u"never"));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(Encode(errors[0]), "13:26:41 INFO  written");

  // A provider's own level: error and fatal only, whatever the hub's level.
  std::vector<std::u16string> out;
  LogHub::Context stdout_context;
  stdout_context.WriteOut = [&](const std::u16string& line) { out.push_back(line); };
  LogHub strict;
  // Trace lets everything through the hub, so the provider's own level is what decides here. The
  // type and the stream match in any case, the empty time leaves the time out, and "yes" forces
  // color even though the output goes to a function and not to a terminal.
  strict.Configure(Fields(u"{\"level\": \"trace\", \"providers\": [{\"type\": \"Console\", "
                          u"\"stream\": \"STDOUT\", \"level\": \"error\", \"time\": \"\", "
                          u"\"color\": \"yes\"}]}"),
                   stdout_context);
  strict.Write(At(LogLevel::Warn, u"no"));
  strict.Write(At(LogLevel::Fatal, u"yes"));
  ASSERT_EQ(out.size(), 1u);
  // The escape codes wrap the whole line: 31 sets red and 0 resets it.
  EXPECT_EQ(Encode(out[0]), "\x1b[31mFATAL yes\x1b[0m");
}

TEST(LogHub, ConfigurationErrors) {
  // Each message starts with the path of the faulty setting. Providers are counted from 0, so the
  // file provider without a path, second in its list, is reported as providers[1].
  struct Case {
    const char16_t* section;
    std::string message;
  } cases[] = {
      {u"[1]", "logging should be a map, such as { level: 'debug' }, but is a list (1)."},
      {u"{\"levels\": 3}",
       "logging.levels should be a map of category to level, such as { db: 'debug' }."},
      {u"{\"providers\": {}}",
       "logging.providers should be a list, such as [{ type: 'console' }, { type: 'file', path: "
       "'app.log' }]."},
      {u"{\"providers\": [5]}",
       "logging.providers[0] should be a map, such as { type: 'file', path: 'app.log' }."},
      {u"{\"providers\": [{}]}",
       "logging.providers[0] needs a type, such as console, file or memory (or fn, a function)."},
      {u"{\"providers\": [{\"type\": \"smtp\"}]}",
       "logging.providers[0]: there is no log provider type 'smtp'. Types: console, file, memory, "
       "fn. Packages add others when imported (Wendril.Net adds http)."},
      {u"{\"providers\": [{\"type\": \"console\", \"stream\": \"out\"}]}",
       "logging.providers[0]: stream should be stdout or stderr."},
      {u"{\"providers\": [{\"type\": \"console\", \"format\": \"xml\"}]}",
       "logging.providers[0]: format should be text or json."},
      {u"{\"providers\": [{\"type\": \"console\", \"colour\": false}]}",
       "logging.providers[0]: colour is spelled color."},
      {u"{\"providers\": [{\"type\": \"memory\"}, {\"type\": \"file\"}]}",
       "logging.providers[1] needs a path."},
      {u"{\"providers\": [{\"type\": \"file\", \"path\": \"a.log\", \"roll\": \"hourly\"}]}",
       "logging.providers[0]: roll should be never or daily."},
      {u"{\"providers\": [{\"type\": \"memory\", \"level\": \"loud\"}]}",
       "logging.providers[0] level: 'loud' isn't a log level. Use trace, debug, info, warn, "
       "error, fatal or off."},
  };
  for (const auto& c : cases) {
    // A new hub for each case keeps one failed setup from affecting the next.
    LogHub hub;
    EXPECT_EQ(ErrorOf([&] { hub.Configure(Values::ParseJson(c.section), {}); }), c.message)
        << Encode(c.section);
  }
}

// Fails on every write.
class Broken : public ILogProvider {
 public:
  // This is not a WendrilException, so the hub has to cope with ordinary C++ exceptions from a
  // provider as well.
  void Write(const LogEntry&) override { throw std::runtime_error("disk on fire"); }
  void Flush() override {}
};

TEST(LogHub, FailingProviderReportedOnce) {
  std::vector<std::u16string> reports;
  // Failures go to this callback, since the hub can't rely on a failing provider to log them.
  LogHub hub([&](const std::u16string& text) { reports.push_back(text); });
  auto memory = std::make_shared<MemoryLogProvider>();
  // The broken provider is added first, so the memory provider gets its entries only if the hub
  // carries on after a failure.
  hub.AddProvider(std::make_shared<Broken>(), LogLevel::Trace, u"file");
  hub.AddProvider(memory, LogLevel::Trace, u"memory");
  for (int i = 0; i < 3; ++i) hub.Write(At(LogLevel::Info, u"m"));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(Encode(reports[0]), "Log provider 'file' failed.\ndisk on fire");
  // Three writes give a single report, yet none of the three entries is lost.
  EXPECT_EQ(memory->Entries().size(), 3u);
}

// Logs through the same hub from inside its own write.
class Echo : public ILogProvider {
 public:
  explicit Echo(LogHub& hub) : hub_(hub) {}
  void Write(const LogEntry& entry) override {
    // Counted before the nested write, so a repeated call would show in the count.
    ++seen;
    // Error passes the provider's level, so the hub's guard against nested writes is all that ends
    // the chain.
    hub_.Write(At(LogLevel::Error, u"again: " + entry.Message));
  }
  void Flush() override {}
  int seen = 0;

 private:
  // A plain reference, so the hub has to outlive its use here. The test declares the hub first for
  // that reason.
  LogHub& hub_;
};

TEST(LogHub, ProvidersDoNotRecurseAndEntriesMerge) {
  LogHub hub;
  auto echo = std::make_shared<Echo>(hub);
  hub.AddProvider(echo, LogLevel::Trace);
  hub.Write(At(LogLevel::Info, u"once"));
  EXPECT_EQ(echo->seen, 1);

  LogHub two;
  two.Configure(Fields(u"{\"providers\": [{\"type\": \"memory\"}, {\"type\": \"memory\", "
                       u"\"level\": \"error\"}]}"),
                {});
  // The error reaches both memory providers and the info entry just the first. The later time is
  // written first, so the expected order shows that Entries sorts by time and keeps the duplicate.
  two.Write(At(LogLevel::Error, u"late", 21));
  two.Write(At(LogLevel::Info, u"early", 19));
  std::string order;
  for (const auto& entry : two.Entries()) order += Encode(entry.Message) + " ";
  EXPECT_EQ(order, "early late late ");
}

TEST(FileLogProvider, AppendsWholeLines) {
  // The process id keeps test runs that happen at the same time out of each other's folder, and a
  // folder left over from an earlier run is removed first.
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("wendril-logs-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  LogHub::Context context;
  context.Folder = Decode(folder.string());
  LogHub hub;
  // Relative paths are resolved against the context's folder. The test doesn't create that folder
  // or logs below it, so the provider has to.
  hub.Configure(Fields(u"{\"providers\": [{\"type\": \"file\", \"path\": \"logs/app.log\", "
                       u"\"roll\": \"daily\"}, {\"type\": \"file\", \"path\": \"all.json\", "
                       u"\"format\": \"JSON\"}]}"),
                context);
  // One entry at 23 hours and one just after midnight: the daily file is chosen by the entry's own
  // local time and not by the clock at the time of writing.
  hub.Write(At(LogLevel::Info, u"late\nFAKE", 20, 23));
  hub.Write(At(LogLevel::Warn, u"next day", 21, 0));
  // A missing file reads as empty text, so the comparison fails with a clear difference and
  // nothing is thrown.
  auto read = [](const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  EXPECT_EQ(read(folder / "logs/app-2026-11-20.log"),
            "2026-11-20T23:26:41.8635774+01:00 INFO  late\\nFAKE\n");
  EXPECT_EQ(read(folder / "logs/app-2026-11-21.log"),
            "2026-11-21T00:26:41.8635774+01:00 WARN  next day\n");
  std::string json = read(folder / "all.json");
  // Without a daily roll both days share one file. Two line feeds for two entries show that the
  // one inside the first message was escaped.
  EXPECT_EQ(std::count(json.begin(), json.end(), '\n'), 2);
  struct stat info {};
  ASSERT_EQ(::stat((folder / "all.json").c_str(), &info), 0);
  // umask returns the former mask only by setting a new one. The file was created under that
  // former mask, so the expected mode is worked out from it: 0640 stays 0640 under 022 but becomes
  // 0600 under 077.
  EXPECT_EQ(info.st_mode & 0777, 0640u & ~static_cast<unsigned>(::umask(022)));
  std::filesystem::remove_all(folder);

  FileLogProvider plain(u"/tmp/x/app", false, true);
  // The day goes before the extension, as in the log files above, or at the end when there is
  // none.
  EXPECT_EQ(plain.PathFor(At(LogLevel::Info, u"m")), u"/tmp/x/app-2026-11-20");
}

}  // namespace
}  // namespace Wendril::Core
