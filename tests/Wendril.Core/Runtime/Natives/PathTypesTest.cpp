/*
 * Checks the two path types side by side. A file_path stays as written apart from the blanks
 * around it, and its members work out names and folders on request. A slash_path is put into one
 * standard form when read, with .. resolved, so joining and walking start from tidy names. Reading
 * goes through Read, members through Property, and the + operator and walking through the
 * registry.
 */
#include <string>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Natives/FilePathType.h"
#include "Wendril.Core/Runtime/Natives/NativeTestSupport.h"
#include "Wendril.Core/Runtime/Natives/SlashPathType.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Encode;
using Testing::Parse;
using Testing::Property;
using Testing::Read;

// Shared by the two reading tests; result is the text form, or ! and the problem.
struct Case {
  std::u16string text;
  std::string result;
};

// Double slashes, .. and backslashes are kept. Control characters are refused inside the text,
// including U+0085, which lies outside ASCII.
TEST(PathTypesTest, FilePathReading) {
  const std::string kControl = "!it has a control character, such as a new line or a tab, in it";
  const Case cases[] = {
      {u"  ./data/input.txt ", "./data/input.txt"},
      {u"C:\\Reports\\May 2026.pdf", "C:\\Reports\\May 2026.pdf"},
      {u"../../x//y/", "../../x//y/"},
      {u"   ", "!it is empty"},
      {u"a\tb", kControl},
      {u"a\u0085b", kControl},
      {u"a\nb", kControl},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(u"file_path", c.text), c.result) << Encode(c.text);
}

TEST(PathTypesTest, FilePathMembers) {
  struct Member {
    std::u16string path;
    std::u16string member;
    std::string result;
  } cases[] = {
      {u"./reports/summary.pdf", u"segments", R"([".","reports","summary.pdf"])"},
      {u"./data/", u"segments", R"([".","data"])"},
      {u"/var/log", u"segments", R"(["","var","log"])"},
      {u"/", u"segments", R"([""])"},
      {u"C:\\Reports\\May 2026.pdf", u"segments", R"(["C:","Reports","May 2026.pdf"])"},
      {u"./", u"name", R"(".")"},
      {u"./", u"stem", R"(".")"},
      {u"./", u"extension", R"("")"},
      {u"./", u"folder", "null"},
      {u".env", u"stem", R"(".env")"},
      {u".env", u"extension", R"("")"},
      {u"summary.final.pdf", u"stem", R"("summary.final")"},
      {u"summary.final.pdf", u"extension", R"("pdf")"},
      {u"notes.", u"stem", R"("notes")"},
      {u"notes.", u"extension", R"("")"},
      {u"./reports/may/summary.pdf", u"folder", R"("./reports/may")"},
      {u"C:\\Reports\\May.pdf", u"folder", R"("C:/Reports")"},
      {u"/var", u"folder", R"("/")"},
      {u"./data//", u"name", R"("data")"},
  };
  // Results are JSON, so a missing folder is null without quotes, while an empty extension is a
  // quoted empty string. The last dot splits the name, except a leading one: .env is all stem. An
  // empty first segment marks a path from the root, and folder gives / even for a path written
  // with backslashes.
  for (const auto& c : cases) {
    EXPECT_EQ(Property(u"file_path", c.path, c.member), c.result)
        << Encode(c.path) << " ." << Encode(c.member);
  }
  Value joined;
  // One slash is left at the seam, though both sides bring their own.
  ASSERT_TRUE(NativeTypeRegistry::TryBinary(u"+", Parse(u"file_path", u"./data/", nullptr),
                                            Value::Text(u"/input.txt"), joined));
  EXPECT_EQ(Encode(Values::ToStr(joined)), "./data/input.txt");
}

TEST(PathTypesTest, SlashPathReading) {
  const Case cases[] = {
      {u"/ My  Apps /./Notes/", "/My Apps/Notes"},
      {u"docs", "/docs"},
      {u"", "/"},
      {u"/", "/"},
      {u"//a///b//", "/a/b"},
      {u"/a/b/../c", "/a/c"},
      {u"/a/../..", "!its .. goes above /"},
      {u"..", "!its .. goes above /"},
      {u"/a\\b", "!names are joined by /, not \\"},
      {u"/a\tb", "!it has a control character, such as a new line or a tab, in it"},
  };
  // Names are trimmed and blanks inside them reduced to one, while empty names and . drop out. In
  // /a/../.. the first .. reaches / and the second has nowhere to go, which is a problem rather
  // than being ignored.
  for (const auto& c : cases) EXPECT_EQ(Read(u"slash_path", c.text), c.result) << Encode(c.text);
}

TEST(PathTypesTest, SlashPathMembersAndJoins) {
  struct Member {
    std::u16string path;
    std::u16string member;
    std::string result;
  } cases[] = {
      {u"/My Apps/Notes", u"segments", R"(["My Apps","Notes"])"},
      {u"/My Apps/Notes", u"name", R"("Notes")"},
      {u"/", u"name", R"("")"},
      {u"/My Apps/Notes", u"parent", R"("/My Apps")"},
      {u"/My Apps", u"parent", R"("/")"},
      {u"/", u"parent", "null"},
      {u"/My Apps/Notes", u"depth", "2"},
      {u"/", u"depth", "0"},
      {u"/", u"is_root", "true"},
      {u"/a", u"is_root", "false"},
  };
  // The root is the special case: no name, no parent, and a depth of 0.
  for (const auto& c : cases) {
    EXPECT_EQ(Property(u"slash_path", c.path, c.member), c.result)
        << Encode(c.path) << " ." << Encode(c.member);
  }
  // Tells three outcomes apart: a joined path, an error thrown by the operator, and no operator
  // for these operands.
  auto plus = [](std::u16string_view path, const Value& right) {
    Value result;
    try {
      if (!NativeTypeRegistry::TryBinary(u"+", Parse(u"slash_path", path, nullptr), right,
                                         result)) {
        return std::string("not handled");
      }
    } catch (const WendrilException& e) {
      return Encode(e.Type() + u": " + e.Message());
    }
    return Encode(Values::ToStr(result));
  };
  // A leading slash on the right doesn't start again from the root; the text is added below the
  // left path.
  EXPECT_EQ(plus(u"/docs", Value::Text(u"/guides")), "/docs/guides");
  // The .. is resolved after joining: /docs/guides/../start becomes /docs/start. It may therefore
  // climb out of the right side into the left, as the next check does, but not above /.
  EXPECT_EQ(plus(u"/docs", Value::Text(u"guides/../start")), "/docs/start");
  EXPECT_EQ(plus(u"/docs", Value::Text(u"..")), "/");
  EXPECT_EQ(plus(u"/", Value::Text(u"..")),
            "Value: / + '..' isn't a slash_path: its .. goes above /.");
  EXPECT_EQ(plus(u"/docs", Parse(u"slash_path", u"/guides", nullptr)), "/docs/guides");

  std::vector<Value> walk;
  ASSERT_TRUE(
      NativeTypeRegistry::TryItems(Parse(u"slash_path", u"/My Apps/Notes/Today", nullptr), walk));
  std::string walked;
  for (const auto& v : walk) walked += Encode(Values::ToStr(v)) + "|";
  // Each step is one name with its own slash, not the path so far.
  EXPECT_EQ(walked, "/My Apps|/Notes|/Today|");
  // walk still holds three items from above, so this also checks that TryItems empties the list.
  // The root can be walked, and gives nothing.
  ASSERT_TRUE(NativeTypeRegistry::TryItems(Parse(u"slash_path", u"/", nullptr), walk));
  EXPECT_TRUE(walk.empty());
}

}  // namespace
}  // namespace Wendril::Core
