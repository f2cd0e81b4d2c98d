// The core package's configuration surface: the `$config` variable and its
// methods, the `<config>` element that reloads it (or loads a separate value
// into a variable) and `@parse_env`, which reads `.env` text into a map.
#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Core/Runtime/CorePackage/ConfigObject.h"
#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/ElementRun.h"
#include "Wendril.Core/Runtime/Interpreter/HostConfig.h"
#include "Wendril.Core/Runtime/Interpreter/Names.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Services/AppFolders.h"
#include "Wendril.Core/Runtime/Services/DotEnv.h"
#include "Wendril.Core/Runtime/Services/ProcessEnvironment.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Metadata/AttributeInfo.h"
#include "Wendril.Syntax/Metadata/ElementInfo.h"
#include "Wendril.Syntax/Metadata/NameList.h"

namespace Wendril::Core {
namespace {

using Syntax::AttributeInfo;
using Syntax::AttributeKind;

// The name the project nearest the folder gives its app (app.name, else name), or none; a
// project file that can't be read gives none, and the script's own name serves.
std::optional<std::u16string> ProjectAppName(const std::u16string& folder) {
  try {
    if (std::optional<std::u16string> file = ProjectConfig::Find(folder)) {
      const ProjectConfig project = ProjectConfig::Load(*file);
      return project.App.Name ? project.App.Name : project.Name;
    }
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

// Picks which settings a module's `$config` wraps. A module shipped by a package gets a separate
// value built from the working folder's project options, while other modules get the one
// HostConfig::For gives for their own folder, the same call ConfigElement makes when it reloads.
Value Config(Interpreter& interpreter, Module& module) {
  WendrilHost& host = interpreter.Host();
  if (module.ShippedBy) {
    // A package's own script runs before the script that imports it and lives in the package's
    // folder: the host's value, made by the first module that asks, must not come from there.
    std::optional<ConfigOptions> options = HostConfig::ProjectOptions(host.WorkingFolder());
    // The project's options go in as a clone, so this value's options stay apart from the
    // project's. With no project options it starts from defaults.
    return Value::Object(MakeRef<ConfigObject>(
        host, HostConfig::Separate(host, host.WorkingFolder(),
                                   options ? options->Clone() : ConfigOptions())));
  }
  // A project's settings (and its `.env` exports) are in place before the first statement.
  HostConfig::PrepareProject(host, module.Directory);
  return Value::Object(MakeRef<ConfigObject>(host, HostConfig::For(host, module.Directory)));
}

// One body serves all the methods of `$config`: the name is a template argument, so each
// instantiation is a plain function that can be registered without a closure.
template <const char16_t* kName>
Value ConfigMethod(const Value& receiver, CallContext& context) {
  auto* object = receiver.As<ConfigObject>();
  Value result;
  // When TryCallMethod reports false, a default Value goes back instead of whatever result holds.
  if (!object->TryCallMethod(context, kName, result)) return Value();
  return result;
}

// These names are arrays with static storage because a string literal can't be a template argument
// for ConfigMethod.
constexpr char16_t kGet[] = u"get";
constexpr char16_t kHas[] = u"has";
constexpr char16_t kRequire[] = u"require";
constexpr char16_t kEnvironment[] = u"environment";
constexpr char16_t kAll[] = u"all";
constexpr char16_t kSources[] = u"sources";
constexpr char16_t kReload[] = u"reload";

// Empty names are dropped, so the list can come out empty. ConfigElement assigns it whole, which
// means a given `files` or `require` replaces the earlier list and doesn't add to it.
std::vector<std::u16string> NameListOf(const AttributePlan& attribute) {
  std::vector<std::u16string> names;
  for (std::u16string& name : Syntax::NameList::Names(attribute.Text)) {
    if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}

// Works in three steps: choose the starting options, lay the given attributes over them, then
// either reload the current value or load a separate one into a variable. An attribute left out
// keeps what the starting options had.
ElementResult ConfigElement(ElementRun& run) {
  WendrilHost& host = run.Owner.Host();
  // Stands first, so a refusal comes before an attribute is evaluated or a setting changes.
  HostConfig::RefuseWhileLoading(host);
  const std::u16string& folder = run.From.Directory;
  // Runs with `into` as well, and before host.ProjectOptions is read below; keep that order unless
  // For is known not to affect those options.
  std::shared_ptr<ConfigValue> current = HostConfig::For(host, folder);
  const AttributePlan* into = run.Attribute(u"into");
  ConfigOptions options;
  if (!into) {
    // The edits below work on a clone, so an error on the way, such as defaults that are no map,
    // leaves the current value's options as they were.
    options = current->Options().Clone();
  } else if (host.ProjectOptions) {
    // A separate value starts from the project's options, not from what an earlier `<config>` gave
    // the current value. Without project options it keeps the defaults made above.
    options = host.ProjectOptions->Clone();
  }
  if (std::optional<std::u16string> env = run.Text(u"env")) options.Environment = *env;
  if (const AttributePlan* files = run.Attribute(u"files")) options.Files = NameListOf(*files);
  if (const AttributePlan* prefix = run.Attribute(u"prefix")) options.Prefix = prefix->Text;
  if (std::optional<std::u16string> root = run.Text(u"root")) options.Root = *root;
  if (const AttributePlan* defaults = run.Attribute(u"defaults")) {
    Value map = Values::Unwrap(run.Eval(*defaults));
    // Checked after unwrapping. The accepted map replaces the earlier defaults and isn't merged
    // with them.
    if (!map.IsMap()) {
      throw run.FailAt(defaults,
                       std::u16string(run.From.IsCode ? u"config defaults" : u"<config defaults>") +
                           u" needs a map, such as defaults=\"{ server: { port: 8080 } }\".",
                       u"Argument");
    }
    options.Defaults = map;
  }
  if (const AttributePlan* require = run.Attribute(u"require")) {
    options.Require = NameListOf(*require);
  }
  // Three cases: left out keeps the folder already in the options, true sets it, and false clears
  // it. So after a reload with user true, a later `<config env="staging" />` still has the user's
  // folder.
  if (run.Attribute(u"user")) {
    if (run.Flag(u"user", false)) {
      options.UserConfigFolder = AppFolders::Folder(
          AppFolders::AppNameFor(ProjectAppName(run.From.Directory), run.From.Path), u"config");
    } else {
      options.UserConfigFolder.reset();
    }
  }
  // The present setting is passed as the fallback, so leaving the attribute out changes nothing.
  options.ExportEnvironment = run.Flag(u"export_env", options.ExportEnvironment);
  if (!into) {
    // Reloads the shared value in place, so holders of that same ConfigValue keep their pointer
    // and no variable is declared.
    current->Reload(options);
    return {};
  }
  std::shared_ptr<ConfigValue> separate = HostConfig::Separate(host, folder, std::move(options));
  // Loading comes before the declaration: if it throws, the variable isn't declared.
  separate->EnsureLoaded();
  std::u16string_view name = into->Text;
  // One leading `$` is dropped, so into="$local" and into="local" both declare `local`.
  if (!name.empty() && name.front() == u'$') name.remove_prefix(1);
  run.In.Declare(Names::Intern(name), Value::Object(MakeRef<ConfigObject>(host, separate)));
  return {};
}

// Gives a map whose values are all text: a line PORT=8080 yields the text 8080, not a number. A
// missing argument is read as empty text.
Value ParseEnv(CallContext& context) {
  const Value* text = context.Argument(0, u"text");
  std::u16string source = text ? Values::ToStr(*text) : std::u16string();
  auto map = MapObject::Make();
  // `${NAME}` sees earlier lines first, then the environment.
  for (auto& [name, value] : DotEnv::Parse(
           source, [](std::u16string_view name) { return ProcessEnvironment::Get(name); })) {
    map->Set(name, Value::Text(value));
  }
  return Value::Object(std::move(map));
}

AttributeInfo A(std::u16string name, AttributeKind kind, std::u16string description) {
  return AttributeInfo(std::move(name), kind, std::move(description));
}

}  // namespace

// The attribute names listed here must match the strings ConfigElement looks up, since nothing
// else ties the two together.
void CorePackage::RegisterConfig(PackageBuilder& builder) {
  builder.Variable(u"config", Config);
  Syntax::ElementInfo info;
  info.Name = u"config";
  info.Description = u"Loads the settings again with other options, or into a variable of its own.";
  info.Content = Syntax::ContentKind::Empty;
  info.Attributes = {
      A(u"env", AttributeKind::TemplateText, u"The environment, such as staging."),
      A(u"files", AttributeKind::TemplateText, u"The settings files to read, in order."),
      A(u"prefix", AttributeKind::String, u"The prefix of variables that override settings."),
      A(u"root", AttributeKind::Path, u"The folder the files are in."),
      A(u"defaults", AttributeKind::Expression, u"Settings that apply when no file sets them."),
      A(u"require", AttributeKind::String, u"Settings that must be set."),
      A(u"user", AttributeKind::Bool, u"Whether the user's own config.json is read last."),
      A(u"export_env", AttributeKind::Bool, u"Whether .env values become variables."),
      A(u"into", AttributeKind::DeclareVariable, u"A new variable for separate settings.")};
  info.Example = u"<config files=\"settings, local.json?\" prefix=\"APP_\" />";
  // info is moved away here, so its fields have to be complete before this call.
  builder.Element(std::move(info), ConfigElement);
  // The same constant gives the registered name and the name ConfigMethod passes on; keep the pair
  // equal on each of these lines, or a script's call would reach another method.
  builder.Method(u"config", kGet, ConfigMethod<kGet>);
  builder.Method(u"config", kHas, ConfigMethod<kHas>);
  builder.Method(u"config", kRequire, ConfigMethod<kRequire>);
  builder.Method(u"config", kEnvironment, ConfigMethod<kEnvironment>);
  builder.Method(u"config", kAll, ConfigMethod<kAll>);
  builder.Method(u"config", kSources, ConfigMethod<kSources>);
  builder.Method(u"config", kReload, ConfigMethod<kReload>);
  builder.CommandWith(u"parse_env", ParseEnv, u"text");
}

}  // namespace Wendril::Core
