/*
 * Checks how the arguments of a call are matched to the parameters of a signature. Short specs
 * become ArgumentShape values, BindingPlan::Make matches them against the slots of a parsed
 * signature, and the bindings and problems are printed as compact strings to compare with a table.
 * Further tests cover the inference hook, the choice between several signatures, the details that
 * messages are built from, and the number of steps for very long calls.
 */
#include <sstream>

#include <gtest/gtest.h>

#include "Wendril.Syntax/Expressions/ParameterList.h"
#include "Wendril.Syntax/Metadata/BindingPlan.h"
#include "Wendril.Syntax/Metadata/Signature.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

// One written argument: "v" value, "p" piped, "w:x" bare word, "!w:x" `not x`,
// "n:name" named value, "n:name=x" named bare word, "l" late value, "lw:x" a
// bare word after a named argument.
ArgumentShape Shape(const std::string& spec) {
  ArgumentShape s;
  auto u16 = [](const std::string& t) { return Utf8::Decode(t); };
  // A default-constructed shape already stands for a plain value, so nothing is set.
  if (spec == "v") return s;
  if (spec == "p") {
    s.Form = ArgumentForm::Piped;
  } else if (spec == "l") {
    // A late value follows a named argument, so it goes to the first slot still empty and not to
    // the one its place in the call suggests.
    s.Form = ArgumentForm::Late;
  } else if (spec.rfind("lw:", 0) == 0) {
    s.Form = ArgumentForm::Bare;
    // Marks a bare word that was written after a named argument; otherwise the shape is the same
    // as for "w:".
    s.AfterNamed = true;
    s.Word = u16(spec.substr(3));
  } else if (spec.rfind("!w:", 0) == 0) {
    s.Form = ArgumentForm::Bare;
    s.Negated = true;
    s.Word = u16(spec.substr(3));
  } else if (spec.rfind("w:", 0) == 0) {
    s.Form = ArgumentForm::Bare;
    s.Word = u16(spec.substr(2));
  } else if (spec.rfind("n:", 0) == 0) {
    s.Form = ArgumentForm::Named;
    std::string rest = spec.substr(2);
    size_t eq = rest.find('=');
    // Without an equals sign, find gives npos and substr takes the whole rest as the name.
    // "n:order=Asc" splits into the name order and the word Asc.
    s.Name = u16(rest.substr(0, eq));
    if (eq != std::string::npos) s.Word = u16(rest.substr(eq + 1));
  }
  return s;
}

std::vector<ArgumentShape> Shapes(const std::vector<std::string>& specs) {
  std::vector<ArgumentShape> out;
  for (const std::string& s : specs) out.push_back(Shape(s));
  return out;
}

const char* RoleName(BindingRole role) {
  // There is no default case, so a compiler that checks enum switches can point out a new role
  // that has no name here.
  switch (role) {
    case BindingRole::Value:
      return "Value";
    case BindingRole::Word:
      return "Word";
    case BindingRole::Flag:
      return "Flag";
    case BindingRole::Kept:
      return "Kept";
    case BindingRole::Inferred:
      return "Inferred";
    case BindingRole::Rest:
      return "Rest";
    case BindingRole::Unclaimed:
      return "Unclaimed";
  }
  return "?";
}

const char* KindName(BindingProblemKind kind) {
  switch (kind) {
    case BindingProblemKind::NotAValue:
      return "NotAValue";
    case BindingProblemKind::TooMany:
      return "TooMany";
    case BindingProblemKind::NamedOnly:
      return "NamedOnly";
    case BindingProblemKind::UnknownName:
      return "UnknownName";
    case BindingProblemKind::PositionalOnly:
      return "PositionalOnly";
    case BindingProblemKind::GivenTwice:
      return "GivenTwice";
    case BindingProblemKind::NoSlotLeft:
      return "NoSlotLeft";
    case BindingProblemKind::Missing:
      return "Missing";
  }
  return "?";
}

// "slot@position:Role[=text]" per argument, joined by " ".
std::string Bindings(const BindingPlan& plan) {
  std::string out;
  for (const ArgumentBinding& b : plan.Bindings()) {
    if (!out.empty()) out += ' ';
    std::ostringstream one;
    // Slot and position differ for a rest parameter: for "a, rest..." with three values the third
    // prints 1@2, as it stays in slot 1 while the position moves on. Slot -1 means that the
    // argument has no slot, as for a value too many or an unknown name.
    one << b.Slot << '@' << b.Position << ':' << RoleName(b.Role);
    if (b.Text) one << '=' << Utf8::Encode(*b.Text);
    out += one.str();
  }
  return out;
}

// "Kind(argument,slot,name)" with first/place/flag/count where they apply.
std::string Problems(const BindingPlan& plan) {
  std::string out;
  for (const BindingProblem& p : plan.Problems()) {
    if (!out.empty()) out += ' ';
    std::ostringstream one;
    // Argument -1 marks a problem of the call as a whole, such as a missing parameter, and slot -1
    // one that belongs to no single parameter.
    one << KindName(p.Kind) << '(' << p.Argument << ',' << p.Slot << ','
        << (p.Name ? Utf8::Encode(*p.Name) : "-") << ')';
    // First is the index of the argument that filled the slot before. "In place" says that it did
    // so by position and not by name.
    if (p.Kind == BindingProblemKind::GivenTwice)
      one << "[first " << p.First << (p.FirstInPlace ? " in place" : "")
          << (p.AsFlag ? " as flag" : "") << ']';
    // The count is of values written by position: three values and one named argument print [3].
    if (p.Kind == BindingProblemKind::TooMany) one << '[' << p.Count << ']';
    out += one.str();
  }
  return out;
}

struct Case {
  const char* signature;
  std::vector<std::string> arguments;
  std::string bindings;
  std::string problems;
  // Both options are off by default, so the rows below name them only where they matter. The first
  // is keep_words, so a row that sets just allow_extra has to write false before it.
  bool keep_words = false;
  bool allow_extra = false;
};

TEST(BindingPlan, CallsAgainstSignatures) {
  // A bare word that names a bool parameter becomes a flag and uses up no place: in "a, loud?:
  // bool" with loud and then a value, the value still goes to slot 0. A word for a union matches
  // in either case and is stored as declared, so DESC gives desc. KeepWords lets a stray word
  // through for an untyped parameter, but not for a union. A name given twice takes no new slot,
  // so in "a?, b?, c?" with a value, a named a and a late value, the late one lands in slot 1.
  const Case cases[] = {
      {"a?", {}, "", ""},
      {"a", {}, "", "Missing(-1,0,a)"},
      {"a, b", {"v", "v", "v"}, "0@0:Value 1@1:Value -1@2:Value", "TooMany(-1,-1,-)[3]"},
      {"a, b", {"v", "v", "v"}, "0@0:Value 1@1:Value -1@2:Value", "", false, true},
      {"a, rest...", {"v", "v", "v"}, "0@0:Value 1@1:Value 1@2:Value", ""},
      {"a, loud?: bool", {"w:loud", "v"}, "1@1:Flag 0@0:Value", ""},
      {"a, loud?: bool", {"v", "!w:loud"}, "0@0:Value 1@1:Flag", ""},
      {"order?: asc|desc", {"w:DESC"}, "0@0:Word=desc", ""},
      {"order?: asc|desc", {"w:sideways"}, "0@0:Unclaimed", "NotAValue(0,0,sideways)"},
      {"order?: asc|desc", {"n:order=Asc"}, "0@0:Word=asc", ""},
      {"a, b?", {"v", "n:a"}, "0@0:Value 0@0:Value", "GivenTwice(1,0,a)[first 0 in place]"},
      {"a, b?", {"n:a", "n:a"}, "0@0:Value 0@0:Value", "GivenTwice(1,0,a)[first 0]"},
      {"a, loud?: bool",
       {"v", "w:loud", "n:loud"},
       "0@0:Value 1@1:Flag 1@1:Value",
       "GivenTwice(2,1,loud)[first 1]"},
      {"a?, b?, c?", {"n:b", "l"}, "1@1:Value 0@0:Value", ""},
      {"a?, b?, c?",
       {"v", "n:a", "l"},
       "0@0:Value 0@0:Value 1@1:Value",
       "GivenTwice(1,0,a)[first 0 in place]"},
      {"a, b?", {"n:c"}, "-1@-1:Value", "UnknownName(0,-1,c) Missing(-1,0,a)"},
      {"a, more...", {"v", "n:c"}, "0@0:Value -1@-1:Rest", ""},
      {"add|remove: file", {"v"}, "0@0:Value", "NamedOnly(0,0,add)"},
      {"add|remove: file", {"n:remove"}, "1@1:Value", ""},
      {"x?, add|remove: file", {"n:x", "l"}, "0@0:Value 1@1:Value", "NamedOnly(1,1,add)"},
      {"fn(item), b?", {"n:fn"}, "0@0:Value", "PositionalOnly(0,0,fn)"},
      {"a",
       {"v", "n:z", "l"},
       "0@0:Value -1@-1:Value -1@1:Value",
       "UnknownName(1,-1,z) NoSlotLeft(2,-1,-)"},
      {"a, b?", {"w:hello"}, "0@0:Unclaimed", "NotAValue(0,0,hello)"},
      {"a, b?", {"w:hello"}, "0@0:Kept", "", true},
      {"order?: asc|desc", {"w:hello"}, "0@0:Unclaimed", "NotAValue(0,0,hello)", true},
      {"a, b?", {"n:b=hello"}, "1@1:Kept", "Missing(-1,0,a)", true},
      {"a?, b?", {"p", "lw:b"}, "0@0:Value 1@1:Flag", ""},
      {"kind: word", {"w:@x"}, "0@0:Unclaimed", "NotAValue(0,0,@x)"},
      {"kind: word", {"w:plain"}, "0@0:Word=plain", ""},
  };
  for (const Case& c : cases) {
    Signature s = Signature::Parse(Utf8::Decode(c.signature));
    BindingOptions options;
    options.KeepWords = c.keep_words;
    options.AllowExtra = c.allow_extra;
    BindingPlan plan = BindingPlan::Make(s.BindingSlots(), Shapes(c.arguments), &options);
    // The label holds the signature and the argument count, which tells rows with the same
    // signature apart in most cases.
    std::string where = std::string(c.signature) + " with " + std::to_string(c.arguments.size());
    EXPECT_EQ(Bindings(plan), c.bindings) << where;
    EXPECT_EQ(Problems(plan), c.problems) << where;
  }
}

TEST(BindingPlan, InferenceHookSeesArgumentAndSlot) {
  Signature s = Signature::Parse(u"price: money, n?: int");
  BindingOptions options;
  std::vector<std::pair<int32_t, int32_t>> asked;
  // The hook records each question and accepts only argument 0. That word is bound as Inferred
  // without a problem, while the refused one stays Unclaimed and is reported as NotAValue.
  options.Infers = [&asked](int32_t argument, int32_t slot) {
    asked.emplace_back(argument, slot);
    return argument == 0;
  };
  BindingPlan plan = BindingPlan::Make(s.BindingSlots(), Shapes({"w:USD5", "n:n=lots"}), &options);
  EXPECT_EQ(Bindings(plan), "0@0:Inferred 1@1:Unclaimed");
  EXPECT_EQ(Problems(plan), "NotAValue(1,1,lots)");
  // One question per word, in argument order, and a word given by name is asked about like one
  // given by position.
  EXPECT_EQ(asked, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {1, 1}}));
}

TEST(BindingPlan, OrderAndChoose) {
  Signature first = Signature::Parse(u"a: int");
  Signature second = Signature::Parse(u"a: int, by?: string");
  Signature open = Signature::Parse(u"values...");
  std::vector<BindingPlan::SlotSpan> both = {first.BindingSlots(), second.BindingSlots()};

  auto named = Shapes({"v", "n:by"});
  // Only the second signature has a parameter called by, so it is tried first. The numbers are
  // indexes into the list passed in, not ranks.
  EXPECT_EQ(BindingPlan::Order(both, named), (std::vector<int32_t>{1, 0}));
  auto [plan, index] = BindingPlan::Choose(both, named);
  EXPECT_EQ(index, 1);
  EXPECT_TRUE(plan->Binds());

  // Neither binds: the plan of the signature tried first is reported.
  auto bad = Shapes({"v", "v", "v", "n:by"});
  auto [failed, failed_index] = BindingPlan::Choose(both, bad);
  EXPECT_EQ(failed_index, 1);
  EXPECT_EQ(Problems(*failed), "TooMany(-1,-1,-)[3] GivenTwice(3,1,by)[first 1 in place]");

  std::vector<BindingPlan::SlotSpan> with_rest = {first.BindingSlots(), open.BindingSlots()};
  // The int parameter cannot take the word zzz, so the open signature moves ahead. For the plain
  // value below, the given order is kept.
  EXPECT_EQ(BindingPlan::Order(with_rest, Shapes({"w:zzz"})), (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(BindingPlan::Order(with_rest, Shapes({"v"})), (std::vector<int32_t>{0, 1}));

  // With no signatures there is no plan and the index is -1, so a caller has to test the plan
  // before using it.
  auto [none, none_index] = BindingPlan::Choose({}, named);
  EXPECT_FALSE(none.has_value());
  EXPECT_EQ(none_index, -1);
}

}  // namespace
}  // namespace Wendril::Syntax

namespace Wendril::Syntax {
namespace {

// What a caller words from a plan: the slot list of an unknown name, the
// near miss of a word union, and the one-of group a call filled twice.
TEST(BindingPlan, ProblemsCarryWhatMessagesNeed) {
  Signature sort = Signature::Parse(u"by?: fn(item), order?: asc|desc, limit?: int");
  BindingPlan unknown = BindingPlan::Make(sort.BindingSlots(), Shapes({"n:limt"}));
  // ASSERT ends the test on a mismatch, so the index below cannot run past the list.
  ASSERT_EQ(unknown.Problems().size(), 1u);
  const BindingProblem& name = unknown.Problems()[0];
  EXPECT_EQ(name.Kind, BindingProblemKind::UnknownName);
  EXPECT_EQ(Utf8::Encode(*name.Name), "limt");
  EXPECT_EQ(sort.ParameterNames(), (std::vector<std::u16string>{u"by", u"order", u"limit"}));
  EXPECT_EQ(Spelling::Closest(*name.Name, sort.ParameterNames()), u"limit");

  // The value takes slot 0, which leaves the misspelt word to be checked against the union in slot
  // 1.
  BindingPlan word = BindingPlan::Make(sort.BindingSlots(), Shapes({"v", "w:decs"}));
  ASSERT_EQ(word.Problems().size(), 1u);
  const BindingProblem& not_a_value = word.Problems()[0];
  EXPECT_EQ(not_a_value.Kind, BindingProblemKind::NotAValue);
  ASSERT_EQ(not_a_value.Slot, 1);
  const BindingSlot& order = sort.BindingSlots()[not_a_value.Slot];
  // Values is dereferenced just below, so the slot must be known to be a union first.
  ASSERT_TRUE(order.IsEnum());
  EXPECT_EQ(Spelling::Closest(*not_a_value.Name, *order.Values), u"desc");

  Signature shift = Signature::Parse(u"and|or|xor|shift?: number, invert?: bool");
  BindingPlan both = BindingPlan::Make(shift.BindingSlots(), Shapes({"n:and", "n:or"}));
  // Filling two members of a one-of group is no binding problem. The plan binds, and the caller
  // counts the members and asks GroupProblem.
  EXPECT_TRUE(both.Binds());
  ASSERT_EQ(shift.Groups().size(), 1u);
  std::vector<std::u16string> members;
  int given = 0;
  for (const ParameterInfo* p : shift.Groups()[0]) {
    members.push_back(p->Name);
    for (const ArgumentBinding& b : both.Bindings())
      if (b.Slot >= 0 && shift.Parameters[b.Slot].Name == p->Name) ++given;
  }
  EXPECT_EQ(given, 2);
  // The flag says whether the group may be left out: none given is fine with true and a problem
  // with false. Two given is a problem even when the group is optional.
  EXPECT_TRUE(ParameterList::GroupProblem(u"->bits()", members, true, given).has_value());
  EXPECT_FALSE(ParameterList::GroupProblem(u"->bits()", members, true, 1).has_value());
  EXPECT_FALSE(ParameterList::GroupProblem(u"->bits()", members, true, 0).has_value());
  EXPECT_TRUE(ParameterList::GroupProblem(u"->bits()", members, false, 0).has_value());
}

// A generated call against a generated signature stays linear: named
// arguments each find their slot, and values written after them each take
// the first slot still empty.
TEST(BindingPlan, LongCallsStayLinear) {
  int64_t steps[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    // The two runs use 20000 and 40000, each with twice as many slots as named arguments.
    const int n = 20000 << k;
    BindingPlan::Slots slots;
    std::vector<ArgumentShape> shapes;
    for (int i = 0; i < 2 * n; ++i) {
      BindingSlot slot;
      slot.Name = Utf8::Decode("p" + std::to_string(i));
      slots.push_back(slot);
    }
    // The named ones fill every other slot, so each late value looks for a gap.
    for (int i = 0; i < n; ++i) shapes.push_back(Shape("n:p" + std::to_string(2 * i)));
    for (int i = 0; i < n; ++i) shapes.push_back(Shape("l"));
    const BindingPlan plan = BindingPlan::Make(slots, shapes);
    EXPECT_TRUE(plan.Binds());
    ASSERT_EQ(plan.Bindings().size(), static_cast<size_t>(2 * n));
    // The named arguments hold slots 0, 2, 4 and so on, so the first late value, at index n, gets
    // slot 1 and the last one gets slot 2n - 1.
    EXPECT_EQ(plan.Bindings()[n].Slot, 1);
    EXPECT_EQ(plan.Bindings()[2 * n - 1].Slot, 2 * n - 1);
    steps[k] = plan.Steps();
    // There are 2n slots and 2n arguments, so this allows four steps for each argument.
    EXPECT_LE(steps[k], static_cast<int64_t>(8 * n));
  }
  // Doubling the size may cost at most 2.2 times the steps: 100000 steps would allow 220000.
  // Quadratic work would come to about four times. Counting steps and not time keeps the result
  // independent of the machine.
  EXPECT_LE(steps[1], 2 * steps[0] + steps[0] / 5);
}

}  // namespace
}  // namespace Wendril::Syntax
