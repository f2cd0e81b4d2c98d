#include "Wendril.Language/Analysis/AnalysisArena.h"

namespace Wendril::Language {

AnalysisArena::~AnalysisArena() {
  for (DestructorBlock* block = newest_; block; block = block->Older) {
    for (std::size_t i = block->Count; i-- > 0;) block->Items[i].Run(block->Items[i].Object);
  }
}

void AnalysisArena::AddDestructorBlock() {
  void* place = memory_.allocate(sizeof(DestructorBlock), alignof(DestructorBlock));
  auto* block = ::new (place) DestructorBlock;
  block->Older = newest_;
  newest_ = block;
}

void AnalysisArena::Keep(std::shared_ptr<const void> other) {
  if (other && other.get() != static_cast<const void*>(this)) kept_.push_back(std::move(other));
}

}  // namespace Wendril::Language
