/*
 * Makes error types usable from scripts: each finds the type it extends, joins inherited fields
 * and status, and turns a call into a WendrilException. Create sorts the call's arguments and
 * hands them to Made, which checks the fields through the installed services, settles the cause
 * and picks a message. Whatever depends on inheritance goes through Parent, which links a type on
 * first use, so even a simple question such as IsA can raise a Name or Syntax error for a declared
 * type. Linking runs under one process-wide lock, and an atomic flag lets later readers skip it.
 */
#include "Wendril.Core/Runtime/Values/ErrorType.h"

#include <atomic>
#include <mutex>

#include "Wendril.Core/Runtime/Values/ErrorTypes.h"
#include "Wendril.Core/Runtime/Values/ErrorValue.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Core {

namespace {

const ErrorTypeServices kNoServices{};
// Points at the empty table until Install runs, so Get can dereference it without a null check and
// callers test just the single function pointer they need.
std::atomic<const ErrorTypeServices*> installed_services{&kNoServices};

WendrilException ArgumentError(std::u16string message) {
  return WendrilException(std::move(message), u"Argument");
}

// Replaces every "$." in a problem path ("$.name" reads "name").
std::u16string WithoutRoot(std::u16string path) {
  // The search resumes where text was removed, and each pass shortens the path by two characters,
  // so the loop ends: "$.user.name" becomes "user.name".
  for (std::size_t at = path.find(u"$."); at != std::u16string::npos; at = path.find(u"$.", at)) {
    path.erase(at, 2);
  }
  return path;
}

}  // namespace

const ErrorTypeServices& ErrorTypeServices::Get() noexcept {
  return *installed_services.load(std::memory_order_acquire);
}

// The release store pairs with the acquire load in Get, so a thread that sees the new pointer also
// sees the table filled in before this call. References handed out earlier still point at the
// former table.
void ErrorTypeServices::Install(const ErrorTypeServices* services) noexcept {
  installed_services.store(services ? services : &kNoServices, std::memory_order_release);
}

ErrorType::ErrorType(std::u16string name, std::optional<std::u16string> extends,
                     std::u16string description, std::optional<std::int32_t> status)
    : HeapObject(ValueKind::Object),
      name_(std::move(name)),
      extends_(std::move(extends)),
      description_(std::move(description)),
      status_(status),
      built_in_(true) {}

ErrorType::ErrorType(Declaration d)
    : HeapObject(ValueKind::Object),
      name_(std::move(d.Name)),
      extends_(std::move(d.Extends)),
      description_(std::move(d.Description)),
      template_(std::move(d.Template)),
      own_fields_(std::move(d.Fields)),
      status_(d.Status),
      scope_(std::move(d.Scope)),
      declared_in_(d.DeclaredIn),
      declared_at_(d.DeclaredAt),
      declared_(true) {}

// Declared types in the scope win over built-in ones. A built-in type has no scope, so its lookup
// goes straight to the registry.
ErrorType* ErrorType::FindType(std::u16string_view name) const {
  return ErrorTypes::Find(name, scope_.get());
}

std::vector<std::u16string> ErrorType::KnownNames() const {
  return ErrorTypes::Names(scope_.get());
}

namespace {
// Recursive because Link calls itself on an unlinked parent while the same thread already holds
// the lock.
std::recursive_mutex& LinkLock() {
  static std::recursive_mutex lock;
  return lock;
}
}  // namespace

// Looks up the parent, links it first if needed, then walks upward to see whether the chain
// returns here. With A extending B, B extending C and C extending A, linking A links B, which
// links C; C finds A still in progress and accepts it as parent. Back in A, the walk B, C, A meets
// this type and raises the Syntax error.
void ErrorType::Link() {
  if (linked_.load(std::memory_order_acquire)) return;
  std::lock_guard guard(LinkLock());
  // The flag is read again because another thread may have linked the type while this one waited
  // for the lock. Meeting linking_ means this thread came back round a cycle; returning quietly
  // leaves the report to the outer call.
  if (linked_.load(std::memory_order_relaxed) || linking_) return;
  linking_ = true;
  if (!extends_) {
    linking_ = false;
    linked_.store(true, std::memory_order_release);
    return;
  }
  ErrorType* found = FindType(*extends_);
  if (!found) {
    linking_ = false;
    std::u16string message =
        u"The error " + name_ + u" extends '" + *extends_ + u"', which isn't an error type.";
    if (std::optional<std::u16string> close = Syntax::Spelling::Closest(*extends_, KnownNames())) {
      message += u" Did you mean " + *close + u"?";
    } else {
      message += u" Declare it with <error name=\"" + *extends_ + u"\">.";
    }
    throw WendrilException(std::move(message), u"Name");
  }
  // Walk the found type's parents: reaching this type again is a cycle.
  for (ErrorType* up = found; up; up = up->linked_ ? up->parent_ : nullptr) {
    if (up == this) {
      linking_ = false;
      throw WendrilException(u"The error " + name_ + u" extends itself through " + *extends_ +
                                 u". Each error type extends one that doesn't lead back to it.",
                             u"Syntax");
    }
    // Past the direct parent, an unlinked type is one whose Link is still running further up the
    // call stack. Its parent isn't known yet, so the walk stops here and that outer call finishes
    // the cycle check.
    if (!up->linked_ && up != found) break;
    if (!up->linked_) {
      // An unlinked parent: resolve it first, so the walk can go on upward.
      up->Link();
    }
  }
  // Both parent members must be set before the release store below, since other threads read
  // parent_ without the lock once they see linked_ true.
  parent_ = found;
  parent_ref_ = Ref<ErrorType>(found);
  linking_ = false;
  linked_.store(true, std::memory_order_release);
}

// Gives null for a root type, and also while this type's own Link is still in progress.
ErrorType* ErrorType::Parent() {
  if (!linked_.load(std::memory_order_acquire)) Link();
  return linked_.load(std::memory_order_acquire) ? parent_ : nullptr;
}

// The nearest status wins: a declared type without one that extends ModelNotFound answers 404.
std::optional<std::int32_t> ErrorType::Status() {
  if (status_) return status_;
  ErrorType* parent = Parent();
  return parent ? parent->Status() : std::nullopt;
}

// Builds a new list on each call, the most distant ancestor's fields first. A field name declared
// at two levels appears twice, as nothing is merged here.
std::vector<ErrorField> ErrorType::Fields() {
  std::vector<ErrorField> fields;
  if (ErrorType* parent = Parent()) fields = parent->Fields();
  fields.insert(fields.end(), own_fields_.begin(), own_fields_.end());
  return fields;
}

bool ErrorType::HasFields() {
  for (ErrorType* t = this; t; t = t->Parent()) {
    if (!t->own_fields_.empty()) return true;
  }
  return false;
}

bool ErrorType::IsA(std::u16string_view name) {
  for (ErrorType* t = this; t; t = t->Parent()) {
    if (Syntax::TextCase::EqualsIgnoringCase(t->name_, name)) return true;
  }
  return false;
}

std::u16string ErrorType::Example() {
  const std::vector<ErrorField> fields = Fields();
  if (fields.empty()) return u"message: '...'";
  std::u16string text;
  for (const ErrorField& f : fields) {
    if (!text.empty()) text += u", ";
    text += f.Name + u": ...";
  }
  return text;
}

Value ErrorType::FieldList() {
  auto list = ListObject::Make();
  for (const ErrorField& f : Fields()) {
    auto map = MapObject::Make();
    map->Set(u"name", Value::Text(f.Name));
    map->Set(u"type", Value::Text(f.TypeText));
    map->Set(u"optional", Value::Boolean(f.Optional));
    map->Set(u"description", f.Description ? Value::Text(*f.Description) : Value());
    list->Append(Value::Object(std::move(map)));
  }
  return Value::Object(std::move(list));
}

std::u16string ErrorType::MessageFor(const MapObject& fields) {
  const ErrorTypeServices& services = ErrorTypeServices::Get();
  if (services.Interpolate) {
    // The nearest template in the chain is used, and the type that holds it is passed along rather
    // than this one, so that an inherited template runs in the scope it was written in.
    for (ErrorType* t = this; t; t = t->Parent()) {
      if (t->template_) return services.Interpolate(*t, *t->template_, fields);
    }
  }
  // A built-in description explains the type in general, so it is not used as a message: a
  // NotFound error made without one reads "NotFound".
  if (!built_in_ && description_) return *description_;
  return name_;
}

WendrilException ErrorType::Create(const Ref<ListObject>& positional, const Ref<MapObject>& named) {
  const std::vector<Value> args = positional ? positional->Snapshot() : std::vector<Value>();
  if (args.size() > 1) {
    throw ArgumentError(name_ + u"() takes its fields by name, such as " + name_ + u"(" +
                        Example() + u"), and at most one message.");
  }
  std::optional<std::u16string> message;
  if (args.size() == 1) message = Values::ToStr(args[0]);
  Value cause;
  auto fields = MapObject::Make();
  if (named) {
    // A named message replaces the positional one, and a null named message clears it, which
    // brings back the type's own message. Neither message nor cause reaches the field map, so they
    // aren't checked against the declared fields.
    for (const MapObject::Entry& e : named->Snapshot()) {
      const std::u16string_view key = e.Key.TextView();
      if (key == u"message") {
        message = e.Item.IsNull() ? std::nullopt : std::optional(Values::ToStr(e.Item));
      } else if (key == u"cause") {
        cause = e.Item;
      } else {
        fields->Set(e.Key, e.Item);
      }
    }
  }
  return Made(std::move(message), cause, std::move(fields));
}

WendrilException ErrorType::Made(std::optional<std::u16string> message, const Value& cause,
                                 Ref<MapObject> fields) {
  const ErrorTypeServices& services = ErrorTypeServices::Get();
  // The fields are mapped by the type's shape, which a built-in type without fields lacks.
  const bool mapped = (!built_in_ || HasFields()) && services.MapFields;
  // The type's message of an error without one may read them.
  if (!fields && (mapped || !message)) fields = MapObject::Make();
  Value record = fields ? Value::Object(fields) : Value();
  if (mapped) {
    try {
      record = services.MapFields(*this, fields);
    } catch (const WendrilException& shape) {
      // Shape errors become an Argument error that names this type and lists its fields; errors of
      // other types pass through unchanged.
      if (shape.Type() != u"Shape") throw;
      const std::vector<ErrorField> joined = Fields();
      std::u16string text = name_ + u"() was given fields that don't fit it:";
      const Value problems = shape.Fields().Get(u"problems");
      for (std::size_t i = 0, n = Values::ListCount(problems); i < n; ++i) {
        const Value problem = Values::ListAt(problems, i);
        if (!problem.IsMap()) continue;
        const auto* p = problem.As<MapObject>();
        text += u"\n  " + WithoutRoot(Values::ToStr(p->Get(u"path"))) + u": " +
                Values::ToStr(p->Get(u"message"));
      }
      if (!joined.empty()) {
        text += u"\nIts fields are: ";
        for (std::size_t i = 0; i < joined.size(); ++i) {
          if (i > 0) text += u", ";
          // An optional field gets a question mark after its name, as in "id: int, note?: string".
          text += joined[i].Name + (joined[i].Optional ? u"?" : u"") + u": " + joined[i].TypeText;
        }
        text += u".";
      } else {
        text += u"\n" + name_ + u" has no fields.";
      }
      throw ArgumentError(std::move(text));
    }
  }

  // An error value, a map or plain text can serve as the cause; text becomes an error of type
  // Error, and null means no cause.
  std::exception_ptr cause_error;
  const Value& c = Values::Unwrap(cause);
  if (c.Kind() == ValueKind::Error) {
    cause_error = std::make_exception_ptr(c.As<ErrorValue>()->Error());
  } else if (c.IsMap()) {
    cause_error = std::make_exception_ptr(ErrorTypes::FromMap(*c.As<MapObject>()));
  } else if (c.IsText()) {
    cause_error = std::make_exception_ptr(WendrilException(std::u16string(c.TextView()), u"Error"));
  } else if (!c.IsNull()) {
    throw ArgumentError(u"The cause of a " + name_ +
                        u" is an error, such as $err in a catch, not " + Values::Describe(c) +
                        u".");
  }

  // If mapping gave something other than a map, the fields as given are used. The pointer can be
  // null only when a message was supplied, so the dereference on the next line always has a map.
  const MapObject* values = record.IsMap() ? record.As<MapObject>() : fields.Get();
  if (!message) message = MessageFor(*values);
  WendrilException error(std::move(*message), name_, cause_error);
  // Ties the error to this very type, so ErrorTypes::TypeOf needn't look it up by name; the
  // registry doesn't hold types declared by scripts.
  error.SetDeclared(Ref<ErrorType>(this));
  // No fields: the error holds none (an empty map and none read alike).
  if (values && values->Count() != 0) error.Fields().SetAll(*values);
  return error;
}

// These names must match the ones TryGetMember answers to; a new member needs an entry in both.
const std::vector<ErrorType::Member>& ErrorType::Members() {
  static const std::vector<Member> members = {
      {u"name", u"string", u"The error type's name."},
      {u"extends", u"string", u"The error type it extends, or null."},
      {u"status", u"number", u"The HTTP status errors of this type carry, such as 404, or null."},
      {u"description", u"string", u"What the error type is for, or null."},
      {u"fields", u"list",
       u"The error's fields (its own and the ones it inherits): name, type, optional and "
       u"description."},
  };
  return members;
}

bool ErrorType::TryGetMember(std::u16string_view name, Value& result) {
  if (name == u"name") {
    result = Value::Text(name_);
  } else if (name == u"extends") {
    // Reports the linked parent's own spelling rather than the text in extends_, so reading this
    // member may link the type and raise its errors.
    ErrorType* parent = Parent();
    result = parent ? Value::Text(parent->name_) : Value();
  } else if (name == u"status") {
    const std::optional<std::int32_t> status = Status();
    result = status ? Value::Number(*status) : Value();
  } else if (name == u"description") {
    result = description_ ? Value::Text(*description_) : Value();
  } else if (name == u"fields") {
    result = FieldList();
  } else {
    return false;
  }
  return true;
}

bool ErrorType::TryCallMethod(CallContext&, std::u16string_view name, Value&) {
  // Other names return false, which reports that the type has no such method.
  if (name != u"new") return false;
  throw WendrilException(
      u"->new() is gone: call the error type to make an error, " + name_ + u"(...).", u"Retired");
}

}  // namespace Wendril::Core
