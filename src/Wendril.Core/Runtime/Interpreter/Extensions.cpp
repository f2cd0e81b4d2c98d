// Extend blocks: checked and stored when the block runs, found by method
// calls before the packages' methods, and called with `this` bound afresh.
#include "Wendril.Core/Runtime/Interpreter/Extensions.h"

#include <algorithm>
#include <set>

#include "Wendril.Core/Runtime/Interpreter/Functions.h"
#include "Wendril.Core/Runtime/Interpreter/ProjectExtensionSet.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Shapes/RecordType.h"
#include "Wendril.Core/Runtime/Types/DeclaredType.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Metadata/NativeTypes.h"
#include "Wendril.Syntax/Metadata/WType.h"
#include "Wendril.Syntax/Text/BasicTypes.h"
#include "Wendril.Syntax/Text/FlagText.h"
#include "Wendril.Syntax/Text/Spelling.h"

namespace Wendril::Core {
namespace {

// Keeps the methods that scripts add to types in one table per module, keyed by receiver type and
// method name. Declare checks a block and stores an entry per fn, TryFind turns a value into
// candidate type names and looks them up, and Call runs the entry found. Import shares entries
// between modules, so an entry's From may be another module than the one whose table holds it.
// ExtensionLock guards the table, while ExtensionCount, stored after each change, lets readers
// skip the lock when there is nothing to find.
std::u16string Trim(std::u16string_view text) {
  while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.remove_suffix(1);
  return std::u16string(text);
}

// Unlike Trim, this counts line breaks as blank, so a block whose fn elements stand on separate
// lines has no content of its own. Empty text is blank too.
bool IsBlank(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
  });
}

// Declare and TryFind must build the key alike: receiver "number" and name "half" give
// "number:half". Case is kept as written.
std::u16string Key(std::u16string_view receiver, std::u16string_view name) {
  return std::u16string(receiver) + u":" + std::u16string(name);
}

// Places the error at the given offset, so a refused child is reported where it stands and not at
// the extend element. It returns the exception, leaving the throw to the caller.
WendrilException At(const Module& module, std::int32_t offset, Syntax::Wording words,
                    std::u16string_view type = u"Syntax") {
  WendrilException error(std::move(words), type);
  Interpreter::Located(error, module, offset);
  return error;
}

// Asks only the packages this module lists, and only for that exact receiver. Falling back to
// "map", "any" or "string" is left to HasBuiltIn.
bool HasMethod(const Module& module, std::u16string_view receiver, std::u16string_view name) {
  for (const WendrilPackage* package : module.Packages) {
    if (package->FindOwnMethod(receiver, name)) return true;
  }
  return false;
}

}  // namespace

// The line is worked out from the element's offset on demand, so From and Element must be set
// first. Declare relies on this when it describes an entry it has not stored yet.
std::u16string ExtensionMethod::Where() const {
  const auto [line, column] = From->PositionOf(Element->Offset);
  (void)column;
  return From->DisplayName + u" line " + Values::FormatNumber(line);
}

// Types with a shared receiver name end up under one table key. An unknown name comes back
// unchanged, and Declare then refuses it against KnownTypes.
std::u16string Extensions::Receiver(std::u16string_view type) {
  if (const Syntax::BasicTypeInfo* basic = Syntax::BasicTypes::Get(type);
      basic && basic->Receiver) {
    return std::u16string(*basic->Receiver);
  }
  return std::u16string(type);
}

// Basic types can share a receiver, so the set drops repeats while the vector keeps the order in
// which the error message lists them.
std::vector<std::u16string> Extensions::BuiltInTypes() {
  std::vector<std::u16string> names;
  std::set<std::u16string> seen;
  for (const Syntax::BasicTypeInfo& basic : Syntax::BasicTypes::All()) {
    if (!basic.Receiver) continue;
    std::u16string name(*basic.Receiver);
    if (seen.insert(name).second) names.push_back(std::move(name));
  }
  for (std::u16string& name : Syntax::NativeTypes::Names()) {
    if (seen.insert(name).second) names.push_back(std::move(name));
  }
  return names;
}

// Package types come from the interpreter's registry and not from the module's own Packages,
// unlike the method checks in HasBuiltIn.
std::vector<std::u16string> Extensions::KnownTypes(Interpreter& interpreter) {
  std::vector<std::u16string> names = BuiltInTypes();
  std::set<std::u16string> seen(names.begin(), names.end());
  PackageRegistry& registry = interpreter.Registry();
  for (WendrilPackage* package : registry.LoadAll()) {
    for (const auto& method : package->Methods()) {
      // HasBuiltIn treats "any" as the receiver of methods that fit every value. It is no type to
      // extend, and TryFind adds no such candidate.
      if (method->Type == u"any") continue;
      if (seen.insert(method->Type).second) names.push_back(method->Type);
    }
  }
  return names;
}

// Tells Declare whether a name is taken, which decides if override is required or refused. A
// record type answers for its own methods, then those of "map" and "any", in line with the "map"
// fallback in TryFind.
bool Extensions::HasBuiltIn(const Module& module, std::u16string_view receiver,
                            const RecordType* declared, std::u16string_view name) {
  if (declared) {
    return declared->Method(name) || HasMethod(module, u"map", name) ||
           HasMethod(module, u"any", name);
  }
  if (HasMethod(module, receiver, name) || HasMethod(module, u"any", name)) return true;
  // A native type also answers to the string methods that WType accepts for it, so replacing one
  // of those needs override as well.
  return Syntax::NativeTypes::Find(receiver) &&
         Syntax::WType::AcceptsMethod(u"string", name, receiver, nullptr) &&
         HasMethod(module, u"string", name);
}

// Only ASCII capitals are lowered before the vowel test: "Event" starts with 69, and 69 - 65 + 97
// is 101, "e", giving "An Event". The space stands in for empty text, where front() may not be
// called.
std::u16string Extensions::Article(std::u16string_view type) {
  const char16_t first = type.empty() ? u' ' : type.front();
  const char16_t lower = first >= u'A' && first <= u'Z' ? first - u'A' + u'a' : first;
  const bool vowel = lower == u'a' || lower == u'e' || lower == u'i' || lower == u'o';
  return (vowel ? u"An " : u"A ") + std::u16string(type);
}

// Serves the brace form of the message: "do" and "let" are described by an example statement,
// other elements by their own name.
std::u16string Extensions::Holding(std::u16string_view element) {
  if (element == u"do" || element == u"let") return u"other statements such as $x = 1";
  return std::u16string(element);
}

// Checks the block as a whole first, then takes the children in order and stores each as soon as
// it passes. An error at the third fn therefore leaves the first two in the table.
ElementResult Extensions::Declare(ElementRun& run) {
  Module& module = run.From;
  const ElementPlan& element = run.Element;
  const bool code = module.IsCode;
  const Syntax::MarkupElement* node = element.Element;
  if (!module.PackageRooted && node->Parent != module.Root) {
    throw run.Fail(Syntax::Wording(u"<extend> must be a direct child of <wendril>.",
                                   u"extend goes at the top level of a file, not inside a block."),
                   u"Syntax");
  }
  const AttributePlan* type_attribute = run.Attribute(u"type");
  // A missing attribute and one holding only spaces both end as empty text and get the same error.
  const std::u16string type = type_attribute ? Trim(type_attribute->Text) : u"";
  if (type.empty()) {
    throw run.FailAt(type_attribute,
                     Syntax::Wording(u"<extend> needs a type, such as <extend type=\"date\">.",
                                     u"Write the type to add methods to: extend date { }."),
                     u"Syntax");
  }
  // A type declared in this script or one it imports, else a built-in or a
  // package's type.
  std::u16string receiver;
  const RecordType* declared = nullptr;
  Value held;
  // The type name is first looked up as a variable of the running scope, so a declared type wins
  // over a built-in of the same name. A variable holding anything else is ignored and the name is
  // tried as a built-in or package type.
  if (run.In.TryGet(Names::Intern(type), held) && held.Object() &&
      dynamic_cast<IDeclaredType*>(held.Object())) {
    receiver = dynamic_cast<IDeclaredType*>(held.Object())->Name();
    declared = AsRecordType(held);
  } else {
    receiver = Receiver(type);
    const std::vector<std::u16string> known = KnownTypes(run.Owner);
    // The check uses the receiver name, while the message and the spelling suggestion use the type
    // as it was written.
    if (std::find(known.begin(), known.end(), receiver) == known.end()) {
      std::u16string message = u"There is no type called " + type + u" to extend.";
      if (auto close = Syntax::Spelling::Closest(type, known)) {
        message += u" Did you mean " + *close + u"?";
      }
      std::u16string built_in;
      for (const std::u16string& name : BuiltInTypes()) {
        built_in += (built_in.empty() ? u"" : u", ") + name;
      }
      message += u" Extend a built-in type (" + built_in +
                 u"), a package's type such as file, or a type declared in this file or one it "
                 u"imports.";
      throw run.FailAt(type_attribute, message, u"Name");
    }
  }
  if (element.Content && !IsBlank(*element.Content)) {
    throw run.Fail(Syntax::Wording(u"<extend> holds <fn> elements only.",
                                   u"extend " + type + u" { } holds fn methods only."),
                   u"Syntax");
  }
  for (const ElementPlan* child : element.Children) {
    if (child->Name != u"fn") {
      const std::u16string name(child->Name);
      throw At(module, child->Offset,
               Syntax::Wording(
                   u"<extend> holds <fn> elements only, not <" + name + u">.",
                   u"extend " + type + u" { } holds fn methods only, not " + Holding(name) + u"."));
    }
    const AttributePlan* name_attribute = child->Attribute(u"name");
    std::u16string name = name_attribute ? Trim(name_attribute->Text) : u"";
    while (!name.empty() && name.front() == u'@') name.erase(0, 1);
    // Tested after the leading "@" signs are gone, so a name of just "@" is refused too, while
    // "@api_date" is stored as "api_date".
    if (name.empty()) {
      throw At(module, child->Offset,
               Syntax::Wording(u"<fn> needs a name, such as <fn name=\"api_date\">.",
                               u"Write the method's name: fn api_date() => ..."));
    }
    // A missing flag, or text that FlagText cannot read, counts as no override.
    const AttributePlan* override_attribute = child->Attribute(u"override");
    const bool replaces = override_attribute
                              ? Syntax::FlagText::Read(override_attribute->Text).value_or(false)
                              : false;
    // Override has to match the facts in both directions. A misspelled name marked override is
    // thus reported instead of quietly becoming a new method.
    const bool built_in = HasBuiltIn(module, receiver, declared, name);
    if (built_in && !replaces) {
      throw At(module, child->Offset,
               Syntax::Wording(Article(receiver) + u" already has ->" + name +
                                   u"(). To replace it, write <fn name=\"" + name +
                                   u"\" override=\"true\">; to add a new method, give it another "
                                   u"name.",
                               Article(receiver) + u" already has ->" + name +
                                   u"(). To replace it, write override fn " + name +
                                   u"(...); to add a new method, give it another name."));
    }
    if (!built_in && replaces) {
      throw At(module, child->Offset,
               Syntax::Wording(Article(receiver) + u" has no built-in ->" + name +
                                   u"() to override. Drop override=\"true\" to add it as a new "
                                   u"method.",
                               Article(receiver) + u" has no built-in ->" + name +
                                   u"() to override. Drop override to add it as a new method."));
    }
    // Held by shared pointer because Import puts the same entry into other modules' tables.
    auto method = std::make_shared<ExtensionMethod>();
    method->Receiver = receiver;
    method->Name = name;
    method->Element = child;
    // The entry holds a reference to the block's scope, which Call later uses as the parent of
    // each call's scope. Element and From are plain pointers, so the plan and the module must
    // outlive the entry.
    method->Scope = ScopeRef(&run.In);
    method->From = &module;
    method->Override = replaces;
    // Taken anew for each child and held through the conflict checks and the store, so no other
    // thread can fill the slot between them.
    std::lock_guard<std::mutex> guard(module.ExtensionLock);
    // Indexing creates an empty slot for a new key. The throws below need a filled slot, so none
    // of them leaves an empty one behind.
    auto& slot = module.ExtensionTable[Key(receiver, name)];
    // Running the same block again just replaces its own entry, since the element is the same. Two
    // different fn elements in one module clash, whereas an entry from another module does not
    // clash here.
    if (slot && slot->From == &module && slot->Element != child) {
      throw At(module, child->Offset,
               u"->" + name + u"() is added to " + receiver + u" twice: at " + slot->Where() +
                   u" and here. Keep one.");
    }
    // Two of the project's extension files may not add the same method; a script of the
    // project may replace one with its own.
    if (slot && slot->From != &module && module.Project && module.Project->IsExtension(&module) &&
        module.Project->IsExtension(slot->From)) {
      throw At(module, child->Offset,
               u"Two extension files add ->" + name + u"() to " + receiver + u": " + slot->Where() +
                   u" and " + method->Where() + u". Keep one.");
    }
    slot = std::move(method);
    // Stored while the lock is held; the release pairs with the acquire in TryFind and Import.
    module.ExtensionCount.store(module.ExtensionTable.size(), std::memory_order_release);
  }
  // The stored entries go on referring to this scope after the block has ended. A refused child
  // throws before this point.
  run.Owner.KeepCaptured(run.In);
  (void)code;
  return {};
}

// The pointer returned is borrowed from the table, which shares ownership of the entry; the caller
// must not delete it.
const ExtensionMethod* Extensions::TryFind(const Module* module, const Value& receiver_in,
                                           std::u16string_view name) {
  // A module without extensions answers here, without taking the lock or building any type names.
  if (!module || module->ExtensionCount.load(std::memory_order_acquire) == 0) return nullptr;
  const Value& receiver = Values::Unwrap(receiver_in);
  if (receiver.IsNull()) return nullptr;
  std::vector<std::u16string> receivers;
  if (const Record* record = AsRecord(receiver)) {
    // Order decides: an extension of the record's own type is found before one added to "map".
    receivers.push_back(record->Type().Name());
    receivers.emplace_back(u"map");
  } else {
    receivers.push_back(Values::TypeOf(receiver));
    double number = 0;
    // Text that reads as a number, such as "12", also gets the methods added to "number", but only
    // when its own type has none of that name.
    if (receiver.IsText() && Values::TryNumber(receiver, number)) receivers.emplace_back(u"number");
  }
  std::lock_guard<std::mutex> guard(module->ExtensionLock);
  for (const std::u16string& type : receivers) {
    auto found = module->ExtensionTable.find(Key(type, name));
    if (found != module->ExtensionTable.end()) return found->second.get();
  }
  return nullptr;
}

// The body runs under the scope and module of the extend block, while the caller's scope and
// module are passed along to the interpreter's Call.
Value Extensions::Call(Interpreter& interpreter, const ExtensionMethod& method,
                       const Value& receiver, std::span<const Value> positional,
                       const std::vector<std::pair<std::u16string, Value>>* named, Scope* scope,
                       Module* module) {
  // Each call declares the method afresh, so `this` is bound per call.
  ScopeRef bound = Scope::Child(method.Scope.Get());
  // Declared in the child scope, so the block's own scope is untouched and nested calls each see
  // their own receiver.
  bound->Declare(Names::Intern(u"this"), receiver);
  UserFunction& function = interpreter.DeclareFunction(*method.Element, *bound, *method.From);
  return interpreter.Call(Value::Borrowed(&function), positional, named, scope, module);
}

// The source's table includes what it imported itself, so extensions travel on through a chain of
// imports.
void Extensions::Import(Module& target, const Module& source) {
  if (&target == &source || source.ExtensionCount.load(std::memory_order_acquire) == 0) return;
  std::vector<std::pair<std::u16string, std::shared_ptr<const ExtensionMethod>>> entries;
  {
    std::lock_guard<std::mutex> guard(source.ExtensionLock);
    // Copies the pointers and not the methods. The source's lock is released before the target's
    // is taken, so two modules importing each other cannot deadlock.
    entries.assign(source.ExtensionTable.begin(), source.ExtensionTable.end());
  }
  std::lock_guard<std::mutex> guard(target.ExtensionLock);
  for (auto& [key, method] : entries) {
    auto& slot = target.ExtensionTable[key];
    // Only entries declared by the target itself are kept. Between two imports the later wins: if
    // both bring "number:half", the second replaces the first.
    if (slot && slot->From == &target) continue;
    slot = std::move(method);
  }
  target.ExtensionCount.store(target.ExtensionTable.size(), std::memory_order_release);
}

}  // namespace Wendril::Core
