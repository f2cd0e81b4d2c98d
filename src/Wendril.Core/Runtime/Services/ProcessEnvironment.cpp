/*
 * Answers reads of the environment from a decoded copy, made on the first call to any of these
 * functions. Each function holds the copy's lock while it works, and Export and Remove change the
 * process and the copy together so that the two agree.
 */
#include "Wendril.Core/Runtime/Services/ProcessEnvironment.h"

#include <cstdlib>
#include <mutex>

#include "Wendril.Syntax/Text/Utf8.h"

extern char** environ;

namespace Wendril::Core::ProcessEnvironment {
namespace {

struct Copy {
  std::mutex lock;
  std::vector<std::pair<std::u16string, std::u16string>> pairs;
};

Copy& Snapshot() {
  // Static initialisation runs once even when threads race to it. The copy is never deleted, so
  // code running at process exit can still use it.
  static Copy* copy = [] {
    auto* made = new Copy();
    for (char** entry = environ; entry && *entry; ++entry) {
      std::string_view text(*entry);
      std::size_t equals = text.find('=');
      // Entries without a name are skipped. The first equals sign splits, so A=b=c gives A and
      // b=c.
      if (equals == std::string_view::npos || equals == 0) continue;
      made->pairs.emplace_back(Syntax::Utf8::Decode(text.substr(0, equals)),
                               Syntax::Utf8::Decode(text.substr(equals + 1)));
    }
    return made;
  }();
  return *copy;
}

}  // namespace

std::optional<std::u16string> Get(std::u16string_view name) {
  Copy& copy = Snapshot();
  std::lock_guard guard(copy.lock);
  for (const auto& [key, value] : copy.pairs) {
    if (key == name) return value;
  }
  return std::nullopt;
}

std::vector<std::pair<std::u16string, std::u16string>> Pairs() {
  Copy& copy = Snapshot();
  std::lock_guard guard(copy.lock);
  return copy.pairs;
}

void Export(const std::u16string& name, const std::u16string& value) {
  Copy& copy = Snapshot();
  std::lock_guard guard(copy.lock);
  ::setenv(Syntax::Utf8::Encode(name).c_str(), Syntax::Utf8::Encode(value).c_str(), 1);
  for (auto& [key, old] : copy.pairs) {
    if (key == name) {
      old = value;
      return;
    }
  }
  copy.pairs.emplace_back(name, value);
}

void Remove(const std::u16string& name) {
  Copy& copy = Snapshot();
  std::lock_guard guard(copy.lock);
  ::unsetenv(Syntax::Utf8::Encode(name).c_str());
  std::erase_if(copy.pairs, [&](const auto& pair) { return pair.first == name; });
}

}  // namespace Wendril::Core::ProcessEnvironment
