// Class components in pages: the script type of a component file made from the tag's props,
// and the html block its render() returns, which the renderer renders like a template.
#include <algorithm>

#include "Wendril.Core/Runtime/Interpreter/ComponentStyle.h"
#include "Wendril.Core/Runtime/Interpreter/ComponentTemplate.h"
#include "Wendril.Core/Runtime/Interpreter/ComponentValue.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Interpreter/Names.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptTypes.h"
#include "Wendril.Core/Runtime/Shapes/FieldDefinition.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Shapes/RecordType.h"
#include "Wendril.Core/Runtime/Shapes/ShapeMapper.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Syntax/Code/ComponentScript.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Web/Pages/PageContext.h"
#include "Wendril.Web/Pages/PageRuntime.h"

namespace Wendril::Web {

using Core::Value;

// Loads the component's script, finds the type that matches the tag, fills its fields from the
// props and calls render(). The html comes back unrendered, together with the scope and module it
// belongs to; PageRenderer::TryComponent renders it from those.
PageRuntime::ClassComponent PageRuntime::RenderComponent(const std::u16string& file,
                                                         const std::u16string& tag,
                                                         const Value& props) {
  const std::u16string full = context_.ResolveSitePath(file, u"component");
  Core::Module* script = nullptr;
  try {
    script = &interpreter_->Load(full);
    // A module that has already run keeps its top scope, so a second tag from the same file
    // doesn't repeat its top-level code.
    if (!script->Ran) interpreter_->RunModule(*script);
  } catch (const Core::WendrilException& error) {
    // Script errors become PageException, which the page code catches, with the original error
    // passed along.
    throw PageException(error.Message(), error);
  }
  const Syntax::MarkupElement* declared =
      script->Document ? Syntax::ComponentScript::FindType(*script->Document, tag) : nullptr;
  const Syntax::MarkupAttribute* named = declared ? declared->GetAttribute(u"name") : nullptr;
  if (!named || !named->Value) {
    throw PageException(file + u" needs a type matching <" + tag + u"> that extends Component.");
  }
  // The lookup in the script's scope uses the name as declared, not as the tag spells it.
  const std::u16string name(named->Value->Value());
  Value type;
  Core::RecordType* record_type = nullptr;
  if (script->TopScope->TryGet(Core::Names::Intern(name), type)) {
    record_type = Core::AsRecordType(type);
  }
  if (!record_type || !record_type->IsComponent) {
    throw PageException(file + u" must export the component type " + name + u".");
  }
  // Tested before any field is filled, so a type without a page render fails before an instance is
  // constructed.
  if (!record_type->Method(Syntax::ComponentScript::RenderKey(u"page"))) {
    throw PageException(Syntax::ComponentScript::NoRenderFor(record_type->TypeNameText, u"page"));
  }
  // The props fill the fields of the same names; the type gives the rest their defaults.
  std::vector<std::pair<std::u16string, Value>> fields;
  if (props.IsMap()) {
    for (const auto& entry : props.As<Core::MapObject>()->Snapshot()) {
      fields.emplace_back(std::u16string(entry.Key.TextView()), entry.Item);
    }
  }
  for (const Core::FieldPtr& field : record_type->Fields()) {
    // These fields may be missing from the list: Construct gets only what the props gave and what
    // this loop adds.
    if (field->IsComputed() || field->Optional || field->HasDefault()) continue;
    const bool given = std::any_of(fields.begin(), fields.end(),
                                   [&](const auto& entry) { return entry.first == field->Name; });
    // An untyped field has no type to take an empty value from, so it passes through here unset.
    if (given || !field->Type) continue;
    // A field the props leave out starts from its type's empty value (0, "", [], ...).
    if (auto initial = Core::ShapeMapper::Initializer(*field->Type)) {
      fields.emplace_back(field->Name, (*initial)());
      continue;
    }
    throw PageException(u"Component field " + record_type->TypeNameText + u"." + field->Name +
                        u" needs an initial value for " + field->Type->Name +
                        u". Supply it as a prop, give it a default or make the field optional.");
  }
  ClassComponent rendered;
  rendered.Module = script;
  rendered.Script = script;
  for (const Core::FieldPtr& field : record_type->Fields()) {
    // Computed fields are left out, so the list names only the fields that hold a value of their
    // own.
    if (!field->IsComputed()) rendered.Fields.push_back(field->Name);
  }
  Run(*script, [&] {
    const Value instance = interpreter_->Types().Construct(type, {}, &fields);
    rendered.Instance = instance;
    // A child scope keeps the $component that RenderOf declares out of the module's top scope,
    // which other instances of the type share.
    Core::ScopeRef scope = Core::Scope::Child(script->TopScope.Get());
    const Value result = RenderOf(instance, *scope, *script);
    // RenderOf throws unless the result is a template, so html is not null here.
    const auto* html = Core::ComponentValue<Core::ComponentTemplate>::Of(result);
    rendered.Html = html->Html;
    rendered.Line = html->Position.first;
    rendered.Scope = html->Scope;
    // A block can come from another module than the component's script. Module then follows the
    // block, while Script stays with the component.
    if (html->From) rendered.Module = html->From;
    if (record_type->Method(u"style")) {
      // Relies on RenderOf having declared $component in this scope, so it has to come after that
      // call.
      const Value styled = Evaluate(u"$component->style()", *scope, *script);
      const auto* style = Core::ComponentValue<Core::ComponentStyle>::Of(styled);
      if (style && !Syntax::TextCase::EqualsIgnoringCase(style->Language, u"css")) {
        throw Core::WendrilException(record_type->TypeNameText +
                                         u"->style() gives wd.css, which pages can't compile in "
                                         u"this build; write a css block.",
                                     u"Page");
      }
      // When style() gives something other than a style value, Style stays empty and no style
      // element is written.
      if (style) rendered.Style = style->Text;
      // The text is placed inside a style element as it is, so a closing tag in it would end the
      // element early. Lowercasing first also catches "</STYLE>", and leaving out the ">" catches
      // "</style >".
      if (Syntax::TextCase::ToLowerAscii(rendered.Style).find(u"</style") != std::u16string::npos) {
        throw Core::WendrilException(
            record_type->TypeNameText + u"->style() contains a closing HTML style tag.", u"Page");
      }
    }
  });
  return rendered;
}

// Declares the instance as $component in the given scope and calls render() through it. The type
// check here is what lets both callers use the template without a null test.
Value PageRuntime::RenderOf(const Value& instance, Core::Scope& scope, Core::Module& script) {
  scope.Declare(Core::Names::Intern(u"component"), instance);
  const Value result = Evaluate(u"$component->render()", scope, script);
  const auto* html = Core::ComponentValue<Core::ComponentTemplate>::Of(result);
  if (!html) {
    const Core::Record* record = Core::AsRecord(instance);
    throw Core::WendrilException((record ? record->Type().TypeNameText : u"Component") +
                                     u"->render() must return a Component.",
                                 u"Type");
  }
  return result;
}

// Calls render() again on an existing instance, so the field values it holds now are the ones
// used. Only the new block's scope is returned; its html text is dropped.
Core::ScopeRef PageRuntime::RenderAgain(const Value& instance, Core::Module& script) {
  return Run(script, [&] {
    Core::ScopeRef scope = Core::Scope::Child(script.TopScope.Get());
    const Value result = RenderOf(instance, *scope, script);
    return Core::ComponentValue<Core::ComponentTemplate>::Of(result)->Scope;
  });
}

}  // namespace Wendril::Web
