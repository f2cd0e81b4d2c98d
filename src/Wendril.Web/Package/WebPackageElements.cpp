// The page elements of the web package: their descriptions, attributes and examples. The page
// renderer runs them; as statements of a script they only explain where they work.
#include "Wendril.Core/Runtime/Interpreter/ElementRun.h"
#include "Wendril.Syntax/Metadata/AttributeInfo.h"
#include "Wendril.Syntax/Metadata/ElementInfo.h"
#include "Wendril.Web/Package/WebPackage.h"

namespace Wendril::Web {
namespace {

using Syntax::AttributeInfo;
using Syntax::AttributeKind;
using Syntax::ContentKind;
using Syntax::ElementInfo;

// Serves as the run function of every element registered below. It throws on each call, so the
// result type is there only to fit what builder.Element takes. The name comes from run.Element,
// which lets one function answer for all of them.
Core::ElementResult NotInScripts(Core::ElementRun& run) {
  throw run.Fail(
      u"<" + std::u16string(run.Element.Name) + u"> only works in pages served by wendril serve.",
      u"Context");
}

// What differs from one page element to the next; Page fills in the rest. RegisterElements builds
// it with positional braces, so the order of the fields matters: InsideLive and OtherAttributes
// are neighbouring bools, and swapping two values would still compile.
struct Element {
  std::u16string Name;
  ContentKind Content;
  // True makes live the one listed parent; false leaves Parents at its default.
  bool InsideLive;
  // Becomes AcceptsOtherAttributes, for elements whose callers pass names that the attribute list
  // can't know in advance.
  bool OtherAttributes;
  std::u16string Description;
  std::vector<AttributeInfo> Attributes;
  std::u16string Example;
};

// Takes the element by value so that its strings and attribute list can be moved on into the
// ElementInfo instead of copied.
void Page(Core::PackageBuilder& builder, Element element) {
  ElementInfo info;
  info.Name = std::move(element.Name);
  info.Description = std::move(element.Description);
  info.Attributes = std::move(element.Attributes);
  info.Example = std::move(element.Example);
  info.Content = element.Content;
  info.Context = Syntax::ElementContext::Page;
  // Placeholder and state get the single parent live here; the other six elements skip this.
  if (element.InsideLive) info.Parents = std::vector<std::u16string>{u"live"};
  info.AcceptsOtherAttributes = element.OtherAttributes;
  // The description is moved away by this call, so any further field has to be set above it.
  builder.Element(std::move(info), &NotInScripts);
}

}  // namespace

// The calls are independent, one element each. In every brace list the first flag is the live
// parent and the second the open attributes.
void WebPackage::RegisterElements(Core::PackageBuilder& builder) {
  using K = AttributeKind;
  // Sets neither flag: live names no parent of its own, though it is the parent that placeholder
  // and state ask for.
  Page(builder,
       {u"live",
        ContentKind::Markup,
        false,
        false,
        u"A reactive block: its on-* handlers run on the server and only this block is redrawn. "
        u"No page JavaScript needed.",
        {AttributeInfo(u"id", K::String,
                       u"A name for the block, unique on the page. Omit it to assign one in "
                       u"render order."),
         AttributeInfo(u"lazy", K::Bool, u"Load the block when it enters the viewport."),
         AttributeInfo(u"defer", K::Bool, u"Load the block after the initial document is ready.")},
        u"<live>\n  <state name=\"count\" value=\"0\" />\n  <p>{ $count }</p>\n  <button "
        u"on-click=\"$count += 1\">Add one</button>\n</live>"});
  // The empty attribute list together with a false second flag leaves this element no attributes
  // at all.
  Page(builder,
       {u"placeholder",
        ContentKind::Markup,
        true,
        false,
        u"What a lazy or deferred live component shows before it loads.",
        {},
        u"<live id=\"report\" lazy>\n  <placeholder><p>Loading the report…</p></placeholder>\n"
        u"  <include path=\"_partials/report.html\" />\n</live>"});
  // The value is an expression, so a number is written bare while text needs quotes of its own
  // inside the attribute's. The name is a DeclareVariable and is given without the dollar sign
  // that later uses carry.
  Page(
      builder,
      {u"state",
       ContentKind::Empty,
       true,
       false,
       u"A variable of a <live> block that keeps its value between events.",
       {AttributeInfo(u"name", K::DeclareVariable, u"The variable to declare.", true),
        AttributeInfo(u"value", K::Expression, u"Its starting value.", true),
        AttributeInfo(u"session", K::String,
                      u"A session key used to keep this state across page visits."),
        AttributeInfo(u"locked", K::Bool, u"Only actions on the server can change this state."),
        AttributeInfo(u"query", K::String, u"A URL query parameter synchronized with this state.")},
       u"<live id=\"search\"><state name=\"query\" value=\"''\" /><input @bind($query)></live>"});
  // The second flag admits names such as title and body in the example. They have no AttributeInfo
  // because they belong to the included file.
  Page(builder,
       {u"include",
        ContentKind::Empty,
        false,
        true,
        u"Renders another page file here. Other attributes become its variables.",
        {AttributeInfo(u"path", K::Path, u"The file to include, relative to this page.", true)},
        u"<include path=\"_partials/card.html\" title=\"Welcome\" body=\"Thanks for "
        u"signing up.\" />"});
  // Has open attributes like include, but Markup content, since what it wraps stands between its
  // tags.
  Page(builder, {u"layout",
                 ContentKind::Markup,
                 false,
                 true,
                 u"Wraps the page in a layout file. Extra attributes become variables in the "
                 u"layout (`$title`).",
                 {AttributeInfo(u"path", K::Path, u"The layout file, such as _layout.html.", true)},
                 u"<layout path=\"_layouts/main.html\" title=\"About us\">\n  <h1>About us</h1>\n"
                 u"  <p>We make small, sturdy tools.</p>\n</layout>"});
  // The receiving side of include and layout: it declares a value that they pass as an open
  // attribute.
  Page(builder,
       {u"prop",
        ContentKind::Empty,
        false,
        false,
        u"Declares a value a layout or component receives from its caller.",
        {AttributeInfo(u"name", K::String,
                       u"The input name, available as a variable in the template.", true),
         AttributeInfo(u"required", K::Bool, u"Require the caller to supply a non-null value.")},
        u"<prop name=\"title\" required />"});
  // Status and json are expressions, so json can take a variable such as $people, while redirect
  // is template text and an address like /thanks needs no inner quotes.
  Page(builder,
       {u"respond",
        ContentKind::Template,
        false,
        false,
        u"Ends the request with this response. header-<name>=\"...\" attributes send headers, "
        u"such as header-set-cookie.",
        {AttributeInfo(u"status", K::Expression, u"The HTTP status code."),
         AttributeInfo(u"json", K::Expression, u"Send this value as JSON."),
         AttributeInfo(u"redirect", K::TemplateText,
                       u"Send the visitor to this address instead. The status is 302 unless "
                       u"status says otherwise."),
         AttributeInfo(u"type", K::String, u"The Content-Type.")},
        u"<respond status=\"404\">Not found</respond>\n<respond json=\"$people\" />\n"
        u"<respond redirect=\"/thanks\" />"});
  // The body is Template content, not Markup as in live or layout, because it is Markdown source
  // with values in it.
  Page(builder, {u"markdown",
                 ContentKind::Template,
                 false,
                 false,
                 u"Renders its Markdown text (with `{ }` values, escaped) to HTML.",
                 {},
                 u"<markdown>\n# Hello, {$name}\n\nYou have **{$count}** new messages.\n"
                 u"</markdown>"});
}

}  // namespace Wendril::Web
