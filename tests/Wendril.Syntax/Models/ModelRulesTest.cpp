/*
 * Checks the rules that turn model declarations into table names, keys, merged options and
 * relation kinds. Naming and relation rules are tested as tables of inputs and answers.
 * Composition has two steps: TryReadBases turns the text into bases with their options, and Merge
 * then lays those options over each other in order.
 */
#include <gtest/gtest.h>

#include "Wendril.Syntax/Models/ModelComposition.h"
#include "Wendril.Syntax/Models/ModelHooks.h"
#include "Wendril.Syntax/Models/ModelNames.h"
#include "Wendril.Syntax/Models/RelationRules.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

std::string U8(const char16_t* text) { return Utf8::Encode(text); }

TEST(ModelNames, PluralAndSingular) {
  // A y after a consonant becomes ies, while key and day only add s. The irregular person is also
  // recognised as the last part of sales_person.
  const std::pair<const char16_t*, const char16_t*> plurals[] = {
      {u"status", u"statuses"}, {u"address", u"addresses"}, {u"company", u"companies"},
      {u"key", u"keys"},        {u"person", u"people"},     {u"quiz", u"quizes"},
      {u"box", u"boxes"},       {u"day", u"days"},          {u"sales_person", u"sales_people"}};
  for (const auto& [word, plural] : plurals)
    EXPECT_EQ(ModelNames::Plural(word), plural) << U8(word);
  // Singular works on endings and isn't an exact inverse of Plural: quiz becomes quizes, but
  // quizes becomes quize. A word ending in ss, such as glass, is left alone.
  const std::pair<const char16_t*, const char16_t*> singulars[] = {
      {u"categories", u"category"}, {u"boxes", u"box"}, {u"people", u"person"},
      {u"glass", u"glass"},         {u"news", u"new"},  {u"quizes", u"quize"}};
  for (const auto& [word, singular] : singulars) {
    EXPECT_EQ(ModelNames::Singular(word), singular) << U8(word);
  }
}

TEST(ModelNames, TablesKeysAndNames) {
  // Without a table option the name is put in snake case and made plural. A quoted option is used
  // without its quotes, and a blank one counts as not given.
  EXPECT_EQ(ModelNames::TableOf(std::nullopt, u"User"), u"users");
  EXPECT_EQ(ModelNames::TableOf(std::nullopt, u"BlogPost"), u"blog_posts");
  EXPECT_EQ(ModelNames::TableOf(u"'people'", u"Person"), u"people");
  EXPECT_EQ(ModelNames::TableOf(u"  ", u"Category"), u"categories");
  EXPECT_EQ(ModelNames::KeyOf(u"'code'"), u"code");
  EXPECT_EQ(ModelNames::KeyOf(std::nullopt), u"id");
  EXPECT_TRUE(ModelNames::IsName(u"café"));
  EXPECT_TRUE(ModelNames::IsName(u"_x1"));
  for (const char16_t* bad : {u"", u"my table", u"1x", u"a-b"}) {
    EXPECT_FALSE(ModelNames::IsName(bad)) << U8(bad);
  }
  // Type names ignore case, and a name that isn't a known type, such as Address, is stored as
  // Json.
  EXPECT_EQ(ModelNames::KindOf(u"Int"), ColumnKind::Integer);
  EXPECT_EQ(ModelNames::KindOf(u"regex"), ColumnKind::Text);
  EXPECT_EQ(ModelNames::KindOf(u"Address"), ColumnKind::Json);
  // The two names are sorted, so both sides of a relation arrive at the same table. A model
  // related to itself uses the field name for the second part.
  EXPECT_EQ(ModelNames::PivotTable(u"Tag", u"Post", u"posts"), u"post_tag");
  EXPECT_EQ(ModelNames::PivotTable(u"User", u"User", u"friends"), u"user_friends");
}

TEST(ModelComposition, ReadsBases) {
  struct Case {
    const char16_t* Text;
    std::vector<ModelComposition::Base> Bases;
    const char16_t* Message;
  };
  using B = ModelComposition::Base;
  // An option without a value reads as true, and quotes are removed from 'code' while [] is kept
  // as written. table fails because it isn't an option for bases, and $list because it isn't a
  // literal. A null Message marks the rows that must succeed.
  const Case cases[] = {
      {u"[UID, Publishable]", {B{u"UID", {}}, B{u"Publishable", {}}}, nullptr},
      {u"Publishable(hidden: [])", {B{u"Publishable", {{u"hidden", u"[]"}}}}, nullptr},
      {u"Publishable(timestamps, key: 'code')",
       {B{u"Publishable", {{u"timestamps", u"true"}, {u"key", u"code"}}}},
       nullptr},
      {u"Timestamps()", {B{u"Timestamps", {}}}, nullptr},
      {u"Publishable(table: 'x')",
       {},
       u"Invalid model option on Publishable. Use a key, timestamps, soft_deletes, unique, index, "
       u"hidden or guarded with a literal value."},
      {u"Publishable(hidden: $list)",
       {},
       u"Invalid model option on Publishable. Use a key, timestamps, soft_deletes, unique, index, "
       u"hidden or guarded with a literal value."},
      {u"[Timestamps, Timestamps]", {}, u"'Timestamps' is listed twice as a base."},
      {u"a + b", {}, u"'a + b' is not a model or record type name."},
      {u"[]", {}, u"Name at least one model, mixin or record type to extend."},
  };
  for (const Case& c : cases) {
    std::vector<B> bases;
    std::u16string message;
    const bool ok = ModelComposition::TryReadBases(c.Text, bases, message);
    EXPECT_EQ(ok, c.Message == nullptr) << U8(c.Text);
    if (ok) {
      EXPECT_EQ(bases, c.Bases) << U8(c.Text);
    } else {
      EXPECT_EQ(message, c.Message) << U8(c.Text);
    }
  }
}

TEST(ModelComposition, MergesLaterOverEarlierAndOwnOverAll) {
  const ModelComposition::Options uid{{u"key", u"uuid"}, {u"hidden", u"[secret]"}};
  const ModelComposition::Options publishable{{u"hidden", u"[published_at]"}};
  const ModelComposition::Base uid_base{u"UID", {}};
  const ModelComposition::Base pub_base{u"Publishable", {{u"hidden", u"[]"}}};
  // Later values replace earlier ones whole, they aren't joined: hidden goes from [secret] to
  // [published_at] and then to the [] written on the base itself. The pairs hold pointers, so the
  // options and bases must outlive the call.
  ModelComposition::Options merged =
      ModelComposition::Merge({{&uid, &uid_base}, {&publishable, &pub_base}}, {});
  EXPECT_EQ(merged.at(u"key"), u"uuid");
  EXPECT_EQ(merged.at(u"hidden"), u"[]");
  // The model's own options come last, so code replaces uuid. table isn't an option for bases and
  // is left out of the result.
  merged = ModelComposition::Merge({{&uid, &uid_base}}, {{u"key", u"code"}, {u"table", u"x"}});
  EXPECT_EQ(merged.at(u"key"), u"code");
  EXPECT_FALSE(merged.count(u"table"));
  EXPECT_EQ(ModelComposition::BaseOptions().size(), 7u);
}

TEST(RelationRules, KindOfEveryCase) {
  struct Case {
    bool List, Required, By, Through;
    std::vector<bool> Back;
    RelationKind Kind;
    bool Ambiguous;
  };
  // By settles the kind even with two Back entries. Without it a list is ManyToMany when Back is
  // empty, HasMany with one entry, and ambiguous with two. For a single value, Required and the
  // Back entry decide when they differ: false with true is HasOne, true with false is BelongsTo.
  // When they are equal the answer is BelongsTo, marked ambiguous.
  const Case cases[] = {
      {false, true, false, true, {}, RelationKind::Through, false},
      {true, true, true, false, {true, true}, RelationKind::HasMany, false},
      {false, false, true, false, {}, RelationKind::HasOne, false},
      {true, true, false, false, {}, RelationKind::ManyToMany, false},
      {true, true, false, false, {true}, RelationKind::HasMany, false},
      {true, true, false, false, {true, false}, RelationKind::HasMany, true},
      {false, true, false, false, {}, RelationKind::BelongsTo, false},
      {false, false, false, false, {true}, RelationKind::HasOne, false},
      {false, false, false, false, {false}, RelationKind::BelongsTo, true},
      {false, true, false, false, {true}, RelationKind::BelongsTo, true},
      {false, true, false, false, {false}, RelationKind::BelongsTo, false},
  };
  for (const Case& c : cases) {
    // Starts as true so that a call which forgets to clear the flag fails the unambiguous rows.
    bool ambiguous = true;
    EXPECT_EQ(RelationRules::KindOf(c.List, c.Required, c.By, c.Through, c.Back, ambiguous),
              c.Kind);
    EXPECT_EQ(ambiguous, c.Ambiguous);
  }
  EXPECT_EQ(RelationRules::OnDeleteRule(u"Set_Null"), u"set null");
  EXPECT_EQ(RelationRules::OnDeleteRule(u"delete"), u"");
  EXPECT_TRUE(ModelHooks::IsHook(u"deleted"));
  EXPECT_FALSE(ModelHooks::IsHook(u"Saved"));
}

}  // namespace
}  // namespace Wendril::Syntax
