// Parsed scripts kept by full path and text, so that interpreters made per
// request share one parse of an unchanged script instead of reading it again.
// Process-wide (`Shared`) and bounded; lookups and inserts hold its lock,
// parsing happens outside it. A stored tree is finished before it is stored
// and never written afterwards.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Wendril::Syntax {
class MarkupDocument;
class SourceText;
}  // namespace Wendril::Syntax

namespace Wendril::Core {

class Module;

class ScriptCache {
 public:
  // Past this many scripts the cache empties itself: a simple bound on
  // memory instead of tracking use; far more scripts than an application has.
  static constexpr size_t kCapacity = 4000;

  struct Entry {
    std::u16string Text;
    std::shared_ptr<const Syntax::SourceText> Source;
    std::shared_ptr<Syntax::MarkupDocument> Document;
  };

  static ScriptCache& Shared();

  // The entry of a path (exact) whose stored text equals `text`, or none.
  std::shared_ptr<const Entry> Get(std::u16string_view path, std::u16string_view text) const;
  // Stores the products of a finished load, replacing the path's old entry.
  void Add(std::u16string_view path, std::u16string_view text, const Module& module);
  size_t Count() const;

 private:
  mutable std::mutex lock_;
  std::unordered_map<std::u16string, std::shared_ptr<const Entry>> entries_;
};

}  // namespace Wendril::Core
