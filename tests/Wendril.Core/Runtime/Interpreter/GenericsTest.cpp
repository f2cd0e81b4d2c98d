// Type parameter names of user functions and the parameter types they erase.
#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Interpreter/Extensions.h"
#include "Wendril.Core/Runtime/Interpreter/Generics.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

// Encodes to UTF-8 so that results compare with plain char literals and a failed expectation
// prints readable text.
std::string U8(std::u16string_view text) { return Syntax::Utf8::Encode(text); }

// Names and problem are checked together because a problem doesn't always empty the list: `T,T`
// reports the repeat yet still gives both names, while `T,` gives none, not even the T before the
// comma.
TEST(GenericsTest, ReadsNamesOrSaysWhatIsWrong) {
  struct Case {
    const char16_t* Text;
    const char* Names;
    const char* Problem;
  };
  const char* not_a_parameter =
      "' isn't a type parameter. Write names such as T or Item between < and >: fn "
      "first<T>(items: T[]): T.";
  const Case cases[] = {
      {u"", "", ""},
      {u"  ", "", ""},
      {u"T", "T", ""},
      {u"T, Item", "T,Item", ""},
      {u"T,T", "T,T", "Each type parameter is named once."},
      {u"t", "", "'t"},
      {u"T-1", "", "'T-1"},
      {u"T,", "", "'"},
  };
  for (const Case& c : cases) {
    const Generics::Read read = Generics::Names(c.Text);
    std::string names;
    for (const auto& name : read.Names) names += (names.empty() ? "" : ",") + U8(name);
    EXPECT_EQ(names, c.Names) << U8(c.Text);
    std::string expected = c.Problem;
    // A problem starting with a quote holds only the head of the message, and the shared tail
    // supplies the closing quote. `'t` becomes `'t' isn't a type parameter...`, and the lone quote
    // for `T,` becomes `''`, quoting the empty name after the comma.
    if (!expected.empty() && expected.front() == '\'') expected += not_a_parameter;
    EXPECT_EQ(read.Problem ? U8(*read.Problem) : "", expected) << U8(c.Text);
  }
  // Absent text, unlike empty text, is a null optional; it too declares no parameters.
  EXPECT_TRUE(Generics::Names(std::nullopt).Names.empty());
}

TEST(GenericsTest, ErasesWholeWordsAndFindsBareParameters) {
  const std::vector<std::u16string> names = {u"T", u"Item"};
  struct Case {
    const char16_t* Type;
    const char* Erased;
    const char* Bare;
  };
  // Only whole words are erased, so Total keeps its T. A bare parameter is a name standing alone,
  // with or without `?`: `T[]` and `map<T, Item>` have none. Erasing keeps the spaces of ` Item ?
  // `, while the bare name comes back trimmed.
  const Case cases[] = {
      {u"T[]", "any[]", ""},
      {u"Total", "Total", ""},
      {u"map<T, Item>", "map<any, any>", ""},
      {u"T?", "any?", "T"},
      {u" Item ? ", " any ? ", "Item"},
      {u"string", "string", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(U8(Generics::Erase(c.Type, names)), c.Erased) << U8(c.Type);
    const auto bare = Generics::Bare(c.Type, names);
    EXPECT_EQ(bare ? U8(*bare) : "", c.Bare) << U8(c.Type);
  }
  EXPECT_EQ(U8(Generics::Erase(u"T[]", {})), "T[]");
}

TEST(ExtensionsTest, ArticlesAndHeldStatements) {
  // The article isn't chosen by the first letter alone: url and uuid start with a vowel but take
  // A.
  const std::pair<const char16_t*, const char*> articles[] = {
      {u"email", "An email"}, {u"integer", "An integer"}, {u"object", "An object"},
      {u"url", "A url"},      {u"uuid", "A uuid"},        {u"date", "A date"},
  };
  for (const auto& [type, expected] : articles) EXPECT_EQ(U8(Extensions::Article(type)), expected);
  EXPECT_EQ(U8(Extensions::Holding(u"do")), "other statements such as $x = 1");
  EXPECT_EQ(U8(Extensions::Holding(u"let")), "other statements such as $x = 1");
  EXPECT_EQ(U8(Extensions::Holding(u"echo")), "echo");
}

}  // namespace
}  // namespace Wendril::Core
