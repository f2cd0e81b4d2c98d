// The reports of one analysis by code and span, so that a report made again is
// dropped at once. DocumentAnalysis keeps one beside its list of diagnostics;
// a slot holds a report's position in that list and the key is read from the
// list itself, so no code text is copied, allocated or kept a second time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "Wendril.Syntax/Text/Diagnostic.h"

namespace Wendril::Language {

class DiagnosticIndex {
 public:
  // Whether a report of `code` at `span` that this index knows of is in `list`.
  bool Contains(const std::vector<Syntax::Diagnostic>& list, Syntax::TextSpan span,
                std::u16string_view code) const;
  // Knows the report at `position` of `list` from now on (one not contained yet).
  void Add(const std::vector<Syntax::Diagnostic>& list, std::size_t position);
  // Knows the first report of each code and span in `list`, and nothing else: after the
  // list was filtered in place.
  void Rebuild(const std::vector<Syntax::Diagnostic>& list);

 private:
  // A position plus one (0: an empty slot) and its key's hash, so that growing the table
  // and most mismatches never read the list.
  struct Slot {
    std::uint32_t Position = 0;
    std::uint32_t Hash = 0;
  };
  static std::uint32_t Hash(Syntax::TextSpan span, std::u16string_view code);
  void Place(Slot slot);

  // Open addressing over a power-of-two table, at most half full.
  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

}  // namespace Wendril::Language
