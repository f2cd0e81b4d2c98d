/*
 * Runs script-defined components as markup elements and draws the content their callers wrote
 * inside them. Run looks the element's name up as a component type, picks the render method for
 * the active surface, builds an instance from the attributes and calls the method. While that call
 * lasts, the run sits on a per-thread stack, where Slot finds the component whose content it
 * should draw. Surfaces are registered in a list shared by all threads under a lock; with none
 * active, Run uses the terminal's render method and a new instance each time.
 */
#include "Wendril.Core/Runtime/Interpreter/ComponentElements.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "Wendril.Core/Runtime/Interpreter/ElementRun.h"
#include "Wendril.Core/Runtime/Interpreter/Names.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptTypes.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Shapes/RecordType.h"
#include "Wendril.Syntax/Code/ComponentScript.h"
#include "Wendril.Syntax/Markup/MarkupDocument.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Core {

using Syntax::AttributeKind;
using Syntax::ComponentScript;
using Syntax::ElementInfo;

namespace {

// Guards the list below. Name() and Active() of a surface are called while it is held and the
// mutex isn't recursive, so neither may call back into AddSurface or ActiveSurface.
std::mutex g_surfaces_lock;
// A function's static is built on first use, so a surface can be added during static
// initialization of another source file.
std::vector<std::shared_ptr<RenderSurface>>& Surfaces() {
  static std::vector<std::shared_ptr<RenderSurface>> surfaces;
  return surfaces;
}

// The components being rendered on this thread, innermost last.
thread_local std::vector<ElementRun*> t_components;

// Keeps a run on the thread's component stack while it renders.
struct Rendering {
  // The stack holds plain pointers, so the run must outlive this object. The destructor also pops
  // when the render throws, which keeps the stack balanced.
  explicit Rendering(ElementRun& run) { t_components.push_back(&run); }
  ~Rendering() { t_components.pop_back(); }
};

}  // namespace

void ComponentElements::AddSurface(std::shared_ptr<RenderSurface> surface) {
  if (!surface) return;
  std::lock_guard<std::mutex> hold(g_surfaces_lock);
  auto& surfaces = Surfaces();
  const std::u16string name = surface->Name();
  // A surface with the same name is replaced, and the new one goes to the end of the list, which
  // matters because ActiveSurface takes the first active one.
  std::erase_if(surfaces, [&](const auto& s) { return s->Name() == name; });
  surfaces.push_back(std::move(surface));
}

std::shared_ptr<RenderSurface> ComponentElements::ActiveSurface() {
  std::lock_guard<std::mutex> hold(g_surfaces_lock);
  for (const auto& surface : Surfaces()) {
    if (surface->Active()) return surface;
  }
  return nullptr;
}

const ElementInfo& ComponentElements::ComponentInfo() {
  static const ElementInfo info = [] {
    ElementInfo i;
    i.Name = u"Component";
    i.Description = u"A component, drawn where it is written.";
    i.Content = Syntax::ContentKind::Statements;
    i.Context = Syntax::ElementContext::Everywhere;
    // A component's attributes depend on its script type, so no fixed list can be given here.
    i.AcceptsOtherAttributes = true;
    i.OtherAttributes = u"become variables";
    return i;
  }();
  return info;
}

const ElementInfo& ComponentElements::SlotInfo() {
  static const ElementInfo info = [] {
    ElementInfo i;
    i.Name = u"slot";
    i.Description =
        u"In a layout or component: where the page's (or caller's) content goes. In a "
        u"component's render for a window, a document or the terminal, it draws what was written "
        u"inside the component where it is used.";
    i.Content = Syntax::ContentKind::Empty;
    i.Context = Syntax::ElementContext::Everywhere;
    i.Attributes.emplace_back(u"name", AttributeKind::String,
                              u"A named slot, in a page's layout or component.");
    i.Example =
        u"<type name=\"Panel\" extends=\"Component\">\n  <field name=\"title\" type=\"string\" "
        u"/>\n  <fn name=\"render\">\n    <echo>{$title}</echo>\n    <slot />\n  </fn>\n</type>\n"
        u"<Panel title=\"Notes\">\n  <echo>Buy milk</echo>\n</Panel>";
    return i;
  }();
  return info;
}

const ElementDefinition& ComponentElements::Definition() {
  static const ElementDefinition definition = [] {
    ElementDefinition d;
    d.Info = ComponentInfo();
    d.Handler = &ComponentElements::Run;
    return d;
  }();
  return definition;
}

// A cheap test on the document alone, without running it. An import with a path is enough for
// true, since the type may come from there, so true means only that the name could be a component.
bool ComponentElements::MayBeComponent(const Module& module, std::u16string_view name) {
  if (name.empty() || !Syntax::CharClass::IsUpper(name.front()) || !module.Document) return false;
  for (const Syntax::MarkupElement* element : module.Document->DescendantElements()) {
    if (element->Name == u"import" && element->GetAttribute(u"path")) return true;
    if (!ComponentScript::IsComponentType(element)) continue;
    const std::u16string_view* type_name = element->GetAttributeValue(u"name");
    if (type_name && Syntax::Trimming::Trim(*type_name) == name) return true;
  }
  return false;
}

std::optional<std::u16string> ComponentElements::PackageSurface(std::u16string_view element) {
  for (std::u16string_view package : {u"Wendril.UI", u"Wendril.Terminal", u"Wendril.Document"}) {
    WendrilPackage* found = PackageRegistry::Shared().Get(package);
    if (found && found->FindElement(element)) {
      // The dereference relies on SurfaceOfElement knowing each package in the list above, so a
      // package added there must be known to it as well.
      return std::u16string(*ComponentScript::SurfaceOfElement(package));
    }
  }
  return std::nullopt;
}

ElementResult ComponentElements::Run(ElementRun& run) {
  const std::u16string name(ElementInfo::BareName(run.Element.Element->Name));
  Value held;
  RecordType* type = nullptr;
  // A name that holds something other than a component type is reported in the same way as a name
  // that isn't found.
  if (run.In.TryGet(Names::Intern(name), held)) type = AsRecordType(held);
  if (!type || !type->IsComponent) {
    throw run.Fail(Syntax::Wording::Format(u"Unknown element <", name, u">."), u"Syntax");
  }
  const std::shared_ptr<RenderSurface> surface = ActiveSurface();
  const std::u16string surface_name = surface ? surface->Name() : u"terminal";
  const std::u16string key = ComponentScript::RenderKey(surface_name);
  const Syntax::MarkupElement* render = type->Method(key);
  if (!render) {
    throw run.Fail(Syntax::Wording(ComponentScript::NoRenderFor(type->TypeNameText, surface_name)),
                   u"Type");
  }

  std::vector<std::pair<std::u16string, Value>> fields;
  Value id;
  for (const AttributePlan& attribute : run.Element.Attributes) {
    std::u16string field = attribute.Name;
    // Markup names may have hyphens where fields have underscores: max-width sets the field
    // max_width.
    std::replace(field.begin(), field.end(), u'-', u'_');
    Value value;
    if (!attribute.HasValue) {
      // An attribute written without a value acts as a switch that is on.
      value = Value::Boolean(true);
    } else if (attribute.Expression) {
      value = run.Owner.Evaluate(*attribute.Expression, run.In, run.Context());
    } else {
      value = Value::Text(attribute.Text);
    }
    // The id is always kept for the surface, which gets it when asked for an instance, but becomes
    // a field only when the type declares one. Otherwise it is left out of what the constructor
    // receives.
    if (field == u"id") {
      id = value;
      if (!type->Field(u"id")) continue;
    }
    fields.emplace_back(std::move(field), std::move(value));
  }

  ScriptTypes& types = run.Owner.Types();
  // Builds a new instance on each call and, given the previous one, carries its state over. A null
  // previous value gives the plain new instance.
  auto make = [&](const Value& previous) {
    Value instance = types.Construct(held, {}, &fields);
    Record* fresh = AsRecord(instance);
    Record* kept = AsRecord(previous);
    if (!fresh || !kept) return instance;
    // The component's own state survives a redraw; what the caller passes
    // is taken afresh.
    for (const FieldPtr& field : type->Fields()) {
      // Computed fields and construct inputs keep what the new instance has. Of the rest, only
      // fields the caller didn't pass are copied: with title passed and a count field left out,
      // title is new and count keeps its old value.
      if (field->IsComputed() || field->ConstructInput) continue;
      bool given = false;
      for (const auto& [name, value] : fields) given = given || name == field->Name;
      if (!given) fresh->SetField(&types, field->Name, kept->GetField(field->Name));
    }
    return instance;
  };
  Value instance = surface ? surface->Instance(run, id, make) : make(Value());

  // The render method may belong to another type than the one used, so it is bound to its owner's
  // module and scope, where the names in its body resolve.
  const RecordType* owner = type->MethodOwner(key, render);
  if (!owner) owner = type;
  Value function = types.BindMethod(*render, owner->Module(), owner->Scope(), instance, true);
  Value returned;
  {
    // The inner block ends the stack entry before the surface is handed the returned value.
    Rendering rendering(run);
    returned = run.Owner.Call(function, {}, nullptr, &run.In, &run.From);
  }
  if (surface) surface->Returned(run, returned);
  return {};
}

ElementResult ComponentElements::Slot(ElementRun& run) {
  if (t_components.empty()) {
    throw run.Fail(Syntax::Wording(u"<slot> only works in a component's render, where it draws "
                                   u"what was written inside the component."),
                   u"Syntax");
  }
  ElementRun* component = t_components.back();
  // The component is taken off while its content runs, because that content was written by the
  // caller. If Outer's render holds <Inner><slot /></Inner>, the slot in Inner's content must find
  // Outer on top; with Inner still there it would draw the same content again without end.
  t_components.pop_back();
  struct PushBack {
    ElementRun* run;
    // Runs on a throw as well, so the destructor in Run pops the entry it pushed.
    ~PushBack() { t_components.push_back(run); }
  } push_back{component};
  // The content sees the variables of the place where the component is used, not those of its
  // render, and what it declares stays in this child scope.
  ScopeRef scope = Scope::Child(&component->In);
  run.Owner.ExecuteNodes(component->Element.Children, *scope, component->From);
  return {};
}

}  // namespace Wendril::Core
