/*
 * Asks questions on the writer of a CliOutput and reads the answers from one input, line by line
 * or key by key. Text, Confirm and Select share an order: a usable answer in the arguments wins,
 * then a prompt that isn't interactive settles without asking where it can, and only then is the
 * question written. A wrong answer prints a problem line and asks again, up to a fixed number of
 * tries. Select hands over to SelectWithKeys when colour is on and the input is the console's own,
 * and otherwise reads a number or a name.
 */
#include "Wendril.Core/Output/CliPrompt.h"

#include "Wendril.Core/Output/CliArgs.h"
#include "Wendril.Core/Output/CliOutput.h"
#include "Wendril.Core/Output/Console.h"
#include "Wendril.Core/Output/TextWriter.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Output {
namespace {

// Answers that never come stop a question after this many tries, so a script feeding wrong
// answers cannot keep it asking forever.
constexpr int kMaxTries = 100;

// Blank here means a space, the control characters from tab to carriage return, and the no-break
// space. The result is a view into the caller's text, so it must be copied before that text goes
// away.
std::u16string_view Trim(std::u16string_view text) {
  auto blank = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0xA0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Takes off the space that Question leaves for the cursor, for questions followed by a list on the
// lines below.
std::u16string_view TrimEnd(std::u16string_view text) {
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.remove_suffix(1);
  return text;
}

std::u16string Number(std::size_t n) { return Syntax::Utf8::Decode(std::to_string(n)); }

}  // namespace

// The base class is initialised before the member, so the message is encoded to UTF-8 for what()
// while it is still whole, and moved only afterwards.
CliPromptException::CliPromptException(std::u16string message)
    : std::runtime_error(Syntax::Utf8::Encode(message)), message_(std::move(message)) {}

// The input is held by pointer and not owned, so a reader passed in must outlive the prompt.
// Whether it was left out is remembered, because the default key reader takes keys from the
// console and not from a TextReader.
CliPrompt::CliPrompt(CliOutput& output, TextReader* input, std::optional<bool> interactive,
                     KeyReader read_key)
    : output_(output),
      input_(input ? input : &Console::In()),
      console_input_(input == nullptr),
      read_key_(read_key ? std::move(read_key) : KeyReader(&Console::ReadKey)) {
  // An explicit choice beats detection. This is how a caller that passes its own input can still
  // have the prompt behave as interactive.
  if (interactive) {
    interactive_ = *interactive;
  } else if (input || !Console::InputIsTerminal()) {
    interactive_ = false;
  } else {
    interactive_ = Console::IsTerminal(ConsoleStream::Out);
  }
}

// Flushes after each piece because a question has no line end, and a buffered writer could
// otherwise hold it back while ReadLine is already waiting.
void CliPrompt::Write(std::u16string_view text) {
  output_.Writer().Write(text);
  output_.Writer().Flush();
}

void CliPrompt::Problem(std::u16string_view message) {
  Write(u"    " + output_.Style().Red(u"\u2717 " + std::u16string(message)));
  Write(output_.Writer().NewLine());
}

// An empty hint adds nothing, not even its space, so the line ends in exactly one space either
// way: "  ? Name " or "  ? Name (x) ".
std::u16string CliPrompt::Question(std::u16string_view label, std::u16string_view hint) const {
  const CliStyle& style = output_.Style();
  std::u16string line = u"  " + style.Green(u"?") + u" " + style.Bold(label);
  if (!hint.empty()) line += u" " + style.Apply(hint, u"90");
  return line + u" ";
}

std::u16string CliPrompt::ReadLine() {
  std::u16string line;
  if (!input_->ReadLine(line)) {
    throw CliPromptException(u"The input ended before the question was answered.");
  }
  return line;
}

// Only the searched text is trimmed, the choices are compared as they stand. With choices "Red"
// and "red", both spellings give index 0.
int CliPrompt::IndexOf(const std::vector<std::u16string>& choices, std::u16string_view text) {
  const std::u16string wanted = Syntax::TextCase::ToLowerInvariant(Trim(text));
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (Syntax::TextCase::ToLowerInvariant(choices[i]) == wanted) return static_cast<int>(i);
  }
  return -1;
}

std::u16string CliPrompt::Text(std::u16string_view label,
                               const std::optional<std::u16string>& default_value,
                               const Validator& validate,
                               const std::optional<std::u16string>& option, const CliArgs* args,
                               bool required) {
  // An option whose value is `true` is passed over and the question goes on as if it weren't
  // given. Another value must pass the check, and a failure throws at once since asking again
  // couldn't change it.
  if (option && args) {
    if (auto given = args->Value(*option); given && *given != u"true") {
      const std::optional<std::u16string> error = validate ? validate(*given) : std::nullopt;
      if (!error) return *given;
      throw CliPromptException(u"--" + *option + u": " + *error);
    }
  }
  // Without a terminal the default is returned as it is, without the validator. A required
  // question with no default and no option falls through to the loop and reads its answer from the
  // input.
  if (!interactive_) {
    if (default_value) return *default_value;
    if (!required) return {};
    if (option) {
      throw CliPromptException(std::u16string(label) + u" Pass --" + *option + u"=<value>.");
    }
  }
  const std::u16string hint = default_value ? u"(" + *default_value + u")"
                              : required    ? std::u16string()
                                            : std::u16string(u"(Enter to skip)");
  for (int i = 0; i < kMaxTries; ++i) {
    Write(Question(label, hint));
    std::u16string answer(Trim(ReadLine()));
    // An answer that wasn't typed at a terminal leaves no line break after the question, so one is
    // written here.
    if (!interactive_) Write(output_.Writer().NewLine());
    // The default is put in before the checks, so in this loop it has to pass the validator like a
    // typed answer.
    if (answer.empty() && default_value) answer = *default_value;
    if (answer.empty() && !required) return {};
    const std::optional<std::u16string> error =
        answer.empty() ? std::optional<std::u16string>(u"An answer is needed.")
        : validate     ? validate(answer)
                       : std::nullopt;
    if (!error) return answer;
    Problem(*error);
  }
  throw CliPromptException(u"No valid answer to '" + std::u16string(label) + u"'.");
}

// The option's flag is taken whenever it has a value, even at a terminal. An unclear answer is
// asked again, and when the tries run out the default is returned where Text would throw.
bool CliPrompt::Confirm(std::u16string_view label, bool default_value,
                        const std::optional<std::u16string>& option, const CliArgs* args) {
  if (option && args) {
    if (auto flag = args->Flag(*option)) return *flag;
  }
  if (!interactive_) return default_value;
  for (int i = 0; i < kMaxTries; ++i) {
    Write(Question(label, default_value ? u"(Y/n)" : u"(y/N)"));
    const std::u16string answer = Syntax::TextCase::ToLowerInvariant(Trim(ReadLine()));
    if (answer.empty()) return default_value;
    if (answer == u"y" || answer == u"yes") return true;
    if (answer == u"n" || answer == u"no") return false;
    Problem(u"Answer yes or no.");
  }
  return default_value;
}

std::u16string CliPrompt::Select(std::u16string_view label,
                                 const std::vector<std::u16string>& choices,
                                 const std::optional<std::u16string>& default_value,
                                 const std::optional<std::u16string>& option, const CliArgs* args) {
  if (choices.empty()) {
    throw std::invalid_argument("Select needs at least one choice. (Parameter 'choices')");
  }
  // A default that isn't among the choices falls back to the first one, so this index is valid
  // from here on.
  std::size_t chosen = 0;
  if (default_value) {
    const int at = IndexOf(choices, *default_value);
    chosen = at < 0 ? 0 : static_cast<std::size_t>(at);
  }
  if (option && args) {
    if (auto given = args->Value(*option); given && *given != u"true") {
      const int at = IndexOf(choices, *given);
      // Returns the choice as the list spells it, not as the user typed it, so callers can compare
      // the result exactly.
      if (at >= 0) return choices[static_cast<std::size_t>(at)];
      std::u16string joined;
      for (const auto& choice : choices) joined += (joined.empty() ? u"" : u", ") + choice;
      throw CliPromptException(u"--" + *option + u" should be one of: " + joined + u".");
    }
  }
  if (!interactive_) return choices[chosen];
  // Redrawing the list needs escape sequences, and the keys come from the console, so both
  // conditions must hold. Otherwise the numbered list below is used.
  if (output_.Style().Enabled && console_input_) return SelectWithKeys(label, choices, chosen);
  const CliStyle& style = output_.Style();
  const std::u16string_view line_end = output_.Writer().NewLine();
  Write(std::u16string(TrimEnd(Question(label, u""))) + std::u16string(line_end));
  for (std::size_t i = 0; i < choices.size(); ++i) {
    std::u16string line = u"    " + style.Apply(Number(i + 1) + u")", u"90") + u" " + choices[i];
    if (i == chosen) line += style.Apply(u" (default)", u"90");
    Write(line + std::u16string(line_end));
  }
  for (int i = 0; i < kMaxTries; ++i) {
    Write(u"    " + style.Apply(u"\u203a", u"90") + u" ");
    const std::u16string answer(Trim(ReadLine()));
    if (answer.empty()) return choices[chosen];
    std::size_t number = 0;
    // Nine digits at most keep the number below 1000000000, so it can't overflow. "12" is built as
    // 1, then 1 * 10 + 2. One other character turns the flag off for good and leaves the answer to
    // the name search.
    bool digits = answer.size() <= 9;
    for (char16_t c : answer) {
      digits = digits && c >= u'0' && c <= u'9';
      if (digits) number = number * 10 + static_cast<std::size_t>(c - u'0');
    }
    // The number is tried before the names, so with a choice called "2" in third place, the answer
    // "2" still picks the second choice.
    if (digits && number >= 1 && number <= choices.size()) return choices[number - 1];
    if (const int at = IndexOf(choices, answer); at >= 0) {
      return choices[static_cast<std::size_t>(at)];
    }
    Problem(u"Pick 1 to " + Number(choices.size()) + u", or type a name.");
  }
  return choices[chosen];
}

// Writes exactly one line end per choice, which SelectWithKeys relies on when it moves the cursor
// back up. The marked and unmarked forms both take six columns before the text, so a redraw covers
// the old line fully.
void CliPrompt::DrawChoices(const std::vector<std::u16string>& choices, std::size_t selected) {
  const CliStyle& style = output_.Style();
  const std::u16string line_end(output_.Writer().NewLine());
  std::u16string text;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    text += i == selected ? u"    " + style.Green(u"\u203a") + u" " + style.Green(choices[i])
                          : u"      " + choices[i];
    text += line_end;
  }
  Write(text);
}

// Needs at least one choice and an index inside the list. The list is drawn once and then drawn
// over after each key that moves the mark.
std::u16string CliPrompt::SelectWithKeys(std::u16string_view label,
                                         const std::vector<std::u16string>& choices,
                                         std::size_t index) {
  const std::u16string line_end(output_.Writer().NewLine());
  Write(std::u16string(TrimEnd(Question(label, u"(\u2191/\u2193 and Enter)"))) + line_end);
  DrawChoices(choices, index);
  const std::size_t count = choices.size();
  while (true) {
    const KeyPress key = read_key_();
    std::size_t next = index;
    if (key.Code == KeyPress::Key::Enter) return choices[index];
    // The mark wraps around: with three choices, up from index 0 goes to 2, and down from 2 goes
    // to 0.
    if (key.Code == KeyPress::Key::Up || key.Char == u'k') {
      next = index == 0 ? count - 1 : index - 1;
    } else if (key.Code == KeyPress::Key::Down || key.Char == u'j') {
      next = index + 1 == count ? 0 : index + 1;
    } else if (key.Char >= u'1' && key.Char <= u'9' &&
               static_cast<std::size_t>(key.Char - u'0') <= count) {
      next = static_cast<std::size_t>(key.Char - u'1');
    } else {
      continue;
    }
    index = next;
    // Moves the cursor up by the number of choices, back to the first line of the list, so the
    // next drawing lands on the old one.
    Write(u"\x1b[" + Number(count) + u"A");
    DrawChoices(choices, index);
  }
}

}  // namespace Wendril::Output
