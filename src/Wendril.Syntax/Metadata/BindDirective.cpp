/*
 * Splits the text of a @bind argument into the field and the options after the first separating
 * comma. Read handles the field itself, then gives a blanked copy of the text to the expression
 * parser and checks each named argument against the table from Options. Mistakes don't stop the
 * reading; they are gathered as problems with spans in the original text. Get, Word and Trim on
 * the result then look up the options that were kept.
 */
#include "Wendril.Syntax/Metadata/BindDirective.h"

#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Markup/ElementDirectives.h"
#include "Wendril.Syntax/Metadata/DirectiveFlags.h"
#include "Wendril.Syntax/Text/BasicTypes.h"
#include "Wendril.Syntax/Text/CharClass.h"

namespace Wendril::Syntax {

namespace {

bool IsQuote(char16_t c) { return c == u'"' || c == u'\''; }

// The last joint goes before the final word only: "a", "b" and "c" with " or " give "a, b or c".
std::u16string Join(const std::vector<std::u16string>& words, std::u16string_view last_joint) {
  std::u16string out;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += i + 1 == words.size() ? last_joint : std::u16string_view(u", ");
    out += words[i];
  }
  return out;
}

}  // namespace

// Built once on first use, so pointers from GetOption stay valid. Messages list the options in the
// order of this table.
const std::vector<BindDirective::Option>& BindDirective::Options() {
  static const std::vector<Option> options = {
      {u"on",
       u"When the value is sent: input (as you type, the default for text), change, blur (when "
       u"focus leaves) or action (with the next action).",
       std::vector<std::u16string>{u"input", u"change", u"blur", u"action"}, false},
      {u"debounce", u"Sends the value once typing has stopped for this long: debounce: 300ms.",
       std::nullopt, false},
      {u"as",
       u"Reads the value as this type before it reaches the field, and refuses one that isn't: "
       u"as: int.",
       BasicTypes::Names(BasicTypes::Filter::Bindable), false},
      {u"trim", u"Trims spaces from both ends on the way in: trim.", std::nullopt, true},
  };
  return options;
}

const BindDirective::Option* BindDirective::GetOption(std::u16string_view name) {
  for (const Option& option : Options()) {
    if (option.Name == name) return &option;
  }
  return nullptr;
}

// An option with choices shows its first one, as in "on: input".
std::u16string BindDirective::Example(const Option& option) {
  if (option.Choices && !option.Choices->empty())
    return option.Name + u": " + option.Choices->front();
  return DirectiveFlags::Example(option.Name, option.Description);
}

const ExprNode* BindDirective::Reading::Get(std::u16string_view name) const {
  for (const ArgumentNode* option : Options) {
    if (option->Name == name) return option->Value;
  }
  return nullptr;
}

std::optional<std::u16string_view> BindDirective::Reading::Word(std::u16string_view name) const {
  return DirectiveFlags::Word(Get(name));
}

// A missing trim, or one whose value isn't a yes/no literal, counts as false.
bool BindDirective::Reading::Trim() const {
  return DirectiveFlags::BoolLiteral(Get(u"trim")).value_or(false);
}

BindDirective::Reading BindDirective::Read(std::u16string_view text) {
  Reading r;
  const auto parts = ElementDirectives::Split(text);
  // -1 stands for no options part. In "$title, on: blur" the comma is at 6, so the field runs from
  // 0 to 6, FieldPath becomes "title" and FieldSpan 1 to 6.
  const int32_t comma = parts.size() > 1 ? parts.front().second : -1;
  const int32_t field_end = comma < 0 ? static_cast<int32_t>(text.size()) : comma;
  const auto [start, end] = ElementDirectives::Trim(text, {0, field_end});
  int32_t inner_start = start;
  int32_t inner_end = end;
  bool quoted = false;
  // The length test keeps a lone quote from serving as both ends.
  if (end - start >= 2 && IsQuote(text[start]) && text[end - 1] == text[start]) {
    quoted = true;
    ++inner_start;
    --inner_end;
  }
  if (inner_start < inner_end) {
    // Only an unquoted $ is the accepted form. A quoted name or one without $ is reported but
    // still read, so that callers get a field path to work with.
    if (!quoted && text[inner_start] == u'$') {
      ++inner_start;
    } else {
      std::u16string_view name = text.substr(inner_start, inner_end - inner_start);
      while (!name.empty() && name.front() == u'$') name.remove_prefix(1);
      const TextSpan whole = TextSpan::FromBounds(start, end);
      r.Problems.push_back(
          {u"@bind names its field with $: @bind($" + std::u16string(name) + u").", whole});
      r.WrongFieldSpan = whole;
      if (text[inner_start] == u'$') ++inner_start;
    }
  }
  r.FieldPath = std::u16string(text.substr(inner_start, inner_end - inner_start));
  r.FieldSpan = TextSpan::FromBounds(inner_start, inner_end);
  if (comma < 0) return r;

  // Blanks in place of the field part keep every span counting from the
  // start of the whole text.
  std::u16string options(text);
  // The comma is blanked too, so the parser sees options only. In "$title, on: blur" the blanks
  // cover 0 to 6 and `on` stays at 8.
  for (int32_t i = 0; i <= comma; ++i) options[i] = u' ';
  r.Parsed = ExpressionParser::ParseNamedArguments(options);
  for (const SyntaxError& error : r.Parsed.Errors) {
    r.Problems.push_back(
        {u"@bind takes the field, then options such as on: blur or trim.", error.Span});
  }
  std::vector<std::u16string> written;
  for (const Option& option : Options()) written.push_back(option.Written());
  for (ExprPtr node : r.Parsed.Nodes) {
    const auto* argument = node->As<ArgumentNode>();
    if (!argument || !argument->Name) continue;
    const std::u16string name(*argument->Name);
    const Option* option = GetOption(name);
    if (!option) {
      r.Problems.push_back(
          {u"@bind has no '" + name + u":' option. It takes " + Join(written, u", ") + u".",
           argument->NameSpan});
      continue;
    }
    // Refused before it joins the kept options, so Get won't return it.
    if (argument->IsFlag && !option->Flag) {
      r.Problems.push_back(
          {name + u" isn't a yes/no option, so it needs a value: " + Example(*option) + u".",
           argument->Span});
      continue;
    }
    if (r.Get(name) != nullptr) {
      r.Problems.push_back({name + u": is given twice.", argument->NameSpan});
      continue;
    }
    // Kept before its value is checked: an option with a value outside its choices stays in the
    // list, next to the problem reported for it.
    r.Options.push_back(argument);
    const TextSpan value_span = argument->Value ? argument->Value->Span : argument->Span;
    if (option->Choices) {
      // When Word gives nothing, no choice equals it and the value is reported.
      const auto word = DirectiveFlags::Word(argument->Value);
      bool known = false;
      for (const std::u16string& choice : *option->Choices) known = known || word == choice;
      if (!known) {
        r.Problems.push_back(
            {name + u": takes " + Join(*option->Choices, u" or ") + u".", value_span});
      }
    }
    if (name == u"trim" && !DirectiveFlags::BoolLiteral(argument->Value)) {
      r.Problems.push_back(
          {u"trim is a yes/no option: write trim on its own, or not trim.", value_span});
    }
  }
  return r;
}

}  // namespace Wendril::Syntax
