/*
 * Holds the fixed word tables of the Wendril language and hands them out by const reference. The
 * Build functions write out the hand-kept lists, Tables turns them into lookup maps and word sets,
 * and Get builds one Tables on the first call and keeps it, so the accessors at the end only pick
 * a member. Several sets are derived from the statement, unit and model setting lists, so an edit
 * there spreads to them without further work. The lookup maps are built from pointers into the
 * lists, which makes the order of the members in Tables matter. RegexCanFollow stands apart: it
 * answers from a switch and needs no table.
 */
#include "Wendril.Syntax/Grammar/Lexicon.h"

#include <iterator>

namespace Wendril::Syntax {

namespace {

// The third column does more than describe: the Tables constructor sorts words into the value sets
// by it. "return" has Value, so ValueStartWords holds it and Lexer::RegexCanStart lets a regex
// begin after it; "else" has Other, so it does not. The fourth column names the statement a
// Continuation belongs to, "if" for elif and else, "try" for catch and finally. In snippets "\\$"
// reaches the editor as "\$", a literal dollar sign, while a bare $0 or ${1:...} is a tab stop.
std::vector<Statement> BuildStatements() {
  // Word, kind, what follows, continues, snippet, usage, doc, type-like.
  return {
      {u"import", StatementKind::Declaration, StatementFollows::Other, std::nullopt, u"import $0",
       std::nullopt,
       u"Imports a package with `import Wendril.IO`, or another script with `import "
       u"\"./helpers.wendril\"`.",
       false},
      {u"strict", StatementKind::Declaration, StatementFollows::Other, std::nullopt, u"strict",
       std::nullopt,
       u"Turns on strict types: every value needs a type the checker can prove, and a type mistake "
       u"stops the script before it runs. Write `strict` at the top of the file, before anything "
       u"but imports.",
       false},
      {u"const", StatementKind::Declaration, StatementFollows::Other, std::nullopt,
       u"const \\$${1:name} = $0", u"const $name = value",
       u"Defines a constant. Write `const limit = 10`.", false},
      {u"echo", StatementKind::Value, StatementFollows::Value, std::nullopt, u"echo $0",
       std::nullopt, std::nullopt, false},
      {u"if", StatementKind::Flow, StatementFollows::Condition, std::nullopt,
       u"if ${1:condition} {\n\t$0\n}", std::nullopt,
       u"Runs a block when its condition is true. Write `if $ready { ... }`, or `if $ready => "
       u"@start()` for one statement on the same line, followed by optional `elif condition { ... "
       u"}` and `else { ... }` branches.",
       false},
      {u"elif", StatementKind::Continuation, StatementFollows::Condition, u"if",
       u"elif ${1:condition} {\n\t$0\n}", std::nullopt,
       u"Tests another condition after an if or elif branch. Write `elif $ready { ... }`, or `elif "
       u"$ready => @start()` for one statement.",
       false},
      {u"else", StatementKind::Continuation, StatementFollows::Other, u"if", u"else {\n\t$0\n}",
       std::nullopt,
       u"Runs the fallback branch. Write `else { ... }` after an if, elif, or for block, or `else "
       u"=> @stop()` for one statement.",
       false},
      {u"guard", StatementKind::Flow, StatementFollows::Condition, std::nullopt,
       u"guard ${1:condition} else {\n\t${2:return}\n}", std::nullopt,
       u"Checks a precondition. Write `guard $ready else { return }`. The failure block leaves "
       u"with return, throw, break, continue or exit.",
       false},
      {u"while", StatementKind::Flow, StatementFollows::Condition, std::nullopt,
       u"while ${1:condition} {\n\t$0\n}", std::nullopt,
       u"Repeats while its condition is true. Write `while $remaining > 0 { ... }`.", false},
      {u"for", StatementKind::Flow, StatementFollows::Other, std::nullopt,
       u"for ${1:item} in ${2:\\$list} {\n\t$0\n}", u"for item in list",
       u"Loops over values. Write `for item in $items { ... }`.", false},
      {u"match", StatementKind::Flow, StatementFollows::Condition, std::nullopt,
       u"match ${1:\\$value} {\n\t$0\n}", std::nullopt,
       u"Selects the first matching arm. Write `match $n { 0 => 'zero', _ => 'other' }`.", false},
      {u"try", StatementKind::Flow, StatementFollows::Other, std::nullopt,
       u"try {\n\t$0\n} catch err {\n\t\n}", std::nullopt,
       u"Runs statements with one or more error handlers and optional cleanup. Write `try { ... } "
       u"catch Validation as err { ... }`.",
       false},
      {u"catch", StatementKind::Continuation, StatementFollows::Other, u"try",
       u"catch err {\n\t$0\n}", u"catch err",
       u"Recovers from errors. Use `@load() catch Validation => $err.message` for a fallback value "
       u"or append `catch Validation { return $err.message }` to a declaration. Omit the type to "
       u"catch any error.",
       false},
      {u"finally", StatementKind::Continuation, StatementFollows::Other, u"try",
       u"finally {\n\t$0\n}", std::nullopt,
       u"Runs cleanup after the try body and any catch. Append `finally { ... }` after the "
       u"preceding block.",
       false},
      {u"break", StatementKind::Flow, StatementFollows::Other, std::nullopt, std::nullopt,
       std::nullopt, u"Exits the enclosing loop. Write `break`.", false},
      {u"continue", StatementKind::Flow, StatementFollows::Other, std::nullopt, std::nullopt,
       std::nullopt, u"Starts the next iteration of the enclosing loop. Write `continue`.", false},
      {u"return", StatementKind::Flow, StatementFollows::Value, std::nullopt, u"return $0",
       std::nullopt,
       u"Leaves the current function. Write `return $result` to send a value to the caller, or "
       u"`return` to return null.",
       false},
      {u"exit", StatementKind::Flow, StatementFollows::Value, std::nullopt, std::nullopt,
       std::nullopt,
       u"Stops the script. Write `exit 3` to set the process exit status or `exit` for status "
       u"zero.",
       false},
      {u"throw", StatementKind::Flow, StatementFollows::Value, std::nullopt, u"throw '$0'",
       std::nullopt,
       u"Raises an error when the statement runs. Use `throw Validation \"Invalid age\"` for a "
       u"message, or `throw Error(message: 'Oops', value: $age, cause: $original)` for named "
       u"fields. To throw a payload map, write `throw $payload`. Inside a catch, bare `throw` "
       u"rethrows the current error. Use `throw if condition { ... }` for a conditional throw.",
       false},
      {u"wait", StatementKind::Flow, StatementFollows::Value, std::nullopt, std::nullopt,
       std::nullopt, std::nullopt, false},
      {u"fn", StatementKind::Declaration, StatementFollows::Other, std::nullopt,
       u"fn ${1:name}($2) {\n\t$0\n}", std::nullopt,
       u"Declares a function. Write `fn greet(name: string) => \"Hi {$name}\"` or give it a "
       u"statement body with braces. Call it with `@greet('Mirel')`.",
       false},
      {u"override", StatementKind::Declaration, StatementFollows::Other, std::nullopt, std::nullopt,
       std::nullopt, std::nullopt, false},
      {u"type", StatementKind::Declaration, StatementFollows::Other, std::nullopt,
       u"type ${1:Name} {\n\t${2:field}: ${3:string}\n}", std::nullopt,
       u"Declares a type. Write `type Person { name: string }` for a record, or `type Key with "
       u"[string] { min: 3 }` for a refinement.",
       true},
      {u"model", StatementKind::Declaration, StatementFollows::Other, std::nullopt, std::nullopt,
       std::nullopt,
       u"Declares a persisted record. Write `model Person(key: id) { id: int }`. Model options "
       u"follow the name and fields go in the body.",
       true},
      {u"enum", StatementKind::Declaration, StatementFollows::Other, std::nullopt,
       u"enum ${1:Name} { ${2:a}, ${3:b} }", std::nullopt,
       u"Declares a set of named values. Write `enum Size { small, large }`.", true},
      {u"error", StatementKind::Declaration, StatementFollows::Other, std::nullopt,
       u"error ${1:Name} {\n\t$0\n}", std::nullopt,
       u"Declares an error type. Write `error InvalidAge extends Validation { age: int }`, then "
       u"`throw InvalidAge(age: $age)`.",
       true},
      {u"job", StatementKind::Declaration, StatementFollows::Other, std::nullopt, std::nullopt,
       std::nullopt,
       u"Declares a background job. Put its fields and a `fn handle() { ... }` method inside `job "
       u"SendMessage { ... }`.",
       true},
      {u"extend", StatementKind::Declaration, StatementFollows::Other, std::nullopt,
       u"extend ${1:string} {\n\tfn ${2:name}() => $0\n}", std::nullopt,
       u"Adds methods to a type. Write `extend string { fn example() => $this }`.", true},
      {u"event", StatementKind::Declaration, StatementFollows::Other, std::nullopt,
       u"event ${1:OrderPlaced} {\n\t${2:order_id}: ${3:int}\n}", std::nullopt,
       u"Declares an app event (Wendril.Queue). Write `event OrderPlaced { order_id: int }`, then "
       u"`@dispatch_event(OrderPlaced(order_id: 7))`.",
       true},
      {u"listener", StatementKind::Declaration, StatementFollows::Other, std::nullopt,
       u"listener for ${1:OrderPlaced} {\n\tfn ${2:send_receipt}(event: ${1:OrderPlaced}) "
       u"{\n\t\t$0\n\t}\n}",
       std::nullopt,
       u"Listens for an event (Wendril.Queue). Write `listener for OrderPlaced { fn "
       u"send_receipt(event: OrderPlaced) { } }`.",
       true},
      {u"policy", StatementKind::Declaration, StatementFollows::Other, std::nullopt,
       u"policy for ${1:Post} {\n\tfn ${2:update}(user: User, ${3:post}: ${1:Post}) => $0\n}",
       std::nullopt,
       u"Says who may do what to a model's records. Write `policy for Post { fn update(user: User, "
       u"post: Post) => $user.id == $post.author_id }`.",
       true},
  };
}

// The last column is the word of a statement from BuildStatements, so renaming "type", "extend" or
// "for" there means changing it here as well. "override" stands in both lists: as a statement of
// its own, and here as a word tied to "extend".
std::vector<HeaderWord> BuildHeaderWords() {
  // Entries are filled by position: the word, its help text, then the statement it goes with.
  return {
      {u"with",
       u"Builds this type from others. `type Percent with [int] { min: 0 }` makes a native type "
       u"of your own: an int that also follows the rules in its block (min:, max:, pattern:, "
       u"validate:...). `type Admin with [User, Auditable]` joins record types, so it has all "
       u"their fields.",
       u"type"},
      {u"extends",
       u"Builds on another declaration: an error extends the error type it is a kind of (`error "
       u"Missing extends NotFound`), a model extends mixins (`extends Timestamps`), and a type "
       u"extends a type whose method signatures it implements.",
       u"type"},
      {u"override",
       u"Replaces a method that already exists, such as one of a built-in type's methods in an "
       u"extend block: `override fn format() => ...`.",
       u"extend"},
      {u"private",
       u"Only the type's own code can use this field or method: `private count: int`, `private "
       u"fn tally() { }`.",
       u"type"},
      {u"in", u"Names the list a for loop goes through: `for item in $items { }`.", u"for"},
      {u"at", u"Names the position in a for loop, counted from 0: `for item at i in $items { }`.",
       u"for"},
  };
}

// One entry here serves both ways of asking: the Tables constructor copies each word into
// model_setting_words, and Lexicon::ModelSetting searches the list itself for the whole entry. A
// new setting therefore needs no second edit in this file.
std::vector<ModelSetting> BuildModelSettings() {
  return {
      {u"table", ModelSettingForm::Text, false},
      {u"connection", ModelSettingForm::Text, false},
      {u"key", ModelSettingForm::Text, true},
      {u"timestamps", ModelSettingForm::Flag, true},
      {u"soft_deletes", ModelSettingForm::Flag, true},
      {u"unique", ModelSettingForm::List, true},
      {u"index", ModelSettingForm::List, true},
      {u"hidden", ModelSettingForm::List, true},
      {u"guarded", ModelSettingForm::List, true},
      {u"mixin", ModelSettingForm::Flag, false},
      {u"auto_create", ModelSettingForm::Flag, false},
  };
}

// Feeds three sets at once: operator_words takes it as it is, while value_start_words and
// value_follow_words begin with it and add statement words. A word added here thus also allows a
// regex after it, so that the "/" in "$a and /x/" can open one.
constexpr std::u16string_view kOperatorWords[] = {u"and", u"or",   u"not", u"in", u"step",
                                                  u"is",  u"when", u"eq",  u"ne", u"lt",
                                                  u"le",  u"gt",   u"ge"};

// Indexes a list by its Word field. The pairs hold the addresses of the elements, not copies, so
// the vector must outlive the map and must not grow or be reassigned afterwards. Passing a
// temporary, as in MapByWord(BuildStatements()), would compile and leave every pointer dangling.
template <typename T>
WordMap<T> MapByWord(const std::vector<T>& entries) {
  // T only needs a Word that converts to a string view; Statement and HeaderWord both have one.
  std::vector<std::pair<std::u16string_view, const T*>> pairs;
  pairs.reserve(entries.size());
  for (const auto& entry : entries) pairs.emplace_back(entry.Word, &entry);
  return WordMap<T>(std::move(pairs));
}

// Joins sets in the order given. It takes pointers because an initializer list of WordSet values
// would copy each set first. The sets must already be constructed, and none of the pointers may be
// null, since they are followed unchecked.
WordSet Concat(std::initializer_list<const WordSet*> sets) {
  std::vector<std::u16string_view> words;
  for (const WordSet* set : sets) words.insert(words.end(), set->begin(), set->end());
  return WordSet(std::move(words));
}

// Members are initialized in the order they are declared, and several initializers read members
// above them, so moving a line can make one read a member that does not exist yet. The sets
// without an initializer start empty and are filled in the constructor body, which runs after all
// the members are constructed.
struct Tables {
  std::vector<Statement> statements = BuildStatements();
  // Must stay below statements, whose elements it points to.
  WordMap<Statement> statements_by_word = MapByWord(statements);
  std::vector<HeaderWord> header_words = BuildHeaderWords();
  WordMap<HeaderWord> header_words_by_word = MapByWord(header_words);
  // "when" has no entry in header_words, and "with", "extends", "override" and "private" are
  // missing here, so neither list can be derived from the other.
  WordSet header_joiners{u"in", u"at", u"when"};
  WordSet continuation_words;
  WordSet line_end_operators{u"|>", u"->", u"=>", u"??", u"==", u"!=", u">=", u"<=", u"+", u"-",
                             u"*",  u"/",  u"%",  u",",  u"?",  u":",  u"=",  u"<",  u">", u".."};
  WordSet line_start_operators{u"|>", u"->", u"??", u"?.", u"?", u":", u"."};
  // Each of these is also in kOperatorWords, but the list is separate, so a new operator word does
  // not join it by itself.
  WordSet line_join_words{u"and", u"or", u"not", u"step", u"in"};
  WordSet operator_words{
      std::vector<std::u16string_view>(std::begin(kOperatorWords), std::end(kOperatorWords))};
  WordSet value_start_words;
  WordSet value_follow_words;
  // Lengths in seconds: a week is 7 * 86400 = 604800, and "ms" is 0.001, so the length has to be a
  // fractional type. "min" and "m" are two spellings of the same 60 seconds.
  std::vector<UnitLength> duration_units{{u"w", 604800}, {u"d", 86400}, {u"h", 3600},  {u"min", 60},
                                         {u"m", 60},     {u"s", 1},     {u"ms", 0.001}};
  // Lengths in months, not seconds, since a month has no fixed number of days: "y" is 12 and "mo"
  // is 1. The numbers must not be mixed with those of duration_units, and "m" there is a minute.
  std::vector<UnitLength> calendar_units{{u"y", 12}, {u"mo", 1}};
  WordSet unit_names;
  std::vector<ModelSetting> model_settings = BuildModelSettings();
  WordSet model_setting_words;
  // "not" is an operator word too, so the word alone does not tell a rule from an operator; the
  // caller has to know it is in a type body.
  WordSet rule_words{u"min", u"max", u"pattern", u"one_of", u"not"};
  WordSet hook_words{u"validate", u"normalize", u"value", u"parse"};
  WordSet factory_words{u"factory"};
  // Reads the three sets above through pointers, so it has to stay below them.
  WordSet type_body_words = Concat({&rule_words, &factory_words, &hook_words});
  WordSet block_languages{u"text",    u"sql", u"html",       u"css",     u"js",   u"javascript",
                          u"json",    u"md",  u"markdown",   u"latex",   u"tex",  u"yaml",
                          u"yml",     u"xml", u"string",     u"wendril", u"scss", u"wd.css",
                          u"wd.scss", u"ts",  u"typescript", u"jsonc",   u"ps1",  u"csv"};
  // Every word here is in block_languages as well. Nothing enforces that, so a new text language
  // must be added to both lists.
  WordSet text_block_languages{u"text", u"string", u"csv"};

  // Fills the sets that follow from the lists, so that they cannot drift from them.
  Tables() {
    std::vector<std::u16string_view> continuations;
    std::vector<std::u16string_view> value_start(std::begin(kOperatorWords),
                                                 std::end(kOperatorWords));
    // Copied before the loop, while value_start holds just the operator words. Taken after it, the
    // copy would also contain the words that a condition follows, such as "if" and "while".
    std::vector<std::u16string_view> value_follow = value_start;
    for (const auto& statement : statements) {
      if (statement.Kind == StatementKind::Continuation) continuations.push_back(statement.Word);
      // Takes words followed by a value or by a condition: "echo" and "if" go in, "for" and "try"
      // stay out.
      if (statement.Follows != StatementFollows::Other) value_start.push_back(statement.Word);
      // Narrower than the line above: "return" and "throw" go into both lists, while "if", "guard"
      // and "match" go into value_start alone.
      if (statement.Follows == StatementFollows::Value) value_follow.push_back(statement.Word);
    }
    continuation_words = WordSet(std::move(continuations));
    value_start_words = WordSet(std::move(value_start));
    value_follow_words = WordSet(std::move(value_follow));

    std::vector<std::u16string_view> units;
    // Names only: the lengths are left out because the calendar units count months and the others
    // seconds. The result holds "y" and "mo" next to "w", "h" and "ms".
    for (const auto& unit : calendar_units) units.push_back(unit.Unit);
    for (const auto& unit : duration_units) units.push_back(unit.Unit);
    unit_names = WordSet(std::move(units));

    std::vector<std::u16string_view> settings;
    for (const auto& setting : model_settings) settings.push_back(setting.Word);
    model_setting_words = WordSet(std::move(settings));
  }
};

// Each accessor goes through here, so the first call of any of them builds all the tables.
const Tables& Get() {
  // A local static is built once even when several threads arrive together, and it is ready for
  // callers that run during static initialization elsewhere. Being const, the lists never grow,
  // which keeps the pointers in the maps valid.
  static const Tables tables;
  return tables;
}

}  // namespace

const std::vector<Statement>& Lexicon::Statements() { return Get().statements; }
const WordMap<Statement>& Lexicon::StatementsByWord() { return Get().statements_by_word; }
// Within the class, Statement names this method and hides the struct. The return type still means
// the struct because it is read before the "Lexicon::" that enters the class scope. The entry
// belongs to the shared table, so callers must not free it.
const Statement* Lexicon::Statement(std::u16string_view word) {
  return Get().statements_by_word.Find(word);
}

const WordSet& Lexicon::HeaderJoiners() { return Get().header_joiners; }
const std::vector<HeaderWord>& Lexicon::HeaderWordList() { return Get().header_words; }
const WordMap<HeaderWord>& Lexicon::HeaderWords() { return Get().header_words_by_word; }
const WordSet& Lexicon::ContinuationWords() { return Get().continuation_words; }
const WordSet& Lexicon::LineEndOperators() { return Get().line_end_operators; }
const WordSet& Lexicon::LineStartOperators() { return Get().line_start_operators; }
const WordSet& Lexicon::LineJoinWords() { return Get().line_join_words; }
const WordSet& Lexicon::OperatorWords() { return Get().operator_words; }
// Lexer::RegexCanStart looks up the word before a "/" here. In "return /a/" it finds "return" and
// allows a regex; in "total / 2" it does not find "total", so the slash cannot start one.
const WordSet& Lexicon::ValueStartWords() { return Get().value_start_words; }
const WordSet& Lexicon::ValueFollowWords() { return Get().value_follow_words; }

// The unit of measure differs between these two lists: seconds here, months in CalendarUnits.
const std::vector<UnitLength>& Lexicon::DurationUnitSeconds() { return Get().duration_units; }
const std::vector<UnitLength>& Lexicon::CalendarUnits() { return Get().calendar_units; }
const WordSet& Lexicon::UnitNames() { return Get().unit_names; }

const std::vector<ModelSetting>& Lexicon::ModelSettings() { return Get().model_settings; }
const WordSet& Lexicon::ModelSettingWords() { return Get().model_setting_words; }
// Compares the whole word, case included, and gives null when no setting matches, so "Table" finds
// nothing. A walk through the list is enough for so few entries and needs no map beside it. The
// pointer leads into the shared table and stays valid as long as that does.
const ModelSetting* Lexicon::ModelSetting(std::u16string_view word) {
  for (const auto& setting : Get().model_settings) {
    if (setting.Word == word) return &setting;
  }
  return nullptr;
}

const WordSet& Lexicon::RuleWords() { return Get().rule_words; }
const WordSet& Lexicon::HookWords() { return Get().hook_words; }
const WordSet& Lexicon::FactoryWords() { return Get().factory_words; }
const WordSet& Lexicon::TypeBodyWords() { return Get().type_body_words; }
const WordSet& Lexicon::BlockLanguages() { return Get().block_languages; }
const WordSet& Lexicon::TextBlockLanguages() { return Get().text_block_languages; }

// Tells whether a "/" may open a regex after the character c. Lexer::RegexCanStart passes the
// nearest character before the slash that is not a space or tab, and asks ValueStartWords instead
// when that is an identifier character.
bool Lexicon::RegexCanFollow(char16_t c) {
  switch (c) {
    // Reached when the line start given to RegexCanStart lies before an earlier line break: a
    // slash that comes first on its line may open a regex.
    case u'\n':
    case u'!':
    case u'%':
    case u'&':
    case u'(':
    case u'*':
    case u'+':
    case u',':
    case u'-':
    case u':':
    case u';':
    case u'<':
    case u'=':
    // Only one character is seen, so this also covers the ends of "=>", "->" and "|>".
    case u'>':
    case u'?':
    case u'[':
    case u'{':
    case u'|':
      return true;
    // Closing brackets, quotes and "." end up here. After ")" or "]" a value has just ended, so in
    // "($a + 1) / 2" the slash is not taken for a regex.
    default:
      return false;
  }
}

}  // namespace Wendril::Syntax
