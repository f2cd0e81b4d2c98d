// A record for each assignment element the walk reads (let, set, const, state): what each run
// asks of it again (its attributes by name, whether its name is well formed), found at the
// first ask. Kept beside the region parses the runs share (Analyzer::TreeParses), which live
// as long as the tree; the walk finds an element's record once a visit and its checks read it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Values/TextHash.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Text/TextSpan.h"

namespace Wendril::Language {

struct ElementRecord {
  static constexpr std::size_t kNamed = 5;

  const Syntax::MarkupElement* Element = nullptr;
  // The element's attribute list as it was read: an element elsewhere at a reused address
  // has another.
  const Syntax::MarkupAttribute* Attributes = nullptr;
  std::size_t Count = 0;
  // The attributes GetAttributes found for the names (the walk's own list, by address).
  const std::u16string_view* NamedFor = nullptr;
  std::array<const Syntax::MarkupAttribute*, kNamed> Named{};
  // The attribute whose value was found a well-formed name, and the trimmed name's span.
  const Syntax::MarkupAttribute* NameChecked = nullptr;
  Syntax::TextSpan CheckedSpan{};

  // Whether the record is the element's, read as it is now.
  bool Holds(const Syntax::MarkupElement& element) const {
    return Element == &element && Attributes == element.Attributes.data() &&
           Count == element.Attributes.size();
  }
  // The attributes of the names as element.GetAttributes finds them, asked once. In line, of a
  // known count: each run asks again of every assignment.
  template <std::size_t N>
  void FindNamed(const std::u16string_view (&names)[N],
                 const Syntax::MarkupAttribute* (&found)[N]) {
    static_assert(N <= kNamed);
    if (NamedFor != names) {
      Element->GetAttributes(names, found);
      for (std::size_t i = 0; i < N; ++i) Named[i] = found[i];
      NamedFor = names;
      return;
    }
    for (std::size_t i = 0; i < N; ++i) found[i] = Named[i];
  }
};

class ElementRecords {
 public:
  // Room for the records of a tree of that many elements.
  explicit ElementRecords(std::size_t elements);

  // The element's record, made at the first ask; null once the table is full. In line for a
  // record found: each run asks again of every element recorded.
  ElementRecord* Of(const Syntax::MarkupElement& element) {
    const auto key = reinterpret_cast<std::uintptr_t>(&element);
    const uint32_t at = slots_[Core::SpreadBits(key) >> shift_];
    if (at != 0 && records_[at - 1].Holds(element)) return &records_[at - 1];
    return Make(element);
  }

 private:
  ElementRecord* Make(const Syntax::MarkupElement& element);

  // Open addressing by the element's address: a record's index plus one, 0 for none; at most
  // half full, so that a probe ends within a few slots.
  std::vector<uint32_t> slots_;
  std::size_t mask_ = 0;
  unsigned shift_ = 63;
  // Reserved for as many records as the table takes, so that a record stays where it was made.
  std::vector<ElementRecord> records_;
};

}  // namespace Wendril::Language
