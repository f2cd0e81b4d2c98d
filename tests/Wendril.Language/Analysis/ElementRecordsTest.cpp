#include <memory>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Language/Analysis/ElementRecords.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"

namespace Wendril::Language {
namespace {

std::vector<Syntax::MarkupAttribute> Attributes(std::vector<std::u16string> names) {
  std::vector<Syntax::MarkupAttribute> out(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) out[i].Name = names[i];
  return out;
}

constexpr std::u16string_view kNames[] = {u"value", u"name"};

// A record answers as the element's GetAttributes does, ignoring case, and keeps its answer
// for the next ask; an element whose attribute list is another one than the record read (a new
// element at a freed one's address) is read afresh, never given the old answers.
TEST(ElementRecordsTest, AnswersAsTheElementDoesAndReadsANewListAfresh) {
  Syntax::MarkupElement element;
  element.Attributes = Attributes({u"NAME", u"value", u"name"});
  ElementRecords records(4);
  ElementRecord* record = records.Of(element);
  ASSERT_NE(record, nullptr);
  const Syntax::MarkupAttribute* found[2];
  for (int ask = 0; ask < 2; ++ask) {
    record->FindNamed(kNames, found);
    EXPECT_EQ(found[0], &element.Attributes[1]) << ask;
    EXPECT_EQ(found[1], &element.Attributes[0]) << ask;
    EXPECT_EQ(records.Of(element), record) << ask;
  }
  element.Attributes = Attributes({u"name"});
  ElementRecord* fresh = records.Of(element);
  ASSERT_NE(fresh, nullptr);
  fresh->FindNamed(kNames, found);
  EXPECT_EQ(found[0], nullptr);
  EXPECT_EQ(found[1], &element.Attributes[0]);
}

// The table takes half as many records as the tree has elements and then answers none, which
// the walk reads as "ask the element"; those it made still answer.
TEST(ElementRecordsTest, AFullTableMakesNoMore) {
  std::vector<std::unique_ptr<Syntax::MarkupElement>> elements;
  for (int i = 0; i < 64; ++i) elements.push_back(std::make_unique<Syntax::MarkupElement>());
  ElementRecords records(16);
  std::vector<ElementRecord*> made;
  for (const auto& element : elements) {
    if (ElementRecord* record = records.Of(*element)) made.push_back(record);
  }
  EXPECT_EQ(made.size(), 8u);
  for (ElementRecord* record : made) EXPECT_EQ(records.Of(*record->Element), record);
}

}  // namespace
}  // namespace Wendril::Language
