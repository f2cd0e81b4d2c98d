// The YAML peer comparison's driver (installed as `wendril_yaml`): reads a YAML file into values,
// in process. Usage: wendril_yaml FILE REPS. After one untimed warm-up read, REPS timed reads;
// prints one JSON line with the best time in seconds and the file's size in bytes.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "Wendril.Core/Runtime/Services/Yaml.h"

using namespace Wendril::Core;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: wendril_yaml FILE REPS\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int reps = std::atoi(argv[2]);
  Yaml::ParseUtf8(bytes);
  double best = 1e300;
  for (int i = 0; i < reps; ++i) {
    auto start = Clock::now();
    Value value = Yaml::ParseUtf8(bytes);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (seconds < best) best = seconds;
  }
  std::printf("{\"best\":%.9f,\"bytes\":%zu}\n", best, bytes.size());
  return 0;
}
