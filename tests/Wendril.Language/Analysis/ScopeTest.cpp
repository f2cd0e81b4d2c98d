#include <new>

#include <gtest/gtest.h>

#include "Wendril.Language/Analysis/AnalysisArena.h"
#include "Wendril.Language/Analysis/Scope.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Language {
namespace {

using Analysis::Scope;

std::string N(const std::u16string& text) { return Syntax::Utf8::Encode(text); }

class ScopeTest : public ::testing::Test {
 protected:
  Symbol* Make(std::u16string name, SymbolKind kind = SymbolKind::Variable) {
    return arena_.New<Symbol>(std::move(name), kind);
  }
  // A root takes the arena's memory, as an analysis's does; a child its parent's.
  Scope* Open(Scope* parent, int32_t start, int32_t length) {
    return arena_.New<Scope>(parent, start, length, parent ? nullptr : arena_.Memory());
  }
  AnalysisArena arena_;
};

TEST_F(ScopeTest, VisibleFromTheGivenOffset) {
  Scope* root = Open(nullptr, 0, 100);
  Symbol* x = Make(u"x");
  root->Declare(x, 40);
  EXPECT_EQ(root->Lookup(u"x", 39, false), nullptr);
  EXPECT_EQ(root->Lookup(u"x", 40, false), x);
  EXPECT_EQ(root->Lookup(u"X", 40, false), nullptr);
}

TEST_F(ScopeTest, LaterAndInnerDeclarationsShadow) {
  Scope* root = Open(nullptr, 0, 100);
  Symbol* first = Make(u"x");
  Symbol* second = Make(u"x");
  root->Declare(first, 0);
  root->Declare(second, 10);
  EXPECT_EQ(root->Lookup(u"x", 5, false), first);
  EXPECT_EQ(root->Lookup(u"x", 50, false), second);
  // A function inside, a variable outside: the lookup of a variable skips the function.
  Scope* inner = Open(root, 20, 30);
  Symbol* function = Make(u"x", SymbolKind::Function);
  inner->Declare(function, 0);
  EXPECT_EQ(inner->Lookup(u"x", 30, false), function);
  EXPECT_EQ(inner->LookupVariable(u"x", 30), second);
}

TEST_F(ScopeTest, TypeMethodsAreSeenOnlyWhenAsked) {
  Scope* root = Open(nullptr, 0, 100);
  Scope* body = Open(root, 10, 50);
  TypeShape shape(u"map");
  Symbol* method = Make(u"area", SymbolKind::Function);
  shape.Methods.Add(u"area", method);
  body->SetTypeShape(&shape);
  EXPECT_EQ(body->Lookup(u"area", 20, true), method);
  EXPECT_EQ(body->Lookup(u"area", 20, false), nullptr);
}

// The walk up from a scope, spelled out over the declarations each scope lists: the
// latest visible declaration of the name in the nearest scope that has one, a type
// body's method first when methods count.
Symbol* Walked(const Scope* at, std::u16string_view name, int32_t offset, bool methods,
               const Scope* typed, const TypeShape* shape) {
  for (const Scope* scope = at; scope; scope = scope->Parent) {
    if (methods && shape && scope == typed) {
      if (Symbol* const* method = shape->Methods.Find(name)) return *method;
    }
    const auto& declarations = scope->Declarations();
    for (auto it = declarations.rbegin(); it != declarations.rend(); ++it) {
      if (it->Target->Name == name && it->VisibleFrom <= offset) return it->Target;
    }
  }
  return nullptr;
}

// The lookups that skip to the root answer what the walk from the innermost
// scope answers: a nearer symbol of another kind, a type body's method, or a
// declaration made after an earlier answer still hides the root's function.
TEST_F(ScopeTest, LookupsFromTheRootAnswerAsTheWalk) {
  Scope* root = Open(nullptr, 0, 100);
  Scope* body = Open(root, 10, 40);   // 10..50
  Scope* inner = Open(body, 20, 10);  // 20..30
  Scope* typed = Open(root, 60, 20);  // 60..80
  Symbol* total = Make(u"total", SymbolKind::Function);
  Symbol* area = Make(u"area", SymbolKind::Function);
  Symbol* late = Make(u"late", SymbolKind::Function);
  root->Declare(total, 0);
  root->Declare(area, 0);
  root->Declare(late, 0);
  root->Declare(Make(u"count"), 5);
  // A variable of a function's name in a body, visible from 25.
  inner->Declare(Make(u"total"), 25);
  body->Declare(Make(u"count"), 15);
  TypeShape shape(u"map");
  shape.Methods.Add(u"area", Make(u"area", SymbolKind::Function));
  const char16_t* names[] = {u"total", u"area", u"late", u"count", u"missing"};
  const TypeShape* shown = nullptr;
  auto same_as_walk = [&](const char* when) {
    Scope::InnermostMemo memo;
    for (const char16_t* name : names) {
      for (int32_t offset : {0, 12, 22, 27, 55, 70, 95}) {
        for (bool methods : {false, true}) {
          Scope* at = root->Innermost(offset);
          Symbol* walked = Walked(at, name, offset, methods, typed, shown);
          EXPECT_EQ(root->LookupAt(name, offset, methods), walked)
              << when << " " << N(name) << " at " << offset << " methods " << methods;
          EXPECT_EQ(root->LookupAt(name, offset, methods, memo), walked)
              << when << " " << N(name) << " at " << offset << " methods " << methods;
          EXPECT_EQ(at->Lookup(name, offset, methods), walked)
              << when << " " << N(name) << " at " << offset << " methods " << methods;
          if (!methods) {
            const Symbol* variable = at->LookupVariable(name, offset);
            EXPECT_TRUE(variable == nullptr || variable == walked ||
                        walked->Kind == SymbolKind::Function)
                << when << " " << N(name) << " at " << offset;
          }
        }
      }
    }
  };
  same_as_walk("at first");
  EXPECT_EQ(root->LookupAt(u"total", 27, true), inner->Declarations()[0].Target);
  EXPECT_EQ(root->LookupAt(u"total", 22, true), total);
  typed->SetTypeShape(&shape);
  shown = &shape;
  same_as_walk("with a type body");
  EXPECT_NE(root->LookupAt(u"area", 70, true), area);
  EXPECT_EQ(root->LookupAt(u"late", 40, true), late);
  body->Declare(Make(u"late"), 35);
  same_as_walk("after a later declaration");
  EXPECT_NE(root->LookupAt(u"late", 40, true), late);
}

TEST_F(ScopeTest, InnermostTable) {
  Scope* root = Open(nullptr, 0, 100);
  Scope* a = Open(root, 10, 10);  // 10..20
  Scope* a1 = Open(a, 12, 4);     // 12..16
  Scope* b = Open(root, 20, 30);  // 20..50, touches a at 20
  Scope* b1 = Open(b, 20, 2);     // 20..22
  struct Case {
    int32_t Offset;
    Scope* Expected;
  } cases[] = {{5, root}, {10, a}, {14, a1}, {16, a1},  {19, a},
               {21, b1},  {30, b}, {50, b},  {51, root}};
  for (const Case& c : cases) EXPECT_EQ(root->Innermost(c.Offset), c.Expected) << c.Offset;
  // At 20 both a (ending there) and b hold the offset; b's innermost (b1, length 2) is
  // shorter than a (length 10).
  EXPECT_EQ(root->Innermost(20), b1);
}

// Innermost through a memo answers as a fresh walk whatever order the offsets come in, for
// nested, touching, tied and out-of-order blocks, and again once a block joins the tree.
TEST_F(ScopeTest, InnermostMemoAnswersAsTheWalk) {
  Scope* root = Open(nullptr, 0, 200);
  Scope* a = Open(root, 10, 10);  // 10..20
  Open(a, 12, 4);                 // 12..16
  Open(a, 16, 2);                 // 16..18, touches the one before
  Scope* b = Open(root, 20, 30);  // 20..50, touches a
  Open(b, 20, 2);
  Open(b, 40, 0);
  Open(root, 60, 10);  // 60..70 and a sibling of the same extent: a tie
  Open(root, 60, 10);
  Scope* unsorted = Open(root, 100, 80);
  Open(unsorted, 150, 10);
  Open(unsorted, 110, 10);
  std::vector<int32_t> forward;
  for (int32_t offset = -2; offset <= 205; ++offset) forward.push_back(offset);
  std::vector<int32_t> backward(forward.rbegin(), forward.rend());
  std::vector<int32_t> scattered;
  for (std::size_t i = 0; i < forward.size(); ++i) scattered.push_back(forward[(i * 89) % 208]);
  auto check = [&](const char* when) {
    for (const std::vector<int32_t>* order : {&forward, &backward, &scattered}) {
      Scope::InnermostMemo memo;
      for (int32_t offset : *order) {
        EXPECT_EQ(root->Innermost(offset, memo), root->Innermost(offset)) << when << " " << offset;
      }
    }
  };
  check("at first");
  Scope::InnermostMemo kept;
  EXPECT_EQ(root->Innermost(80, kept), root);
  Scope* late = Open(root, 75, 10);  // 75..85
  EXPECT_EQ(root->Innermost(80, kept), late);
  Open(a, 18, 1);
  check("after blocks joined");
}

// Lookups go forward while blocks join, as the walk makes them, each through the memo of the
// lookups before: every answer is still the walk's, whether the scope that joined is below
// the last answer, many joined at once, or it is elsewhere (a sibling overlapping the answer,
// or one starting inside its stretch without holding the offset, so that the way down
// changes above the answer), and after a tie between siblings was settled.
TEST_F(ScopeTest, InnermostMemoAnswersAsTheWalkWhileBlocksJoin) {
  Scope* root = Open(nullptr, 0, 400);
  Scope::InnermostMemo memo;
  auto sweep = [&](int32_t from, int32_t to, const char* when) {
    for (int32_t offset = from; offset <= to; ++offset)
      EXPECT_EQ(root->Innermost(offset, memo), root->Innermost(offset)) << when << " " << offset;
  };
  Scope* function = Open(root, 10, 100);  // 10..110
  sweep(0, 25, "a function");
  Scope* loop = Open(function, 30, 20);  // 30..50
  sweep(26, 33, "a block below the answer");
  Open(loop, 35, 5);
  sweep(34, 45, "a block below that");
  for (int32_t start : {60, 70, 80, 90}) Open(function, start, 5);
  sweep(55, 92, "as many blocks below as are followed");
  for (int32_t start : {93, 95, 97, 99, 101}) Open(function, start, 1);
  sweep(92, 104, "more blocks below than are followed");
  Scope* other = Open(root, 150, 50);  // 150..200
  sweep(150, 158, "another function");
  Open(root, 160, 5);  // overlaps it: the two tie at 160..165
  sweep(159, 170, "a sibling overlapping the answer");
  Open(root, 180, 1);
  sweep(171, 185, "after a tie was settled");
  Open(other, 190, 5);
  sweep(186, 199, "a block below a tied answer");
  Scope* last = Open(root, 300, 90);  // 300..390
  sweep(300, 320, "a third function");
  Open(root, 310, 2);  // a sibling starting inside it, holding only 310..312
  sweep(321, 330, "a sibling inside the answer's stretch that does not hold the offset");
  Open(last, 340, 5);
  sweep(331, 345, "a block below after that");
}

TEST_F(ScopeTest, EqualInnermostLengthsKeepTheFirstSibling) {
  Scope* root = Open(nullptr, 0, 100);
  Scope* first = Open(root, 0, 10);
  Open(root, 10, 10);
  EXPECT_EQ(root->Innermost(10), first);
}

TEST_F(ScopeTest, VisibleAtListsEachKindAndNameOnce) {
  Scope* root = Open(nullptr, 0, 100);
  Symbol* function = Make(u"total", SymbolKind::Function);
  Symbol* old_variable = Make(u"total");
  Symbol* variable = Make(u"total");
  root->Declare(function, 0);
  root->Declare(old_variable, 0);
  root->Declare(variable, 5);
  std::vector<Symbol*> visible = root->VisibleAt(10, false);
  ASSERT_EQ(visible.size(), 2u);
  EXPECT_EQ(visible[0], variable);
  EXPECT_EQ(visible[1], function);
}

// A scope's names move from its short list into its table, and the table grows, while names
// are declared again: every name keeps its chain of declarations through each move, and a
// name never declared (or of another length, or sharing a prefix) is not found. A scope given
// room for its names first (as a later run's root is) answers the same.
TEST_F(ScopeTest, NamesKeepTheirDeclarationsAsTheScopeGrows) {
  for (int count : {3, 8, 9, 17, 40, 200})
    for (std::size_t room : {0, 5, 9, 150, 400}) {
      Scope* root = Open(nullptr, 0, 100000);
      root->ReserveNames({room, room * 3});
      std::vector<Symbol*> first;
      std::vector<Symbol*> second;
      auto name = [](int i) { return u"n" + Syntax::Utf8::Decode(std::to_string(i)); };
      for (int i = 0; i < count; ++i) {
        first.push_back(Make(name(i)));
        root->Declare(first.back(), 10);
      }
      // Declared again, visible later, after the table has taken every name.
      for (int i = 0; i < count; ++i) {
        second.push_back(Make(name(i)));
        root->Declare(second.back(), 1000 + i);
      }
      for (int i = 0; i < count; ++i) {
        EXPECT_EQ(root->Lookup(name(i), 5, false), nullptr) << count << " " << i;
        EXPECT_EQ(root->Lookup(name(i), 500, false), first[i]) << count << " " << i;
        EXPECT_EQ(root->Lookup(name(i), 1000 + i, false), second[i]) << count << " " << i;
        EXPECT_EQ(root->OwnDeclarations(name(i)), (std::vector<Symbol*>{second[i], first[i]}));
      }
      for (const std::u16string& missing :
           std::vector<std::u16string>{u"n", u"n" + name(0), name(count), u"m0"}) {
        EXPECT_EQ(root->Lookup(missing, 50000, false), nullptr) << count << " " << N(missing);
      }
      EXPECT_EQ(root->NameRoom().first, static_cast<std::size_t>(count)) << count << " " << room;
    }
}

// A scope frees nothing, so a root given no memory that goes back at once fails as it is
// made instead of leaking its lists.
TEST(ScopeMemoryTest, ARootWithoutMemoryRefusesAtOnce) {
  EXPECT_THROW(Scope(nullptr, 0, 10), std::bad_alloc);
}

// N declarations of distinct names and N lookups cost N, and N sibling blocks
// with a lookup in each cost N log N, not N squared.
TEST_F(ScopeTest, LookupsStayLinear) {
  for (int n : {1000, 4000}) {
    int64_t steps = 0;
    Scope* root = Open(nullptr, 0, n * 10);
    root->Steps = &steps;
    std::vector<Symbol*> symbols;
    for (int i = 0; i < n; ++i) {
      std::u16string name = u"v" + Syntax::Utf8::Decode(std::to_string(i));
      symbols.push_back(Make(name));
      root->Declare(symbols.back(), i * 10);
      Open(root, i * 10, 5);
    }
    for (int i = 0; i < n; ++i) {
      Scope* at = root->Innermost(i * 10 + 2);
      ASSERT_EQ(at->Lookup(symbols[i]->Name, i * 10 + 2, false), symbols[i]);
    }
    EXPECT_LT(steps, int64_t{n} * 8) << n;
  }
}

TEST(SymbolTest, SignaturesAndCounts) {
  AnalysisArena arena;
  Symbol* variable = arena.New<Symbol>(u"count", SymbolKind::Variable);
  EXPECT_EQ(N(variable->Signature()), "$count");
  Symbol* function = arena.New<Symbol>(u"add", SymbolKind::Function);
  FunctionParameter a;
  a.Name = u"a";
  a.Type = u"number";
  FunctionParameter b;
  b.Name = u"b";
  b.Default = u"2";
  FunctionParameter c;
  c.Name = u"c";
  c.Group = 0;
  FunctionParameter d;
  d.Name = u"d";
  d.Group = 0;
  function->Parameters = {a, b, c, d};
  EXPECT_EQ(function->RequiredParameterCount(), 1);
  EXPECT_TRUE(N(function->Signature()).starts_with("@add(a: number, b = 2, "));
  EXPECT_EQ(N(function->ToString()), "Function add");
  // A method declared in a type body starts with the type's name.
  Syntax::MarkupElement type;
  type.Name = u"type";
  Syntax::MarkupAttribute name;
  name.Name = u"name";
  name.Value = Syntax::DecodedText::Plain(u"Point", 0);
  type.Attributes.push_back(name);
  Syntax::MarkupElement fn;
  fn.Name = u"fn";
  fn.Parent = &type;
  Symbol* method = arena.New<Symbol>(u"area", SymbolKind::Function);
  method->Element = &fn;
  EXPECT_EQ(N(method->Signature()), "Point->area()");
  Symbol* import = arena.New<Symbol>(u"lib", SymbolKind::Import);
  Symbol* member = arena.New<Symbol>(u"helper", SymbolKind::Function);
  member->Container = import;
  EXPECT_EQ(N(member->Signature()), "@lib.helper()");
  EXPECT_FALSE(member->CanRename());
}

}  // namespace
}  // namespace Wendril::Language
