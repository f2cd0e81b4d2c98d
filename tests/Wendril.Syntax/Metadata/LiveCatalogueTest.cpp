/*
 * Checks the names, types and sentences that EventFields and LiveAttributes give for event
 * handlers and live attributes. Each test walks a table of cases, turns the UTF-16 results into
 * UTF-8 and compares them with the full expected text, so a changed word or a moved field fails
 * here. For LiveAttributes it covers a listing that leaves some names out, a lookup by name that
 * still finds one of them, and the reading of the live-disable argument.
 */
#include <gtest/gtest.h>

#include "Wendril.Syntax/Markup/LiveAttributes.h"
#include "Wendril.Syntax/Metadata/AttributeInfo.h"
#include "Wendril.Syntax/Metadata/EventFields.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

std::string U8(std::u16string_view text) { return Utf8::Encode(text); }

// Joins the names in list order with single spaces, so one string comparison checks both which
// fields exist and where each stands.
std::string Names(const std::vector<EventFields::Field>& fields) {
  std::string out;
  for (const EventFields::Field& f : fields) out += (out.empty() ? "" : " ") + U8(f.Name);
  return out;
}

// The 21 fields that end each expected list below. A kind with fields of its own puts them in
// front, so on-sort has 4 + 21 = 25.
constexpr const char* kCommon =
    "type value checked target_id key code alt ctrl meta shift repeat client_x client_y page_x "
    "page_y x y button pointer_id pointer_type files";

TEST(EventFields, PageFieldsByKind) {
  struct Case {
    std::optional<std::u16string_view> kind;
    std::string names;
  } cases[] = {
      {std::nullopt, kCommon},
      {u"on-click", kCommon},
      {u"ON-SORT", std::string("item from index order ") + kCommon},
      {u"on-event", std::string("name data source ") + kCommon},
      {u"on-action", std::string("name data ") + kCommon},
      {u"on-drop", std::string("drag_value ") + kCommon},
      {u"on-dragend", std::string("vx vy moved z ") + kCommon},
  };
  for (const Case& c : cases) EXPECT_EQ(Names(EventFields::ForPage(c.kind)), c.names);
  // Index 3 is the last of the four sort fields (item, from, index, order), just before the common
  // ones begin.
  EXPECT_EQ(EventFields::ForPage(u"on-sort")[3],
            (EventFields::Field{u"order", u"string[]",
                                u"Every item's sort-item value, in the new order."}));
  EXPECT_EQ(EventFields::ForPage(u"on-sort").size(), 25u);
}

TEST(EventFields, WindowFieldsAndDescriptions) {
  EXPECT_EQ(EventFields::ForWindow(u"on_enter"),
            (std::vector<EventFields::Field>{
                {u"value", u"any", u"The text in the box when Enter was pressed."}}));
  EXPECT_EQ(EventFields::ForWindow(u"on_change"),
            (std::vector<EventFields::Field>{{u"value", u"any", u"The control's new value."}}));
  // Unlike ForPage, ForWindow is strict about letter case and has no common fields to fall back
  // on, so ON_CHANGE, an unlisted kind and a missing kind each give an empty list.
  for (auto other : {u"on_click", u"ON_CHANGE", u""})
    EXPECT_TRUE(EventFields::ForWindow(other).empty());
  EXPECT_TRUE(EventFields::ForWindow(std::nullopt).empty());

  // The on_ beginning selects the window sentence, even with nothing after it, and the kind is
  // quoted as it was written. No kind at all describes an `<on>` block.
  struct Case {
    std::optional<std::u16string_view> kind;
    std::string sentence;
  } cases[] = {
      {std::nullopt, "The browser event this `<on>` block runs for."},
      {u"on-event",
       "The event another live block sent with `@emit_event`. Read what it sent from "
       "`$event.data`."},
      {u"on-action",
       "The named action this handler runs for. Read what the caller sent from `$event.data`."},
      {u"on-sort", "The reorder this handler runs for: which item moved, from where to where."},
      {u"on_change", "The window event this `on_change` handler runs for."},
      {u"on_", "The window event this `on_` handler runs for."},
      {u"on-click", "The browser event this `on-click` handler runs for."},
      // The exact kinds only: other letter case is an ordinary handler.
      {u"On-Event", "The browser event this `On-Event` handler runs for."},
  };
  for (const Case& c : cases) EXPECT_EQ(U8(EventFields::Describe(c.kind)), c.sentence);
}

TEST(LiveAttributes, CatalogueEntries) {
  const auto& all = LiveAttributes::All();
  // Rows() has 60 - 57 = 3 entries more than All(), which fits the three names the loop below
  // expects to be missing. A new listed attribute changes both totals.
  EXPECT_EQ(all.size(), 57u);
  EXPECT_EQ(LiveAttributes::Rows().size(), 60u);
  // Guards against leaving out too much: bind has to stay listed although bind-on does not.
  bool has_bind = false;
  for (const AttributeInfo* info : all) {
    EXPECT_FALSE(info->Required);
    EXPECT_NE(U8(info->Name), "bind-on");
    EXPECT_NE(U8(info->Name), "live-confirm");
    EXPECT_NE(U8(info->Name), "prevent-default");
    has_bind = has_bind || info->Name == u"bind";
  }
  EXPECT_TRUE(has_bind);
  EXPECT_EQ(all.front()->Name, u"on-click");
  EXPECT_EQ(all.back()->Name, u"pending");

  // Get ignores letter case and returns the entry in its declared spelling. The entry live-use- is
  // a prefix: LIVE-USE-autosize finds it whatever directive name follows.
  struct Case {
    std::u16string_view name;
    std::string entry;
    AttributeKind kind;
  } cases[] = {
      {u"On-Click", "on-click", AttributeKind::Statements},
      {u"bind-on", "bind-on", AttributeKind::Enum},
      {u"LIVE-USE-autosize", "live-use-", AttributeKind::String},
      {u"live-portal", "live-portal", AttributeKind::Selector},
      {u"live-dirty", "live-dirty", AttributeKind::Variable},
      {u"sort-axis", "sort-axis", AttributeKind::Enum},
      {u"class-if", "class-if", AttributeKind::Expression},
  };
  for (const Case& c : cases) {
    const AttributeInfo* info = LiveAttributes::Get(c.name);
    ASSERT_NE(info, nullptr) << U8(c.name);
    EXPECT_EQ(U8(info->Name), c.entry);
    EXPECT_EQ(info->Kind, c.kind);
  }
  // The prefix entry needs its closing hyphen, so plain live-use finds nothing. Nor is class taken
  // for the start of class-if.
  EXPECT_EQ(LiveAttributes::Get(u"live-use"), nullptr);
  EXPECT_EQ(LiveAttributes::Get(u"class"), nullptr);
  // bind-on is missing from All(), yet its entry keeps its options, and RetiredAdvice below has a
  // sentence for it.
  EXPECT_EQ(LiveAttributes::Get(u"bind-on")->Options(),
            (std::vector<std::u16string>{u"input", u"change", u"blur", u"action"}));
  EXPECT_EQ(U8(LiveAttributes::Get(u"drag")->Description),
            "Move this element with the pointer, and run its on-dragend handler where it lands: "
            "@drag(front). With copy, drag a ghost onto an on-drop target.");
  EXPECT_EQ(U8(LiveAttributes::Get(u"live-use-x")->Description),
            "Attaches a client directive registered with `WendrilLive`, by its name: "
            "`@live-use-autosize()`.");
  EXPECT_EQ(U8(*LiveAttributes::RetiredAdvice(u"Bind-On")),
            "bind-on is now @bind's on: option, such as @bind($draft, on: blur).");
  EXPECT_FALSE(LiveAttributes::RetiredAdvice(u"bind"));
}

TEST(LiveAttributes, DisableCondition) {
  constexpr const char* kMessage =
      "@live-disable() takes nothing, or while: and a condition: @live-disable(while: $saving).";
  // Three outcomes: blank text or true is accepted without a condition, while: gives the span of
  // its condition, and the rest gives the message. Spans count from the start of the argument
  // text: "while: " takes 7 characters, so $saving is 7+7 and "$a and $b" is 7+9.
  struct Case {
    std::u16string_view text;
    std::string message;
    std::optional<TextSpan> condition;
  } cases[] = {
      {u"", "", std::nullopt},
      {u"   ", "", std::nullopt},
      {u" true ", "", std::nullopt},
      {u"while: $saving", "", TextSpan(7, 7)},
      {u"while: $a and $b", "", TextSpan(7, 9)},
      {u"$saving", kMessage, std::nullopt},
      {u"when: $saving", kMessage, std::nullopt},
      {u"while: $a, while: $b", kMessage, std::nullopt},
      {u"while", kMessage, std::nullopt},
      {u"false", kMessage, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto reading = LiveAttributes::DisableCondition(c.text);
    // An absent message is compared as empty text, so "" in a row means the argument was accepted.
    EXPECT_EQ(reading.Message ? U8(*reading.Message) : "", c.message) << U8(c.text);
    EXPECT_EQ(reading.Condition, c.condition) << U8(c.text);
  }
}

}  // namespace
}  // namespace Wendril::Syntax
