// JSON throughput: reading documents into values (from UTF-16 and from UTF-8 bytes) and writing
// values compact and indented, in bytes of JSON per second.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Wendril.Core/Runtime/Values/JsonText.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Syntax/Text/Utf8.h"

using namespace Wendril::Core;

namespace {

// A mix like API answers: records with texts, whole numbers, fractions, flags, nulls, small
// nested lists; about 1 MB.
std::string Document() {
  std::string json = "[";
  // Record i carries i in its id, name, email, balance and street, so the records differ from one
  // another. The comma goes before every record but the first, which keeps the array valid without
  // trimming a trailing one.
  for (int i = 0; i < 5000; ++i) {
    if (i) json += ",";
    // std::to_string writes a double with six decimals, so i = 3 gives a balance of 39.750000
    // beside the whole id 23757. active is false where i is a multiple of 3. The note holds a
    // two-byte UTF-8 letter and three backslash escapes, so a reader can't take every text as a
    // plain ASCII run.
    json += "{\"id\":" + std::to_string(i * 7919) + ",\"name\":\"Customer number " +
            std::to_string(i) + "\",\"email\":\"user" + std::to_string(i) +
            "@example.com\",\"balance\":" + std::to_string(i * 13.25) +
            ",\"active\":" + (i % 3 ? "true" : "false") +
            ",\"tags\":[\"alpha\",\"beta\",\"gamma\"],\"manager\":null,"
            "\"address\":{\"street\":\"" +
            std::to_string(i) +
            " Long Road\",\"city\":\"Springfield\",\"zip\":\"12345\"},"
            "\"scores\":[1,2,3,4,5,6,7,8,9,10],\"note\":\"caf\xc3\xa9 \\\"quoted\\\" \\n\"}";
  }
  json += "]";
  return json;
}

const std::string& Utf8() {
  // Built on the first call and kept until the process ends, so the benchmarks that share it work
  // on the same bytes.
  static const std::string doc = Document();
  return doc;
}

// Other shapes: rows of coordinates (numbers only), and records of long texts.
std::string Numbers() {
  std::string json = "[";
  for (int i = 0; i < 20000; ++i) {
    if (i) json += ",";
    json += '[';
    // Each row is two fractions and a whole number: i = 0 gives [-73.500000,45.250000,0].
    json += std::to_string(i * 0.001 - 73.5);
    json += ',';
    json += std::to_string(45.25 + i * 0.0001);
    json += ',';
    json += std::to_string(i);
    json += ']';
  }
  return json + "]";
}

std::string Texts() {
  std::string json = "[";
  for (int i = 0; i < 2000; ++i) {
    if (i) json += ",";
    // The doubled backslash puts the two characters of a JSON escape into the text, so each long
    // body has one escape between runs of 400 and 100 plain letters.
    json += "{\"title\":\"Post " + std::to_string(i) + "\",\"body\":\"" + std::string(400, 'x') +
            " \\n " + std::string(100, 'y') + "\"}";
  }
  return json + "]";
}

// Decoding happens before the loop and stays out of the time. The parsed value is a temporary that
// dies within its iteration, so freeing it is timed along with reading.
void ReadShape(benchmark::State& state, const std::string& doc) {
  std::u16string text = Wendril::Syntax::Utf8::Decode(doc);
  for (auto _ : state) benchmark::DoNotOptimize(Values::ParseJson(text));
  // Counts the UTF-8 size although the parser reads UTF-16, which keeps the rate comparable with
  // BM_ReadUtf8.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

void BM_ReadNumberRows(benchmark::State& state) { ReadShape(state, Numbers()); }
BENCHMARK(BM_ReadNumberRows)->Unit(benchmark::kMillisecond);

void BM_ReadLongTexts(benchmark::State& state) { ReadShape(state, Texts()); }
BENCHMARK(BM_ReadLongTexts)->Unit(benchmark::kMillisecond);

void BM_ReadUtf16(benchmark::State& state) {
  std::u16string text = Wendril::Syntax::Utf8::Decode(Utf8());
  for (auto _ : state) benchmark::DoNotOptimize(Values::ParseJson(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Utf8().size()));
}
BENCHMARK(BM_ReadUtf16)->Unit(benchmark::kMillisecond);

void BM_ReadUtf8(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Values::ParseJsonUtf8(Utf8()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Utf8().size()));
}
BENCHMARK(BM_ReadUtf8)->Unit(benchmark::kMillisecond);

// The reader alone, building nothing: the ceiling for reading into values.
void BM_ValidateOnly(benchmark::State& state) {
  std::u16string text = Wendril::Syntax::Utf8::Decode(Utf8());
  for (auto _ : state) benchmark::DoNotOptimize(JsonText::IsValid(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Utf8().size()));
}
BENCHMARK(BM_ValidateOnly)->Unit(benchmark::kMillisecond);

// The floor: the same values as Document() built straight through the value API, no text at
// all. Reading can be no faster than this.
void BM_BuildSameValues(benchmark::State& state) {
  for (auto _ : state) {
    // Starts empty in each iteration, so growing the list is part of the measured cost.
    std::vector<Value> rows;
    for (int i = 0; i < 5000; ++i) {
      auto m = MapObject::Make();
      m->Set(u"id", Value::Number(i * 7919));
      // Fixed texts take the place of the numbered ones, so turning i into digits adds nothing to
      // the time.
      m->Set(u"name", Value::Text(u"Customer number " + std::u16string(3, u'1')));
      m->Set(u"email", Value::Text(u"user1234@example.com"));
      m->Set(u"balance", Value::Number(i * 13.25));
      // Nonzero remainders become true: i = 3 gives false and i = 4 true, as in Document().
      m->Set(u"active", Value::Boolean(i % 3));
      m->Set(u"tags", Value::Object(ListObject::Make(
                          {Value::Text(u"alpha"), Value::Text(u"beta"), Value::Text(u"gamma")})));
      m->Set(u"manager", Value());
      auto a = MapObject::Make();
      a->Set(u"street", Value::Text(u"1234 Long Road"));
      a->Set(u"city", Value::Text(u"Springfield"));
      a->Set(u"zip", Value::Text(u"12345"));
      m->Set(u"address", Value::Object(a));
      std::vector<Value> scores;
      for (int k = 1; k <= 10; ++k) scores.push_back(Value::Number(k));
      m->Set(u"scores", Value::Object(ListObject::Make(std::move(scores))));
      m->Set(u"note", Value::Text(u"caf\u00e9 \"quoted\" \n"));
      rows.push_back(Value::Object(m));
    }
    benchmark::DoNotOptimize(Value::Object(ListObject::Make(std::move(rows))));
  }
  // No text is read here; the document's size is credited so that this rate sits on the same scale
  // as the reading ones.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Utf8().size()));
}
BENCHMARK(BM_BuildSameValues)->Unit(benchmark::kMillisecond);

void BM_WriteCompact(benchmark::State& state) {
  // Parsed once, ahead of the loop, so only the writing is timed.
  Value value = Values::ParseJsonUtf8(Utf8());
  size_t bytes = 0;
  for (auto _ : state) {
    // A fresh string each time: its size is one round's output, and growing its buffer is part of
    // the cost.
    std::string out;
    Values::AppendJson(value, false, out);
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  // The rate counts bytes written, which can differ from the source's size, since numbers such as
  // 39.750000 may come out shorter.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteCompact)->Unit(benchmark::kMillisecond);

void BM_WriteIndented(benchmark::State& state) {
  Value value = Values::ParseJsonUtf8(Utf8());
  size_t bytes = 0;
  for (auto _ : state) {
    std::string out;
    Values::AppendJson(value, true, out);
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  // Uses the indented size, whose extra whitespace counts as output; compare times rather than
  // rates with BM_WriteCompact.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteIndented)->Unit(benchmark::kMillisecond);

void BM_ToJsonText(benchmark::State& state) {
  Value value = Values::ParseJsonUtf8(Utf8());
  for (auto _ : state) benchmark::DoNotOptimize(Values::ToJson(value, false));
  // Counts the source document's bytes, unlike the two AppendJson benchmarks, which count their
  // output.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Utf8().size()));
}
BENCHMARK(BM_ToJsonText)->Unit(benchmark::kMillisecond);

}  // namespace
