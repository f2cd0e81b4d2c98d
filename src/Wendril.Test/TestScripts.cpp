// What a test uses to look at printed output and at other scripts: <capture>,
// @run_script (another script on its own host and interpreter) and
// @check_script (the project checker through its hook).
#include <atomic>
#include <filesystem>

#include "Wendril.Core/Output/TextWriter.h"
#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/ElementRun.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Interpreter/Names.h"
#include "Wendril.Core/Runtime/Interpreter/Plans.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Test/ScriptChecks.h"
#include "Wendril.Test/TestPackage.h"
#include "Wendril.Test/TestPackageParts.h"

namespace Wendril::Testing {
namespace {

using Core::Value;
using Core::WendrilException;
namespace Values = Core::Values;

// Lines read one after another from a text; none once it is used up.
class TextLines final : public Output::TextReader {
 public:
  explicit TextLines(std::u16string text) : text_(std::move(text)) {}
  // A newline ends a line rather than separating two: "a\nb" and "a\nb\n" both give a and b, and
  // "\n" gives one empty line. A \r before the newline is removed.
  bool ReadLine(std::u16string& line) override {
    if (at_ >= text_.size()) return false;
    std::size_t end = text_.find(u'\n', at_);
    if (end == std::u16string::npos) end = text_.size();
    line = text_.substr(at_, end - at_);
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    // Steps past the newline. After a last line without one, at_ lands beyond the end and the next
    // call returns false.
    at_ = end + 1;
    return true;
  }

 private:
  std::u16string text_;
  std::size_t at_ = 0;
};

// Null until Install is called. It is atomic because test files, and so the tests that read it,
// run on threads of their own.
std::atomic<ScriptChecks::Checker> installed_checker{nullptr};

// A path argument joined to the calling module's folder (else the host's working folder).
std::u16string FullPathOf(Core::CallContext& context, const std::u16string& written) {
  std::filesystem::path path(Syntax::Utf8::Encode(written));
  // From a module in /work/tests, "../a.xml" becomes /work/a.xml. The path is normalised as text
  // and need not exist.
  if (path.is_relative()) {
    std::u16string folder = context.CallModule && !context.CallModule->Directory.empty()
                                ? context.CallModule->Directory
                                : context.Owner.Host().WorkingFolder();
    path = std::filesystem::path(Syntax::Utf8::Encode(folder)) / path;
  }
  return Syntax::Utf8::Decode(path.lexically_normal().string());
}

}  // namespace

// Null or unset gives no lines at all. A list gives one line per item, so ['a', 'b'] becomes
// "a\nb\n", and other values are read as text split at its newlines.
std::unique_ptr<Output::TextReader> TestPackage::InputReader(const Value& value) {
  if (value.IsNull() || value.IsUnset()) return std::make_unique<TextLines>(u"");
  if (value.IsList()) {
    std::u16string text;
    auto* list = value.As<Core::ListObject>();
    for (std::size_t i = 0, n = list->Count(); i < n; ++i) {
      text.append(Values::ToStr(list->At(i))).push_back(u'\n');
    }
    // An empty list still gives one empty line.
    if (list->Count() == 0) text = u"\n";
    return std::make_unique<TextLines>(std::move(text));
  }
  return std::make_unique<TextLines>(Values::ToStr(value));
}

Core::ElementResult TestPackage::Capture(Core::ElementRun& run) {
  const Core::AttributePlan* into = run.Attribute(u"into");
  const std::u16string name = into ? Parts::Trim(into->Text) : std::u16string();
  std::unique_ptr<Output::TextReader> reader;
  // Evaluated before the capture starts, so whatever the input expression prints is not part of
  // the captured text.
  if (run.Attribute(u"input")) reader = InputReader(run.Eval(u"input"));
  Output::StringWriter captured;
  Core::WendrilHost& host = run.Owner.Host();
  Core::ElementResult result;
  {
    Core::WendrilHost::Pushed capture = host.CaptureOutput(captured);
    Core::WendrilHost::Pushed input;
    if (reader) input = host.ProvideInput(*reader);
    // The children run in a scope of their own, so what they declare there stays out of the
    // surrounding scope.
    Core::ScopeRef scope = Core::Scope::Child(&run.In);
    result.Flow = run.Owner.ExecuteNodes(run.Element.Children, *scope, run.From, true);
    // The input goes before the capture, as they were pushed.
    input.Dispose();
  }
  // Declared in the surrounding scope, where the nodes after the element can use it. If a child
  // raises an error, this line isn't reached and the name isn't declared.
  run.In.Declare(Core::Names::Intern(name), Value::Text(Tidy(captured.Text())));
  return result;
}

// Runs the script on a new host and interpreter and returns a map of output, code and error. A
// script error becomes part of that map, so a test can look at it instead of failing; wrong
// options and cancellation are still thrown.
Value TestPackage::RunScript(Core::CallContext& context) {
  const Value* path_value = context.Argument(0, u"path");
  const std::u16string path = FullPathOf(context, path_value ? Values::ToStr(*path_value) : u"");
  const Value* options = context.Argument(1, u"options");
  Value args, input;
  if (options && !options->IsNull() && !options->IsUnset() && !(context.Omitted & 2)) {
    if (!options->IsMap()) {
      throw WendrilException(
          u"@run_script() takes its options as a map, such as { args: ['a'], "
          u"input: 'yes' }, but got " +
              Values::Describe(*options) + u".",
          u"Argument");
    }
    for (const auto& entry : options->As<Core::MapObject>()->Snapshot()) {
      const std::u16string_view key = entry.Key.TextView();
      if (key == u"args") {
        args = entry.Item;
      } else if (key == u"input") {
        input = entry.Item;
      } else {
        // An unknown key is an error, so a misspelt option such as 'arg' isn't silently ignored.
        throw WendrilException(
            u"@run_script() has no option '" + std::u16string(key) + u"'. Options: args, input.",
            u"Argument");
      }
    }
  }
  Output::StringWriter written;
  std::unique_ptr<Output::TextReader> reader =
      std::make_unique<TextLines>(input.IsNull() || input.IsUnset() ? u"" : Values::ToStr(input));
  // The host gets a plain pointer to the reader, so the reader is declared first and outlives this
  // function's hold on the host.
  auto host = std::make_shared<Core::WendrilHost>(&written, &written, reader.get());
  host->SetInteractive(false);
  std::vector<std::u16string> arguments;
  // Each list item becomes one argument as text: ['a', 2] gives "a" and "2". A single value is one
  // argument, and null or unset gives none.
  if (args.IsList()) {
    auto* list = args.As<Core::ListObject>();
    for (std::size_t i = 0, n = list->Count(); i < n; ++i) {
      arguments.push_back(Values::ToStr(list->At(i)));
    }
  } else if (!args.IsNull() && !args.IsUnset()) {
    arguments.push_back(Values::ToStr(args));
  }
  host->SetScriptArguments(std::move(arguments));
  // The script's working folder is its own folder, not that of the calling test.
  host->SetWorkingFolder(Syntax::Utf8::Decode(
      std::filesystem::path(Syntax::Utf8::Encode(path)).parent_path().string()));

  const Core::InterpreterOptions& caller = context.Owner.Options();
  // Built from new options, so just the depth limit, the cancellation and the filtered imports
  // come from the caller.
  Core::InterpreterOptions options_for_script;
  options_for_script.MaxDepth = caller.MaxDepth;
  options_for_script.Cancellation = caller.Cancellation;
  for (const std::u16string& name : caller.DefaultImports) {
    // The test package is left out, so the script gets the caller's other default imports but not
    // the testing names. Normalise and the case-blind comparison catch other spellings of the
    // name.
    if (!Syntax::TextCase::EqualsIgnoringCase(Core::PackageRegistry::Normalise(name),
                                              u"Wendril.Test")) {
      options_for_script.DefaultImports.push_back(name);
    }
  }
  int code = 0;
  Value error;
  {
    // The inner block ends the interpreter before the written text is read for the result.
    Core::Interpreter interpreter(host, &context.Owner.Registry(), std::move(options_for_script));
    try {
      code = interpreter.Run(interpreter.Load(path));
    } catch (const WendrilException& failure) {
      // Cancellation must reach the calling test, where it is reported as a time-out or stops the
      // run; kept in the map it would look like an ordinary script failure.
      if (failure.Type() == u"Cancelled") throw;
      // A script error has no exit code of its own, so 3 is reported along with the error. When
      // the script runs through, code is what Run returned and error keeps its empty default.
      code = 3;
      error = failure.ToValue();
    }
  }
  auto result = Core::MapObject::Make();
  result->Set(u"output", Value::Text(Tidy(written.Text())));
  result->Set(u"code", Value::Number(code));
  result->Set(u"error", error);
  return Value::Object(result);
}

// A later call replaces the earlier checker.
void ScriptChecks::Install(Checker checker) { installed_checker.store(checker); }

ScriptChecks::Checker ScriptChecks::Installed() { return installed_checker.load(); }

Value ScriptChecks::Check(Core::CallContext& context) {
  const Value* path_value = context.Argument(0, u"path");
  const std::u16string written = path_value ? Values::ToStr(*path_value) : u"";
  const std::u16string path = FullPathOf(context, written);
  std::error_code missing;
  // The error_code form makes a path that can't be looked up count as missing instead of throwing
  // a file system exception. The message names both the path as written and the one looked for.
  if (!std::filesystem::is_regular_file(Syntax::Utf8::Encode(path), missing)) {
    throw WendrilException(
        u"@check_script() can't find " + written + u" (looked for " + path + u").",
        u"FileNotFound");
  }
  // Read once into a local, so the null test and the call use the same checker even if another is
  // installed in between.
  Checker checker = Installed();
  if (!checker) {
    throw WendrilException(
        u"@check_script() needs the wendril command, which brings the "
        u"checker: run the test with wendril test.",
        u"Import");
  }
  Value problems = checker(path);
  // The caller gets a new list with new maps, so adding to the list or setting a key doesn't
  // change what the checker returned. Values inside the maps are not copied further, and a result
  // that isn't a list gives an empty list.
  auto copy = Core::ListObject::Make();
  if (problems.IsList()) {
    auto* list = problems.As<Core::ListObject>();
    for (std::size_t i = 0, n = list->Count(); i < n; ++i) {
      Value item = list->At(i);
      if (item.IsMap()) {
        auto map = Core::MapObject::Make();
        map->SetAll(*item.As<Core::MapObject>());
        copy->Append(Value::Object(map));
      } else {
        copy->Append(item);
      }
    }
  }
  return Value::Object(copy);
}

}  // namespace Wendril::Testing
