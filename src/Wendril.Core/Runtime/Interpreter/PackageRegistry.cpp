/*
 * Keeps the catalogue of packages and of what each one registers: elements, commands, variables,
 * sources and methods. A package is made on the first request for its normalised name, then its
 * registration fills its tables through a builder, and later lookups read the indexes those tables
 * feed. A package whose rules count as tested skips the convention checks and may put off parsing
 * signatures, adding methods and attaching texts until first use; other packages do all of that at
 * once so that the checks can see it. The definitions are held by unique pointers, so the raw
 * pointers in the indexes stay valid as the vectors grow. The installed list of factories is
 * shared by the whole process through one atomic pointer.
 */
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <utility>

#include "Wendril.Core/Runtime/Interpreter/Conventions.h"
#include "Wendril.Core/Runtime/Interpreter/TimingNames.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

// Not owned here, and null until a list is installed; the readers below treat null as an empty
// list.
std::atomic<const std::vector<PackageRegistry::Entry>*> g_factories{nullptr};

// Reports a registration mistake as a logic error whose message starts with the package name, as
// in "Wendril.Math: the command @x() is registered twice."
[[noreturn]] void Refuse(const WendrilPackage& package, std::u16string_view what) {
  throw std::logic_error(Syntax::Utf8::Encode(package.Name) + ": " + Syntax::Utf8::Encode(what));
}

}  // namespace

// Decides two things at once: whether names and shapes are held to the conventions, and whether
// work that could be deferred is done immediately instead.
bool PackageBuilder::Checks() const { return !package_.RulesTested(); }

void PackageBuilder::Element(Syntax::ElementInfo info, ElementHandler handler,
                             ElementPreparer prepare, bool opaque_content, bool declares_type) {
  if (package_.element_index_.count(info.Name)) {
    Refuse(package_, u"the element <" + info.Name + u"> is registered twice.");
  }
  if (auto problem = !Checks() ? std::nullopt : Conventions::Element(package_.Name, info))
    throw ConventionException(*problem);
  // From here info is moved from, so the index key further down has to be read from the
  // definition.
  auto definition = std::make_unique<ElementDefinition>();
  definition->Info = std::move(info);
  definition->Info.Package = package_.Name;
  definition->Handler = handler;
  definition->Prepare = prepare;
  definition->Package = &package_;
  definition->OpaqueContent = opaque_content;
  definition->DeclaresType = declares_type;
  package_.element_index_.emplace(definition->Info.Name, definition.get());
  package_.elements_.push_back(std::move(definition));
}

void PackageBuilder::Command(std::u16string name, CommandHandler handler,
                             std::vector<std::u16string> parameters) {
  // Empty help leaves the shape's description unset, so the check sees no description rather than
  // a blank one.
  Command(std::move(name), handler, std::move(parameters), u"", u"");
}

void PackageBuilder::Command(std::u16string name, CommandHandler handler,
                             std::vector<std::u16string> parameters, std::u16string_view help,
                             std::u16string_view result) {
  if (package_.command_index_.count(name)) {
    Refuse(package_, u"the command @" + name + u"() is registered twice.");
  }
  // The shape refers to the name and points at the parameters, so the check has to run before
  // either is moved into the definition.
  CallableShape shape{false, u"", name, nullptr, &parameters, result, std::nullopt};
  if (!help.empty()) shape.Description = help;
  if (auto problem = !Checks() ? std::nullopt : Conventions::Callable(package_.Name, shape)) {
    throw ConventionException(*problem);
  }
  auto definition = std::make_unique<CommandDefinition>();
  // Built before the name is moved away on the next line.
  definition->Display = u"@" + name + u"()";
  definition->Name = std::move(name);
  definition->Handler = handler;
  definition->Parameters = std::move(parameters);
  definition->Package = &package_;
  definition->Help = std::u16string(help);
  definition->Result = std::u16string(result);
  package_.IndexCommand(*definition);
  package_.commands_.push_back(std::move(definition));
}

namespace {

// A command's parameter texts, one a line.
std::vector<Syntax::Signature> ReadSignatures(std::u16string_view text) {
  // Each pass parses up to the next newline and then tests for one, so "a\nb" gives two signatures
  // and an empty text still gives one.
  std::vector<Syntax::Signature> signatures;
  while (true) {
    const std::size_t line = text.find(u'\n');
    signatures.push_back(Syntax::Signature::Parse(text.substr(0, line)));
    if (line == std::u16string_view::npos) break;
    text.remove_prefix(line + 1);
  }
  return signatures;
}

}  // namespace

// Unlike the plain form, this takes the parameters as signature text, optionally with a second
// overload. A checked package parses the text now and tests every signature; a tested one only
// stores the text and the reader to run on it later.
void PackageBuilder::CommandWith(std::u16string name, CommandHandler handler,
                                 std::u16string_view parameters, const CommandOptions& options) {
  if (package_.command_index_.count(name)) {
    Refuse(package_, u"the command @" + name + u"() is registered twice.");
  }
  auto definition = std::make_unique<CommandDefinition>();
  definition->SignatureText = std::u16string(parameters);
  // The overload goes on its own line because ReadSignatures splits there: parameters "a" with
  // overload "b" become "a\nb", two signatures.
  if (!options.Overload.empty())
    definition->SignatureText += u"\n" + std::u16string(options.Overload);
  if (Checks()) {
    // Read now for the naming rules, and kept.
    std::vector<Syntax::Signature> signatures = ReadSignatures(definition->SignatureText);
    for (const Syntax::Signature& signature : signatures) {
      CallableShape shape{false, u"", name, &signature, nullptr, options.Result, std::nullopt};
      if (!options.Help.empty()) shape.Description = options.Help;
      if (auto problem = Conventions::Callable(package_.Name, shape)) {
        throw ConventionException(*problem);
      }
    }
    definition->Signatures = std::move(signatures);
  } else {
    // Hands over the definition's own copy of the text, not the caller's view, which may be gone
    // when the reader runs.
    definition->Signatures.From(definition->SignatureText, &ReadSignatures);
  }
  definition->Display = u"@" + name + u"()";
  definition->Name = std::move(name);
  definition->Handler = handler;
  definition->KeepsWords = options.KeepsWords;
  definition->TakesMissing = options.TakesMissing;
  definition->Package = &package_;
  definition->Help = std::u16string(options.Help);
  definition->Result = std::u16string(options.Result);
  package_.IndexCommand(*definition);
  package_.commands_.push_back(std::move(definition));
}

void PackageBuilder::Source(std::u16string name, std::u16string_view text, bool is_model) {
  package_.sources_.emplace_back(package_.Name, std::move(name), text, is_model);
}

void PackageBuilder::Variable(std::u16string name, VariableFactory factory) {
  // Variables have no index, so duplicates are found by walking the list.
  for (const VariableDefinition& v : package_.variables_) {
    if (v.Name == name) Refuse(package_, u"the variable $" + name + u" is registered twice.");
  }
  if (auto problem =
          !Checks() ? std::nullopt : Conventions::Name(package_.Name, u"variable", name)) {
    throw ConventionException(*problem);
  }
  package_.variables_.push_back({std::move(name), factory});
}

void PackageBuilder::VariableWhereNamed(std::u16string name, VariableFactory factory) {
  Variable(std::move(name), factory);
  // Relies on Variable having just appended the entry. If it throws instead, this line isn't
  // reached and no other variable gets marked.
  package_.variables_.back().OnlyWhereNamed = true;
}

// Registers a method without parameter text. The returned reference survives further
// registrations, because the vector holds pointers and only those move when it grows; it lasts
// until the package's methods are cleared.
MethodDefinition& PackageBuilder::Method(std::u16string type, std::u16string name,
                                         MethodHandler handler) {
  if (auto problem = !Checks() ? std::nullopt
                               : Conventions::Callable(package_.Name,
                                                       CallableShape{true, type, name, nullptr,
                                                                     nullptr, u"", std::nullopt})) {
    throw ConventionException(*problem);
  }
  Add(std::move(type), std::move(name), handler);
  return *package_.methods_.back();
}

// The single way into the method tables, for methods and fields alike. It picks the table by
// whether pending methods are being added, and refuses a key that either table already holds.
void PackageBuilder::Add(std::u16string type, std::u16string name, MethodHandler handler) {
  auto definition = std::make_unique<MethodDefinition>();
  definition->Type = std::move(type);
  definition->Name = std::move(name);
  definition->Handler = handler;
  // The key views the definition's own strings, which never move or change.
  const MethodKey key{definition->Type, definition->Name};
  // Late methods go in a table of their own, so method_index_ stays unchanged once registration is
  // done and lookups can read it first without waiting.
  auto& index = package_.adding_late_ ? package_.late_index_ : package_.method_index_;
  const auto& other = package_.adding_late_ ? package_.method_index_ : package_.late_index_;
  // Inserting doubles as the duplicate test for this table. When the key is new here but present
  // in the other table, the fresh slot is erased before refusing, since it points at a definition
  // that is destroyed as the exception leaves.
  auto [slot, added] = index.try_emplace(key, definition.get());
  if (!added || other.count(key) != 0) {
    if (added) index.erase(slot);
    Refuse(package_, u"the method " + definition->Type + u"->" + definition->Name +
                         u"() is registered twice.");
  }
  package_.methods_.push_back(std::move(definition));
}

void PackageBuilder::Field(std::u16string type, const std::u16string& name, MethodHandler handler) {
  Field(std::move(type), name, handler, u"", u"");
}

// A field is stored as a method whose name starts with a dot: the field length of string gets the
// key {string, .length}. That keeps it apart from a method called length, and HelpTexts looks it
// up in the same form.
void PackageBuilder::Field(std::u16string type, const std::u16string& name, MethodHandler handler,
                           std::u16string_view value_type, std::u16string_view help) {
  const std::optional<std::u16string_view> description =
      help.empty() ? std::nullopt : std::optional<std::u16string_view>(help);
  if (auto problem = !Checks()
                         ? std::nullopt
                         : Conventions::Field(package_.Name,
                                              FieldShape{type, name, value_type, description})) {
    throw ConventionException(*problem);
  }
  // The dot is added only after the check, which sees the plain name.
  Add(std::move(type), u"." + name, handler);
  MethodDefinition& definition = *package_.methods_.back();
  definition.Result = std::u16string(value_type);
  definition.Help = std::u16string(help);
}

MethodDefinition& PackageBuilder::Method(std::u16string type, std::u16string name,
                                         MethodHandler handler, std::u16string_view parameters) {
  return Method(std::move(type), std::move(name), handler, parameters, u"", u"");
}

// Fills in everything a described method carries. The shape refers to type and name, so the check
// comes before Add takes them, and the remaining fields are set on the definition Add has just
// appended.
MethodDefinition& PackageBuilder::Method(std::u16string type, std::u16string name,
                                         MethodHandler handler, std::u16string_view parameters,
                                         std::u16string_view help, std::u16string_view result) {
  // Packages whose names are checked here have their text read now, for the check; the
  // core package's is read when a call first needs it.
  std::optional<Syntax::Signature> parsed;
  if (Checks()) {
    parsed.emplace(Syntax::Signature::Parse(parameters));
    CallableShape shape{true, type, name, &*parsed, nullptr, result, std::nullopt};
    if (!help.empty()) shape.Description = help;
    if (auto problem = Conventions::Callable(package_.Name, shape)) {
      throw ConventionException(*problem);
    }
  }
  Add(std::move(type), std::move(name), handler);
  MethodDefinition& definition = *package_.methods_.back();
  // Copied first, so that both readers below work from text the definition owns.
  definition.Parameters = std::u16string(parameters);
  definition.Bare.From(definition.Parameters, &BareWordParameters::Read);
  // A signature already parsed for the check is reused; otherwise the parse is left to the first
  // use.
  if (parsed) {
    definition.Parsed = std::move(*parsed);
  } else {
    definition.Parsed.From(definition.Parameters, &Syntax::Signature::Parse);
  }
  // The four extra characters are the arrow and the brackets: trim, four long, becomes "->trim()",
  // eight long.
  definition.Display.reserve(definition.Name.size() + 4);
  definition.Display.append(u"->").append(definition.Name).append(u"()");
  definition.Help = std::u16string(help);
  definition.Result = std::u16string(result);
  return definition;
}

// Takes a function that attaches texts to what is already registered. In a checked package it runs
// on the spot, so the methods it names must be registered before this call; otherwise it waits for
// EnsureTexts.
void PackageBuilder::Later(void (*attach)(PackageBuilder& builder)) {
  if (Checks()) {
    attach(*this);
    return;
  }
  package_.later_.push_back(attach);
}

// Leaves a group of methods out of the tables until a lookup asks for a type that for_type
// accepts. A checked package gets them at once, in the ordinary table.
void PackageBuilder::MethodsOnFirstUse(void (*add)(PackageBuilder& builder),
                                       bool (*for_type)(std::u16string_view type)) {
  if (Checks()) {
    add(*this);
    return;
  }
  // One kind of type is left for later per package.
  if (package_.pending_for_ && package_.pending_for_ != for_type) {
    Refuse(package_, u"its methods left for first use are for two kinds of types.");
  }
  package_.pending_methods_.push_back(add);
  package_.pending_for_ = for_type;
  // Set last and with release order, so a thread that reads the flag with acquire order also sees
  // the list and the predicate.
  package_.methods_pending_.store(true, std::memory_order_release);
}

void WendrilPackage::AddPendingMethods() const {
  // Concurrent callers wait here until one of them has added the methods. If adding throws, the
  // once flag stays unset and the exception reaches the caller.
  std::call_once(methods_once_, [this] {
    // As with the texts: the package's own tables, added to once before a reader of them looks.
    auto& self = const_cast<WendrilPackage&>(*this);
    PackageBuilder builder(self);
    // Steers Add to the late table. It has to be dropped on the failing path too, or later
    // registrations would land in the wrong table.
    self.adding_late_ = true;
    try {
      for (auto add : pending_methods_) add(builder);
    } catch (...) {
      self.adding_late_ = false;
      throw;
    }
    self.adding_late_ = false;
    // Cleared only after every group is in, so a reader that sees false with acquire order finds
    // the late table complete.
    methods_pending_.store(false, std::memory_order_release);
  });
}

// Searches both tables as they stand and adds nothing pending, so a builder can call it while
// pending methods are being added.
const MethodDefinition* WendrilPackage::Indexed(const MethodKey& key) const {
  if (auto found = method_index_.find(key); found != method_index_.end()) return found->second;
  auto found = late_index_.find(key);
  return found == late_index_.end() ? nullptr : found->second;
}

const MethodDefinition* WendrilPackage::LateMethod(const MethodKey& key) const {
  // Types the predicate turns down can't have late methods, so a miss on them doesn't cause the
  // pending ones to be added.
  if (!pending_for_ || !pending_for_(key.Type)) return nullptr;
  EnsureMethods();
  auto found = late_index_.find(key);
  return found == late_index_.end() ? nullptr : found->second;
}

void WendrilPackage::EnsureTexts() const {
  // The methods come first because the attached texts name them by key, and a key that isn't in a
  // table is refused.
  EnsureMethods();
  std::call_once(texts_once_, [this] {
    // The definitions are the package's own; only the texts beside them change, once.
    PackageBuilder builder(const_cast<WendrilPackage&>(*this));
    for (auto attach : later_) attach(builder);
  });
}

// Sets help on methods and fields that are already registered. The key "list->sort" looks up
// {list, sort}, while "string.length" looks up {string, .length}, with the dot kept because that
// is how fields are stored. The arrow is tried first, and a key that starts with a dot has no type
// and is refused.
void PackageBuilder::HelpTexts(
    const std::vector<std::pair<std::u16string, std::u16string>>& pairs) {
  for (const auto& pair : pairs) {
    const std::u16string& key = pair.first;
    const std::u16string_view text = key;
    const MethodDefinition* found = nullptr;
    if (const std::size_t arrow = text.find(u"->"); arrow != std::u16string_view::npos) {
      found = package_.Indexed({text.substr(0, arrow), text.substr(arrow + 2)});
    } else if (const std::size_t dot = text.find(u'.');
               dot != std::u16string_view::npos && dot > 0) {
      found = package_.Indexed({text.substr(0, dot), text.substr(dot)});
    }
    if (!found) Refuse(package_, u"the key " + key + u" names nothing registered.");
    auto* definition = const_cast<MethodDefinition*>(found);
    // Written before the check because the rules read it from the definition; a failing text is
    // taken out again before the exception leaves.
    definition->Help = pair.second;
    // The rules about descriptions read the text now that it is there.
    if (auto problem = !Checks() ? std::nullopt : Conventions::Check(package_.Name, *definition)) {
      definition->Help.clear();
      throw ConventionException(*problem);
    }
  }
}

namespace {

// Strips spaces only; tabs and newlines stay.
std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  return text;
}

// Splits at `separator` outside brackets.
std::vector<std::u16string_view> SplitOutside(std::u16string_view text, char16_t separator) {
  std::vector<std::u16string_view> parts;
  int depth = 0;
  std::size_t from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'(' || text[i] == u'[' || text[i] == u'{') ++depth;
    if (text[i] == u')' || text[i] == u']' || text[i] == u'}') --depth;
    if (depth == 0 && text[i] == separator) {
      parts.push_back(Trim(text.substr(from, i - from)));
      from = i + 1;
    }
  }
  parts.push_back(Trim(text.substr(from)));
  return parts;
}

// A type of words: "word" (any bare name, such as a type or a filter), or
// alternatives that are every one quoted or none of them a type name.
bool TakesWords(std::u16string_view type) {
  if (type == u"word") return true;
  static const std::u16string_view kTypes[] = {u"any",    u"bool", u"date",   u"fn",
                                               u"list",   u"map",  u"number", u"set",
                                               u"string", u"type", u"int"};
  const auto alternatives = SplitOutside(type, u'|');
  // One alternative isn't a choice, so a lone name or a lone quoted text doesn't count.
  if (alternatives.size() < 2) return false;
  for (std::u16string_view word : alternatives) {
    if (word.empty()) return false;
    if (word.front() == u'\'' || word.front() == u'"') continue;
    for (std::u16string_view known : kTypes) {
      if (word == known) return false;
    }
    // An unquoted alternative may hold only lower-case letters, digits and underscores, which also
    // turns down shapes such as string[] that the list above doesn't name.
    for (char16_t c : word) {
      if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_')) return false;
    }
  }
  return true;
}

}  // namespace

// Finds which parameters are flags and which accept bare words, the latter with their position.
// For "name: word, (row: number | rows: bool)?, deep?: bool" the positions are name 0, row 1, rows
// 2 and deep 3, so Words holds (0, name) and Flags holds rows and deep.
BareWordParameters BareWordParameters::Read(std::u16string_view parameters) {
  BareWordParameters bare;
  if (Trim(parameters).empty()) return bare;
  std::size_t position = 0;
  for (std::u16string_view item : SplitOutside(parameters, u',')) {
    // "(row: number | rows: bool)?" is one position for each alternative.
    std::vector<std::u16string_view> names;
    if (!item.empty() && item.front() == u'(') {
      std::u16string_view inner = item.substr(1);
      // The last closing bracket is taken, so brackets inside the group survive and a trailing
      // question mark is cut off.
      const std::size_t close = inner.rfind(u')');
      if (close != std::u16string_view::npos) inner = inner.substr(0, close);
      names = SplitOutside(inner, u'|');
    } else {
      names.push_back(item);
    }
    for (std::u16string_view one : names) {
      const std::size_t colon = one.find(u':');
      // A bracket before the colon means the colon belongs to something inside it, as in "fn(x:
      // number)", so there is no name to read. With no bracket, find gives npos, which is larger
      // than any colon position, and the test holds.
      if (colon != std::u16string_view::npos && one.find(u'(') > colon) {
        // The marks after the name are removed too: "rows?" becomes rows and "items..." becomes
        // items.
        std::u16string_view name = Trim(one.substr(0, colon));
        while (!name.empty() && (name.back() == u'?' || name.back() == u'.')) name.remove_suffix(1);
        const std::u16string_view type = Trim(one.substr(colon + 1));
        // bool, or bool among the alternatives (query?: bool|string[]).
        bool flag = false;
        for (std::u16string_view alternative : SplitOutside(type, u'|')) {
          flag = flag || Trim(alternative) == u"bool";
        }
        if (flag) bare.Flags.emplace_back(name);
        if (TakesWords(type)) bare.Words.emplace_back(position, std::u16string(name));
      }
      // Counts unnamed items as well, so the positions of later parameters stay right.
      ++position;
    }
  }
  return bare;
}

namespace {

// The command or method a key names, or a refusal naming the package and the key.
template <typename Visit>
void Resolve(WendrilPackage& package, std::u16string_view key,
             std::vector<std::unique_ptr<CommandDefinition>>& commands,
             std::vector<std::unique_ptr<MethodDefinition>>& methods, Visit visit) {
  if (!key.empty() && key.front() == u'@') {
    for (auto& command : commands) {
      if (command->Name == key.substr(1)) return visit(command->Example, command->Notes);
    }
  } else if (const std::size_t arrow = key.find(u"->"); arrow != std::u16string_view::npos) {
    for (auto& method : methods) {
      if (method->Type == key.substr(0, arrow) && method->Name == key.substr(arrow + 2)) {
        return visit(method->Example, method->Notes);
      }
    }
  }
  Refuse(package, u"the key " + std::u16string(key) + u" names nothing registered.");
}

}  // namespace

void PackageBuilder::Examples(const std::vector<std::pair<std::u16string, std::u16string>>& pairs) {
  // Named references, not structured bindings: clang before 16 can't capture those in a lambda,
  // and the fuzz targets build with clang.
  for (const auto& pair : pairs) {
    const std::u16string& key = pair.first;
    const std::u16string& text = pair.second;
    Resolve(package_, key, package_.commands_, package_.methods_,
            [&](std::u16string& example, std::optional<MemberNotes>&) { example = text; });
  }
}

void PackageBuilder::AgentNotes(const std::vector<std::pair<std::u16string, MemberNotes>>& pairs) {
  for (const auto& pair : pairs) {
    const std::u16string& key = pair.first;
    const MemberNotes& notes = pair.second;
    // Angle brackets mark an element: "<page>" is six long, so four characters from index one give
    // page. The length test keeps "<>" out, which then falls through to Resolve and is refused.
    if (key.size() > 2 && key.front() == u'<' && key.back() == u'>') {
      const std::u16string name = key.substr(1, key.size() - 2);
      auto found = package_.element_index_.find(name);
      if (found == package_.element_index_.end()) {
        Refuse(package_, u"the key " + key + u" names nothing registered.");
      }
      const_cast<ElementDefinition*>(found->second)->Notes = notes;
      continue;
    }
    Resolve(package_, key, package_.commands_, package_.methods_,
            [&](std::u16string&, std::optional<MemberNotes>& slot) { slot = notes; });
  }
}

const MethodDefinition* PackageBuilder::Registered(std::u16string_view type,
                                                   std::u16string_view name) const {
  return package_.Indexed({type, name});
}

// Exact type only, with no fallback to any. The ordinary table goes first, so a hit there never
// causes pending methods to be added.
const MethodDefinition* WendrilPackage::FindOwnMethod(std::u16string_view type,
                                                      std::u16string_view name) const {
  const MethodKey key{type, name};
  auto found = method_index_.find(key);
  return found != method_index_.end() ? found->second : LateMethod(key);
}

// Goes from specific to general: the exact type, then its pending methods, then the type any. A
// late method for the exact type therefore wins over one for any.
const MethodDefinition* WendrilPackage::FindMethod(std::u16string_view type,
                                                   std::u16string_view name) const {
  const MethodKey key{type, name};
  auto found = method_index_.find(key);
  if (found != method_index_.end()) return found->second;
  if (const MethodDefinition* late = LateMethod(key)) return late;
  // Reads the ordinary table alone, so a method for any must be registered up front to be found
  // through this fallback.
  found = method_index_.find({u"any", name});
  return found == method_index_.end() ? nullptr : found->second;
}

// Runs the package's registration until it has succeeded once. The lock is held throughout and
// isn't recursive, so Register must not ask for its own package to be registered.
void WendrilPackage::EnsureRegistered() {
  std::lock_guard<std::mutex> guard(lock_);
  if (registered_) return;
  std::optional<std::u16string> name;
  // The name is copied only while a recorder is active.
  if (TimingRecorder::Current()) name = Name;
  TimingRecorder::Frame timing = TimingNames::Phase(u"packages", name);
  PackageBuilder builder(*this);
  try {
    Register(builder);
    // The rules across this package's registrations.
    if (!RulesTested()) Conventions::Enforce(Conventions::Together({this}));
  } catch (...) {
    // A failed registration leaves nothing behind, because the next call starts over and leftovers
    // would be refused as duplicates. A table that Register fills has to be cleared here as well.
    elements_.clear();
    commands_.clear();
    variables_.clear();
    sources_.clear();
    methods_.clear();
    method_index_.clear();
    element_index_.clear();
    command_index_.clear();
    shapes_made_.store(false, std::memory_order_release);
    later_.clear();
    pending_methods_.clear();
    pending_for_ = nullptr;
    methods_pending_.store(false, std::memory_order_relaxed);
    throw;
  }
  registered_ = true;
}

const ElementDefinition* WendrilPackage::FindElement(std::u16string_view name) const {
  auto found = element_index_.find(name);
  return found == element_index_.end() ? nullptr : found->second;
}

// Builds a 256-bit set with one bit for each command name. Different names may share a bit, so a
// set bit proves nothing, but a clear one means no command here has that name.
void WendrilPackage::MakeShapes() const {
  std::uint64_t shapes[4] = {};
  for (const auto& command : commands_) {
    const std::uint32_t bit = ShapeBit(command->Name);
    // The high part of the number picks the word and the low six bits the place in it: bit 130
    // goes to word 2, place 2. ShapeBit has to stay below 256.
    shapes[bit >> 6] |= std::uint64_t{1} << (bit & 63);
  }
  for (std::size_t i = 0; i < 4; ++i)
    command_shapes_[i].store(shapes[i], std::memory_order_relaxed);
  // Published after the four words, so a reader that sees the flag with acquire order sees them
  // complete.
  shapes_made_.store(true, std::memory_order_release);
}

const CommandDefinition* WendrilPackage::FindCommandIndexed(std::u16string_view name) const {
  auto found = command_index_.find(name);
  return found == command_index_.end() ? nullptr : found->second;
}

// Made on first use and never deleted, so package pointers handed out stay usable even while the
// process shuts down.
PackageRegistry& PackageRegistry::Shared() {
  static auto* registry = new PackageRegistry();
  return *registry;
}

const std::vector<PackageRegistry::Entry>* PackageRegistry::InstalledFactories() {
  return g_factories.load();
}

// Keeps the pointer and copies nothing, so the list must outlive its use. Packages already made
// are kept, since Get looks at those first.
void PackageRegistry::InstallFactories(const std::vector<Entry>* entries) {
  g_factories.store(entries);
}

namespace {

// The language's built-in packages, in the order they are offered.
constexpr std::u16string_view kBuiltInPackages[] = {
    u"Wendril.Core",    u"Wendril.Terminal", u"Wendril.Math", u"Wendril.IO",
    u"Wendril.Net",     u"Wendril.Markdown", u"Wendril.Web",  u"Wendril.Style",
    u"Wendril.Storage", u"Wendril.Document", u"Wendril.Data", u"Wendril.Cache",
    u"Wendril.Queue",   u"Wendril.Mail",     u"Wendril.Http", u"Wendril.Auth",
    u"Wendril.Test",    u"Wendril.UI",       u"Wendril.AI"};

}  // namespace

// Turns any spelling into the name packages are stored under: "math" and "WENDRIL.math" both give
// Wendril.Math. Installed entries are tried before the built-in names, so their spelling wins, and
// an unmatched foo becomes Wendril.foo. The prefix is dropped only when something follows it.
std::u16string PackageRegistry::Normalise(std::u16string_view name) {
  std::u16string_view bare = name;
  if (bare.size() > 8 && Syntax::TextCase::StartsWithIgnoringCase(bare, u"wendril.")) {
    bare = bare.substr(8);
  }
  if (const auto* entries = g_factories.load()) {
    for (const Entry& entry : *entries) {
      std::u16string_view known = entry.Name;
      if (known.size() > 8) known = known.substr(8);
      if (Syntax::TextCase::EqualsIgnoringCase(known, bare)) return entry.Name;
    }
  }
  for (std::u16string_view known : kBuiltInPackages) {
    if (Syntax::TextCase::EqualsIgnoringCase(known.substr(8), bare)) return std::u16string(known);
  }
  return u"Wendril." + std::u16string(bare);
}

// Gives null when no installed entry has the name. A package whose registration throws stays in
// made_, so the next call tries to register the same object again.
WendrilPackage* PackageRegistry::Get(std::u16string_view name) {
  const std::u16string normal = Normalise(name);
  WendrilPackage* package = nullptr;
  {
    // Covers finding and making only. It is released before registration, so a package may ask for
    // another one while registering without blocking on this lock.
    std::lock_guard<std::mutex> guard(lock_);
    auto found = made_.find(normal);
    if (found != made_.end()) {
      package = found->second.get();
    } else if (const auto* entries = g_factories.load()) {
      for (const Entry& entry : *entries) {
        if (entry.Name != normal) continue;
        package = made_.emplace(normal, entry.Make()).first->second.get();
        break;
      }
    }
  }
  if (package) package->EnsureRegistered();
  return package;
}

WendrilPackage& PackageRegistry::Core() {
  WendrilPackage* core = Get(u"Wendril.Core");
  if (!core) throw std::logic_error("The core package is not installed.");
  return *core;
}

std::vector<WendrilPackage*> PackageRegistry::LoadAll() {
  // Read before loading and used for both tests below, so the list marked as checked is the one
  // read here.
  const std::vector<Entry>* entries = g_factories.load();
  std::vector<WendrilPackage*> all;
  for (const std::u16string& package_name : PackageNames()) {
    if (WendrilPackage* package = Get(package_name)) all.push_back(package);
  }
  // The check across packages runs once per installed list, told apart by its address. The test is
  // repeated under the lock because another thread may have finished the check in the meantime.
  if (checked_.load(std::memory_order_acquire) == entries) return all;
  std::lock_guard<std::mutex> guard(check_lock_);
  if (checked_.load(std::memory_order_relaxed) == entries) return all;
  Conventions::Enforce(Conventions::Together(all));
  // Stored only after the rules pass, so when they fail the next call checks again.
  checked_.store(entries, std::memory_order_release);
  return all;
}

// Loads every installed package, then takes the first in list order that has the element and isn't
// in skip, so the order of the list settles duplicates.
WendrilPackage* PackageRegistry::FindElement(std::u16string_view name,
                                             const std::vector<const WendrilPackage*>& skip) {
  for (WendrilPackage* package : LoadAll()) {
    bool skipped = false;
    for (const WendrilPackage* s : skip) skipped = skipped || s == package;
    if (!skipped && package->FindElement(name)) return package;
  }
  return nullptr;
}

// Built-in names come first, installed or not, followed by installed names that aren't among them.
std::vector<std::u16string> PackageRegistry::KnownNames() {
  std::vector<std::u16string> names(std::begin(kBuiltInPackages), std::end(kBuiltInPackages));
  if (const auto* entries = g_factories.load()) {
    for (const Entry& entry : *entries) {
      if (std::find(names.begin(), names.end(), entry.Name) == names.end()) {
        names.push_back(entry.Name);
      }
    }
  }
  return names;
}

// Known doesn't mean available: "mail" is known even when no entry provides Wendril.Mail, and Get
// then gives null.
bool PackageRegistry::IsKnown(std::u16string_view name) {
  const std::vector<std::u16string> names = KnownNames();
  return std::find(names.begin(), names.end(), Normalise(name)) != names.end();
}

// Installed names only, in list order; LoadAll loads in this order.
std::vector<std::u16string> PackageRegistry::PackageNames() const {
  std::vector<std::u16string> names;
  if (const auto* entries = g_factories.load()) {
    for (const Entry& entry : *entries) names.push_back(entry.Name);
  }
  return names;
}

}  // namespace Wendril::Core
