// The checks every element passes while its module loads: it exists, stands
// where it may, carries only its attributes and every one it needs, and
// holds the content it takes. They raise at the first problem.
#include "Wendril.Core/Runtime/Interpreter/ComponentElements.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Syntax/Markup/MarkupAttribute.h"
#include "Wendril.Syntax/Metadata/AttributeInfo.h"
#include "Wendril.Syntax/Metadata/ContentRules.h"
#include "Wendril.Syntax/Metadata/Retired.h"
#include "Wendril.Syntax/Text/FlagText.h"
#include "Wendril.Syntax/Text/Spelling.h"

namespace Wendril::Core {
namespace {

using namespace Wendril::Syntax;

// Builds the error and places it at the offset but doesn't throw, so each caller writes the throw
// itself and the compiler sees that the path ends there.
WendrilException At(Wording words, std::u16string_view type, const Module& module,
                    std::int32_t offset) {
  WendrilException error(std::move(words), type);
  Interpreter::Located(error, module, offset);
  return error;
}

std::u16string Trim(std::u16string_view text) {
  size_t start = 0, end = text.size();
  while (start < end && (text[start] == u' ' || text[start] == u'\t' || text[start] == u'\n' ||
                         text[start] == u'\r'))
    ++start;
  while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t' ||
                         text[end - 1] == u'\n' || text[end - 1] == u'\r'))
    --end;
  return std::u16string(text.substr(start, end - start));
}

// Looks one level deep: a child element counts even when it is empty itself, and text made of
// whitespace doesn't.
bool HasContent(const MarkupElement& element) {
  for (const auto& child : element.Children) {
    if (child->IsElement()) return true;
    if (const MarkupText* text = AsText(child.get()); text && !text->IsWhitespace()) return true;
  }
  return false;
}

// Points at the value's own start in the source, so that the error marks the wrong value and not
// the attribute's name. Without a value, the attribute's start has to do.
std::int32_t ValueOffset(const MarkupAttribute& attribute) {
  return attribute.Value ? attribute.Value->ToSource(0) : attribute.Span.Start;
}

std::u16string Joined(const std::vector<std::u16string>& names) {
  std::u16string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) out += u", ";
    out += names[i];
  }
  return out;
}

}  // namespace

// Returns a definition or throws, so callers need no null test. Once both lookups fail, the rest
// only picks the most helpful error: a renamed element, a retired one, one from a package that
// isn't imported, and last an unknown name with the closest spelling.
const ElementDefinition& Interpreter::ResolveElement(Module& module, const MarkupElement& element) {
  const std::u16string_view bare = ElementInfo::BareName(element.Name);
  if (const ElementDefinition* found = module.FindElement(bare)) return *found;
  // Comes after the module's own lookup, so an element of that name found there wins over a
  // component. All components share this one definition.
  if (ComponentElements::MayBeComponent(module, bare)) return ComponentElements::Definition();
  const std::int32_t at = element.Span.Start;
  if (const RetiredInfo* renamed = Retired::RenamedElement(bare)) {
    throw At(renamed->Message(module.ElementHint(bare)), u"Retired", module, at);
  }
  const auto& retired = Retired::Elements();
  if (auto found = retired.find(std::u16string(bare)); found != retired.end()) {
    throw At(found->second.Message(u"<" + std::u16string(bare) + u">"), u"Retired", module, at);
  }
  // The module's packages have already been searched through FindElement, so they are skipped and
  // a hit names a package the script still has to import.
  std::vector<const WendrilPackage*> skip(module.Packages.begin(), module.Packages.end());
  if (WendrilPackage* package = registry_->FindElement(bare, skip)) {
    throw At(module.ElementHint(bare) + u" is part of " + package->Name + u". Add " +
                 module.ImportHint(package->Name) + u" at the top of the script.",
             u"Import", module, at);
  }
  Wording message = Wording::Format(u"Unknown element <", std::u16string(bare), u">.");
  std::vector<std::u16string> names;
  for (const WendrilPackage* package : module.Packages) {
    for (const auto& definition : package->Elements()) {
      // Page elements are left out of the suggestions, since CheckElement refuses those without a
      // handler in a script.
      if (definition->Info.Context != ElementContext::Page) names.push_back(definition->Info.Name);
    }
  }
  if (auto close = Spelling::Closest(bare, names)) {
    message = message + Wording::Format(u" Did you mean <", *close, u">?");
  }
  throw At(message, u"Syntax", module, at);
}

// Checks the element itself before its content: attributes given, attributes missing, placement,
// and only then the children, by recursion. An outer mistake is therefore reported before one
// nested inside it.
void Interpreter::CheckElement(Module& module, const MarkupElement& element, bool is_root) {
  // An ordinary root skips the definition lookup and may hold only statements. The root of a
  // PackageRooted module goes through the full checks below like any other element.
  if (is_root && !module.PackageRooted) {
    if (!element.Attributes.empty()) {
      const MarkupAttribute& first = element.Attributes.front();
      const auto& retired = Retired::Attributes();
      if (auto found = retired.find(first.Name); found != retired.end()) {
        throw At(found->second.Message(first.Name + u"=\"...\""), u"Retired", module,
                 first.Span.Start);
      }
      throw At(u"<wendril> has no attributes, but this one has " + first.Name + u"=\"...\".",
               u"Syntax", module, first.Span.Start);
    }
    CheckStatements(module, element);
    return;
  }
  const ElementDefinition& definition = ResolveElement(module, element);
  const ElementInfo& info = definition.Info;
  const std::u16string_view bare = ElementInfo::BareName(element.Name);
  // A page element that does have a handler passes here.
  if (info.Context == ElementContext::Page && !definition.Handler) {
    throw At(u"<" + std::u16string(bare) +
                 u"> only works in web pages served by wendril serve, not in scripts.",
             u"Syntax", module, element.Span.Start);
  }
  // Attributes.
  for (const MarkupAttribute& attribute : element.Attributes) {
    if (attribute.Problem) {
      throw At(*attribute.Problem, u"Syntax", module, attribute.Span.Start);
    }
    const AttributeInfo* known = info.GetAttribute(attribute.Name);
    if (known) {
      // An attribute written without a value passes whatever its kind, as there is no text to
      // compare.
      if (!attribute.Value) continue;
      std::u16string_view value = attribute.Value->Value();
      // A brace anywhere in the value turns off the option and true-or-false checks below, so a
      // value such as "{order}" loads without being compared.
      const bool braces = value.find(u'{') != std::u16string::npos;
      if (known->Kind == AttributeKind::Enum && !braces) {
        const std::vector<std::u16string> options = known->Options();
        const std::u16string trimmed = Trim(value);
        // A definition that lists no options accepts every value. Otherwise the trimmed value must
        // equal an option exactly, case included: " asc " matches "asc" but "Asc" doesn't.
        bool found = options.empty();
        for (const std::u16string& option : options) found = found || option == trimmed;
        if (!found) {
          throw At(attribute.Name + u"=\"" + std::u16string(value) + u"\" isn't one of: " +
                       Joined(options) + u".",
                   u"Syntax", module, ValueOffset(attribute));
        }
      }
      if (known->Kind == AttributeKind::Bool && !braces && !FlagText::Read(value)) {
        throw At(attribute.Name + u"=\"" + std::u16string(value) + u"\" should be true or false.",
                 u"Syntax", module, ValueOffset(attribute));
      }
      continue;
    }
    // Must come before the test for elements that accept other attributes, or an old name on such
    // an element would pass as just another attribute.
    if (auto renamed = Retired::RenamedAttribute(&info, attribute.Name)) {
      throw At(renamed->Message(module.ElementHint(bare) + u": '" + attribute.Name + u"'"),
               u"Retired", module, attribute.Span.Start);
    }
    if (info.AcceptsOtherAttributes) continue;
    // Markup elements take any attribute whose name starts with "on-", such as "on-click". A
    // shorter name such as "on" is compared as it is and doesn't match.
    if (info.Content == ContentKind::Markup && attribute.Name.compare(0, 3, u"on-") == 0) continue;
    // Reached only for names nothing above has accepted, so an element open to other attributes
    // may carry a name that is in the retired list.
    const auto& retired = Retired::Attributes();
    if (auto found = retired.find(attribute.Name); found != retired.end()) {
      throw At(found->second.Message(attribute.Name + u"=\"...\""), u"Retired", module,
               attribute.Span.Start);
    }
    Wording message;
    const std::u16string element_name(bare);
    if (info.Attributes.empty()) {
      message = Wording::Format(u"<", element_name, u"> has no attribute '", attribute.Name,
                                u"'. <", element_name, u"> has no attributes.");
    } else {
      std::vector<std::u16string> names;
      for (const AttributeInfo& a : info.Attributes) names.push_back(a.Name);
      message = Wording::Format(u"<", element_name, u"> has no attribute '", attribute.Name, u"'.");
      if (auto close = Spelling::Closest(attribute.Name, names)) {
        message = message + Wording::Format(u" Did you mean ", *close, u"?");
      }
      message = message + Wording::Format(u" Its attributes are: ", Joined(names), u".");
    }
    throw At(message, u"Syntax", module, attribute.Span.Start);
  }
  for (const AttributeInfo& attribute : info.Attributes) {
    if (!attribute.Required || element.GetAttribute(attribute.Name)) continue;
    // For an attribute marked FromContent, the element's content can stand in for it; blank text
    // alone doesn't.
    if (attribute.FromContent && HasContent(element)) continue;
    Wording message = Wording::Format(u"<", std::u16string(bare), u"> needs a ", attribute.Name,
                                      u" attribute: ", attribute.Description);
    if (info.Example) {
      std::u16string example = *info.Example;
      // Keeps the first line of the example. With no line break, find gives npos and substr keeps
      // the whole text.
      example = example.substr(0, example.find(u'\n'));
      message = message + Wording::Format(u" For example: ") + Wording::Snippet(example);
    }
    throw At(message, u"Syntax", module, element.Span.Start);
  }
  // Placement.
  if (info.Parents && !info.Parents->empty()) {
    const std::vector<std::u16string>& parents = *info.Parents;
    auto named = [&](const MarkupElement* e) {
      const std::u16string_view name = ElementInfo::BareName(e->Name);
      for (const std::u16string& p : parents) {
        if (p == name) return true;
      }
      return false;
    };
    bool placed = false;
    // A catch belongs to the element directly around it, so only the parent counts. Other elements
    // may stand at any depth below one of their listed parents.
    if (bare == u"catch") {
      placed = element.Parent && named(element.Parent);
    } else {
      // When "fn" is among the parents, any enclosing element whose definition counts as a
      // function will do as well, even if the list doesn't name it.
      bool fn_like = false;
      for (const std::u16string& p : parents) fn_like = fn_like || p == u"fn";
      for (const MarkupElement* up = element.Parent; up && !placed; up = up->Parent) {
        if (named(up)) placed = true;
        // A return is also allowed at any depth inside a catch that stands directly in a type or
        // model, though neither of those need be in its list of parents.
        if (bare == u"return" && ElementInfo::BareName(up->Name) == u"catch" && up->Parent) {
          const std::u16string_view grand = ElementInfo::BareName(up->Parent->Name);
          if (grand == u"type" || grand == u"model") placed = true;
        }
        if (fn_like) {
          if (const ElementDefinition* d = module.FindElement(ElementInfo::BareName(up->Name))) {
            if (d->Info.CountsAsFunction) placed = true;
          }
        }
      }
    }
    if (!placed) {
      throw At(ContentRules::MustBeInside(bare, parents), u"Syntax", module, element.Span.Start);
    }
  }
  // Opaque content is left unread here; the element's attributes and placement have been checked
  // by now.
  if (definition.OpaqueContent) return;
  switch (info.Content) {
    case ContentKind::Statements:
      CheckStatements(module, element);
      break;
    case ContentKind::Markup:
      for (const auto& child : element.Children) {
        const MarkupElement* e = AsElement(child.get());
        // Only children the module knows are checked. Other tags are taken as plain markup and
        // left alone with all they hold, so an unknown name here is no error, unlike among
        // statements.
        if (e && module.FindElement(ElementInfo::BareName(e->Name)))
          CheckElement(module, *e, false);
      }
      break;
    case ContentKind::Empty:
      if (HasContent(element)) {
        // By default the error points at the start of the content. In code form it moves to the
        // opening brace after the element's head, when one is found.
        std::int32_t at = element.ContentSpan.Start;
        if (module.IsCode && element.HeadEnd >= 0) {
          if (auto brace = ContentRules::OpeningBrace(module.Source->Text(), element.HeadEnd)) {
            at = *brace;
          }
        }
        throw At(ContentRules::NoContent(bare), u"Syntax", module, at);
      }
      break;
    case ContentKind::Template:
    case ContentKind::Expression:
    case ContentKind::AssignmentStatements:
      for (const auto& child : element.Children) {
        // These kinds are read as text, so the first child element is an error, whatever its name.
        if (const MarkupElement* e = AsElement(child.get())) {
          throw At(Wording::Format(u"<", std::u16string(bare), u"> can only hold text, not <",
                                   e->Name, u">."),
                   u"Syntax", module, e->Span.Start);
        }
      }
      break;
  }
}

// Works with CheckElement by mutual recursion: each child element goes back there as a non-root,
// and any text between elements that isn't blank is an error.
void Interpreter::CheckStatements(Module& module, const MarkupElement& element) {
  for (const auto& child : element.Children) {
    if (const MarkupElement* e = AsElement(child.get())) {
      CheckElement(module, *e, false);
      continue;
    }
    const MarkupText* text = AsText(child.get());
    if (!text || text->IsWhitespace()) continue;
    std::u16string shown = Trim(text->Text.Value());
    // Long text is cut for the message: 40 UTF-16 units are shown whole, while 41 or more become
    // the first 40 and an ellipsis.
    if (shown.size() > 40) shown = shown.substr(0, 40) + u"…";
    // The root is recognized by its address, not its name, and the message calls it "wendril".
    const std::u16string_view name = &element == module.Root ? std::u16string_view(u"wendril")
                                                             : ElementInfo::BareName(element.Name);
    throw At(Wording::Format(u"Text can't go directly inside <", std::u16string(name), u">: '",
                             shown, u"'. To print it, put it in <echo>."),
             u"Syntax", module, text->Text.ToSource(0));
  }
}

}  // namespace Wendril::Core
