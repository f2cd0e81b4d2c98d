/*
 * Registers the script-facing surface of the web package: the fields of `$request`, the visit
 * command with its page_visit type, and the live actions. A script's visit call reaches Visit,
 * which reads the arguments and lets PageVisit open the page. Later method calls and field reads
 * on the result come back through VisitMethod and VisitField, which find the PageVisit behind the
 * receiver and pass the member's name on to it. The handlers here keep no state of their own, so
 * what a visit remembers between calls lives in that object.
 */
#include "Wendril.Web/Package/WebPackage.h"

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Web/Package/PageVisit.h"
#include "Wendril.Web/Pages/RequestFields.h"

namespace Wendril::Web {
namespace {

using Core::CallContext;
using Core::Value;

// A missing path becomes empty text and goes to PageVisit::Open as it is, without a check here.
Value Visit(CallContext& call) {
  std::u16string path = call.Positional.empty() ? u"" : Core::Values::ToStr(call.Positional[0]);
  Value options;
  // Options that aren't a map are ignored without an error, leaving the default Value. The
  // argument is unwrapped both for the test and for the copy, so Open gets the bare map.
  if (const Value* given = call.Argument(1, u"options");
      given && Core::Values::Unwrap(*given).IsMap()) {
    options = Core::Values::Unwrap(*given);
  }
  // The optional keeps "no bearer" apart from an empty one: omitted or null leaves it unset, while
  // bearer: '' passes an empty string.
  std::optional<std::u16string> bearer;
  if (const Value* given = call.Argument(2, u"bearer"); given && !given->IsNull()) {
    bearer = Core::Values::ToStr(*given);
  }
  return PageVisit::Open(call, path, options, bearer);
}

// Serves every page_visit method, with call.Name choosing the action inside TryCallMethod. A
// receiver that isn't a visit and a name TryCallMethod turns down both end in the same Type error.
Value VisitMethod(const Value& receiver, CallContext& call) {
  Value result;
  if (PageVisit* visit = PageVisit::Of(receiver);
      visit && visit->TryCallMethod(call, call.Name, result)) {
    return result;
  }
  throw Core::WendrilException(u"->" + std::u16string(call.Name) + u"() doesn't work on " +
                                   Core::Values::Describe(receiver) + u".",
                               u"Type");
}

// The field name is a template argument, so each field gets its own plain function to register and
// the call context isn't needed. A receiver that isn't a visit gives the default Value here, where
// VisitMethod would throw.
template <const char16_t* Name>
Value VisitField(const Value& receiver, CallContext&) {
  Value result;
  if (PageVisit* visit = PageVisit::Of(receiver)) visit->TryGetMember(Name, result);
  return result;
}

// A string literal can't be a template argument for a pointer parameter, so the names need to be
// arrays with static storage.
constexpr char16_t kHtml[] = u"html";
constexpr char16_t kText[] = u"text";
constexpr char16_t kPath[] = u"path";
constexpr char16_t kStatus[] = u"status";

// A request map's entry, read as a field.
Value ReadRequestField(const Value& receiver, CallContext& call) {
  Value result;
  const Value& map = Core::Values::Unwrap(receiver);
  // One reader serves all request fields, since call.Name says which key to look up. A receiver
  // that isn't a map yields the default Value instead of an error.
  if (map.IsMap()) map.As<Core::MapObject>()->TryGet(call.Name, result);
  return result;
}

// Outside a page there is no request; a page declares `$request` in its own scope.
Value NoRequest(Core::Interpreter&, Core::Module&) { return Value(); }

}  // namespace

WebPackage::WebPackage()
    : WendrilPackage(u"Wendril.Web",
                     u"Web pages run by wendril serve: layouts, components and live blocks.") {}

void WebPackage::Register(Core::PackageBuilder& builder) {
  RegisterElements(builder);
  // The fields come from the RequestFields table, so a new entry there is registered without a
  // change here.
  for (const RequestField& field : RequestFields::All()) {
    builder.Field(u"request", std::u16string(field.Name), &ReadRequestField, field.Type,
                  field.Description);
  }
  RegisterVisits(builder);
  RegisterLiveActions(builder);
  builder.Variable(u"request", &NoRequest);
}

void WebPackage::RegisterVisits(Core::PackageBuilder& builder) {
  using Options = Core::PackageBuilder::CommandOptions;
  // Visit reads path, options and bearer at positions 0, 1 and 2, so this order must stay in step
  // with it. The result type has to be the same page_visit name that the methods and fields below
  // are registered under.
  builder.CommandWith(
      u"visit", &Visit, u"path: string, options?: map, bearer?: string",
      Options{{},
              u"For tests: renders a page of this project as a browser gets it, the way serve "
              u"answers it: the routes first (a view route or a controller, with their "
              u"middleware), then the file pages under serve.root. options takes headers as "
              u"@api() does, such as { headers: { cookie: 'guest=1' } }, and @acting_as() signs "
              u"the visit in. Use ->click('Add'), ->fill('draft', 'Milk'), .text, .html and "
              u"->classes('Milk') on the page it gives.",
              u"page_visit"});
  struct Method {
    const char16_t* Name;
    const char16_t* Parameters;
    const char16_t* Result;
    const char16_t* Help;
  };
  // A new method needs a row here and support in PageVisit::TryCallMethod; with the row alone it
  // registers but throws when called.
  const Method methods[] = {
      {u"click", u"text: string", u"page_visit",
       u"Runs the live on-click handler of the element with this text (or aria-label or title) "
       u"and redraws its block. Returns the page, so clicks chain."},
      {u"change", u"text: string", u"page_visit",
       u"Runs the on-change handler of the input with this label (the text of the <label> around "
       u"it), such as a checkbox, and redraws its block."},
      {u"press", u"key, in?: string", u"page_visit",
       u"Presses a key on the element with on-keydown (the one with this text, label or "
       u"placeholder, when given in:): press('enter'), press(['ctrl', 's'])."},
      {u"submit", u"text?: string", u"page_visit",
       u"Runs the on-submit handler of the form (the one with this text, when given) and redraws "
       u"its block."},
      {u"fill", u"field: string, value", u"page_visit",
       u"Types a value into the input bound to this field (bind=\"$draft\"), sent with the next "
       u"click or submit."},
      {u"classes", u"text: string", u"list",
       u"The classes of the first element whose own text is this: classes('Buy milk')."},
  };
  // The builder takes the help text before the result type, the reverse of the struct's order.
  // Both are strings, so the compiler wouldn't notice a swap.
  for (const Method& method : methods) {
    builder.Method(u"page_visit", method.Name, &VisitMethod, method.Parameters, method.Help,
                   method.Result);
  }
  // Each field names its constant twice, once for registration and once for the reader. They must
  // agree: kText paired with VisitField<kHtml> would make .text return the HTML.
  builder.Field(u"page_visit", kHtml, &VisitField<kHtml>, u"string",
                u"The page's HTML as it is now, after any clicks.");
  builder.Field(u"page_visit", kText, &VisitField<kText>, u"string",
                u"The words on the page as it is now, without tags and with runs of spaces made "
                u"one.");
  builder.Field(u"page_visit", kPath, &VisitField<kPath>, u"string", u"The address visited.");
  builder.Field(u"page_visit", kStatus, &VisitField<kStatus>, u"number",
                u"The HTTP status of the last render.");
  builder.Examples({
      {u"@visit",
       u"$page = @visit('/tasks')->fill('draft', 'Buy milk')->click('Add')\n@echo($page.text)"},
      {u"page_visit->click",
       u"$page = @visit('/counter')->click('Add one')->click('Add one')\n"
       u"@assert($page.text->contains('2'))"},
      {u"page_visit->change",
       u"$page = @visit('/settings')->change('Email me updates')\n"
       u"@assert($page.text->contains('Saved'))"},
      {u"page_visit->press",
       u"$page = @visit('/tasks')->fill('draft', 'Call the bank')\n"
       u"$page->press('enter', in: 'New task')"},
      {u"page_visit->submit",
       u"$page = @visit('/signup')->fill('email', 'ada@example.com')->submit('Sign up')\n"
       u"@assert($page.text->contains('Check your email'))"},
      {u"page_visit->fill",
       u"$page = @visit('/tasks')->fill('draft', 'Buy milk')->click('Add')\n"
       u"@assert($page.text->contains('Buy milk'))"},
      {u"page_visit->classes",
       u"$page = @visit('/tasks')->click('Buy milk')\n"
       u"@assert($page->classes('Buy milk')->contains('done'))"},
  });
}

}  // namespace Wendril::Web
