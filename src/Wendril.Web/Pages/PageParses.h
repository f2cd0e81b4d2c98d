// The process-wide cache of parsed page templates: each file's tree is parsed
// once and then shared, frozen, by every render until the file's text
// changes. Bounded: past 4,000 files the cache starts again empty, which only
// costs re-parsing. Safe for all request threads at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Wendril.Web/Pages/PageNode.h"

namespace Wendril::Web {

struct PageParses {
  static constexpr std::size_t kMostFiles = 4000;

  // The tree of a template text read from `path`; a parse error is raised and not kept.
  static std::shared_ptr<const PageNodeList> Tree(const std::u16string& path,
                                                  const std::u16string& text,
                                                  std::int32_t first_line, bool markdown);
  static std::size_t Size();
  static void Clear();
};

}  // namespace Wendril::Web
