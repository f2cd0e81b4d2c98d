// Literal values given to a declared or refined type, as a person sees the
// reports: each value the run refuses is reported with the rule it breaks,
// values that fit and values only running code could judge are left alone.
#include <string>
#include <vector>

#include "TypesFixture.h"

namespace Wendril::Language::Testing {
namespace {

class DeclaredLiteralsTest : public TypesTest {
 protected:
  std::vector<std::string> Only(const std::u16string& text, const std::u16string& path) {
    return ReportsOf("WD5012", text, path);
  }
};

// A typed let of `value` in both forms after the declarations.
FormsCase Let(const char* name, const std::u16string& code_types, const std::u16string& xml_types,
              const std::u16string& type, const std::u16string& value,
              std::vector<std::string> expected) {
  return {name, code_types + u"$v: " + type + u" = " + value + u"\necho $v\n",
          u"<wendril>" + xml_types + u"<let name=\"v\" type=\"" + type + u"\" value=\"" + value +
              u"\"/><echo>{$v}</echo></wendril>",
          std::move(expected)};
}

TEST_F(DeclaredLiteralsTest, ValuesAgainstRefinedTypes) {
  const std::u16string code =
      u"type Positive with [int] { min: 1 }\n"
      u"type Size with [string] { one_of: [s, m, l] }\n"
      u"type Name with [string] { min: 2 }\n"
      u"type Short with [Name] { max: 3 }\n"
      u"type Point { x: int }\n";
  const std::u16string xml =
      u"<type name=\"Positive\" with=\"int\" min=\"1\"/>"
      u"<type name=\"Size\" with=\"string\" one_of=\"[s, m, l]\"/>"
      u"<type name=\"Name\" with=\"string\" min=\"2\"/>"
      u"<type name=\"Short\" with=\"Name\" max=\"3\"/>"
      u"<type name=\"Point\" fields=\"x: int\"/>";
  const std::vector<FormsCase> cases = {
      Let("a negative number under min", code, xml, u"Positive", u"-3",
          {"WD5012 e '-3' '-3' doesn't fit Positive: it must be at least 1."}),
      Let("a number that fits", code, xml, u"Positive", u"4", {}),
      Let("text that isn't a number", code, xml, u"Positive", u"'many'",
          {"WD5012 e ''many'' 'many' isn't an int, so it doesn't fit Positive, which is made "
           "from int."}),
      Let("an unquoted word outside one_of", code, xml, u"Size", u"xl",
          {"WD5012 e 'xl' 'xl' doesn't fit Size: it must be one of s, m, l."}),
      Let("an unquoted word in one_of", code, xml, u"Size", u"m", {}),
      Let("the rules of a base and its own", code, xml, u"Short", u"'abcd'",
          {"WD5012 e ''abcd'' 'abcd' doesn't fit Short: it must be at most 3 characters."}),
      Let("a base's rule under a refinement", code, xml, u"Short", u"'a'",
          {"WD5012 e ''a'' 'a' doesn't fit Short: it must be at least 2 characters."}),
      Let("a number for a record", code, xml, u"Point", u"3",
          {"WD5012 e '3' 3 isn't a Point: a Point is a record, made from its fields (Point(...) "
           "or { ... })."}),
      Let("type arguments", code, xml, u"string(max: 2)", u"'abc'",
          {"WD5012 e ''abc'' This doesn't fit string(max: 2): it must be at most 2 characters."}),
      Let("a native type", code, xml, u"email", u"'nope'",
          {"WD5012 e ''nope'' 'nope' isn't an email: it has no @."}),
      Let("a native type, unquoted", code, xml, u"email", u"nope",
          {"WD5012 e 'nope' 'nope' isn't an email: it has no @."}),
      Let("a native type that fits", code, xml, u"email", u"'a@b.org'", {}),
      Let("a record's field in a map", code, xml, u"Point", u"{ x: 'abc' }",
          {"WD5012 e ''abc'' This value must be an int, but got the string 'abc'. Point.x is "
           "int."}),
      Let("a list's item", code, xml, u"int[]", u"[1, 'two']",
          {"WD5012 e ''two'' This value must be an int, but got the string 'two'."}),
  };
  ExpectBothForms(cases, [&](const std::u16string& text, const std::u16string& path) {
    return Only(text, path);
  });
}

TEST_F(DeclaredLiteralsTest, KeysAndTypeArgumentsTheRunRefuses) {
  // The run drops a key a record doesn't have, so it is a warning.
  EXPECT_EQ(ReportsOf("WD5010", u"type Point { x: int }\n$p: Point = { x: 1, z: 2 }\n",
                      u"/project/main.wendril"),
            std::vector<std::string>{
                "WD5010 w 'z' Point has no field 'z'. Did you mean x? [Change to x: x]"});
  EXPECT_EQ(ReportsOf("WD3006", u"$y: int(min: abc) = 7\n$z: bool(min: 1) = true\n",
                      u"/project/main.wendril"),
            std::vector<std::string>{
                "WD3006 e 'int(min: abc)' min on int(min: abc) must be a number, such as min: 0."});
}

TEST_F(DeclaredLiteralsTest, RulesThatRunCodeAreLeftToTheRun) {
  // A plain trim is followed; any other normalize stops the rules of the
  // type and of the types made from it.
  const std::u16string trimmed =
      u"type Tag with [string] {\n  max: 2\n  normalize: $value->trim()\n}\n";
  const std::u16string upper =
      u"type Tag with [string] {\n  max: 2\n  normalize: $value->upper()\n}\n"
      u"type Small with [Tag] { max: 1 }\n";
  EXPECT_TRUE(Only(trimmed + u"$t: Tag = ' ab '\n", u"/project/main.wendril").empty());
  EXPECT_EQ(Only(trimmed + u"$t: Tag = ' abc '\n", u"/project/main.wendril"),
            std::vector<std::string>{
                "WD5012 e '' abc '' ' abc ' doesn't fit Tag: it must be at most 2 characters."});
  EXPECT_TRUE(
      Only(upper + u"$t: Tag = 'abc'\n$s: Small = 'abc'\n", u"/project/main.wendril").empty());
  // A trim an extension of the script replaces is no plain trim.
  EXPECT_TRUE(Only(u"extend string {\n  fn trim() => 'x'\n}\n" + trimmed + u"$t: Tag = ' abc '\n",
                   u"/project/main.wendril")
                  .empty());
}

}  // namespace
}  // namespace Wendril::Language::Testing
