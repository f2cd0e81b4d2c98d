// Live blocks: the first render of a block with its signed state, and the
// answer to a live request, which restores the block from its token, checks
// by a dry run that what the browser sends is still on the page, writes the
// bound values, runs the handler and answers with the block's HTML alone.
#include <algorithm>
#include <cmath>

#include "Wendril.Core/Runtime/Interpreter/EventHandlers.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/Names.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptTypes.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Syntax/Markup/DecodedText.h"
#include "Wendril.Syntax/Metadata/BindDirective.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Web/Pages/BoundValues.h"
#include "Wendril.Web/Pages/PageContext.h"
#include "Wendril.Web/Pages/PageException.h"
#include "Wendril.Web/Pages/PageLive.h"
#include "Wendril.Web/Pages/PageRenderer.h"
#include "Wendril.Web/Pages/PageRuntime.h"
#include "Wendril.Web/Pages/PageStrings.h"

namespace Wendril::Web {

namespace {

using Core::MapObject;
using Core::Value;

// Separates the parts of a proof. Without a separator "ab" + "c" and "a" + "bc" would give the
// same proof.
constexpr char16_t kNul = u'\0';

Core::NameId Name(std::u16string_view text) { return Core::Names::Intern(text); }

Value NewMap() { return Value::Object(MapObject::Make()); }

// Dereferences without a test, so the caller must already know that the value is a map.
MapObject& MapOf(const Value& value) { return *value.As<MapObject>(); }

// A value that isn't a map gives null instead of failing, so lookups can be chained, as with the
// request's query and a parameter in it.
Value Get(const Value& map, std::u16string_view key) {
  Value item;
  if (map.IsMap()) MapOf(map).TryGet(key, item);
  return item;
}

// The flag rule: present bare, or "true" / "yes" in any case.
bool FlagOn(const PageElement& element, std::u16string_view name) {
  const auto* value = element.Attr(name);
  if (!value) return false;
  if (!*value) return true;
  const std::u16string text(PageStrings::Trim(**value));
  return Syntax::TextCase::EqualsIgnoringCase(text, u"true") ||
         Syntax::TextCase::EqualsIgnoringCase(text, u"yes");
}

// Strips outer blanks first and then every dollar sign at either end: " $count " and "$count$"
// both become "count".
std::u16string TrimDollar(std::u16string_view name) {
  name = PageStrings::Trim(name);
  while (!name.empty() && name.front() == u'$') name.remove_prefix(1);
  while (!name.empty() && name.back() == u'$') name.remove_suffix(1);
  return std::u16string(name);
}

// Takes only the text nodes directly below the element; text inside child elements is left out.
std::u16string ChildText(const PageElement& element) {
  std::u16string text;
  for (const auto& node : element.Children) {
    if (const PageText* t = AsText(node.get())) text += t->Text;
  }
  return text;
}

// The trip through JSON gives new maps and lists at every level, so changes to the copy don't
// reach the original.
Value DeepCopy(const Value& value) {
  return Core::Values::ParseJson(Core::Values::ToJson(value, false));
}

// Ends the request with a plain-text 422 by throwing, so nothing after the call runs and no block
// HTML is sent.
[[noreturn]] void Unprocessable(std::u16string message) {
  PageResult result = PageResult::Bare(422);
  result.ContentType = u"text/plain; charset=utf-8";
  result.Body = std::move(message);
  throw PageResponseSignal(std::move(result));
}

// The single values a form control can send. WriteBinds also takes a list of these, but no map and
// no list inside a list.
bool FormValue(const Value& value) {
  return value.IsNull() || value.IsText() || value.IsNumber() || value.IsBool();
}

// One declared state variable.
struct StateVar {
  std::u16string Name;
  std::optional<std::u16string> Query;
  // A class component's field: its value as the component started, and whether the browser
  // sent one (a field nobody changed keeps following the caller's props).
  bool Field = false;
  Value Started;
  bool Restored = false;
};

// What DeclareState found: component fields first, then the <state> elements in document order.
// Locked holds the names that bound controls may not write.
struct Declared {
  std::vector<StateVar> Vars;
  std::set<std::u16string> Locked;
  bool Has(std::u16string_view name) const {
    return std::any_of(Vars.begin(), Vars.end(), [&](const StateVar& v) { return v.Name == name; });
  }
};

// Allows ASCII letters and digits, hyphen and underscore only; an empty name is refused, which
// also catches a bare query attribute.
bool ValidQueryName(std::u16string_view name) {
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'-' || c == u'_';
  });
}

// Text that reads as a finite number, as that number.
std::optional<double> ReadNumber(std::u16string_view text) {
  const std::string ascii = Syntax::Utf8::Encode(PageStrings::Trim(text));
  char* end = nullptr;
  const double n = std::strtod(ascii.c_str(), &end);
  // The whole trimmed text has to be used up: "12px" stops at the p and gives nothing. Empty text
  // and results that aren't finite, such as "1e999", give nothing either.
  if (ascii.empty() || !end || *end != 0 || !std::isfinite(n)) return std::nullopt;
  return n;
}

// A query parameter's text adjusting a state value of its kind.
Value FromQuery(const Value& current, const std::u16string& text) {
  // The current value decides the kind. With 1 as current value, "5" gives the number 5 and "abc"
  // keeps 1; null or text takes the text as it is; a boolean changes only for true or false; lists
  // and maps stay as they are.
  if (current.IsNumber()) {
    const std::optional<double> n = ReadNumber(text);
    return n ? Value::Number(*n) : current;
  }
  if (current.IsNull() || current.IsText()) return Value::Text(text);
  if (current.IsBool()) {
    const std::u16string trimmed(PageStrings::Trim(text));
    if (Syntax::TextCase::EqualsIgnoringCase(trimmed, u"true")) return Value::Boolean(true);
    if (Syntax::TextCase::EqualsIgnoringCase(trimmed, u"false")) return Value::Boolean(false);
  }
  return current;
}

Declared DeclareState(const PageElement& element, Core::Scope& block,
                      PageRenderer::RenderState& state, const Value& restored,
                      const std::vector<std::u16string>& fields, const Value& component,
                      const Value& copy) {
  Declared declared;
  PageContext& context = *state.Context;
  Core::Record* record = Core::AsRecord(component);
  // Needs both the live record and its starting copy; for a block that isn't a class component's
  // root, both are null and no fields are declared.
  if (const Core::Record* started = Core::AsRecord(copy); record && started) {
    for (const std::u16string& name : fields) {
      StateVar var;
      var.Name = name;
      var.Field = true;
      Value value = record->GetField(name);
      var.Started = started->GetField(name);
      Value kept;
      if (restored.IsMap() && MapOf(restored).TryGet(name, kept)) {
        // The record holds what the browser holds, so a render() run again sees it.
        try {
          // The type may no longer accept a value from an older page. That counts as an expired
          // page, not as an error of the page itself.
          record->SetField(&context.Runtime().Interpreter().Types(), name, kept);
        } catch (const Core::WendrilException&) {
          throw LiveExpiredException();
        }
        value = kept;
        var.Restored = true;
      }
      // Declared in the block scope before the <state> elements are read, so their starting
      // expressions can use the fields.
      block.Declare(Name(name), value);
      declared.Vars.push_back(std::move(var));
    }
  }
  for (const auto& node : element.Children) {
    const PageElement* child = AsElement(node.get());
    if (!child || child->Name != u"state") continue;
    const auto name_text = child->AttrText(u"name");
    if (!name_text || PageStrings::IsBlank(*name_text)) {
      throw PageException(u"<state> needs a name, e.g. <state name=\"count\" value=\"0\" />.");
    }
    const std::u16string name = TrimDollar(*name_text);
    StateVar var;
    var.Name = name;
    if (FlagOn(*child, u"locked")) declared.Locked.insert(name);
    if (const auto* session = child->Attr(u"session")) {
      const std::u16string key = *session ? **session : u"";
      if (key.empty() || key.size() > 120 || PageStrings::IsBlank(key) || declared.Has(name)) {
        throw PageException(u"Session-backed live state needs a unique key of 1–120 characters.");
      }
      // Session storage needs a session, which only routed pages have, and sign-in keeps it.
      if (!context.RouteProof) {
        throw PageException(u"Session-backed live state needs a page served by Wendril HTTP.");
      }
      throw PageException(
          u"Session-backed live state needs sign-in for its session, and sign-in is not "
          u"available in this build.");
    }
    if (const auto* query = child->Attr(u"query")) {
      const std::u16string parameter = *query ? std::u16string(PageStrings::Trim(**query)) : u"";
      // A variable without a parameter has no value in Query and never equals the name, so only
      // real parameters can clash. The state name must also be new, as two variables can't share
      // one parameter's value.
      const bool taken = std::any_of(declared.Vars.begin(), declared.Vars.end(),
                                     [&](const StateVar& v) { return v.Query == parameter; });
      if (!ValidQueryName(parameter) || taken || declared.Has(name)) {
        throw PageException(
            u"Each live state query parameter needs a unique name using letters, digits, "
            u"hyphens or underscores.");
      }
      var.Query = parameter;
    }
    Value value;
    Value kept;
    // What the browser holds wins: neither the starting expression nor the URL's query is looked
    // at for a restored variable.
    if (restored.IsMap() && MapOf(restored).TryGet(name, kept)) {
      value = kept;
    } else {
      // The value attribute comes before the element's own text. If the text as a whole is one
      // expression, only its inside is evaluated; blank text leaves the variable null.
      std::u16string initial = child->AttrText(u"value").value_or(ChildText(*child));
      if (auto whole = PageRenderer::TryWholeExpression(initial)) initial = whole->Expression;
      if (!PageStrings::IsBlank(initial)) value = PageRenderer::Evaluate(initial, block, state);
      if (var.Query) {
        // Runs after the starting value is known, because its kind steers the conversion: a start
        // of 1 with "3" in the URL gives the number 3, not text.
        const Value query = Get(context.Request, u"query");
        const Value given = Get(query, *var.Query);
        if (given.IsText()) value = FromQuery(value, std::u16string(given.TextView()));
      }
    }
    // Declared at once, not after the loop, so that the next <state> can use this one in its
    // starting expression.
    block.Declare(Name(name), value);
    declared.Vars.push_back(std::move(var));
  }
  return declared;
}

// Renders the inside of a live block with its ID on the parent stack, which is how a nested
// RenderLive learns its depth and ancestors. Component counts start empty for the block and the
// page's own counts come back afterwards.
void RenderChildren(const PageElement& element, const std::u16string& id, Core::Scope& block,
                    std::u16string& out, PageRenderer::RenderState& state, bool pending = false) {
  PageContext& context = *state.Context;
  context.LiveParents.push_back(id);
  auto counts = std::move(context.ComponentCounts);
  context.ComponentCounts.clear();
  // A destructor does the restoring because rendering can end in an exception, among them the
  // signal with which a nested target block answers. It refers to counts, which is declared
  // earlier and therefore outlives it.
  struct Restore {
    PageContext& Context;
    decltype(counts)& Counts;
    ~Restore() {
      Context.LiveParents.pop_back();
      Context.ComponentCounts = std::move(Counts);
    }
  } restore{context, counts};
  if (!pending) {
    // The control writer leaves placeholders out of a rendered block.
    PageRenderer::RenderNodes(element.Children, block, out, state);
    return;
  }
  // A lazy block not loaded yet shows only its placeholder, in a scope of its own.
  for (const auto& node : element.Children) {
    const PageElement* child = AsElement(node.get());
    if (!child || child->Name != u"placeholder") continue;
    Core::ScopeRef scope = PageRenderer::ChildScope(block);
    PageRenderer::RenderState inside = state.With();
    // With this flag set, RenderLive refuses a live block inside the placeholder.
    inside.InPlaceholder = true;
    PageRenderer::RenderNodes(child->Children, *scope, out, inside);
    // Only the first placeholder is shown; a block without one renders as empty.
    return;
  }
}

}  // namespace

namespace {

// The dry run: the block rendered in its current state into a scratch buffer, to see which
// actions, bindings and uploads it shows now.
void CheckVisibleControls(const PageElement& element, const std::u16string& id, Core::Scope& block,
                          const Declared& declared, const std::u16string& block_key,
                          PageRenderer::RenderState& state, const LiveEvent& event,
                          bool file_component) {
  // The probe has its own deep copies of the state, so whatever the dry run does to a variable,
  // map or list leaves the block's state as it was.
  Core::ScopeRef probe = PageRenderer::ChildScope(block);
  for (const StateVar& var : declared.Vars) {
    Value value;
    block.TryGet(Name(var.Name), value);
    probe->Declare(Name(var.Name), DeepCopy(value));
  }
  PageRenderer::RenderState dry = state.With();
  dry.BlockScope = probe.Get();
  dry.BlockKey = block_key;
  dry.FileComponent = file_component;
  // Collected from the same element as in the real render, so the handler numbers agree.
  dry.Handlers =
      std::make_shared<const std::vector<const PageAttribute*>>(PageLive::Handlers(element));
  // These start empty, and the render fills them with the controls it meets. The checks below
  // compare the request against them.
  dry.Binds = NewMap();
  dry.ActionTokens = std::make_shared<std::set<std::u16string>>();
  dry.Uploads = std::make_shared<std::set<std::u16string>>();
  dry.StreamTargets = std::make_shared<std::set<std::u16string>>();
  dry.Locked = std::make_shared<const std::set<std::u16string>>(declared.Locked);
  std::u16string scratch;
  RenderChildren(element, id, *probe, scratch, dry);
  // Equal values under an equal proof sign to the same text, so an action that is still shown
  // gives the very token the browser sent. If a row has gone since, its button's token is no
  // longer in the set and the page counts as expired.
  if (event.Handler >= 0 && (!event.ArgsToken || !dry.ActionTokens->contains(*event.ArgsToken))) {
    throw LiveExpiredException();
  }
  for (const Value& key : MapOf(event.Binds).Keys()) {
    Value shown;
    if (!MapOf(dry.Binds).TryGet(Core::Values::ToStr(key), shown)) throw LiveExpiredException();
  }
  if (event.Files.IsMap()) {
    for (const Value& key : MapOf(event.Files).Keys()) {
      if (!dry.Uploads->contains(Core::Values::ToStr(key))) throw LiveExpiredException();
    }
  }
  // Handed on only after the checks have passed, for use by the action that follows.
  state.Context->StreamTargets = *dry.StreamTargets;
}

// The options of the first binding of `path` below the element that has any, as (trim, as).
std::optional<std::pair<bool, std::optional<std::u16string>>> BindingOf(const PageElement& element,
                                                                        std::u16string_view path) {
  std::optional<std::pair<bool, std::optional<std::u16string>>> found;
  PageRenderer::Descendants(element, [&](const PageElement& e) {
    // The walk can't be stopped early, so later elements are skipped once a match is found.
    if (found) return;
    const auto text = e.AttrText(u"bind");
    // Options follow a comma. A plain binding of the same path is passed over, so a later one with
    // options can still be found.
    if (!text || text->find(u',') == std::u16string::npos) return;
    const Syntax::BindDirective::Reading reading = Syntax::BindDirective::Read(*text);
    if (PageRenderer::BoundPath(reading.FieldPath) != path) return;
    std::optional<std::u16string> as;
    if (auto word = reading.Word(u"as")) as = std::u16string(*word);
    found.emplace(reading.Trim(), as);
  });
  return found;
}

// The values the browser's bound controls sent, written into the state they bind.
void WriteBinds(const PageElement& element, Core::Scope& block, const Declared& declared,
                const LiveEvent& event) {
  for (const Value& key_value : MapOf(event.Binds).Keys()) {
    const std::u16string key = Core::Values::ToStr(key_value);
    Value value = Get(event.Binds, key);
    const std::vector<std::u16string> parts = PageRenderer::PathParts(key);
    // PathParts gives at least one part, so front() is valid. Undeclared and locked names are
    // skipped without an error.
    if (!declared.Has(parts.front()) || declared.Locked.contains(parts.front())) continue;
    const PageRenderer::Binding binding = PageRenderer::TryBinding(block, parts);
    // Binds write to places that exist: a path that leads nowhere in the state is skipped, not
    // created.
    if (!binding.Found) continue;
    bool allowed = FormValue(value);
    if (value.IsList()) {
      allowed = true;
      for (std::size_t i = 0; i < Core::Values::ListCount(value); ++i) {
        allowed = allowed && FormValue(Core::Values::ListAt(value, i));
      }
    }
    if (!allowed) {
      Unprocessable(u"The value sent for " + key +
                    u" isn't one a form control sends: text, a number, true or false, or a list "
                    u"of those.");
    }
    // Keeps a number a number when the control sends text: "12" becomes 12. Text that can't be
    // read as a number stays text.
    if (value.IsText() && binding.Current.IsNumber()) {
      if (const std::optional<double> n = ReadNumber(value.TextView())) value = Value::Number(*n);
    }
    // Runs after the number conversion, so the options see the converted value; a problem they
    // report ends the request with 422.
    if (const auto options = BindingOf(element, key)) {
      auto [read, problem] = BoundValues::Read(value, options->first, options->second, key);
      if (problem) Unprocessable(*problem);
      value = read;
    }
    // For "count" the variable itself is assigned. For "form.name" the holder is the map in form,
    // and its key name is set in place.
    if (parts.size() == 1) {
      block.Assign(Name(parts.front()), value);
    } else {
      MapOf(binding.Holder).Set(parts.back(), value);
    }
  }
}

// The lookup of a state's starting value (its `value` attribute evaluated in the block scope)
// that the reset shorthand asks for, as a lambda over the state names.
Value DefaultsLookup(const PageElement& element, Core::Scope& block,
                     PageRenderer::RenderState& state) {
  // Builds one conditional per <state>. A single count starting at 0 gives fn(name) => $name ==
  // "count" ? (0) : null, so an unknown name yields null. ToJson quotes the name, and the
  // parentheses keep an expression with operators of its own in one piece.
  std::u16string body;
  for (const auto& node : element.Children) {
    const PageElement* child = AsElement(node.get());
    if (!child || child->Name != u"state") continue;
    std::u16string value = child->AttrText(u"value").value_or(u"");
    if (auto whole = PageRenderer::TryWholeExpression(value)) value = whole->Expression;
    if (PageStrings::IsBlank(value)) value = u"null";
    const std::u16string name = TrimDollar(child->AttrText(u"name").value_or(u""));
    body +=
        u"$name == " + Core::Values::ToJson(Value::Text(name), false) + u" ? (" + value + u") : ";
  }
  return PageRenderer::Evaluate(u"fn(name) => " + body + u"null", block, state);
}

void RunHandler(const PageElement& element, const PageAttribute& handler, Core::Scope& block,
                PageRenderer::RenderState& state, LiveEvent& event) {
  // Arguments, event and defaults live in a child scope, so they don't become variables of the
  // block.
  Core::ScopeRef scope = PageRenderer::ChildScope(block);
  for (const Value& key : MapOf(event.Args).Keys()) {
    const std::u16string name = Core::Values::ToStr(key);
    scope->Declare(Name(name), Get(event.Args, name));
  }
  // Set here on purpose after parsing: it replaces any files entry the browser put into the event
  // itself, and a handler finds a map even without uploads.
  MapOf(event.Event).Set(u"files", event.Files.IsMap() ? event.Files : NewMap());
  scope->Declare(Name(u"event"), event.Event);
  scope->Declare(Name(u" defaults"), DefaultsLookup(element, block, state));
  PageContext& context = *state.Context;
  PageRuntime& runtime = context.Runtime();
  // A handler may change files when the site allows it; rendering never does.
  Core::WendrilHost& host = runtime.Interpreter().Host();
  // The write permission belongs to the shared host, so the earlier value is kept and put back by
  // the destructor below, also when the handler throws.
  const bool could_write = host.CanWrite;
  host.CanWrite = context.AllowWrites;
  context.InHandler = true;
  struct Reset {
    PageContext& Context;
    Core::WendrilHost& Host;
    bool CouldWrite;
    ~Reset() {
      Context.InHandler = false;
      Host.CanWrite = CouldWrite;
    }
  } reset{context, host, could_write};
  const std::u16string text = handler.Value.value_or(u"");
  runtime.Run(*state.Module, [&] {
    const Syntax::DecodedText decoded = Syntax::DecodedText::Plain(text, 0);
    Core::EventHandlers::RunHandler(runtime.Interpreter(), decoded, *scope, *state.Module, false);
  });
}

std::u16string Escaped(std::u16string_view text) { return Core::Values::HtmlEscape(text); }

}  // namespace

// Renders one live block, and answers the request when the block is its target. The steps depend
// on their order: ID, proof and block key, tokens verified, state declared, visible controls
// checked, binds written, handler run, HTML rendered, new state signed. The target's HTML leaves
// through a PageResponseSignal, so rendering of the rest of the page stops there; other blocks
// append their HTML to out.
void PageRenderer::RenderLive(const PageElement& element, Core::Scope& scope, std::u16string& out,
                              RenderState& state,
                              const std::optional<std::u16string>& override_id) {
  PageContext& context = *state.Context;
  if (state.InPlaceholder)
    throw PageException(u"A live placeholder cannot contain another live block.");
  const std::size_t depth = context.LiveParents.size();
  const auto id_text = element.AttrText(u"id");
  // A generated ID depends on how many blocks were numbered before it, so it can't identify a
  // nested block from one request to the next.
  if (depth > 0 && !override_id && !id_text) {
    throw PageException(u"A nested live component needs an explicit ID.");
  }
  const std::u16string id = override_id ? *override_id
                            : id_text   ? Interpolate(*id_text, scope, state, Escaping::None)
                                        : u"live-" + PageStrings::Number(++context.LiveCounter);
  // An ID may not repeat one of its ancestors', since requests find a block by ID and parents. A
  // depth of 32 still passes, the same limit ParseRequest puts on the parent list.
  if (PageStrings::IsBlank(id) ||
      std::find(context.LiveParents.begin(), context.LiveParents.end(), id) !=
          context.LiveParents.end() ||
      depth >= 33) {
    throw PageException(
        u"Live components need distinct, nonempty IDs and no more than 32 parents.");
  }
  if (context.LiveProblem) {
    if (std::optional<std::u16string> problem = context.LiveProblem())
      throw PageException(*problem);
  }
  // A page served without a route still binds its tokens to the page and the block, so that a
  // token can't be replayed on another page, for another block or from another site folder.
  // A class component's live root on a page without a route wraps its tokens once more.
  const auto all_fields = state.ComponentFields;
  // True only for the root block of a class component that has fields, on a page without a route.
  // all_fields was taken above because state.ComponentFields is cleared further down.
  const bool file_component =
      !context.RouteProof && Core::AsRecord(state.Component) && all_fields && !all_fields->empty();
  std::u16string proof;
  if (context.RouteProof) {
    proof = *context.RouteProof;
  } else {
    const Value path = Get(context.Request, u"path");
    std::u16string page = context.PageFile;
    // Drops the last extension: without a request path, the file "a/b.c" stands for "/a/b".
    if (const size_t dot = page.rfind(u'.'); dot != std::u16string::npos) page.resize(dot);
    proof = std::u16string(file_component ? u"file-component" : u"file-page") + kNul +
            context.SiteRoot() + kNul + context.PageFile + kNul +
            (path.IsText() ? std::u16string(path.TextView()) : u"/" + page);
  }
  // Every token of the block is signed under this key. Template path and parents are part of it,
  // so the same ID in another template or at another place in the nesting gives another key.
  std::u16string block_key = proof + kNul + state.TemplatePath + kNul + id;
  if (depth > 0) {
    block_key += kNul + std::u16string(u"parents");
    for (const auto& parent : context.LiveParents) block_key += kNul + parent;
  }
  // The closing word keeps state tokens apart from argument tokens, whose proof ends in the parts
  // HandlerScope adds.
  const std::u16string state_proof = block_key + kNul + u"state";
  const bool lazy = FlagOn(element, u"lazy");
  const bool defer = FlagOn(element, u"defer");
  if (lazy && defer) throw PageException(u"A live block uses either lazy or defer.");
  // Loading later needs the mount request, which only routed blocks send.
  std::optional<std::u16string_view> lazy_mode;
  if (context.RouteProof && (lazy || defer)) lazy_mode = lazy ? u"visible" : u"defer";
  auto handlers =
      std::make_shared<const std::vector<const PageAttribute*>>(PageLive::Handlers(element));
  Core::ScopeRef block = ChildScope(scope);

  LiveEvent* event = context.Live.get();
  const bool target = event && event->Block == id;
  // Holds when the request's outermost parents are exactly the blocks open now. With parents a and
  // b in the request, block b inside a has depth 1 and passes, as Parents[0] is a.
  bool ancestors = event && event->Parents.size() >= depth;
  for (std::size_t i = 0; ancestors && i < depth; ++i) {
    ancestors = event->Parents[i].first == context.LiveParents[i];
  }
  Value restored;
  Value signed_binds = NewMap();
  if (target) {
    // The target must sit exactly where the browser saw it: same ancestors and no further ones.
    if (!ancestors || event->Parents.size() != depth) throw LiveExpiredException();
    // Passing a proof makes a missing token count as expired. For a file component the outer
    // wrapping comes off first, the reverse of FileLiveToken below.
    const Value token = PageLive::Verify(
        file_component ? InnerLiveToken(event->StateToken) : event->StateToken, state_proof);
    // Only the mount request (-2) loads a waiting block, and only a waiting block takes it.
    const bool waiting = Core::Values::Truthy(Get(token, u"pending"));
    if (waiting != (event->Handler == -2) || (waiting && !lazy_mode)) throw LiveExpiredException();
    restored = Get(token, u"values");
    // A waiting block was signed with no values, so its restored map is empty and DeclareState
    // works out the starting values now, at the mount request.
    if (!restored.IsMap()) restored = NewMap();
    event->State = restored;
    const Value binds = Get(token, u"binds");
    if (binds.IsMap()) signed_binds = binds;
    // Each bound name must have been on the page when the token was signed. CheckVisibleControls
    // later asks whether it is still there.
    for (const Value& key : MapOf(event->Binds).Keys()) {
      Value shown;
      if (!MapOf(signed_binds).TryGet(Core::Values::ToStr(key), shown))
        throw LiveExpiredException();
    }
  } else if (ancestors && event->Parents.size() > depth && event->Parents[depth].first == id) {
    // This block encloses the target: it renders in the state the browser holds.
    const std::u16string& held = event->Parents[depth].second;
    // The token lies one place past the shared ancestors: at depth 1 it is the second parent's. It
    // is verified under this block's own proof.
    const Value token = PageLive::Verify(file_component ? InnerLiveToken(held) : held, state_proof);
    // A waiting block shows only its placeholder, which can't hold a live block, so it can't
    // enclose the target.
    if (Core::Values::Truthy(Get(token, u"pending"))) throw LiveExpiredException();
    restored = Get(token, u"values");
  }

  // Loads the content at once if the block is the target or encloses it; otherwise a lazy or
  // deferred block on a routed page waits.
  const bool pending = lazy_mode && !target && restored.IsNull();
  // A class component's live root keeps its stored fields as state, less those the block
  // declares itself.
  std::vector<std::u16string> fields;
  if (state.ComponentFields) {
    for (const std::u16string& field : *state.ComponentFields) {
      // A <state> of the same name takes the field's place, so that the name isn't declared twice.
      bool own = false;
      for (const auto& node : element.Children) {
        const PageElement* child = AsElement(node.get());
        own = own || (child && child->Name == u"state" &&
                      TrimDollar(child->AttrText(u"name").value_or(u"")) == field);
      }
      if (!own) fields.push_back(field);
    }
  }
  const Value component = state.Component;
  // Cleared once this block has claimed them, so that blocks rendered later with this state don't
  // take the same component's fields as their own.
  state.Component = Value();
  state.ComponentFields = nullptr;
  // The record as it started, to tell which fields the browser or the action changed.
  const Value copy = Core::AsRecord(component) ? Core::Record::Copy(component) : Value();
  const Declared declared =
      pending ? Declared{}
              : DeclareState(element, *block, state, restored, fields, component, copy);
  if (target) {
    const std::int64_t h = event->Handler;
    const auto count = static_cast<std::int64_t>(handlers->size());
    // Valid numbers run from -2 to count - 1: -2 mounts, -1 sends only bound values, 0 and up name
    // a handler. Files need a handler to receive them.
    if (h >= count || h < -2 || (event->Files.IsMap() && h < 0)) throw LiveExpiredException();
    if (h >= 0) {
      // The proof contains the handler's number, name and text, so arguments signed for one
      // handler don't pass for another, nor after its text was edited.
      event->Args =
          PageLive::Verify(file_component ? InnerLiveToken(event->ArgsToken) : event->ArgsToken,
                           HandlerScope(block_key, static_cast<std::int32_t>(h),
                                        *(*handlers)[static_cast<size_t>(h)]));
    }
    // Must come before WriteBinds: the check is about the page as the browser saw it, and new
    // values could already show or hide controls.
    if (h >= 0 || MapOf(event->Binds).Count() > 0) {
      CheckVisibleControls(element, id, *block, declared, block_key, state, *event, file_component);
    }
    WriteBinds(element, *block, declared, *event);
    // The record and the block's field variables agree while the action runs, so its own
    // methods see the state the browser holds; afterwards whichever side it changed wins.
    Core::Record* record = Core::AsRecord(component);
    Core::IShapeEvaluator* types = &context.Runtime().Interpreter().Types();
    // Holds the fields' values after the binds and before the action. The pointers lead into
    // declared.Vars, which is const and doesn't move.
    std::vector<std::pair<const StateVar*, Value>> before;
    for (const StateVar& var : declared.Vars) {
      Value value;
      if (!record || !var.Field || !block->TryGet(Name(var.Name), value)) continue;
      record->SetField(types, var.Name, value);
      before.emplace_back(&var, Core::Record::Copy(value));
    }
    if (h >= 0) RunHandler(element, *(*handlers)[static_cast<size_t>(h)], *block, state, *event);
    for (const auto& [var, was] : before) {
      Value value;
      block->TryGet(Name(var->Name), value);
      // With 1 before the action, a handler that sets the variable to 2 gives the record 2, while
      // a method that sets the field to 3 gives the block 3. If both changed, the variable wins,
      // as it is tested first.
      if (!SameClassValue(value, was)) {
        record->SetField(types, var->Name, value);
      } else if (const Value field = record->GetField(var->Name); !SameClassValue(field, was)) {
        block->Assign(Name(var->Name), field);
      }
    }
  }
  // Fields that changed may change what render() gives, so it runs again.
  if (const Core::Record* record = Core::AsRecord(component); record && all_fields) {
    const Core::Record& started = *Core::AsRecord(copy);
    // Goes over all fields, including those a <state> took over, and compares with the copy made
    // before any value was restored or written.
    const bool changed =
        std::any_of(all_fields->begin(), all_fields->end(), [&](const std::u16string& name) {
          return !SameClassValue(record->GetField(name), started.GetField(name));
        });
    if (changed) RenderAgain(component, state);
  }

  // Made only now, so that it carries what a second render() may have put into state. The
  // collecting sets stay null, as they serve the dry run.
  RenderState inner = state.With();
  inner.BlockScope = block.Get();
  inner.BlockKey = block_key;
  inner.Handlers = handlers;
  inner.Binds = NewMap();
  inner.ActionTokens = nullptr;
  inner.Uploads = nullptr;
  inner.StreamTargets = nullptr;
  inner.FileComponent = file_component;
  inner.Locked = std::make_shared<const std::set<std::u16string>>(declared.Locked);
  std::u16string html;
  const bool skip = target && context.SkipRender;
  if (skip) {
    // The browser keeps its present content, so the names bound there must stay in the new token;
    // an empty map would make its next bound value count as expired.
    inner.Binds = signed_binds;
  } else {
    RenderChildren(element, id, *block, html, inner, pending);
  }

  auto values = MapObject::Make();
  auto query = MapObject::Make();
  for (const StateVar& var : declared.Vars) {
    Value value;
    block->TryGet(Name(var.Name), value);
    // A function has no JSON form to put into the token.
    if (value.IsFunction()) {
      throw PageException(u"State $" + var.Name +
                          u" holds a lambda, which can't be sent to the browser.");
    }
    // An untouched field stays out of the token and is taken from the component again next time. A
    // restored one stays in, even when its value equals the starting one.
    if (var.Field && !var.Restored && SameClassValue(value, var.Started)) continue;
    values->Set(var.Name, value);
    if (var.Query) {
      if (!FormValue(value)) {
        throw PageException(u"State $" + var.Name +
                            u" must be text, a number, a boolean or null to sync with the URL.");
      }
      query->Set(*var.Query, value);
    }
  }
  // These three keys are what the verifying branches above read back. Signing has to follow
  // rendering, because the render fills inner.Binds.
  auto signed_state = MapObject::Make();
  signed_state->Set(u"values", Value::Object(values));
  signed_state->Set(u"binds", inner.Binds);
  signed_state->Set(u"pending", Value::Boolean(pending));
  std::u16string token = PageLive::Sign(Value::Object(signed_state), state_proof);
  if (file_component) token = FileLiveToken(token);

  std::u16string tag = u"div";
  if (const auto as = element.AttrText(u"as"); as && !PageStrings::IsBlank(*as)) {
    tag = std::u16string(PageStrings::Trim(*as));
  }
  std::u16string root = u"<" + tag + u" data-wd-live=\"" + Escaped(id) + u"\"";
  if (context.RouteProof) root += u" data-wd-route=\"" + Escaped(*context.RouteProof) + u"\"";
  root += u" data-wd-state=\"" + Escaped(token) + u"\"";
  // pending is true only when lazy_mode has a value, so the dereference holds.
  if (pending) root += u" data-wd-live-lazy=\"" + std::u16string(*lazy_mode) + u"\"";
  // Events, redirect and download are outcomes of a request, so only the answering block carries
  // them.
  if (target) {
    if (skip) root += u" data-wd-live-preserve";
    if (!context.Events.empty()) {
      root +=
          u" data-wd-events=\"" +
          Escaped(Core::Values::ToJson(
              Value::Object(Core::ListObject::Make(std::vector<Value>(context.Events))), false)) +
          u"\"";
    }
    if (context.Redirect) root += u" data-wd-redirect=\"" + Escaped(*context.Redirect) + u"\"";
    if (context.Download.IsMap()) {
      root +=
          u" data-wd-download=\"" + Escaped(Core::Values::ToJson(context.Download, false)) + u"\"";
    }
  }
  if (query->Count() > 0) {
    root +=
        u" data-wd-query=\"" + Escaped(Core::Values::ToJson(Value::Object(query), false)) + u"\"";
  }
  for (const PageAttribute& a : element.Attributes) {
    // These four steer the block itself and are not copied; id is written once at the end, in its
    // final form.
    if (a.Name == u"id" || a.Name == u"as" || a.Name == u"lazy" || a.Name == u"defer") continue;
    root += u" " + (a.WrittenName.empty() ? a.Name : a.WrittenName);
    if (a.Value) {
      // Filled from the outer scope, so the block's own state isn't visible in the attributes of
      // its root element.
      std::u16string filled = Interpolate(*a.Value, scope, state, Escaping::Html);
      std::u16string quoted;
      // A double quote would end the attribute early, whether it was written in the page or filled
      // in.
      for (char16_t c : filled)
        quoted += c == u'"' ? std::u16string(u"&quot;") : std::u16string(1, c);
      root += u"=\"" + quoted + u"\"";
    }
  }
  root += u" id=\"" + Escaped(id) + u"\">" + html + u"</" + tag + u">";
  if (target) {
    event->Html = root;
    PageResult result;
    result.Body = root;
    if (context.RouteProof) result.Set(u"X-Wendril-Fragment", u"1");
    context.NoStore = true;
    // Leaves any enclosing blocks unfinished, and RenderChildren's destructors put their context
    // back on the way out.
    throw PageResponseSignal(std::move(result));
  }
  out += root;
}

// Handler 0, an on-click, adds the parts action:0, on-click and the handler's text to the block
// key. Moving or editing a handler therefore makes its earlier argument tokens expire.
std::u16string PageRenderer::HandlerScope(const std::u16string& block_key, std::int32_t number,
                                          const PageAttribute& handler) {
  return block_key + kNul + u"action:" + PageStrings::Number(number) + kNul +
         (handler.WrittenName.empty() ? handler.Name : handler.WrittenName) + kNul +
         handler.Value.value_or(u"");
}

// Goes from the innermost scope outwards and stops before stop, or after the outermost scope if
// stop is null. The first value met for a name is kept, so inner variables hide outer ones;
// functions are left out.
Value PageRenderer::LocalVariables(Core::Scope& scope, const Core::Scope* stop) {
  auto map = MapObject::Make();
  for (Core::Scope* at = &scope; at && at != stop; at = at->Parent()) {
    for (const auto& [name, value] : at->OwnVariables()) {
      const std::u16string& text = Core::Names::Text(name);
      Value seen;
      if (value.IsFunction() || map->TryGet(text, seen)) continue;
      map->Set(text, value);
    }
  }
  return Value::Object(map);
}

// Strips only leading dollar signs: "$form.name" becomes "form.name", the form in which bound
// paths are compared.
std::u16string PageRenderer::BoundPath(std::u16string_view field_path) {
  while (!field_path.empty() && field_path.front() == u'$') field_path.remove_prefix(1);
  return std::u16string(field_path);
}

// "form.name" gives form and name. Empty text gives one empty part, so the result is never empty
// and callers may use front() and back().
std::vector<std::u16string> PageRenderer::PathParts(std::u16string_view path) {
  std::vector<std::u16string> parts;
  for (size_t at = 0;;) {
    const size_t dot = path.find(u'.', at);
    parts.emplace_back(path.substr(at, dot == std::u16string_view::npos ? dot : dot - at));
    if (dot == std::u16string_view::npos) break;
    at = dot + 1;
  }
  return parts;
}

PageRenderer::Binding PageRenderer::TryBinding(Core::Scope& block_scope,
                                               const std::vector<std::u16string>& parts) {
  Binding binding;
  // Only the block's own variables can be bound; one of the same name in an outer scope doesn't
  // count.
  if (parts.empty() || !block_scope.HasOwn(Name(parts.front()))) return binding;
  Value current;
  if (!block_scope.TryGet(Name(parts.front()), current)) return binding;
  Value holder;
  // Follows the path one map at a time. For "form.name" the single step makes the form map the
  // holder and its name entry the current value. A missing key or a value that isn't a map leaves
  // Found unset.
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const Value plain = Core::Values::Unwrap(current);
    if (!plain.IsMap()) return binding;
    Value next;
    if (!MapOf(plain).TryGet(parts[i], next)) return binding;
    holder = plain;
    current = next;
  }
  binding.Found = true;
  binding.Current = current;
  // Null for a path of one part, where the variable itself is assigned and no map is written.
  binding.Holder = holder;
  return binding;
}

}  // namespace Wendril::Web
