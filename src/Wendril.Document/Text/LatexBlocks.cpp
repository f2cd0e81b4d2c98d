// The scan of LaTeX text for what the document reader refuses. One pass with one index: comments,
// maths and the raw bodies of verbatim, figure and maths environments are skipped whole, so
// every character is looked at a bounded number of times.
#include "Wendril.Document/Text/LatexBlocks.h"

#include <algorithm>
#include <optional>

#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Documents::Text {

namespace {

using Syntax::CharClass::IsLetter;
constexpr std::size_t npos = std::u16string_view::npos;

bool In(std::u16string_view name, const auto& table) {
  return std::find(std::begin(table), std::end(table), name) != std::end(table);
}

std::u16string Refused(std::u16string_view what) {
  return std::u16string(what) +
         u" isn't LaTeX a document part reads. Write that part with document elements, or leave "
         u"it out.";
}

// The characters a backslash may escape in running text ("\(" and "\[" open maths first).
bool IsEscapable(char16_t c) { return std::u16string_view(u"\\(), ;\n%&#_${}[]").find(c) != npos; }

class Scan {
 public:
  Scan(std::u16string_view text, int64_t* steps) : text_(text), steps_(steps) {}

  std::vector<LatexProblem> Run() {
    const std::size_t n = text_.size();
    std::size_t i = 0;
    while (i < n) {
      Count(1);
      const char16_t c = text_[i];
      if (c == u'%') {
        i = After(u"\n", i + 1);
      } else if (c == u'$') {
        i = i + 1 < n && text_[i + 1] == u'$' ? After(u"$$", i + 2) : After(u"$", i + 1);
      } else if (c != u'\\' || i + 1 == n) {
        ++i;
      } else if (text_[i + 1] == u'(' || text_[i + 1] == u'[') {
        i = After(text_[i + 1] == u'(' ? u"\\)" : u"\\]", i + 2);
      } else if (IsLetter(text_[i + 1])) {
        i = Command(i);
      } else {
        const char16_t next = text_[i + 1];
        // A backslash at a Windows line end is one at a line feed: the reader reads CR LF as LF.
        const bool line_end = next == u'\r' && i + 2 < n && text_[i + 2] == u'\n';
        // The character escaped is a whole one, both halves of a surrogate pair.
        const std::size_t width = next >= 0xD800 && next < 0xDC00 && i + 2 < n &&
                                          text_[i + 2] >= 0xDC00 && text_[i + 2] < 0xE000
                                      ? 2
                                      : 1;
        if (!IsEscapable(next) && !line_end) {
          Yield(i, 1 + width, Refused(u"\\" + std::u16string(text_.substr(i + 1, width))));
        }
        i += 1 + width;
      }
    }
    return std::move(problems_);
  }

 private:
  // A command at the backslash at `at`; gives where the scan goes on.
  std::size_t Command(std::size_t at) {
    const std::size_t n = text_.size();
    std::size_t end = at + 1;
    while (end < n && IsLetter(text_[end])) ++end;
    if (end < n && text_[end] == u'*') ++end;
    Count(end - at);
    const std::u16string_view name = text_.substr(at + 1, end - at - 1);
    if (name != u"begin") {
      std::u16string_view bare = name;
      while (bare.ends_with(u'*')) bare.remove_suffix(1);
      const bool starred_section = bare.size() < name.size() && In(bare, LatexBlocks::Sections);
      if (!LatexBlocks::IsKnownCommand(name) && !starred_section) {
        Yield(at, end - at, Refused(u"\\" + std::u16string(name)));
      }
      return end;
    }
    std::size_t open = end;
    while (open < n && Syntax::Trimming::IsBlank(text_[open])) ++open;
    Count(open - end);
    if (open >= n || text_[open] != u'{') return end;
    const std::size_t close = CloseAfter(open + 1);
    if (close == npos) return end;
    const std::u16string environment(
        Syntax::Trimming::Trim(text_.substr(open + 1, close - open - 1)));
    if (!LatexBlocks::IsKnownEnvironment(environment)) {
      Yield(at, close + 1 - at, Refused(u"\\begin{" + environment + u"}"));
    }
    // Their bodies are the reader's raw text, never read as LaTeX.
    if (environment == u"verbatim" || environment == u"figure" ||
        In(environment, LatexBlocks::MathsEnvironments)) {
      return After(u"\\end{" + environment + u"}", close + 1);
    }
    return close + 1;
  }

  // Just after the next `needle` at or after `from`, or the end of the text.
  std::size_t After(std::u16string_view needle, std::size_t from) {
    const std::size_t found = text_.find(needle, std::min(from, text_.size()));
    const std::size_t stop = found == npos ? text_.size() : found + needle.size();
    Count(stop - std::min(from, stop));
    return stop;
  }

  // The next "}" at or after `from`, remembered: a "\begin{" left open never rescans the rest.
  std::size_t CloseAfter(std::size_t from) {
    if (no_close_left_) return npos;
    if (!close_ || *close_ < from) {
      close_ = text_.find(u'}', from);
      Count((*close_ == npos ? text_.size() : *close_) - from);
      if (*close_ == npos) no_close_left_ = true;
    }
    return *close_;
  }

  void Yield(std::size_t start, std::size_t length, std::u16string message) {
    problems_.push_back(
        {static_cast<int32_t>(start), static_cast<int32_t>(length), std::move(message)});
  }
  void Count(std::size_t examined) {
    if (steps_) *steps_ += static_cast<int64_t>(examined);
  }

  std::u16string_view text_;
  int64_t* steps_;
  std::optional<std::size_t> close_;
  bool no_close_left_ = false;
  std::vector<LatexProblem> problems_;
};

}  // namespace

bool LatexBlocks::IsKnownCommand(std::u16string_view name) {
  return In(name, Sections) || In(name, Skips) || In(name, Words) || In(name, OtherCommands);
}

bool LatexBlocks::IsKnownEnvironment(std::u16string_view name) {
  return In(name, OtherEnvironments) || In(name, MathsEnvironments);
}

std::vector<LatexProblem> LatexBlocks::Problems(std::u16string_view text, int64_t* steps) {
  return Scan(text, steps).Run();
}

}  // namespace Wendril::Documents::Text
