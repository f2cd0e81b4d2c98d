// Interpreter fuzz target over generated programs: the input's bytes choose a small program
// (numbers, texts, lists and maps in variables; compound stores; if, for, while, match, try,
// throw and guard; two functions called in loops, so bodies get hot and tier up), which runs
// in every compile mode under a step limit; every mode must give the interpreter's output,
// error and step count. Any byte string is a program, so the fuzzer explores the statements
// the tiers build rather than the parser's errors.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ModesHarness.h"

namespace {

// Programs past this many choices add no new paths, only time.
constexpr size_t kMaxInput = 1024;
// Blocks nest at most this deep, expressions a little deeper.
constexpr int kMaxDepth = 3;

class Generator {
 public:
  Generator(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  std::string Program() {
    out_ += "fn twice(x) {\n";
    Block(1, true);
    out_ += "  return $x * 2 + $a\n}\n";
    out_ += "fn pick(n, k) {\n  guard $k != 0 else {\n    throw \"no k for {$n}\"\n  }\n";
    out_ +=
        "  match $n % 3 {\n    0 => { return $k }\n    1, 2 => { return $n - $k }\n"
        "    _ => { return 0 }\n  }\n}\n";
    out_ += "$a = 1\n$b = 2\n$t = \"\"\n$xs = [1, 2]\n$m = {k: 1, n: 0}\n";
    Block(0, false);
    out_ += "echo \"{$a} {$b} {$t} {$xs} {$m}\"\n";
    return out_;
  }

 private:
  int Pick(int choices) { return at_ < size_ ? data_[at_++] % choices : 0; }
  bool Done() const { return at_ >= size_; }
  void Indent(int depth) { out_.append(static_cast<size_t>(depth) * 2, ' '); }

  std::string Number() { return std::to_string(Pick(12)); }
  std::string Variable() {
    static const char* kNames[] = {"$a", "$b", "$m.k", "$xs->count()"};
    return kNames[Pick(4)];
  }
  std::string Expr(int depth) {
    if (depth > kMaxDepth + 1) return Number();
    switch (Pick(9)) {
      case 0:
      case 1:
        return Number();
      case 2:
      case 3:
        return Variable();
      case 4: {
        static const char* kOps[] = {" + ", " - ", " * ", " % ", " / ", " ** "};
        return "(" + Expr(depth + 1) + kOps[Pick(6)] + Expr(depth + 1) + ")";
      }
      case 5: {
        static const char* kCompare[] = {" < ", " == ", " >= ", " != "};
        return "(" + Expr(depth + 1) + kCompare[Pick(4)] + Expr(depth + 1) + " ? 1 : 0)";
      }
      case 6:
        return "twice(" + Expr(depth + 1) + ")";
      case 7:
        return "pick(" + Expr(depth + 1) + ", " + Expr(depth + 1) + ")";
      default:
        return "($xs[" + Number() + "] ?? " + Expr(depth + 1) + ")";
    }
  }
  void Block(int depth, bool in_function) {
    const int count = 1 + Pick(4);
    for (int i = 0; i < count && !Done(); ++i) Statement(depth, in_function);
  }
  void Statement(int depth, bool in_function) {
    const int nested = depth < kMaxDepth ? 12 : 7;
    Indent(depth);
    switch (Pick(nested)) {
      case 0: {
        static const char* kStores[] = {
            "$a = ", "$b += ", "$a -= ", "$b *= ", "$m.k += ", "$m.n = "};
        out_ += kStores[Pick(6)] + Expr(depth) + "\n";
        return;
      }
      case 1:
        out_ += "$xs = $xs->push(" + Expr(depth) + ")\n";
        return;
      case 2:
        out_ += "$t += \"" + std::string(1, static_cast<char>('a' + Pick(3))) + "\"\n";
        return;
      case 3:
        out_ += "echo \"{" + Expr(depth) + "}\"\n";
        return;
      case 4:
        out_ += in_function ? "return " + Expr(depth) + "\n" : "$b = " + Expr(depth) + "\n";
        return;
      case 5:
        out_ += "$xs[" + std::to_string(Pick(3)) + "] = " + Expr(depth) + "\n";
        return;
      case 6:
        out_ += "$m[\"w" + std::to_string(Pick(3)) + "\"] = " + Expr(depth) + "\n";
        return;
      case 7:
        out_ += "if " + Expr(depth) + " > " + Number() + " {\n";
        Block(depth + 1, in_function);
        Indent(depth);
        out_ += "} else {\n";
        Block(depth + 1, in_function);
        Indent(depth);
        out_ += "}\n";
        return;
      case 8: {
        const std::string name = depth % 2 ? "j" : "i";
        out_ += "for " + name + " in 0.." + std::to_string(Pick(70)) + " {\n";
        Indent(depth + 1);
        out_ += "$a = ($a + $" + name + ") % 1000\n";
        Block(depth + 1, in_function);
        Indent(depth);
        out_ += "}\n";
        return;
      }
      case 9:
        out_ += "try {\n";
        Block(depth + 1, in_function);
        Indent(depth + 1);
        out_ += "if $b > " + Number() + " => throw \"big {$b}\"\n";
        Indent(depth);
        out_ += "} catch err {\n";
        Indent(depth + 1);
        out_ += "echo \"caught {$err.message}\"\n";
        Indent(depth);
        out_ += "}\n";
        return;
      case 10:
        out_ += "match " + Expr(depth) + " % 4 {\n";
        Indent(depth + 1);
        out_ += "0 => {\n";
        Block(depth + 2, in_function);
        Indent(depth + 1);
        out_ += "}\n";
        Indent(depth + 1);
        out_ += "1, 3 => { $b += 1 }\n";
        Indent(depth + 1);
        out_ += "_ when $it > 1 => { echo \"it {$it}\" }\n";
        Indent(depth);
        out_ += "}\n";
        return;
      default:
        out_ += "while $b < " + std::to_string(Pick(40)) + " {\n";
        Indent(depth + 1);
        out_ += "$b += 1\n";
        Block(depth + 1, in_function);
        Indent(depth);
        out_ += "}\n";
        return;
    }
  }

  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  std::string out_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  Generator generator(data, size);
  ModesHarness::CheckModes(Wendril::Syntax::Utf8::Decode(generator.Program()));
  return 0;
}
