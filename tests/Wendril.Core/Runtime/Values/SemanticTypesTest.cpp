/*
 * Checks named types such as email and duration, and the duration helpers built on them, without
 * the real native types. The fixture installs hooks that look up a FakeType by name and read the
 * parts of a FakeNative. A conversion then finds the type, lets it parse the text and gets a
 * FakeNative back, or a problem to report. Names the lookup doesn't know, such as colour, show
 * what happens when there is no native type.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Values/Duration.h"
#include "Wendril.Core/Runtime/Values/IWObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/NativeHooks.h"
#include "Wendril.Core/Runtime/Values/SemanticTypes.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

// A native value as the native type registry would make it: a type name, its text, and the
// parts of a duration.
class FakeNative final : public HeapObject, public IWObject {
 public:
  // Seconds come before months here, but Parts hands them out in the opposite order.
  FakeNative(std::u16string type, std::u16string text, double seconds, double months)
      : HeapObject(ValueKind::Object),
        type_(std::move(type)),
        text_(std::move(text)),
        seconds_(seconds),
        months_(months) {}
  std::u16string TypeName() const override { return type_; }
  bool TryGetMember(std::u16string_view, Value&) override { return false; }
  bool TryCallMethod(CallContext&, std::u16string_view, Value&) override { return false; }
  std::u16string ToText() const override { return text_; }
  IWObject* AsWObject() noexcept override { return this; }
  std::u16string OwnText() const override { return text_; }
  // The registry's duration parts hook.
  static bool Parts(const Value& value, std::int32_t& months, double& seconds) {
    // An object of another class makes the cast give null, and an email has the right class but
    // the wrong type name. Both answer false and leave the two outputs untouched.
    auto* native = dynamic_cast<FakeNative*>(value.Object());
    if (!native || native->type_ != u"duration") return false;
    months = static_cast<std::int32_t>(native->months_);
    seconds = native->seconds_;
    return true;
  }

 private:
  std::u16string type_;
  std::u16string text_;
  double seconds_;
  double months_;
};

// An email leaves both numbers at zero; they only matter for a duration.
Value Native(std::u16string type, std::u16string text, double seconds = 0, double months = 0) {
  return Value::Object(MakeRef<FakeNative>(std::move(type), std::move(text), seconds, months));
}

// "duration" reads 90s, 1h30m and 1mo and takes numbers; "email" needs an "@".
class FakeType final : public INativeType {
 public:
  FakeType(std::u16string name, bool numbers) : name_(std::move(name)), numbers_(numbers) {}
  std::u16string Name() const override { return name_; }
  // Tells whether a plain number may be converted: 90 can become a duration, while 30 is refused
  // as an email before any problem text is made.
  bool TakesNumbers() const override { return numbers_; }
  std::vector<std::u16string> Options() const override {
    if (name_ == u"email") return {u"domains"};
    return {};
  }
  // An email's domains option: the address must end in one of them.
  std::vector<std::u16string> OptionProblems(const Value& value,
                                             const MapObject& options) const override {
    // A type other than email, or an options map without this key, puts no limit on the value.
    Value domains;
    if (name_ != u"email" || !options.TryGet(u"domains", domains)) return {};
    // The object is used without a check, so the value must already be a converted one, not plain
    // text.
    const std::u16string text = value.Object()->OwnText();
    if (text.ends_with(u"@" + std::u16string(domains.TextOrEmpty()))) return {};
    return {u"must be an address at " + std::u16string(domains.TextOrEmpty())};
  }
  // The result is set only on success and the problem only on failure, so a caller must look at
  // the return value first.
  bool Parse(std::u16string_view text, Value& result,
             std::optional<std::u16string>& problem) const override {
    if (name_ == u"email") {
      if (text.find(u'@') == std::u16string_view::npos) {
        problem = u"it has no @";
        return false;
      }
      result = Native(name_, std::u16string(text));
      return true;
    }
    // Numbers can reach this method only as text, so the bare "90" is accepted too, and both
    // spellings give a value whose text is "90s". For the next case, 1h30m is 3600 + 1800 = 5400
    // seconds.
    if (text == u"90s" || text == u"90")
      result = Native(name_, u"90s", 90);
    else if (text == u"1h30m")
      result = Native(name_, u"1h30m", 5400);
    else if (text == u"1mo")
      result = Native(name_, u"1mo", 0, 1);
    else {
      // A month is stored above as 0 seconds and 1 month, since it has no fixed number of seconds.
      problem = u"it is no length of time";
      return false;
    }
    return true;
  }

 private:
  std::u16string name_;
  bool numbers_;
};

class SemanticTypesTest : public ::testing::Test {
 protected:
  // The hooks are installed by address and live in the fixture, so TearDown has to remove them
  // before the fixture is destroyed.
  void SetUp() override { NativeHooks::Install(&hooks_); }
  void TearDown() override { NativeHooks::Install(nullptr); }

  // The types are static so that the pointers handed out stay valid after the call. Null means the
  // name has no native type.
  static const INativeType* Find(std::u16string_view name) {
    static const FakeType duration(u"duration", true);
    static const FakeType email(u"email", false);
    if (name == u"duration") return &duration;
    if (name == u"email") return &email;
    return nullptr;
  }
  NativeHooks hooks_ = [] {
    NativeHooks h;
    h.FindType = &SemanticTypesTest::Find;
    h.DurationParts = &FakeNative::Parts;
    return h;
  }();
};

TEST_F(SemanticTypesTest, TryConvert) {
  struct Case {
    std::u16string type;
    Value value;
    bool ok;
    std::u16string text;     // the converted value's text
    std::u16string problem;  // empty: none
  } cases[] = {
      {u"email", Value::Text(u"ann@example.com"), true, u"ann@example.com", u""},
      {u"email", Value::Text(u"ann"), false, u"", u"it has no @"},
      {u"email", Value::Number(30), false, u"", u""},
      {u"duration", Value::Number(90), true, u"90s", u""},
      {u"duration", Value::Text(u"1h30m"), true, u"1h30m", u""},
      {u"duration", Value::Object(MapObject::Make()), false, u"", u""},
      {u"colour", Value::Text(u"red"), false, u"", u""},
  };
  // A missing problem and an empty one count as the same here. A refusal without a problem means
  // the value was of the wrong kind or the type unknown; only a text that failed to parse explains
  // itself.
  for (const Case& c : cases) {
    Value out;
    std::optional<std::u16string> problem;
    EXPECT_EQ(SemanticTypes::TryConvert(c.type, c.value, out, problem), c.ok);
    EXPECT_EQ(problem.value_or(u""), c.problem);
    if (c.ok) {
      EXPECT_EQ(out.Object()->OwnText(), c.text);
    }
  }
  // FakeType can't read "2h", so this succeeds only if a value already of the type is passed
  // through without parsing it again.
  Value already = Native(u"duration", u"2h", 7200);
  Value out;
  std::optional<std::u16string> problem;
  ASSERT_TRUE(SemanticTypes::TryConvert(u"duration", already, out, problem));
  EXPECT_TRUE(out.SameAs(already));
}

TEST_F(SemanticTypesTest, OptionProblemsAskTheNativeType) {
  // The cases hold bare pointers to these maps, so the two references must outlive them.
  auto domains = MapObject::Make();
  domains->Set(u"domains", Value::Text(u"example.com"));
  auto none = MapObject::Make();
  struct Case {
    std::u16string type;
    Value value;
    const MapObject* options;
    std::vector<std::u16string> problems;
  } cases[] = {
      {u"email", Native(u"email", u"ann@example.com"), domains.Get(), {}},
      {u"email",
       Native(u"email", u"ann@other.org"),
       domains.Get(),
       {u"must be an address at example.com"}},
      {u"email", Native(u"email", u"ann@other.org"), none.Get(), {}},
      {u"colour", Native(u"email", u"ann@other.org"), domains.Get(), {}},
      {u"duration", Native(u"duration", u"90s", 90), domains.Get(), {}},
  };
  // The same address at other.org is refused only under email with the domains option; an unknown
  // type reports nothing.
  for (const Case& c : cases) {
    EXPECT_EQ(SemanticTypes::OptionProblems(c.type, c.value, *c.options), c.problems)
        << Syntax::Utf8::Encode(c.type);
  }
}

TEST_F(SemanticTypesTest, OptionsOfAreTheNativeTypesOwn) {
  EXPECT_EQ(SemanticTypes::OptionsOf(u"email"), std::vector<std::u16string>{u"domains"});
  EXPECT_TRUE(SemanticTypes::OptionsOf(u"duration").empty());
  EXPECT_TRUE(SemanticTypes::OptionsOf(u"colour").empty());
}

TEST_F(SemanticTypesTest, MismatchAndArticle) {
  EXPECT_EQ(SemanticTypes::Article(u"email"), u"an");
  EXPECT_EQ(SemanticTypes::Article(u"duration"), u"a");
  EXPECT_EQ(SemanticTypes::Article(u"unknown"), u"a");
  // The rejected text is quoted for most types, but the password messages below name only its
  // kind, so a secret doesn't end up in an error.
  EXPECT_EQ(SemanticTypes::Mismatch(u"email", Value::Text(u"ann"), u"it has no @"),
            u"needs an email, but got the string 'ann': it has no @");
  EXPECT_EQ(SemanticTypes::Mismatch(u"duration", Value::Boolean(true), std::nullopt),
            u"needs a duration, but got a bool (true)");
  EXPECT_EQ(SemanticTypes::Mismatch(u"password", Value::Text(u"abc"), u"is too short"),
            u"needs a password, but got text that is too short");
  EXPECT_EQ(SemanticTypes::Mismatch(u"password", Value::Number(3), std::nullopt),
            u"needs a password (text), but got a number");
}

TEST_F(SemanticTypesTest, DurationSeconds) {
  struct Case {
    Value value;
    bool ok;
    double seconds;
  } cases[] = {
      {Value::Number(90), true, 90},
      {Value::Text(u"1h30m"), true, 5400},
      {Native(u"duration", u"1h30m", 5400), true, 5400},
      {Native(u"duration", u"1mo", 0, 1), false, 0},
      {Value::Text(u"1mo"), false, 0},
      {Value::Text(u"soon"), false, 0},
  };
  for (const Case& c : cases) {
    // Starting at -1 exposes a success that never stored its result, as no case expects that
    // value.
    double s = -1;
    EXPECT_EQ(Duration::TrySeconds(c.value, s), c.ok);
    if (c.ok) {
      EXPECT_EQ(s, c.seconds);
    }
  }
  // When nothing is thrown, the placeholder text makes the comparison fail instead of letting the
  // test pass unnoticed.
  auto message = [](const Value& v) {
    try {
      Duration::Seconds(v, u"The cache lifetime");
    } catch (const WendrilException& e) {
      EXPECT_EQ(e.Type(), u"Argument");
      return e.Message();
    }
    return std::u16string(u"(no error)");
  };
  EXPECT_EQ(message(Native(u"duration", u"1mo", 0, 1)),
            u"The cache lifetime needs a fixed length of time, but 1mo counts calendar months, "
            u"which vary in length. Use days or weeks.");
  // The same month given as text gets the general message; only a value that is already a duration
  // gets the one about calendar months.
  EXPECT_EQ(message(Value::Text(u"1mo")),
            u"The cache lifetime should be a length of time such as 30s, 5m or 1h30m (a plain "
            u"number is seconds), not '1mo'.");
}

}  // namespace
}  // namespace Wendril::Core
