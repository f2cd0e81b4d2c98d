// Bare words read through a declared type's pattern, as a person sees the
// reports: a word its type reads is a value, a word two types read or its
// type's rules refuse is reported, and a pattern that runs too long gives the
// word no type instead of holding the check up.
#include <string>
#include <vector>

#include "TypesFixture.h"

namespace Wendril::Language::Testing {
namespace {

class LiteralPatternsTest : public TypesTest {
 protected:
  std::vector<std::string> Words(const std::u16string& text, const std::u16string& path) {
    std::vector<std::string> out = ReportsOf("WD5012", text, path);
    for (std::string& line : ReportsOf("WD2004", text, path)) out.push_back(std::move(line));
    return out;
  }
};

// Sku and Code both read AB-1; Short reads words of at most five letters.
const std::u16string kTypesCode =
    u"type Sku with [string] { pattern: /^[A-Z]+-\\d+$/ }\n"
    u"type Code with [string] { pattern: /^[A-Z][A-Z]-\\d$/ }\n"
    u"type Short with [string] {\n  pattern: /^[a-z]+$/\n  max: 5\n}\n"
    u"type Slow with [string] { pattern: /^(b+)+$/ }\n"
    u"type Bees with [string] { pattern: /^b+C$/ }\n";
const std::u16string kTypesXml =
    u"<type name=\"Sku\" with=\"string\" pattern=\"/^[A-Z]+-\\d+$/\"/>"
    u"<type name=\"Code\" with=\"string\" pattern=\"/^[A-Z][A-Z]-\\d$/\"/>"
    u"<type name=\"Short\" with=\"string\" pattern=\"/^[a-z]+$/\" max=\"5\"/>"
    u"<type name=\"Slow\" with=\"string\" pattern=\"/^(b+)+$/\"/>"
    u"<type name=\"Bees\" with=\"string\" pattern=\"/^b+C$/\"/>";

FormsCase Word(const char* name, const std::u16string& word, std::vector<std::string> expected) {
  return {name, kTypesCode + u"$v = " + word + u"\necho $v\n",
          u"<wendril>" + kTypesXml + u"<let name=\"v\" value=\"" + word +
              u"\"/><echo>{$v}</echo></wendril>",
          std::move(expected)};
}

TEST_F(LiteralPatternsTest, WordsMetWhereAValueIsExpected) {
  const std::string slow(40, 'b');
  const std::vector<FormsCase> cases = {
      Word("a word one type reads", u"SKU-42", {}),
      Word("a word no pattern reads", u"sku-42",
           {"WD2004 e 'sku-42' sku-42 isn't a value: sku isn't a variable, so it can't be worked "
            "out. Text needs quotes ('sku-42'). [Quote as 'sku-42': 'sku-42']"}),
      Word("a word two types read", u"AB-1",
           {"WD5012 e 'AB-1' 'AB-1' matches more than one literal type: Code, Sku. Choose a type "
            "explicitly, for example 'AB-1' as Code. [Quote as 'AB-1': 'AB-1']"}),
      Word("a word its type's rules refuse", u"toolong",
           {"WD5012 e 'toolong' 'toolong' doesn't fit Short: it must be at most 5 characters."}),
      Word("a word its type reads, alone", u"short", {}),
      Word("a keyword is never a word", u"true", {}),
      Word("a word the slow pattern answers in time", u"bbbC", {}),
      // Slow's pattern gives up on this word, so the word has no type, though Bees reads
      // it: the plain report stays.
      Word("a pattern that runs too long", Syntax::Utf8::Decode(slow + "C"),
           {"WD2004 e '" + slow + "C' '" + slow + "C' isn't a value. Variables start with $ ($" +
            slow + "C), and text needs quotes ('" + slow + "C'). [Quote as '" + slow + "C': '" +
            slow + "C']"}),
  };
  ExpectBothForms(cases, [&](const std::u16string& text, const std::u16string& path) {
    return Words(text, path);
  });
}

TEST_F(LiteralPatternsTest, TypedValuesAreTheirTypesToRead) {
  // Both types read AB-1, but the written type decides, as the run does.
  const std::vector<FormsCase> cases = {
      {"a typed value two patterns read",
       kTypesCode + u"$c: Code = AB-1\n",
       u"<wendril>" + kTypesXml + u"<let name=\"c\" type=\"Code\" value=\"AB-1\"/></wendril>",
       {}},
      {"a typed value its pattern refuses",
       kTypesCode + u"$c: Sku = abc\n",
       u"<wendril>" + kTypesXml + u"<let name=\"c\" type=\"Sku\" value=\"abc\"/></wendril>",
       {"WD5012 e 'abc' 'abc' doesn't fit Sku: it must match /^[A-Z]+-\\d+$/."}},
  };
  ExpectBothForms(cases, [&](const std::u16string& text, const std::u16string& path) {
    return Words(text, path);
  });
}

TEST_F(LiteralPatternsTest, NamesInScopeAndCompoundsAreNotWords) {
  const std::u16string letter = u"type Letter with [string] { pattern: /^[A-Z]$/ }\n";
  // A compound that isn't a literal doesn't let its parts be taken alone.
  EXPECT_EQ(Words(letter + u"$w = A-B\n", u"/project/main.wendril"),
            std::vector<std::string>{"WD2004 e 'A-B' A-B isn't a value: A and B aren't variables, "
                                     "so it can't be worked out. Text needs quotes ('A-B'). "
                                     "[Quote as 'A-B': 'A-B']"});
  // A built-in error type's name is never a word; another spelling of it can be.
  const std::u16string lower = u"type Lower with [string] { pattern: /^[A-Za-z]+$/ }\n";
  auto analysis = Code(lower + u"$a = notfound\n$b = NotFound\n");
  int literals = 0;
  for (const SymbolReference& reference : analysis->References) {
    if (reference.IsPatternLiteral) {
      ++literals;
      EXPECT_EQ(reference.Target->Name, u"Lower");
      EXPECT_EQ(analysis->Source->Text().substr(reference.Span.Start, reference.Span.Length),
                u"notfound");
    }
  }
  EXPECT_EQ(literals, 1);
}

}  // namespace
}  // namespace Wendril::Language::Testing
