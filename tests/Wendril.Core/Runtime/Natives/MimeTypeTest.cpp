/*
 * Checks reading MIME types from text, their members, and the choice of a type from a file name.
 * Reading and members go through the shared helpers Read and Property and are compared as text.
 * ForFile is called directly and falls back to application/octet-stream when the name gives no
 * known extension.
 */
#include <string>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Natives/MimeType.h"
#include "Wendril.Core/Runtime/Natives/NativeTestSupport.h"

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Encode;
using Testing::Property;
using Testing::Read;

TEST(MimeTypeTest, Reading) {
  const std::string kShape = "!it needs a type and a subtype, as in text/html";
  const std::string kToken = "!the type and subtype can only use letters, digits and !#$&-^_.+";
  // A missing half is reported as a shape problem, and a bad character as a token problem. In
  // "text/html/x" both halves are present, so the second slash is the bad character. Type, subtype
  // and parameter names are lower-cased, but a parameter's value keeps its case: Charset="UTF-8"
  // becomes charset=UTF-8.
  struct Case {
    std::u16string text;
    std::string result;
  } cases[] = {
      {u"TEXT/HTML", "text/html"},
      {u" text/html;charset=utf-8 ", "text/html; charset=utf-8"},
      {u"text/HTML; Charset=\"UTF-8\"", "text/html; charset=UTF-8"},
      {u"text/html;", "text/html"},
      {u"text/plain; a=1; a=2", "text/plain; a=1; a=2"},
      {u"image/svg+xml", "image/svg+xml"},
      {u"text/plain; q=\"a;b\"", "!'b\"' needs a name and a value, as in charset=utf-8"},
      {u"text", kShape},
      {u"/html", kShape},
      {u"text/", kShape},
      {u"", kShape},
      {u"text/ht ml", kToken},
      {u"text/html/x", kToken},
      {u"te(xt/html", kToken},
      {u"text/html; charset", "!'charset' needs a name and a value, as in charset=utf-8"},
      {u"text/html; =x", "!'=x' needs a name and a value, as in charset=utf-8"},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(u"mime", c.text), c.result) << Encode(c.text);
}

TEST(MimeTypeTest, Members) {
  struct Case {
    std::u16string member;
    std::string result;
  } cases[] = {
      {u"main_type", R"("text")"},
      {u"subtype", R"("html")"},
      {u"essence", R"("text/html")"},
      {u"params", R"({"charset":"utf-8","level":"1"})"},
  };
  for (const auto& c : cases) {
    // Property gives JSON text, which is why the expected strings carry their own quotes and
    // params is an object.
    EXPECT_EQ(Property(u"mime", u"Text/Html; charset=utf-8; level=1", c.member), c.result)
        << Encode(c.member);
  }
  // A later parameter of one name wins in the map; the text keeps both.
  EXPECT_EQ(Property(u"mime", u"text/plain; a=1; a=2", u"params"), R"({"a":"2"})");
}

TEST(MimeTypeTest, ForFile) {
  // The text after the last dot decides, whatever its case, so archive.tar.gz is gzip. A dot in a
  // folder name doesn't count, as folder.d/README shows, but a name that starts with its only dot,
  // such as .yml, does have an extension.
  struct Case {
    std::u16string name;
    std::string result;
  } cases[] = {
      {u"report.PDF", "application/pdf"},
      {u"archive.tar.gz", "application/gzip"},
      {u"docs/index.htm", "text/html"},
      {u"C:\\data\\sheet.xlsx",
       "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {u"README", "application/octet-stream"},
      {u"notes.", "application/octet-stream"},
      {u"folder.d/README", "application/octet-stream"},
      {u".yml", "application/yaml"},
      {u"x.unknown", "application/octet-stream"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Encode(Values::ToStr(MimeType::ForFile(c.name))), c.result) << Encode(c.name);
  }
  // Having no name at all gives the same fallback as an unknown extension.
  EXPECT_EQ(Encode(Values::ToStr(MimeType::ForFile(std::nullopt))), "application/octet-stream");
}

}  // namespace
}  // namespace Wendril::Core
