/*
 * Describes an application's routes as an OpenAPI 3.1 document, built as nested maps. Document
 * chooses the routes and calls Operation for each route and method; Operation combines the route
 * pattern, the controller's declared types and doc comment, the middleware and the source text.
 * One Builder per route carries what those steps need and caches the source text between methods.
 * The schema map, the used operation ids and the auth flag are shared by all operations, so the
 * components can be written only after the last one. Statuses, views and paging are recognised by
 * searching the source, and no route is run.
 */
#include "Wendril.Http/OpenApi.h"

#include <algorithm>
#include <map>
#include <regex>

#include "Wendril.Core/Runtime/Interpreter/Functions.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Interpreter/Names.h"
#include "Wendril.Core/Runtime/Interpreter/Plans.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptTypes.h"
#include "Wendril.Core/Runtime/Shapes/RecordType.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Types/TypeRef.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Http/HttpApp.h"
#include "Wendril.Syntax/Markup/DocComment.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Text/SourceText.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Http {
namespace {

using Core::ListObject;
using Core::MapObject;
using Core::Ref;
using Core::Value;

// Must agree with where Document puts the collected schemas, components then schemas, or the
// references lead nowhere.
constexpr std::u16string_view kSchemas = u"#/components/schemas/";

Ref<MapObject> Map() { return MapObject::Make(); }
Value Text(std::u16string_view text) { return Value::Text(std::u16string(text)); }
Value Obj(const Ref<MapObject>& map) { return Value::Object(map); }

Ref<MapObject> Typed(std::u16string_view type) {
  auto schema = Map();
  schema->Set(u"type", Text(type));
  return schema;
}

Ref<MapObject> Typed(std::u16string_view type, std::u16string_view description) {
  auto schema = Typed(type);
  schema->Set(u"description", Text(description));
  return schema;
}

// Removes line breaks at the ends as well as blanks, but keeps those inside: Operation later
// splits a summary at its first inner line break.
std::u16string Trim(std::u16string_view text) {
  std::size_t start = 0, end = text.size();
  while (start < end && (text[start] == u' ' || text[start] == u'\t' || text[start] == u'\n' ||
                         text[start] == u'\r'))
    ++start;
  while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t' ||
                         text[end - 1] == u'\n' || text[end - 1] == u'\r'))
    --end;
  return std::u16string(text.substr(start, end - start));
}

// The map with its entries in ordinal order of their keys.
Ref<MapObject> Sorted(const MapObject& map) {
  // Schemas are collected in the order the routes first need them. std::map compares code units,
  // so "Post" comes before "address" whichever route came first.
  std::map<std::u16string, Value> order;
  for (const auto& entry : map.Snapshot()) order[std::u16string(entry.Key.TextView())] = entry.Item;
  auto sorted = Map();
  for (const auto& [key, value] : order) sorted->Set(key, value);
  return sorted;
}

// Only error and status are required, because problems belongs to 422 answers alone.
Ref<MapObject> ErrorSchema() {
  auto problem = Map();
  problem->Set(u"type", Text(u"object"));
  auto fields = Map();
  for (std::u16string_view name : {u"path", u"field", u"message"}) {
    fields->Set(name, Obj(Typed(u"string")));
  }
  problem->Set(u"properties", Obj(fields));
  auto problems = Typed(u"array", u"For 422: each field that doesn't fit the type.");
  problems->Set(u"items", Obj(problem));
  auto properties = Map();
  properties->Set(u"error", Obj(Typed(u"string", u"What went wrong.")));
  properties->Set(u"status", Obj(Typed(u"integer")));
  properties->Set(u"problems", Obj(problems));
  auto schema = Typed(u"object", u"How API routes answer errors.");
  schema->Set(u"properties", Obj(properties));
  schema->Set(u"required", Value::Object(ListObject::Make({Text(u"error"), Text(u"status")})));
  return schema;
}

// Wraps the schema of a list as the items of one page. Every property is also listed as required,
// eight names in all, so a property added here needs adding to both.
Ref<MapObject> PageSchema(const Value& items) {
  auto properties = Map();
  properties->Set(u"items", items);
  const std::pair<std::u16string_view, std::u16string_view> numbers[] = {
      {u"page", u"This page's number, from 1."},
      {u"per_page", u"How many items a page holds."},
      {u"total", u"How many items there are on every page."},
      {u"last_page", u"The number of the last page."},
      {u"from", u"The number of this page's first item, from 1 (0 when it's empty)."},
      {u"to", u"The number of this page's last item."}};
  auto required = ListObject::Make({Text(u"items")});
  for (const auto& [name, about] : numbers) {
    properties->Set(name, Obj(Typed(u"integer", about)));
    required->Append(Text(name));
  }
  properties->Set(u"has_more",
                  Obj(Typed(u"boolean", u"true when there are pages after this one.")));
  required->Append(Text(u"has_more"));
  auto schema = Typed(u"object", u"One page of the results.");
  schema->Set(u"properties", Obj(properties));
  schema->Set(u"required", Value::Object(required));
  return schema;
}

Ref<MapObject> Described(std::u16string_view description) {
  auto response = Map();
  response->Set(u"description", Text(description));
  return response;
}

// Builds the nesting OpenAPI expects, media type, then "schema", then the schema itself, as in
// {"text/html": {"schema": {"type": "string"}}}.
Ref<MapObject> Content(std::u16string_view media, const Ref<MapObject>& schema) {
  auto holder = Map();
  holder->Set(u"schema", Obj(schema));
  auto content = Map();
  content->Set(media, Obj(holder));
  return content;
}

Ref<MapObject> Html(std::u16string_view description) {
  auto response = Described(description);
  response->Set(u"content", Obj(Content(u"text/html", Typed(u"string"))));
  return response;
}

// What one operation is built from: the route, its controller (a script function) and the
// interpreter's view of the controller's types.
struct Builder {
  // Keeps references only, so the route and the schema map must outlive the builder. Document sets
  // Controller, Scope and Module afterwards, and each may stay null.
  Builder(const Http::Route& route, MapObject& schemas) : Route(route), Schemas(schemas) {}
  const Http::Route& Route;
  MapObject& Schemas;
  const Core::UserFunction* Controller = nullptr;
  std::shared_ptr<Core::ScriptTypeScope> Scope;
  const Core::ITypeModule* Module = nullptr;
  // No value means the source hasn't been looked up yet; an empty list means it was and there is
  // none.
  std::optional<std::vector<std::u16string>> Sources;

  // Collects the text of the route's body and of the controller's declaration on the first call.
  // Controller must be set before that, or the cached list would stay without its text.
  const std::vector<std::u16string>& SourceTexts() {
    if (Sources) return *Sources;
    Sources.emplace();
    auto span_of = [&](const Syntax::MarkupElement* element, const Core::Module* module) {
      if (!element || !module || !module->Source) return;
      const std::u16string& text = module->Source->Text();
      auto span = element->Span;
      // A span outside the module's text is skipped, since substr would throw for a bad start and
      // quietly shorten an overlong piece.
      if (span.Start < 0 || span.Start + span.Length > static_cast<std::int32_t>(text.size())) {
        return;
      }
      Sources->push_back(text.substr(span.Start, span.Length));
    };
    if (Route.Body) span_of(Route.Body->Element, Route.Module);
    if (Controller && Controller->Declared) {
      span_of(Controller->Declared->Element, Controller->Where);
    }
    return *Sources;
  }

  // A plain search of the unparsed text, so the argument has to be spelled just as scripts write
  // it, for example "@etag(" with its bracket.
  bool SourceHas(std::u16string_view text) {
    for (const auto& source : SourceTexts()) {
      if (source.find(text) != std::u16string::npos) return true;
    }
    return false;
  }

  // The JSON Schema of a declared type, named types collected into the schemas; none when the
  // type gives none.
  Ref<MapObject> SchemaOf(std::u16string_view type) {
    Core::TypeRefPtr parsed = Core::TypeRef::Parse(type);
    if (!parsed) return nullptr;
    // A type that can't be resolved throws. Giving null instead costs the document one schema, and
    // lets callers choose their own fallback.
    try {
      return Core::Shapes::SchemaOf(parsed, Scope.get(), Module, nullptr, Schemas, kSchemas, true);
    } catch (const Core::WendrilException&) {
      return nullptr;
    }
  }

  // The record type behind a declared type name, or null. Lists are turned away first, because a
  // list of records is not itself a record; the cast gives null for anything else that resolves.
  const Core::RecordType* RecordOf(std::u16string_view type) {
    Core::TypeRefPtr parsed = Core::TypeRef::Parse(type);
    if (!parsed || parsed->ListDepth > 0) return nullptr;
    try {
      Value resolved = Core::Shapes::TryResolve(*parsed, Scope.get(), Module);
      return dynamic_cast<const Core::RecordType*>(resolved.Object());
    } catch (const Core::WendrilException&) {
      return nullptr;
    }
  }

  // Compares names in the form Names::Text gives them, as Operation does for its own parameter
  // names. Null when the route has no script controller.
  const Core::ParameterPlan* Parameter(std::u16string_view name) const {
    if (!Controller) return nullptr;
    for (const auto& parameter : Controller->Shape->Parameters) {
      if (Core::Names::Text(parameter.Name) == name) return &parameter;
    }
    return nullptr;
  }
};

// An empty doc comment counts as none, so Operation can go on to the controller's comment when the
// route's own says nothing.
std::optional<Syntax::DocComment> DocOf(const Core::ElementPlan* plan) {
  if (!plan || !plan->Element) return std::nullopt;
  std::optional<std::u16string> text = plan->Element->Documentation();
  if (!text) return std::nullopt;
  auto parsed = Syntax::DocComment::Parse(*text);
  if (!parsed || parsed->IsEmpty()) return std::nullopt;
  return parsed;
}

// Groups operations by the text before the controller's first dot, so "posts.show" gives "posts".
// Without such a text the first fixed path segment other than "api" is used:
// "/api/{version}/users/{id}" gives "users". A path with none, such as "/{id}", has no tag.
std::optional<std::u16string> TagOf(const Route& route) {
  if (route.ControllerText) {
    std::size_t dot = route.ControllerText->find(u'.');
    if (dot != std::u16string::npos && dot > 0) return route.ControllerText->substr(0, dot);
  }
  std::u16string_view text = route.Pattern->Text;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(u'/', start);
    if (end == std::u16string_view::npos) end = text.size();
    std::u16string_view segment = text.substr(start, end - start);
    start = end + 1;
    if (segment.empty() || segment.front() == u'{') continue;
    if (Syntax::TextCase::EqualsIgnoringCase(segment, u"api")) continue;
    return std::u16string(segment);
  }
  return std::nullopt;
}

// Order matters here. Steps that know why a status occurs describe it first, statuses merely found
// in the source then fill the gaps, and the success answer is written last. Both used_ids and
// uses_auth carry over from one operation to the next.
Ref<MapObject> Operation(Builder& build, std::u16string_view method, const std::u16string& path,
                         std::set<std::u16string>& used_ids, bool& uses_auth) {
  const Route& route = build.Route;
  auto operation = Map();
  std::map<int, Ref<MapObject>> responses;
  bool api = route.Api;
  // API routes point to the shared Error schema, which Document adds at the end; other routes
  // promise an HTML page. A second call for the same status replaces the first description.
  auto error_response = [&](int status, std::u16string_view description) {
    auto response = Described(description);
    if (!api) {
      response->Set(u"content", Obj(Content(u"text/html", Typed(u"string"))));
    } else {
      auto reference = Map();
      reference->Set(u"$ref", Text(std::u16string(kSchemas) + u"Error"));
      response->Set(u"content", Obj(Content(u"application/json", reference)));
    }
    responses[status] = response;
  };

  // The route's own comment wins over the controller's; the two are not merged.
  std::optional<Syntax::DocComment> doc = DocOf(route.Element);
  if (!doc && build.Controller) doc = DocOf(build.Controller->Declared);

  if (auto tag = TagOf(route)) {
    operation->Set(u"tags", Value::Object(ListObject::Make({Text(*tag)})));
  }
  std::u16string summary = doc ? Trim(doc->Summary) : u"";
  std::optional<std::u16string> description;
  if (!summary.empty()) {
    // Only the first line serves as the summary. "List posts", a line break and "Newest first."
    // become that summary and the description "Newest first.".
    std::size_t line = summary.find(u'\n');
    if (line != std::u16string::npos) {
      std::u16string rest = Trim(std::u16string_view(summary).substr(line + 1));
      summary = Trim(std::u16string_view(summary).substr(0, line));
      if (!rest.empty()) description = rest;
    }
    operation->Set(u"summary", Text(summary));
  } else if (route.ControllerText) {
    operation->Set(u"summary", Text(*route.ControllerText));
  }
  if (description) operation->Set(u"description", Text(*description));

  // Prefers the route's name, then the controller text. Otherwise the id is made from method and
  // path: get with "/posts/{id}" gives "get_posts_id", as slashes turn into underscores and braces
  // are dropped.
  std::u16string id;
  if (route.Name) {
    id = *route.Name;
  } else if (route.ControllerText) {
    id = *route.ControllerText;
  } else {
    id = std::u16string(method);
    for (char16_t c : path) {
      if (c == u'/') {
        id += u'_';
      } else if (c != u'{' && c != u'}') {
        id += c;
      }
    }
  }
  // A route with several methods comes here once for each. One named "post" for GET and PUT gives
  // "post", then "post.put".
  if (used_ids.count(id)) id += u"." + std::u16string(method);
  used_ids.insert(id);
  operation->Set(u"operationId", Text(id));

  if (doc && doc->Deprecated) {
    operation->Set(u"deprecated", Value::Boolean(true));
    std::u16string text = Trim(*doc->Deprecated);
    // OpenAPI's deprecated is a bare true or false, so the reason goes into the description. This
    // Set replaces the description written above, which is why it repeats that text.
    if (!text.empty()) {
      operation->Set(u"description", Text(description ? *description + u"\n\nDeprecated: " + text
                                                      : u"Deprecated: " + text));
    }
  }

  auto parameters = ListObject::Make();
  auto param_text = [&](std::u16string_view name) -> std::optional<std::u16string> {
    if (!doc) return std::nullopt;
    if (const std::u16string* text = doc->ParamText(name)) return Trim(*text);
    return std::nullopt;
  };
  for (const std::u16string& name : route.Pattern->Parameters) {
    auto parameter = Map();
    parameter->Set(u"name", Text(name));
    parameter->Set(u"in", Text(u"path"));
    // OpenAPI requires true for path parameters, so an optional one can only be noted in its
    // description below.
    parameter->Set(u"required", Value::Boolean(true));
    Ref<MapObject> schema;
    const Core::ParameterPlan* declared = build.Parameter(name);
    const Core::RecordType* model = nullptr;
    if (declared && declared->Type) {
      // A parameter declared as a model receives the model's key in the path, so its schema is
      // that of the key and not of the whole record.
      if (Core::TypeRefPtr parsed = Core::TypeRef::Parse(*declared->Type);
          parsed && parsed->IsSimple()) {
        model = build.RecordOf(*declared->Type);
      }
      if (model && model->RecordKind) {
        try {
          Value key = model->RecordKind->KeySchema();
          if (key.IsMap()) schema = Ref<MapObject>(key.As<MapObject>());
        } catch (const Core::WendrilException&) {
          // A model that can't be made ready (a broken relation) describes no key.
        }
      }
      // Without a key schema the declared type is described instead. Clearing model also switches
      // the 404 below to the wording for a value that doesn't fit.
      if (!schema) {
        model = nullptr;
        schema = build.SchemaOf(*declared->Type);
      }
    }
    auto rule = route.Pattern->Where.find(name);
    // Last resort: the pattern's own rule for this name, or a plain string when it has none.
    if (!schema) {
      schema = OpenApi::RuleSchema(rule == route.Pattern->Where.end()
                                       ? std::nullopt
                                       : std::optional<std::u16string>(rule->second));
    }
    parameter->Set(u"schema", Obj(schema));
    if (auto text = param_text(name)) {
      parameter->Set(u"description", Text(*text));
    } else if (route.Pattern->IsOptional(name)) {
      parameter->Set(u"description", Text(u"Optional: the route also matches without it."));
    } else if (route.Pattern->IsCatchAll(name)) {
      parameter->Set(u"description", Text(u"The rest of the path, which may hold / characters."));
    }
    // A parameter with neither a type nor a rule accepts any text, so it adds no 404 of its own.
    if (model) {
      error_response(
          404, u"There is no " + model->TypeNameText + u" with the {" + name + u"} in the path.");
    } else if ((declared && declared->Type) || rule != route.Pattern->Where.end()) {
      error_response(404, u"No such resource: the {" + name + u"} in the path doesn't fit.");
    }
    parameters->Append(Obj(parameter));
  }

  // Set by typed query and body parameters, so that the 422 is added once after the loop however
  // many there are.
  bool unfit = false;
  if (build.Controller) {
    for (const auto& declared : build.Controller->Shape->Parameters) {
      if (!declared.Type) continue;
      std::u16string name = Core::Names::Text(declared.Name);
      if (name == u"query") {
        // A record typed query is spread out into one query parameter per field; a query of
        // another type is left undescribed.
        const Core::RecordType* record = build.RecordOf(*declared.Type);
        if (!record) continue;
        unfit = true;
        for (const auto& field : record->Fields()) {
          if (field->IsComputed()) continue;
          auto parameter = Map();
          // Where a field is read from another name, clients must send that name, so it is the one
          // documented.
          parameter->Set(u"name", Text(field->From ? *field->From : field->Name));
          parameter->Set(u"in", Text(u"query"));
          parameter->Set(u"required", Value::Boolean(!field->Optional && !field->HasDefault()));
          Ref<MapObject> schema;
          if (field->Type) {
            try {
              // Resolves against the record's own scope and module, not the controller's, since
              // the field types were written where the record was declared.
              schema = Core::Shapes::SchemaOf(field->Type, record->Scope(), record->Module(),
                                              nullptr, build.Schemas, kSchemas, true);
            } catch (const Core::WendrilException&) {
            }
          }
          // An empty schema accepts any value, which suits a field with no type or one that can't
          // be described.
          parameter->Set(u"schema", Obj(schema ? schema : Map()));
          if (field->Description) parameter->Set(u"description", Text(*field->Description));
          parameters->Append(Obj(parameter));
        }
        continue;
      }
      bool body = name == u"json" || name == u"body" || name == u"form" || name == u"input";
      if (!body) continue;
      // An input parameter describes a request body only for methods that usually carry one, so
      // these three skip it.
      if (name == u"input" && (method == u"get" || method == u"head" || method == u"delete")) {
        continue;
      }
      Ref<MapObject> schema = build.SchemaOf(*declared.Type);
      if (!schema) continue;
      auto request = Map();
      // A default or a type ending in "?" lets a request come without a body. Type was checked at
      // the top of the loop, so it can be read here.
      bool optional = declared.Default || declared.Type->ends_with(u'?');
      request->Set(u"required", Value::Boolean(!optional));
      auto holder = Map();
      holder->Set(u"schema", Obj(schema));
      auto content = Map();
      if (name == u"form") {
        content->Set(u"application/x-www-form-urlencoded", Obj(holder));
      } else {
        content->Set(u"application/json", Obj(holder));
        // An input parameter takes either encoding, and both media types share the same schema
        // holder.
        if (name == u"input") content->Set(u"application/x-www-form-urlencoded", Obj(holder));
      }
      request->Set(u"content", Obj(content));
      if (auto text = param_text(name)) request->Set(u"description", Text(*text));
      operation->Set(u"requestBody", Obj(request));
      if (name == u"json" || name == u"body") error_response(400, u"The body isn't valid JSON.");
      unfit = true;
    }
  }
  if (unfit) {
    error_response(422, u"The data doesn't fit the type: problems lists each field that is wrong.");
  }
  if (parameters->Count() > 0) operation->Set(u"parameters", Value::Object(parameters));

  bool etag = false;
  auto middleware = ListObject::Make();
  for (const auto& reference : route.Middleware) {
    middleware->Append(Text(reference.ToString()));
    // Middleware given as a function is listed but not interpreted; the names tested below have a
    // meaning only for named middleware.
    if (!reference.Function.IsNull()) continue;
    if (reference.Name == u"auth") {
      auto requirement = Map();
      // The empty list means no scopes. The key must match the scheme Document writes, which it
      // does only when uses_auth has been set.
      requirement->Set(u"bearerAuth", Value::Object(ListObject::Make()));
      operation->Set(u"security", Value::Object(ListObject::Make({Obj(requirement)})));
      uses_auth = true;
      error_response(401, u"The bearer token is missing or wrong.");
    } else if (reference.Name == u"throttle") {
      error_response(429, u"Too many requests: wait for Retry-After seconds.");
    } else if (reference.Name == u"etag") {
      etag = true;
    }
  }
  // Both ways of using an ETag count, the middleware and a call in the source, but only for GET.
  if (method == u"get" && (etag || build.SourceHas(u"@etag("))) {
    responses[304] = Described(u"Not modified: the client's copy (If-None-Match) is current.");
  }
  if (middleware->Count() > 0) operation->Set(u"x-middleware", Value::Object(middleware));

  std::set<int> statuses = OpenApi::StatusesIn(build.SourceTexts());
  int success = 200;
  // The set is in ascending order, so the lowest 2xx status other than 200 becomes the success
  // status. With 201, 204 and 404 found, success is 201, 204 is left out and 404 goes on to the
  // checks below.
  for (int status : statuses) {
    if (status >= 200 && status <= 299) {
      if (status != 200 && success == 200) success = status;
      continue;
    }
    // Keeps the more exact text an earlier step wrote, such as which path parameter didn't fit.
    if (responses.count(status)) continue;
    if (status >= 400) {
      error_response(status, OpenApi::Reason(status));
    } else {
      responses[status] = Described(OpenApi::Reason(status));
    }
  }

  // The success answer.
  Ref<MapObject> answer;
  // A view route is HTML whatever its comment says, and a 204 has no content to describe, so both
  // are settled before the doc comment is read.
  if (route.View) {
    answer = Html(u"The " + *route.View + u" view.");
  } else if (success == 204) {
    answer = Described(u"No content");
  } else {
    std::optional<std::u16string> about;
    Ref<MapObject> schema;
    bool html = false;
    std::u16string returns = doc && doc->Returns ? Trim(*doc->Returns) : u"";
    if (!returns.empty()) {
      // The first word is tried as a type. "Post The saved post" gives the schema of Post and the
      // text "The saved post". If the word names no type, the whole text becomes the description.
      std::size_t space = returns.find_first_of(u" \t\n");
      std::u16string first = returns.substr(0, space);
      std::u16string rest = space == std::u16string::npos ? u"" : Trim(returns.substr(space));
      schema = build.SchemaOf(first);
      if (schema) {
        if (!rest.empty()) about = rest;
      } else {
        about = returns;
        std::u16string lower = Syntax::TextCase::ToLowerAscii(first);
        // Reached only when the word isn't a type, so an application type called View would still
        // be described by its schema.
        html = lower == u"html" || lower == u"view";
      }
    }
    if (schema) {
      Value type;
      schema->TryGet(u"type", type);
      // The comment names the list, but a paginating route answers with a page around it, so the
      // array schema is wrapped.
      if (type.IsText() && type.TextView() == u"array" && build.SourceHas(u"->paginate(")) {
        schema = PageSchema(Obj(schema));
      }
    }
    // HTML needs a word in the comment, or an @view( call on a route that is neither API nor
    // typed. API routes without a known type still promise JSON, with an empty schema that allows
    // anything.
    if (html || (!route.Api && !schema && build.SourceHas(u"@view("))) {
      answer = Html(about.value_or(u"An HTML page."));
    } else if (route.Api || schema) {
      answer = Described(about.value_or(OpenApi::Reason(success)));
      answer->Set(u"content", Obj(Content(u"application/json", schema ? schema : Map())));
    } else {
      answer = Described(about.value_or(OpenApi::Reason(success)));
    }
  }
  // The steps above write no 2xx status, so this replaces nothing.
  responses[success] = answer;
  // Ordinal order of the status texts: three digits each, so numeric order.
  auto written = Map();
  for (const auto& [status, response] : responses) {
    written->Set(Syntax::Utf8::Decode(std::to_string(status)), Obj(response));
  }
  operation->Set(u"responses", Obj(written));
  return operation;
}

}  // namespace

// "all" and "api" choose outright; any other setting means the API routes if there are some, else
// all. Table order is kept, and Document relies on it. The pointers belong to the table and last
// only as long as it does.
std::vector<const Route*> OpenApi::Included(const RouteTable& table, std::u16string_view routes) {
  std::vector<const Route*> all, api;
  for (const auto& route : table.Routes()) {
    all.push_back(route.get());
    if (route->Api) api.push_back(route.get());
  }
  if (routes == u"all") return all;
  if (routes == u"api") return api;
  return api.empty() ? all : api;
}

// OpenAPI path templates have no marks for optional or catch-all parameters, so "/posts/{id?}"
// becomes "/posts/{id}" and "/files/{path*}" becomes "/files/{path}". Each replacement removes one
// mark, which is what ends the inner loop.
std::u16string OpenApi::OpenApiPath(std::u16string_view pattern) {
  std::u16string text(pattern);
  for (std::u16string_view mark : {u"?}", u"*}"}) {
    for (std::size_t at; (at = text.find(mark)) != std::u16string::npos;) text.replace(at, 2, u"}");
  }
  return text;
}

// A status outside the table still gets a text, as a response must have a description: 418 gives
// "Status 418".
std::u16string OpenApi::Reason(int status) {
  static const std::map<int, std::u16string_view> kReasons = {{200, u"OK"},
                                                              {201, u"Created"},
                                                              {202, u"Accepted"},
                                                              {204, u"No content"},
                                                              {301, u"Moved permanently"},
                                                              {302, u"Found"},
                                                              {304, u"Not modified"},
                                                              {400, u"Bad request"},
                                                              {401, u"Unauthorized"},
                                                              {403, u"Forbidden"},
                                                              {404, u"Not found"},
                                                              {405, u"Method not allowed"},
                                                              {409, u"Conflict"},
                                                              {410, u"Gone"},
                                                              {415, u"Unsupported media type"},
                                                              {422, u"Unprocessable content"},
                                                              {429, u"Too many requests"},
                                                              {500, u"Server error"},
                                                              {503, u"Service unavailable"}};
  auto found = kReasons.find(status);
  if (found != kReasons.end()) return std::u16string(found->second);
  return u"Status " + Syntax::Utf8::Decode(std::to_string(status));
}

// Finds statuses written as literal numbers, as in "@abort(404", "status: 201" or "status = 201".
// A comparison such as "status == 404" doesn't match, because the second "=" stands where a digit
// must follow.
std::set<int> OpenApi::StatusesIn(const std::vector<std::u16string>& sources) {
  static const std::regex kAbort(R"(@abort\(\s*(\d{3}))");
  static const std::regex kStatus(R"(status\s*[:=]\s*(\d{3}))");
  std::set<int> found;
  for (const auto& source : sources) {
    // std::regex works on char here, hence the UTF-8 copy. It needs a name of its own because the
    // iterators point into it.
    std::string text = Syntax::Utf8::Encode(source);
    for (const std::regex* expression : {&kAbort, &kStatus}) {
      for (auto at = std::sregex_iterator(text.begin(), text.end(), *expression);
           at != std::sregex_iterator(); ++at) {
        int status = std::stoi((*at)[1].str());
        if (status >= 100 && status <= 599) found.insert(status);
      }
    }
  }
  return found;
}

Ref<MapObject> OpenApi::RuleSchema(const std::optional<std::u16string>& rule) {
  if (!rule) return Typed(u"string");
  std::optional<std::u16string_view> named = RoutePattern::NamedRule(*rule);
  // JSON Schema patterns match anywhere in the text, so the rule is anchored. The group keeps
  // alternatives together: "a|b" becomes "^(?:a|b)$", where "^a|b$" would also accept "ax".
  std::u16string pattern = u"^(?:" + (named ? std::u16string(*named) : *rule) + u")$";
  if (named) {
    std::u16string lower = Syntax::TextCase::ToLowerAscii(*rule);
    auto definitions = Map();
    Ref<MapObject> schema;
    // A named rule may also be the name of a type, which describes the value better than a
    // pattern. The lookup has no scope or module, and collects into a throwaway map so the
    // document's schemas stay untouched.
    if (Core::TypeRefPtr type = Core::TypeRef::Parse(lower)) {
      try {
        schema =
            Core::Shapes::SchemaOf(type, nullptr, nullptr, nullptr, *definitions, kSchemas, true);
      } catch (const Core::WendrilException&) {
      }
    }
    if (schema && schema->Count() > 0) {
      Value type, format;
      schema->TryGet(u"type", type);
      // A pattern applies to strings only, so a numeric type goes without it, and a format already
      // says what the string must look like.
      if (type.IsText() && type.TextView() == u"string" && !schema->TryGet(u"format", format)) {
        schema->Set(u"pattern", Text(pattern));
      }
      return schema;
    }
  }
  // Reached by rules written as an expression, and by named rules whose type gave no usable
  // schema.
  auto schema = Typed(u"string");
  schema->Set(u"pattern", Text(pattern));
  return schema;
}

// Fills in the info first, then the paths, then the components, which depend on what the
// operations collected. Nothing in the table or the application is changed.
Ref<MapObject> OpenApi::Document(const HttpApp& app, const RouteTable& table,
                                 Core::Interpreter& interpreter) {
  const Core::HttpSettings& http = app.Settings();
  auto document = Map();
  document->Set(u"openapi", Text(u"3.1.0"));
  auto info = Map();
  std::u16string title;
  if (http.OpenApi.Title) {
    title = *http.OpenApi.Title;
  } else if (app.Config && app.Config->Name) {
    title = *app.Config->Name;
  } else {
    // Falls back to the site folder's name. "/srv/blog/" loses its last slash, the remaining
    // separator before the name is at 4, and the title is "blog".
    std::u16string root = app.SiteRoot;
    while (!root.empty() && (root.back() == u'/' || root.back() == u'\\')) root.pop_back();
    // With no separator left find_last_of gives npos, and adding 1 wraps it to 0, so the whole
    // text is kept.
    title = root.substr(root.find_last_of(u"/\\") + 1);
  }
  // Catches a blank setting as well as a site root of just "/", which leaves nothing to name.
  if (Trim(title).empty()) title = u"API";
  info->Set(u"title", Text(title));
  std::u16string version = u"1.0.0";
  if (http.OpenApi.Version) {
    version = *http.OpenApi.Version;
  } else if (app.Config && app.Config->App.Version) {
    version = *app.Config->App.Version;
  }
  info->Set(u"version", Text(version));
  if (http.OpenApi.Description) info->Set(u"description", Text(*http.OpenApi.Description));
  document->Set(u"info", Obj(info));

  auto schemas = Map();
  // An ordered map, so paths are written by their text and not in route order.
  std::map<std::u16string, Ref<MapObject>> paths;
  std::set<std::u16string> used_ids;
  bool uses_auth = false;
  static const std::u16string_view kAny[] = {u"GET", u"POST", u"PUT", u"PATCH", u"DELETE"};
  for (const Route* route : Included(table, http.OpenApi.Routes)) {
    if (route->Redirect) continue;
    std::u16string path = OpenApiPath(route->Pattern->Text);
    // Different patterns can end up as one path, such as "/posts/{id}" and "/posts/{id?}", so an
    // entry may already hold methods.
    auto& entry = paths[path];
    if (!entry) entry = Map();
    std::vector<std::u16string> methods = route->Methods;
    // A route that names no methods is documented under the five in kAny.
    if (methods.empty()) methods.assign(std::begin(kAny), std::end(kAny));
    Builder build(*route, *schemas);
    // A body or a view takes the controller's place. The cast gives null for functions that aren't
    // script functions, and those are described from the route alone.
    if (!route->Body && !route->View && route->Controller.Object()) {
      build.Controller = dynamic_cast<const Core::UserFunction*>(route->Controller.Object());
      // Treating a lambda as no controller means its parameters, comment and source aren't read.
      if (build.Controller && build.Controller->IsLambda) build.Controller = nullptr;
    }
    if (build.Controller && build.Controller->Defining()) {
      // Type names in the controller's parameters and comment have to be resolved as seen from
      // where it was defined.
      build.Scope = interpreter.Types().ScopeFor(*build.Controller->Defining());
    }
    if (build.Controller && build.Controller->Where) {
      build.Module = interpreter.Types().ModuleFor(*build.Controller->Where);
    }
    for (const auto& method : methods) {
      std::u16string lower = Syntax::TextCase::ToLowerAscii(method);
      // The first route in table order keeps the method. Skipping before Operation runs also stops
      // the later route from using up an id or adding schemas.
      if (entry->Contains(lower)) continue;
      entry->Set(lower, Obj(Operation(build, lower, path, used_ids, uses_auth)));
    }
  }
  auto written = Map();
  for (const auto& [path, entry] : paths) written->Set(path, Obj(entry));
  document->Set(u"paths", Obj(written));
  // Error responses refer to this name without adding it. A type the operations already collected
  // as Error is kept.
  if (!schemas->Contains(u"Error")) schemas->Set(u"Error", Obj(ErrorSchema()));
  auto components = Map();
  components->Set(u"schemas", Obj(Sorted(*schemas)));
  // Written only when some operation's security names this scheme, so an application without auth
  // middleware shows none.
  if (uses_auth) {
    auto scheme = Map();
    scheme->Set(u"type", Text(u"http"));
    scheme->Set(u"scheme", Text(u"bearer"));
    scheme->Set(u"description", Text(u"The token in the " + http.TokenEnv +
                                     u" environment variable (or the one auth:NAME names)."));
    auto schemes = Map();
    schemes->Set(u"bearerAuth", Obj(scheme));
    components->Set(u"securitySchemes", Obj(schemes));
  }
  document->Set(u"components", Obj(components));
  return document;
}

}  // namespace Wendril::Http
