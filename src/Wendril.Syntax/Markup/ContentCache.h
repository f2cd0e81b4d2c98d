// Something the interpreter works out once from an element's content (a
// parsed template, a compiled body) and keeps on the element of a shared
// parse. The interpreter subclasses it; the element owns what it holds.
#pragma once

namespace Wendril::Syntax {

class ContentCache {
 public:
  virtual ~ContentCache() = default;
};

}  // namespace Wendril::Syntax
