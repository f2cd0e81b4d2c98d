#pragma once

#include <memory>

namespace Wendril::Language {

// The rarely set members of an analysis object, made on first write: most objects never set
// them, so they cost one pointer until one does; the owner reads its own defaults while the
// part is unmade. Assigning copies the part (objects are copied into another arena whole).
template <typename T>
class ColdPart {
 public:
  ColdPart() = default;
  ColdPart(const ColdPart&) = delete;
  ColdPart& operator=(const ColdPart& other) {
    part_ = other.part_ ? std::make_unique<T>(*other.part_) : nullptr;
    return *this;
  }

  const T* Get() const { return part_.get(); }
  T& Edit() {
    if (!part_) part_ = std::make_unique<T>();
    return *part_;
  }
  bool Made() const { return part_ != nullptr; }

 private:
  std::unique_ptr<T> part_;
};

}  // namespace Wendril::Language
