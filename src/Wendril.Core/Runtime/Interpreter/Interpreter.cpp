#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "Wendril.Core/Runtime/Interpreter/DependencyTrace.h"
#include "Wendril.Core/Runtime/Interpreter/Functions.h"
#include "Wendril.Core/Runtime/Interpreter/Lowering.h"
#include "Wendril.Core/Runtime/Interpreter/ProjectExtensionSet.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptCache.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptTypes.h"
#include "Wendril.Core/Runtime/Interpreter/StackThread.h"
#include "Wendril.Core/Runtime/Interpreter/TimingNames.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Shapes/RecordPlan.h"
#include "Wendril.Core/Runtime/Types/StrictTypes.h"
#include "Wendril.Core/Runtime/Values/CycleCollector.h"
#include "Wendril.Syntax/Code/CodeParser.h"
#include "Wendril.Syntax/Markup/MarkupAttribute.h"
#include "Wendril.Syntax/Markup/MarkupParser.h"
#include "Wendril.Syntax/Metadata/CodeArguments.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using namespace Wendril::Syntax;

std::atomic<std::uint64_t> g_serial{0};

std::u16string FileName(std::u16string_view path) {
  const size_t slash = path.find_last_of(u'/');
  return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

std::u16string FolderOf(std::u16string_view path) {
  const size_t slash = path.find_last_of(u'/');
  if (slash == std::u16string_view::npos) return u".";
  if (slash == 0) return u"/";
  return std::u16string(path.substr(0, slash));
}

WendrilException At(Wording words, std::u16string_view type, const Module& module,
                    std::int32_t offset) {
  WendrilException error(std::move(words), type);
  Interpreter::Located(error, module, offset);
  return error;
}

std::int32_t ValueOffset(const MarkupAttribute& attribute) {
  return attribute.Value ? attribute.Value->ToSource(0) : attribute.Span.Start;
}

bool IsAliasName(std::u16string_view alias) {
  if (alias.empty()) return false;
  auto letter = [](char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c > 0x7f;
  };
  if (!letter(alias[0])) return false;
  for (char16_t c : alias) {
    if (!letter(c) && !(c >= u'0' && c <= u'9')) return false;
  }
  return true;
}

}  // namespace

Interpreter::Interpreter(std::shared_ptr<WendrilHost> host, PackageRegistry* registry,
                         InterpreterOptions options)
    : host_(host ? std::move(host) : WendrilHost::Console()),
      registry_(registry ? registry : &PackageRegistry::Shared()),
      options_(std::move(options)),
      serial_(++g_serial),
      started_(std::chrono::steady_clock::now()),
      types_(std::make_unique<ScriptTypes>(*this)) {
  // Record methods see the fields as variables under these numbers.
  RecordPlan::SetInterner(&Names::Intern);
}

Interpreter::~Interpreter() {
  WaitForSpawned();
  // Closures hold the scopes that hold them: cut the cycles.
  std::vector<Ref<HeapObject>> captured;
  {
    std::lock_guard<std::mutex> guard(captured_lock_);
    captured.swap(captured_);
  }
  // What the cleared objects held, kept until all are cleared: a list or a map that holds itself
  // outlives its scope, and only a collection over them frees it.
  std::vector<Ref<HeapObject>> held;
  std::vector<HeapObject*> listed;
  auto clear = [&](HeapObject& object) {
    listed.clear();
    object.ListHeld(listed, SIZE_MAX - 1);
    for (HeapObject* item : listed) held.emplace_back(item);
    object.DropHeld();
  };
  // A closure holds its scope and, through it, every enclosing scope, any of
  // which may hold the closure (a list of lambdas made in a loop): clear the
  // whole chain, each scope once.
  std::unordered_set<Scope*> cleared;
  auto clear_chain = [&](Scope* chain) {
    for (Scope* s = chain; s != nullptr && cleared.insert(s).second; s = s->Parent()) clear(*s);
  };
  std::vector<Scope*> chains;
  for (Ref<HeapObject>& kept : captured) {
    if (!kept) continue;
    if (kept->Kind() != ValueKind::Function) {
      clear_chain(static_cast<Scope*>(kept.Get()));
      continue;
    }
    // A closure holding its captured values: they go, and then the scopes it held (the one it
    // was made in, its snapshot if one was made, which its spare frames hold too), now held here.
    clear(*kept);
    chains.clear();
    for (HeapObject* item : listed) {
      if (item->Kind() == ValueKind::Host) chains.push_back(static_cast<Scope*>(item));
    }
    for (Scope* chain : chains) clear_chain(chain);
  }
  types_->Clear();
  for (auto& [path, module] : modules_) {
    if (module->TopScope) clear(*module->TopScope);
  }
  for (auto& module : text_modules_) {
    if (module->TopScope) clear(*module->TopScope);
  }
  // The project's types, whose declaring scopes lead back to this one.
  for (auto& [file, set] : project_sets_) set->Scope->Clear();
  // What only this list holds now is in no cycle: freed as it goes.
  std::erase_if(held, [](const Ref<HeapObject>& object) { return object->RefCount() == 1; });
  CycleCollector collector(SIZE_MAX);
  for (const Ref<HeapObject>& object : held) collector.AddRoot(object.Get());
  collector.Collect();
  held.clear();
}

void Interpreter::KeepCaptured(Scope& scope) {
  // Until a thread is spawned no other one reaches the list.
  std::unique_lock<std::mutex> guard(captured_lock_, std::defer_lock);
  if (threaded_.load(std::memory_order_acquire)) guard.lock();
  // A loop making a lambda on every turn captures the same scope again and again.
  if (scope.OnCapturedList()) return;
  scope.SetOnCapturedList(true);
  Kept(scope, guard);
}

void Interpreter::Kept(HeapObject& object, std::unique_lock<std::mutex>& guard) {
  captured_.emplace_back(&object);
  if (captured_.size() < next_sweep_) return;
  // Out of line, so that the lambdas made between two sweeps only add to the list.
  auto sweep = [ this, &guard ]() __attribute__((noinline)) {
    // Freed after the lock is let go: a scope's values may be anything.
    std::vector<Ref<HeapObject>> dropped;
    dropped.reserve(captured_.size());
    std::vector<Ref<HeapObject>> cut;
    std::optional<CycleCollector> collector;
    // One only this list holds is in no cycle: it goes. The others may be held only by the
    // closures they hold (a lambda kept in a variable of the scope it was made in): a
    // collection over them frees those, so a script that makes such closures without end runs
    // in steady memory. Only while no spawned thread runs, since the walk reads what it reaches
    // without locks. It walks some references per scope kept, and the next sweep comes once
    // the list has doubled, so the sweeps cost a few steps per closure made.
    const bool alone = AloneInRun();
    // Most are a small cluster of their own (the scope, a container in it, the closure):
    // decided without the full collection's index, in the same pass.
    std::vector<HeapObject*> scratch;
    Ref<HeapObject>* const items = captured_.data();
    const std::size_t listed = captured_.size();
    std::size_t staying = 0;
    for (std::size_t i = 0; i < listed; ++i) {
      HeapObject* object = items[i].Get();
      if (!object) continue;
      if (object->RefCount() == 1) {
        dropped.push_back(std::move(items[i]));
      } else if (alone && CycleCollector::CollectSmall(object, cut, scratch, !guard.owns_lock())) {
        // Under the lock the cut objects are held until they go, after it is let go; the list's
        // hold goes now.
        if (object->Kind() != ValueKind::Function) {
          static_cast<Scope*>(object)->SetOnCapturedList(false);
        }
        items[i] = nullptr;
      } else if (staying++ != i) {
        items[staying - 1] = std::move(items[i]);
      }
    }
    captured_.resize(staying);
    if (alone && !captured_.empty()) {
      collector.emplace(64 * captured_.size() + 4096);
      // A captured scope and the few objects it holds: a map, a function.
      collector->Expect(4 * captured_.size());
      // The list holds each scope once.
      for (const Ref<HeapObject>& kept : captured_) collector->AddRoot(kept.Get());
      collector->Collect();
      auto found = std::stable_partition(
          captured_.begin(), captured_.end(),
          [&](const Ref<HeapObject>& kept) { return !collector->Found(kept.Get()); });
      std::move(found, captured_.end(), std::back_inserter(dropped));
      captured_.erase(found, captured_.end());
    }
    // Each goes with its last holder here; should one be held still, it may be kept again.
    for (const Ref<HeapObject>& kept : dropped) {
      if (kept->Kind() != ValueKind::Function) static_cast<Scope&>(*kept).SetOnCapturedList(false);
    }
    // The list keeps at most twice what is still alive.
    next_sweep_ = std::max<std::size_t>(1024, captured_.size() * 2);
    if (guard.owns_lock()) guard.unlock();
  };
  sweep();
}

// The same as EvaluateLambda's, which stays written out there: calling this from it changed what
// the compiler inlines into `Evaluate`, and its variable reads slowed.
Value Interpreter::MakeLambda(const ExprPlan& node, Scope& scope, Scope& kept,
                              const EvalContext& context) {
  KeepCaptured(kept);
  return Value::Object(MakeRef<UserFunction>(*node.Function, scope, context.From));
}

Value Interpreter::KeepClosure(Ref<UserFunction> made) {
  // Values that hold nothing put it in a cycle only through the scope it was made in.
  if (!made->Filling().Holding) {
    KeepCaptured(*made->Outer());
  } else if (!threaded_.load(std::memory_order_acquire) && captured_.size() + 1 < next_sweep_) {
    // No other thread reaches the list and no sweep is due: it takes the closure, after trying
    // the one taken kRecent before.
    if (captured_.size() >= kRecent) TryRecent(captured_[captured_.size() - kRecent]);
    captured_.emplace_back(made.Get());
  } else {
    std::unique_lock<std::mutex> guard(captured_lock_, std::defer_lock);
    if (threaded_.load(std::memory_order_acquire)) guard.lock();
    Kept(*made, guard);
  }
  return Value::Object(std::move(made));
}

void Interpreter::TryRecent(Ref<HeapObject>& kept) {
  HeapObject* object = kept.Get();
  if (!object || object->Kind() != ValueKind::Function) return;
  const UserFunction* closure = static_cast<FunctionValue*>(object)->User();
  // Held by more than the list and the values it captured: something else holds it still.
  if (!closure || object->RefCount() > 1u + closure->CapturedCount()) return;
  HeapObject* held[UserFunction::kCaptures];
  if (object->RefCount() == 1 ||
      CycleCollector::CollectPair(object, {held, closure->ListCapturedObjects(held)}, recent_cut_,
                                  recent_scratch_, true)) {
    kept = nullptr;
    recent_cut_.clear();
  }
}

bool Interpreter::AloneInRun() {
  if (!threaded_.load()) return true;
  std::lock_guard<std::mutex> guard(spawned_lock_);
  for (const auto& thread : spawned_) {
    if (!thread->Finished()) return false;
  }
  return true;
}

void Interpreter::Located(WendrilException& error, const Module& module, std::int32_t offset) {
  error.InFile(module.IsCode);
  if (error.HasLocation()) return;
  // A place the error was given without a line (an attribute of a type
  // declaration, say) wins over the element's.
  if (error.Offset() && (!error.OffsetModule() || error.OffsetModule() == &module)) {
    offset = *error.Offset();
  }
  const auto [line, column] = module.PositionOf(offset);
  error.SetLine(line);
  error.SetColumn(column);
  // The full path: the location text shows only its name, $e.file all of it.
  error.SetFile(module.Path ? *module.Path : u"script");
}

Module& Interpreter::Load(std::u16string_view path) {
  const std::u16string full = host_->FullPath(path);
  TimingRecorder::Frame timing = TimingNames::Phase(u"read", full);
  std::ifstream file(Utf8::Encode(full), std::ios::binary);
  std::error_code error_code;
  if (!file || std::filesystem::is_directory(Utf8::Encode(full), error_code)) {
    WendrilException error(u"There is no script at " + std::u16string(path) + u".",
                           u"FileNotFound");
    error.SetFile(full);
    throw error;
  }
  // A file too large to be a script is refused before it is read.
  const std::uintmax_t size = std::filesystem::file_size(Utf8::Encode(full), error_code);
  if (!error_code) {
    if (auto problem = SourceText::SizeProblem(static_cast<std::size_t>(size))) {
      WendrilException error(std::move(*problem), u"Limit");
      error.SetFile(full);
      throw error;
    }
  }
  std::stringstream bytes;
  bytes << file.rdbuf();
  std::string text = bytes.str();
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  timing.Leave();
  std::u16string decoded = Utf8::Decode(text);
  if (!options_.Scripts) return LoadText(std::move(decoded), full);
  if (auto entry = options_.Scripts->Get(full, decoded)) {
    return LoadParsed(entry->Source, entry->Document, full, true);
  }
  Module& module = LoadText(decoded, full);
  options_.Scripts->Add(full, decoded, module);
  return module;
}

Module& Interpreter::LoadText(std::u16string text, std::optional<std::u16string> path) {
  std::shared_ptr<const SourceText> source;
  try {
    source = std::make_shared<const SourceText>(std::move(text));
  } catch (const Syntax::SourceTooLarge& large) {
    WendrilException error(large.Message(), u"Limit");
    if (path) error.SetFile(*path);
    throw error;
  }
  const bool code = path ? TextCase::EndsWithIgnoringCase(*path, u".wendril") : false;
  TimingRecorder::Frame timing = TimingNames::Phase(u"parse", path);
  auto document = std::make_shared<MarkupDocument>(
      code ? CodeParser::Parse(source) : MarkupParser::Parse(source, DocumentKind::Script));
  timing.Leave();
  return LoadParsed(source, std::move(document), std::move(path));
}

Module& Interpreter::LoadParsed(std::shared_ptr<const SourceText> source,
                                std::shared_ptr<MarkupDocument> document,
                                std::optional<std::u16string> path, bool shared) {
  auto owned = std::make_unique<Module>();
  Module& module = *owned;
  module.Owner = this;
  module.Path = path;
  module.Directory = path ? FolderOf(*path) : host_->WorkingFolder();
  module.DisplayName = path ? FileName(*path) : u"script";
  module.Source = std::move(source);
  module.IsCode = document->Syntax == SourceSyntax::Code;
  module.Document = std::move(document);
  // Paths compare exactly: two files that differ by case are two scripts.
  if (path) loading_.insert(*path);
  struct Unload {
    Interpreter& self;
    const std::optional<std::u16string>& path;
    ~Unload() {
      if (path) self.loading_.erase(*path);
    }
  } unload{*this, path};

  const MarkupDocument& doc = *module.Document;
  for (const Diagnostic& diagnostic : doc.Diagnostics) {
    if (diagnostic.Severity != DiagnosticSeverity::Error) continue;
    throw At(diagnostic.Message, u"Syntax", module, diagnostic.Span.Start);
  }
  std::vector<const MarkupElement*> tops;
  for (const auto& node : doc.Nodes) {
    if (const MarkupElement* e = AsElement(node.get())) tops.push_back(e);
  }
  if (tops.empty()) {
    throw At(u"The script is empty. A script starts with <wendril> and ends with </wendril>.",
             u"Syntax", module, 0);
  }
  if (tops.size() > 1) {
    throw At(u"A script has one root element, but this one has <" + tops[0]->Name +
                 u"> and then <" + tops[1]->Name + u">. Put everything inside <wendril>.",
             u"Syntax", module, tops[1]->Span.Start);
  }
  module.Root = tops[0];
  const std::u16string& root_name = module.Root->Name;
  if (root_name.size() > 8 && root_name.compare(0, 8, u"Wendril.") == 0) {
    module.PackageRooted = true;
  } else {
    int capitalised = 0;
    for (const auto& child : module.Root->Children) {
      const MarkupElement* e = AsElement(child.get());
      if (e && !e->Name.empty() && e->Name[0] >= u'A' && e->Name[0] <= u'Z') ++capitalised;
      if (capitalised == 2) break;
    }
    if (capitalised != 1 && root_name != u"wendril") {
      throw At(u"A script starts with <wendril>, not <" + root_name + u">.", u"Syntax", module,
               module.Root->Span.Start);
    }
  }
  TimingRecorder::Frame imports = TimingNames::Phase(u"imports", path);
  ResolveImports(module);
  imports.Leave();
  TimingRecorder::Frame check = TimingNames::Phase(u"check", path);
  // Code-form arguments take their attribute shapes before anyone reads the
  // tree, while it belongs to this load alone.
  if (!shared) {
    CodeArguments::Normalise(*module.Document, [&](std::u16string_view name) {
      const ElementDefinition* definition = module.FindElement(ElementInfo::BareName(name));
      return definition ? &definition->Info : nullptr;
    });
  }
  CheckElement(module, *module.Root, true);
  CheckStrict(module);
  Lowering lowering(*this, module);
  module.RootPlan = lowering.Element(*module.Root);
  check.Leave();
  Module* result = &module;
  DependencyTrace::Loaded(module);
  if (path) {
    modules_[*path] = std::move(owned);
  } else {
    text_modules_.push_back(std::move(owned));
  }
  return *result;
}

// strict stands at the top of the root, after imports only.
void Interpreter::CheckStrict(Module& module) {
  const Wording misplaced(u"<strict /> goes at the top of <wendril>, before anything but <import>.",
                          u"strict goes at the top of the file, before anything but imports.");
  for (const MarkupElement* element : module.Document->DescendantElements()) {
    if (element->Name != u"strict") continue;
    bool placed = element->Parent == module.Root;
    if (placed) {
      for (const auto& node : module.Root->Children) {
        if (node.get() == element) break;
        if (const MarkupText* text = AsText(node.get()); text && text->IsWhitespace()) continue;
        const MarkupElement* before = AsElement(node.get());
        if (!before || (before->Name != u"import" && before->Name != u"strict")) placed = false;
      }
    }
    if (!placed) throw At(misplaced, u"Syntax", module, element->Span.Start);
  }
  // A strict script with a type error the checker proves doesn't run.
  if (const ITypeModule* typed = Types().ModuleFor(module)) {
    const std::vector<StrictProblem> problems = StrictTypes::Problems(*typed);
    if (!problems.empty()) {
      throw At(Wording(StrictTypes::Describe(problems)), u"Type", module, problems.front().Offset);
    }
  }
}

void Interpreter::ResolveImports(Module& module) {
  auto add = [&](WendrilPackage* package, const std::u16string* alias) {
    if (alias) module.PackageAliases[*alias] = package;
    for (WendrilPackage* known : module.Packages) {
      if (known == package) return;
    }
    module.Packages.push_back(package);
  };
  add(&registry_->Core(), nullptr);
  for (const std::u16string& name : options_.DefaultImports) {
    if (WendrilPackage* package = registry_->Get(name)) add(package, nullptr);
  }
  // Elements named with the package prefix import their package.
  for (const MarkupElement* element : module.Document->DescendantElements()) {
    const std::u16string& name = element->Name;
    if (name.size() <= 8 || name.compare(0, 8, u"Wendril.") != 0) continue;
    const std::u16string rest = name.substr(8);
    WendrilPackage* found = registry_->FindElement(rest, {});
    if (!found) {
      throw At(u"No Wendril package has an element called <" + rest + u">, so <" + name +
                   u"> can't be used.",
               u"Import", module, element->Span.Start);
    }
    add(found, nullptr);
  }
  for (const MarkupElement* element : module.Document->DescendantElements()) {
    if (element->Name != u"import") continue;
    if (element->Parent != module.Root) {
      throw At(Wording(u"<import> must be a direct child of <wendril>, before anything that uses "
                       u"it.",
                       u"import goes at the top level of the file, not inside a block, before "
                       u"anything that uses it."),
               u"Import", module, element->Span.Start);
    }
    const MarkupAttribute* package = element->GetAttribute(u"package");
    const MarkupAttribute* path = element->GetAttribute(u"path");
    const MarkupAttribute* as = element->GetAttribute(u"as");
    std::optional<std::u16string> alias;
    if (as) {
      alias = as->Value ? as->Value->Value() : u"";
      if (!IsAliasName(*alias)) {
        throw At(u"as=\"" + *alias +
                     u"\" isn't a name. Use letters, digits and _, such as "
                     u"as=\"math\".",
                 u"Import", module, ValueOffset(*as));
      }
    }
    if (package && package->Value) {
      const std::u16string name(package->Value->Value());
      WendrilPackage* found = registry_->Get(name);
      if (!found && PackageRegistry::IsKnown(name)) {
        throw At(PackageRegistry::Normalise(name) + u" isn't installed in this copy of wendril.",
                 u"Import", module, ValueOffset(*package));
      }
      if (!found) {
        std::u16string message = u"There is no package called " + name + u".";
        std::vector<std::u16string> names;
        for (const std::u16string& known : PackageRegistry::KnownNames()) {
          if (known != u"Wendril.Core") names.push_back(known);
        }
        if (auto close = Spelling::Closest(PackageRegistry::Normalise(name), names)) {
          message += u" Did you mean " + *close + u"?";
        }
        message += u" Packages: ";
        for (size_t i = 0; i < names.size(); ++i) {
          if (i) message += u", ";
          message += names[i];
        }
        message += u".";
        throw At(message, u"Import", module, ValueOffset(*package));
      }
      add(found, alias ? &*alias : nullptr);
    } else if (path && path->Value) {
      Module& imported = ImportScript(module, *element, path->Value->Value());
      module.ImportModules[element] = &imported;
      module.ImportsScripts = true;
      if (alias) module.ModuleAliases[*alias] = &imported;
    }
  }
}

Module& Interpreter::ImportScript(Module& from, const MarkupElement& element,
                                  std::u16string_view path) {
  const MarkupAttribute* attribute = element.GetAttribute(u"path");
  const std::int32_t at = attribute ? ValueOffset(*attribute) : element.Span.Start;
  std::filesystem::path full_path(Utf8::Encode(path));
  if (full_path.is_relative())
    full_path = std::filesystem::path(Utf8::Encode(from.Directory)) / full_path;
  const std::u16string full = Utf8::Decode(full_path.lexically_normal().string());
  if (loading_.count(full)) {
    throw At(std::u16string(path) +
                 u" imports this script back (directly or through other "
                 u"scripts). Imports can't go round in a circle.",
             u"Import", from, at);
  }
  auto found = modules_.find(full);
  if (found != modules_.end()) return *found->second;
  std::error_code error_code;
  if (!std::filesystem::is_regular_file(full_path, error_code)) {
    throw At(u"There is no script at " + std::u16string(path) + u" (looked for " + full + u").",
             u"FileNotFound", from, at);
  }
  if (!TextCase::EndsWithIgnoringCase(full, u".wendril") &&
      !TextCase::EndsWithIgnoringCase(full, u".wd.xml")) {
    throw At(std::u16string(path) +
                 u" isn't a script, so it can't be imported. A script is a .wendril or .wd.xml "
                 u"file.",
             u"Import", from, at);
  }
  return Load(full);
}

namespace {

std::mutex& SlotLock() {
  static std::mutex lock;
  return lock;
}
// Never destroyed: slots are taken from statics that may outlive a table freed at exit.
std::vector<std::u16string>& SlotKeys() {
  static auto* keys = new std::vector<std::u16string>();
  return *keys;
}

}  // namespace

std::size_t Interpreter::PackageSlot(std::u16string_view key) {
  std::lock_guard guard(SlotLock());
  std::vector<std::u16string>& keys = SlotKeys();
  for (std::size_t slot = 0; slot < keys.size(); ++slot) {
    if (keys[slot] == key) return slot;
  }
  if (keys.size() == kPackageSlots) {
    throw std::logic_error("Interpreter::PackageSlot: every package state slot is taken");
  }
  keys.emplace_back(key);
  return keys.size() - 1;
}

void* Interpreter::PackageState(std::size_t slot, std::shared_ptr<void> (*make)()) {
  if (void* state = package_slots_[slot].load(std::memory_order_acquire)) return state;
  std::u16string key;
  {
    std::lock_guard guard(SlotLock());
    key = SlotKeys()[slot];
  }
  void* state = PackageState(key, make).get();
  package_slots_[slot].store(state, std::memory_order_release);
  return state;
}

std::shared_ptr<void> Interpreter::PackageState(std::u16string_view key,
                                                std::shared_ptr<void> (*make)()) {
  std::lock_guard guard(package_state_lock_);
  auto found = package_state_.find(key);
  if (found != package_state_.end()) return found->second;
  std::shared_ptr<void> made = make();
  package_state_.emplace(std::u16string(key), made);
  return made;
}

}  // namespace Wendril::Core
