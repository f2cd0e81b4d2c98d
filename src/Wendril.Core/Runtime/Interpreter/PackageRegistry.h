// Packages and the process-wide registry that creates them. A package
// registers its elements, commands and variables once, under its own lock,
// the first time a script needs it; its tables are read-only afterwards and
// shared by every interpreter. The registry's table of factories is one list
// installed at start-up (tests install the same list).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Wendril.Core/Runtime/Interpreter/PackageSource.h"
#include "Wendril.Core/Runtime/Interpreter/ReadOnFirstUse.h"
#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Syntax/Metadata/ElementInfo.h"
#include "Wendril.Syntax/Metadata/Signature.h"

namespace Wendril::Core {

class Interpreter;
class Module;
class ElementRun;
class CallContext;
class WendrilPackage;

// How a statement list goes on after an element: break, continue and return
// travel as completions, never as exceptions. Inside a compiled tree and the
// interpreter's statement runners a script error does too (`Error`, its error
// waiting in `RunState::Raised`): a try takes it, or the edge of that code
// throws it on (`ExecuteNodes`, `ExecuteElement`), so no other code sees it.
enum class Completion : std::uint8_t { Normal, Break, Continue, Return, Error };

// The element's chain state (an <elif> or <else> may follow; a branch of the
// chain was taken) and how the statements around it go on.
struct ElementResult {
  std::uint8_t Chain = 0;
  std::uint8_t Taken = 0;
  Completion Flow = Completion::Normal;
};

using ElementHandler = ElementResult (*)(ElementRun& run);
using CommandHandler = Value (*)(CallContext& context);
using VariableFactory = Value (*)(Interpreter& interpreter, Module& module);
using MethodHandler = Value (*)(const Value& receiver, CallContext& context);
class Lowering;
struct ElementPlan;
// Computes, while the module loads, what the handler reads at every run.
using ElementPreparer = void (*)(ElementPlan& plan, Lowering& lowering);

// What a package tells AI agents about one of its members: the line they read instead of the
// summary, the way to write it to choose, a way not to choose, and an easy mistake.
struct MemberNotes {
  std::u16string Llm;
  std::u16string Prefer;
  std::u16string Avoid;
  std::u16string Pitfall;
};

struct ElementDefinition {
  Syntax::ElementInfo Info;
  std::optional<MemberNotes> Notes;
  ElementHandler Handler = nullptr;
  ElementPreparer Prepare = nullptr;
  const WendrilPackage* Package = nullptr;
  bool OpaqueContent = false;
  bool DeclaresType = false;
};

struct CommandDefinition {
  std::u16string Name;
  CommandHandler Handler = nullptr;
  // Parameter names in order, for the binding of named arguments.
  std::vector<std::u16string> Parameters;
  // The parameter texts as registered, one a line (a second line is an overload).
  std::u16string SignatureText;
  // Those texts parsed on first use; false for a command registered with names only, whose
  // arguments reach it as written.
  ReadOnFirstUse<std::vector<Syntax::Signature>> Signatures;
  // "@name()", how its calls are named in messages.
  std::u16string Display;
  // A bare word no parameter's words match reaches the handler as its text.
  bool KeepsWords = false;
  // Its handler answers a left-out argument itself: no "needs at least" refusal.
  bool TakesMissing = false;
  const WendrilPackage* Package = nullptr;
  // A short script that shows the command in use; empty when none was attached.
  std::u16string Example;
  std::optional<MemberNotes> Notes;
  // One sentence for hover, completion and the documentation; empty when none was given.
  std::u16string Help;
  // The result's type name; empty when none was given.
  std::u16string Result;
};

// The parameters of a method that a bare word can fill, read from its parameter text: a flag
// word (`last`, `not last`) gives its bool parameter true or false, and a word written where a
// parameter takes words (`snake` for "style: snake|kebab") stands for its own text.
struct BareWordParameters {
  std::vector<std::u16string> Flags;
  // Position and name of each parameter that takes words.
  std::vector<std::pair<std::size_t, std::u16string>> Words;
  bool Empty() const noexcept { return Flags.empty() && Words.empty(); }
  static BareWordParameters Read(std::u16string_view parameters);
};

// A method of the values of one type ("list", "map", "string", "number",
// "bool", "set", "date", "fn", or "any" for every value). A field is kept the
// same way, under "." and its name, its value's type as its result.
struct MethodDefinition {
  std::u16string Type;
  std::u16string Name;
  MethodHandler Handler = nullptr;
  // As written at registration, such as "text: string, last?: bool"; may be empty.
  std::u16string Parameters;
  // Read from `Parameters` on first use.
  ReadOnFirstUse<BareWordParameters> Bare;
  // The parameter text parsed on first use; false for a method registered without one.
  ReadOnFirstUse<Syntax::Signature> Parsed;
  // "->name()", how its calls are named in messages.
  std::u16string Display;
  // A statement-block callback may end without giving a value (each).
  bool CallbackMayGiveNothing = false;
  // A bare word no parameter's words match reaches the handler as its text, and a bare list as
  // a list of its words: for methods whose arguments name fields (`->pluck(name)`).
  bool KeepsWords = false;
  // Its handler answers a left-out required argument itself (null, the empty key, its own
  // message), so a call with too few isn't refused before it runs.
  bool TakesMissing = false;
  // Its handler refuses extra arguments in its own words (one that points to the method
  // meant), so a call with too many isn't refused before it runs.
  bool AnswersTooMany = false;
  // No kind checks and no conversions: the handler refuses what it doesn't take in its own
  // words, exactly as written.
  bool KeepsArgumentsAsGiven = false;
  // The handler appends its values, each taken as given but a function or a refined one, to a
  // list receiver nobody else holds and answers that list: a caller that found it may append
  // one such value itself, as the handler would, without the call.
  bool AppendsItems = false;
  // Whether the call reads its arguments at all for this receiver (`0->times(f)` reads none);
  // when it doesn't, they are neither required nor checked. Null: always read.
  bool (*ReadsArguments)(const Value& receiver) = nullptr;
  std::u16string Example;
  std::optional<MemberNotes> Notes;
  // One sentence for hover, completion and the documentation; empty when none was given.
  std::u16string Help;
  // The result's type name ("list", "semver"); empty when none was given.
  std::u16string Result;
};

// A method's place in its package's index: views of the definition's own type and name, so a
// lookup builds no key.
struct MethodKey {
  std::u16string_view Type;
  std::u16string_view Name;
  friend bool operator==(const MethodKey&, const MethodKey&) = default;
};
struct MethodKeyHash {
  std::size_t operator()(const MethodKey& key) const noexcept {
    const std::size_t type = std::hash<std::u16string_view>{}(key.Type);
    return type ^ (std::hash<std::u16string_view>{}(key.Name) + 0x9e3779b97f4a7c15ULL +
                   (type << 6) + (type >> 2));
  }
};
using MethodIndex = std::unordered_map<MethodKey, const MethodDefinition*, MethodKeyHash>;

struct VariableDefinition {
  std::u16string Name;
  VariableFactory Factory = nullptr;
  // Costly to make: declared in a module's top scope only when its text names it. Any other
  // read (code from elsewhere run against the module) makes one afresh.
  bool OnlyWhereNamed = false;
};

class PackageBuilder {
 public:
  explicit PackageBuilder(WendrilPackage& package) : package_(package) {}
  // Registration faults are the package's, not a script's: std::logic_error (a name against
  // the naming rules: ConventionException, one of those).
  void Element(Syntax::ElementInfo info, ElementHandler handler, ElementPreparer prepare = nullptr,
               bool opaque_content = false, bool declares_type = false);
  void Command(std::u16string name, CommandHandler handler,
               std::vector<std::u16string> parameters = {});
  // With its help text and result type as well.
  void Command(std::u16string name, CommandHandler handler, std::vector<std::u16string> parameters,
               std::u16string_view help, std::u16string_view result);
  // What a command registered with a parameter text may say of itself and ask of the binder.
  struct CommandOptions {
    // A second parameter text: an overload, tried in the binder's order.
    std::u16string_view Overload;
    // One sentence for hover and the documentation, and the result's type name.
    std::u16string_view Help;
    std::u16string_view Result;
    // A bare word no parameter's words match reaches the handler as its text.
    bool KeepsWords = false;
    // The handler gives its own result for a left-out argument (the empty text, say), so the
    // call isn't refused for having too few.
    bool TakesMissing = false;
  };
  // With its parameter text ("start, end?, step?"), through which its arguments are bound and
  // checked.
  void CommandWith(std::u16string name, CommandHandler handler, std::u16string_view parameters,
                   const CommandOptions& options);
  void CommandWith(std::u16string name, CommandHandler handler, std::u16string_view parameters) {
    CommandWith(std::move(name), handler, parameters, CommandOptions{});
  }
  void Variable(std::u16string name, VariableFactory factory);
  // A variable declared only in modules whose text names it (see `OnlyWhereNamed`).
  void VariableWhereNamed(std::u16string name, VariableFactory factory);
  // Each gives the registration, which the package may mark further (`KeepsWords`).
  MethodDefinition& Method(std::u16string type, std::u16string name, MethodHandler handler);
  // With the parameter text, from which bare flag and word arguments are bound.
  MethodDefinition& Method(std::u16string type, std::u16string name, MethodHandler handler,
                           std::u16string_view parameters);
  // With its help text and result type as well.
  MethodDefinition& Method(std::u16string type, std::u16string name, MethodHandler handler,
                           std::u16string_view parameters, std::u16string_view help,
                           std::u16string_view result);
  // Attaches help texts keyed "type->method" or "type.field", for methods registered without
  // one; a key that names nothing registered is a fault of the package.
  void HelpTexts(const std::vector<std::pair<std::u16string, std::u16string>>& pairs);
  // Attaches examples keyed "@command" or "type->method"; a key that names nothing registered
  // is a fault of the package.
  void Examples(const std::vector<std::pair<std::u16string, std::u16string>>& pairs);
  // Runs `attach` (which adds help texts, examples or notes) when the package's texts are
  // first asked for (`WendrilPackage::EnsureTexts`) instead of now: runs never read them, and
  // attaching the core package's cost a sixth of the start. A package whose registrations are
  // checked against the naming rules attaches at once.
  void Later(void (*attach)(PackageBuilder& builder));
  // Runs `add` (which registers methods only for types `for_type` accepts) when such a type's
  // methods are first looked up, or all methods listed, instead of now: the core package's
  // methods of the native types, whose member tables cost a quarter of the start that most
  // scripts never read. A package whose registrations are checked against the naming rules adds
  // them at once.
  void MethodsOnFirstUse(void (*add)(PackageBuilder& builder),
                         bool (*for_type)(std::u16string_view type));
  // Attaches notes keyed "<element>", "@command" or "type->method", the same way.
  void AgentNotes(const std::vector<std::pair<std::u16string, MemberNotes>>& pairs);
  // A script the package ships, by its relative name; a model may be replaced by the project's
  // own copy.
  void Source(std::u16string name, std::u16string_view text, bool is_model);
  // A field read with a dot (`$date.year`): kept beside the methods under the
  // name "." + name, so `->year()` does not reach it.
  void Field(std::u16string type, const std::u16string& name, MethodHandler handler);
  // With the value's type and its help text.
  void Field(std::u16string type, const std::u16string& name, MethodHandler handler,
             std::u16string_view value_type, std::u16string_view help);
  // The method this package registered for exactly that type so far, or null.
  const MethodDefinition* Registered(std::u16string_view type, std::u16string_view name) const;

 private:
  // Whether registrations go through the naming rules here.
  bool Checks() const;
  // Records a method or a field once its name has passed the rules.
  void Add(std::u16string type, std::u16string name, MethodHandler handler);
  WendrilPackage& package_;
};

class WendrilPackage {
 public:
  WendrilPackage(std::u16string name, std::u16string description)
      : Name(std::move(name)), Description(std::move(description)) {}
  virtual ~WendrilPackage() = default;

  const std::u16string Name;
  const std::u16string Description;

  // Registers once per process; a failure leaves the tables empty and is
  // raised again on the next use.
  void EnsureRegistered();

  // Read-only once registered.
  const ElementDefinition* FindElement(std::u16string_view name) const;
  // Most names asked for are no command (a declared type's `Point(...)`, a function's name):
  // a filter of the registered names' shapes answers those without hashing the text.
  const CommandDefinition* FindCommand(std::u16string_view name) const {
    if (!shapes_made_.load(std::memory_order_acquire)) MakeShapes();
    if (!MayBeCommand(name)) return nullptr;
    return FindCommandIndexed(name);
  }
  const std::vector<std::unique_ptr<ElementDefinition>>& Elements() const { return elements_; }
  const std::vector<std::unique_ptr<CommandDefinition>>& Commands() const { return commands_; }
  const std::vector<VariableDefinition>& Variables() const { return variables_; }
  // The scripts it ships, in registration order.
  const std::vector<PackageSource>& Sources() const { return sources_; }
  // The method of that name for a type, else the one for every value.
  const MethodDefinition* FindMethod(std::u16string_view type, std::u16string_view name) const;
  // The method registered for exactly that type, without the fallback to every value.
  const MethodDefinition* FindOwnMethod(std::u16string_view type, std::u16string_view name) const;
  const std::vector<std::unique_ptr<MethodDefinition>>& Methods() const {
    EnsureMethods();
    return methods_;
  }
  // Attaches the help texts and examples registered with `PackageBuilder::Later`, once; readers
  // of the definitions' `Help`, `Example` and `Notes` (help, documentation, the editor) call it
  // first. Any thread may.
  void EnsureTexts() const;

 protected:
  virtual void Register(PackageBuilder& builder) = 0;
  // A package built into this program, whose registrations a unit test holds
  // to the naming rules: they are not checked again at every start.
  virtual bool RulesTested() const { return false; }

 private:
  friend class PackageBuilder;
  // Registers the methods left for first use (`PackageBuilder::MethodsOnFirstUse`), once, before
  // a reader of them sees them; any thread may.
  void EnsureMethods() const {
    if (methods_pending_.load(std::memory_order_acquire)) AddPendingMethods();
  }
  void AddPendingMethods() const;
  // The method in either index, for the registrations themselves (which run alone or inside
  // the pending adds).
  const MethodDefinition* Indexed(const MethodKey& key) const;
  // The method registered on first use for a type that has them, once they are added.
  const MethodDefinition* LateMethod(const MethodKey& key) const;
  std::mutex lock_;
  bool registered_ = false;
  std::vector<std::unique_ptr<ElementDefinition>> elements_;
  std::vector<std::unique_ptr<CommandDefinition>> commands_;
  std::vector<VariableDefinition> variables_;
  std::vector<PackageSource> sources_;
  std::vector<std::unique_ptr<MethodDefinition>> methods_;
  MethodIndex method_index_;
  std::unordered_map<std::u16string_view, const ElementDefinition*> element_index_;
  std::unordered_map<std::u16string_view, const CommandDefinition*> command_index_;
  // A bit for each registered command name's shape (`ShapeBit`): a name whose bit is clear is
  // no command of this package. Made on the first lookup, so a start that looks up no command
  // doesn't pay for it, and again after a command is added; threads that make it at once
  // make the same bits.
  mutable std::atomic<std::uint64_t> command_shapes_[4] = {};
  mutable std::atomic<bool> shapes_made_{false};
  void MakeShapes() const;
  static std::uint32_t ShapeBit(std::u16string_view name) noexcept {
    if (name.empty()) return 0;
    return (static_cast<std::uint32_t>(name.front()) * 31u +
            static_cast<std::uint32_t>(name.back()) * 7u +
            static_cast<std::uint32_t>(name.size())) &
           255u;
  }
  bool MayBeCommand(std::u16string_view name) const noexcept {
    const std::uint32_t bit = ShapeBit(name);
    return (command_shapes_[bit >> 6].load(std::memory_order_relaxed) >> (bit & 63)) & 1u;
  }
  void IndexCommand(const CommandDefinition& definition) {
    command_index_.emplace(definition.Name, &definition);
    shapes_made_.store(false, std::memory_order_release);
  }
  const CommandDefinition* FindCommandIndexed(std::u16string_view name) const;
  std::vector<void (*)(PackageBuilder&)> later_;
  mutable std::once_flag texts_once_;
  std::vector<void (*)(PackageBuilder&)> pending_methods_;
  bool (*pending_for_)(std::u16string_view type) = nullptr;
  mutable std::atomic<bool> methods_pending_{false};
  mutable std::once_flag methods_once_;
  // The methods added on first use. `method_index_` never changes once the
  // package is registered, so lookups for other types never wait for them.
  MethodIndex late_index_;
  bool adding_late_ = false;
};

class PackageRegistry {
 public:
  using Factory = std::unique_ptr<WendrilPackage> (*)();
  struct Entry {
    std::u16string Name;
    Factory Make;
  };

  // The process's registry over the installed factory list.
  static PackageRegistry& Shared();
  // The one list of the packages this build holds; installed at start-up.
  static void InstallFactories(const std::vector<Entry>* entries);
  // The installed list, or null.
  static const std::vector<Entry>* InstalledFactories();

  // "Wendril.Core" for "core", "Core" and "wendril.core".
  static std::u16string Normalise(std::u16string_view name);
  // Created and registered on first use; null when no package has the name.
  WendrilPackage* Get(std::u16string_view name);
  WendrilPackage& Core();
  // The first package outside `skip` with an element of that name.
  WendrilPackage* FindElement(std::u16string_view name,
                              const std::vector<const WendrilPackage*>& skip);
  // The installed packages' names, in the factory list's order.
  std::vector<std::u16string> PackageNames() const;
  // Every package the language names, installed in this build or not (the built-in table in
  // its order, then installed ones outside it): what an import that names none is offered.
  static std::vector<std::u16string> KnownNames();
  // Whether the language names a package of that (normalised) name.
  static bool IsKnown(std::u16string_view name);
  // Every package that can be made, in the factory list's order. The first time (and after the
  // list changes) the naming rules across all of them are checked; a problem throws
  // ConventionException and the check runs again on the next call.
  std::vector<WendrilPackage*> LoadAll();

 private:
  std::mutex lock_;
  std::map<std::u16string, std::unique_ptr<WendrilPackage>> made_;
  // Serialises the check across packages; never held while a package registers for the first
  // time (LoadAll makes them all before taking it).
  std::mutex check_lock_;
  // The factory list the check passed for, or null.
  std::atomic<const std::vector<Entry>*> checked_{nullptr};
};

}  // namespace Wendril::Core
