// Multipart bodies: parts with their names, file names and content types, and the bodies the
// reader refuses, with "limit" in the message when a limit was passed.
#include <gtest/gtest.h>

#include "Platform/Http/MultipartReader.h"
#include "Platform/Http/UrlText.h"

namespace Wendril::Platform::Http {
namespace {

// Puts each part behind a boundary line and adds the closing one. A part brings its own headers,
// blank line and content; the line break added after it belongs to the next boundary.
std::string Body(const std::vector<std::string>& parts) {
  std::string body;
  for (const auto& part : parts) body += "--XyZ\r\n" + part + "\r\n";
  return body + "--XyZ--\r\n";
}

TEST(MultipartReader, ReadsFieldsAndFiles) {
  std::string body = Body({
      "Content-Disposition: form-data; name=\"title\"\r\n\r\nHello\r\nthere",
      "Content-Disposition: form-data; name=\"photo\"; filename=\"C:\\\\me\\\\cat.png\"\r\n"
      "Content-Type: image/png\r\n\r\n\x89PNG",
      "Content-Disposition: form-data; name=\"empty\"; filename=\"\"\r\n\r\n",
  });
  auto parts = MultipartReader::Read(body, "XyZ", {});
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0].Name, "title");
  EXPECT_FALSE(parts[0].FileName);
  // A line break inside the content stays; only the one before the boundary is removed.
  EXPECT_EQ(parts[0].Content, "Hello\r\nthere");
  // The header holds doubled backslashes, which are unescaped to single ones. The folder part of
  // the name is kept.
  EXPECT_EQ(parts[1].FileName, "C:\\me\\cat.png");
  EXPECT_EQ(parts[1].ContentType, "image/png");
  EXPECT_EQ(parts[1].Content, "\x89PNG");
  // An empty file name is still present, unlike the plain field above, which has none. That tells
  // a file input left empty from a text field.
  EXPECT_EQ(parts[2].FileName, "");
  EXPECT_EQ(parts[2].Content, "");
}

TEST(MultipartReader, Boundaries) {
  EXPECT_EQ(MultipartReader::Boundary("multipart/form-data; boundary=abc"), "abc");
  // The type matches in any letter case, other parameters are skipped, and a quoted boundary may
  // contain a space.
  EXPECT_EQ(MultipartReader::Boundary("Multipart/Form-Data; charset=x; boundary=\"a b\""), "a b");
  EXPECT_FALSE(MultipartReader::Boundary("multipart/form-data"));
  EXPECT_FALSE(MultipartReader::Boundary("text/plain; boundary=abc"));
  // RFC 2046 allows at most 70 characters, so 71 is refused.
  EXPECT_FALSE(MultipartReader::Boundary("multipart/form-data; boundary=" + std::string(71, 'a')));
}

TEST(MultipartReader, RefusesBrokenBodies) {
  struct Case {
    std::string Body;
    MultipartLimits Limits;
    // Whether the message must mention a limit, which separates oversized bodies from malformed
    // ones.
    bool Limit;
  };
  MultipartLimits few;
  few.Parts = 1;
  MultipartLimits short_values;
  short_values.ValueBytes = 3;
  std::string two = Body({"Content-Disposition: form-data; name=\"a\"\r\n\r\n1",
                          "Content-Disposition: form-data; name=\"b\"\r\n\r\n2"});
  // The last case passes default limits, so its 20000-byte header line shows that a limit holds
  // without being set.
  const Case cases[] = {
      {"no boundary at all", {}, false},
      {"--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nnever closed", {}, false},
      {Body({"X-Other: 1\r\n\r\nno disposition"}), {}, false},
      {Body({"Content-Disposition form-data\r\n\r\nno colon"}), {}, false},
      {two, few, true},
      {Body({"Content-Disposition: form-data; name=\"a\"\r\n\r\ntoo long"}), short_values, true},
      {"--XyZ\r\n" + std::string(20000, 'h') + "\r\n\r\nx\r\n--XyZ--", {}, true},
  };
  for (const Case& c : cases) {
    try {
      MultipartReader::Read(c.Body, "XyZ", c.Limits);
      // Reached only when Read accepted the body. It records the failure and lets the remaining
      // cases run.
      ADD_FAILURE() << "read: " << c.Body.substr(0, 60);
    } catch (const MultipartError& error) {
      EXPECT_EQ(std::string(error.what()).find("limit") != std::string::npos, c.Limit)
          << error.what();
    }
  }
}

TEST(UrlText, TargetsAndPairs) {
  EXPECT_TRUE(UrlText::IsCleanTarget("/a/b?x=1&y=%20"));
  // Escapes that decode to control characters are refused as well as raw blanks, and so is a
  // target without a leading slash.
  for (const char* bad : {"", "a/b", "/a%00b", "/a%0Ab", "/a?x=%7F", "/a b", "http://x/"}) {
    EXPECT_FALSE(UrlText::IsCleanTarget(bad)) << bad;
  }
  // Broken escapes such as "%zz" and a cut-off "%4" stay as written. The flag decides whether a
  // plus becomes a blank.
  EXPECT_EQ(UrlText::Decode("a%20b+c%zz%4", true), "a b c%zz%4");
  EXPECT_EQ(UrlText::Decode("a+b", false), "a+b");
  // Six pieces give four pairs: the empty one and the one without a name are dropped, and a
  // repeated name keeps both values in order.
  auto pairs = UrlText::Pairs("tag=a&tag=b&&flag&=x&n=%C3%A9");
  ASSERT_EQ(pairs.size(), 4u);
  EXPECT_EQ(pairs[1].second, "b");
  EXPECT_EQ(pairs[2].first, "flag");
  // Without an equals sign there is no value at all, rather than an empty one.
  EXPECT_FALSE(pairs[2].second);
  EXPECT_EQ(pairs[3].second, "\xC3\xA9");
  EXPECT_EQ(UrlText::Escape("a b/c~"), "a%20b%2Fc~");
}

}  // namespace
}  // namespace Wendril::Platform::Http
