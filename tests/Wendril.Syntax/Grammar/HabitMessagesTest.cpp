/*
 * Checks the advice given to people who bring habits from other languages. An unknown command name
 * is turned into a full message with the Wendril replacement, while function words, keywords and
 * print words are looked up in tables. Command names match in any case, but the function words and
 * keywords tried here match just as written.
 */
#include <algorithm>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Wendril.Syntax/Grammar/ForeignHabits.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

std::string U8(const std::optional<std::u16string>& text) {
  return text ? Utf8::Encode(*text) : std::string("<none>");
}

TEST(HabitMessagesTest, UnknownCommands) {
  // The message repeats the spelling that was typed: "LEN" finds the advice for "len" but is
  // quoted as "@LEN". A name without advice, an empty name and no name at all give no message.
  const std::pair<std::optional<std::u16string_view>, const char*> cases[] = {
      {u"len", "Wendril has no @len. Use the count method: $list->count()."},
      {u"LEN", "Wendril has no @LEN. Use the count method: $list->count()."},
      {u"strlen", "Wendril has no @strlen. Use the count method: $text->count()."},
      {u"println", "Wendril has no @println. Print with echo: echo 'Hello'."},
      {u"typeof", "Wendril has no @typeof. Use the type method: $value->type()."},
      {u"parseFloat", "Wendril has no @parseFloat. Use the to_number method: $text->to_number()."},
      {u"strtolower", "Wendril has no @strtolower. Use the lower method: $text->lower()."},
      {u"greet", "<none>"},
      {u"", "<none>"},
      {std::nullopt, "<none>"},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(U8(ForeignHabits::UnknownCommand(name)), want);
}

TEST(HabitMessagesTest, WordTables) {
  EXPECT_TRUE(ForeignHabits::IsFunctionWord(u"def"));
  // "fn" is refused because it is Wendril's own word for a function.
  for (auto word : {u"Def", u"fn", u"lambda"}) EXPECT_FALSE(ForeignHabits::IsFunctionWord(word));
  EXPECT_FALSE(ForeignHabits::IsFunctionWord(std::nullopt));
  const auto& keywords = ForeignHabits::Keywords();
  auto find = [&](std::u16string_view word) {
    return std::find_if(keywords.begin(), keywords.end(),
                        [&](const ForeignKeyword& k) { return k.Word == word; });
  };
  // Guards the dereference of the iterator on the next line.
  ASSERT_NE(find(u"raise"), keywords.end());
  EXPECT_EQ(Utf8::Encode(find(u"raise")->Example), "throw Validation \"Age must be positive\"");
  EXPECT_EQ(Utf8::Encode(find(u"include")->Example), "import \"lib/tools.wendril\"");
  EXPECT_EQ(find(u"Switch"), keywords.end());
  const auto& prints = ForeignHabits::PrintWords();
  EXPECT_NE(std::find(prints.begin(), prints.end(), u"console.log"), prints.end());
}

}  // namespace
}  // namespace Wendril::Syntax
