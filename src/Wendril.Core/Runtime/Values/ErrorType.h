// An error type as a script value: built-in ones are registered once by
// `ErrorTypes`; a script declares more with the error declaration. A type has
// a name, the type it extends, an HTTP status, a description, fields and a
// message template; scripts call it to make an error of that type.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Values/IWObject.h"
#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {

class ErrorType;
class MapObject;
class ListObject;

// The scope a declared error type lives in, as error types see it: the
// interpreter's scope chain implements it.
class IErrorScope {
 public:
  virtual ~IErrorScope() = default;
  // The error type held by a variable of that name in the scope chain, or null.
  virtual ErrorType* FindErrorType(std::u16string_view name) const = 0;
  // The names of the scope chain's variables that hold error types.
  virtual std::vector<std::u16string> ErrorTypeNames() const = 0;
};

// One declared field of an error type.
struct ErrorField {
  std::u16string Name;
  // The field's type as text, such as "string" or "int?".
  std::u16string TypeText;
  bool Optional = false;
  std::optional<std::u16string> Description;
};

// What making errors of declared types needs of later subsystems, installed
// at start-up. Without it: fields are taken as given, templates are not run
// (the description or the name is the message).
struct ErrorTypeServices {
  // Converts the given fields to a record of the type's joined fields (the
  // shape mapping); raises a Shape error whose "problems" list says what did
  // not fit.
  Value (*MapFields)(const ErrorType& type, const Ref<MapObject>& fields) = nullptr;
  // Runs a message template with the fields declared as variables, in the
  // scope and module of `owner` (the type that has the template).
  std::u16string (*Interpolate)(const ErrorType& owner, std::u16string_view template_text,
                                const MapObject& fields) = nullptr;

  static const ErrorTypeServices& Get() noexcept;
  // `services` must outlive every use; null puts the empty table back.
  static void Install(const ErrorTypeServices* services) noexcept;
};

class ErrorType final : public HeapObject, public IWObject {
 public:
  // A built-in type.
  ErrorType(std::u16string name, std::optional<std::u16string> extends, std::u16string description,
            std::optional<std::int32_t> status);
  // A declared type: its scope resolves Extends; `module` and `offset` say where it was declared.
  struct Declaration {
    std::u16string Name;
    std::optional<std::u16string> Extends;
    std::optional<std::u16string> Description;
    std::optional<std::u16string> Template;
    std::vector<ErrorField> Fields;
    std::optional<std::int32_t> Status;
    std::shared_ptr<const IErrorScope> Scope;
    const Module* DeclaredIn = nullptr;
    std::int32_t DeclaredAt = 0;
  };
  explicit ErrorType(Declaration declaration);

  const std::u16string& Name() const noexcept { return name_; }
  const std::optional<std::u16string>& Extends() const noexcept { return extends_; }
  const std::optional<std::u16string>& Description() const noexcept { return description_; }
  const std::optional<std::u16string>& Template() const noexcept { return template_; }
  bool BuiltIn() const noexcept { return built_in_; }
  const Module* DeclaredIn() const noexcept { return declared_ ? declared_in_ : nullptr; }
  std::int32_t DeclaredAt() const noexcept { return declared_at_; }
  const std::shared_ptr<const IErrorScope>& Scope() const noexcept { return scope_; }
  const std::vector<ErrorField>& OwnFields() const noexcept { return own_fields_; }

  // Resolves the parent once; raises a Syntax error for a cycle and a Name
  // error for an unknown parent (and stays unlinked, to try again).
  void Link();
  // Sets the parent of a built-in type while the registry is built.
  void LinkBuiltIn(ErrorType* parent) noexcept {
    parent_ = parent;
    linked_.store(true, std::memory_order_release);
  }
  // The resolved parent (after Link), or null.
  ErrorType* Parent();
  // Its own status, else the nearest parent's.
  std::optional<std::int32_t> Status();
  // The parent's joined fields, then its own.
  std::vector<ErrorField> Fields();
  // Whether it or a type it extends declares a field (Fields() would not be empty).
  bool HasFields();
  // The type or a type it extends has that name, ignoring case.
  bool IsA(std::u16string_view name);

  // Makes an error of this type from a call's arguments (either may be null).
  WendrilException Create(const Ref<ListObject>& positional, const Ref<MapObject>& named);
  // As Create given the message (none: the type's own), the cause (null: none) and the other
  // fields (null: none), as a throw of the type makes its error without a map of them.
  WendrilException Made(std::optional<std::u16string> message, const Value& cause,
                        Ref<MapObject> fields);
  // The message of an error made without one.
  std::u16string MessageFor(const MapObject& fields);
  // "message: '...'", or each field as "name: ...".
  std::u16string Example();
  // The `fields` member: one map per joined field.
  Value FieldList();

  std::u16string TypeName() const override { return u"error_type"; }
  bool TryGetMember(std::u16string_view name, Value& result) override;
  bool TryCallMethod(CallContext& context, std::u16string_view name, Value& result) override;
  std::u16string ToText() const override { return name_; }

  IWObject* AsWObject() noexcept override { return this; }
  std::u16string OwnText() const override { return name_; }
  std::u16string_view ClassName() const override { return u"error_type"; }

  // The members scripts see, with their kinds and descriptions.
  struct Member {
    const char16_t* Name;
    const char16_t* Kind;
    const char16_t* Description;
  };
  static const std::vector<Member>& Members();

 private:
  ErrorType* FindType(std::u16string_view name) const;
  std::vector<std::u16string> KnownNames() const;

  std::u16string name_;
  std::optional<std::u16string> extends_;
  std::optional<std::u16string> description_;
  std::optional<std::u16string> template_;
  std::vector<ErrorField> own_fields_;
  std::optional<std::int32_t> status_;
  std::shared_ptr<const IErrorScope> scope_;
  const Module* declared_in_ = nullptr;
  std::int32_t declared_at_ = 0;
  bool built_in_ = false;
  bool declared_ = false;
  // Built-in types link while the registry is built, before any thread sees
  // them; a declared type links under one process-wide lock (linking is rare
  // and may walk several types), and `linked_` publishes the parent.
  bool linking_ = false;
  std::atomic<bool> linked_{false};
  ErrorType* parent_ = nullptr;
  // Keeps a declared parent alive as long as this type.
  Ref<ErrorType> parent_ref_;
};

}  // namespace Wendril::Core
