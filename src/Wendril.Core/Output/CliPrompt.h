// Questions asked in the terminal: free text with a default and a check, yes or no, and a
// choice by number, by name or, at a colour terminal, with the arrow keys. Every question can
// be answered ahead by a command-line option, and without a terminal it takes its default or
// stops with a message naming the option, so the same command works in scripts and CI.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Wendril::Output {

class CliArgs;
class CliOutput;
class TextReader;

// One key press, read without echo.
struct KeyPress {
  enum class Key { Enter, Up, Down, Other };
  Key Code = Key::Other;
  char16_t Char = 0;
};

// A question that can't be answered; commands report its message as a command-line error.
class CliPromptException : public std::runtime_error {
 public:
  explicit CliPromptException(std::u16string message);
  const std::u16string& Message() const noexcept { return message_; }

 private:
  std::u16string message_;
};

class CliPrompt {
 public:
  using Validator = std::function<std::optional<std::u16string>(const std::u16string& answer)>;
  using KeyReader = std::function<KeyPress()>;

  // No input: the console's standard input. No `interactive`: false when an input was passed
  // or standard input is redirected, else whether standard output is a terminal. No key
  // reader: one key from the console, without echo.
  CliPrompt(CliOutput& output, TextReader* input = nullptr,
            std::optional<bool> interactive = std::nullopt, KeyReader read_key = nullptr);

  bool Interactive() const { return interactive_; }

  std::u16string Text(std::u16string_view label,
                      const std::optional<std::u16string>& default_value = std::nullopt,
                      const Validator& validate = nullptr,
                      const std::optional<std::u16string>& option = std::nullopt,
                      const CliArgs* args = nullptr, bool required = false);
  bool Confirm(std::u16string_view label, bool default_value,
               const std::optional<std::u16string>& option = std::nullopt,
               const CliArgs* args = nullptr);
  std::u16string Select(std::u16string_view label, const std::vector<std::u16string>& choices,
                        const std::optional<std::u16string>& default_value = std::nullopt,
                        const std::optional<std::u16string>& option = std::nullopt,
                        const CliArgs* args = nullptr);

  // The question line: two spaces, a green "?", the label in bold, the hint dim, a space.
  std::u16string Question(std::u16string_view label, std::u16string_view hint) const;
  // One line of the input; its end is a CliPromptException.
  std::u16string ReadLine();
  std::u16string SelectWithKeys(std::u16string_view label,
                                const std::vector<std::u16string>& choices, std::size_t index);
  // The first choice equal to the trimmed text ignoring letter case, or -1.
  static int IndexOf(const std::vector<std::u16string>& choices, std::u16string_view text);

 private:
  void Write(std::u16string_view text);
  void Problem(std::u16string_view message);
  void DrawChoices(const std::vector<std::u16string>& choices, std::size_t selected);

  CliOutput& output_;
  TextReader* input_;
  bool console_input_;
  bool interactive_;
  KeyReader read_key_;
};

}  // namespace Wendril::Output
