// The one content cache an element keeps: the first published value stands,
// later ones are freed, and the element frees the one it holds.
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Syntax/Markup/MarkupElement.h"

namespace Wendril::Syntax {
namespace {

struct Counted : ContentCache {
  explicit Counted(std::atomic<int>* live) : live_(live) { ++*live_; }
  ~Counted() override { --*live_; }
  std::atomic<int>* live_;
};

TEST(ContentCache, FirstPublishedStandsAndNoneLeaks) {
  std::atomic<int> live{0};
  {
    MarkupElement element;
    EXPECT_EQ(element.CachedContent(), nullptr);
    std::vector<const ContentCache*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
      threads.emplace_back(
          [&, i] { seen[i] = element.SetCachedContent(std::make_unique<Counted>(&live)); });
    for (auto& t : threads) t.join();
    for (const ContentCache* s : seen) EXPECT_EQ(s, element.CachedContent());
    EXPECT_NE(element.CachedContent(), nullptr);
    EXPECT_EQ(live.load(), 1);
  }
  EXPECT_EQ(live.load(), 0);
}

}  // namespace
}  // namespace Wendril::Syntax
