#include "Wendril.Core/Runtime/Values/CycleCollector.h"

#include <algorithm>

#include "Wendril.Core/Runtime/Values/TextHash.h"

namespace Wendril::Core {

CycleCollector::~CycleCollector() {
  // Each was cut, so freeing one frees nothing that another still needs.
  found_.clear();
}

std::size_t CycleCollector::SlotOf(const HeapObject* object) const noexcept {
  const std::size_t mask = index_.size() - 1;
  // Objects are at least 16 bytes apart: the low bits say nothing.
  std::size_t at = SpreadBits(reinterpret_cast<std::uintptr_t>(object) >> 4) >> (64 - bits_);
  while (index_[at].Node != 0 && index_[at].Object != object) at = (at + 1) & mask;
  return at;
}

void CycleCollector::Grow() {
  std::vector<Entry> old;
  old.swap(index_);
  bits_ = old.empty() ? 6 : bits_ + 1;
  index_.resize(std::size_t{1} << bits_);
  for (const Entry& entry : old) {
    if (entry.Node != 0) index_[SlotOf(entry.Object)] = entry;
  }
}

void CycleCollector::Expect(std::size_t objects) {
  if (!nodes_.empty()) return;
  int bits = 6;
  while ((std::size_t{1} << bits) < 2 * objects) ++bits;
  bits_ = bits;
  index_.resize(std::size_t{1} << bits_);
  nodes_.reserve(objects);
}

std::int64_t CycleCollector::NodeOf(HeapObject* object) {
  if (!object || object->IsShared()) return -1;
  // Kept at most half full.
  if (2 * (nodes_.size() + 1) > index_.size()) Grow();
  Entry& entry = index_[SlotOf(object)];
  if (entry.Node == 0) {
    Node node;
    node.Object = object;
    node.Count = object->RefCount();
    nodes_.push_back(node);
    entry = {object, static_cast<std::uint32_t>(nodes_.size())};
  }
  return entry.Node - 1;
}

bool CycleCollector::AddRoot(HeapObject* object) {
  const std::size_t before = nodes_.size();
  const std::int64_t node = NodeOf(object);
  if (node < 0) return true;
  --nodes_[static_cast<std::size_t>(node)].Count;
  return nodes_.size() != before;
}

void CycleCollector::Collect() {
  // Breadth first from the candidates, so the objects next to them are walked before the
  // budget goes on what lies far off (a big list the top scope holds).
  std::vector<HeapObject*> held;
  for (std::size_t next = 0; next < nodes_.size() && budget_ > 0; ++next) {
    held.clear();
    const std::size_t looked = nodes_[next].Object->ListHeld(held, budget_);
    // Too big for what is left: not walked, so it stays, with all it holds.
    if (looked > budget_) continue;
    budget_ -= std::max<std::size_t>(looked, 1);
    const auto first = static_cast<std::uint32_t>(edges_.size());
    // A function lists its scope once for itself and once for each spare frame.
    const HeapObject* last = nullptr;
    std::int64_t last_child = -1;
    for (HeapObject* object : held) {
      const std::int64_t child = object == last ? last_child : NodeOf(object);
      last = object;
      last_child = child;
      if (child < 0) continue;
      --nodes_[static_cast<std::size_t>(child)].Count;
      edges_.push_back(static_cast<std::uint32_t>(child));
    }
    // NodeOf may have grown the list: index again.
    Node& node = nodes_[next];
    node.FirstEdge = first;
    node.Edges = static_cast<std::uint32_t>(edges_.size()) - first;
    node.Walked = true;
  }
  std::vector<std::uint32_t> alive;
  for (std::uint32_t i = 0; i < nodes_.size(); ++i) {
    // More references found than the object counts: some object listed one it does not hold.
    // Freeing anything could free a live object, so nothing is.
    if (nodes_[i].Count < 0) return;
    if (nodes_[i].Count > 0 || !nodes_[i].Walked) {
      nodes_[i].Alive = true;
      alive.push_back(i);
    }
  }
  while (!alive.empty()) {
    const Node& node = nodes_[alive.back()];
    alive.pop_back();
    for (std::uint32_t e = node.FirstEdge; e < node.FirstEdge + node.Edges; ++e) {
      Node& child = nodes_[edges_[e]];
      if (child.Alive) continue;
      child.Alive = true;
      alive.push_back(edges_[e]);
    }
  }
  // Held here first, so cutting one never frees another before it is cut too.
  for (const Node& node : nodes_) {
    if (!node.Alive) found_.emplace_back(node.Object);
  }
  for (const Ref<HeapObject>& object : found_) object->DropHeld();
  collected_ = true;
}

namespace {

// A closure's scope, the container in it and the closure, with a few more to spare; the edges
// between them fit the bytes that number them.
constexpr int kNodes = 16;
constexpr std::size_t kEdges = 48;
// An object held by more than this is held from outside (or in a cluster too big for here).
constexpr std::uint32_t kWide = 16;

// Never walked, so it stays, and with it what it holds: as if it were not listed.
bool Walked(const HeapObject* object, bool pair_only) {
  return object && !object->IsShared() && object->RefCount() <= kWide &&
         !(pair_only && object->Kind() == ValueKind::Host);
}

// A function lists its scope once more for each spare frame while counting one.
bool List(const HeapObject* object, std::size_t room, std::vector<HeapObject*>& scratch) {
  scratch.clear();
  return object->ListHeld(scratch, room) <= room && scratch.size() <= room;
}

}  // namespace

bool CycleCollector::CollectPair(HeapObject* root, std::span<HeapObject* const> held,
                                 std::vector<Ref<HeapObject>>& found,
                                 std::vector<HeapObject*>& scratch, bool now) {
  if (!root || root->IsShared() || root->RefCount() > kWide) return false;
  return Pair(root, held, found, scratch, now, true) == Paired::Cut;
}

// A closure holding its captured values is most often in a cluster of its own with at most one
// object it holds, which holds nothing else walked (the map it captured, which it was stored
// in): decided as the walk would decide it, without its tables.
CycleCollector::Paired CycleCollector::Pair(HeapObject* root, std::span<HeapObject* const> held,
                                            std::vector<Ref<HeapObject>>& found,
                                            std::vector<HeapObject*>& scratch, bool now,
                                            bool pair_only) {
  HeapObject* other = nullptr;
  std::int64_t to_other = 0;
  std::int64_t to_root = 0;
  for (HeapObject* object : held) {
    if (!Walked(object, pair_only)) continue;
    if (object == root) {
      ++to_root;
    } else if (!other || object == other) {
      other = object;
      ++to_other;
    } else {
      return Paired::NoPair;
    }
  }
  if (!other) {
    if (std::int64_t{root->RefCount()} - 1 - to_root != 0) return Paired::Stays;
    // Cut, it is held by the caller alone.
    if (!now) found.emplace_back(root);
    root->DropHeld();
    return Paired::Cut;
  }
  std::int64_t other_count = std::int64_t{other->RefCount()} - to_other;
  std::int64_t back = 0;
  bool holds_itself = false;
  // `held` may be `scratch`: read no more from here on.
  if (!List(other, kEdges - static_cast<std::size_t>(to_root + to_other), scratch)) {
    return Paired::Stays;
  }
  for (HeapObject* object : scratch) {
    if (!Walked(object, pair_only)) continue;
    if (object == root) {
      ++back;
    } else if (object == other) {
      --other_count;
      holds_itself = true;
    } else {
      if (pair_only || !List(root, kEdges, scratch)) return Paired::Stays;
      return Paired::NoPair;
    }
  }
  const std::int64_t root_count = std::int64_t{root->RefCount()} - 1 - to_root - back;
  if (root_count < 0 || other_count < 0 || root_count > 0) return Paired::Stays;
  // The other one holds the candidate: alive, it keeps it alive.
  if (other_count > 0 && back != 0) return Paired::Stays;
  // Held by the candidate alone and in no cycle of its own, the other one goes as the candidate
  // lets go of it.
  if (now && (other_count > 0 || !holds_itself)) {
    root->DropHeld();
    return Paired::Cut;
  }
  found.emplace_back(root);
  if (other_count == 0) found.emplace_back(other);
  root->DropHeld();
  if (other_count == 0) other->DropHeld();
  return Paired::Cut;
}

bool CycleCollector::CollectSmall(HeapObject* root, std::vector<Ref<HeapObject>>& found,
                                  std::vector<HeapObject*>& scratch, bool now, bool pair_only) {
  if (!root || root->IsShared() || root->RefCount() > kWide) return false;
  auto walked = [pair_only](const HeapObject* object) { return Walked(object, pair_only); };
  auto list = [&](const HeapObject* object, std::size_t room) {
    return List(object, room, scratch);
  };
  // A scope holds its parent and its closures too, so it goes to the walk at once.
  if (!list(root, kEdges)) return false;
  if (root->Kind() == ValueKind::Function) {
    switch (Pair(root, scratch, found, scratch, now, pair_only)) {
      case Paired::Cut:
        return true;
      case Paired::Stays:
        return false;
      case Paired::NoPair:
        break;
    }
  }
  if (pair_only) return false;
  // Each node's object and its count less the references found from the walked ones (and the
  // caller's); every node taken in is walked before anything is decided.
  HeapObject* objects[kNodes];
  std::int64_t counts[kNodes];
  std::uint8_t first[kNodes + 1];
  std::uint8_t edges[kEdges];
  objects[0] = root;
  counts[0] = std::int64_t{root->RefCount()} - 1;
  int count = 1;
  std::size_t edge_count = 0;
  // Every reference between the others goes from one taken in earlier to one taken in later:
  // without the candidate's, they hold no cycle.
  bool forward = true;
  for (int next = 0; next < count; ++next) {
    // The candidate's were listed above.
    if (next != 0 && !list(objects[next], kEdges - edge_count)) return false;
    first[next] = static_cast<std::uint8_t>(edge_count);
    for (HeapObject* object : scratch) {
      if (!walked(object)) continue;
      int child = 0;
      while (child < count && objects[child] != object) ++child;
      if (child == count) {
        if (count == kNodes) return false;
        objects[count] = object;
        counts[count] = object->RefCount();
        ++count;
      } else if (child != 0 && child <= next) {
        forward = false;
      }
      --counts[child];
      edges[edge_count++] = static_cast<std::uint8_t>(child);
    }
  }
  first[count] = static_cast<std::uint8_t>(edge_count);
  // Alive: held from outside, or reached from what is. Most clusters the sweep finds are held
  // by nothing else at all, decided without the marking.
  bool alive[kNodes] = {};
  std::uint8_t pending[kNodes];
  int pending_count = 0;
  for (int i = 0; i < count; ++i) {
    // An object listed a reference it does not hold: decide nothing.
    if (counts[i] < 0) return false;
    alive[i] = counts[i] > 0;
    if (alive[i]) pending[pending_count++] = static_cast<std::uint8_t>(i);
  }
  if (alive[0]) return false;
  while (pending_count > 0) {
    const int node = pending[--pending_count];
    for (int e = first[node]; e < first[node + 1]; ++e) {
      const int child = edges[e];
      if (alive[child]) continue;
      if (child == 0) return false;
      alive[child] = true;
      pending[pending_count++] = static_cast<std::uint8_t>(child);
    }
  }
  // What the candidate holds, alive or not, stays as counted: nothing alive holds what is not,
  // and what is not goes once what held it went, in the order it was taken in.
  if (now && forward) {
    root->DropHeld();
    return true;
  }
  // Held first, so cutting one never frees another before it is cut too.
  const std::size_t before = found.size();
  for (int i = 0; i < count; ++i) {
    if (!alive[i]) found.emplace_back(objects[i]);
  }
  for (std::size_t i = before; i < found.size(); ++i) found[i]->DropHeld();
  return true;
}

bool CycleCollector::Found(const HeapObject* object) const {
  if (!collected_ || index_.empty()) return false;
  const Entry& entry = index_[SlotOf(object)];
  return entry.Node != 0 && !nodes_[entry.Node - 1].Alive;
}

}  // namespace Wendril::Core
