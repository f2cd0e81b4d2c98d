// One immortal text object per name for the whole process: the keys of map literals and the
// names of member reads that modules' plans use. Maps that literals build and drop by the
// million then copy and release their keys without an atomic count, and every module's reads
// of a name share one object. Bounded, since run-time code (a template loaded while serving)
// may bring new names: once full, a name gets a plain text of its own.
#pragma once

#include <cstddef>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class NameTable {
 public:
  NameTable(std::size_t max_names, std::size_t max_units) noexcept
      : max_names_(max_names), max_units_(max_units) {}
  NameTable(const NameTable&) = delete;
  NameTable& operator=(const NameTable&) = delete;
  // Frees the table's texts: no value may still hold one (the process's table is never freed).
  ~NameTable();

  // The process's table, which lowering fills.
  static NameTable& Process();

  // The text of `name`, hashed: the table's immortal object, or a new plain text when the table
  // is full.
  Value Get(std::u16string_view name);
  std::size_t Count() const;

 private:
  const std::size_t max_names_;
  const std::size_t max_units_;
  mutable std::mutex lock_;
  // Keyed by views of the texts' own units, which live as long as the table.
  std::unordered_map<std::u16string_view, TextObject*> texts_;
  std::size_t units_ = 0;
};

}  // namespace Wendril::Core
