// The package's route declarations and the resolving of controller and
// middleware references while they run.
#include "Wendril.Http/HttpPackage.h"

#include <set>

#include "Wendril.Core/Runtime/Interpreter/ElementRun.h"
#include "Wendril.Core/Runtime/Interpreter/Functions.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Interpreter/Names.h"
#include "Wendril.Core/Runtime/Interpreter/Plans.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Shapes/RecordType.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Http/BuiltInMiddleware.h"
#include "Wendril.Http/HttpApp.h"
#include "Wendril.Http/HttpCaching.h"
#include "Wendril.Http/LocalApi.h"
#include "Wendril.Http/ModelFormBinding.h"
#include "Wendril.Http/RequestContext.h"
#include "Wendril.Syntax/Metadata/AttributeInfo.h"
#include "Wendril.Syntax/Metadata/ElementInfo.h"
#include "Wendril.Syntax/Metadata/Signature.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Http {
namespace {

using Core::ElementResult;
using Core::ElementRun;
using Core::Value;
using Core::WendrilException;
using Syntax::AttributeInfo;
using Syntax::AttributeKind;
using Syntax::ContentKind;
using Syntax::ElementInfo;
using Syntax::ElementRole;

// Returns a new string, so the result doesn't depend on the caller's buffer. Blank, tab, line feed
// and carriage return count as space here; other Unicode spaces stay in the text.
std::u16string Trim(std::u16string_view text) {
  while (!text.empty() && (text.front() == u' ' || text.front() == u'\t' || text.front() == u'\n' ||
                           text.front() == u'\r')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t' || text.back() == u'\n' ||
                           text.back() == u'\r')) {
    text.remove_suffix(1);
  }
  return std::u16string(text);
}

// Lets a reference be written with or without its marker: " @users.index " and "users.index" both
// give "users.index". Text made of nothing but @ signs comes back empty, and AddRoute relies on
// that to treat such a `to` as absent.
std::u16string StripAt(std::u16string_view text) {
  std::u16string trimmed = Trim(text);
  std::size_t at = 0;
  while (at < trimmed.size() && trimmed[at] == u'@') ++at;
  return trimmed.substr(at);
}

}  // namespace

// Fills in where the route came from before handing it to the table. The route keeps the addresses
// of the element and the module, so both have to outlive the route.
void HttpPackage::AddDeclaredRoute(ElementRun& run, RequestContext& context,
                                   std::shared_ptr<Route> route) {
  route->Element = &run.Element;
  route->Module = &run.From;
  route->Scope = Core::ScopeRef(&run.In);
  route->Api = context.Api();
  route->File = run.From.Path.value_or(u"");
  route->Line = run.From.PositionOf(run.Element.Offset).first;
  try {
    context.Routes.Add(std::move(route));
  } catch (WendrilException& error) {
    // The exception is caught by reference, so the bare throw passes on the same object with its
    // position set to the name attribute.
    run.LocateAt(error, run.Attribute(u"name"));
    throw;
  }
}

// Splits on commas and blanks, and runs of separators give no empty names: "[get, post]" becomes
// get and post, and "[]" gives an empty list. Quotes are dropped wherever they stand and don't
// hold words together, so 'a b' is two names.
std::vector<std::u16string> HttpPackage::NameList(std::u16string_view text) {
  std::u16string list = Trim(text);
  // Brackets are removed as a pair. The size test comes first because front() and back() may not
  // be called on an empty string.
  if (list.size() >= 2 && list.front() == u'[' && list.back() == u']') {
    list = list.substr(1, list.size() - 2);
  }
  std::vector<std::u16string> names;
  std::u16string current;
  for (char16_t c : list) {
    if (c == u',' || c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
      if (!current.empty()) names.push_back(std::move(current));
      // A moved-from string has unspecified contents, so it has to be cleared before the next name
      // is collected.
      current.clear();
    } else if (c != u'\'' && c != u'"') {
      current += c;
    }
  }
  if (!current.empty()) names.push_back(std::move(current));
  return names;
}

namespace {

// A user function callable as fn(request, next).
bool TakesTwo(const Value& function) {
  // Only user functions carry the parameter list examined here. Other functions, such as the
  // native ones ResolveFunction wraps around package commands, are accepted without a look at
  // their parameters.
  auto* user = function.Object() ? dynamic_cast<Core::UserFunction*>(function.Object()) : nullptr;
  if (!user) return true;
  std::size_t required = 0, positional = 0;
  bool rest = false;
  for (const auto& parameter : user->Shape->Parameters) {
    if (parameter.Rest) {
      rest = true;
      continue;
    }
    ++positional;
    if (!parameter.Default && !parameter.Optional) ++required;
  }
  // Two arguments must be enough and both must have a place to go. fn(request, next, extra = 1)
  // passes with two required of three positional; fn(request) fails with one positional; fn(a, b,
  // c) fails with three required; a lone rest parameter passes.
  return required <= 2 && (positional >= 2 || rest);
}

// Appends to `out` in written order, replacing a group by its members at the place where it is
// named. `expanding` holds the groups open on the current path, not those seen so far, so a group
// may appear twice side by side but not inside itself.
void ExpandMiddleware(ElementRun& run, std::u16string_view text, std::u16string_view attribute,
                      std::set<std::u16string>& expanding, std::vector<MiddlewareRef>& out) {
  RequestContext& context = RequestContext::Of(run);
  for (const std::u16string& entry : HttpPackage::NameList(text)) {
    // The first colon splits name from argument: "throttle:30" gives throttle and "30", and
    // "cache_control:private;60" gives "private;60". With a leading colon the whole entry is the
    // name and there is no argument. "throttle:" has an empty argument, which differs from having
    // none.
    std::size_t colon = entry.find(u':');
    std::u16string name =
        colon == std::u16string::npos || colon == 0 ? entry : Trim(entry.substr(0, colon));
    std::optional<std::u16string> argument;
    if (colon != std::u16string::npos && colon > 0) argument = Trim(entry.substr(colon + 1));
    // Groups are looked up first, so a group wins over a function or a built-in of the same name.
    if (const auto* group = context.App.Settings().Groups.Find(name)) {
      if (expanding.count(name)) {
        throw run.FailAt(run.Attribute(attribute),
                         u"The middleware group " + name + u" lists itself through http.groups.",
                         u"Http");
      }
      expanding.insert(name);
      std::u16string joined;
      // The items go back through NameList in the nested call, so one item may itself hold several
      // names, and groups may name further groups.
      for (const auto& item : *group) joined += (joined.empty() ? u"" : u",") + item;
      ExpandMiddleware(run, joined, attribute, expanding, out);
      // Closing the group again lets a later entry of the same list use it.
      expanding.erase(name);
      continue;
    }
    Value own;
    bool function_here = run.In.TryGet(Core::Names::Intern(name), own) && own.IsFunction();
    // A function visible in the scope replaces a built-in of the same name. Names that aren't
    // built in are resolved now, so a misspelt one fails while the routes are declared. A built-in
    // is stored with a null function, the mark by which AddCsrf tells the built-in csrf from a
    // user's own.
    if (!BuiltInMiddleware::IsBuiltIn(name) || function_here) {
      out.push_back({name, argument, HttpPackage::ResolveFunction(run, name, attribute, true)});
    } else {
      out.push_back({name, argument, Value()});
    }
  }
}

// One frame around a block's children, popped on the way out.
ElementResult RunFramed(ElementRun& run, bool routes) {
  RequestContext& context = RequestContext::Of(run);
  // Taken before the file frame is pushed, so that going back to this depth removes both frames
  // this call may add.
  std::size_t depth = context.Frames.size();
  // The outermost Routes element puts an extra frame under its own, holding the file's prefix and
  // API setting and the project-wide middleware. A nested Routes finds the stack filled and adds
  // just its own frame, so the file's prefix isn't applied twice.
  if (routes && context.Frames.empty()) {
    RequestContext::Frame file;
    if (context.File) {
      file.Prefix = context.File->Prefix;
      file.Api = context.File->Api;
    }
    std::u16string project;
    for (const auto& item : context.App.Settings().Middleware) {
      project += (project.empty() ? u"" : u",") + item;
    }
    // Pending holds the list as text. Nothing in it is resolved at this point.
    file.Pending = project;
    context.Frames.push_back(std::move(file));
  }
  try {
    RequestContext::Frame frame;
    frame.Prefix = run.Text(u"prefix").value_or(u"");
    frame.NamePrefix = Trim(run.Text(u"name").value_or(u""));
    // Set only when the attribute is written, so that leaving it out stays distinct from
    // api="false". A Group doesn't read the attribute at all.
    if (routes && run.Attribute(u"api")) frame.Api = run.Flag(u"api", false);
    frame.Pending = run.Text(u"middleware").value_or(u"");
    context.Frames.push_back(std::move(frame));
    // The children find their prefix, name prefix and middleware through context.Frames, so the
    // frame has to be in place before they run.
    run.RunChildren();
  } catch (...) {
    // The context lives on after an error, so the stack is cut back here too; otherwise later
    // routes would pick up this block's prefix and middleware.
    context.Frames.resize(depth);
    throw;
  }
  context.Frames.resize(depth);
  return {};
}

ElementResult RunRoutes(ElementRun& run) { return RunFramed(run, true); }
ElementResult RunGroup(ElementRun& run) { return RunFramed(run, false); }

ElementResult RunMiddleware(ElementRun& run) {
  RequestContext& context = RequestContext::Of(run);
  if (context.Frames.empty()) throw run.Fail(u"Routes must be inside <Wendril.Routes>.", u"Http");
  // The whole list is resolved before the frame is touched, so a bad name leaves the frame as it
  // was.
  auto list = HttpPackage::ResolveMiddleware(run, run.Text(u"use").value_or(u""), u"use");
  auto& own = context.Frames.back().Middleware;
  // Added to the innermost frame while the children run in order. Routes declared earlier have
  // already taken their list in AddRoute, so the change reaches the later ones and ends with the
  // enclosing block.
  own.insert(own.end(), list.begin(), list.end());
  return {};
}

// Decides whether the element answers with its own statements. Text made only of blanks and line
// breaks isn't a body, so an element closed on a new line can still use to, view or redirect.
bool HasBody(const ElementRun& run) {
  if (!run.Element.Children.empty()) return true;
  return run.Element.Content && !Trim(*run.Element.Content).empty();
}

// The shared path of the route elements: check that there is exactly one answer, build the
// pattern, collect middleware, resolve the controller and add the route last. An error on the way
// therefore leaves the table without a half-built route. An empty `methods` is what RunAny passes
// for a route open to any method.
void AddRoute(ElementRun& run, std::vector<std::u16string> methods) {
  RequestContext& context = RequestContext::Of(run);
  if (context.Frames.empty()) throw run.Fail(u"Routes must be inside <Wendril.Routes>.", u"Http");
  std::u16string element(run.Element.Name);
  std::optional<std::u16string> to, view, redirect;
  // Blank attributes count as absent, so to="@" or view=" " neither satisfies the need for an
  // answer nor clashes with another one.
  if (auto text = run.Text(u"to"); text && !StripAt(*text).empty()) to = StripAt(*text);
  if (auto text = run.Text(u"view"); text && !Trim(*text).empty()) view = Trim(*text);
  if (auto text = run.Text(u"redirect"); text && !Trim(*text).empty()) redirect = Trim(*text);
  bool body = HasBody(run);
  // to="users.index" together with statements inside counts 2 and is refused; an element with only
  // a path counts 0 and is refused as well.
  int answers = (to ? 1 : 0) + (view ? 1 : 0) + (redirect ? 1 : 0) + (body ? 1 : 0);
  if (answers == 0) {
    throw run.Fail(u"<" + element +
                       u"> needs something to answer with: to=\"controller.action\", "
                       u"view=\"page.html\", redirect=\"/somewhere\", or statements inside it.",
                   u"Http");
  }
  if (answers > 1) {
    throw run.Fail(u"<" + element +
                       u"> has more than one answer. Use only one of to, view, redirect or "
                       u"statements inside it.",
                   u"Http");
  }
  auto route = std::make_shared<Route>();
  route->Methods = std::move(methods);
  try {
    // The prefix of the enclosing frames is joined on before parsing, so the pattern covers the
    // full path. A missing path stands for "/". Errors from the `where` rules are caught here as
    // well and are placed at the path attribute.
    route->Pattern = std::make_shared<const RoutePattern>(
        RoutePattern::Join(context.Prefix(), run.Text(u"path").value_or(u"/")), run.Text(u"where"));
  } catch (WendrilException& error) {
    run.LocateAt(error, run.Attribute(u"path"));
    throw;
  }
  // The list is built in a fixed order: inherited middleware, the automatic csrf entry, the
  // route's own list, then cache_control and etag.
  route->Middleware = context.Middleware(run);
  HttpPackage::AddCsrf(run, context, route->Middleware);
  auto own =
      HttpPackage::ResolveMiddleware(run, run.Text(u"middleware").value_or(u""), u"middleware");
  route->Middleware.insert(route->Middleware.end(), own.begin(), own.end());
  if (auto cache = run.Text(u"cache"); cache && !Trim(*cache).empty()) {
    std::u16string normal;
    try {
      // The value is turned into its header form while declaring, so a bad one is reported at the
      // cache attribute rather than during a request.
      normal = HttpCaching::CacheControl(*cache);
    } catch (WendrilException& error) {
      run.LocateAt(error, run.Attribute(u"cache"));
      throw;
    }
    route->Middleware.push_back({u"cache_control", normal, Value()});
  }
  if (run.Flag(u"etag", false)) route->Middleware.push_back({u"etag", std::nullopt, Value()});
  // An ability is checked against the model a controller takes, so `can` is refused on a route
  // that answers with a view, a redirect or statements.
  if (auto can = run.Text(u"can"); can && !Trim(*can).empty() && !to) {
    throw run.FailAt(run.Attribute(u"can"),
                     u"can: " + Trim(*can) +
                         u" needs a controller that takes the model, such as to: @posts.update "
                         u"with fn update(post: Post). In a view, use @inject(can: " +
                         Trim(*can) + u") or @authorize().",
                     u"Http");
  }
  if (auto key = run.Text(u"label_key"); key && !Trim(*key).empty()) route->LabelKey = Trim(*key);
  if (const Core::AttributePlan* data = run.Attribute(u"data")) {
    // Evaluated once, while the route is declared; the resulting value is stored on the route.
    route->Data = run.Eval(u"data");
    // A model's record or a plain map is no declared record.
    const auto* record = dynamic_cast<const Core::Record*>(route->Data.Object());
    // The cast rejects values that aren't records, null included, and the type name then sorts out
    // records that weren't declared as a type.
    if (!record || record->Type().TypeName() != u"type") {
      throw run.FailAt(data, AttributeInfo::RecordRequired(u"data"), u"Type");
    }
  }
  if (auto name = run.Text(u"name"); name && !Trim(*name).empty()) {
    // The prefixes of the enclosing blocks come first and no separator is added: with name prefix
    // "admin." and name "users" the route is called "admin.users". A blank name leaves the route
    // unnamed, without applying the prefix.
    route->Name = context.NamePrefix() + Trim(*name);
  }
  if (to) {
    // Passing false skips the two-parameter check, since a controller may take other parameters
    // than a middleware does.
    route->Controller = HttpPackage::ResolveFunction(run, *to, u"to", false);
    route->ControllerText = *to;
  }
  route->View = view;
  route->Redirect = redirect;
  if (run.Attribute(u"status")) {
    route->Status = Core::Values::ToInt(run.Eval(u"status"), u"status");
  }
  // The body is the element itself, kept by address; its statements don't run while the route is
  // being declared.
  if (body) route->Body = &run.Element;
  HttpPackage::AddDeclaredRoute(run, context, std::move(route));
}

// The method is part of the function's type, so each instance has the plain handler signature and
// can stand in the table in RegisterElements.
template <const char16_t* Method>
ElementResult RunMethodRoute(ElementRun& run) {
  AddRoute(run, {Method});
  return {};
}

// A string literal can't be a template argument, but an array with static storage can, hence these
// named constants for RunMethodRoute.
constexpr char16_t kGet[] = u"GET";
constexpr char16_t kPost[] = u"POST";
constexpr char16_t kPut[] = u"PUT";
constexpr char16_t kPatch[] = u"PATCH";
constexpr char16_t kDelete[] = u"DELETE";
constexpr char16_t kOptions[] = u"OPTIONS";

ElementResult RunAny(ElementRun& run) {
  AddRoute(run, {});
  return {};
}

// Accepts the methods in either case and stores them in capitals: "[Get, post]" gives GET and
// POST. The words are checked before AddRoute is called, so one unknown word refuses the whole
// route.
ElementResult RunRoute(ElementRun& run) {
  std::vector<std::u16string> methods;
  for (const auto& word : HttpPackage::NameList(run.Text(u"methods").value_or(u""))) {
    std::u16string upper = Syntax::TextCase::ToUpperAscii(word);
    std::u16string lower = Syntax::TextCase::ToLowerAscii(word);
    bool known = false;
    // These words are also spelled out in the type RouteAttributes gives the methods attribute and
    // in the error below; the three have to change together.
    for (std::u16string_view method :
         {u"get", u"post", u"put", u"patch", u"delete", u"options", u"head"}) {
      known = known || lower == method;
    }
    if (!known) {
      throw run.FailAt(run.Attribute(u"methods"),
                       u"'" + upper +
                           u"' isn't an HTTP method. Use get, post, put, patch, delete, options, "
                           u"head.",
                       u"Http");
    }
    methods.push_back(upper);
  }
  AddRoute(run, std::move(methods));
  return {};
}

// Builds an attribute and sets the flags that follow from its name, so declarations using the same
// name are treated alike. A new attribute whose text holds braces of its own has to be added to
// the list below.
AttributeInfo A(std::u16string name, AttributeKind kind, std::u16string description,
                bool required = false) {
  AttributeInfo info(std::move(name), kind, std::move(description), required);
  // Paths hold {name} parameters and `where` rules hold {3}: the braces are theirs, never a
  // value put in.
  for (std::u16string_view literal :
       {u"path", u"prefix", u"where", u"to", u"middleware", u"use", u"methods", u"name"}) {
    if (info.Name == literal) info.Literal = true;
  }
  // Paths are written bare in the code form: Get(path: /users, to: @users.index).
  if (info.Name == u"path" || info.Name == u"prefix") info.Type = u"slash_path";
  return info;
}

AttributeInfo RouteData() {
  AttributeInfo info =
      A(u"data", AttributeKind::Expression, u"Route metadata, a value of a declared record type.");
  // Announces in the metadata the rule that AddRoute enforces on the evaluated value.
  info.NeedsRecord = true;
  return info;
}

// The attributes shared by the route elements. AddRoute reads them by these names, so renaming one
// here means renaming it there too.
std::vector<AttributeInfo> RouteAttributes(bool with_methods) {
  std::vector<AttributeInfo> list = {
      A(u"path", AttributeKind::String, u"The path, with {name}, {name?} and {name*} parameters.",
        true),
      A(u"to", AttributeKind::String,
        u"The controller: a <fn> of the file or a function of an imported script (people.show)."),
      A(u"view", AttributeKind::String, u"Answer with this view from the views folder."),
      A(u"redirect", AttributeKind::String, u"Answer with a redirect to this address."),
      A(u"status", AttributeKind::Expression, u"The redirect's status code, 302 by default."),
      A(u"name", AttributeKind::String, u"A name for @route()."),
      A(u"label_key", AttributeKind::String, u"A translation key for the route's display label."),
      RouteData(),
      HttpPackage::Middleware(u"Middleware for this route."),
      A(u"can", AttributeKind::String,
        u"An ability the model's policy must allow before the controller runs."),
      A(u"where", AttributeKind::String, u"Rules for the parameters."),
      A(u"etag", AttributeKind::Bool,
        u"Tag GET answers with an ETag and answer If-None-Match with 304."),
      A(u"cache", AttributeKind::String,
        u"The Cache-Control header of GET answers, or a number of seconds.")};
  if (with_methods) {
    AttributeInfo methods =
        A(u"methods", AttributeKind::String, u"The HTTP methods: [get, post].", true);
    methods.Type = u"(get|post|put|patch|delete|options|head)[]";
    // Placed second, right after path. The list already holds path at this point, so begin() + 1
    // is a valid position.
    list.insert(list.begin() + 1, std::move(methods));
  }
  return list;
}

void Declare(Core::PackageBuilder& builder, std::u16string name, std::u16string description,
             std::vector<AttributeInfo> attributes, ContentKind content, ElementRole role,
             Core::ElementHandler handler, bool top) {
  ElementInfo info;
  info.Name = std::move(name);
  info.Description = std::move(description);
  info.Attributes = std::move(attributes);
  info.Content = content;
  info.Role = role;
  info.Context = Syntax::ElementContext::Script;
  // Elements that aren't top-level may stand in Routes or Group. This describes the placement;
  // AddRoute and RunMiddleware still check for an open frame when they run.
  if (!top) info.Parents = std::vector<std::u16string>{u"Routes", u"Group"};
  builder.Element(std::move(info), handler);
}

}  // namespace

HttpPackage::HttpPackage()
    : WendrilPackage(u"Wendril.Http",
                     u"Routes, controllers and middleware: <Wendril.Routes> files served by "
                     u"wendril serve.") {
  // Paths scripts ask for in-process are answered through this package's routes.
  LocalApi::Install();
}

void HttpPackage::Register(Core::PackageBuilder& builder) {
  RegisterElements(builder);
  RegisterCommands(builder);
}

// Pairs the description of an element with the handler that runs it. The handlers read attributes
// by name, so the names declared here and those passed to run.Text, run.Flag and run.Eval have to
// match.
void HttpPackage::RegisterElements(Core::PackageBuilder& builder) {
  const std::u16string middleware_help =
      u"Middleware for every route in it (built-ins such as throttle:30, or functions taking the "
      u"request and a next function).";
  Declare(builder, u"Routes",
          u"The routes of a route file: wendril serve loads routes.wd.xml (or routes.wendril) and "
          u"api.wd.xml (under /api, with JSON errors); its <import>, <fn> and <let> children run "
          u"on every request before the route is matched.",
          {A(u"prefix", AttributeKind::String, u"A path in front of every route in the file."),
           HttpPackage::Middleware(middleware_help),
           A(u"name", AttributeKind::String, u"Put in front of every route name."),
           A(u"api", AttributeKind::Bool,
             u"true answers errors and missing routes with JSON (files named api.* are API files "
             u"already).")},
          ContentKind::Statements, ElementRole::RouteGroup, &RunRoutes, true);
  // Method serves the description only, with null for Any. The method a route really gets comes
  // from the handler's template argument, so the two columns must agree.
  struct Row {
    const char16_t* Name;
    const char16_t* Method;
    Core::ElementHandler Handler;
  };
  const Row rows[] = {{u"Get", u"GET", &RunMethodRoute<kGet>},
                      {u"Post", u"POST", &RunMethodRoute<kPost>},
                      {u"Put", u"PUT", &RunMethodRoute<kPut>},
                      {u"Patch", u"PATCH", &RunMethodRoute<kPatch>},
                      {u"Delete", u"DELETE", &RunMethodRoute<kDelete>},
                      {u"Options", u"OPTIONS", &RunMethodRoute<kOptions>},
                      {u"Any", nullptr, &RunAny}};
  for (const Row& row : rows) {
    std::u16string what = row.Method ? std::u16string(row.Method) + u" requests"
                                     : u"requests of "
                                       u"any method";
    Declare(builder, row.Name,
            u"A route for " + what +
                u" to a path, answered by a controller (to), a view, a redirect, or the "
                u"statements inside it (a <return value=\"...\" />).",
            RouteAttributes(false), ContentKind::Statements, ElementRole::Route, row.Handler,
            false);
  }
  Declare(builder, u"Route", u"A route for several HTTP methods at once.", RouteAttributes(true),
          ContentKind::Statements, ElementRole::Route, &RunRoute, false);
  Declare(builder, u"Group", u"Routes that share a path prefix, middleware or a name prefix.",
          {A(u"prefix", AttributeKind::String, u"A path in front of every route inside."),
           HttpPackage::Middleware(u"Middleware for every route inside."),
           A(u"name", AttributeKind::String, u"Put in front of every route name inside.")},
          ContentKind::Statements, ElementRole::RouteGroup, &RunGroup, false);
  AttributeInfo owner =
      A(u"owner", AttributeKind::String, u"The column holding the authenticated user's ID.", true);
  // Types that refer to model fields rather than plain text: one field for the owner, a list of
  // them for the writable fields.
  owner.Type = u"model.fields";
  AttributeInfo fields = A(u"fields", AttributeKind::String,
                           u"Writable model fields, for example [title, body].", true);
  fields.Type = u"model.fields[]";
  Declare(
      builder, u"ModelUpdate",
      u"Lets a named HTML model form edit selected fields of a record owned by the signed-in "
      u"user.",
      {A(u"name", AttributeKind::String, u"The binding name used by <form model-update>.", true),
       A(u"model", AttributeKind::String, u"The model in the project's models folder.", true),
       std::move(owner), std::move(fields),
       HttpPackage::Middleware(u"Additional authorization or other middleware for this binding.")},
      ContentKind::Empty, ElementRole::RouteGroup, &ModelFormBinding::Declare, false);
  // The list attribute is called `use` here, the name RunMiddleware reads, and it is required
  // because the element has no other content.
  Declare(
      builder, u"Middleware", u"Middleware for the routes that follow it in this file or group.",
      {HttpPackage::Middleware(
          u"Built-ins or custom functions to run before the routes that follow.", u"use", true)},
      ContentKind::Empty, ElementRole::RouteGroup, &RunMiddleware, false);
}

AttributeInfo HttpPackage::Middleware(std::u16string help, std::u16string name, bool required) {
  // Parsed on the first call and then shared by the attributes built here, as the signature is the
  // same for them and can't be changed.
  static const auto signature = std::make_shared<const Syntax::Signature>(
      Syntax::Signature::Parse(u"request: map, next: fn"));
  AttributeInfo info(std::move(name), AttributeKind::Functions, std::move(help), required,
                     BuiltInMiddleware::Names());
  // Arguments such as cache_control:private;60 are the middleware's, never a template.
  info.Literal = true;
  info.Callback = signature;
  return info;
}

// A name without a dot is looked up in the declaring scope and then among the imported packages; a
// dotted one goes through the file's import aliases. Either way the result is a function, and a
// failed lookup throws with its position at `attribute`.
Value HttpPackage::ResolveFunction(ElementRun& run, std::u16string_view text,
                                   std::u16string_view attribute, bool middleware) {
  std::u16string reference = StripAt(text);
  const Core::AttributePlan* at = run.Attribute(attribute);
  Value function;
  // The search starts at the second character, so a leading dot doesn't produce an empty alias. An
  // empty reference gives npos and ends in the error for an unknown name.
  std::size_t dot = reference.find(u'.', 1);
  if (dot == std::u16string::npos) {
    Value own;
    // A variable of that name that isn't a function is passed over, so it doesn't hide a package
    // command.
    if (run.In.TryGet(Core::Names::Intern(reference), own) && own.IsFunction()) {
      function = own;
    } else {
      for (Core::WendrilPackage* package : run.From.Packages) {
        if (const auto* command = package->FindCommand(reference)) {
          function = Value::Object(Core::MakeRef<Core::NativeFunction>(*command));
          // The first package that knows the command wins, which makes the order of From.Packages
          // matter.
          break;
        }
      }
    }
    if (function.IsNull()) {
      std::u16string message = u"No function named '" + reference +
                               u"'. Declare it with <fn name=\"" + reference +
                               u"\"> or import a controller (<import path=\"...\" as=\"people\" /> "
                               u"then people." +
                               reference + u").";
      if (auto close = Syntax::Spelling::Closest(reference, run.In.VisibleNames())) {
        message += u" Did you mean " + *close + u"?";
      }
      throw run.FailAt(at, message, u"Http");
    }
  } else {
    // Split at the first dot: "people.show" gives people and show, while in "people.admin.show"
    // the member is "admin.show".
    std::u16string alias = reference.substr(0, dot);
    std::u16string member = reference.substr(dot + 1);
    auto module = run.From.ModuleAliases.find(alias);
    auto package = run.From.PackageAliases.find(alias);
    // A script alias is tried before a package alias, so the script wins when both have the same
    // name.
    if (module != run.From.ModuleAliases.end()) {
      auto found = module->second->Exports.find(member);
      if (found == module->second->Exports.end()) {
        std::vector<std::u16string> names;
        for (const auto& [name, unused] : module->second->Exports) names.push_back(name);
        std::u16string message =
            module->second->DisplayName + u" has no function '" + member + u"'.";
        // A close match is offered alone; the full list of exports is printed when nothing is near
        // enough.
        if (auto close = Syntax::Spelling::Closest(member, names)) {
          message += u" Did you mean " + alias + u"." + *close + u"?";
        } else {
          std::u16string all;
          for (const auto& name : names) all += (all.empty() ? u"" : u", ") + name;
          message += u" It exports: " + all + u".";
        }
        throw run.FailAt(at, message, u"Http");
      }
      // A script may export plain values too, so finding the name isn't enough.
      if (!found->second.IsFunction()) {
        throw run.FailAt(at,
                         module->second->DisplayName + u"'s '" + member + u"' is " +
                             Core::Values::Describe(found->second) + u", not a function.",
                         u"Http");
      }
      function = found->second;
    } else if (package != run.From.PackageAliases.end() && package->second->FindCommand(member)) {
      function =
          Value::Object(Core::MakeRef<Core::NativeFunction>(*package->second->FindCommand(member)));
    } else {
      std::vector<std::u16string> aliases;
      for (const auto& [name, unused] : run.From.ModuleAliases) aliases.push_back(name);
      std::u16string message = u"Nothing is imported as '" + alias +
                               u"'. Import the controller with <import path=\"controllers/" +
                               alias + u".wendril\" as=\"" + alias + u"\" />.";
      if (auto close = Syntax::Spelling::Closest(alias, aliases)) {
        message += u" Did you mean " + *close + u"?";
      }
      throw run.FailAt(at, message, u"Http");
    }
  }
  // Checked once for the scope, package and script cases, so that a middleware with the wrong
  // parameters fails when declared and not on its first request.
  if (middleware && !TakesTwo(function)) {
    throw run.FailAt(
        at, u"Middleware '" + reference + u"' must accept a function (request: map, next: fn).",
        u"Http");
  }
  return function;
}

// Starts each call with an empty set of open groups, so the check for groups that list themselves
// covers one attribute and doesn't carry over to the next.
std::vector<MiddlewareRef> HttpPackage::ResolveMiddleware(ElementRun& run, std::u16string_view text,
                                                          std::u16string_view attribute) {
  std::vector<MiddlewareRef> list;
  std::set<std::u16string> expanding;
  ExpandMiddleware(run, text, attribute, expanding, list);
  return list;
}

void HttpPackage::AddCsrf(Core::ElementRun& run, const RequestContext& context,
                          std::vector<MiddlewareRef>& list) {
  // Web routes of files that sign people in are protected without asking.
  if (context.Api() || !context.App.Settings().Auth.Csrf) return;
  // Signing people in is recognised by the import of Wendril.Auth in the route's own file, so an
  // import in another file doesn't count.
  bool imports = false;
  for (const Core::WendrilPackage* package : run.From.Packages) {
    if (package && package->Name == u"Wendril.Auth") imports = true;
  }
  if (!imports) return;
  // An entry counts as the built-in only while its function is null. A user function named csrf
  // therefore doesn't stop the automatic entry from being added.
  for (const MiddlewareRef& entry : list) {
    if (entry.Name == u"csrf" && entry.Function.IsNull()) return;
  }
  list.push_back({u"csrf", std::nullopt, Value()});
}

}  // namespace Wendril::Http
