/*
 * Holds fixed tables of words borrowed from other languages and answers what to write in Wendril
 * instead. PrintWords and Keywords hand out their tables for callers to search, while
 * IsFunctionWord and UnknownCommand search a table themselves and return the answer. Nothing
 * changes after a table is built, and the table entries are views of string literals, so they stay
 * valid for the whole run.
 */
#include "Wendril.Syntax/Grammar/ForeignHabits.h"

#include <array>
#include <utility>

#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Syntax {

namespace {

struct CommandHint {
  std::u16string_view Name;
  std::u16string_view Hint;
};

// Hints that more than one command name shares; a hint used once is written in its row.
constexpr std::u16string_view kCount = u"Use the count method: $list->count().";
constexpr std::u16string_view kPrint = u"Print with echo: echo 'Hello'.";
constexpr std::u16string_view kString = u"Use the to_string method: $value->to_string().";
constexpr std::u16string_view kInt = u"Use the to_int method: $text->to_int().";
constexpr std::u16string_view kFloat = u"Use the to_number method: $text->to_number().";
constexpr std::u16string_view kUpper = u"Use the upper method: $text->upper().";
constexpr std::u16string_view kLower = u"Use the lower method: $text->lower().";

// The size is written out, so a row too many fails to compile, while a row too few leaves an empty
// entry, which UnknownCommand skips.
constexpr std::array<CommandHint, 19> kCommandHints = {{
    {u"len", kCount},
    {u"length", kCount},
    {u"size", kCount},
    {u"count", kCount},
    {u"strlen", u"Use the count method: $text->count()."},
    {u"print", kPrint},
    {u"println", kPrint},
    {u"typeof", u"Use the type method: $value->type()."},
    {u"str", kString},
    {u"tostring", kString},
    {u"int", kInt},
    {u"parseint", kInt},
    {u"float", kFloat},
    {u"parsefloat", kFloat},
    {u"upper", kUpper},
    {u"strtoupper", kUpper},
    {u"lower", kLower},
    {u"strtolower", kLower},
    {u"", u""},
}};

}  // namespace

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. Some entries contain dots, so they match only when a caller compares the whole dotted
// name.
const std::vector<std::u16string_view>& ForeignHabits::PrintWords() {
  static const std::vector<std::u16string_view> words = {u"print",
                                                         u"println",
                                                         u"printf",
                                                         u"puts",
                                                         u"say",
                                                         u"console.log",
                                                         u"console.writeline",
                                                         u"system.out.println",
                                                         u"print_r",
                                                         u"var_dump",
                                                         u"writeln"};
  return words;
}

// Each row gives the foreign word, its replacement and an example. The replacement also drives
// IsFunctionWord: a new row that gives fn counts as a function word with no other change.
const std::vector<ForeignKeyword>& ForeignHabits::Keywords() {
  static const std::vector<ForeignKeyword> keywords = {
      {u"foreach", u"for", u"for item in $list { }"},
      {u"switch", u"match", u"match $value { 1 => { } _ => { } }"},
      {u"elseif", u"elif", u"} elif $n > 1 { }"},
      {u"elsif", u"elif", u"} elif $n > 1 { }"},
      {u"require", u"import", u"import \"lib/tools.wendril\""},
      {u"include", u"import", u"import \"lib/tools.wendril\""},
      {u"using", u"import", u"import Wendril.IO"},
      {u"raise", u"throw", u"throw Validation \"Age must be positive\""},
      {u"except", u"catch", u"} catch err { }"},
      {u"rescue", u"catch", u"} catch err { }"},
      {u"class", u"type", u"type Person { name: string, age: int }"},
      {u"struct", u"type", u"type Person { name: string, age: int }"},
      {u"function", u"fn", u"fn greet(who) { }"},
      {u"def", u"fn", u"fn greet(who) { }"},
      {u"func", u"fn", u"fn greet(who) { }"},
  };
  return keywords;
}

bool ForeignHabits::IsFunctionWord(std::optional<std::u16string_view> word) {
  if (!word) return false;
  for (const auto& k : Keywords()) {
    // The first row with this word decides: "def" gives true, "class" stops here with false
    // because its replacement is type.
    if (k.Word == *word) return k.Instead == u"fn";
  }
  return false;
}

// Returns nothing for an absent, empty or unlisted name, so a caller must have its own message for
// those.
std::optional<std::u16string> ForeignHabits::UnknownCommand(
    std::optional<std::u16string_view> name) {
  if (!name || name->empty()) return std::nullopt;
  for (const auto& hint : kCommandHints) {
    if (!hint.Name.empty() && TextCase::EqualsAscii(hint.Name, *name)) {
      std::u16string m = u"Wendril has no @";
      // The name goes in as the caller wrote it, not as the table spells it: "len" gives "Wendril
      // has no @len. Use the count method: $list->count()."
      m.append(*name).append(u". ").append(hint.Hint);
      return m;
    }
  }
  return std::nullopt;
}

}  // namespace Wendril::Syntax
