// The kinds of script value, written once as one table. Inline kinds live in
// the 16-byte `Value` itself; every other kind is a reference-counted heap
// object whose kind is copied into the value, so kind tests never follow the
// pointer.
#pragma once

#include <cstdint>
#include <string_view>

namespace Wendril::Core {

// X(name, script type name). The order matters: inline kinds first, then the
// list kinds together and the map kinds together, so each family is one range
// test. A "-" type name means the kind has no fixed one (see Values::TypeOf).
#define WENDRIL_VALUE_KINDS(X) \
  X(Unset, "-")                \
  X(Null, "null")              \
  X(Bool, "bool")              \
  X(Number, "number")          \
  X(Date, "date")              \
  X(Text, "string")            \
  X(BigInt, "number")          \
  X(List, "list")              \
  X(TypedList, "list")         \
  X(Range, "list")             \
  X(Map, "map")                \
  X(Record, "map")             \
  X(Error, "map")              \
  X(Set, "set")                \
  X(Uuid, "-")                 \
  X(Regex, "-")                \
  X(Refined, "-")              \
  X(Function, "fn")            \
  X(Object, "-")               \
  X(Host, "-")

enum class ValueKind : std::uint8_t {
#define WENDRIL_KIND_ENUM(name, type) name,
  WENDRIL_VALUE_KINDS(WENDRIL_KIND_ENUM)
#undef WENDRIL_KIND_ENUM
};

// Unset: an internal "no value yet" marker that no script can see.
// Range: a lazy number range (start, step, count) that reads as a list.
// Object: any other script object (`IWObject`): error types, native values,
// package objects. Host: a host object that is neither.

constexpr bool IsHeapKind(ValueKind k) { return k >= ValueKind::Text; }
constexpr bool IsListKind(ValueKind k) { return k >= ValueKind::List && k <= ValueKind::Range; }
constexpr bool IsMapKind(ValueKind k) { return k >= ValueKind::Map && k <= ValueKind::Error; }
// The kinds of value that may hold other values and so be part of a reference cycle: lists,
// maps and functions (which hold the scope they were made in). Ranges, sets and refined values
// never change once built, so they hold nothing made after them.
constexpr bool MayHoldValues(ValueKind k) {
  return k == ValueKind::List || k == ValueKind::TypedList || IsMapKind(k) ||
         k == ValueKind::Function;
}

// The kind's name as written in the table, for diagnostics of the system itself.
const char* KindName(ValueKind k);
// The kind's script type name from the table ("list" for a range), or empty
// for a kind without a fixed one.
std::u16string_view KindTypeName(ValueKind k);

}  // namespace Wendril::Core
