// What making, throwing and catching a script error costs. Scripts catch
// errors in loops and the shape mapper makes one per bad field, so making one
// must not encode its text, make its fields map or rethrow its cause.
#include <cstdlib>
#include <new>
#include <stdexcept>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace {

// Heap blocks asked for on this thread while counting is on.
thread_local bool counting = false;
thread_local std::size_t allocations = 0;

}  // namespace

// The replacements pair malloc with free themselves; g++ cannot see that
// through the replaced operators and warns in sanitizer builds.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (counting) ++allocations;
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
// Every form that the replaced deletes free must come from malloc too, or the
// sanitizer sees a mismatch (freeing code asks for nothrow blocks).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (counting) ++allocations;
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
#pragma GCC diagnostic pop

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Encode;

class Counted {
 public:
  Counted() {
    allocations = 0;
    counting = true;
  }
  ~Counted() { counting = false; }
  std::size_t Allocations() const { return allocations; }
};

TEST(WendrilExceptionCost, MakingAndCatchingAnErrorAllocatesItsStateAndMessageOnly) {
  const std::exception_ptr script_cause =
      std::make_exception_ptr(WendrilException(u"The file was not found.", u"NotFound"));
  const std::exception_ptr host_cause = std::make_exception_ptr(std::runtime_error("disk"));
  struct Case {
    const char* name;
    std::exception_ptr cause;
    const char* cause_message;  // the script error behind it, or ""
  } cases[] = {
      {"no cause", nullptr, ""},
      {"a script error as cause", script_cause, "The file was not found."},
      {"a host exception as cause", host_cause, ""},
  };
  for (const Case& c : cases) {
    std::u16string message = u"The value must be an int, but got the string 'abc'.";
    std::optional<WendrilException> caught;
    std::size_t made = 0;
    {
      Counted counted;
      try {
        throw WendrilException(std::move(message), u"Type", c.cause);
      } catch (const WendrilException& error) {
        caught = error;
      }
      made = counted.Allocations();
    }
    // The shared state and the message's one copy.
    EXPECT_LE(made, 2u) << c.name;
    // Everything left out is still there when asked for.
    EXPECT_STREQ(caught->what(), "The value must be an int, but got the string 'abc'.") << c.name;
    const WendrilException* cause = caught->CauseError();
    EXPECT_EQ(cause ? Encode(cause->Message()) : "", c.cause_message) << c.name;
    EXPECT_EQ(caught->FieldsIfAny(), nullptr) << c.name;
    caught->Fields().Set(u"field", Value::Text(u"age"));
    ASSERT_NE(caught->FieldsIfAny(), nullptr) << c.name;
    const Value value = caught->ToValue();
    EXPECT_EQ(Encode(Values::ToStr(value.As<MapObject>()->Get(u"field"))), "age") << c.name;
  }
}

}  // namespace
}  // namespace Wendril::Core
