// The small collection over one candidate's cluster: what it frees, when, and what it leaves.
// Each cluster is made of nodes that list what they hold and count their frees, so a cut that
// frees a live node, leaves a cycle behind or frees one node twice shows in the counts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Values/CycleCollector.h"

namespace Wendril::Core {
namespace {

// A heap object holding others, as a closure, a map or a scope holds them.
class Node final : public HeapObject {
 public:
  Node(ValueKind kind, int& freed) : HeapObject(kind), freed_(freed) {}
  ~Node() override { ++freed_; }
  std::size_t ListHeld(std::vector<HeapObject*>& out, std::size_t most) const override {
    if (held_.size() > most) return most + 1;
    for (const Ref<HeapObject>& object : held_) out.push_back(object.Get());
    return held_.size();
  }
  void DropHeld() override {
    // Moved out first: letting one go may reach this node again.
    std::vector<Ref<HeapObject>> dropped;
    dropped.swap(held_);
  }
  void Hold(Node* object) { held_.emplace_back(object); }

 private:
  int& freed_;
  std::vector<Ref<HeapObject>> held_;
};

struct Cluster {
  const char* Name;
  // Node 0 is the candidate: a function, so that the closure's own paths are taken where they
  // apply; the others are maps.
  int Nodes;
  // Who holds whom, as pairs of node numbers.
  std::vector<std::pair<int, int>> Edges;
  // A node held from outside as well, or -1.
  int Outside;
  bool Collected;
  // Collected by the quick try at a closure and the one object it holds (`pair_only`).
  bool Pair;
  // A node that is a scope, which the quick try does not walk, or -1.
  int Scope = -1;
};

const Cluster kClusters[] = {
    {"a closure holding only itself", 1, {{0, 0}}, -1, true, true},
    {"a closure and the map that holds it", 2, {{0, 1}, {1, 0}}, -1, true, true},
    {"a closure and a map that holds it and itself", 2, {{0, 1}, {1, 0}, {1, 1}}, -1, true, true},
    {"a closure holding a map held from outside", 2, {{0, 1}, {0, 0}}, 1, true, true},
    {"a closure held from outside", 2, {{0, 1}, {1, 0}}, 0, false, false},
    {"a map held from outside that holds the closure", 2, {{0, 1}, {1, 0}}, 1, false, false},
    {"a closure and the map that holds it, over a scope held from outside",
     3,
     {{0, 1}, {1, 0}, {0, 2}},
     2,
     true,
     true,
     2},
    {"a closure over a scope that holds it", 2, {{0, 1}, {1, 0}}, -1, true, false, 1},
    {"a scope, the map in it and the closure over it",
     3,
     {{0, 1}, {0, 2}, {1, 2}, {2, 0}},
     -1,
     true,
     false},
    {"a cycle behind the candidate", 3, {{0, 1}, {1, 2}, {2, 1}, {2, 0}}, -1, true, false},
    {"a chain back to the candidate", 4, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}, -1, true, false},
    {"a chain held from outside halfway", 4, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}, 2, false, false},
    {"a branch held from outside", 4, {{0, 1}, {1, 0}, {0, 2}, {2, 3}}, 2, true, false},
};

TEST(CycleCollector, SmallClustersAreFreedWholeAndOnlyWhenNothingElseHoldsThem) {
  for (const Cluster& cluster : kClusters) {
    // `listed`: the pair try over the candidate's holds as a closure lists them, its scopes
    // left out (CollectPair).
    struct Mode {
      bool now;
      bool pair_only;
      bool listed;
    };
    for (const auto& [now, pair_only, listed] :
         {Mode{true, false, false}, Mode{false, false, false}, Mode{true, true, false},
          Mode{false, true, false}, Mode{true, true, true}, Mode{false, true, true}}) {
      SCOPED_TRACE(std::string(cluster.Name) + (now ? ", freed at once" : ", freed later") +
                   (pair_only ? ", as a pair" : "") + (listed ? ", listed by the caller" : ""));
      int freed = 0;
      std::vector<Node*> nodes;
      for (int i = 0; i < cluster.Nodes; ++i) {
        const ValueKind kind = i == 0               ? ValueKind::Function
                               : i == cluster.Scope ? ValueKind::Host
                                                    : ValueKind::Map;
        nodes.push_back(new Node(kind, freed));
      }
      for (const auto& [from, to] : cluster.Edges) nodes[from]->Hold(nodes[to]);
      // The caller's hold on the candidate and the outside one.
      Ref<HeapObject> candidate(nodes[0]);
      Ref<HeapObject> outside(cluster.Outside >= 0 ? nodes[cluster.Outside] : nullptr);
      std::vector<Ref<HeapObject>> found;
      std::vector<HeapObject*> scratch;
      std::vector<HeapObject*> held;
      nodes[0]->ListHeld(held, SIZE_MAX - 1);
      std::erase_if(held,
                    [](const HeapObject* object) { return object->Kind() == ValueKind::Host; });
      const bool collected =
          listed ? CycleCollector::CollectPair(nodes[0], held, found, scratch, now)
                 : CycleCollector::CollectSmall(nodes[0], found, scratch, now, pair_only);
      EXPECT_EQ(collected, cluster.Collected && (cluster.Pair || !pair_only));
      // The candidate waits for its caller, and what waits in `found` for it to go.
      EXPECT_LT(freed, cluster.Nodes - (cluster.Outside >= 0 ? 1 : 0));
      if (!now) {
        EXPECT_EQ(freed, 0);
      }
      found.clear();
      candidate = nullptr;
      if (!collected) {
        EXPECT_EQ(freed, 0);
        // Cut by hand, each held meanwhile, so the run leaves nothing behind.
        std::vector<Ref<HeapObject>> all(nodes.begin(), nodes.end());
        for (Node* node : nodes) node->DropHeld();
        outside = nullptr;
        all.clear();
        EXPECT_EQ(freed, cluster.Nodes);
        continue;
      }
      // All but what the outside hold keeps (and what that reaches).
      const int kept = cluster.Outside < 0 ? 0 : cluster.Nodes - cluster.Outside;
      EXPECT_EQ(freed, cluster.Nodes - kept);
      if (kept > 0) {
        EXPECT_EQ(outside->RefCount(), 1u);
      }
      outside = nullptr;
      EXPECT_EQ(freed, cluster.Nodes);
    }
  }
}

}  // namespace
}  // namespace Wendril::Core
