/*
 * Holds the built-in error types and answers what type an error has, what it extends and which
 * status it carries. The table is turned into a registry on first use: all types are created, then
 * linked by name, and from then on they are shared without locking. Lookups by name try the
 * caller's scope before the registry, while questions about an error start from the type it was
 * made with and fall back to its type name. Separately, each thread keeps a stack of the errors it
 * is handling, pushed by Handle and popped when the returned guard is destroyed.
 */
#include "Wendril.Core/Runtime/Values/ErrorTypes.h"

#include <memory>
#include <stdexcept>
#include <unordered_map>

#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {

namespace {

// One row of the table. Extends is null for the root type and otherwise names another row, which
// may stand anywhere in the table because linking waits until every row is registered. Status 0
// becomes an empty optional, so such a type takes its status from the nearest ancestor that has
// one.
struct BuiltIn {
  const char16_t* Name;
  const char16_t* Extends;
  std::int32_t Status;  // 0: none
  const char16_t* Description;
};

// The built-in error types, in registration order.
constexpr BuiltIn kBuiltIns[] = {
    {u"Error", nullptr, 0, u"Any error. Every error type extends Error."},
    {u"Syntax", u"Error", 0,
     u"A script that can't be read: bad syntax, an unknown element or a misplaced one."},
    {u"Type", u"Error", 0, u"A value of the wrong type, such as text where a number is needed."},
    {u"Shape", u"Type", 0,
     u"Data that doesn't fit a <type>. $err.problems lists each problem with its JSON path."},
    {u"Name", u"Error", 0, u"A name that doesn't exist: a variable, function, field or method."},
    {u"Null", u"Error", 0, u"Using null where a value is needed."},
    {u"Argument", u"Error", 0, u"A call with the wrong arguments."},
    {u"Value", u"Error", 0, u"A value that isn't allowed here."},
    {u"Const", u"Error", 0, u"Changing a const."},
    {u"Math", u"Error", 0,
     u"A calculation with no answer, such as dividing by zero, or maths in a document that can't "
     u"be read."},
    {u"Index", u"Value", 0, u"A position outside a list."},
    {u"Format", u"Error", 0, u"Text that isn't in the expected format, such as a date."},
    {u"Json", u"Format", 0, u"Text that isn't valid JSON."},
    {u"Yaml", u"Format", 0, u"Text that isn't valid YAML."},
    {u"Import", u"Error", 0, u"An import that can't be found or a package that isn't imported."},
    {u"Config", u"Error", 0, u"A missing or invalid setting."},
    {u"Input", u"Error", 0, u"Input that couldn't be read."},
    {u"Limit", u"Error", 0, u"A limit was reached, such as too much recursion."},
    {u"Context", u"Error", 0, u"Something used where it doesn't work."},
    {u"Platform", u"Error", 0, u"Something this operating system can't do."},
    {u"Cancelled", u"Error", 0, u"The script was stopped."},
    {u"Retired", u"Error", 0, u"A Wendril 1 feature that Wendril 2 doesn't have."},
    {u"IO", u"Error", 0, u"Reading or writing a file failed."},
    {u"FileNotFound", u"IO", 0, u"A file or folder that doesn't exist."},
    {u"Permission", u"IO", 0,
     u"A file outside the allowed folder, or a change to read-only files."},
    {u"Access", u"IO", 0, u"The operating system refused access to a file."},
    {u"Network", u"Error", 0,
     u"A request that failed or got an error status. $err.status is the status, when there is "
     u"one."},
    {u"Timeout", u"Network", 0, u"A request that took too long."},
    {u"Http", u"Error", 0, u"A mistake in a Wendril.Http app, or a request that failed."},
    {u"AI", u"Error", 0, u"A call to a language model that failed."},
    {u"UI", u"Error", 0,
     u"A desktop window that can't be opened, such as on a machine without the window library."},
    {u"Reference", u"Error", 0,
     u"A document that refers to a section, figure or source it doesn't have, or uses an id "
     u"twice."},
    {u"Internal", u"Error", 0, u"A fault in Wendril itself, not in the script."},
    {u"Assertion", u"Error", 0, u"A failed check in a test."},
    {u"Validation", u"Error", 422, u"Input that isn't valid. Answers 422 in a Wendril.Http route."},
    {u"BadRequest", u"Error", 400, u"A request that can't be handled as sent. Answers 400."},
    {u"Unauthorized", u"Error", 401, u"A request that needs someone to sign in. Answers 401."},
    {u"Forbidden", u"Error", 403,
     u"A request the signed-in user isn't allowed to make. Answers 403."},
    {u"NotFound", u"Error", 404, u"Something that doesn't exist. Answers 404."},
    {u"Conflict", u"Error", 409, u"A change that clashes with the current state. Answers 409."},
    {u"JobTimeout", u"Timeout", 0, u"A queued job that ran longer than its timeout."},
    {u"JobFailed", u"Error", 0,
     u"A queued job that used up its tries. $err.cause is the last error."},
    {u"TooManyRequests", u"Error", 429,
     u"Too many requests in a short time, such as failed sign-ins. Answers 429, with Retry-After "
     u"when the error has a retry_after field."},
    {u"ModelNotFound", u"NotFound", 404,
     u"A Wendril.Data record that isn't in the database: ->find_or_fail() and ->first_or_fail(). "
     u"$err.model and $err.id say which. Answers 404."},
    {u"UniqueViolation", u"Conflict", 409,
     u"A save that would give two records the same value in a unique field. $err.fields names "
     u"them. Answers 409."},
    {u"ForeignKeyViolation", u"Conflict", 409,
     u"A save or delete that would leave a record pointing at one that isn't there. Answers 409."},
    {u"Query", u"Error", 0,
     u"A database query that failed, or a condition that can't be turned into SQL."},
    {u"MultipleRecordsFound", u"Query", 0,
     u"->sole() found more than one row, when it expects exactly one."},
    {u"Connection", u"Error", 503, u"A database that can't be reached or opened. Answers 503."},
    {u"Migration", u"Error", 0,
     u"A migration that can't be read or run, or a wendril db command that can't go ahead."},
};

// Old names that get a hint instead of a plain unknown-type error. Neither could be a built-in
// name now, since NameProblem refuses names that end in Error.
struct Renamed {
  const char16_t* Old;
  const char16_t* New;
};
constexpr Renamed kRenamed[] = {{u"QueryError", u"Query"}, {u"ConnectionError", u"Connection"}};

// Error types are PascalCase, and none but Error itself ends in "Error".
std::optional<std::u16string> NameProblem(std::u16string_view name) {
  // Only A to Z counts as a capital here, while the later characters may be whatever CharClass
  // takes as a letter or digit. An empty name is caught by the same test, before name[0] is read.
  if (name.empty() || !(name[0] >= u'A' && name[0] <= u'Z')) {
    return u"The error type " + std::u16string(name) + u" should start with a capital letter.";
  }
  for (char16_t c : name) {
    if (!Syntax::CharClass::IsLetter(c) && !Syntax::CharClass::IsDigit(c)) {
      return u"The error type " + std::u16string(name) + u" should be written in PascalCase.";
    }
  }
  // The length test keeps the subtraction from going below zero: "QueryError" has 10 characters,
  // so the text from position 5 is compared, and it is refused.
  if (name != u"Error" && name.size() > 5 && name.substr(name.size() - 5) == u"Error") {
    return u"The error type " + std::u16string(name) + u" should not end in Error.";
  }
  return std::nullopt;
}

// The registry: built once, on first use, and read-only afterwards.
struct Registry {
  // Keeps registration order, which the map can't; All and Names rely on it.
  std::vector<ErrorType*> Types;
  std::unordered_map<std::u16string, ErrorType*, Syntax::TextCase::IgnoringCaseHash,
                     Syntax::TextCase::IgnoringCaseEqual>
      ByName;

  Registry() {
    for (const BuiltIn& b : kBuiltIns) {
      if (std::optional<std::u16string> problem = NameProblem(b.Name)) {
        // A badly named row stops the registry from being built, so the mistake shows on the first
        // lookup rather than when a script happens to use that type.
        throw std::logic_error(Syntax::Utf8::Encode(*problem));
      }
      auto* type = new ErrorType(
          b.Name, b.Extends ? std::optional<std::u16string>(b.Extends) : std::nullopt,
          b.Description, b.Status ? std::optional<std::int32_t>(b.Status) : std::nullopt);
      // The registry holds plain pointers, so the reference taken here and the immortal mark keep
      // the type alive however many script values come and go.
      type->AddRef();
      type->MakeImmortal();
      // The map ignores case, so a row whose name differs from an earlier one only in case counts
      // as the same type. The later row takes over the earlier one's place in Types, which keeps
      // the list and the map in agreement.
      auto found = ByName.find(std::u16string_view(b.Name));
      if (found != ByName.end()) {
        for (ErrorType*& t : Types) {
          if (t == found->second) t = type;
        }
        found->second = type;
      } else {
        ByName.emplace(b.Name, type);
        Types.push_back(type);
      }
    }
  }
};

const Registry& TheRegistry() {
  // The language runs this initializer once even when several threads arrive together; the others
  // wait for it. The registry is never deleted, so the types stay usable while other static
  // objects are being destroyed at exit.
  static const Registry* const registry = [] {
    auto* r = new Registry();
    // Linked here, once the table is complete, so that no thread ever links a
    // shared built-in type later.
    for (ErrorType* t : r->Types) {
      if (!t->Extends()) continue;
      // The lookup ignores case like every other registry lookup. The root type is skipped above
      // and so never gets its linked flag here; its first Parent call sets it through Link, which
      // returns early when there is nothing to extend.
      auto parent = r->ByName.find(std::u16string_view(*t->Extends()));
      t->LinkBuiltIn(parent == r->ByName.end() ? nullptr : parent->second);
    }
    return r;
  }();
  return *registry;
}

// Ignores case, so "notfound" finds NotFound; callers that need the exact spelling compare the
// name themselves.
ErrorType* RegistryFind(std::u16string_view name) {
  const Registry& r = TheRegistry();
  auto found = r.ByName.find(std::u16string_view(name));
  return found == r.ByName.end() ? nullptr : found->second;
}

// Errors being handled on this thread, innermost last. Copies are stored, so an entry doesn't
// depend on the lifetime of the error passed to Handle.
thread_local std::vector<WendrilException> handling;

// Returns a view into the given text, valid only as long as that text is. Text made up of white
// space gives an empty view.
std::u16string_view Trim(std::u16string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && Syntax::CharClass::IsWhiteSpace(text[begin])) ++begin;
  while (end > begin && Syntax::CharClass::IsWhiteSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

}  // namespace

std::optional<std::u16string> ErrorTypes::RenamedMessage(std::u16string_view name) {
  for (const Renamed& r : kRenamed) {
    // The comparison is exact, so "queryerror" gets no rename message.
    if (name == r.Old) {
      return u"The error type " + std::u16string(r.Old) + u" was renamed to " +
             std::u16string(r.New) + u".";
    }
  }
  return std::nullopt;
}

// A type found in the scope hides a built-in one of the same name. Null means that neither place
// knows the name, and an empty name is turned away before the scope is asked.
ErrorType* ErrorTypes::Find(std::u16string_view name, const IErrorScope* scope) {
  if (name.empty()) return nullptr;
  if (scope) {
    if (ErrorType* declared = scope->FindErrorType(name)) return declared;
  }
  return RegistryFind(name);
}

// Differs from Find only for built-in types, which must be spelled as registered: "notfound" gives
// null here but NotFound there. How strictly the scope compares names is left to the scope.
ErrorType* ErrorTypes::FindExact(std::u16string_view name, const IErrorScope* scope) {
  if (name.empty()) return nullptr;
  if (scope) {
    if (ErrorType* declared = scope->FindErrorType(name)) return declared;
  }
  ErrorType* found = RegistryFind(name);
  return found && found->Name() == name ? found : nullptr;
}

// Scope names come first, then the built-in ones in registration order. A name present in both is
// listed once, but the comparison is exact, so spellings that differ in case both stay.
// ErrorType::Link draws its "Did you mean" suggestions from this list.
std::vector<std::u16string> ErrorTypes::Names(const IErrorScope* scope) {
  std::vector<std::u16string> names;
  auto add = [&](const std::u16string& n) {
    for (const std::u16string& have : names) {
      if (have == n) return;
    }
    names.push_back(n);
  };
  if (scope) {
    for (const std::u16string& n : scope->ErrorTypeNames()) add(n);
  }
  for (ErrorType* t : TheRegistry().Types) add(t->Name());
  return names;
}

const std::vector<ErrorType*>& ErrorTypes::All() { return TheRegistry().Types; }

// The type attached when the error was made comes first, because a type declared by a script can't
// be found by name in the registry. Gives null when nothing is attached and the name isn't built
// in.
ErrorType* ErrorTypes::TypeOf(const WendrilException& error) {
  if (ErrorType* declared = error.Declared()) return declared;
  return RegistryFind(error.Type());
}

// Lists type names from the most specific to the root: a ModelNotFound error gives ModelNotFound,
// NotFound, Error. Following a declared type's parents may link them, so this can raise the errors
// of ErrorType::Link.
std::vector<std::u16string> ErrorTypes::Chain(const WendrilException& error) {
  std::vector<std::u16string> chain;
  ErrorType* type = TypeOf(error);
  if (!type) {
    // An unknown type is treated as extending Error directly: "Custom" gives Custom, Error, so a
    // match on Error still succeeds. The comparison keeps Error from being listed twice.
    chain.push_back(error.Type());
    if (!Syntax::TextCase::EqualsIgnoringCase(error.Type(), u"Error")) chain.emplace_back(u"Error");
    return chain;
  }
  // A parent chain is finite once linked; the bound guards an unlinked cycle.
  for (int guard = 0; type && guard < 1000; ++guard) {
    chain.push_back(type->Name());
    type = type->Parent();
  }
  return chain;
}

// True when the trimmed name equals a name in the chain, ignoring case, so " notfound " matches a
// ModelNotFound error. Names are compared, not type objects, so two separate types with the same
// name match each other.
bool ErrorTypes::Matches(const WendrilException& error, std::u16string_view name) {
  const std::u16string_view wanted = Trim(name);
  for (const std::u16string& n : Chain(error)) {
    if (Syntax::TextCase::EqualsIgnoringCase(n, wanted)) return true;
  }
  return false;
}

// Reads the status of the type alone; a status held in the error's own fields is not considered.
std::optional<std::int32_t> ErrorTypes::StatusOf(const WendrilException& error) {
  ErrorType* type = TypeOf(error);
  return type ? type->Status() : std::nullopt;
}

// Builds an error from a script map, as ErrorType::Made does for a cause given as a map. A missing
// or null type becomes Error, and a missing or null message repeats the type, so a map with just
// the type NotFound reads "NotFound". No type object is attached, so TypeOf later goes by the
// name.
WendrilException ErrorTypes::FromMap(const MapObject& map) {
  Value type_value, message_value;
  const std::u16string type = map.TryGet(u"type", type_value) && !type_value.IsNull()
                                  ? Values::ToStr(type_value)
                                  : std::u16string(u"Error");
  const std::u16string message = map.TryGet(u"message", message_value) && !message_value.IsNull()
                                     ? Values::ToStr(message_value)
                                     : type;
  WendrilException error(message, type);
  for (const MapObject::Entry& e : map.Snapshot()) {
    const std::u16string_view key = e.Key.TextView();
    // These keys describe the error itself rather than its data, so they are not copied into its
    // fields. Type and message were used above; the rest have no effect on the result.
    if (key == u"type" || key == u"message" || key == u"cause" || key == u"line" ||
        key == u"column" || key == u"file" || key == u"status") {
      continue;
    }
    error.Fields().Set(e.Key, e.Item);
  }
  return error;
}

// The pointer leads into the thread's vector, so it holds only until the next Handle or the end of
// the current guard on this thread. Null means no error is being handled.
const WendrilException* ErrorTypes::Handling() {
  return handling.empty() ? nullptr : &handling.back();
}

// The caller must keep the returned guard for as long as the error is being handled; if it is
// dropped, the error is popped at the end of that same statement.
ErrorTypes::Handled ErrorTypes::Handle(const WendrilException& error) {
  handling.push_back(error);
  return Handled();
}

// Removes the newest entry, whichever guard is being destroyed, so guards must end in the reverse
// of the order they were made, on the thread that made them. Guards held as local variables in
// nested blocks do this by themselves.
ErrorTypes::Handled::~Handled() {
  if (!handling.empty()) handling.pop_back();
}

}  // namespace Wendril::Core
