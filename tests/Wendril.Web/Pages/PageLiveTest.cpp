/*
 * Checks the server side of live blocks. Sign turns a block's state into a token bound to a proof,
 * and Verify gives the state back only for the same token and proof. ParseRequest reads what the
 * browser sends, Handlers puts the event attributes of a block in the order a request's handler
 * number relies on, and BoundValues turns sent text into the type a binding asks for. A refusal is
 * an exception in the first two and a returned message in the last.
 */
#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Web/Pages/BoundValues.h"
#include "Wendril.Web/Pages/PageException.h"
#include "Wendril.Web/Pages/PageLive.h"
#include "Wendril.Web/Pages/PageTemplate.h"

namespace Wendril::Web {
namespace {

using Core::Value;

Value Sample() {
  auto map = Core::MapObject::Make();
  map->Set(u"count", Value::Number(3));
  map->Set(u"name", Value::Text(u"Ada"));
  return Value::Object(map);
}

TEST(PageLive, TokensVerifyOnlyWithTheirOwnProof) {
  // The zero character is added on its own, because a literal that contained it would be cut there
  // when made into a string.
  const std::u16string proof = std::u16string(u"page") + u'\0' + u"block-a";
  const std::u16string token = PageLive::Sign(Sample(), proof);
  // The same state and proof give the same token, so nothing random and no time goes into it.
  EXPECT_EQ(token, PageLive::Sign(Sample(), proof));
  const Value back = PageLive::Verify(token, proof);
  EXPECT_EQ(Core::Values::ToStr(back.As<Core::MapObject>()->Get(u"name")), u"Ada");

  const std::u16string other = std::u16string(u"page") + u'\0' + u"block-b";
  // The proofs differ in their last letter alone, which is enough to refuse the token. A token
  // with a proof is refused as well when none is given.
  EXPECT_THROW(PageLive::Verify(token, other), LiveExpiredException);
  EXPECT_THROW(PageLive::Verify(token, std::nullopt), LiveExpiredException);
  // Every single character changed, in the payload, the dot and the signature.
  for (size_t i = 0; i < token.size(); ++i) {
    std::u16string changed = token;
    // Writes A, or B where an A already stands, so the character really changes at every position.
    changed[i] = changed[i] == u'A' ? u'B' : u'A';
    EXPECT_THROW(PageLive::Verify(changed, proof), LiveExpiredException) << i;
  }
  // The signature's last character carries two bits past its 32 bytes: flipping them changes
  // the text but not the bytes, which must not verify either.
  {
    static constexpr std::u16string_view kAlphabet =
        u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::u16string changed = token;
    // The text ends in one equals sign, so the last character that carries data is the second from
    // the end. 43 characters of 6 bits hold 258 bits, 2 more than the 256 of the signature, and
    // flipping the lowest bit changes one of those spare two.
    const size_t last = changed.size() - 2;
    ASSERT_EQ(changed.back(), u'=');
    changed[last] = kAlphabet[kAlphabet.find(changed[last]) ^ 1];
    EXPECT_THROW(PageLive::Verify(changed, proof), LiveExpiredException);
  }
  // Not Base64 at all, no dot, nothing before the dot.
  for (std::u16string_view bad : {u"abc.%%%%", u"abcdef", u".abc="}) {
    EXPECT_THROW(PageLive::Verify(std::u16string(bad), proof), LiveExpiredException);
  }
  // Without a proof an empty token is an empty map; with one it has expired.
  EXPECT_EQ(PageLive::Verify(std::u16string(), std::nullopt).As<Core::MapObject>()->Count(), 0u);
  EXPECT_THROW(PageLive::Verify(std::nullopt, proof), LiveExpiredException);
}

TEST(PageLive, ReadsLiveRequests) {
  // A fraction in the handler number is cut off, so 2.9 gives 2. A handler that is no number gives
  // -1, and a missing page gives the root path.
  auto [page, event] = PageLive::ParseRequest(
      uR"({"block":"b","handler":2.9,"binds":{"x":1},"page":"/a?b=1"})", true);
  EXPECT_EQ(page, u"/a?b=1");
  EXPECT_EQ(event.Block, u"b");
  EXPECT_EQ(event.Handler, 2);
  EXPECT_EQ(PageLive::ParseRequest(uR"({"block":"b","handler":"x"})", true).second.Handler, -1);
  EXPECT_EQ(PageLive::ParseRequest(uR"({"block":"b"})", true).first, u"/");

  // Builds a request with n equal parents, to test the limit from both sides: 32 are accepted and
  // 33 are refused.
  auto parents = [](int n) {
    std::u16string list;
    for (int i = 0; i < n; ++i)
      list += std::u16string(i ? u"," : u"") + uR"({"id":"p","state":""})";
    return u"{\"block\":\"b\",\"parents\":[" + list + u"]}";
  };
  EXPECT_EQ(PageLive::ParseRequest(parents(32), true).second.Parents.size(), 32u);
  // Defer is passed on as the second argument. With false even a single parent is refused, though
  // the same list is fine with true. A parent whose id is a number is refused too.
  struct Case {
    std::u16string Body;
    bool Defer;
    std::u16string_view Message;
  };
  const Case cases[] = {
      {u"not json", true, u"Invalid live request."},
      {u"[1]", true, u"Invalid live request."},
      {u"{}", true, u"Live request has no block id."},
      {parents(33), true, u"Invalid live component ancestry."},
      {parents(1), false, u"Invalid live component ancestry."},
      {uR"({"block":"b","parents":[{"id":1,"state":""}]})", true,
       u"Invalid live component ancestry."},
  };
  for (const Case& c : cases) {
    try {
      PageLive::ParseRequest(c.Body, c.Defer);
      // Reached only when the request was accepted. Without this line a missing exception would
      // pass unnoticed.
      ADD_FAILURE() << "accepted";
    } catch (const PageException& e) {
      EXPECT_EQ(e.Message, c.Message);
    }
  }
}

TEST(PageLive, NumbersHandlersInDocumentOrder) {
  // The placeholder's content is skipped. The nested block's own on-tick belongs to the outer
  // block, while the handler inside the nested block doesn't, so the list ends with d.
  const auto tree = PageTemplate::Parse(
      u"<live><button on-click=\"a\">x</button><placeholder><i on-click=\"no\"></i></placeholder>"
      u"<div on-input=\"b\" on-change=\"c\"><live id=\"n\" on-tick=\"d\"><b on-click=\"inner\">"
      u"</b></live></div></live>",
      1, false);
  const PageElement* live = AsElement(tree.front().get());
  ASSERT_NE(live, nullptr);
  std::vector<std::u16string> values;
  for (const PageAttribute* a : PageLive::Handlers(*live)) values.push_back(a->Value.value_or(u""));
  EXPECT_EQ(values, (std::vector<std::u16string>{u"a", u"b", u"c", u"d"}));
}

TEST(PageLive, TheRuntimeScriptIsOneWrappedBundle) {
  const std::u16string& script = PageLive::Script();
  EXPECT_TRUE(script.starts_with(u"(function () {\n"));
  EXPECT_NE(script.find(u"window.WendrilLive = Object.freeze("), std::u16string::npos);
  // The order of the parts inside the bundle is fixed: livePortals has to be declared before
  // liveDom.
  EXPECT_LT(script.find(u"var livePortals"), script.find(u"var liveDom"));
  EXPECT_NE(script.find(u"\n}());\n"), std::u16string::npos);
}

}  // namespace
}  // namespace Wendril::Web

namespace Wendril::Web {
namespace {

TEST(BoundValues, ConvertsByTheBindingsOptions) {
  // Shown is the converted value as text, and an empty Problem means that the conversion must
  // succeed. Numbers accept spaces around them even without Trim, but a string keeps its spaces
  // unless Trim is set. The text "on" reads as true.
  struct Case {
    Core::Value Sent;
    bool Trim;
    std::optional<std::u16string_view> As;
    std::u16string_view Shown;
    std::u16string_view Problem;
  };
  using Core::Value;
  const Case cases[] = {
      {Value::Text(u" 12 "), false, u"int", u"12", u""},
      {Value::Text(u"12.5"), false, u"int", u"",
       u"age takes a whole number, and '12.5' isn't one."},
      {Value::Text(u"on"), false, u"bool", u"true", u""},
      {Value::Text(u"maybe"), false, u"bool", u"",
       u"age takes true or false, and 'maybe' is neither."},
      {Value::Text(u" 2.5 "), false, u"number", u"2.5", u""},
      {Value::Text(u"x"), false, u"number", u"", u"age takes a number, and 'x' isn't one."},
      {Value::Text(u"  Ada "), true, std::nullopt, u"Ada", u""},
      {Value::Text(u"  Ada "), false, u"string", u"  Ada ", u""},
  };
  for (const Case& c : cases) {
    // The last argument is the name used in the messages. The call gives a value and an optional
    // problem, and the value is checked only when there is no problem.
    auto [value, problem] = BoundValues::Read(c.Sent, c.Trim, c.As, u"age");
    if (c.Problem.empty()) {
      EXPECT_FALSE(problem) << Syntax::Utf8::Encode(c.Shown);
      EXPECT_EQ(Core::Values::ToStr(value), c.Shown);
    } else {
      ASSERT_TRUE(problem);
      EXPECT_EQ(*problem, c.Problem);
    }
  }
}

}  // namespace
}  // namespace Wendril::Web
