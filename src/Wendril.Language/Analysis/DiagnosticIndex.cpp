#include "Wendril.Language/Analysis/DiagnosticIndex.h"

namespace Wendril::Language {

namespace {

// Room for this many reports before the table first grows: most documents report fewer.
constexpr std::size_t kFirstSlots = 64;

bool SameKey(const Syntax::Diagnostic& d, Syntax::TextSpan span, std::u16string_view code) {
  return d.Span.Start == span.Start && d.Span.Length == span.Length &&
         std::u16string_view(d.Code) == code;
}

}  // namespace

std::uint32_t DiagnosticIndex::Hash(Syntax::TextSpan span, std::u16string_view code) {
  // A code is a few letters: folded in line, cheaper than hashing its bytes.
  std::uint64_t hash = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(span.Start)) << 32) ^
                       static_cast<std::uint32_t>(span.Length);
  for (const char16_t c : code) hash = hash * 31 + c;
  // Mixed so that the low bits, which pick the slot, depend on every bit.
  hash ^= hash >> 29;
  hash *= 0xbf58476d1ce4e5b9ULL;
  return static_cast<std::uint32_t>(hash >> 32);
}

bool DiagnosticIndex::Contains(const std::vector<Syntax::Diagnostic>& list, Syntax::TextSpan span,
                               std::u16string_view code) const {
  if (slots_.empty()) return false;
  const std::uint32_t hash = Hash(span, code);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot slot = slots_[at];
    if (slot.Position == 0) return false;
    // A position past the list's end is one a caller cut back without a rebuild.
    if (slot.Hash == hash && slot.Position <= list.size() &&
        SameKey(list[slot.Position - 1], span, code)) {
      return true;
    }
  }
}

void DiagnosticIndex::Place(Slot slot) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = slot.Hash & mask;
  while (slots_[at].Position != 0) at = (at + 1) & mask;
  slots_[at] = slot;
}

void DiagnosticIndex::Add(const std::vector<Syntax::Diagnostic>& list, std::size_t position) {
  if ((count_ + 1) * 2 > slots_.size()) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? kFirstSlots : old.size() * 2, Slot{});
    for (const Slot slot : old) {
      if (slot.Position != 0) Place(slot);
    }
  }
  const Syntax::Diagnostic& d = list[position];
  Place({static_cast<std::uint32_t>(position + 1), Hash(d.Span, d.Code)});
  ++count_;
}

void DiagnosticIndex::Rebuild(const std::vector<Syntax::Diagnostic>& list) {
  // Sized once for the whole list, at most half full: it never grows while the list is read.
  std::size_t size = kFirstSlots;
  while (size < list.size() * 2) size *= 2;
  slots_.assign(size, Slot{});
  count_ = 0;
  const std::size_t mask = size - 1;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Syntax::Diagnostic& d = list[i];
    const std::uint32_t hash = Hash(d.Span, d.Code);
    // One probe both looks for an earlier report of the key and finds the slot for this one.
    std::size_t at = hash & mask;
    bool known = false;
    for (; slots_[at].Position != 0; at = (at + 1) & mask) {
      const Slot slot = slots_[at];
      if (slot.Hash == hash && SameKey(list[slot.Position - 1], d.Span, d.Code)) {
        known = true;
        break;
      }
    }
    if (known) continue;
    slots_[at] = {static_cast<std::uint32_t>(i + 1), hash};
    ++count_;
  }
}

}  // namespace Wendril::Language
