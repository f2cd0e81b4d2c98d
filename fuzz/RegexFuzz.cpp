// Feeds arbitrary patterns and texts to the regex values: parsing, group order, every match of a
// text turned into a map, and whole-text tests. No crash on any input; a runaway match ends in
// the `Timeout` error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Values/RegexValue.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

using namespace Wendril::Core;

// Patterns past this size only compile more slowly.
constexpr size_t kMaxInput = 4 * 1024;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  std::u16string input =
      Wendril::Syntax::Utf8::Decode(std::string_view(reinterpret_cast<const char*>(data), size));
  // The first line is the regex, the rest the text it is matched against.
  size_t cut = input.find(u'\n');
  std::u16string_view pattern = std::u16string_view(input).substr(0, cut);
  std::u16string_view subject = cut == std::u16string::npos
                                    ? std::u16string_view()
                                    : std::u16string_view(input).substr(cut + 1);
  Ref<RegexValue> regex;
  std::u16string problem;
  if (!RegexValue::TryParse(pattern, regex, problem)) {
    if (problem.empty()) std::abort();
    return 0;
  }
  RegexValue::GroupOrder(regex->Matcher());
  try {
    size_t start = 0;
    for (int count = 0; count < 64 && start <= subject.size(); ++count) {
      RegexMatch match;
      if (!regex->Run([&](const CompiledRegex& m) { return m.Match(subject, start, match); }))
        break;
      RegexValue::MatchMap(regex->Matcher(), match, subject);
      const auto& whole = *match.Groups[0];
      start = whole.Start + (whole.Length == 0 ? 1 : whole.Length);
    }
    RegexValue::MatchesWholeWord(*regex, subject);
  } catch (const WendrilException& e) {
    if (e.Type() != u"Timeout") std::abort();
  }
  return 0;
}
