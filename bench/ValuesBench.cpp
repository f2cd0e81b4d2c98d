// The hot paths of the value layer: arithmetic on floats through the
// operator entry point, number text, map lookup by key, list reads and walks
// (borrowed, copied, shared) and list append.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WholeNumbers.h"

namespace Wendril::Core {
namespace {

// The sum feeds the next addition (1.5, 3, 4.5 and so on), so each step depends on the one before
// and cannot be computed once and reused.
void BM_AddFloats(benchmark::State& state) {
  Value sum = Value::Number(0);
  const Value step = Value::Number(1.5);
  for (auto _ : state) {
    sum = WholeNumbers::Apply(ArithOp::Add, sum, step, u"+");
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_AddFloats);

// Names the operator by its text, where BM_AddFloats passes an ArithOp, so finding the operation
// from the text is part of this time. The operands stay fixed: 3.25 * 7 is 22.75.
void BM_MultiplyFloatsByText(benchmark::State& state) {
  const Value a = Value::Number(3.25);
  const Value b = Value::Number(7);
  for (auto _ : state) {
    Value r = WholeNumbers::Apply(u"*", a, b, u"*");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_MultiplyFloatsByText);

void BM_FormatWholeNumber(benchmark::State& state) {
  std::u16string out;
  double n = 123456;
  for (auto _ : state) {
    // AppendNumber adds to the end of out, so without this the text would grow with every
    // iteration. Reusing one string also keeps repeated buffer allocation out of the figure.
    out.clear();
    Values::AppendNumber(n, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_FormatWholeNumber);

void BM_FormatFraction(benchmark::State& state) {
  std::u16string out;
  // As a double this sum is 0.30000000000000004, which takes 17 significant digits to write so
  // that it reads back as the same number: a long case for the formatter.
  const double n = 0.1 + 0.2;
  for (auto _ : state) {
    out.clear();
    Values::AppendNumber(n, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_FormatFraction);

void BM_FormatTinyFraction(benchmark::State& state) {
  std::u16string out;
  // A value this small needs either an exponent or a run of leading zeros in its text, unlike the
  // two numbers above.
  const double n = 1.5e-7;
  for (auto _ : state) {
    out.clear();
    Values::AppendNumber(n, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_FormatTinyFraction);

void BM_MapLookup(benchmark::State& state) {
  auto map = MapObject::Make();
  const int size = static_cast<int>(state.range(0));
  std::vector<std::u16string> keys;
  for (int i = 0; i < size; ++i) {
    // The two last characters are i % 26 and i / 26, so the keys are distinct and the map ends up
    // with exactly size entries: 0 gives "field_aa", 27 gives "field_bb". From 676 on the last
    // character goes past 'z', which does no harm to a key.
    keys.push_back(u"field_" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                   std::u16string(1, static_cast<char16_t>(u'a' + i / 26)));
    map->Set(keys.back(), Value::Number(i));
  }
  std::size_t i = 0;
  Value found;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map->TryGet(keys[i], found));
    // Goes through the keys in the order they were added and wraps without a division. Each key is
    // in the map, so only hits are measured, not misses.
    if (++i == keys.size()) i = 0;
  }
}
BENCHMARK(BM_MapLookup)->Arg(4)->Arg(64)->Arg(4096);

// Borrowed: no copy of the item.
void BM_MapBorrowByKeyValue(benchmark::State& state) {
  auto map = MapObject::Make();
  const int size = static_cast<int>(state.range(0));
  std::vector<Value> keys;
  for (int i = 0; i < size; ++i) {
    // Same key texts as in BM_MapLookup, but held as Value, so the results can be compared size by
    // size.
    keys.push_back(Value::Text(u"field_" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                               std::u16string(1, static_cast<char16_t>(u'a' + i / 26))));
    map->Set(keys.back(), Value::Number(i));
  }
  std::size_t i = 0;
  // scratch is handed to Borrow along with the key and lives outside the loop, so making it is not
  // timed.
  Value scratch;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map->Borrow(keys[i], scratch));
    if (++i == keys.size()) i = 0;
  }
}
BENCHMARK(BM_MapBorrowByKeyValue)->Arg(4)->Arg(64)->Arg(4096);

// Keys held as text values, as the interpreter holds names: hashed once.
void BM_MapLookupByKeyValue(benchmark::State& state) {
  auto map = MapObject::Make();
  const int size = static_cast<int>(state.range(0));
  std::vector<Value> keys;
  for (int i = 0; i < size; ++i) {
    keys.push_back(Value::Text(u"field_" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                               std::u16string(1, static_cast<char16_t>(u'a' + i / 26))));
    map->Set(keys.back(), Value::Number(i));
  }
  std::size_t i = 0;
  Value found;
  for (auto _ : state) {
    // Differs from BM_MapBorrowByKeyValue only in this call: the item is delivered into found
    // instead of being borrowed.
    benchmark::DoNotOptimize(map->TryGet(keys[i], found));
    if (++i == keys.size()) i = 0;
  }
}
BENCHMARK(BM_MapLookupByKeyValue)->Arg(4)->Arg(64)->Arg(4096);

// The list is made, filled and released inside the timed loop, so its growth from empty and its
// freeing count too.
void BM_ListAppend(benchmark::State& state) {
  for (auto _ : state) {
    auto list = ListObject::Make();
    for (int i = 0; i < 1000; ++i) list->Append(Value::Number(i));
    benchmark::DoNotOptimize(list.Get());
  }
  // One iteration makes 1,000 appends, so the item rate is appends per second. This factor must
  // follow the inner loop's bound.
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ListAppend);

// Reading every item of a 1,000-item list by index, as a loop over it does: numbers (no
// count to raise) and texts (a copy raises and drops a count).
Ref<ListObject> ReadList(bool texts) {
  // The length of 1,000 is repeated as a plain number in the SetItemsProcessed calls of the
  // benchmarks that use this list; change them together or their rates go wrong.
  auto list = ListObject::Make();
  for (int i = 0; i < 1000; ++i) list->Append(texts ? Value::Text(u"item") : Value::Number(i));
  return list;
}

void BM_ListReadByIndex(benchmark::State& state) {
  auto list = ReadList(state.range(0) != 0);
  for (auto _ : state) {
    // One item serves all 1,000 reads, so each read replaces the value left by the one before.
    Value item;
    // The count is read once per pass, so the inner loop times the reads and not repeated Count
    // calls.
    const std::size_t count = list->Count();
    for (std::size_t i = 0; i < count; ++i) {
      list->TryAt(i, item);
      benchmark::DoNotOptimize(item);
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ListReadByIndex)->ArgName("texts")->Arg(0)->Arg(1);

// The same reads borrowed: no copy of the item while the list is unshared.
void BM_ListBorrowByIndex(benchmark::State& state) {
  // The argument picks the contents: 0 gives numbers, 1 gives texts, as in the other list reads.
  auto list = ReadList(state.range(0) != 0);
  for (auto _ : state) {
    Value scratch;
    const std::size_t count = list->Count();
    for (std::size_t i = 0; i < count; ++i) benchmark::DoNotOptimize(list->Borrow(i, scratch));
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ListBorrowByIndex)->ArgName("texts")->Arg(0)->Arg(1);

// The floor: the same reads from a plain vector, borrowed.
void BM_VectorReadByIndex(benchmark::State& state) {
  std::vector<Value> items;
  for (int i = 0; i < 1000; ++i)
    items.push_back(state.range(0) ? Value::Text(u"item") : Value::Number(i));
  for (auto _ : state) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      const Value& item = items[i];
      // Only the address is passed on, so the item is neither copied nor examined. What remains is
      // the cost of indexing and the loop, to set the list figures against.
      benchmark::DoNotOptimize(&item);
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_VectorReadByIndex)->ArgName("texts")->Arg(0)->Arg(1);

// Walking every item in order, as `for each` and the writers do.
void BM_ListWalk(benchmark::State& state) {
  auto list = ReadList(state.range(0) != 0);
  for (auto _ : state) {
    // The range expression is evaluated once per pass, so the cost of taking the snapshot is
    // spread over the 1,000 items.
    for (const Value& item : list->Snapshot()) benchmark::DoNotOptimize(&item);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ListWalk)->ArgName("texts")->Arg(0)->Arg(1);

void BM_ListWalkBorrowed(benchmark::State& state) {
  auto list = ReadList(state.range(0) != 0);
  for (auto _ : state) {
    // The same pass as BM_ListWalk with Walk in place of Snapshot, so the gap between the two is
    // the price of the snapshot.
    for (const Value& item : list->Walk()) benchmark::DoNotOptimize(&item);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ListWalkBorrowed)->ArgName("texts")->Arg(0)->Arg(1);

// Reads of a list shared between threads: the lock and a copy per item, as before sharing had
// a mark.
void BM_SharedListReadByIndex(benchmark::State& state) {
  auto list = ReadList(state.range(0) != 0);
  // Marks the list before timing starts. The loop below matches BM_ListReadByIndex, so the
  // difference between the two results is what sharing costs. The local list reference keeps the
  // object alive throughout.
  Values::MarkShared(Value::Borrowed(list.Get()));
  for (auto _ : state) {
    Value item;
    const std::size_t count = list->Count();
    for (std::size_t i = 0; i < count; ++i) {
      list->TryAt(i, item);
      benchmark::DoNotOptimize(item);
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_SharedListReadByIndex)->ArgName("texts")->Arg(0)->Arg(1);

// The operands are of different kinds, a text and a number, so the comparison cannot be settled
// between two values of one kind.
void BM_LooseEqualsTextNumber(benchmark::State& state) {
  const Value a = Value::Text(u"3");
  const Value b = Value::Number(3);
  for (auto _ : state) benchmark::DoNotOptimize(Values::LooseEquals(a, b));
}
BENCHMARK(BM_LooseEqualsTextNumber);

// Both operands are numbers and the operator is passed as text. They are built before the loop, so
// only the comparison is timed.
void BM_CompareNumbers(benchmark::State& state) {
  const Value a = Value::Number(3);
  const Value b = Value::Number(4);
  for (auto _ : state) benchmark::DoNotOptimize(Values::Compare(a, b, u"<", true));
}
BENCHMARK(BM_CompareNumbers);

}  // namespace
}  // namespace Wendril::Core
