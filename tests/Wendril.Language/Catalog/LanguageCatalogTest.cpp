/*
 * Checks what the shared language catalog answers about elements, commands, methods, packages,
 * variables and fields. The tests read one catalog through the fixture's reference, after the
 * suite's set-up has installed the core package factories. For a few known names the expected
 * answers are written out, while the ranking test works out the order of methods itself from the
 * receiver candidates and compares the two lists. A name that isn't there is expected to give a
 * null pointer or an empty result.
 */
#include <algorithm>
#include <optional>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Language/Catalog/LanguageCatalog.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Language::Catalog {
namespace {

// Turns UTF-16 text into UTF-8, so that it can be compared with plain string literals and a failed
// expectation prints it readably.
std::string N(std::u16string_view text) { return Syntax::Utf8::Encode(text); }

class LanguageCatalogTest : public ::testing::Test {
 protected:
  // Runs once, before the first test object is built. The factories are therefore in place before
  // `catalog_` is bound and Default() is first asked for by the fixture.
  static void SetUpTestSuite() {
    Core::PackageRegistry::InstallFactories(&Core::CorePackage::Factories());
  }
  // A reference and not a copy: the thread test compares its address with what Default() gives
  // elsewhere.
  const LanguageCatalog& catalog_ = LanguageCatalog::Default();
};

TEST_F(LanguageCatalogTest, DefaultIsOneCatalogForEveryThread) {
  // Each thread writes its own slot, so the array needs no lock. The joins below finish the writes
  // before the slots are read.
  const LanguageCatalog* seen[4] = {};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    // `i` is captured by value because the loop goes on changing it while the threads run. `seen`
    // is captured by reference and outlives the threads, which are joined in this scope.
    threads.emplace_back([&seen, i] { seen[i] = &LanguageCatalog::Default(); });
  }
  for (std::thread& t : threads) t.join();
  for (const LanguageCatalog* c : seen) EXPECT_EQ(c, &catalog_);
}

TEST_F(LanguageCatalogTest, ElementsByExactNameThenAnyCase) {
  const Syntax::ElementInfo* let = catalog_.GetElement(u"let");
  ASSERT_NE(let, nullptr);
  // Pointers are compared, so the other spelling has to find the very same entry and not just an
  // equal one.
  EXPECT_EQ(catalog_.GetElement(u"LET"), let);
  EXPECT_EQ(catalog_.GetElement(std::nullopt), nullptr);
  EXPECT_EQ(catalog_.GetElement(u"no_such_element"), nullptr);
  // The planned elements are there, unless a package has them.
  const Syntax::ElementInfo* render = catalog_.GetElement(u"render");
  ASSERT_NE(render, nullptr);
  EXPECT_TRUE(render->Planned());
}

TEST_F(LanguageCatalogTest, PlannedCommandsAndMethods) {
  const Syntax::CallableInfo* dom = catalog_.GetCommand(u"dom");
  ASSERT_NE(dom, nullptr);
  EXPECT_TRUE(dom->Planned());
  EXPECT_EQ(N(dom->Returns), "element");
  EXPECT_EQ(catalog_.GetRetiredCommand(u"dom"), nullptr);
  std::vector<const Syntax::CallableInfo*> show = catalog_.GetMethods(u"show", u"element", nullptr);
  // Stops the test here on an empty list, since front() below is undefined on one.
  ASSERT_FALSE(show.empty());
  EXPECT_EQ(N(show.front()->ReceiverType), "element");
}

TEST_F(LanguageCatalogTest, MethodsForAReceiverOnePerName) {
  std::vector<const Syntax::CallableInfo*> methods = catalog_.MethodsFor(u"list", nullptr);
  std::set<std::u16string> names;
  for (const Syntax::CallableInfo* m : methods) {
    // The name is folded before it goes into the set, so two methods whose names differ only in
    // ASCII case count as a duplicate. `second` is false when the name was there already.
    std::u16string lower = Syntax::TextCase::ToLowerAscii(m->Name);
    EXPECT_TRUE(names.insert(lower).second) << N(m->Name);
  }
  // A list method registered for lists wins over one for every value.
  bool found_first = false;
  for (const Syntax::CallableInfo* m : methods) {
    if (m->Name == u"first") {
      found_first = true;
      EXPECT_EQ(N(m->ReceiverType), "list");
    }
  }
  EXPECT_TRUE(found_first);
  // On an unknown receiver: the entry for any value when there is one.
  for (const Syntax::CallableInfo* m : catalog_.MethodsFor(u"any", nullptr)) {
    // Looks through the candidates for the same name. If one of them is written for any value, the
    // entry chosen above has to be such a one too; a name without one passes unchecked.
    for (const Syntax::CallableInfo* other : catalog_.GetMethods(m->Name, u"any", nullptr)) {
      if (other->ReceiverType == u"any") {
        EXPECT_EQ(N(m->ReceiverType), "any") << N(m->Name);
      }
    }
  }
}

// Which method stands for each name, and in which order, is what ranking each
// method by its own candidate list gives: the suggestions for a misspelt
// method are drawn from this list in this order.
TEST_F(LanguageCatalogTest, MethodsForKeepsEachNamesNearestInCatalogueOrder) {
  // The cases below hold pointers to these three, so they have to live as long as the table of
  // cases.
  Syntax::ReceiverFacts number;
  number.ReadsAsNumber = true;
  Syntax::ReceiverFacts declared;
  declared.DeclaredType = u"string";
  Syntax::ReceiverFacts error;
  error.IsError = true;
  struct Case {
    std::optional<std::u16string> receiver;
    const Syntax::ReceiverFacts* facts;
  };
  const Case cases[] = {
      {std::nullopt, nullptr}, {u"any", nullptr},     {u"string", nullptr}, {u"string", &number},
      {u"email", nullptr},     {u"email[]", nullptr}, {u"list", nullptr},   {u"record", &declared},
      {u"map", &error},        {u"number", nullptr},  {u"date", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<std::u16string_view> receiver = c.receiver;
    // Three parallel lists, indexed by the place where a name was first met: the folded name, the
    // method that stands for it and that method's rank.
    std::vector<std::u16string> names;
    std::vector<const Syntax::CallableInfo*> expected;
    std::vector<int32_t> ranks;
    for (const auto& method : catalog_.Methods()) {
      // This rank holds when the receiver is missing or `any`: 0 for methods on any value, 1 for
      // the others. For a known receiver it is replaced by the place of the method's type in its
      // candidate list, and a type that isn't in the list drops the method.
      int32_t rank = method->ReceiverType == u"any" ? 0 : 1;
      if (receiver && *receiver != u"any") {
        const std::vector<std::u16string> own =
            Syntax::MethodReceivers::CandidatesFor(receiver, method->Name, c.facts);
        const auto at = std::find(own.begin(), own.end(), method->ReceiverType);
        if (at == own.end()) continue;
        rank = static_cast<int32_t>(at - own.begin());
      }
      const std::u16string key = Syntax::TextCase::ToLowerAscii(method->Name);
      const auto seen = std::find(names.begin(), names.end(), key);
      if (seen == names.end()) {
        names.push_back(key);
        expected.push_back(method.get());
        ranks.push_back(rank);
      } else if (const auto at = static_cast<std::size_t>(seen - names.begin()); rank < ranks[at]) {
        // A nearer method takes over the slot of the first one met, so the order of names doesn't
        // change. The rank must be strictly lower: with ranks 2, 1, 1 for one name, the second
        // method stays, in the first one's place.
        expected[at] = method.get();
        ranks[at] = rank;
      }
      // Reached by methods that lose to a nearer one as well, so their ranks are checked too.
      EXPECT_EQ(catalog_.MethodRank(*method, receiver, c.facts), rank) << N(method->Name);
    }
    EXPECT_FALSE(expected.empty()) << N(c.receiver.value_or(u"(none)"));
    // Both lists hold pointers into the catalog, so the choice of method and the order have to
    // agree.
    EXPECT_EQ(catalog_.MethodsFor(receiver, c.facts), expected)
        << N(c.receiver.value_or(u"(none)"));
  }
}

TEST_F(LanguageCatalogTest, GetMethodsPutsTheNearestReceiverFirst) {
  std::vector<const Syntax::CallableInfo*> methods =
      catalog_.GetMethods(u"first", u"list", nullptr);
  ASSERT_FALSE(methods.empty());
  EXPECT_EQ(N(methods.front()->ReceiverType), "list");
  // Lower than rank 0, so the first method passes. Equal ranks may follow each other: 0, 0, 2
  // passes, while 1, 0 fails.
  int32_t last_rank = -1;
  for (const Syntax::CallableInfo* m : methods) {
    const int32_t rank = catalog_.MethodRank(*m, u"list", nullptr);
    EXPECT_GE(rank, last_rank);
    last_rank = rank;
  }
}

TEST_F(LanguageCatalogTest, PackagesAndVariables) {
  // The short name is found in spite of the spaces around it, and the full name in lower case.
  // Blank text counts as no name.
  EXPECT_EQ(N(*catalog_.FindPackage(u"  core ")), "Wendril.Core");
  EXPECT_EQ(N(*catalog_.FindPackage(u"wendril.core")), "Wendril.Core");
  EXPECT_FALSE(catalog_.FindPackage(u"   "));
  EXPECT_FALSE(catalog_.FindPackage(std::nullopt));
  EXPECT_EQ(catalog_.WithRequired(u"Wendril.Core"), std::vector<std::u16string>{u"Wendril.Core"});
  EXPECT_TRUE(catalog_.FieldsOfVariable(std::nullopt).empty());
  EXPECT_TRUE(catalog_.FieldsOf(u"no_such_type").empty());
  EXPECT_EQ(catalog_.PackageOfVariable(u"args"), nullptr);
  // The fields of errors, in their order.
  const ValueFieldInfo* message = catalog_.GetField(u"error", u"message");
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(N(message->Description), "What went wrong.");
  EXPECT_EQ(catalog_.GetField(u"error", std::nullopt), nullptr);
  bool has_event = false;
  for (const VariableInfo& v : catalog_.Variables()) has_event = has_event || v.Name == u"event";
  EXPECT_TRUE(has_event);
}

TEST_F(LanguageCatalogTest, RetiredMethodsOnlyWhenNoCurrentMethodHasTheName) {
  // The tests above find current methods called `first`, which is why null is the right answer
  // here.
  EXPECT_EQ(catalog_.GetRetiredMethod(u"first"), nullptr);
}

}  // namespace
}  // namespace Wendril::Language::Catalog
