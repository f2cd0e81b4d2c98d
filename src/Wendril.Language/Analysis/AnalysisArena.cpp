#include "Wendril.Language/Analysis/AnalysisArena.h"

namespace Wendril::Language {

AnalysisArena::~AnalysisArena() {
  for (auto it = destructors_.rbegin(); it != destructors_.rend(); ++it) it->Run(it->Object);
}

void AnalysisArena::Keep(std::shared_ptr<const void> other) {
  if (other && other.get() != static_cast<const void*>(this)) kept_.push_back(std::move(other));
}

}  // namespace Wendril::Language
