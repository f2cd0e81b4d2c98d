/*
 * Checks that cancelling a source reaches the sources linked to its token, but neither its own
 * outer source nor a sibling.
 */
#include <gtest/gtest.h>

#include "Wendril.Core/Cancellation.h"

namespace Wendril::Core {
namespace {

TEST(CancellationTest, LinkedSourcesFollowTheirOuterToken) {
  // Made without a source, so nothing can ever cancel it.
  CancellationToken never;
  EXPECT_FALSE(never.IsCancelled());
  EXPECT_FALSE(never.CanBeCancelled());

  CancellationSource outer;
  CancellationSource inner(outer.Token());
  CancellationSource sibling(outer.Token());
  CancellationToken token = inner.Token();
  EXPECT_FALSE(token.IsCancelled());

  inner.Cancel();
  EXPECT_TRUE(token.IsCancelled());
  EXPECT_FALSE(outer.IsCancelled());
  EXPECT_FALSE(sibling.IsCancelled());

  outer.Cancel();
  EXPECT_TRUE(sibling.IsCancelled());
}

}  // namespace
}  // namespace Wendril::Core
