// The JSON peer suite's driver (installed as `wendril_json`): reads a document into values and
// writes them back, in process, the way the suite's other drivers do with their runtimes.
// Usage: wendril_json FILE REPS. After one untimed warm-up round, REPS rounds of: reading the
// UTF-8 bytes into values ("read"), reading the same text from UTF-16 ("read_utf16"), freeing
// the values ("free"), and writing them compact ("write") and indented ("write_indented").
// Prints one JSON line of times in seconds.
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Syntax/Text/Utf8.h"

using namespace Wendril::Core;
using Clock = std::chrono::steady_clock;

namespace {

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string Times(const std::vector<double>& times) {
  std::string out = "[";
  char number[32];
  for (size_t i = 0; i < times.size(); ++i) {
    std::snprintf(number, sizeof number, "%s%.9f", i ? "," : "", times[i]);
    out += number;
  }
  return out + "]";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: wendril_json FILE [REPS]\n");
    return 2;
  }
  // As the program does: freed memory stays with the process and big blocks come from the heap,
  // so a round does not depend on what the rounds before it freed.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  const int reps = argc > 2 ? std::atoi(argv[2]) : 5;
  std::ifstream in(argv[1], std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::u16string text = Wendril::Syntax::Utf8::Decode(bytes);
  std::vector<double> read, read_utf16, free, write, write_indented;
  size_t write_bytes = 0;
  size_t write_indented_bytes = 0;
  for (int round = -1; round < reps; ++round) {
    auto start = Clock::now();
    Value value = Values::ParseJsonUtf8(bytes);
    const double t_read = Since(start);

    start = Clock::now();
    std::string compact;
    Values::AppendJson(value, false, compact);
    const double t_write = Since(start);
    write_bytes = compact.size();

    start = Clock::now();
    std::string indented;
    Values::AppendJson(value, true, indented);
    const double t_indented = Since(start);
    write_indented_bytes = indented.size();

    start = Clock::now();
    value = Value();
    const double t_free = Since(start);

    start = Clock::now();
    Value again = Values::ParseJson(text);
    const double t_utf16 = Since(start);
    again = Value();
    if (round < 0) continue;
    read.push_back(t_read);
    read_utf16.push_back(t_utf16);
    free.push_back(t_free);
    write.push_back(t_write);
    write_indented.push_back(t_indented);
  }
  std::printf(
      "{\"tool\":\"wendril\",\"bytes\":%zu,\"read\":%s,\"read_utf16\":%s,\"free\":%s,"
      "\"write\":%s,\"write_bytes\":%zu,\"write_indented\":%s,\"write_indented_bytes\":%zu}\n",
      bytes.size(), Times(read).c_str(), Times(read_utf16).c_str(), Times(free).c_str(),
      Times(write).c_str(), write_bytes, Times(write_indented).c_str(), write_indented_bytes);
  return 0;
}
