// The naming rules every package registration passes, with their exact problem texts, and the
// core package kept to them.
#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/Conventions.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Core/Runtime/Values/ErrorType.h"
#include "Wendril.Core/Runtime/Values/ErrorTypes.h"
#include "Wendril.Syntax/Metadata/ElementInfo.h"
#include "Wendril.Syntax/Metadata/Signature.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

// Turns a rule's answer into something a table can compare: a problem becomes UTF-8 text, while
// nullopt becomes "(passes)". With this marker, accepted and refused names can stand in one table
// and go through the same EXPECT_EQ.
std::string Text(const std::optional<std::u16string>& problem) {
  return problem ? Syntax::Utf8::Encode(*problem) : std::string("(passes)");
}

// Builds the description of an element without a package around it. Parents left at nullopt is a
// different state from a given list: CreateTable is refused for Wendril.Data without parents and
// passes once Migration is named as its parent, so the default must stay nullopt and not become an
// empty list.
Syntax::ElementInfo Element(std::u16string name, std::vector<Syntax::AttributeInfo> arguments = {},
                            std::optional<std::vector<std::u16string>> parents = std::nullopt) {
  Syntax::ElementInfo info;
  info.Name = std::move(name);
  info.Attributes = std::move(arguments);
  info.Parents = std::move(parents);
  return info;
}

// The default description is deliberately bland. Descriptions are checked too, so a row about an
// argument's name or kind needs a text that no wording rule objects to; only the row about "Yes if
// it worked." passes its own.
Syntax::AttributeInfo Argument(std::u16string name, Syntax::AttributeKind kind,
                               std::u16string description = u"The value.") {
  return Syntax::AttributeInfo(std::move(name), kind, std::move(description));
}

TEST(Conventions, ElementsAndTheirArguments) {
  using Syntax::AttributeKind;
  // Problem holds the whole expected text, or "(passes)". Since the texts are compared exactly, a
  // changed word in a rule's message breaks its row here.
  struct Case {
    const char16_t* Package;
    Syntax::ElementInfo Info;
    const char* Problem;
  };
  // Neighbouring rows change one thing at a time to show what a rule depends on. Gadget passes for
  // Acme.Tools but is refused for Wendril.Cache, so the choice between things and actions depends
  // on the package. An argument named index is refused as a DeclareVariable and passes as an
  // Expression, so the kind matters as well as the name.
  const Case cases[] = {
      {u"Wendril.Cache", Element(u"max-age"),
       "Wendril.Cache registers element 'max-age': element names are PascalCase (things) or "
       "snake_case (actions), with no hyphen (max_age or MaxAge)."},
      {u"Wendril.Data", Element(u"CreateTable", {}, std::vector<std::u16string>{u"Migration"}),
       "(passes)"},
      {u"Wendril.Data", Element(u"CreateTable"),
       "Wendril.Data registers element 'CreateTable': only Migration and the steps inside it are "
       "PascalCase (declare a step with MustBeInside); its other elements are actions, in "
       "snake_case (create_table)."},
      {u"Wendril.Data", Element(u"migration"),
       "Wendril.Data registers element 'migration': its elements describe things, so they are "
       "PascalCase (Migration)."},
      {u"Acme.Tools", Element(u"Gadget"), "(passes)"},
      {u"Wendril.Cache", Element(u"Gadget"),
       "Wendril.Cache registers element 'Gadget': its elements are actions, so they are "
       "snake_case (gadget). PascalCase is for the packages whose elements describe things: "
       "Wendril.UI, Wendril.Http, Wendril.Document."},
      {u"Wendril.Cache", Element(u"marray"),
       "Wendril.Cache registers element 'marray': that name was retired; it is now collection "
       "(Retired.RenamedElements). Don't bring the old name back."},
      {u"Wendril.Cache", Element(u"fetch", {Argument(u"to", AttributeKind::DeclareVariable)}),
       "Wendril.Cache registers argument 'to' on 'fetch': to is where something goes (a file, a "
       "URL, a controller). The variable that receives a result is into."},
      {u"Wendril.Cache", Element(u"fetch", {Argument(u"into", AttributeKind::Expression)}),
       "Wendril.Cache registers argument 'into' on 'fetch': into always names the variable that "
       "receives the result (W.DeclareVariable). Call a destination to and a page element "
       "target."},
      {u"Wendril.Cache", Element(u"walk", {Argument(u"index", AttributeKind::DeclareVariable)}),
       "Wendril.Cache registers argument 'index' on 'walk': the variable for a position is at, as "
       "in for item at i in $list."},
      {u"Wendril.Cache", Element(u"walk", {Argument(u"index", AttributeKind::Expression)}),
       "(passes)"},
      {u"Wendril.Cache", Element(u"walk", {Argument(u"max-age", AttributeKind::Expression)}),
       "Wendril.Cache registers argument 'max-age' on 'walk': arguments are snake_case "
       "(max_age)."},
      {u"Wendril.Cache",
       Element(u"walk", {Argument(u"mode", AttributeKind::Expression, u"Yes if it worked.")}),
       "Wendril.Cache registers argument 'mode' on 'walk': booleans are true and false. Its "
       "description says yes or no: write \"True when ...\", not \"yes if ...\"."},
      {u"Wendril.Cache",
       Element(u"walk", {Argument(u"tint", AttributeKind::Expression),
                         Argument(u"tint", AttributeKind::Expression)}),
       "Wendril.Cache registers argument 'tint' on 'walk': it is listed twice. An element has "
       "each argument once."},
  };
  // Each row is checked on its own, so one wrong text doesn't hide the others. The element's name
  // is streamed after the expectation because a failure would otherwise not say which row it came
  // from.
  for (const Case& c : cases) {
    EXPECT_EQ(Text(Conventions::Element(c.Package, c.Info)), c.Problem)
        << Syntax::Utf8::Encode(c.Info.Name);
  }
}

TEST(Conventions, CommandsMethodsAndFields) {
  // Type is empty for commands. IsMethod decides how the problem spells the name: 'store->length'
  // for a method, '@log' for a command.
  struct Case {
    bool IsMethod;
    const char16_t* Type;
    const char16_t* Name;
    const char16_t* Parameters;
    const char* Problem;
  };
  // The same parameters can be right for one shape and wrong for another: list->count with a match
  // parameter is refused, while the command count with the same parameter passes. Parameters are
  // checked down to their parts, so a problem can name the parameter (timeout) or a single value
  // of it: in "shade: colour|plain" the refused piece is colour.
  const Case cases[] = {
      {true, u"store", u"length", u"",
       "Wendril.Cache registers method 'store->length': the number of "
       "items or characters is ->count(), not ->length()."},
      {true, u"list", u"count", u"match",
       "Wendril.Cache registers method 'list->count': ->count() takes no arguments; counting "
       "what matches is ->count_of(match)."},
      {false, u"", u"count", u"match", "(passes)"},
      {true, u"cache", u"put", u"key, value",
       "Wendril.Cache registers method 'cache->put': that method is in RetiredMembers.Methods, "
       "which tells users what to write instead. Don't bring the old name back."},
      {true, u"store", u"forget", u"key",
       "Wendril.Cache registers method 'store->forget': things kept by key use get, set, has and "
       "remove, and clear empties them."},
      {true, u"store", u"flush", u"",
       "Wendril.Cache registers method 'store->flush': flush means \"write out what is being held "
       "back\" (the logger's). To remove everything, the word is clear."},
      {false, u"", u"ifnull", u"value",
       "Wendril.Cache registers command '@ifnull': that command is in Retired.Commands, which "
       "tells users what to write instead. Don't bring the old name back."},
      {false, u"", u"log", u"number, base?",
       "Wendril.Cache registers command '@log': that command is in Retired.Commands, which tells "
       "users what to write instead. Don't bring the old name back."},
      {false, u"", u"files", u"folder, pattern?", "(passes)"},
      {true, u"store", u"fetch", u"key, timeout: number",
       "Wendril.Cache registers parameter 'timeout' of method 'store->fetch': a length of time is "
       "a duration (30s, 5m, 1h30m). Declare it as timeout: duration."},
      {true, u"store", u"fetch", u"key, seconds?: duration",
       "Wendril.Cache registers parameter 'seconds' of method 'store->fetch': the unit is part of "
       "the value (timeout: 500ms), not of the parameter's name."},
      {true, u"store", u"paint", u"shade: colour|plain",
       "Wendril.Cache registers value 'colour' of parameter 'shade' of method 'store->paint': "
       "names say color (as CSS and the color type do); colour is for prose only."},
      {true, u"store", u"GetAll", u"",
       "Wendril.Cache registers method 'store->GetAll': command "
       "and method names are snake_case (get_all)."},
  };
  for (const Case& c : cases) {
    // The shape below takes the address of this signature, so the signature has to be a named
    // local that lives until Callable has returned. Parsing inside the initializer would leave no
    // object to point to.
    const Syntax::Signature signature = Syntax::Signature::Parse(c.Parameters);
    // The result is empty and the description is nullopt here, which keeps the rules about results
    // and wording out of this table. They have their own test below.
    const CallableShape shape{c.IsMethod, c.Type, c.Name, &signature, nullptr, u"", std::nullopt};
    EXPECT_EQ(Text(Conventions::Callable(u"Wendril.Cache", shape)), c.Problem)
        << Syntax::Utf8::Encode(c.Name);
  }
  // A field is written with a dot in its problem ('store.length'), a method with an arrow. The
  // word length is refused for both, but with different advice, since a count may not be a field
  // at all.
  EXPECT_EQ(Text(Conventions::Field(u"Wendril.Cache",
                                    FieldShape{u"store", u"length", u"", std::nullopt})),
            "Wendril.Cache registers field 'store.length': \"how many\" is the method ->count() "
            "on every type, never a field.");
  // userColour breaks two rules, being camelCase and containing Colour. The expected text shows
  // that the spelling rule answers first, and that it finds the word inside a longer name whatever
  // its capital.
  EXPECT_EQ(Text(Conventions::Name(u"Wendril.Cache", u"variable", u"userColour")),
            "Wendril.Cache registers variable 'userColour': names say color (as CSS and the color "
            "type do); colour is for prose only.");
  // An empty package name is allowed and gives the subject "A package" in place of a name.
  EXPECT_EQ(Text(Conventions::Name(u"", u"variable", u"myVar")),
            "A package registers variable 'myVar': names are snake_case (my_var).");
}

TEST(Conventions, ResultsAndDescriptionsOfCommandsAndMethods) {
  // Result and Description have different ways of being absent: an empty Result means that no type
  // was declared, a null Description that none was given.
  struct Case {
    bool IsMethod;
    const char16_t* Type;
    const char16_t* Name;
    const char16_t* Parameters;
    const char16_t* Result;
    const char16_t* Description;  // null: none given
    const char* Problem;
  };
  // The rules tie name, parameters and result together. is_empty is refused when it returns number
  // but passes with no declared result. contains passes with a key parameter and is refused
  // without one, since it then asks about no argument. Self[id] needs a parameter that is really
  // called id: pluck(key) is refused, pluck(id) passes. Wording is matched by whole words and by
  // context, so "aliasing" is not taken for alias, and a quoted 'yes' is not taken for an answer.
  const Case cases[] = {
      {true, u"store", u"is_empty", u"", u"number", nullptr,
       "Wendril.Cache registers method 'store->is_empty': a name that starts with is_ or has_ "
       "answers true or false (returns bool)."},
      {true, u"store", u"is_empty", u"", u"", nullptr, "(passes)"},
      {true, u"store", u"contains", u"key", u"bool", nullptr, "(passes)"},
      {true, u"store", u"contains", u"", u"bool", nullptr,
       "Wendril.Cache registers method 'store->contains': it answers true or false, so its name "
       "starts with is_ or has_ (is_contains), unless it is a verb that asks about its argument "
       "(Conventions.VerbQuestions) or an action that says whether it worked "
       "(Conventions.ActionsThatReport)."},
      {true, u"file", u"exists", u"", u"bool", nullptr, "(passes)"},
      {true, u"store", u"save", u"", u"bool", nullptr, "(passes)"},
      {false, u"", u"visible", u"value", u"bool", nullptr,
       "Wendril.Cache registers command '@visible': it answers true or false, so its name starts "
       "with is_ or has_ (is_visible), unless it is a verb that asks about its argument "
       "(Conventions.VerbQuestions) or an action that says whether it worked "
       "(Conventions.ActionsThatReport)."},
      {true, u"store", u"size", u"", u"number", u"The same as ->count().",
       "Wendril.Cache registers method 'store->size': its description says it is another name "
       "for something. One name per thing: keep one."},
      {true, u"store", u"tally", u"", u"number", u"Synonyms: count.",
       "Wendril.Cache registers method 'store->tally': its description says it is another name "
       "for something. One name per thing: keep one."},
      {true, u"store", u"total", u"", u"number", u"Totals the aliasing values.", "(passes)"},
      {true, u"store", u"save", u"", u"bool", u"Yes if it worked.",
       "Wendril.Cache registers method 'store->save': booleans are true and false. Its "
       "description says yes or no: write \"True when ...\", not \"yes if ...\"."},
      {true, u"store", u"save", u"", u"bool", u"Returns 'yes' or 'no'.", "(passes)"},
      {true, u"store", u"is_open", u"", u"bool", u"Whether it is open.",
       "Wendril.Cache registers method 'store->is_open': describe an is_x or has_x as \"True when "
       "...\" (or \"True for ...\")."},
      {true, u"store", u"is_open", u"", u"bool", u"True when it is open.", "(passes)"},
      {true, u"store", u"find", u"key", u"Self", nullptr,
       "Wendril.Cache registers method 'store->find': Self is the records of a model or query, "
       "and store has none."},
      {true, u"model", u"find", u"key", u"Selfish", nullptr,
       "Wendril.Cache registers method 'model->find': 'Selfish' isn't a type: write Self, Self?, "
       "Self[] or Self[column]."},
      {true, u"model", u"pluck", u"key", u"Self[id]", nullptr,
       "Wendril.Cache registers method 'model->pluck': Self[id] names the field its id argument "
       "gives, but there is no id parameter."},
      {true, u"model", u"pluck", u"id", u"Self[id]", nullptr, "(passes)"},
      {true, u"query", u"first", u"", u"Self?", nullptr, "(passes)"},
  };
  for (const Case& c : cases) {
    const Syntax::Signature signature = Syntax::Signature::Parse(c.Parameters);
    // Not const, unlike the shape in the previous test, because the description is filled in
    // afterwards for the rows that have one.
    CallableShape shape{c.IsMethod, c.Type, c.Name, &signature, nullptr, c.Result, std::nullopt};
    // The null check has to come first: making a string from a null character pointer is undefined
    // behaviour. Skipping the assignment leaves the optional empty, which is how a shape says that
    // it has no description.
    if (c.Description) shape.Description = c.Description;
    // The result type is streamed along with the name, because several rows share a name
    // (is_empty, contains, save, is_open) and differ in the other columns.
    EXPECT_EQ(Text(Conventions::Callable(u"Wendril.Cache", shape)), c.Problem)
        << Syntax::Utf8::Encode(c.Name) << " " << Syntax::Utf8::Encode(c.Result);
  }
}

TEST(Conventions, FieldsWithTheirTypesAndDescriptions) {
  // There is no column for the type that owns the field; the loop below uses store for each row.
  struct Case {
    const char16_t* Name;
    const char16_t* ValueType;
    const char16_t* Description;  // null: none given
    const char* Problem;
  };
  // Name and type are checked in both directions: open as bool lacks its is_, and is_open as
  // string promises an answer it doesn't give. An undeclared type passes, as there is nothing to
  // contradict, and exists passes as a bool without a prefix. The yes-or-no wording is refused
  // even for size, a number, so that rule doesn't depend on the type.
  const Case cases[] = {
      {u"open", u"bool", nullptr,
       "Wendril.Cache registers field 'store.open': it is true or false, so its name starts with "
       "is_ or has_ (is_open)."},
      {u"exists", u"bool", u"True when the file is there.", "(passes)"},
      {u"is_open", u"string", nullptr,
       "Wendril.Cache registers field 'store.is_open': a name that starts with is_ or has_ is "
       "true or false (type bool)."},
      {u"is_open", u"", nullptr, "(passes)"},
      {u"size", u"number", u"yes when it has items",
       "Wendril.Cache registers field 'store.size': booleans are true and false. Its description "
       "says yes or no: write \"True when ...\", not \"yes if ...\"."},
      {u"is_open", u"bool", u"Whether it is open.",
       "Wendril.Cache registers field 'store.is_open': describe a field that is true or false as "
       "\"True when ...\" (or \"True for ...\")."},
      {u"is_open", u"bool", u"True for open stores.", "(passes)"},
      {u"userName", u"string", nullptr,
       "Wendril.Cache registers field 'store.userName': field names are snake_case (user_name)."},
  };
  for (const Case& c : cases) {
    // FieldShape takes the owning type, the name, the value type and then the description, which
    // stays empty unless the row gives one.
    FieldShape shape{u"store", c.Name, c.ValueType, std::nullopt};
    if (c.Description) shape.Description = c.Description;
    EXPECT_EQ(Text(Conventions::Field(u"Wendril.Cache", shape)), c.Problem)
        << Syntax::Utf8::Encode(c.Name);
  }
}

TEST(Conventions, WordsNamesAndSettings) {
  // SaysYes looks for yes as the answer itself, in either case. The quoted 'yes' in the next line
  // names a text that is returned, so it must not count.
  EXPECT_TRUE(Conventions::SaysYes(u"Yes if it worked."));
  EXPECT_FALSE(Conventions::SaysYes(u"Returns 'yes' or 'no'."));
  EXPECT_TRUE(Conventions::SaysYes(u"yes if the file exists"));
  // The three lines from here fix where "no" counts: at the start of a description or of a
  // sentence. After a comma it is ignored; after a full stop it is found, even in lower case.
  EXPECT_FALSE(Conventions::SaysNoIf(u"True when set, no if empty"));
  EXPECT_TRUE(Conventions::SaysNoIf(u"True when set. no if empty"));
  EXPECT_TRUE(Conventions::SaysNoIf(u"no when absent"));
  // The word after "no" has to match as a whole: "iffy" begins with "if" but is another word.
  EXPECT_FALSE(Conventions::SaysNoIf(u"no iffy words"));
  // The suggestion in brackets is the given name without its suffix, NotFoundError becoming
  // NotFound. Error itself is the one exception, checked next, since cutting its suffix would
  // leave nothing.
  EXPECT_EQ(Text(Conventions::ErrorTypeName(u"NotFoundError")),
            "Wendril.Core registers error type 'NotFoundError': no error type but Error itself "
            "ends in Error (NotFound).");
  EXPECT_EQ(Text(Conventions::ErrorTypeName(u"Error")), "(passes)");
  EXPECT_EQ(Text(Conventions::ErrorTypeName(u"not_found")),
            "Wendril.Core registers error type 'not_found': error types are PascalCase "
            "(NotFound).");
  // A leading $ is accepted for $schema, although it isn't part of a snake_case word.
  EXPECT_EQ(Text(Conventions::SettingName(u"app", u"$schema")), "(passes)");
  // Stray underscores count as breaking snake_case. The suggestion joins a doubled one into one
  // (max__size to max_size) and, in the case after this, drops one at the end (size_ to size).
  EXPECT_EQ(Text(Conventions::SettingName(u"app", u"max__size")),
            "wendril.json registers setting 'max__size' in app: settings are snake_case "
            "(max_size).");
  EXPECT_EQ(Text(Conventions::SettingName(u"app", u"size_")),
            "wendril.json registers setting 'size_' in app: settings are snake_case (size).");
  // Meaning reduces a description to the form in which two can be compared: lower case, single
  // spaces, none at the ends, and no closing full stops. "  Removes   every KEY.. " and "removes
  // every key" therefore count as the same text.
  EXPECT_EQ(Conventions::Meaning(u"  Removes   every KEY.. "), u"removes every key");
  try {
    // Enforce throws one exception for the whole list. Of these seven problems p1 leads, the
    // remaining six are counted, and five of them are written out, so p7 appears only in the
    // number. Seven is the smallest list that shows this cut.
    Conventions::Enforce({u"p1", u"p2", u"p3", u"p4", u"p5", u"p6", u"p7"});
    FAIL() << "no exception";
  } catch (const ConventionException& error) {
    EXPECT_EQ(Syntax::Utf8::Encode(error.Problem()), "p1 (and 6 more: p2 p3 p4 p5 p6)");
  }
}

// A body for registrations that are checked but not called in these tests. It fits both Method and
// Field, which is why one function serves for all of them.
Value Nothing(const Value&, CallContext&) { return Value(); }

// A package whose registration is given as a function, to show what the builder refuses.
class TrialPackage final : public WendrilPackage {
 public:
  // A plain function pointer accepts only lambdas without captures, so a trial registration can't
  // carry state from one case to the next.
  explicit TrialPackage(void (*registration)(PackageBuilder&))
      : WendrilPackage(u"Wendril.Trial", u"Registrations under test."),
        registration_(registration) {}

 protected:
  void Register(PackageBuilder& builder) override { registration_(builder); }

 private:
  void (*registration_)(PackageBuilder&);
};

// Loads a package made from the given registration and returns the problem it was refused with, or
// "(loaded)" if nothing was thrown. An exception of another type is not caught here and fails the
// test that called.
std::string LoadProblem(void (*registration)(PackageBuilder&)) {
  // A new package for each call, so names registered by one case can't clash with those of
  // another.
  TrialPackage package(registration);
  try {
    package.EnsureRegistered();
  } catch (const ConventionException& error) {
    // A refused package keeps nothing of what it registered.
    EXPECT_TRUE(package.Methods().empty());
    return Syntax::Utf8::Encode(error.Problem());
  }
  return "(loaded)";
}

TEST(Conventions, PackagesThatBreakThemDoNotLoad) {
  // Only the last of the three methods is at fault. A get without a set doesn't make store a keyed
  // type, so no has or remove is asked for here; the next case adds set and gets both demands.
  EXPECT_EQ(LoadProblem([](PackageBuilder& b) {
              b.Method(u"store", u"get", Nothing, u"key");
              b.Method(u"store", u"size", Nothing, u"");
              b.Method(u"store", u"GetAll", Nothing, u"");
            }),
            "Wendril.Trial registers method 'store->GetAll': command and method names are "
            "snake_case (get_all).");
  // One method leads to three problems. delete is refused as the wrong word, and it doesn't stand
  // in for remove either, so remove is still reported as missing next to has. The refused name
  // comes first, then what the type lacks.
  EXPECT_EQ(LoadProblem([](PackageBuilder& b) {
              b.Method(u"store", u"get", Nothing, u"key");
              b.Method(u"store", u"set", Nothing, u"key, value");
              b.Method(u"store", u"delete", Nothing, u"key");
            }),
            "Wendril.Trial registers method 'store->delete': store has get and set, so it removes "
            "a key with remove, not delete. (and 2 more: Wendril.Trial registers methods "
            "'store->get' and 'store->set': store has get and set, so it needs has. Wendril.Trial "
            "registers methods 'store->get' and 'store->set': store has get and set, so it needs "
            "remove.)");
  // The rule needs both halves: no arguments, and a type with fields. record->status is the same
  // method on a type without fields and passes. point->to_text has no arguments either but is
  // accepted.
  EXPECT_EQ(LoadProblem([](PackageBuilder& b) {
              b.Field(u"point", u"x", Nothing);
              b.Method(u"point", u"status", Nothing, u"");
              b.Method(u"point", u"to_text", Nothing, u"");
              b.Method(u"record", u"status", Nothing, u"");
            }),
            "Wendril.Trial registers method 'point->status': it takes no arguments on a type that "
            "has fields, so it is a plain fact: make it a field (p.Field), or add it to "
            "Conventions.ZeroArgumentMethods with the work it does.");
  // This method also takes no arguments on a type with fields, the ground for refusal in the case
  // above, yet only the clash of names is reported. One mistake gives one problem.
  EXPECT_EQ(LoadProblem([](PackageBuilder& b) {
              b.Field(u"point", u"x", Nothing);
              b.Method(u"point", u"x", Nothing, u"");
            }),
            "Wendril.Trial registers method 'point->x': 'point.x' is a field. A name is a field or "
            "a method of a type, never both.");
  // A command repeats a method when it does the same with the value passed as its argument:
  // @shout(text) beside string->shout(). The pair of @sum and list->sum is there as the accepted
  // counterpart; that command takes "values..." where the method works on one list.
  EXPECT_EQ(LoadProblem([](PackageBuilder& b) {
              b.Method(u"string", u"shout", Nothing, u"");
              b.Command(u"shout", [](CallContext&) { return Value(); }, {u"text"});
              b.Method(u"list", u"sum", Nothing, u"");
              b.Command(u"sum", [](CallContext&) { return Value(); }, {u"values..."});
            }),
            "Wendril.Trial registers command '@shout': it only repeats the method string->shout. "
            "Methods are the primary form: write $value->shout() and drop the command, or add "
            "\"@shout = string->shout\" to Conventions.DeliberatePairs with a reason.");
  // Descriptions are compared by meaning but quoted as written, which is why the expected text
  // keeps the odd spaces and capitals. shelf->clear shares its description with store->clear and
  // is accepted, being the same name on another type.
  EXPECT_EQ(LoadProblem([](PackageBuilder& b) {
              b.Method(u"store", u"clear", Nothing, u"", u"Removes every key.", u"");
              b.Method(u"store", u"wipe_out", Nothing, u"", u"  removes every  KEY", u"");
              b.Method(u"shelf", u"clear", Nothing, u"", u"Removes every key.", u"");
            }),
            "Wendril.Trial registers method 'store->wipe_out': it has the description of "
            "store->clear (\"  removes every  KEY\"). Two names with one description are two "
            "spellings of one thing: keep one, or say how they differ.");
  // Order matters in the expected text: the shared description of the two commands is reported
  // first, then each command against list->first, in the order of registration. The method has the
  // same description as well, but it is reported only as the form to use instead, not as a third
  // spelling.
  EXPECT_EQ(LoadProblem([](PackageBuilder& b) {
              b.Command(
                  u"first_of", [](CallContext&) { return Value(); }, {u"list"}, u"The first item.",
                  u"any");
              b.Command(
                  u"head", [](CallContext&) { return Value(); }, {u"list"}, u"The first item.",
                  u"any");
              b.Method(u"list", u"first", Nothing, u"", u"The first item.", u"any");
            }),
            "Wendril.Trial registers command '@head': it has the description of @first_of (\"The "
            "first item.\"). Two names with one description are two spellings of one thing: keep "
            "one, or say how they differ. (and 2 more: Wendril.Trial registers command "
            "'@first_of': it only repeats the method list->first. Methods are the primary form: "
            "write $value->first() and drop the command, or add \"@first_of = list->first\" to "
            "Conventions.DeliberatePairs with a reason. Wendril.Trial registers command '@head': "
            "it only repeats the method list->first. Methods are the primary form: write "
            "$value->first() and drop the command, or add \"@head = list->first\" to "
            "Conventions.DeliberatePairs with a reason.)");
  // The description given to Method is empty and the offending one arrives through HelpTexts. The
  // refusal shows that the rules see the texts attached this way, so help texts can't be used to
  // get round them. In Method the description comes before the result type.
  EXPECT_EQ(LoadProblem([](PackageBuilder& b) {
              b.Method(u"store", u"is_full", Nothing, u"", u"", u"bool");
              b.HelpTexts({{u"store->is_full", u"Whether no key fits."}});
            }),
            "Wendril.Trial registers method 'store->is_full': describe an is_x or has_x as \"True "
            "when ...\" (or \"True for ...\").");
  // Field takes its arguments in the other order from Method: the value type first, then the
  // description. Swapping them would still compile, as both are strings.
  EXPECT_EQ(LoadProblem([](PackageBuilder& b) {
              b.Field(u"store", u"full", Nothing, u"bool", u"True when no key fits.");
            }),
            "Wendril.Trial registers field 'store.full': it is true or false, so its name starts "
            "with is_ or has_ (is_full).");
  // Variables go through the same spelling rule as in the direct call to Conventions::Name above,
  // here reached by loading a package.
  EXPECT_EQ(LoadProblem([](PackageBuilder& b) { b.Variable(u"userColour", nullptr); }),
            "Wendril.Trial registers variable 'userColour': names say color (as CSS and the color "
            "type do); colour is for prose only.");
}

// Two packages of a factory list, each registering what its name says.
class ListedPackage final : public WendrilPackage {
 public:
  // The two flags choose which methods of cache the package registers, so one class can play both
  // sides of a clash between packages.
  ListedPackage(std::u16string name, bool keys, bool size)
      : WendrilPackage(std::move(name), u"Registrations under test."), keys_(keys), size_(size) {}

 protected:
  void Register(PackageBuilder& builder) override {
    if (keys_) builder.Method(u"cache", u"keys", Nothing, u"");
    if (size_) builder.Method(u"cache", u"size", Nothing, u"");
  }

 private:
  bool keys_;
  bool size_;
};

TEST(Conventions, AllPackagesAreCheckedTogether) {
  // InstallFactories is given the address of the list. Being static, the list stays valid however
  // long that pointer is kept, even after this test has returned.
  static const std::vector<PackageRegistry::Entry> clashing = {
      {u"Wendril.First",
       [] {
         return std::unique_ptr<WendrilPackage>(new ListedPackage(u"Wendril.First", true, false));
       }},
      {u"Wendril.Second",
       [] {
         return std::unique_ptr<WendrilPackage>(new ListedPackage(u"Wendril.Second", true, true));
       }},
  };
  static const std::vector<PackageRegistry::Entry> apart = {
      {u"Wendril.First",
       [] {
         return std::unique_ptr<WendrilPackage>(new ListedPackage(u"Wendril.First", true, false));
       }},
      {u"Wendril.Second",
       [] {
         return std::unique_ptr<WendrilPackage>(new ListedPackage(u"Wendril.Second", false, true));
       }},
  };
  // The factories are installed before the registry below is created, so that it works with the
  // test's packages and not with the core ones.
  PackageRegistry::InstallFactories(&clashing);
  {
    // The inner block ends this registry's life before the other list is installed, so packages
    // from the clashing list don't reach the second half of the test.
    PackageRegistry registry;
    // Each package alone keeps the rules; together they don't, every time they are asked.
    EXPECT_NE(registry.Get(u"second"), nullptr);
    // The second round shows that a refused LoadAll is not remembered as done: asking again must
    // give the same problem, not a list of packages.
    for (int round = 0; round < 2; ++round) {
      try {
        registry.LoadAll();
        // ADD_FAILURE lets the test go on, where FAIL would return at once and skip the line at
        // the end that puts the core factories back.
        ADD_FAILURE() << "no exception";
      } catch (const ConventionException& error) {
        EXPECT_EQ(Syntax::Utf8::Encode(error.Problem()),
                  "Wendril.Second registers method 'cache->keys': that method is already "
                  "registered by Wendril.First. A type has each method once, from one package.");
      }
    }
  }
  PackageRegistry::InstallFactories(&apart);
  {
    PackageRegistry registry;
    // With keys in one package and size in the other, both may add methods to the same type.
    // Sharing a type is allowed; sharing a method is not.
    EXPECT_EQ(registry.LoadAll().size(), 2U);
  }
  // The installed list outlives this test and would be used by later tests in the same process, so
  // the core list has to be put back.
  PackageRegistry::InstallFactories(&CorePackage::Factories());
}

TEST(Conventions, BuiltInErrorTypesKeepThem) {
  // Problems are gathered into one text and compared with an empty one, so a failure prints each
  // offending name at once and not just the first.
  std::string all;
  for (const ErrorType* type : ErrorTypes::All()) {
    if (auto problem = Conventions::ErrorTypeName(type->Name())) {
      all += Syntax::Utf8::Encode(*problem) + "\n";
    }
  }
  EXPECT_EQ(all, "");
  // Without a lower bound the check above would also pass on an empty list, having looked at
  // nothing.
  EXPECT_GE(ErrorTypes::All().size(), 10U);
}

TEST(Conventions, CorePackageKeepsThem) {
  // Installed here as well, so the test doesn't depend on which tests ran before it or whether it
  // is run alone.
  PackageRegistry::InstallFactories(&CorePackage::Factories());
  WendrilPackage& core = PackageRegistry::Shared().Core();
  // Has to come before the checks: the rules about descriptions can judge only texts that are
  // already attached.
  core.EnsureTexts();
  std::vector<std::u16string> problems;
  for (const auto& element : core.Elements()) {
    // Elements and variables are passed to their rules by name or description, while commands and
    // methods go through Check, which takes the registered object itself.
    if (auto p = Conventions::Element(core.Name, element->Info)) problems.push_back(*p);
  }
  for (const auto& command : core.Commands()) {
    if (auto p = Conventions::Check(core.Name, *command)) problems.push_back(*p);
  }
  // Methods and fields with the help texts and result types attached to them.
  for (const auto& method : core.Methods()) {
    if (auto p = Conventions::Check(core.Name, *method)) problems.push_back(*p);
  }
  for (const auto& variable : core.Variables()) {
    if (auto p = Conventions::Name(core.Name, u"variable", variable.Name)) problems.push_back(*p);
  }
  // Together covers what no single name can show, such as two members that repeat each other. It
  // takes a list of packages; here the core package is measured against itself alone.
  for (const std::u16string& p : Conventions::Together({&core})) problems.push_back(p);
  std::string all;
  for (const std::u16string& p : problems) all += Syntax::Utf8::Encode(p) + "\n";
  EXPECT_EQ(all, "");
}

}  // namespace
}  // namespace Wendril::Core
