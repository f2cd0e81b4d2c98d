/*
 * Gathers the elements, commands, methods, fields, variables and sources of the registered
 * packages into lookup tables and answers queries by name. The constructor does the filling:
 * packages first, then retired names, then the planned browser entries, then the event variable
 * and error fields. That order matters, because most Add methods keep the first entry under a name
 * and AddRetired skips elements and commands that are already live. Many queries return pointers
 * or references into these tables, so their results must not outlive the catalogue. A failed
 * lookup gives null, none or an empty table.
 */
#include "Wendril.Language/Catalog/LanguageCatalog.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <mutex>

#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Syntax/Metadata/Retired.h"
#include "Wendril.Syntax/Metadata/RetiredMembers.h"

namespace Wendril::Language::Catalog {

namespace {

constexpr std::u16string_view kCore = u"Wendril.Core";

// The null character keeps the two parts apart: receiver "map" with name "key" and receiver "mapk"
// with name "ey" would otherwise both give "mapkey".
std::u16string MethodKey(std::u16string_view name, std::u16string_view receiver) {
  std::u16string key(receiver);
  key += u'\0';
  key += name;
  return key;
}

// Empty text counts as blank, since all_of holds for an empty range. The trimming loops in
// FindPackage therefore test for empty first, or they would not stop.
bool IsBlank(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
  });
}

// One shared empty list lets FieldsOfVariable return a reference even when it finds nothing.
const std::vector<ValueFieldInfo>& NoVariableFields() {
  static const std::vector<ValueFieldInfo> empty;
  return empty;
}

const LanguageCatalog::FieldTable& NoFields() {
  static const LanguageCatalog::FieldTable empty;
  return empty;
}

// Numbers start at 1 and the counter is atomic, so catalogues built on different threads still get
// different identities.
uint64_t NextCatalogIdentity() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1);
}

}  // namespace

LanguageCatalog::LanguageCatalog() : LanguageCatalog(Core::PackageRegistry::Shared()) {}

// Registers everything in one pass over the packages. Elements are kept as pointers into their
// package, so the packages must outlive the catalogue; commands, methods and fields are copied
// into objects the catalogue owns.
LanguageCatalog::LanguageCatalog(Core::PackageRegistry& registry)
    : identity_(NextCatalogIdentity()) {
  // Names go in first with an empty description, so a package that is known but not among the
  // loaded ones is still listed. AddPackage fills in the description later without moving the
  // entry.
  for (const std::u16string& name : registry.PackageNames()) SetPackage(name, u"");
  std::vector<Core::WendrilPackage*> packages = registry.LoadAll();
  // Core comes first and the rest follow by name. Since the first entry under a name wins, this
  // settles clashes the same way on each run: Core beats other packages, and "A" beats "B".
  std::stable_sort(packages.begin(), packages.end(),
                   [](const Core::WendrilPackage* a, const Core::WendrilPackage* b) {
                     const bool a_core = a->Name == kCore;
                     const bool b_core = b->Name == kCore;
                     if (a_core != b_core) return a_core;
                     return a->Name < b->Name;
                   });
  for (Core::WendrilPackage* package : packages) {
    package->EnsureRegistered();
    package->EnsureTexts();
    AddPackage(package->Name, package->Description, {}, package->Sources());
    for (const auto& element : package->Elements()) AddElement(&element->Info);
    for (const auto& command : package->Commands()) {
      std::vector<Syntax::Signature> signatures;
      // Ready signatures are used as they are. Otherwise the plain parameter list becomes a single
      // signature, which has no parameters when the list is empty.
      if (command->Signatures) {
        signatures = *command->Signatures;
      } else {
        std::vector<Syntax::ParameterInfo> parameters;
        for (const std::u16string& p : command->Parameters) parameters.emplace_back(p);
        signatures.emplace_back(std::move(parameters));
      }
      auto info = std::make_unique<Syntax::CallableInfo>(
          Syntax::CallableKind::Command, command->Name, command->Help, std::move(signatures));
      // An empty result leaves Returns untouched rather than storing an empty type name.
      if (!command->Result.empty()) info->Returns = command->Result;
      info->Package = package->Name;
      info->KeepsWords = command->KeepsWords;
      info->TakesMissing = command->TakesMissing;
      AddCommand(std::move(info));
    }
    for (const auto& method : package->Methods()) {
      // A leading dot marks a field rather than a method: ".size" on a type becomes the field
      // "size" of that type. The continue keeps it out of the method tables.
      if (method->Name.starts_with(u'.')) {
        ValueFieldInfo field;
        field.ReceiverType = method->Type;
        field.Name = method->Name.substr(1);
        if (!method->Result.empty()) field.Type = method->Result;
        field.Description = method->Help;
        field.Package = package->Name;
        AddField(std::move(field));
        continue;
      }
      std::vector<Syntax::Signature> signatures;
      // Without a parsed signature the method is still added, with an empty signature list.
      if (method->Parsed) signatures.push_back(*method->Parsed);
      auto info = std::make_unique<Syntax::CallableInfo>(Syntax::CallableKind::Method, method->Name,
                                                         method->Help, std::move(signatures));
      info->ReceiverType = method->Type;
      if (!method->Result.empty()) info->Returns = method->Result;
      info->Package = package->Name;
      info->KeepsWords = method->KeepsWords;
      info->CallbackMayGiveNothing = method->CallbackMayGiveNothing;
      AddMethod(std::move(info));
    }
    for (const Core::VariableDefinition& variable : package->Variables()) {
      VariableInfo info;
      info.Name = variable.Name;
      AddVariable(std::move(info), package->Name, {});
    }
  }
  // AddRetired has to follow the packages, because it checks which names are live. AddPlanned has
  // to follow AddRetired, because a planned command removes the retired entry of the same name.
  AddRetired();
  AddPlanned();
  AddVariables();
}

// Builds the shared catalogue on first use, with call_once making concurrent first callers wait
// for it. The object is never deleted, so the reference stays valid even while other statics are
// being destroyed at exit.
const LanguageCatalog& LanguageCatalog::Default() {
  static std::once_flag once;
  static const LanguageCatalog* catalog = nullptr;
  std::call_once(once, [] { catalog = new LanguageCatalog(); });
  return *catalog;
}

// Unlike the Add methods that keep the first entry, a repeated name here replaces the description.
// It keeps its place in package_list_, because packages_ stores indexes into that list; removing
// or reordering entries would break them.
void LanguageCatalog::SetPackage(const std::u16string& name, const std::u16string& description) {
  auto found = packages_.find(name);
  if (found != packages_.end()) {
    package_list_[found->second].second = description;
    return;
  }
  packages_.emplace(name, package_list_.size());
  package_list_.emplace_back(name, description);
}

void LanguageCatalog::AddPackage(const std::u16string& name, const std::u16string& description,
                                 const std::vector<std::u16string>& requires_packages,
                                 const std::vector<Core::PackageSource>& sources) {
  SetPackage(name, description);
  std::vector<std::u16string> normalised;
  for (const std::u16string& r : requires_packages) {
    normalised.push_back(Core::PackageRegistry::Normalise(r));
  }
  // Requirements are replaced on a second call for the same name, while sources are appended, so
  // calling twice with the same sources would list them twice.
  package_requires_[name] = std::move(normalised);
  sources_.insert(sources_.end(), sources.begin(), sources.end());
}

// The element is entered in two indexes, and GetElement asks the exact one first. It joins
// element_list_ once if either index accepted it, so an element refused by one index can still be
// found through the other.
void LanguageCatalog::AddElement(const Syntax::ElementInfo* element) {
  bool added = elements_.emplace(element->Name, element).second;
  added = elements_exact_.emplace(element->Name, element).second || added;
  if (added) element_list_.push_back(element);
}

// A command whose name is taken is dropped, and destroyed with its unique_ptr. The index holds a
// raw pointer that survives the move below, since moving the unique_ptr does not move the object.
void LanguageCatalog::AddCommand(std::unique_ptr<Syntax::CallableInfo> command) {
  if (command_index_.count(command->Name)) return;
  command_index_.emplace(command->Name, command.get());
  commands_.push_back(std::move(command));
}

void LanguageCatalog::AddMethod(std::unique_ptr<Syntax::CallableInfo> method) {
  // The key joins name and receiver, so the same method name may be registered once for each
  // receiver type. The insert doubles as the duplicate test.
  if (!method_keys_.insert(MethodKey(method->Name, method->ReceiverType)).second) return;
  if (method_receiver_set_.insert(method->ReceiverType).second) {
    method_receivers_.push_back(method->ReceiverType);
  }
  methods_.push_back(std::move(method));
}

// Keeps several views of one stored field: field_index_ for lookup by name, fields_by_type_ for
// listing a type, and field_types_ for the order in which types first appeared. They must grow
// together, as Fields relies on each listed type having a table.
void LanguageCatalog::AddField(ValueFieldInfo field) {
  auto& index = field_index_[field.ReceiverType];
  if (index.count(field.Name)) return;
  // The field is moved to the heap before it is indexed, so the pointers in both tables stay good
  // when field_store_ grows. From here on, only stored may be read.
  auto stored = std::make_unique<ValueFieldInfo>(std::move(field));
  auto [table, fresh] = fields_by_type_.try_emplace(stored->ReceiverType);
  if (fresh) field_types_.push_back(stored->ReceiverType);
  index.emplace(stored->Name, stored.get());
  table->second.push_back(stored.get());
  field_store_.push_back(std::move(stored));
}

void LanguageCatalog::AddVariable(VariableInfo variable, const std::u16string& package,
                                  std::vector<ValueFieldInfo> fields) {
  if (variable_index_.count(variable.Name)) return;
  // The name is copied because variable is moved from two lines below, and the later maps still
  // need it as a key.
  const std::u16string name = variable.Name;
  variable_index_.emplace(name, variables_.size());
  variables_.push_back(std::move(variable));
  if (!fields.empty()) variable_fields_[name] = std::move(fields);
  // Variables of Core or of no package get no entry, so PackageOfVariable returns null for them; a
  // package is recorded only for variables that come from elsewhere.
  if (!package.empty() && package != kCore) variable_packages_[name] = package;
}

void LanguageCatalog::AddRetired() {
  for (const auto& [name, info] : Syntax::Retired::Elements()) {
    if (!elements_.count(name)) retired_elements_[name] = info;
  }
  // Runs second and assigns by key, so a renamed element replaces a plain retired entry of the
  // same name.
  for (const auto& [name, info] : Syntax::Retired::RenamedElements()) {
    if (!elements_.count(name)) retired_elements_[name] = info;
  }
  // Attributes are stored without a check against live ones; the overload of GetRetiredAttribute
  // that takes an element looks for a renaming on that element first.
  for (const auto& [name, info] : Syntax::Retired::Attributes()) retired_attributes_[name] = info;
  for (const auto& [name, info] : Syntax::Retired::Commands()) {
    if (!command_index_.count(name)) retired_commands_[name] = info;
  }
}

// Adds the entries that are defined here rather than by a package: two elements, the dom command
// and the methods of its "element" result. A package that already defines the same command or
// method keeps its own.
void LanguageCatalog::AddPlanned() {
  auto render = std::make_unique<Syntax::ElementInfo>();
  render->Name = u"render";
  render->Context = Syntax::ElementContext::Everywhere;
  render->Content = Syntax::ContentKind::Markup;
  render->Description =
      u"Replaces the content of a page element. Non-Wendril elements inside are output as HTML, "
      u"with `{ }` values escaped.";
  auto attribute = [](std::u16string name, Syntax::AttributeKind kind, bool required,
                      std::u16string description) {
    return Syntax::AttributeInfo(std::move(name), kind, std::move(description), required);
  };
  render->Attributes.push_back(attribute(u"target", Syntax::AttributeKind::Selector, true,
                                         u"The element to fill, as a CSS selector."));
  render->Attributes.push_back(attribute(u"raw", Syntax::AttributeKind::Bool, false,
                                         u"true outputs values without HTML escaping."));
  auto on = std::make_unique<Syntax::ElementInfo>();
  on->Name = u"on";
  on->Context = Syntax::ElementContext::Everywhere;
  on->Content = Syntax::ContentKind::Statements;
  on->Description = u"Runs its body when a DOM event fires (browser). `$event` holds the event.";
  on->Attributes.push_back(attribute(u"event", Syntax::AttributeKind::String, true,
                                     u"The event name, such as click or input."));
  on->Attributes.push_back(
      attribute(u"target", Syntax::AttributeKind::Selector, true, u"The element to listen on."));
  // The tables take raw pointers, while own_elements_ takes ownership below and keeps both objects
  // alive as long as the catalogue.
  AddElement(render.get());
  AddElement(on.get());
  own_elements_.push_back(std::move(render));
  own_elements_.push_back(std::move(on));

  // The result type "element" ties the command to the methods that follow, which use the same word
  // as their receiver. Methods that return "element" can be chained, while "string" ends the
  // chain.
  AddPlannedCommand(u"dom", u"selector",
                    u"A page element (browser): ->value(), ->text(), ->add_class()...", u"element");
  AddPlannedMethod(u"element", u"value", u"", u"The value of an input.", u"string");
  AddPlannedMethod(u"element", u"text", u"", u"The text content.", u"string");
  AddPlannedMethod(u"element", u"attr", u"name, value?", u"Reads or sets an attribute.", u"string");
  AddPlannedMethod(u"element", u"add_class", u"name", u"Adds a CSS class.", u"element");
  AddPlannedMethod(u"element", u"remove_class", u"name", u"Removes a CSS class.", u"element");
  AddPlannedMethod(u"element", u"show", u"", u"Shows the element.", u"element");
  AddPlannedMethod(u"element", u"hide", u"", u"Hides the element.", u"element");
}

void LanguageCatalog::AddPlannedCommand(std::u16string name, std::u16string_view parameters,
                                        std::u16string description, std::u16string result) {
  // Returning early leaves a package's command in place and avoids parsing the parameters for
  // nothing.
  if (command_index_.count(name)) return;
  auto info = std::make_unique<Syntax::CallableInfo>(
      Syntax::CallableKind::Command, name, std::move(description),
      std::vector<Syntax::Signature>{Syntax::Signature::Parse(parameters)});
  info->Returns = std::move(result);
  AddCommand(std::move(info));
  // AddRetired has already run, so a name that was retired may still be in that table; without the
  // erase it would be both live and retired. The name was copied into the info above and is still
  // intact here.
  retired_commands_.erase(name);
}

void LanguageCatalog::AddPlannedMethod(std::u16string receiver, std::u16string name,
                                       std::u16string_view parameters, std::u16string description,
                                       std::u16string result) {
  // Built before name and receiver are moved from, as the key needs both.
  if (method_keys_.count(MethodKey(name, receiver))) return;
  auto info = std::make_unique<Syntax::CallableInfo>(
      Syntax::CallableKind::Method, std::move(name), std::move(description),
      std::vector<Syntax::Signature>{Syntax::Signature::Parse(parameters)});
  info->ReceiverType = std::move(receiver);
  info->Returns = std::move(result);
  AddMethod(std::move(info));
}

void LanguageCatalog::AddVariables() {
  VariableInfo event;
  event.Name = u"event";
  event.Type = u"map";
  event.Description =
      u"The event a handler runs for, in on-* attributes and `<on>` blocks: `$event.value`, "
      u"`$event.key`, `$event.data`... Its fields depend on the handler.";
  // The empty package name means that no package is recorded. If a package has already registered
  // a variable called event, that one stays and this description is dropped.
  AddVariable(std::move(event), u"", {});
  struct Row {
    const char16_t* Name;
    const char16_t* Type;
    const char16_t* Description;
  };
  static constexpr Row kErrorFields[] = {
      {u"type", u"string", u"The error type, such as FileNotFound."},
      {u"message", u"string", u"What went wrong."},
      {u"file", u"string", u"The script the error came from."},
      {u"line", u"number", u"The line the error came from."},
      {u"column", u"number", u"The column the error came from."},
      {u"status", u"number", u"The HTTP status its error type carries, such as 404, or null."},
      {u"cause", u"error", u"The error that led to this one, or null."},
  };
  // AddField ignores repeats, so an error field that a package has already supplied keeps the
  // package's type and description.
  for (const Row& row : kErrorFields) {
    ValueFieldInfo field;
    field.ReceiverType = u"error";
    field.Name = row.Name;
    field.Type = row.Type;
    field.Description = row.Description;
    AddField(std::move(field));
  }
}

const Syntax::ElementInfo* LanguageCatalog::GetElement(
    std::optional<std::u16string_view> name) const {
  if (!name) return nullptr;
  // An exact match wins; the second index is only a fallback for names the first does not hold.
  auto exact = elements_exact_.find(*name);
  if (exact != elements_exact_.end()) return exact->second;
  auto any = elements_.find(*name);
  return any == elements_.end() ? nullptr : any->second;
}

bool LanguageCatalog::IsNameList(std::u16string_view element, std::u16string_view attribute) const {
  const Syntax::ElementInfo* info = GetElement(element);
  // The full name is tried first, then the part after the 8 characters of "Wendril.", so
  // "Wendril.render" is looked up as "render".
  if (!info && element.size() >= 8 && element.starts_with(u"Wendril.")) {
    info = GetElement(element.substr(8));
  }
  if (!info) return false;
  const Syntax::AttributeInfo* a = info->GetAttribute(attribute);
  return a && a->IsNameList();
}

const Syntax::RetiredInfo* LanguageCatalog::GetRetiredElement(
    std::optional<std::u16string_view> name) const {
  if (!name) return nullptr;
  auto found = retired_elements_.find(*name);
  return found == retired_elements_.end() ? nullptr : &found->second;
}

const Syntax::RetiredInfo* LanguageCatalog::GetRetiredAttribute(
    std::optional<std::u16string_view> name) const {
  if (!name) return nullptr;
  auto found = retired_attributes_.find(*name);
  return found == retired_attributes_.end() ? nullptr : &found->second;
}

// A renaming specific to this element takes precedence over the general table. The result is a
// copy, not a pointer, because RenamedAttribute hands back a value with no lasting storage behind
// it.
std::optional<Syntax::RetiredInfo> LanguageCatalog::GetRetiredAttribute(
    const Syntax::ElementInfo* element, std::u16string_view name) const {
  if (std::optional<Syntax::RetiredInfo> renamed =
          Syntax::Retired::RenamedAttribute(element, name)) {
    return renamed;
  }
  const Syntax::RetiredInfo* info = GetRetiredAttribute(name);
  return info ? std::optional<Syntax::RetiredInfo>(*info) : std::nullopt;
}

const Syntax::CallableInfo* LanguageCatalog::GetCommand(
    std::optional<std::u16string_view> name) const {
  if (!name) return nullptr;
  auto found = command_index_.find(*name);
  return found == command_index_.end() ? nullptr : found->second;
}

const Syntax::RetiredInfo* LanguageCatalog::GetRetiredCommand(
    std::optional<std::u16string_view> name) const {
  if (!name) return nullptr;
  auto found = retired_commands_.find(*name);
  return found == retired_commands_.end() ? nullptr : &found->second;
}

namespace {

// No receiver and the type "any" are treated alike: nothing is known about the value, so no method
// can be ruled out.
bool OpenReceiver(std::optional<std::u16string_view> receiver) {
  return !receiver || *receiver == u"any";
}

// Any method fits an open receiver, one for every value first.
int32_t RankIn(const Syntax::ReceiverRanking& ranking, bool open,
               const Syntax::CallableInfo& method) {
  if (open) return method.ReceiverType == u"any" ? 0 : 1;
  return ranking.Rank(method.ReceiverType, method.Name);
}

}  // namespace

// Lower is better. A ranking is built on each call, which suits a single method; MethodsFor builds
// one and reuses it over the whole list.
int32_t LanguageCatalog::MethodRank(const Syntax::CallableInfo& method,
                                    std::optional<std::u16string_view> receiver,
                                    const Syntax::ReceiverFacts* facts) const {
  const bool open = OpenReceiver(receiver);
  return RankIn(Syntax::ReceiverRanking(open ? std::nullopt : receiver, facts), open, method);
}

// Returns every method of that name, ignoring case, best fit first. Methods that don't fit the
// receiver are kept and sink to the end, so a caller must check MethodRank before taking the first
// as applicable.
std::vector<const Syntax::CallableInfo*> LanguageCatalog::GetMethods(
    std::u16string_view name, std::optional<std::u16string_view> receiver,
    const Syntax::ReceiverFacts* facts) const {
  std::vector<std::pair<int32_t, const Syntax::CallableInfo*>> ranked;
  for (const auto& method : methods_) {
    if (Syntax::TextCase::EqualsIgnoringCase(method->Name, name)) {
      ranked.emplace_back(MethodRank(*method, receiver, facts), method.get());
    }
  }
  // The stable sort leaves methods of equal rank in the order they were registered.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<const Syntax::CallableInfo*> out;
  out.reserve(ranked.size());
  for (const auto& [rank, method] : ranked) out.push_back(method);
  return out;
}

// Gives one method for each name, the best fit for the receiver. Names come out in the order their
// first fitting method was registered, even when a later method replaces it.
std::vector<const Syntax::CallableInfo*> LanguageCatalog::MethodsFor(
    std::optional<std::u16string_view> receiver, const Syntax::ReceiverFacts* facts) const {
  struct Best {
    int32_t Rank;
    const Syntax::CallableInfo* Method;
  };
  std::vector<Best> groups;
  AnyCase<std::size_t> group_of;
  // One candidate list for the whole catalogue, not one per method.
  const bool open = OpenReceiver(receiver);
  const Syntax::ReceiverRanking ranking(open ? std::nullopt : receiver, facts);
  for (const auto& method : methods_) {
    const int32_t rank = RankIn(ranking, open, *method);
    // INT32_MAX is the rank of a method that does not fit. With an open receiver ranks are 0 or 1,
    // so nothing is skipped.
    if (rank == INT32_MAX) continue;
    // The size before the push is the index the new group will get. For a known name it is ignored
    // and the stored index is used.
    auto [it, fresh] = group_of.try_emplace(method->Name, groups.size());
    if (fresh) {
      // If methods of one name rank 3, 1 and 1, the first opens the group, the second replaces it
      // and the third changes nothing, because a tie keeps the earlier one.
      groups.push_back({rank, method.get()});
    } else if (rank < groups[it->second].Rank) {
      groups[it->second] = {rank, method.get()};
    }
  }
  std::vector<const Syntax::CallableInfo*> out;
  out.reserve(groups.size());
  for (const Best& best : groups) out.push_back(best.Method);
  return out;
}

// Types with methods come first, then those that have only fields, each listed once. A type whose
// methods are all planned appears only if it has fields.
std::vector<std::u16string> LanguageCatalog::MemberTypes() const {
  std::vector<std::u16string> out;
  std::unordered_set<std::u16string> seen;
  for (const auto& method : methods_) {
    if (!method->Planned() && seen.insert(method->ReceiverType).second) {
      out.push_back(method->ReceiverType);
    }
  }
  for (const std::u16string& type : field_types_) {
    if (seen.insert(type).second) out.push_back(type);
  }
  return out;
}

const Syntax::RetiredInfo* LanguageCatalog::GetRetiredMethod(std::u16string_view name) const {
  // One live method of this name on any receiver is enough to answer null, since the name alone
  // does not tell which receiver was meant. Planned methods don't count as live.
  for (const auto& method : methods_) {
    if (!method->Planned() && method->Name == name) return nullptr;
  }
  std::vector<std::pair<std::u16string, const Syntax::RetiredInfo*>> named =
      Syntax::RetiredMembers::Named(name);
  // When several retired members share the name, the first one stands for them all.
  return named.empty() ? nullptr : named.front().second;
}

const std::vector<ValueFieldInfo>& LanguageCatalog::FieldsOfVariable(
    std::optional<std::u16string_view> name) const {
  if (!name) return NoVariableFields();
  auto found = variable_fields_.find(*name);
  return found == variable_fields_.end() ? NoVariableFields() : found->second;
}

const std::u16string* LanguageCatalog::PackageOfVariable(
    std::optional<std::u16string_view> name) const {
  if (!name) return nullptr;
  auto found = variable_packages_.find(*name);
  return found == variable_packages_.end() ? nullptr : &found->second;
}

const LanguageCatalog::FieldTable& LanguageCatalog::FieldsOf(
    std::optional<std::u16string_view> type) const {
  if (!type) return NoFields();
  auto found = fields_by_type_.find(*type);
  return found == fields_by_type_.end() ? NoFields() : found->second;
}

const ValueFieldInfo* LanguageCatalog::GetField(std::optional<std::u16string_view> type,
                                                std::optional<std::u16string_view> field) const {
  if (!type || !field) return nullptr;
  auto table = field_index_.find(*type);
  if (table == field_index_.end()) return nullptr;
  auto found = table->second.find(*field);
  return found == table->second.end() ? nullptr : found->second;
}

std::vector<const ValueFieldInfo*> LanguageCatalog::Fields() const {
  std::vector<const ValueFieldInfo*> out;
  for (const std::u16string& type : field_types_) {
    // at() cannot miss here, because AddField adds a type to field_types_ only when it creates
    // that type's table.
    const FieldTable& table = fields_by_type_.at(type);
    out.insert(out.end(), table.begin(), table.end());
  }
  return out;
}

// Returns the name as it was registered, not as the caller wrote it, so the result can be used as
// a key in the other package tables.
std::optional<std::u16string> LanguageCatalog::FindPackage(
    std::optional<std::u16string_view> name) const {
  if (!name || IsBlank(*name)) return std::nullopt;
  std::u16string_view trimmed = *name;
  while (!trimmed.empty() && IsBlank(trimmed.substr(0, 1))) trimmed.remove_prefix(1);
  while (!trimmed.empty() && IsBlank(trimmed.substr(trimmed.size() - 1))) trimmed.remove_suffix(1);
  const std::u16string normalised = Core::PackageRegistry::Normalise(trimmed);
  for (const auto& [package, description] : package_list_) {
    if (Syntax::TextCase::EqualsIgnoringCase(package, normalised)) return package;
  }
  return std::nullopt;
}

// Walks the requirements with a stack, starting with the package itself, which is returned even
// when it is unknown. If A requires B and C, the result is A, C, B, since the last one pushed is
// visited first.
std::vector<std::u16string> LanguageCatalog::WithRequired(std::u16string_view package) const {
  std::vector<std::u16string> out;
  AnyCase<bool> seen;
  std::vector<std::u16string> stack{std::u16string(package)};
  while (!stack.empty()) {
    std::u16string name = std::move(stack.back());
    stack.pop_back();
    // Marking names as they are popped lets one be pushed twice but returned once, and it ends the
    // walk when packages require each other.
    if (!seen.emplace(name, true).second) continue;
    out.push_back(name);
    auto requires_packages = package_requires_.find(name);
    if (requires_packages == package_requires_.end()) continue;
    for (const std::u16string& r : requires_packages->second) stack.push_back(r);
  }
  return out;
}

std::vector<const Core::PackageSource*> LanguageCatalog::SourcesOf(
    std::u16string_view package) const {
  // The pointers refer to elements of sources_, so another AddPackage call that grows the vector
  // would leave them dangling.
  std::vector<const Core::PackageSource*> out;
  for (const Core::PackageSource& source : sources_) {
    if (Syntax::TextCase::EqualsIgnoringCase(source.Package, package)) out.push_back(&source);
  }
  return out;
}

const Core::PackageSource* LanguageCatalog::SourceAt(
    std::optional<std::u16string_view> path) const {
  // This test must come first: the loop dereferences path and relies on a missing one having been
  // turned away here.
  if (!Core::PackageSource::IsSource(path)) return nullptr;
  for (const Core::PackageSource& source : sources_) {
    if (source.Path == *path) return &source;
  }
  return nullptr;
}

}  // namespace Wendril::Language::Catalog
