#include "Wendril.Core/Runtime/Values/NameTable.h"

namespace Wendril::Core {

namespace {

// Far more names than any program's source holds, few enough that a process serving run-time
// templates keeps at most some megabytes for them.
constexpr std::size_t kProcessNames = std::size_t{1} << 16;
constexpr std::size_t kProcessUnits = std::size_t{1} << 21;

}  // namespace

NameTable::~NameTable() {
  for (const auto& entry : texts_) delete entry.second;
}

NameTable& NameTable::Process() {
  // Never destroyed: values holding its texts live until the process ends.
  static auto* table =  // NOLINT(bugprone-unhandled-exception-at-new)
      new NameTable(kProcessNames, kProcessUnits);
  return *table;
}

Value NameTable::Get(std::u16string_view name) {
  std::lock_guard<std::mutex> hold(lock_);
  if (const auto at = texts_.find(name); at != texts_.end()) return Value::Borrowed(at->second);
  Value made = Value::Text(name);
  auto* text = made.As<TextObject>();
  text->Hash();
  if (texts_.size() >= max_names_ || units_ + name.size() > max_units_) return made;
  text->MakeImmortal();
  texts_.emplace(text->Text(), text);
  units_ += name.size();
  return made;
}

std::size_t NameTable::Count() const {
  std::lock_guard<std::mutex> hold(lock_);
  return texts_.size();
}

}  // namespace Wendril::Core
