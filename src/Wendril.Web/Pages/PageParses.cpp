/*
 * Looks up a template tree by path under one lock, and parses and stores it when the stored inputs
 * differ. Callers get shared ownership, so a tree stays valid for a running render after its entry
 * is replaced or cleared.
 */
#include "Wendril.Web/Pages/PageParses.h"

#include <mutex>
#include <unordered_map>

#include "Wendril.Web/Pages/PageTemplate.h"

namespace Wendril::Web {

namespace {

// The first three fields are the inputs the tree was parsed from. A hit needs all of them to
// match, not just the path.
struct Entry {
  std::u16string Text;
  std::int32_t FirstLine = 1;
  bool Markdown = false;
  std::shared_ptr<const PageNodeList> Tree;
};

struct Registry {
  std::mutex Lock;
  std::unordered_map<std::u16string, Entry> Entries;

  static Registry& Get() {
    static Registry registry;
    return registry;
  }
};

}  // namespace

std::shared_ptr<const PageNodeList> PageParses::Tree(const std::u16string& path,
                                                     const std::u16string& text,
                                                     std::int32_t first_line, bool markdown) {
  Registry& registry = Registry::Get();
  {
    std::lock_guard hold(registry.Lock);
    auto found = registry.Entries.find(path);
    if (found != registry.Entries.end() && found->second.FirstLine == first_line &&
        found->second.Markdown == markdown && found->second.Text == text) {
      return found->second.Tree;
    }
  }
  // Parsed outside the lock; two threads that parse the same new text both keep a good tree.
  auto tree = std::make_shared<const PageNodeList>(PageTemplate::Parse(text, first_line, markdown));
  std::lock_guard hold(registry.Lock);
  // Replacing the entry of a known path does not make the map grow, so only a new path can empty a
  // full cache.
  if (registry.Entries.size() >= kMostFiles && !registry.Entries.count(path)) {
    registry.Entries.clear();
  }
  registry.Entries[path] = Entry{text, first_line, markdown, tree};
  return tree;
}

std::size_t PageParses::Size() {
  Registry& registry = Registry::Get();
  std::lock_guard hold(registry.Lock);
  return registry.Entries.size();
}

void PageParses::Clear() {
  Registry& registry = Registry::Get();
  std::lock_guard hold(registry.Lock);
  registry.Entries.clear();
}

}  // namespace Wendril::Web
