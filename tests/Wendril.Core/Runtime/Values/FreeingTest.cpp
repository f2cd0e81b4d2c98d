// Freeing deeply nested values and long error-cause chains: no recursion per
// level, so any depth frees on any stack.
#include <exception>
#include <string>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Values/ErrorValue.h"
#include "Wendril.Core/Runtime/Values/Freeing.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {
namespace {

// Builds from the inside out: each turn wraps the value so far in a new one-item list. A depth of
// 2 gives [[1]], and 0 gives the bare number.
Value NestedLists(int depth) {
  Value v = Value::Number(1);
  for (int i = 0; i < depth; ++i) v = Value::Object(ListObject::Make({std::move(v)}));
  return v;
}

Value NestedMaps(int depth) {
  Value v = Value::Text(u"leaf");
  for (int i = 0; i < depth; ++i) {
    auto map = MapObject::Make();
    map->Set(u"inner", std::move(v));
    map->Set(u"n", Value::Number(i));
    v = Value::Object(std::move(map));
  }
  return v;
}

// A list and map chain mixed, each level also holding a wide list of texts.
Value Mixed(int depth) {
  Value v;
  for (int i = 0; i < depth; ++i) {
    if (i % 2 == 0) {
      v = Value::Object(ListObject::Make({std::move(v), Value::Text(u"x"), Value::Text(u"y")}));
    } else {
      auto map = MapObject::Make();
      map->Set(u"next", std::move(v));
      v = Value::Object(std::move(map));
    }
  }
  return v;
}

TEST(Freeing, NestedContainersFreeWithBoundedDepth) {
  struct Case {
    const char* name;
    Value (*make)(int);
    int depth;
  };
  const Case cases[] = {
      {"lists", NestedLists, 1000000},
      {"maps", NestedMaps, 300000},
      {"mixed", Mixed, 300000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Value v = c.make(c.depth);
    Freeing::ResetDeepestLevel();
    // Storing null drops the last reference to the outermost container, so the whole chain is
    // freed here. The reset just before it keeps levels reached while building out of the measure.
    v = Value();
    // More than 1 proves that the counter saw nested freeing at all; at most 64, against 300,000
    // levels or more, proves that it does not grow with the depth.
    EXPECT_GT(Freeing::DeepestLevel(), 1);
    EXPECT_LE(Freeing::DeepestLevel(), 64);
  }
}

TEST(Freeing, SharedInnerValuesSurviveTheirOuterOnes) {
  Value inner = NestedLists(1000);
  {
    Value chain = inner;
    // When the block ends, these 100,000 outer lists are freed, but `inner` still holds the value
    // at their core, so the freeing has to stop there.
    for (int i = 0; i < 100000; ++i) chain = Value::Object(ListObject::Make({std::move(chain)}));
  }
  // Still whole: 1,000 levels down to the number.
  Value v = inner;
  for (int i = 0; i < 1000; ++i) {
    ASSERT_TRUE(v.IsList());
    v = v.As<ListObject>()->At(0);
  }
  EXPECT_EQ(v.AsNumber(), 1);
}

WendrilException CauseChain(int depth) {
  WendrilException error(u"Inner.", u"Error");
  for (int i = 0; i < depth; ++i) {
    // The new error holds a copy of the one before it as its cause, made before the assignment
    // replaces `error`.
    error = WendrilException(u"Level " + std::u16string(1, u'a' + i % 26) + u".", u"Error",
                             std::make_exception_ptr(error));
  }
  return error;
}

TEST(Freeing, LongCauseChainsFree) {
  std::optional<WendrilException> error = CauseChain(1000000);
  Freeing::ResetDeepestLevel();
  error.reset();
  EXPECT_LE(Freeing::DeepestLevel(), 64);
}

TEST(Freeing, CauseChainBecomesNestedErrorMaps) {
  const WendrilException error = CauseChain(100000);
  Value v = error.ToValue();
  int depth = 0;
  Value at = v;
  while (!at.IsNull()) {
    ASSERT_EQ(at.Kind(), ValueKind::Error);
    at = at.As<MapObject>()->Get(u"cause");
    ++depth;
  }
  // One map for each of the 100,000 wrapping errors and one for the innermost, whose cause reads
  // as null and ends the loop.
  EXPECT_EQ(depth, 100001);
  // The outermost error was made with i = 99999, and 99999 % 26 is 3, so its message is "Level
  // d.".
  const std::u16string last = u"Level " + std::u16string(1, u'a' + 99999 % 26) + u".";
  EXPECT_EQ(v.As<MapObject>()->Get(u"message").TextView(), last);
  EXPECT_TRUE(v.As<ErrorValue>()->Error().SameError(error));
}

}  // namespace
}  // namespace Wendril::Core
