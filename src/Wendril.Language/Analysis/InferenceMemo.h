// The shapes inference already gave the nodes of one region, kept while the region is checked:
// the checks ask for the same subtrees again and again. An open table of node addresses in
// the owner's memory; emptying it is one step (a new generation), however many nodes it held.
// Made by the region's check (ExpressionAnalysis), read and filled by TypeInference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <vector>

#include "Wendril.Core/Runtime/Values/TextHash.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"

namespace Wendril::Language {

class TypeShape;

class InferenceMemo {
 public:
  explicit InferenceMemo(std::pmr::memory_resource* memory) : slots_(memory) {}

  // The shape kept for the node, or null.
  TypeShape* Find(Syntax::ExprPtr node) const {
    if (count_ == 0) return nullptr;
    for (std::size_t i = Home(node);; i = (i + 1) & (slots_.size() - 1)) {
      const Slot& slot = slots_[i];
      if (slot.Generation != generation_) return nullptr;
      if (slot.Node == node) return slot.Shape;
    }
  }
  // Keeps the first shape given for a node.
  void Add(Syntax::ExprPtr node, TypeShape* shape) {
    // Half full at most, so a search meets a free slot soon.
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    Place(node, shape);
  }
  void Clear() {
    count_ = 0;
    // Past the last generation the slots are emptied for real, so none reads as current.
    if (++generation_ == 0) {
      slots_.assign(slots_.size(), Slot{});
      generation_ = 1;
    }
  }
  std::size_t size() const { return count_; }

 private:
  struct Slot {
    Syntax::ExprPtr Node = nullptr;
    TypeShape* Shape = nullptr;
    // The slot holds an entry only when this is the table's generation.
    uint32_t Generation = 0;
  };
  static constexpr std::size_t kFirstSize = 16;

  std::size_t Home(Syntax::ExprPtr node) const {
    // Nodes are at least 8-aligned; the multiplier spreads neighbouring addresses.
    const auto bits = reinterpret_cast<std::uintptr_t>(node) >> 3;
    return static_cast<std::size_t>(Core::SpreadBits(bits) >> 32) & (slots_.size() - 1);
  }
  void Place(Syntax::ExprPtr node, TypeShape* shape) {
    for (std::size_t i = Home(node);; i = (i + 1) & (slots_.size() - 1)) {
      Slot& slot = slots_[i];
      if (slot.Generation != generation_) {
        slot = Slot{node, shape, generation_};
        ++count_;
        return;
      }
      if (slot.Node == node) return;
    }
  }
  void Grow() {
    std::pmr::vector<Slot> old(slots_.get_allocator());
    old.swap(slots_);
    slots_.assign(old.empty() ? kFirstSize : old.size() * 2, Slot{});
    const uint32_t kept = generation_;
    // Fresh slots are of generation 0, which is never the table's.
    count_ = 0;
    for (const Slot& slot : old) {
      if (slot.Generation == kept) Place(slot.Node, slot.Shape);
    }
  }

  std::pmr::vector<Slot> slots_;
  std::size_t count_ = 0;
  uint32_t generation_ = 1;
};

}  // namespace Wendril::Language
