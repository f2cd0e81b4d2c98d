// The elements an element stands in, itself first, read lazily up the parent links. Inside a
// component's html block the fragment's outermost element is followed by the element that holds
// the render (the component type) and its ancestors, so the checks that ask "inside which type?"
// see through the block. Made by Analyzer::Enclosing; may be walked more than once.
#pragma once

#include <cstddef>
#include <iterator>

#include "Wendril.Syntax/Markup/MarkupElement.h"

namespace Wendril::Language {

class EnclosingElements {
 public:
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = const Syntax::MarkupElement*;
    using difference_type = std::ptrdiff_t;
    using pointer = const value_type*;
    using reference = const value_type&;

    Iterator() = default;
    Iterator(const Syntax::MarkupElement* at, const Syntax::MarkupElement* host)
        : at_(at), host_(host) {}
    reference operator*() const { return at_; }
    Iterator& operator++() {
      at_ = at_->Parent;
      if (!at_) {
        at_ = host_;
        host_ = nullptr;
      }
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator& other) const { return at_ == other.at_; }

   private:
    const Syntax::MarkupElement* at_ = nullptr;
    const Syntax::MarkupElement* host_ = nullptr;
  };

  // `host` (or null) follows when the ancestors of `element` run out.
  EnclosingElements(const Syntax::MarkupElement* element, const Syntax::MarkupElement* host)
      : element_(element), host_(element ? host : nullptr) {}
  Iterator begin() const { return {element_, host_}; }
  Iterator end() const { return {}; }

 private:
  const Syntax::MarkupElement* element_;
  const Syntax::MarkupElement* host_;
};

}  // namespace Wendril::Language
