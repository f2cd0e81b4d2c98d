// An element's content mode is handed to the template parser by a cast, so
// the two enumerations must agree number for number (and both headers must
// be includable together).
#include <gtest/gtest.h>

#include "Wendril.Syntax/Expressions/TemplateParser.h"
#include "Wendril.Syntax/Metadata/ElementInfo.h"

namespace Wendril::Syntax {
namespace {

TEST(ContentLiteralsTest, MatchesTheTemplateParserModes) {
  const std::pair<ContentLiterals, TextLiterals> pairs[] = {
      {ContentLiterals::WithValues, TextLiterals::Interpolate},
      {ContentLiterals::KeepMaths, TextLiterals::KeepMath},
      {ContentLiterals::Raw, TextLiterals::Verbatim},
  };
  for (const auto& [content, text] : pairs)
    EXPECT_EQ(static_cast<TextLiterals>(content), text) << static_cast<int>(content);
  EXPECT_EQ(ElementInfo().Literals, ContentLiterals::WithValues);
}

}  // namespace
}  // namespace Wendril::Syntax
