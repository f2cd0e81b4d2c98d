// A call's label as the reports spell it ("@name()", "->name()", "|> name()"): written on the
// stack where it fits, as most calls are checked without a report and never read it.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace Wendril::Language {

class CallLabel {
 public:
  CallLabel(std::u16string_view before, std::u16string_view name) {
    const std::size_t size = before.size() + name.size() + 2;
    if (size > units_.size()) {
      Spill(before, name);
      return;
    }
    auto at = std::copy(before.begin(), before.end(), units_.begin());
    at = std::copy(name.begin(), name.end(), at);
    *at++ = u'(';
    *at = u')';
    text_ = std::u16string_view(units_.data(), size);
  }
  CallLabel(const CallLabel&) = delete;
  CallLabel& operator=(const CallLabel&) = delete;

  std::u16string_view View() const { return text_; }

 private:
  // Out of line: the callers' own code stays as small as a copy on the stack.
  [[gnu::noinline]] void Spill(std::u16string_view before, std::u16string_view name) {
    long_.reserve(before.size() + name.size() + 2);
    long_.append(before).append(name).append(u"()");
    text_ = long_;
  }

  std::array<char16_t, 64> units_;
  std::u16string long_;
  std::u16string_view text_;
};

}  // namespace Wendril::Language
