// The declarations of types: enum, type and error, each held as a constant
// of the block that declares it, so calls, conversions and catch find it by
// name.
#include <algorithm>

#include "Wendril.Core/Runtime/CorePackage/CoreHandlers.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptTypes.h"
#include "Wendril.Core/Runtime/Shapes/RecordType.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Types/EnumType.h"
#include "Wendril.Core/Runtime/Types/RefinedType.h"
#include "Wendril.Core/Runtime/Values/ErrorTypes.h"
#include "Wendril.Syntax/Metadata/EnumValues.h"

namespace Wendril::Core::CoreHandlers {
namespace {

// Strips spaces and tabs, not line breaks; text made up of those alone comes out empty.
std::u16string Trimmed(std::u16string_view text) {
  while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.remove_suffix(1);
  return std::u16string(text);
}

// The scope is handed on as a raw pointer, so the caller has to hold the shared pointer from
// ScopeFor while the declaration is in use, as DeclareType and DeclareError do.
DeclarationRun DeclarationOf(ElementRun& run, const ITypeScope* scope) {
  ScriptTypes& types = run.Owner.Types();
  return DeclarationRun(run.Element.Element, scope, types.ModuleFor(run.From), &types,
                        run.From.IsCode);
}

// A second declaration of a name the block holds as a constant is refused; a
// plain variable of that name gives way.
void ThrowIfDeclared(ElementRun& run, const std::u16string& name, std::u16string_view what) {
  const NameId id = Names::Intern(name);
  // Looks at the block's own names, so a type may reuse the name of one declared in a block around
  // it.
  if (run.In.HasOwn(id) && run.In.IsConst(id)) {
    throw run.FailAt(run.Attribute(u"name"),
                     std::u16string(what) + u" named '" + name + u"' is already declared.",
                     u"Syntax");
  }
}

// The final true makes the name a constant, which is what ThrowIfDeclared looks for on a second
// declaration. KeepCaptured runs before the scope changes, so keep that order.
void Declare(ElementRun& run, const std::u16string& name, Value type) {
  run.Owner.KeepCaptured(run.In);
  run.In.Declare(Names::Intern(name), std::move(type), true);
}

// The status of an error: a whole number from 100 to 599, blanks and a
// leading sign allowed.
std::optional<std::int32_t> ReadStatus(std::u16string_view text) {
  std::u16string trimmed = Trimmed(text);
  std::u16string_view digits = trimmed;
  bool negative = false;
  if (!digits.empty() && (digits.front() == u'+' || digits.front() == u'-')) {
    negative = digits.front() == u'-';
    digits.remove_prefix(1);
  }
  // At most four digits, so the number can't overflow. A leading zero still fits: 0404 reads as
  // 404, while 00404 is refused.
  if (digits.empty() || digits.size() > 4) return std::nullopt;
  std::int32_t number = 0;
  for (char16_t c : digits) {
    if (c < u'0' || c > u'9') return std::nullopt;
    number = number * 10 + (c - u'0');
  }
  if (negative) number = -number;
  // The sign is applied before this check, so +404 passes and -404 falls below 100 and is refused.
  if (number < 100 || number > 599) return std::nullopt;
  return number;
}

// DeclareError refuses fields with these names, because the error itself already has them.
constexpr std::u16string_view kReserved[] = {u"file",   u"line",   u"type",   u"cause",
                                             u"column", u"status", u"message"};

}  // namespace

ElementResult DeclareEnum(ElementRun& run) {
  const std::u16string name = Names::Text(run.Element.VariableName);
  const AttributePlan* values = run.Attribute(u"values");
  const std::u16string text = values ? values->Text : u"";
  // The text is checked before it is read, so Read gets values that raised no problem, and a
  // refused enum leaves the block unchanged.
  if (Syntax::Wording problem = Syntax::EnumValues::Problem(name, text)) {
    throw run.FailAt(values, problem, u"Syntax");
  }
  ThrowIfDeclared(run, name, u"A type");
  auto type = MakeRef<EnumType>(name, Syntax::EnumValues::Read(text));
  // The type gets its module and offset before it is declared, so a script can't reach one that
  // lacks its place.
  type->SetDeclared(run.Owner.Types().ModuleFor(run.From), run.Element.Offset);
  Declare(run, name, Value::Object(type));
  return {};
}

// Builds the type first and then asks it for its name, so a fault found while building is reported
// ahead of a duplicate name.
ElementResult DeclareType(ElementRun& run) {
  ScriptTypes& types = run.Owner.Types();
  const std::shared_ptr<ScriptTypeScope> scope = types.ScopeFor(run.In);
  Value type = Shapes::Declare(DeclarationOf(run, scope.get()));
  std::u16string name;
  if (RecordType* record = AsRecordType(type)) {
    // A record that already has a place keeps it; only one without is given this element's.
    if (!record->IsLocated()) record->SetDeclared(types.ModuleFor(run.From), run.Element.Offset);
    name = record->Name();
  } else if (auto* refined = dynamic_cast<RefinedType*>(type.Object())) {
    name = refined->Name();
  } else {
    // A type that is neither a record nor a refined type takes the name written on the element.
    name = Names::Text(run.Element.VariableName);
  }
  ThrowIfDeclared(run, name, u"A type");
  Declare(run, name, std::move(type));
  return {};
}

// Checks the name and status, builds a record to read the fields, copies them into an ErrorType
// and declares that. The declaration is the last step, so a refusal on the way leaves the name
// undeclared.
ElementResult DeclareError(ElementRun& run) {
  ScriptTypes& types = run.Owner.Types();
  const AttributePlan* name_attribute = run.Attribute(u"name");
  const std::u16string name = Names::Text(run.Element.VariableName);
  // Only A to Z count as capitals here, so a name starting with an accented capital is refused
  // too, as is an empty one.
  if (name.empty() || !(name.front() >= u'A' && name.front() <= u'Z')) {
    std::u16string capital = name;
    if (!capital.empty() && capital.front() >= u'a' && capital.front() <= u'z') {
      // Prepares the suggestion for the message: notFound is shown as NotFound. A first character
      // outside a to z is left as it is.
      capital.front() = static_cast<char16_t>(capital.front() - u'a' + u'A');
    }
    throw run.FailAt(name_attribute,
                     u"Error type names start with a capital letter, so catch can tell them from "
                     u"variables: " +
                         capital + u".",
                     u"Syntax");
  }
  for (const ErrorType* built_in : ErrorTypes::All()) {
    // The comparison is exact, so a name that differs from a built-in one in letter case passes.
    if (built_in->Name() == name) {
      throw run.FailAt(name_attribute,
                       name +
                           u" is a built-in error type. Give yours another name, and extend "
                           u"it: <error name=\"My" +
                           name + u"\" extends=\"" + name + u"\">.",
                       u"Syntax");
    }
  }
  // Stays empty when no status is written, which differs from a written one that can't be read:
  // that is an error.
  std::optional<std::int32_t> status;
  if (const AttributePlan* written = run.Attribute(u"status")) {
    status = ReadStatus(written->Text);
    if (!status) {
      throw run.FailAt(written,
                       u"status=\"" + written->Text +
                           u"\" isn't an HTTP status. Use a number from 100 to 599, such as 404.",
                       u"Syntax");
    }
  }
  const std::shared_ptr<ScriptTypeScope> scope = types.ScopeFor(run.In);
  const AttributePlan* description = run.Attribute(u"description");
  Ref<RecordType> record =
      RecordType::Make(name, description ? std::optional(description->Text) : std::nullopt,
                       ExtraPolicy::Keep, scope.get(), types.ModuleFor(run.From));
  record->SetDeclared(types.ModuleFor(run.From), run.Element.Offset);
  // Fills the record from the element. The reserved names are checked afterwards because the
  // fields aren't known until this has run.
  Shapes::AddFields(DeclarationOf(run, scope.get()), *record, false);
  for (const FieldPtr& field : record->Fields()) {
    if (std::find(std::begin(kReserved), std::end(kReserved), field->Name) == std::end(kReserved)) {
      continue;
    }
    throw run.FailAt(run.Attribute(u"fields"),
                     u"'" + field->Name + u"' is part of every error, so <error name=\"" + name +
                         u"\"> can't have a field with that name.",
                     u"Syntax");
  }
  ErrorType::Declaration declaration;
  declaration.Name = name;
  const AttributePlan* extends = run.Attribute(u"extends");
  const std::u16string parent = extends ? Trimmed(extends->Text) : u"";
  // A missing or blank extends means the parent is Error.
  declaration.Extends = parent.empty() ? u"Error" : parent;
  if (description) declaration.Description = description->Text;
  if (const AttributePlan* message = run.Attribute(u"message"))
    declaration.Template = message->Text;
  for (const FieldPtr& field : record->Fields()) {
    // Fields are copied with their type as text; one without a type is listed as any.
    declaration.Fields.push_back(ErrorField{field->Name,
                                            field->Type ? field->Type->ToString() : u"any",
                                            field->Optional, field->Description});
  }
  declaration.Status = status;
  declaration.Scope = scope;
  // Keeps the module's address and not a copy, so the module has to outlive the error type.
  declaration.DeclaredIn = &run.From;
  declaration.DeclaredAt = run.Element.Offset;
  auto type = MakeRef<ErrorType>(std::move(declaration));
  // Links to the parent now if it can be found from this scope. Otherwise the type is declared
  // unlinked, so an error may be written above the one it extends.
  if (ErrorTypes::Find(*type->Extends(), scope.get())) {
    try {
      type->Link();
    } catch (WendrilException& error) {
      // A failed link is placed at the extends attribute, and the same error goes on.
      run.LocateAt(error, extends);
      throw;
    }
  }
  // Ties the record to the error type, so the field definitions built above stay available beside
  // the copied list.
  types.KeepErrorRecord(*type, record);
  ThrowIfDeclared(run, name, u"An error type");
  Declare(run, name, Value::Object(type));
  return {};
}

}  // namespace Wendril::Core::CoreHandlers
