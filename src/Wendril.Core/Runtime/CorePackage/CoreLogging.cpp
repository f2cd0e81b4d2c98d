// The core package's logging surface: the `$log` variable and its methods,
// the `<log>` element (one entry with the element's line) and the
// `<log_provider>` element, which adds a provider to the host's log hub.
#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/CorePackage/LoggerValue.h"
#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/ElementRun.h"
#include "Wendril.Core/Runtime/Interpreter/Names.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Services/LogHub.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Metadata/AttributeInfo.h"
#include "Wendril.Syntax/Metadata/ElementInfo.h"

namespace Wendril::Core {
namespace {

using Syntax::AttributeInfo;
using Syntax::AttributeKind;

// The logger starts without a category: the nullopt stands where LogElement passes its category
// attribute.
Value Log(Interpreter& interpreter, Module& module) {
  return Value::Object(MakeRef<LoggerValue>(interpreter, &module, std::nullopt, Value()));
}

// Every logger method: the call's own name says which.
Value LoggerMethod(const Value& receiver, CallContext& context) {
  // The receiver is used as a LoggerValue without a check, so this function may be registered only
  // for the type of those values. A name that TryCallMethod doesn't take gives null.
  Value result;
  if (!receiver.As<LoggerValue>()->TryCallMethod(context, context.Name, result)) return Value();
  return result;
}

// Names an attribute in the form the module is written in, for error messages: `log level` in a
// code module, `<log level>` otherwise.
std::u16string AsWritten(const Module& module, std::u16string_view element,
                         std::u16string_view attribute) {
  if (module.IsCode) return std::u16string(element) + u" " + std::u16string(attribute);
  return u"<" + std::u16string(element) + u" " + std::u16string(attribute) + u">";
}

ElementResult LogElement(ElementRun& run) {
  std::optional<std::u16string> message = run.Text(u"message");
  // Without a level attribute the entry is written at info.
  LogLevel level = LogLevel::Info;
  if (const AttributePlan* attribute = run.Attribute(u"level")) {
    try {
      level = LogLevels::Parse(Value::Text(attribute->Text), AsWritten(run.From, u"log", u"level"));
    } catch (WendrilException& error) {
      // The parser knows only the text, so the attribute's place is added here. The bare throw
      // passes on the same exception object, with that place in it.
      run.LocateAt(error, attribute);
      throw;
    }
  }
  Value fields = run.Attribute(u"fields") ? run.Eval(u"fields") : Value();
  // The element's offset in the source is turned into a line number, so that the entry points at
  // the element itself.
  const std::int32_t line = run.From.PositionOf(run.Element.Offset).first;
  LoggerValue logger(run.Owner, &run.From, run.Text(u"category"), Value());
  // The content is turned into text only when there is no message, so expressions in the content
  // don't run otherwise. The test is whether a message is held, not whether it has any characters.
  logger.Log(level, message ? std::move(*message) : run.ContentText(), fields, line);
  return {};
}

// Used to trim the function name below; just these four characters count as blank.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

ElementResult LogProviderElement(ElementRun& run) {
  LogHub& hub = run.Owner.Host().Logs();
  // With `replace` the hub is emptied before the new provider is added at the end; clearing it any
  // later would remove the new one too.
  if (run.Flag(u"replace", false)) {
    hub.ClearProviders();
  } else {
    LoggerValue::Hub(run.Owner, &run.From);
  }
  auto map = MapObject::Make();
  for (std::u16string_view name : {u"type", u"name", u"level", u"format", u"path", u"roll",
                                   u"stream", u"color", u"time", u"url", u"batch"}) {
    // Attributes that weren't written are left out of the map instead of being set to null, so
    // AddProvider can tell the two apart.
    if (!run.Attribute(name)) continue;
    map->Set(name, Value::Text(run.Text(name).value_or(u"")));
  }
  for (std::u16string_view name : {u"headers", u"batch"}) {
    // These are evaluated instead of read as text, so that headers, for one, can stay a map.
    if (run.Attribute(name)) map->Set(name, run.Eval(name));
  }
  if (const AttributePlan* fn = run.Attribute(u"fn")) {
    // A view into the attribute's own text: trimming moves its ends and leaves the text alone, so
    // the error below can still quote it as written. Blanks go first, then leading @ and $ signs,
    // so ` @save ` looks up `save`.
    std::u16string_view name = fn->Text;
    while (!name.empty() && IsBlank(name.front())) name.remove_prefix(1);
    while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
    while (!name.empty() && (name.front() == u'@' || name.front() == u'$')) name.remove_prefix(1);
    Value function;
    if (!run.In.TryGet(Names::Intern(name), function)) {
      // The suggested declaration follows the module's form, so that it can be pasted where the
      // element stands.
      std::u16string declare =
          run.From.IsCode ? u"fn " + std::u16string(name) + u"(entry) { ... }"
                          : u"<fn name=\"" + std::u16string(name) + u"\" params=\"entry\" ...>";
      throw run.FailAt(fn,
                       u"fn=\"" + fn->Text + u"\": there is no function called " +
                           std::u16string(name) + u". Declare it with " + declare + u".",
                       u"Name");
    }
    // The map carries the function value itself, not its name, so the name needn't be looked up
    // again in this scope later.
    map->Set(u"fn", function);
  }
  // By now the settings are checked as a whole, so a failure is located with no attribute, unlike
  // the missing function above, which is reported at `fn`.
  try {
    std::u16string label = run.From.ElementHint(u"log_provider");
    // The hub is given what it needs to make function providers here.
    LoggerValue::AddProvider(run.Owner, &run.From, Value::Object(std::move(map)), label);
  } catch (WendrilException& error) {
    run.LocateAt(error, nullptr);
    throw;
  }
  return {};
}

AttributeInfo A(std::u16string name, AttributeKind kind, std::u16string description) {
  return AttributeInfo(std::move(name), kind, std::move(description));
}

}  // namespace

// The names and kinds declared here have to agree with how the two element functions read them: an
// attribute read with run.Eval is an expression, and one read with run.Flag is a bool.
void CorePackage::RegisterLogging(PackageBuilder& builder) {
  builder.Variable(u"log", Log);
  for (std::u16string_view name : {u"trace", u"debug", u"info", u"warn", u"error", u"fatal", u"log",
                                   u"with", u"named", u"is_enabled", u"entries", u"flush"}) {
    // All names share one function, which passes the called name on to the logger. A new logger
    // method therefore needs its name in this list and a case in LoggerValue::TryCallMethod.
    builder.Method(u"logger", std::u16string(name), LoggerMethod);
  }
  {
    Syntax::ElementInfo info;
    info.Name = u"log";
    info.Description = u"Writes one log entry, with the element's line.";
    // The element takes content because LogElement falls back to it when there is no message
    // attribute.
    info.Content = Syntax::ContentKind::Template;
    info.Attributes = {
        A(u"level", AttributeKind::String, u"trace, debug, info, warn, error or fatal."),
        A(u"message", AttributeKind::TemplateText, u"The message, instead of the content."),
        A(u"category", AttributeKind::TemplateText, u"A dotted category, such as db.queries."),
        A(u"fields", AttributeKind::Expression, u"A map of extra data, or an error.")};
    info.Example = u"<log level=\"warn\">Card declined for {$name}</log>";
    // The info is moved away here; the braces give the next element a fresh one under the same
    // name.
    builder.Element(std::move(info), LogElement);
  }
  {
    Syntax::ElementInfo info;
    info.Name = u"log_provider";
    info.Description = u"Sends log entries somewhere: the terminal, a file, memory or a function.";
    // LogProviderElement reads attributes alone, so the element takes no content.
    info.Content = Syntax::ContentKind::Empty;
    info.Attributes = {
        A(u"type", AttributeKind::String, u"console, file or memory."),
        A(u"fn", AttributeKind::String, u"A function that receives each entry."),
        A(u"level", AttributeKind::String, u"The lowest level it receives."),
        A(u"format", AttributeKind::String, u"text or json."),
        A(u"path", AttributeKind::TemplateText, u"The file of a file provider."),
        A(u"roll", AttributeKind::String, u"never or daily."),
        A(u"stream", AttributeKind::String, u"stderr or stdout."),
        A(u"color", AttributeKind::Bool, u"Whether text lines are coloured by level."),
        A(u"time", AttributeKind::String, u"The time pattern of text lines, such as HH:mm:ss."),
        A(u"url", AttributeKind::TemplateText, u"Where a network provider posts entries."),
        A(u"headers", AttributeKind::Expression, u"Headers of a network provider."),
        A(u"batch", AttributeKind::Expression, u"How many entries a network provider sends."),
        A(u"name", AttributeKind::String, u"The provider's name in messages."),
        A(u"replace", AttributeKind::Bool, u"Whether it replaces every provider so far.")};
    info.Example = u"<log_provider type=\"file\" path=\"logs/app.log\" roll=\"daily\" />";
    builder.Element(std::move(info), LogProviderElement);
  }
}

}  // namespace Wendril::Core
