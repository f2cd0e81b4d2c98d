#include <string>
#include <vector>

#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril/Program.h"

int main(int argc, char** argv) {
  std::vector<std::u16string> args;
  args.reserve(argc > 0 ? argc - 1 : 0);
  for (int i = 1; i < argc; ++i) args.push_back(Wendril::Syntax::Utf8::Decode(argv[i]));
  return Wendril::Program::Main(args);
}
