#include "Wendril/Program.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return Wendril::Program::Main(args);
}
