// Script errors, their values and the error type tree behind catch.
#include <stdexcept>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Values/ControlSignal.h"
#include "Wendril.Core/Runtime/Values/ErrorType.h"
#include "Wendril.Core/Runtime/Values/ErrorTypes.h"
#include "Wendril.Core/Runtime/Values/ErrorValue.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Encode;

// Script text of a value as UTF-8, so it can be compared with plain string literals.
std::string Str(const Value& v) { return Encode(Values::ToStr(v)); }

TEST(WendrilException, TypeAndLocation) {
  // An empty type falls back on "Error". With neither file nor line set there is no location, and
  // the printed form starts with the type.
  WendrilException plain(u"Boom.", u"");
  EXPECT_EQ(Encode(plain.Type()), "Error");
  EXPECT_FALSE(plain.Location());
  EXPECT_EQ(Encode(plain.ToString()), "Error: Boom.");
  EXPECT_STREQ(plain.what(), "Boom.");

  // The location keeps the last part of the path, cut at a slash or a backslash. A zero line or
  // column is left out, and a line without a file is shown under the name "script": {nullopt, 4,
  // 0} gives "script:4".
  struct Case {
    std::optional<std::u16string> file;
    int line;
    int column;
    const char* location;
  } cases[] = {
      {u"/srv/app/app.wendril", 2, 11, "app.wendril:2:11"},
      {u"/srv/app/app.wendril", 2, 0, "app.wendril:2"},
      {u"C:\\app\\app.wendril", 0, 0, "app.wendril"},
      {std::nullopt, 4, 0, "script:4"},
  };
  for (const Case& c : cases) {
    WendrilException e(u"Unknown command @nope().", u"Name");
    e.SetFile(c.file);
    e.SetLine(c.line);
    e.SetColumn(c.column);
    ASSERT_TRUE(e.Location());
    EXPECT_EQ(Encode(*e.Location()), c.location);
    EXPECT_EQ(Encode(e.ToString()), std::string(c.location) + ": Name: Unknown command @nope().");
  }
}

TEST(WendrilException, MessageFollowsTheFormOfTheFile) {
  // The first wording is for markup files, the second for code files. Until a form is recorded,
  // Message() gives the markup wording.
  const Syntax::Wording words(u"The <set> element needs a name attribute.",
                              u"The set statement needs a name argument.");
  WendrilException code(words, u"Syntax");
  EXPECT_EQ(Encode(code.Message()), "The <set> element needs a name attribute.");
  // An unknown form records nothing, so the true after it still counts and switches the message to
  // the code wording.
  code.InFile(std::nullopt);
  code.InFile(true);
  code.InFile(false);  // the first recorded form wins
  EXPECT_EQ(Encode(code.Message()), "The set statement needs a name argument.");
  WendrilException markup(words, u"Syntax");
  markup.InFile(false);
  EXPECT_EQ(Encode(markup.Message()), "The <set> element needs a name attribute.");
}

TEST(WendrilException, FirstArgumentPlaceWins) {
  WendrilException e(u"Bad.", u"Argument");
  // AtArgument returns the error, so calls can be chained. The place recorded first stays, and
  // "mode" is dropped.
  e.AtArgument(u"path", 0, false).AtArgument(u"mode", 1, true);
  ASSERT_TRUE(e.Argument());
  EXPECT_EQ(*e.Argument(), (ArgumentPlace{u"path", 0, false}));
}

TEST(WendrilException, ErrorValue) {
  WendrilException inner(u"Disk gone.", u"IO");
  WendrilException outer(u"Payment needed.", u"NotFound", std::make_exception_ptr(inner));
  outer.SetLine(3);
  // Fields added here show up beside type, message and line in the map that scripts see.
  outer.Fields().Set(u"status", Value::Number(402));
  outer.Fields().Set(u"order", Value::Text(u"A1"));
  const Value v = outer.ToValue();
  // The value has a kind of its own but calls itself a map and can be read through MapObject, so
  // script code can treat a caught error like any other map.
  ASSERT_EQ(v.Kind(), ValueKind::Error);
  EXPECT_EQ(Encode(Values::TypeOf(v)), "map");
  const auto* map = v.As<MapObject>();
  EXPECT_EQ(Str(map->Get(u"type")), "NotFound");
  EXPECT_EQ(Str(map->Get(u"message")), "Payment needed.");
  EXPECT_EQ(map->Get(u"line").AsNumber(), 3);
  // Column and file were never set, and they read as null, not as zero or empty text.
  EXPECT_TRUE(map->Get(u"column").IsNull());
  EXPECT_TRUE(map->Get(u"file").IsNull());
  // The error's own status field replaces its type's 404.
  EXPECT_EQ(map->Get(u"status").AsNumber(), 402);
  EXPECT_EQ(Str(map->Get(u"order")), "A1");
  // The cause is a script error, so it reads as a map too and a script can follow the chain.
  const Value cause = map->Get(u"cause");
  ASSERT_TRUE(cause.IsMap());
  EXPECT_EQ(Str(cause.As<MapObject>()->Get(u"message")), "Disk gone.");
  // The value holds the very error it was made from.
  EXPECT_TRUE(v.As<ErrorValue>()->Error().SameError(outer));

  // A host exception as cause is hidden from scripts, where the field reads null. C++ code can
  // still get it from Cause(), while CauseError() gives null because it isn't a script error.
  WendrilException hosted(u"x", u"Type", std::make_exception_ptr(std::runtime_error("host")));
  EXPECT_TRUE(hosted.ToValue().As<MapObject>()->Get(u"cause").IsNull());
  EXPECT_TRUE(hosted.Cause());
  EXPECT_EQ(hosted.CauseError(), nullptr);
}

// A scope holding declared error types, as the interpreter's scopes would.
class FakeScope final : public IErrorScope {
 public:
  // Owns the declared types, while each type made by Declare holds this scope in return. A test
  // has to clear the list at its end, or the cycle keeps both alive.
  std::vector<Ref<ErrorType>> Types;
  // Compares names exactly. The pointer is borrowed and stays good as long as the list, or another
  // Ref, holds the type; null means the name isn't declared here.
  ErrorType* FindErrorType(std::u16string_view name) const override {
    for (const Ref<ErrorType>& t : Types) {
      if (t->Name() == name) return t.Get();
    }
    return nullptr;
  }
  std::vector<std::u16string> ErrorTypeNames() const override {
    std::vector<std::u16string> names;
    for (const Ref<ErrorType>& t : Types) names.push_back(t->Name());
    return names;
  }
};

// Puts a type in the scope without linking it to its parent. The test may call Link() itself or
// leave that to the first use, so a parent can be declared after its child.
Ref<ErrorType> Declare(const std::shared_ptr<FakeScope>& scope, std::u16string name,
                       std::u16string extends, std::optional<std::int32_t> status = {}) {
  ErrorType::Declaration d;
  d.Name = std::move(name);
  d.Extends = std::move(extends);
  d.Status = status;
  d.Scope = scope;
  auto type = MakeRef<ErrorType>(std::move(d));
  scope->Types.push_back(type);
  return type;
}

// Names from the error's own type up to the root, as UTF-8.
std::vector<std::string> ChainOf(const WendrilException& e) {
  std::vector<std::string> names;
  for (const std::u16string& n : ErrorTypes::Chain(e)) names.push_back(Encode(n));
  return names;
}

TEST(ErrorTypes, ChainsAndCatchMatching) {
  auto scope = std::make_shared<FakeScope>();
  Ref<ErrorType> person = Declare(scope, u"PersonNotFound", u"NotFound");
  person->Link();
  WendrilException declared = person->Create(nullptr, nullptr);
  // A name with letters outside ASCII, so that the cases below test upper and lower case beyond A
  // to Z.
  Ref<ErrorType> too_big = Declare(scope, u"Gr\u00F6\u00DFeFalsch", u"Validation");
  too_big->Link();
  WendrilException umlaut = too_big->Create(nullptr, nullptr);
  EXPECT_EQ(ChainOf(declared), (std::vector<std::string>{"PersonNotFound", "NotFound", "Error"}));

  // A name matches if it is the error's own type or one further up its chain. Case and blanks
  // around the name don't count: "  NotFound " matches PersonNotFound through its parent. Ö
  // matches ö, but the spelling with plain O and SS isn't the same name.
  struct Case {
    // A reference, so the errors must outlive the table; both are locals declared above it.
    const WendrilException& error;
    const char16_t* name;
    bool matches;
  } cases[] = {
      {declared, u"notfound", true},
      {declared, u"  NotFound ", true},
      {declared, u"Error", true},
      {declared, u"Conflict", false},
      {umlaut, u"GR\u00D6\u00DFEFALSCH", true},
      {umlaut, u"gr\u00F6\u00DFefalsch", true},
      {umlaut, u"GROSSEFALSCH", false},
      {umlaut, u"VALIDATION", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorTypes::Matches(c.error, c.name), c.matches) << Encode(c.name);
  }

  // A type name that is neither built in nor declared still works in a catch: its chain is the
  // name itself, then Error.
  WendrilException unknown(u"x", u"Mystery");
  EXPECT_EQ(ChainOf(unknown), (std::vector<std::string>{"Mystery", "Error"}));
  EXPECT_TRUE(ErrorTypes::Matches(unknown, u"mystery"));
  EXPECT_TRUE(ErrorTypes::Matches(unknown, u"Error"));
  // The declared types are no longer needed, so the cycle with their scope is cut here; the rest
  // uses built-in types.
  scope->Types.clear();
  // The chain gives the registered spelling, NotFound, and not the one the error was made with.
  WendrilException lower(u"x", u"notfound");
  EXPECT_EQ(ChainOf(lower), (std::vector<std::string>{"NotFound", "Error"}));
  // Shape sits below Type, so catching Type also catches Shape errors.
  WendrilException shape(u"x", u"Shape");
  EXPECT_EQ(ChainOf(shape), (std::vector<std::string>{"Shape", "Type", "Error"}));
}

TEST(ErrorTypes, Statuses) {
  auto scope = std::make_shared<FakeScope>();
  // SeatTaken sets no status and is never linked explicitly, yet it gets 409 from Conflict, so its
  // parent is found on use.
  Ref<ErrorType> clash = Declare(scope, u"SeatTaken", u"Conflict");
  struct Case {
    WendrilException error;
    std::optional<int> status;
  } cases[] = {
      {WendrilException(u"x", u"ModelNotFound"), 404},
      {clash->Create(nullptr, nullptr), 409},
      {WendrilException(u"x", u"Timeout"), std::nullopt},
      {WendrilException(u"x", u"JobTimeout"), std::nullopt},
      {WendrilException(u"x", u"Connection"), 503},
  };
  for (const Case& c : cases) {
    // A status is inherited along the chain: ModelNotFound gets 404 from NotFound. An empty result
    // means that no type in the chain has one, as with JobTimeout below Timeout.
    EXPECT_EQ(ErrorTypes::StatusOf(c.error), c.status) << Encode(c.error.Type());
  }
  scope->Types.clear();
}

TEST(ErrorTypes, Registry) {
  // Pins the number of built-in types and both ends of their order. Adding or removing one means
  // changing this number, and Error has to stay first.
  EXPECT_EQ(ErrorTypes::All().size(), 50u);
  EXPECT_EQ(Encode(ErrorTypes::All().front()->Name()), "Error");
  EXPECT_EQ(Encode(ErrorTypes::All().back()->Name()), "Migration");
  // A retired name isn't an alias: Find doesn't know it, and RenamedMessage supplies the text that
  // names its successor.
  EXPECT_EQ(ErrorTypes::Find(u"QueryError"), nullptr);
  // Find ignores case and FindExact doesn't.
  EXPECT_NE(ErrorTypes::Find(u"query"), nullptr);
  EXPECT_EQ(ErrorTypes::FindExact(u"query"), nullptr);
  EXPECT_EQ(ErrorTypes::Find(u""), nullptr);
  ASSERT_TRUE(ErrorTypes::RenamedMessage(u"QueryError"));
  EXPECT_EQ(Encode(*ErrorTypes::RenamedMessage(u"QueryError")),
            "The error type QueryError was renamed to Query.");
  // Old names are matched with their exact spelling, unlike the lookup by Find.
  EXPECT_FALSE(ErrorTypes::RenamedMessage(u"queryerror"));
  EXPECT_TRUE(ErrorTypes::Find(u"ModelNotFound")->IsA(u"notfound"));

  Value member;
  ErrorType* timeout = ErrorTypes::Find(u"JobTimeout");
  // The result tells whether the member exists, and the value may still be null: status is a
  // member of JobTimeout without a value, while "nope" isn't a member at all.
  ASSERT_TRUE(timeout->TryGetMember(u"extends", member));
  EXPECT_EQ(Str(member), "Timeout");
  ASSERT_TRUE(timeout->TryGetMember(u"status", member));
  EXPECT_TRUE(member.IsNull());
  EXPECT_FALSE(timeout->TryGetMember(u"nope", member));
  // Borrowed wraps the registry's pointer, so the test doesn't own the type.
  EXPECT_EQ(Encode(Values::TypeOf(Value::Borrowed(timeout))), "error_type");
  EXPECT_EQ(Encode(Values::Describe(Value::Borrowed(timeout))), "an error_type (JobTimeout)");
}

// Runs Create and hands back the error it threw.
WendrilException CreateFails(ErrorType* type, std::vector<Value> positional, Ref<MapObject> named) {
  try {
    type->Create(ListObject::Make(std::move(positional)), named);
  } catch (const WendrilException& e) {
    return e;
  }
  // FAIL() returns without a value and can't be used in this function, so the failure is recorded
  // and an empty error returned, on which the caller's own checks then fail too.
  ADD_FAILURE() << "no error";
  return WendrilException(u"", u"");
}

TEST(ErrorTypes, MakingErrors) {
  ErrorType* not_found = ErrorTypes::Find(u"NotFound");
  // One positional value is the message; a second is refused, since the other fields have to be
  // named.
  WendrilException two = CreateFails(not_found, {Value::Text(u"a"), Value::Text(u"b")}, nullptr);
  EXPECT_EQ(Encode(two.Type()), "Argument");
  EXPECT_EQ(Encode(two.Message()),
            "NotFound() takes its fields by name, such as NotFound(message: '...'), and at most "
            "one message.");

  // A cause may be an error or a text, but not a number. The message names the kind and value it
  // was given.
  auto five = MapObject::Make();
  five->Set(u"cause", Value::Number(5));
  EXPECT_EQ(Encode(CreateFails(not_found, {}, five).Message()),
            "The cause of a NotFound is an error, such as $err in a catch, not a number (5).");

  // A text given as cause is wrapped in a plain Error with that text as its message. As no message
  // is given, the new error falls back on the name of its type. The id has no special meaning here
  // and becomes a field.
  auto text_cause = MapObject::Make();
  text_cause->Set(u"cause", Value::Text(u"disk full"));
  text_cause->Set(u"id", Value::Number(7));
  WendrilException made = not_found->Create(nullptr, text_cause);
  EXPECT_EQ(Encode(made.Message()), "NotFound");
  ASSERT_NE(made.CauseError(), nullptr);
  EXPECT_EQ(Encode(made.CauseError()->Type()), "Error");
  EXPECT_EQ(Encode(made.CauseError()->Message()), "disk full");
  EXPECT_EQ(made.Fields().Get(u"id").AsNumber(), 7);
  EXPECT_EQ(made.Declared(), not_found);

  // An error value as cause gives back the error it holds.
  auto again = MapObject::Make();
  again->Set(u"cause", made.ToValue());
  again->Set(u"message", Value::Text(u"Still missing."));
  // A message given by name wins over the positional one.
  WendrilException chained = not_found->Create(ListObject::Make({Value::Text(u"ignored")}), again);
  EXPECT_EQ(Encode(chained.Message()), "Still missing.");
  EXPECT_TRUE(chained.CauseError()->SameError(made));

  Value ignored;
  // Error types read nothing of the call context for "new".
  alignas(16) unsigned char context_storage[256] = {};
  auto& context = *reinterpret_cast<CallContext*>(context_storage);
  // Calling "new" throws an error that names the replacement; it doesn't return false as for an
  // unknown method.
  try {
    not_found->TryCallMethod(context, u"new", ignored);
    ADD_FAILURE();
  } catch (const WendrilException& e) {
    EXPECT_EQ(Encode(e.Type()), "Retired");
    EXPECT_EQ(Encode(e.Message()),
              "->new() is gone: call the error type to make an error, NotFound(...).");
  }
}

TEST(ErrorTypes, LinkingDeclaredTypes) {
  auto scope = std::make_shared<FakeScope>();
  // Each of the two extends the other. Link must notice the circle and refuse it with a Syntax
  // error, or following the parents would never end.
  Ref<ErrorType> a = Declare(scope, u"Alpha", u"Beta");
  Ref<ErrorType> b = Declare(scope, u"Beta", u"Alpha");
  try {
    a->Link();
    ADD_FAILURE();
  } catch (const WendrilException& e) {
    EXPECT_EQ(Encode(e.Type()), "Syntax");
  }
  // No known name is close to "Nowhere", so the message explains how to declare it. "NotFund"
  // below is one letter short of NotFound and gets a suggestion instead.
  Ref<ErrorType> lost = Declare(scope, u"Lost", u"Nowhere");
  try {
    lost->Link();
    ADD_FAILURE();
  } catch (const WendrilException& e) {
    EXPECT_EQ(Encode(e.Type()), "Name");
    EXPECT_EQ(Encode(e.Message()),
              "The error Lost extends 'Nowhere', which isn't an error type. Declare it with "
              "<error name=\"Nowhere\">.");
  }
  Ref<ErrorType> typo = Declare(scope, u"Late", u"NotFund");
  try {
    typo->Link();
    ADD_FAILURE();
  } catch (const WendrilException& e) {
    EXPECT_EQ(Encode(e.Message()),
              "The error Late extends 'NotFund', which isn't an error type. Did you mean "
              "NotFound?");
  }
  // Still unlinked: the next use tries again, and finds the type once declared.
  Declare(scope, u"Nowhere", u"Error");
  // The failed attempt above must leave no trace in the type, or this second one couldn't succeed.
  lost->Link();
  EXPECT_EQ(Encode(lost->Parent()->Name()), "Nowhere");
  // Types and their scope hold each other; the interpreter cuts this when it ends.
  scope->Types.clear();
}

// Field mapping as the type system would install it: `id` must be a number.
Value MapIdField(const ErrorType& type, const Ref<MapObject>& fields) {
  // Problems are gathered over all fields before anything is thrown, so one error can report every
  // bad field.
  auto problems = ListObject::Make();
  for (const MapObject::Entry& e : fields->Snapshot()) {
    auto problem = MapObject::Make();
    if (e.Key.TextView() != u"id") {
      // Paths start at "$", the root of the mapped value. Create drops that prefix, so "$.id"
      // shows as "id" in its message.
      problem->Set(u"path", Value::Text(u"$." + std::u16string(e.Key.TextView())));
      problem->Set(u"message", Value::Text(u"is not a field of " + type.Name()));
    } else if (!e.Item.IsNumber()) {
      problem->Set(u"path", Value::Text(u"$.id"));
      problem->Set(u"message", Value::Text(u"must be an int"));
    } else {
      // A numeric id is right and adds no problem.
      continue;
    }
    problems->Append(Value::Object(problem));
  }
  // The contract of the mapper: give back the fields to use, or throw a Shape error whose
  // "problems" field lists a path and a message for each bad field.
  if (problems->Count() == 0) return Value::Object(fields);
  WendrilException shape(u"Shape problems.", u"Shape");
  shape.Fields().Set(u"problems", Value::Object(problems));
  throw shape;
}

std::u16string FillTemplate(const ErrorType&, std::u16string_view text, const MapObject& fields) {
  // Stands in for the interpreter: "{id}" reads the field.
  std::u16string out(text);
  const std::size_t at = out.find(u"{id}");
  // Replaces the first "{id}", four characters long, and leaves text without it unchanged.
  if (at != std::u16string::npos) out.replace(at, 4, Values::ToStr(fields.Get(u"id")));
  return out;
}

TEST(ErrorTypes, DeclaredTypesWithFields) {
  // A local object whose address is installed, so it has to be taken out again before the test
  // returns.
  ErrorTypeServices services;
  services.MapFields = &MapIdField;
  services.Interpolate = &FillTemplate;
  ErrorTypeServices::Install(&services);
  auto scope = std::make_shared<FakeScope>();
  ErrorType::Declaration d;
  d.Name = u"PersonNotFound";
  d.Extends = u"NotFound";
  d.Template = u"No person with id {id}";
  d.Fields = {ErrorField{u"id", u"int", false, std::nullopt}};
  d.Scope = scope;
  auto person = MakeRef<ErrorType>(std::move(d));
  scope->Types.push_back(person);

  auto good = MapObject::Make();
  good->Set(u"id", Value::Number(7));
  // The fields go through the mapper, and the template is then filled from them: id 7 gives "No
  // person with id 7".
  WendrilException made = person->Create(nullptr, good);
  EXPECT_EQ(Encode(made.Message()), "No person with id 7");
  EXPECT_EQ(ErrorTypes::StatusOf(made), 404);
  EXPECT_EQ(Encode(person->Example()), "id: ...");

  // Both entries are wrong in their own way: id has the wrong kind and name isn't declared.
  auto bad = MapObject::Make();
  bad->Set(u"id", Value::Text(u"x"));
  bad->Set(u"name", Value::Text(u"Ann"));
  WendrilException refused = CreateFails(person.Get(), {}, bad);
  // The mapper's Shape error doesn't reach the caller. Create turns it into an Argument error with
  // a line per problem, in the order of the fields, and closes with the fields the type does have.
  EXPECT_EQ(Encode(refused.Type()), "Argument");
  EXPECT_EQ(Encode(refused.Message()),
            "PersonNotFound() was given fields that don't fit it:\n"
            "  id: must be an int\n"
            "  name: is not a field of PersonNotFound\n"
            "Its fields are: id: int.");

  // With neither a template nor a message given, the description serves as the message.
  ErrorType::Declaration plain;
  plain.Name = u"Outage";
  plain.Extends = u"Error";
  plain.Description = u"The lights went out.";
  plain.Scope = scope;
  auto outage = MakeRef<ErrorType>(std::move(plain));
  EXPECT_EQ(Encode(outage->Create(nullptr, nullptr).Message()), "The lights went out.");
  auto extra = MapObject::Make();
  extra->Set(u"room", Value::Text(u"B"));
  // A type without fields refuses extra ones too, and the closing line says so instead of listing
  // fields.
  EXPECT_EQ(Encode(CreateFails(outage.Get(), {}, extra).Message()),
            "Outage() was given fields that don't fit it:\n"
            "  room: is not a field of Outage\n"
            "Outage has no fields.");
  // Comes before services goes out of scope, so no later use of an error type can follow a
  // dangling pointer.
  ErrorTypeServices::Install(nullptr);
  scope->Types.clear();
}

TEST(ErrorTypes, FromMap) {
  // Type and message are taken out of the map, and a null message falls back on the type's name.
  // Status doesn't stay among the fields either, so url is the one left.
  auto map = MapObject::Make();
  map->Set(u"type", Value::Text(u"Network"));
  map->Set(u"message", Value());
  map->Set(u"status", Value::Number(503));
  map->Set(u"url", Value::Text(u"https://example.test"));
  WendrilException e = ErrorTypes::FromMap(*map);
  EXPECT_EQ(Encode(e.Type()), "Network");
  EXPECT_EQ(Encode(e.Message()), "Network");
  ASSERT_EQ(e.Fields().Count(), 1u);
  EXPECT_EQ(Str(e.Fields().Get(u"url")), "https://example.test");
}

TEST(ErrorTypes, HandlingStackIsPerThread) {
  EXPECT_EQ(ErrorTypes::Handling(), nullptr);
  WendrilException outer(u"a", u"Type");
  WendrilException inner(u"b", u"Name");
  {
    // Handle returns a guard that keeps the error current until its scope ends. It needs a name:
    // an unnamed temporary would be destroyed at the end of the statement.
    auto h1 = ErrorTypes::Handle(outer);
    {
      auto h2 = ErrorTypes::Handle(inner);
      EXPECT_TRUE(ErrorTypes::Handling()->SameError(inner));
    }
    // The end of the inner guard brings back the outer error, so a nested catch doesn't lose the
    // one around it.
    EXPECT_TRUE(ErrorTypes::Handling()->SameError(outer));
  }
  EXPECT_EQ(ErrorTypes::Handling(), nullptr);
}

TEST(ControlSignals, Messages) {
  // These texts reach the user when a signal escapes, since the error report takes its message
  // from them.
  EXPECT_EQ(Encode(BreakSignal().Message()), "<break/> outside a loop.");
  EXPECT_EQ(Encode(ContinueSignal().Message()), "<continue/> outside a loop.");
  EXPECT_EQ(Encode(ReturnSignal(Value::Number(1)).Message()), "<return> outside a function.");
  // The exit signal carries the code it was made with.
  EXPECT_EQ(ExitSignal(3).Code(), 3);
}

}  // namespace
}  // namespace Wendril::Core
