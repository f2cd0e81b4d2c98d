// Frees the reference cycles that counting alone never frees (a closure kept in the scope it
// captured, a list that holds itself), by trial deletion over what a set of candidates reaches.
// Every reference found between the objects walked comes off their counts; an object left with
// a count held from outside, one not walked, and all they reach stay alive; the rest hold only
// each other, and are cut and freed. A walk takes at most a budget of references, so a sweep
// costs what its candidates reach, never the whole heap; whatever it did not walk stays.
// The interpreter runs one over its captured scopes now and then and when it goes. It walks only
// objects no other thread may reach (`IsShared` unset); the caller makes sure meanwhile that no
// other thread of its own runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Values/HeapObject.h"

namespace Wendril::Core {

class CycleCollector {
 public:
  explicit CycleCollector(std::size_t budget) noexcept : budget_(budget) {}
  // Frees what was found, once the caller dropped its own references to it.
  ~CycleCollector();
  CycleCollector(const CycleCollector&) = delete;
  CycleCollector& operator=(const CycleCollector&) = delete;

  // Makes room for about as many objects as the walk will take in, before any is added, so
  // the index is not grown step by step.
  void Expect(std::size_t objects);
  // A candidate, of which the caller holds one reference for each time it is added; true the
  // first time.
  bool AddRoot(HeapObject* object);
  // Walks from the candidates and cuts the objects only each other hold. They are kept here
  // until the collector goes, so the caller may drop its references to them first.
  void Collect();
  // Trial deletion over the few objects one candidate reaches, without an index: when the
  // candidate (of which the caller holds one reference) and what it reaches hold only each
  // other, cuts them and is true. False when the candidate is held from outside, reaches more
  // than a few objects, or something else keeps it from deciding: a full collection may still
  // find it unreachable. Objects held by many (a module's top scope) are not walked, so they
  // and what they hold stay.
  // `now`: what the cut frees may go before this returns (the caller holds no lock a freed
  // value could want). Then, when the others hold no cycle without the candidate, only the
  // candidate is cut and they go with its references, each freed once; otherwise everything
  // cut waits in `found` for the caller to let it go.
  // `pair_only`: a quick try at a closure and the one object it holds (the map it captured and
  // is kept in), walking no scope; false for any other cluster.
  static bool CollectSmall(HeapObject* root, std::vector<Ref<HeapObject>>& found,
                           std::vector<HeapObject*>& scratch, bool now, bool pair_only = false);
  // CollectSmall's `pair_only` try at a function, over the objects it holds as the caller
  // listed them (its scopes, which the try walks not, may be left out): a closure's own
  // listing costs far less than the one every object gives.
  static bool CollectPair(HeapObject* root, std::span<HeapObject* const> held,
                          std::vector<Ref<HeapObject>>& found, std::vector<HeapObject*>& scratch,
                          bool now);
  // Whether Collect found the object unreachable.
  bool Found(const HeapObject* object) const;
  std::size_t FoundCount() const noexcept { return found_.size(); }

 private:
  struct Node {
    HeapObject* Object = nullptr;
    // The object's count less the references found from walked objects (and the roots').
    std::int64_t Count = 0;
    std::uint32_t FirstEdge = 0;
    std::uint32_t Edges = 0;
    bool Walked = false;
    bool Alive = false;
  };
  // The node of an object the walk may take in, or -1 for one it passes by.
  std::int64_t NodeOf(HeapObject* object);
  // The slot of the index that holds the object's node, or the empty one where it would go.
  std::size_t SlotOf(const HeapObject* object) const noexcept;
  void Grow();
  // What the pair test of CollectSmall decided: the candidate cut, left as it is, or no pair (a
  // third object walked), for the general walk to decide over the candidate's listing in
  // `scratch` (listed again when the test listed the other one there).
  enum class Paired : std::uint8_t { Cut, Stays, NoPair };
  static Paired Pair(HeapObject* root, std::span<HeapObject* const> held,
                     std::vector<Ref<HeapObject>>& found, std::vector<HeapObject*>& scratch,
                     bool now, bool pair_only);

  std::size_t budget_;
  std::vector<Node> nodes_;
  // Open addressing from objects to node numbers + 1 (0 empty); a walk takes in a few objects
  // per candidate, so a table of its own costs far less than a node per entry.
  struct Entry {
    const HeapObject* Object;
    std::uint32_t Node;
  };
  // Made all zeros (empty) in one go.
  std::vector<Entry> index_;
  int bits_ = 0;
  std::vector<std::uint32_t> edges_;
  std::vector<Ref<HeapObject>> found_;
  bool collected_ = false;
};

}  // namespace Wendril::Core
