/*
 * Evaluates the script text of one page render and turns the script errors it meets into page
 * errors. A template first gets its module from ModuleFor; that module and a scope then go into
 * Evaluate, Execute, Interpolate and Call. Expression text is lowered once into a plan and
 * interpolated text is cut once into pieces, both kept in maps keyed by module and text address,
 * so a loop body runs again without being parsed again. Imports take another way: they load and
 * run a script file, then declare its exports in the caller's scope.
 */
#include "Wendril.Web/Pages/PageRuntime.h"

#include <algorithm>
#include <filesystem>

#include "Wendril.Core/Output/Console.h"
#include "Wendril.Core/Output/TextWriter.h"
#include "Wendril.Core/Runtime/Interpreter/EventHandlers.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Interpreter/Names.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Core/Runtime/Interpreter/RunPlans.h"
#include "Wendril.Core/Runtime/Interpreter/Scope.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptCache.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptExports.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Markup/DecodedText.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Web/Pages/PageContext.h"
#include "Wendril.Web/Pages/PageContextItem.h"
#include "Wendril.Web/Pages/PageElementNames.h"
#include "Wendril.Web/Pages/PageNode.h"
#include "Wendril.Web/Pages/PageRenderer.h"
#include "Wendril.Web/Pages/PageStrings.h"

namespace Wendril::Web {

namespace {

using Core::Value;

// Where the "}" closing a "{" at start - 1 stands, quotes skipped; -1 when none.
std::int32_t CloseOf(std::u16string_view text, std::int32_t start) {
  return PageRenderer::FindClose(text, start);
}

}  // namespace

PageRuntime::PageRuntime(PageContext& context) : context_(context) {
  // Static, so the pointer handed to the host stays valid for as long as a runtime lives; all
  // runtimes share this one writer.
  static Output::NullWriter discard;
  auto host = std::make_shared<Core::WendrilHost>(&discard, &Output::Console::Error(), nullptr);
  host->AllowedRoot = context.SiteRoot();
  host->AllowedRootName = u"the site folder";
  host->CanWrite = context.AllowWrites;
  host->SetWorkingFolder(context.SiteRoot());
  // Runs after the root, write permission and working folder are set, so the hook sees those
  // values and may change them.
  if (context.SetUpHost) context.SetUpHost(*host);
  host->SetItem(std::u16string(PageContextItem::kKey), std::make_shared<PageContextItem>(context));
  Core::InterpreterOptions options;
  if (context.Cancellation) options.Cancellation = *context.Cancellation;
  options.Scripts = &Core::ScriptCache::Shared();
  options.MaxSteps = context.StepLimit;
  options.MaxDepth = 200;
  interpreter_ = std::make_unique<Core::Interpreter>(host, nullptr, options);
}

// Defined here because the header only forward-declares Interpreter, and unique_ptr needs the
// complete type to delete it.
PageRuntime::~PageRuntime() = default;

// One slot for the whole process, empty until assigned. CsrfToken tests it first, since calling an
// empty std::function throws std::bad_function_call rather than a page error.
std::function<std::u16string(PageRuntime&)> PageRuntime::CsrfSource;

std::u16string PageRuntime::CsrfToken() {
  if (!CsrfSource) {
    throw PageException(
        u"<form model-update> needs sign-in for its CSRF token, and sign-in is "
        u"not available in this build.");
  }
  return CsrfSource(*this);
}

Core::Module& PageRuntime::ModuleFor(
    const std::u16string& site_path, const std::u16string& full_path,
    const std::vector<std::pair<std::u16string, std::u16string>>& packages) {
  // The site path alone is the key: a second call with the same path gets the first module,
  // whatever full path or packages it passes.
  auto found = modules_.find(site_path);
  if (found != modules_.end()) return *found->second;
  // A template's module is an empty code-form script that imports what the template's
  // top-level import elements name, so package commands resolve as in any script.
  std::u16string code;
  // The default page packages this build holds come first; one a template names itself is
  // imported as it writes it.
  if (const auto* installed = Core::PackageRegistry::InstalledFactories()) {
    for (std::u16string_view name : PageElementNames::DefaultPackages) {
      bool here = std::any_of(installed->begin(), installed->end(),
                              [&](const auto& entry) { return entry.Name == name; });
      bool named = std::any_of(packages.begin(), packages.end(), [&](const auto& package) {
        // Only the template's spelling is normalised, so the names in DefaultPackages must already
        // be in normalised form to match.
        return Core::PackageRegistry::Normalise(package.first) == name;
      });
      if (here && !named) code += u"import " + std::u16string(name) + u"\n";
    }
  }
  for (const auto& [package, alias] : packages) {
    // The pair ("a", "b") gives the line "import a as b"; an empty alias gives "import a".
    code += u"import " + package + (alias.empty() ? u"" : u" as " + alias) + u"\n";
  }
  Core::Module* module = nullptr;
  try {
    module = &interpreter_->LoadText(code, full_path + u".wendril");
    interpreter_->RunModule(*module);
  } catch (const Core::WendrilException& error) {
    // Only the message is passed on: a position would point into the import lines built above,
    // which the template doesn't contain.
    throw PageException(error.Message(), error);
  }
  // Converted compares an error's file with this name to tell whether the error belongs to the
  // template itself.
  module->DisplayName = site_path;
  // Stored only after the imports ran, so a module whose import failed is built again on the next
  // call.
  modules_.emplace(site_path, module);
  return *module;
}

Core::Scope& PageRuntime::TopScope(Core::Module& module) { return *module.TopScope; }

const Core::ExprPlan& PageRuntime::PlanOf(std::u16string_view text, Core::Module& module) {
  // The key's address is compared but never read through. EvaluateList and Combine pass temporary
  // strings, whose address a different text may reuse later, so the owned copy in Text decides
  // whether the plan fits.
  auto& kept = plans_[TextKey{&module, text.data(), text.size()}];
  if (!kept.Item || kept.Text != text) {
    // If lowering throws, the entry is left without a plan and the next call lowers the text
    // again.
    kept.Item = nullptr;
    const Syntax::DecodedText decoded = Syntax::DecodedText::Plain(text, 0);
    kept.Item =
        Core::RunPlansOf(*interpreter_, module, decoded, Core::RunPlanKind::Expression).front();
    kept.Text = std::u16string(text);
  }
  return *kept.Item;
}

Value PageRuntime::Evaluate(std::u16string_view text, Core::Scope& scope, Core::Module& module) {
  return Run(module, [&] {
    // PlanOf is called inside Run so that errors in lowering the text become page errors just like
    // errors in running it.
    return interpreter_->Evaluate(PlanOf(text, module), scope, Core::EvalContext{&module});
  });
}

Value PageRuntime::EvaluateList(std::u16string_view text, Core::Scope& scope,
                                Core::Module& module) {
  // The brackets make one list expression of the text: "1, 2" is evaluated as "[1, 2]" and an
  // empty text as "[]".
  return Evaluate(u"[" + std::u16string(text) + u"]", scope, module);
}

void PageRuntime::Execute(std::u16string_view text, Core::Scope& scope, Core::Module& module,
                          bool declare) {
  Run(module, [&] {
    const Syntax::DecodedText decoded = Syntax::DecodedText::Plain(text, 0);
    Core::EventHandlers::ExecuteStatements(*interpreter_, decoded, scope, module, declare, false);
  });
}

const std::vector<PageRuntime::Piece>& PageRuntime::PiecesOf(std::u16string_view text,
                                                             Core::Module& module) {
  // This reference survives later insertions, because unordered_map keeps its elements in place
  // when it rehashes.
  auto& kept = pieces_[TextKey{&module, text.data(), text.size()}];
  // A cut text has at least one piece, so an empty list marks a new entry. Without that test an
  // empty text would match the new entry's empty Text.
  if (kept.Text == text && !kept.Item.empty()) return kept.Item;
  // The last piece is always a literal one still open for text. For "a{{b{$x}" the pieces end up
  // as literal "a{b", the plan of $x, and an empty literal.
  std::vector<Piece> pieces(1);
  const auto size = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  while (i < size) {
    const char16_t c = text[static_cast<size_t>(i)];
    const char16_t next = i + 1 < size ? text[static_cast<size_t>(i) + 1] : 0;
    if ((c == u'{' && next == u'{') || (c == u'}' && next == u'}')) {
      pieces.back().Literal.push_back(c);
      i += 2;
      continue;
    }
    // A "{" that is never closed gives -1 and is copied as ordinary text.
    const std::int32_t end = c == u'{' ? CloseOf(text, i + 1) : -1;
    if (end < 0) {
      pieces.back().Literal.push_back(c);
      ++i;
      continue;
    }
    std::u16string_view expression =
        text.substr(static_cast<size_t>(i) + 1, static_cast<size_t>(end - i - 1));
    // "{!$x}" is raw and skips the escaper; an expression starting with "!=" keeps its "!" and is
    // not raw.
    const bool raw = expression.starts_with(u'!') && !expression.starts_with(u"!=");
    if (raw) expression.remove_prefix(1);
    // Braces around nothing but blanks are copied as written, including the "!" of "{!}".
    if (PageStrings::IsBlank(expression)) {
      pieces.back().Literal.append(
          text.substr(static_cast<size_t>(i), static_cast<size_t>(end - i + 1)));
    } else {
      Piece piece;
      piece.Plan =
          &Run(module, [&]() -> const Core::ExprPlan& { return PlanOf(expression, module); });
      piece.Raw = raw;
      pieces.push_back(std::move(piece));
      pieces.emplace_back();
    }
    i = end + 1;
  }
  kept.Text = std::u16string(text);
  kept.Item = std::move(pieces);
  return kept.Item;
}

std::u16string PageRuntime::Interpolate(std::u16string_view text, Core::Scope& scope,
                                        Core::Module& module, const Escaper& escape) {
  const std::vector<Piece>& pieces = PiecesOf(text, module);
  std::u16string out;
  out.reserve(text.size());
  for (const Piece& piece : pieces) {
    out += piece.Literal;
    if (!piece.Plan) continue;
    const Value value = Run(module, [&] {
      return interpreter_->Evaluate(*piece.Plan, scope, Core::EvalContext{&module});
    });
    // A null value prints nothing and never reaches the escaper: "a{$x}b" gives "ab".
    if (value.IsNull()) continue;
    if (piece.Raw || !escape) {
      Core::Values::AppendStr(value, out);
    } else {
      out += escape(value, Core::Values::ToStr(value));
    }
  }
  return out;
}

Value PageRuntime::Call(const Value& function, const Value& argument, Core::Scope& scope,
                        Core::Module& module) {
  return Run(module, [&] {
    const Value arguments[] = {argument};
    return interpreter_->Call(function, arguments, nullptr, &scope, &module);
  });
}

Value PageRuntime::Combine(const Value& target, std::u16string_view op, const Value& value,
                           Core::Module& module) {
  // The operator applied as a script writes it, so every rule of the language holds.
  Core::ScopeRef scope = Core::Scope::Child(&TopScope(module));
  scope->Declare(Core::Names::Intern(u"left"), target);
  scope->Declare(Core::Names::Intern(u"right"), value);
  std::u16string_view binary = op;
  // "+=" becomes "+", so "$left + $right" is evaluated. The result is only returned; storing it is
  // up to the caller.
  if (binary.ends_with(u'=')) binary.remove_suffix(1);
  return Evaluate(u"$left " + std::u16string(binary) + u" $right", *scope, module);
}

void PageRuntime::ImportScript(const PageElement& element, Core::Scope& scope,
                               const std::u16string& current_file) {
  std::u16string path = element.AttrText(u"path").value_or(u"");
  for (char16_t& c : path) {
    if (c == u'\\') c = u'/';
  }
  if (!path.starts_with(u'/')) {
    const size_t slash = current_file.rfind(u'/');
    // A relative path is taken from the importing file's folder: "parts/a" in "/blog/post" becomes
    // "/blog/parts/a".
    if (slash != std::u16string::npos) path = current_file.substr(0, slash + 1) + path;
  }
  const std::u16string full = context_.ResolveSitePath(path, u"<import path>");
  std::optional<std::u16string> names = element.AttrText(u"names");
  try {
    Core::Module& module = interpreter_->Load(full);
    interpreter_->RunModule(module);
    if (std::optional<std::u16string> alias = element.AttrText(u"as")) {
      // An alias holds the exports as one map.
      Core::ScopeRef exports = Core::Scope::Root(interpreter_->ThreadedFlag());
      Core::ScriptExports::DeclareExports(module, names, *exports);
      auto map = Core::MapObject::Make();
      for (const auto& [name, value] : exports->OwnVariables())
        map->Set(Core::Names::Text(name), value);
      scope.Declare(Core::Names::Intern(PageStrings::Trim(*alias)), Value::Object(map));
    } else {
      Core::ScriptExports::DeclareExports(module, names, scope);
    }
  } catch (const Core::WendrilException& error) {
    throw PageException(error.ToString(), error);
  }
}

void PageRuntime::ImportCompanion(const std::u16string& full_path, Core::Scope& scope) {
  try {
    Core::Module& module = interpreter_->Load(full_path);
    interpreter_->RunModule(module);
    // No name list is given, as in ImportScript without a names attribute. The path is already a
    // full one and isn't resolved against the site here.
    Core::ScriptExports::DeclareExports(module, std::nullopt, scope);
  } catch (const Core::WendrilException& error) {
    throw PageException(error.ToString(), error);
  }
}

PageException PageRuntime::Converted(Core::Module& module,
                                     const Core::WendrilException& error) const {
  const auto& file = error.File();
  // The last part of the module's path. Without a slash rfind gives npos, and npos + 1 is 0, so
  // the whole path is taken.
  const std::u16string own = module.Path ? module.Path->substr(module.Path->rfind(u'/') + 1) : u"";
  if (!file || *file == module.DisplayName || (module.Path && *file == *module.Path) ||
      *file == own) {
    return PageException(error.Message(), error);
  }
  // The error arose in another file, such as an imported script, so the message is led by its
  // location, or by the file name when it has none.
  return PageException(error.Location().value_or(*file) + u": " + error.Message(), error);
}

}  // namespace Wendril::Web
