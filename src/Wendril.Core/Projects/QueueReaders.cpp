// The reader of the `queue` section into QueueSettings.
#include "Wendril.Core/Projects/ProjectJson.h"
#include "Wendril.Core/Projects/SettingsSections.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Core {

// Built on the first call and kept. The constructor seeds a connection for each entry and
// ReadConnection accepts only these drivers, so an added entry takes effect in both; the driver
// list in ReadConnection's warnings is separate text.
const std::vector<std::u16string>& QueueSettings::Drivers() {
  static const std::vector<std::u16string> drivers{u"sync", u"memory", u"file", u"database"};
  return drivers;
}

// Seeds one connection per driver, named after it, so Default's "file" names a real connection
// even when a project has no queue section.
QueueSettings::QueueSettings() {
  for (const std::u16string& driver : Drivers()) {
    Connection connection;
    connection.Name = driver;
    connection.Driver = driver;
    Connections.Set(driver, connection);
  }
}

// No environment, or one without an entry of its own, falls back to Default. The result is only a
// name, which the caller still has to look up in Connections.
std::u16string QueueSettings::DefaultFor(const std::optional<std::u16string>& environment) const {
  if (environment) {
    if (const std::u16string* connection = DefaultByEnvironment.Find(*environment))
      return *connection;
  }
  return Default;
}

namespace {

bool IsTableName(std::u16string_view name) {
  // ^[A-Za-z_][A-Za-z0-9_]{0,62}$: at most 63 characters, as databases allow.
  if (name.empty() || name.size() > 63) return false;
  using Syntax::CharClass::IsAsciiDigit;
  using Syntax::CharClass::IsAsciiLetter;
  // Digits are allowed from the second character on: "jobs_2" passes and "2_jobs" fails.
  if (!IsAsciiLetter(name[0]) && name[0] != u'_') return false;
  for (char16_t c : name) {
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != u'_') return false;
  }
  return true;
}

// Takes each table name separately: a refused value warns, leaves that field at its default and
// reading goes on. The value is checked before the key, so an unknown key with a bad value is
// warned about for its value.
void ReadTables(const JsonValue& value, const std::u16string& full, QueueSettings::Connection& c,
                ProjectConfig& config) {
  if (!ProjectConfig::Object(JsonElement{value}, full + u".tables", config)) return;
  for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it) {
    std::u16string key(JsonText(it->name));
    std::u16string name = full + u".tables." + key;
    auto text = ProjectConfig::String(JsonElement{it->value}, name, config);
    if (!text) continue;
    std::u16string table = ProjectText::Trim(*text);
    if (!IsTableName(table)) {
      config.Warnings.push_back(name +
                                u" should be a table name: letters, digits and _, such as "
                                u"\"jobs\".");
      continue;
    }
    // Picks the field of the connection that the key writes to. Null means an unknown key, so it
    // has to be ruled out before the assignment through the pointer.
    std::u16string* field = key == u"jobs"      ? &c.JobsTable
                            : key == u"failed"  ? &c.FailedTable
                            : key == u"locks"   ? &c.LocksTable
                            : key == u"batches" ? &c.BatchesTable
                                                : nullptr;
    if (!field) {
      config.Warnings.push_back(
          SettingsSections::Get(u"queue.connections.*.tables").Unknown(key, full + u".tables"));
      continue;
    }
    *field = table;
  }
}

// Starts from a fresh Connection with the struct's defaults, not from the one the constructor
// seeded, and stores it only once its driver is known to be valid. A "file" entry that gives only
// a path therefore warns about the driver and leaves the seeded "file" connection as it was.
void ReadConnection(std::u16string_view member, const JsonValue& value, QueueSettings& queue,
                    ProjectConfig& config) {
  std::u16string full = u"queue.connections." + std::u16string(member);
  if (!value.IsObject()) {
    config.Warnings.push_back(full + u" should be an object { \u2026 }.");
    return;
  }
  QueueSettings::Connection connection;
  connection.Name = std::u16string(member);
  for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it) {
    std::u16string key(JsonText(it->name));
    const JsonValue& v = it->value;
    if (key == u"driver") {
      if (v.IsString()) {
        // Drivers() holds lower-case names and is compared exactly below, so " File " has to
        // become "file" here.
        connection.Driver = Syntax::TextCase::ToLowerInvariant(ProjectText::Trim(JsonText(v)));
      } else {
        config.Warnings.push_back(full + u".driver should be a string.");
        // Clears a driver read earlier in the same object, so the check after the loop refuses the
        // connection.
        connection.Driver.reset();
      }
    } else if (key == u"path") {
      connection.Path = ProjectConfig::String(JsonElement{v}, full + u".path", config);
    } else if (key == u"connection") {
      connection.Database = ProjectConfig::String(JsonElement{v}, full + u".connection", config);
    } else if (key == u"url_env") {
      connection.UrlEnv = ProjectConfig::String(JsonElement{v}, full + u".url_env", config);
    } else if (key == u"auto_create") {
      // Unlike the optional text fields above, which take whatever String returns, a refused flag
      // leaves AutoCreate at true.
      if (auto flag = ProjectConfig::Bool(JsonElement{v}, full + u".auto_create", config)) {
        connection.AutoCreate = *flag;
      }
    } else if (key == u"tables") {
      ReadTables(v, full, connection, config);
    } else {
      config.Warnings.push_back(SettingsSections::Get(u"queue.connections.*").Unknown(key, full));
    }
  }
  const std::u16string drivers = u"sync, memory, file, database";
  // Can only be decided after the loop, since the driver may come after other keys. A driver that
  // isn't a string also ends here, so it gets two warnings.
  if (!connection.Driver) {
    config.Warnings.push_back(full + u" needs a driver: " + drivers + u".");
    return;
  }
  for (const std::u16string& driver : QueueSettings::Drivers()) {
    if (*connection.Driver == driver) {
      queue.Connections.Set(member, connection);
      return;
    }
  }
  // Two names get a more helpful message than the general one, but in all three cases the
  // connection isn't stored.
  if (*connection.Driver == u"redis") {
    config.Warnings.push_back(full + u": the redis driver isn't available yet. Drivers: " +
                              drivers + u".");
  } else if (*connection.Driver == u"sqlite") {
    config.Warnings.push_back(full +
                              u": use the database driver, with \"connection\" naming a sqlite "
                              u"database in database.connections.");
  } else {
    config.Warnings.push_back(full + u": there is no queue driver '" + *connection.Driver +
                              u"'. Drivers: " + drivers + u".");
  }
}

}  // namespace

// Writes over the defaults already in config.Queue. A bad value adds a warning and the loop goes
// on to the next key, so one mistake doesn't lose the rest of the section.
void ProjectConfig::ReadQueue(const JsonElement& element, ProjectConfig& config) {
  if (!Object(element, u"queue", config)) return;
  QueueSettings& queue = config.Queue;
  for (auto it = element.V.MemberBegin(); it != element.V.MemberEnd(); ++it) {
    std::u16string key(JsonText(it->name));
    const JsonValue& value = it->value;
    if (key == u"default") {
      if (value.IsString()) {
        queue.Default = std::u16string(JsonText(value));
      } else {
        config.Warnings.emplace_back(u"queue.default should be a string.");
      }
    } else if (key == u"queues") {
      // The list is taken whole or not at all: ["high", 5] is refused and the former queues stay.
      // Blank names are dropped, so ["high", " "] gives just "high", while [" "] leaves nothing
      // and is refused too.
      bool ok = value.IsArray();
      std::vector<std::u16string> names;
      if (ok) {
        for (const JsonValue& item : value.GetArray()) {
          ok = ok && item.IsString();
          if (!ok) break;
          std::u16string name = ProjectText::Trim(JsonText(item));
          if (!name.empty()) names.push_back(name);
        }
      }
      if (ok && !names.empty()) {
        queue.Queues = names;
        // Tells a list written in the project from the built-in {"default"}, even when both hold
        // the same names.
        queue.QueuesGiven = true;
      } else {
        config.Warnings.emplace_back(
            u"queue.queues should be a list of queue names, first checked first, e.g. [\"high\", "
            u"\"default\"].");
      }
    } else if (key == u"connections") {
      if (!value.IsObject()) {
        config.Warnings.emplace_back(u"queue.connections should be an object { \u2026 }.");
        continue;
      }
      for (auto c = value.MemberBegin(); c != value.MemberEnd(); ++c) {
        ReadConnection(JsonText(c->name), c->value, queue, config);
      }
    } else if (key == u"failed") {
      if (!Object(JsonElement{value}, u"queue.failed", config)) continue;
      for (auto m = value.MemberBegin(); m != value.MemberEnd(); ++m) {
        std::u16string member(JsonText(m->name));
        if (member == u"keep") {
          // Held in seconds, like the default of 604800, which is 7 × 24 × 3600, or seven days.
          if (auto seconds = Duration(JsonElement{m->value}, u"queue.failed.keep", config)) {
            queue.FailedKeep = *seconds;
          }
        } else {
          config.Warnings.push_back(SettingsSections::Get(u"queue.failed").Unknown(member));
        }
      }
    } else if (key == u"worker") {
      if (!Object(JsonElement{value}, u"queue.worker", config)) continue;
      for (auto m = value.MemberBegin(); m != value.MemberEnd(); ++m) {
        std::u16string member(JsonText(m->name));
        if (member == u"concurrency") {
          // The upper bound of 64 is what lets the result be narrowed to int32_t without loss.
          if (auto n = WholeNumber(m->value, 1, 64)) {
            queue.WorkerConcurrency = static_cast<int32_t>(*n);
          } else {
            config.Warnings.emplace_back(
                u"queue.worker.concurrency should be a whole number from 1 to 64.");
          }
        } else if (member == u"sleep") {
          if (auto seconds = Duration(JsonElement{m->value}, u"queue.worker.sleep", config)) {
            queue.WorkerSleep = *seconds;
          }
        } else {
          // Without a label, Unknown puts the section's own name before the key, which is right
          // here because "queue.worker" has no wildcard.
          config.Warnings.push_back(SettingsSections::Get(u"queue.worker").Unknown(member));
        }
      }
    } else if (key == u"env") {
      if (!Object(JsonElement{value}, u"queue.env", config)) continue;
      for (auto e = value.MemberBegin(); e != value.MemberEnd(); ++e) {
        std::u16string environment(JsonText(e->name));
        // The label carries the real environment name into the warnings. Without it an unknown key
        // would be reported under "queue.env.*".
        std::u16string label = u"queue.env." + environment;
        if (!Object(JsonElement{e->value}, label, config)) continue;
        for (auto m = e->value.MemberBegin(); m != e->value.MemberEnd(); ++m) {
          std::u16string member(JsonText(m->name));
          if (member == u"default") {
            if (auto text = String(JsonElement{m->value}, label + u".default", config)) {
              queue.DefaultByEnvironment.Set(environment, *text);
            }
          } else {
            config.Warnings.push_back(SettingsSections::Get(u"queue.env.*").Unknown(member, label));
          }
        }
      }
    } else {
      config.Warnings.push_back(SettingsSections::Get(u"queue").Unknown(key));
    }
  }
  // Waits for the end of the loop because "default" may come before "connections" in the file. The
  // seeded connections count, so a default of "memory" needs no entry of its own. This only warns:
  // Default keeps the name, and the names in DefaultByEnvironment take no part in the check.
  if (!queue.Connections.Contains(queue.Default)) {
    config.Warnings.push_back(u"queue.default names the connection '" + queue.Default +
                              u"', which isn't in queue.connections.");
  }
}

}  // namespace Wendril::Core
