#include <malloc.h>

#include <string>
#include <vector>

#include "Wendril.Core/Runtime/Values/HeapObject.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril/MemoryCeiling.h"
#include "Wendril/Program.h"

int main(int argc, char** argv) {
  // Freed memory stays with the process and big blocks come from the heap: a big document read
  // and freed does not hand its pages back only to fault them in again on the next one, and
  // timings do not depend on what ran before.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  Wendril::MemoryCeiling::Apply();
  // Only this thread touches values until a thread that shares them starts.
  Wendril::Core::HeapObject::CountPlainly();
  std::vector<std::u16string> args;
  args.reserve(argc > 0 ? argc - 1 : 0);
  for (int i = 1; i < argc; ++i) args.push_back(Wendril::Syntax::Utf8::Decode(argv[i]));
  return Wendril::Program::Main(args);
}
