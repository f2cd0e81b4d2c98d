/*
 * Backs the script's $log value: it filters messages by level, builds log entries and hands them
 * to the host's LogHub. A call comes in through TryCallMethod and reaches Log, which joins the
 * logger's own fields with those of the call. The hub belongs to the host and is configured from
 * the "logging" setting on first use, so Hub() has to come before a level is looked up. Providers
 * backed by a script function go the other way, turning an entry into a map and calling the
 * function with it. with() and named() make new loggers and leave the old one as it is.
 */
#include "Wendril.Core/Runtime/CorePackage/LoggerValue.h"

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/HostConfig.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/Names.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Services/ConfigLoader.h"
#include "Wendril.Core/Runtime/Services/LogHub.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {
namespace {

// Hands each entry to a script function, on the thread that logged; what the
// function logs meanwhile is dropped by the hub.
class FunctionLogProvider final : public ILogProvider {
 public:
  FunctionLogProvider(Interpreter& interpreter, Module* module, Value function)
      : interpreter_(interpreter), module_(module), function_(std::move(function)) {}
  // The function gets one positional argument, the map from ToMap, and its result is ignored.
  // Nothing is kept back, so Flush has no work to do.
  void Write(const LogEntry& entry) override {
    Value map = LoggerValue::ToMap(entry);
    interpreter_.Call(function_, std::span<const Value>(&map, 1), nullptr, nullptr, module_);
  }
  void Flush() override {}

 private:
  // The interpreter and the module are held without ownership, so both must outlive the provider.
  Interpreter& interpreter_;
  Module* module_;
  Value function_;
};

// Callers go on as if it can't return: MakeFunctionProvider uses the looked-up value straight
// after the failure branch.
[[noreturn]] void ConfigError(std::u16string message) {
  throw WendrilException(std::move(message), u"Config");
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

std::u16string Trimmed(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return std::u16string(text);
}

// Takes either a function or the name of one. A name is looked up once, when the provider is made,
// in the top scope of the module, so the function must be declared there by then.
std::shared_ptr<ILogProvider> MakeFunctionProvider(Interpreter& interpreter, Module* module,
                                                   const Value& options,
                                                   const std::u16string& label) {
  // A missing key leaves an empty Value, which fails the function test at the end and gets the
  // same message as a wrong type.
  Value key = ConfigLoader::FindKey(options, u"fn");
  Value function = key.IsText() ? options.As<MapObject>()->Get(key.TextView()) : Value();
  function = Values::Unwrap(function);
  if (function.IsText()) {
    std::u16string name = Trimmed(function.TextView());
    std::size_t skip = 0;
    while (skip < name.size() && (name[skip] == u'@' || name[skip] == u'$')) ++skip;
    // Leading sigils are dropped, so " @notify " and "$notify" both look for "notify".
    name.erase(0, skip);
    Value found;
    if (!module || !module->TopScope || !module->TopScope->TryGet(Names::Intern(name), found)) {
      ConfigError(label + u": there is no function called " + name + u". Declare it with " +
                  (module && module->IsCode ? u"fn " + name + u"(entry) { ... }"
                                            : u"<fn name=\"" + name + u"\" params=\"entry\" ...>") +
                  u".");
    }
    function = Values::Unwrap(found);
  }
  if (!function.IsFunction()) {
    ConfigError(label + u": fn should be a function, such as fn(entry) => ..., but got " +
                Values::Describe(function) + u".");
  }
  return std::make_shared<FunctionLogProvider>(interpreter, module, function);
}

LogHub::Context ProviderContext(Interpreter& interpreter, Module* module) {
  WendrilHost& host = interpreter.Host();
  LogHub::Context context;
  // The same rule as in Hub: the module's directory if it has one, else the host's working folder.
  context.Folder = module && !module->Directory.empty() ? module->Directory : host.WorkingFolder();
  // The host's own writers, not its captured output: log lines are no script output.
  context.WriteError = [&host](const std::u16string& line) { host.WriteError(line + u"\n"); };
  context.WriteOut = [&host](const std::u16string& line) { host.WriteLine(line); };
  context.Interactive = host.IsInteractive();
  // The lambdas hold the host and interpreter by reference and the module by pointer, so a hub
  // that keeps this context must not outlive them.
  context.MakeFunction = [&interpreter, module](const Value& options, const std::u16string& label) {
    return MakeFunctionProvider(interpreter, module, options, label);
  };
  return context;
}

// A positional argument wins over a named one.
const Value* FieldsArgument(const CallContext& context, std::size_t index) {
  if (context.Positional.size() > index) return &context.Positional[index];
  // Past the positional arguments only the named one is looked at.
  return context.Argument(context.Positional.size(), u"fields");
}

std::u16string MessageArgument(const CallContext& context, std::size_t index,
                               std::u16string_view method) {
  const Value* message = context.Argument(index, u"message");
  if (!message) {
    throw WendrilException(u"$log->" + std::u16string(method) + u"() needs a message.",
                           u"Argument");
  }
  return Values::ToStr(*message);
}

}  // namespace

// Anything but a map is replaced by a new empty one, so fields_ is always a map. Log and with()
// rely on this when they read it as a MapObject without a test.
LoggerValue::LoggerValue(Interpreter& interpreter, Module* module,
                         std::optional<std::u16string> category, Value fields)
    : HeapObject(ValueKind::Object),
      interpreter_(interpreter),
      module_(module),
      category_(std::move(category)),
      fields_(fields.IsMap() ? std::move(fields) : Value::Object(MapObject::Make())) {}

LogHub& LoggerValue::Hub(Interpreter& interpreter, Module* module) {
  WendrilHost& host = interpreter.Host();
  LogHub& hub = host.Logs();
  // Ends early once the hub is configured, and also when BeginConfigure refuses, so a call that
  // arrives while configuring is under way doesn't start it again.
  if (hub.IsConfigured() || !hub.BeginConfigure()) return hub;
  // Marked configured before anything is read, so a failing configuration is not retried.
  HostConfig::RefuseWhileLoading(host);
  // The module of the first logger used decides where the configuration is looked for; later
  // loggers of the same host get the hub as it was set up then.
  const std::u16string folder =
      module && !module->Directory.empty() ? module->Directory : host.WorkingFolder();
  std::shared_ptr<ConfigValue> config = HostConfig::For(host, folder);
  hub.Configure(config->Member(u"logging"), ProviderContext(interpreter, module));
  return hub;
}

// Goes to the host's hub directly and not through Hub(), so adding a provider doesn't itself load
// the configuration.
void LoggerValue::AddProvider(Interpreter& interpreter, Module* module, const Value& map,
                              std::u16string_view label) {
  interpreter.Host().Logs().Add(map, ProviderContext(interpreter, module), label);
}

void LoggerValue::Log(LogLevel level, std::u16string message, const Value& fields_argument,
                      std::optional<std::int32_t> line) const {
  // Fetched before any test, so even a message that is then dropped sets up the hub, and a broken
  // configuration shows on the first call.
  LogHub& hub = Hub();
  if (level == LogLevel::Off) return;
  // Tested before the maps are built, so a message under the threshold costs little.
  if (level <
      hub.LevelFor(category_ ? std::optional<std::u16string_view>(*category_) : std::nullopt)) {
    return;
  }
  // A new map for each entry, so the logger's own fields stay unchanged. The call's fields are set
  // last and win where a key is in both.
  auto fields = MapObject::Make();
  fields->SetAll(*fields_.As<MapObject>());
  const Value& extra = Values::Unwrap(fields_argument);
  // Null adds nothing. An error is itself a map here, so its test must come before the one for
  // plain maps, or all its keys would be spread into the fields.
  if (extra.IsNull()) {
  } else if (extra.IsMap() && IsError(extra)) {
    const auto* error = extra.As<MapObject>();
    fields->Set(u"error", error->Get(u"message"));
    fields->Set(u"error_type", error->Get(u"type"));
    Value error_line = error->Get(u"line");
    if (!error_line.IsNull()) fields->Set(u"error_line", error_line);
  } else if (extra.IsMap()) {
    fields->SetAll(*extra.As<MapObject>());
  } else if (extra.Kind() == ValueKind::Object && extra.Object()->AsWObject()) {
    // Stores the object's text as it is at the moment of logging, not the object.
    fields->Set(u"value", Value::Text(extra.Object()->AsWObject()->ToText()));
  } else {
    fields->Set(u"value", extra);
  }
  LogEntry entry = LogEntry::Now(level, std::move(message));
  entry.Category = category_;
  entry.Fields = Value::Object(std::move(fields));
  if (module_) entry.Script = module_->DisplayName;
  entry.Line = line;
  hub.Write(entry);
}

// Goes by shape alone: any map with all five keys counts as an error, whatever else it holds,
// while one with just type and message is logged as plain fields. The argument must already be a
// map.
bool LoggerValue::IsError(const Value& map) {
  const auto* m = map.As<MapObject>();
  return m->Contains(u"type") && m->Contains(u"message") && m->Contains(u"line") &&
         m->Contains(u"column") && m->Contains(u"file");
}

// Sets all seven keys every time, with an empty Value for what the entry lacks, so a script
// function can read each of them without a test.
Value LoggerValue::ToMap(const LogEntry& entry) {
  auto map = MapObject::Make(7);
  map->Set(u"time", Value::Text(entry.TimeText()));
  map->Set(u"level", Value::Text(std::u16string(LogLevels::Name(entry.Level))));
  map->Set(u"category", entry.Category ? Value::Text(*entry.Category) : Value());
  map->Set(u"message", Value::Text(entry.Message));
  map->Set(u"fields", entry.Fields.IsMap() ? entry.Fields : Value::Object(MapObject::Make()));
  map->Set(u"script", entry.Script ? Value::Text(*entry.Script) : Value());
  map->Set(u"line", entry.Line ? Value::Number(*entry.Line) : Value());
  return Value::Object(std::move(map));
}

bool LoggerValue::TryGetMember(std::u16string_view name, Value& result) {
  if (name == u"category") {
    result = category_ ? Value::Text(*category_) : Value();
    return true;
  }
  if (name == u"fields") {
    result = fields_;
    return true;
  }
  return false;
}

bool LoggerValue::TryCallMethod(CallContext& context, std::u16string_view name, Value& result) {
  // The index is cast to LogLevel, so the order must match the enum's.
  static constexpr std::u16string_view kLevels[] = {u"trace", u"debug", u"info",
                                                    u"warn",  u"error", u"fatal"};
  std::optional<LogLevel> named_level;
  for (std::size_t i = 0; i < std::size(kLevels); ++i) {
    if (name == kLevels[i]) named_level = static_cast<LogLevel>(i);
  }
  // Unknown names leave before Hub() is called, so they neither load the configuration nor touch
  // the result.
  if (!named_level && name != u"log" && name != u"is_enabled" && name != u"with" &&
      name != u"named" && name != u"entries" && name != u"flush") {
    return false;
  }
  LogHub& hub = Hub();
  result = Value();
  if (named_level) {
    const Value* fields = FieldsArgument(context, 1);
    Log(*named_level, MessageArgument(context, 0, name), fields ? *fields : Value());
  } else if (name == u"log") {
    const Value* level = context.Argument(0, u"level");
    if (!level) throw WendrilException(u"$log->log() needs a level.", u"Argument");
    LogLevel parsed = LogLevels::Parse(*level, u"$log->log() level");
    // The level takes the first place here, so message and fields each stand one place later than
    // in info() and the like.
    const Value* fields = FieldsArgument(context, 2);
    Log(parsed, MessageArgument(context, 1, name), fields ? *fields : Value());
  } else if (name == u"is_enabled") {
    const Value* level = context.Argument(0, u"level");
    LogLevel parsed = LogLevels::Parse(level ? *level : Value(), u"$log->is_enabled()");
    // The same two tests as in Log, so true means that Log would write the entry. Off is never
    // enabled.
    result = Value::Boolean(
        parsed != LogLevel::Off &&
        parsed >= hub.LevelFor(category_ ? std::optional<std::u16string_view>(*category_)
                                         : std::nullopt));
  } else if (name == u"with") {
    const Value* map = context.Argument(0, u"fields");
    const Value extra = map ? Values::Unwrap(*map) : Value();
    if (!extra.IsMap()) {
      throw WendrilException(u"$log->with() needs a map of fields, such as { user: $id }.",
                             u"Argument");
    }
    // Copies into a new map, so this logger and others made from it don't see the added fields.
    // The new ones replace old ones of the same name.
    auto fields = MapObject::Make();
    fields->SetAll(*fields_.As<MapObject>());
    fields->SetAll(*extra.As<MapObject>());
    result = Value::Object(
        MakeRef<LoggerValue>(interpreter_, module_, category_, Value::Object(std::move(fields))));
  } else if (name == u"named") {
    std::u16string part =
        context.Positional.empty() ? std::u16string() : Values::ToStr(context.Positional[0]);
    // Names nest with a dot: "db" from a logger called "app" gives "app.db", and from one without
    // a category just "db".
    std::u16string category = category_ ? *category_ + u"." + part : part;
    result = Value::Object(MakeRef<LoggerValue>(interpreter_, module_, category, fields_));
  } else if (name == u"entries") {
    auto list = ListObject::Make();
    for (const LogEntry& entry : hub.Entries()) list->Append(ToMap(entry));
    result = Value::Object(std::move(list));
  } else {
    hub.Flush();
  }
  return true;
}

std::u16string LoggerValue::ToText() const {
  return category_ ? u"logger (" + *category_ + u")" : u"logger";
}

// The fields map is the only script value a logger holds, so it is the only object to report, and
// only while it isn't shared yet.
void LoggerValue::ListUnshared(std::vector<HeapObject*>& out) const {
  HeapObject* fields = fields_.Object();
  if (fields && !fields->IsShared()) out.push_back(fields);
}

}  // namespace Wendril::Core
