/*
 * Holds the names and descriptions that packages register to one house style and words a message
 * for each breach. Elements, callables, fields and settings are checked one at a time, and each of
 * those checks returns its first problem or nothing. Together looks across all packages for what a
 * single registration cannot show: duplicates, names that are both field and method, incomplete
 * keyed stores and commands that repeat a method. It collects every problem it finds, and Enforce
 * turns such a list into one exception. The word lists and tables at the top hold the rules'
 * vocabulary and their allowed exceptions.
 */
#include "Wendril.Core/Runtime/Interpreter/Conventions.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "Wendril.Core/Projects/SettingsSections.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Syntax/Metadata/CallableInfo.h"
#include "Wendril.Syntax/Metadata/CodeArguments.h"
#include "Wendril.Syntax/Metadata/ElementInfo.h"
#include "Wendril.Syntax/Metadata/Retired.h"
#include "Wendril.Syntax/Metadata/RetiredMembers.h"
#include "Wendril.Syntax/Metadata/SelfType.h"
#include "Wendril.Syntax/Metadata/Signature.h"
#include "Wendril.Syntax/Metadata/WordUnion.h"
#include "Wendril.Syntax/Text/NameCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Syntax::AttributeInfo;
using Syntax::AttributeKind;
using Syntax::ElementInfo;
using Syntax::ParameterInfo;
using Syntax::Signature;

using Names = std::initializer_list<std::u16string_view>;

// A linear search by exact, case-sensitive match, which suits the short word lists below.
bool In(std::u16string_view name, Names names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Packages whose elements describe things, in the order their message lists them.
constexpr std::u16string_view kThingPackages[] = {u"Wendril.UI", u"Wendril.Http",
                                                  u"Wendril.Document"};

// Packages whose one container element, with the steps inside it, is PascalCase.
std::optional<std::u16string_view> ThingInside(std::u16string_view package) {
  // An element of these two packages counts as a thing when it is the container named here or when
  // its parents show it to be a step. The package's other elements remain actions.
  if (package == u"Wendril.Data") return u"Migration";
  if (package == u"Wendril.Queue") return u"Schedule";
  return std::nullopt;
}

// The only names an argument may have when its kind declares a variable. The position words below
// are turned away with a message of their own before this list is consulted.
constexpr Names kDeclaringNames = {u"name", u"into", u"as", u"each", u"at"};
constexpr Names kFileWords = {u"src", u"file", u"filename", u"file_name", u"source", u"sample"};
constexpr Names kPositionWords = {u"index", u"position", u"idx"};
// Verbs refused for every command and method, because get, set, has, remove and clear already
// cover what they would do.
constexpr Names kKeyedWords = {u"put",   u"forget", u"unset", u"erase",
                               u"purge", u"wipe",   u"empty", u"reset_all"};
// Names that state a unit. They are refused for arguments and parameters because a duration value
// carries its own unit, as in 500ms.
constexpr Names kUnitNames = {u"ms", u"milliseconds", u"seconds", u"secs", u"minutes", u"hours"};
// Names that must be typed as a duration. A name that is not listed can still count as a time
// through one of the suffixes below.
constexpr Names kTimeNames = {u"timeout",    u"ttl",     u"every",       u"delay",
                              u"wait",       u"backoff", u"retry_after", u"retry_until",
                              u"unique_for", u"lockout", u"duration",    u"expires"};
constexpr Names kTimeSuffixes = {u"_for", u"_after", u"_until", u"_timeout", u"_ttl"};
// Types left out of the rule that a method without arguments on a type with fields should be a
// field itself.
constexpr Names kOwnFactTypes = {u"record", u"map", u"any"};
// These types share the document entries of the table of zero-argument methods, so markdown->words
// is allowed by the entry document->words.
constexpr Names kDocumentLike = {u"markdown", u"latex"};
// Names that may be both a statement and a command. Any other name found in both forms is reported
// by Together.
constexpr Names kStatementAndCommand = {u"llm", u"locale", u"markdown"};
// Verbs that may return bool without an is_ or has_ prefix, provided the callable has a parameter
// to ask about.
constexpr Names kVerbQuestions = {u"contains", u"starts_with", u"ends_with",    u"matches",
                                  u"exists",   u"route_is",    u"any",          u"all",
                                  u"in",       u"is",          u"test",         u"satisfies",
                                  u"overlaps", u"verify",      u"needs_rehash", u"can",
                                  u"cannot",   u"not",         u"secure_equals"};
// Actions whose bool result says whether they worked, so they need no question name and, unlike
// the verbs above, no parameter either.
constexpr Names kActionsThatReport = {
    u"set",          u"set_if_absent", u"remove",         u"delete",          u"force_delete",
    u"add",          u"save",          u"restore",        u"retry",           u"drop_table",
    u"create_table", u"revoke_token",  u"revoke_passkey", u"oidc_disconnect", u"send",
    u"copy",         u"move",          u"confirm",        u"assert",          u"to_bool",
    u"attempt",      u"login",         u"logout",         u"release",         u"acquire"};
// Lifts the need for a parameter from a verb question. A name must also stand in kVerbQuestions,
// since this list is read only together with that one; adding a name here alone changes nothing.
constexpr Names kAsksWithoutArguments = {u"exists", u"needs_rehash", u"not"};

// Methods without arguments allowed on types that have fields, each with the work it does.
const std::map<std::u16string_view, std::u16string_view>& ZeroArgumentMethods() {
  // Built on the first call and shared afterwards. The keys are views of string literals, so they
  // stay valid for the life of the process. Lookups use the exact text "type->method", and the
  // words beside a key are the reason for the exception.
  static const std::map<std::u16string_view, std::u16string_view> kTable = {
      {u"base64->decode", u"decodes the text"},
      {u"card->reveal", u"gives the whole number, which is hidden everywhere else"},
      {u"color->css", u"the colour written for CSS"},
      {u"color->hex", u"the colour written as #rrggbb"},
      {u"color->rgb", u"the colour as a list of three numbers"},
      {u"date->date", u"a new date without the time"},
      {u"date->iso", u"the date written as ISO 8601"},
      {u"date->timestamp", u"the date converted to seconds since 1970"},
      {u"domain->ascii", u"the name converted to punycode"},
      {u"duration->iso", u"the length of time written as ISO 8601"},
      {u"iban->formatted", u"the number written in groups of four"},
      {u"phone->tel", u"the number written as a tel: link"},
      {u"type->schema", u"builds the type's JSON Schema"},
      {u"error->chain", u"walks the causes into a list"},
      {u"file->read_text", u"reads the file"},
      {u"file->read_lines", u"reads the file"},
      {u"file->read_bytes", u"reads the file"},
      {u"file->sha256", u"reads and hashes the file"},
      {u"response->check", u"throws unless the status is 2xx"},
      {u"document->pages", u"lays the document out to count its pages"},
      {u"document->words", u"counts the words in the text"},
      {u"database->tables", u"asks the database"},
      {u"queue->size", u"asks the queue's driver"},
      {u"queue->waiting", u"asks the queue's driver"},
      {u"queue->failed", u"asks the queue's driver"},
      {u"cache->keys", u"reads the store, leaving out what has run out"},
      {u"session->all", u"copies every value into a map"},
      {u"logger->entries", u"copies what a memory provider holds"},
      {u"cache->clear", u"removes every key"},
      {u"storage->clear", u"deletes every file"},
      {u"file->delete", u"deletes the file"},
      {u"chat->reset", u"forgets the conversation"},
      {u"session->regenerate", u"gives the session a new id"},
      {u"session->clear", u"removes every value"},
      {u"logger->flush", u"writes out what is held back"},
  };
  return kTable;
}

// A command allowed beside the method it repeats, keyed "@command = type->method".
const std::map<std::u16string_view, std::u16string_view>& DeliberatePairs() {
  // The whole key has to match, spaces included, because Together builds the same text from the
  // command's name and the candidate method. An entry excuses that one pair only: "@max =
  // list->max" says nothing about a max method on another type.
  static const std::map<std::u16string_view, std::u16string_view> kTable = {
      {u"@sqrt = number->sqrt", u"maths function"},
      {u"@abs = number->abs", u"maths function"},
      {u"@floor = number->floor", u"maths function"},
      {u"@ceil = number->ceil", u"maths function"},
      {u"@round = number->round", u"maths function"},
      {u"@clamp = number->clamp", u"maths function"},
      {u"@sum = list->sum", u"takes any number of values: @sum(1, 2, 3)"},
      {u"@average = list->average", u"takes any number of values"},
      {u"@median = list->median", u"takes any number of values"},
      {u"@stdev = list->stdev", u"takes any number of values"},
      {u"@max = list->max", u"takes any number of values"},
      {u"@min = list->min", u"takes any number of values: @min($a, $b, 0)"},
      {u"@lighten = color->lighten", u"CSS colour text in stylesheets"},
      {u"@darken = color->darken", u"CSS colour text in stylesheets"},
      {u"@mix = color->mix", u"CSS colour text in stylesheets"},
  };
  return kTable;
}

// Everything beyond ASCII counts as part of a word, so an accented letter next to a match prevents
// it from being taken for a whole word.
bool IsWordChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         c == u'_' || c > 0x7F;
}

// Folds ASCII letters only. Other characters must be identical to compare equal.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

std::u16string Snake(std::u16string_view name) { return Syntax::NameCase::Snake(name); }
std::u16string Pascal(std::u16string_view name) { return Syntax::NameCase::Pascal(name); }

constexpr std::u16string_view kColourRule =
    u"names say color (as CSS and the color type do); colour is for prose only.";
constexpr std::u16string_view kYesNoRule =
    u"booleans are true and false. Its description says yes or no: write \"True when ...\", not "
    u"\"yes if ...\".";

std::u16string PackageName(std::u16string_view package) {
  // A package without a name still gives a readable sentence.
  return package.empty() ? std::u16string(u"A package") : std::u16string(package);
}

// Both kinds create variables, so the naming rules for such arguments apply to one variable and to
// several alike.
bool Declares(AttributeKind kind) {
  return kind == AttributeKind::DeclareVariable || kind == AttributeKind::DeclareVariables;
}

// Looks for an at sign followed directly by a lowercase letter or an underscore. "fn: @send"
// passes, while "@ send" and "@Send" do not.
bool HasAtFunction(std::u16string_view text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == u'@' && ((text[i + 1] >= u'a' && text[i + 1] <= u'z') || text[i + 1] == u'_')) {
      return true;
    }
  }
  return false;
}

// Finds the part anywhere, inside longer words as well. HasWord is the variant that respects word
// borders.
bool ContainsIgnoringCase(std::u16string_view text, std::u16string_view part) {
  if (part.size() > text.size()) return false;
  for (std::size_t i = 0; i + part.size() <= text.size(); ++i) {
    if (EqualsIgnoringCase(text.substr(i, part.size()), part)) return true;
  }
  return false;
}

// Checks one argument of an element and returns the first rule it breaks. The order decides which
// message is seen: rules with specific advice, such as those for to, into and position words, come
// before the general list of declaring names that would refuse some of the same arguments with
// less help.
Conventions::Problem Argument(std::u16string_view package, const ElementInfo& element,
                              const AttributeInfo& argument) {
  const std::u16string& name = argument.Name;
  const std::u16string thing = u"argument '" + name + u"' on '" + element.Name + u"'";
  auto said = [&](std::u16string_view rule) { return Conventions::Said(package, thing, rule); };
  if (!Conventions::IsSnakeCase(name)) {
    return said(u"arguments are snake_case (" + Snake(name) + u").");
  }
  const bool declares = Declares(argument.Kind);
  // to and into are kept apart in both directions. A variable that receives a result may not be
  // called to, and an argument called into must declare a variable.
  if (name == u"to" && declares) {
    return said(
        u"to is where something goes (a file, a URL, a controller). The variable that receives a "
        u"result is into.");
  }
  if (name == u"into" && !declares) {
    return said(
        u"into always names the variable that receives the result (W.DeclareVariable). Call a "
        u"destination to and a page element target.");
  }
  // None of these words is in kDeclaringNames, so the next test would refuse them as well. Testing
  // them first lets the message name the right word, at.
  if (declares && In(name, kPositionWords)) {
    return said(u"the variable for a position is at, as in for item at i in $list.");
  }
  if (declares && !In(name, kDeclaringNames)) {
    return said(u"an argument that declares a variable is called name, into, as, each or at.");
  }
  if (In(name, kFileWords)) {
    return said(u"the file an element reads or acts on is path, and where its result goes is to.");
  }
  // Applies only to arguments that the code metadata says take functions, and asks that the
  // description show the form a writer has to use.
  if (Syntax::CodeArguments::TakesFunctions(element.Name, &argument) &&
      !HasAtFunction(argument.Description)) {
    return said(
        u"an argument that names a function shows the @name form in its description (fn: "
        u"@send).");
  }
  // An argument without a type is treated as having the wrong one, so a time name always needs an
  // explicit duration type.
  if (Conventions::IsTimeName(name) && argument.Type.value_or(u"") != u"duration") {
    return said(
        u"a length of time is a duration (30s, 5m, 1h30m). Declare it with Type = "
        u"Duration.TypeName.");
  }
  if (In(name, kUnitNames)) {
    return said(u"the unit is part of the value (duration: 500ms), not of the argument's name.");
  }
  // An argument that already has a list kind may mention commas in its description. For others,
  // such wording is taken as a sign that a list is being passed as text.
  if (!Syntax::CodeArguments::IsList(argument.Kind, &argument) &&
      (ContainsIgnoringCase(argument.Description, u"comma separated") ||
       ContainsIgnoringCase(argument.Description, u"comma-separated") ||
       ContainsIgnoringCase(argument.Description, u"separated by commas"))) {
    return said(
        u"a list is written as an array ([a, b]), not as text with commas. Give it a list kind, or "
        u"NameList = true for a list of names.");
  }
  // A row matches on element and name together, so a name retired on one element can still be used
  // on another. Rows without a new name get a message that offers no replacement.
  for (const auto& row : Syntax::Retired::RenamedAttributes()) {
    if (row.Element != element.Name || row.Old != name) continue;
    if (row.New) {
      return said(u"that name was retired; it is now " + std::u16string(*row.New) +
                  u" (Retired.RenamedAttributes).");
    }
    return said(u"that name was retired (Retired.RenamedAttributes).");
  }
  // A missing type becomes empty text here, and the message then quotes it as ''. The type has to
  // be readable as a union of words because the allowed words are taken from it.
  if (argument.Kind == AttributeKind::Enum &&
      !Syntax::WordUnion::Words(argument.Type.value_or(u""))) {
    return said(
        u"its words are its type, written as a word union such as Type = \"serif|sans|mono\" "
        u"(a word that names a type is quoted: text|'json'), not '" +
        argument.Type.value_or(u"") + u"'.");
  }
  if (Conventions::HasColour(name)) return said(kColourRule);
  // Option words are seen by users just as argument names are, so they follow the same spelling
  // rule. The message names the option and then the argument it belongs to.
  for (const std::u16string& option : argument.Options()) {
    if (Conventions::HasColour(option)) {
      return Conventions::Said(package, u"option '" + option + u"' of " + thing, kColourRule);
    }
  }
  if (!argument.Description.empty() &&
      (Conventions::SaysYes(argument.Description) || Conventions::SaysNoIf(argument.Description))) {
    return said(kYesNoRule);
  }
  return std::nullopt;
}

// The parameters of a callable, from its signature or its bare names.
std::vector<ParameterInfo> ParametersOf(const CallableShape& callable) {
  // A parsed signature wins over bare names. With neither, the result is empty, which the callers
  // cannot tell from a callable that takes no arguments.
  if (callable.Parameters) return callable.Parameters->Parameters;
  std::vector<ParameterInfo> out;
  if (callable.Names) {
    for (const std::u16string& name : *callable.Names) {
      std::u16string plain = name;
      ParameterInfo parameter;
      // The marks are cut off before the name is stored, so the naming rules see the plain word:
      // "values..." becomes values with Rest set, and "limit?" becomes limit with Optional set.
      if (plain.ends_with(u"...")) {
        plain.resize(plain.size() - 3);
        parameter.Rest = true;
      } else if (plain.ends_with(u'?')) {
        plain.pop_back();
        parameter.Optional = true;
      }
      parameter.Name = plain;
      out.push_back(std::move(parameter));
    }
  }
  return out;
}

// "the same as", "alias", "aliases" or "short for" as words, or a word starting "synonym".
bool SaysSecondName(std::u16string_view description) {
  // The last argument asks for a match at the start of a word, so "synonyms" and "synonymous"
  // count too. The other phrases must end at a word border, which is why aliases is listed beside
  // alias.
  return Conventions::HasWord(description, u"the same as", false) ||
         Conventions::HasWord(description, u"alias", false) ||
         Conventions::HasWord(description, u"aliases", false) ||
         Conventions::HasWord(description, u"short for", false) ||
         Conventions::HasWord(description, u"synonym", true);
}

// The Self result's problem, checked through the callable record the metadata reads.
std::optional<std::u16string> SelfProblem(const CallableShape& callable) {
  // Only results that begin with Self need this test, so the metadata record is not built for any
  // others.
  if (!callable.Result.starts_with(u"Self")) return std::nullopt;
  std::vector<Signature> signatures;
  if (callable.Parameters) signatures.push_back(*callable.Parameters);
  Syntax::CallableInfo info(
      callable.IsMethod ? Syntax::CallableKind::Method : Syntax::CallableKind::Command,
      std::u16string(callable.Name), std::u16string(callable.Description.value_or(u"")),
      std::move(signatures));
  // A command has no receiver, so any stands in for its type.
  info.ReceiverType = callable.IsMethod ? std::u16string(callable.Type) : u"any";
  info.Returns = std::u16string(callable.Result);
  return Syntax::SelfType::Problem(info);
}

}  // namespace

// The base class keeps the message as UTF-8 for what(), while the member keeps the original UTF-16
// text.
ConventionException::ConventionException(const std::u16string& problem)
    : std::logic_error(Syntax::Utf8::Encode(problem)), problem_(problem) {}

// Needs a lowercase ASCII letter first, then lowercase letters, digits and underscores. "retry_2"
// passes; "2nd", "_x" and the empty name do not. Doubled or trailing underscores are accepted.
bool Conventions::IsSnakeCase(std::u16string_view name) {
  if (name.empty() || name[0] < u'a' || name[0] > u'z') return false;
  return std::all_of(name.begin(), name.end(), [](char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
  });
}

// Needs an ASCII capital first and allows no underscore or hyphen. Because the first character
// decides, no name can be both PascalCase and snake_case, and Element relies on that.
bool Conventions::IsPascalCase(std::u16string_view name) {
  if (name.empty() || name[0] < u'A' || name[0] > u'Z') return false;
  return std::all_of(name.begin(), name.end(), [](char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
  });
}

// The bare word has is a question, as the lookup method of a keyed store, but the bare word is
// does not count here; it is allowed through kVerbQuestions instead.
bool Conventions::IsQuestionName(std::u16string_view name) {
  return name == u"has" || (name.size() >= 3 && name.starts_with(u"is_")) ||
         (name.size() >= 4 && name.starts_with(u"has_"));
}

// The length test demands something beyond two characters before a prefix is considered. Together
// uses this to let conversions such as to_text and questions such as is_empty stay methods even
// when they take no arguments.
bool Conventions::ConvertsOrAsks(std::u16string_view name) {
  return (name.size() > 2 && (name.starts_with(u"to_") || name.starts_with(u"as_"))) ||
         IsQuestionName(name);
}

// A suffix counts only with something in front of it: "valid_for" is a time name, "_for" alone is
// not.
bool Conventions::IsTimeName(std::u16string_view name) {
  if (In(name, kTimeNames)) return true;
  for (std::u16string_view suffix : kTimeSuffixes) {
    if (name.size() > suffix.size() && name.ends_with(suffix)) return true;
  }
  return false;
}

bool Conventions::IsSettingName(std::u16string_view name) {
  return SettingsSections::IsSettingName(name);
}

// Finds yes in any case as a word of its own. Letters, digits and quotes on either side rule a
// match out, so "yesterday" and a quoted 'yes' pass, while "Yes, if it is set" is caught.
bool Conventions::SaysYes(std::u16string_view text) {
  auto blocks = [](char16_t c) { return IsWordChar(c) || c == u'\'' || c == u'"'; };
  for (std::size_t i = 0; i + 3 <= text.size(); ++i) {
    if (!EqualsIgnoringCase(text.substr(i, 3), u"yes")) continue;
    if (i > 0 && blocks(text[i - 1])) continue;
    if (i + 3 < text.size() && blocks(text[i + 3])) continue;
    return true;
  }
  return false;
}

// Finds a lowercase "no" that begins an answer and is followed by if, when or for. "no if the list
// is empty" at the start of the text is caught; "there is no format" is not, because the words
// before it show that no belongs to the sentence.
bool Conventions::SaysNoIf(std::u16string_view text) {
  for (std::size_t i = 0; i + 3 <= text.size(); ++i) {
    if (text.substr(i, 3) != u"no ") continue;
    const bool placed =
        i == 0 || (i >= 2 && text[i - 1] == u' ' &&
                   (text[i - 2] == u'(' || text[i - 2] == u'.' || text[i - 2] == u':'));
    if (!placed) continue;
    for (std::u16string_view word : {u"if", u"when", u"for"}) {
      const std::size_t at = i + 3;
      if (text.substr(at, word.size()) != word) continue;
      const std::size_t after = at + word.size();
      // The following word must end here, so "no format" at the start of a text is not read as "no
      // for". A character beyond ASCII, such as a long dash, counts as an end in this test,
      // although IsWordChar would call it part of a word.
      if (after == text.size() || !IsWordChar(text[after]) || text[after] > 0x7F) return true;
    }
  }
  return false;
}

// Absent and empty descriptions break no rule; whether a description is needed is not decided
// here.
bool Conventions::SaysYesOrNo(std::optional<std::u16string_view> text) {
  return text && !text->empty() && (SaysYes(*text) || SaysNoIf(*text));
}

// Compares without regard to ASCII case and demands a word border before the match. The border
// after it is demanded too unless prefix is set. A match that fails a border test does not end the
// search, since a later one may pass.
bool Conventions::HasWord(std::u16string_view text, std::u16string_view word, bool prefix) {
  if (word.empty() || word.size() > text.size()) return false;
  for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
    if (!EqualsIgnoringCase(text.substr(i, word.size()), word)) continue;
    if (i > 0 && IsWordChar(text[i - 1])) continue;
    if (!prefix && i + word.size() < text.size() && IsWordChar(text[i + word.size()])) continue;
    return true;
  }
  return false;
}

// Reduces a description to a form in which small differences vanish: ASCII letters are lowered,
// runs of white space become one space, and spaces and full stops at the end are dropped. "Reads
// the File." and "reads the file" both give "reads the file". An absent description gives empty
// text, which callers treat as nothing to compare.
std::u16string Conventions::Meaning(std::optional<std::u16string_view> description) {
  std::u16string out;
  if (!description) return out;
  bool space = false;
  for (char16_t c : *description) {
    if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
      // A space is only noted here and written before the next visible character, so white space
      // at the start or end never reaches the result.
      space = !out.empty();
      continue;
    }
    if (space) out += u' ';
    space = false;
    out += Lower(c);
  }
  while (!out.empty() && (out.back() == u' ' || out.back() == u'.')) out.pop_back();
  return out;
}

// Matches inside longer names as well, so "background_colour" and "ColourPicker" are both found.
bool Conventions::HasColour(std::u16string_view text) {
  return ContainsIgnoringCase(text, u"colour");
}

std::u16string Conventions::Said(std::u16string_view package, std::u16string_view thing,
                                 std::u16string_view rule) {
  return PackageName(package) + u" registers " + std::u16string(thing) + u": " +
         std::u16string(rule);
}

// The key both names a callable in messages and identifies it in the tables: "list->sum" for a
// method, "@sum" for a command. Changing its form would break the lookups in ZeroArgumentMethods
// and DeliberatePairs.
std::u16string Conventions::Key(const CallableShape& callable) {
  if (callable.IsMethod)
    return std::u16string(callable.Type) + u"->" + std::u16string(callable.Name);
  return u"@" + std::u16string(callable.Name);
}

// Checks an element's own name first, then its description, then each argument, and stops at the
// first problem. The spelling must be one of the two allowed forms before the package rules decide
// which of them is right.
Conventions::Problem Conventions::Element(std::u16string_view package, const ElementInfo& element) {
  const std::u16string& name = element.Name;
  const std::u16string thing = u"element '" + name + u"'";
  auto said = [&](std::u16string_view rule) { return Said(package, thing, rule); };
  const bool snake = IsSnakeCase(name);
  const bool pascal = IsPascalCase(name);
  if (!snake && !pascal) {
    return said(u"element names are PascalCase (things) or snake_case (actions), with no hyphen (" +
                Snake(name) + u" or " + Pascal(name) + u").");
  }
  // Only packages under this prefix are tied to one form. Other packages may use PascalCase or
  // snake_case for their elements as they like.
  if (package.size() > 7 && package.starts_with(u"Wendril.")) {
    bool thing_package = false;
    for (std::u16string_view p : kThingPackages) thing_package = thing_package || p == package;
    const std::optional<std::u16string_view> container = ThingInside(package);
    bool is_thing = thing_package;
    if (container) {
      // A step needs at least one parent, and every parent must be the container or another
      // PascalCase element. With the parents Migration and CreateTable an element of Wendril.Data
      // is a step; one snake_case parent among them makes it an action again.
      bool step = element.Parents && !element.Parents->empty();
      if (element.Parents) {
        for (const std::u16string& parent : *element.Parents) {
          step = step && (parent == *container || IsPascalCase(parent));
        }
      }
      // The container in another spelling is still the container.
      is_thing = Pascal(name) == *container || step;
    }
    if (is_thing && !pascal) {
      return said(u"its elements describe things, so they are PascalCase (" + Pascal(name) + u").");
    }
    // The reverse case: a PascalCase name on something that is an action. The advice depends on
    // whether the package has a container, because only then is declaring a parent a way to keep
    // the PascalCase name.
    if (pascal && !is_thing) {
      if (container) {
        return said(u"only " + std::u16string(*container) +
                    u" and the steps inside it are PascalCase (declare a step with MustBeInside); "
                    u"its other elements are actions, in snake_case (" +
                    Snake(name) + u").");
      }
      std::u16string list;
      for (std::u16string_view p : kThingPackages) {
        list += (list.empty() ? u"" : u", ") + std::u16string(p);
      }
      return said(u"its elements are actions, so they are snake_case (" + Snake(name) +
                  u"). PascalCase is for the packages whose elements describe things: " + list +
                  u".");
    }
  }
  // Names that users are told to stop writing may not be registered again, or the advice and the
  // element would contradict each other.
  if (const Syntax::RetiredInfo* renamed = Syntax::Retired::RenamedElement(name)) {
    return said(u"that name was retired; it is now " + renamed->NewName.value_or(u"") +
                u" (Retired.RenamedElements). Don't bring the old name back.");
  }
  const auto& retired = Syntax::Retired::Elements();
  if (auto at = retired.find(name); at != retired.end()) {
    return said(u"that name is in Retired.Elements, which tells users what to write instead (" +
                at->second.Replacement + u"). Don't bring the old name back.");
  }
  if (HasColour(name)) return said(kColourRule);
  // The confirm element is exempt from this rule, so its description may speak of yes and no.
  if (name != u"confirm" && SaysYesOrNo(element.Description)) return said(kYesNoRule);
  // The set holds views of the argument names, which stay valid because the element outlives this
  // call.
  std::set<std::u16string_view> seen;
  for (const AttributeInfo& argument : element.Attributes) {
    if (Problem problem = Argument(package, element, argument)) return problem;
    if (!seen.insert(argument.Name).second) {
      return Said(package, u"argument '" + argument.Name + u"' on '" + name + u"'",
                  u"it is listed twice. An element has each argument once.");
    }
  }
  return std::nullopt;
}

// Checks one command or method: the name, then the shape of its result, then its description, then
// its parameters. The first problem ends the check, so correcting one can bring the next to light.
Conventions::Problem Conventions::Callable(std::u16string_view package,
                                           const CallableShape& callable) {
  const std::u16string name(callable.Name);
  const std::u16string key = Key(callable);
  const std::u16string thing = (callable.IsMethod ? u"method '" : u"command '") + key + u"'";
  auto said = [&](std::u16string_view rule) { return Said(package, thing, rule); };
  if (!IsSnakeCase(name)) {
    return said(u"command and method names are snake_case (" + Snake(name) + u").");
  }
  if (HasColour(name)) return said(kColourRule);
  if (callable.IsMethod) {
    const auto& methods = Syntax::RetiredMembers::Methods();
    // The table of retired methods uses a colon between type and name, not the arrow of Key.
    if (methods.count(std::u16string(callable.Type) + u":" + name)) {
      return said(
          u"that method is in RetiredMembers.Methods, which tells users what to write instead. "
          u"Don't bring the old name back.");
    }
  } else {
    const auto& commands = Syntax::Retired::Commands();
    // A retired entry whose advice itself contains "@name(" does not block the name, since the
    // command then lives on and only the way it is written has changed.
    if (auto at = commands.find(name);
        at != commands.end() &&
        at->second.Replacement.find(u"@" + name + u"(") == std::u16string::npos) {
      return said(
          u"that command is in Retired.Commands, which tells users what to write instead. Don't "
          u"bring the old name back.");
    }
  }
  const std::vector<ParameterInfo> parameters = ParametersOf(callable);
  if (callable.IsMethod) {
    if (name == u"length")
      return said(u"the number of items or characters is ->count(), not ->length().");
    // Matters only for methods; a command called count needs its parameter for the value to be
    // counted.
    if (name == u"count" && !parameters.empty()) {
      return said(u"->count() takes no arguments; counting what matches is ->count_of(match).");
    }
  }
  const bool gives_bool = callable.Result == u"bool";
  // A bool result needs a question name, a verb that asks about its argument, or an action that
  // reports success. A method contains(value) passes as a verb; without the parameter it would be
  // refused, because contains is not in kAsksWithoutArguments.
  if (gives_bool && !IsQuestionName(name)) {
    const bool asks =
        In(name, kVerbQuestions) && (!parameters.empty() || In(name, kAsksWithoutArguments));
    if (!asks && !In(name, kActionsThatReport)) {
      return said(u"it answers true or false, so its name starts with is_ or has_ (is_" + name +
                  u"), unless it is a verb that asks about its argument "
                  u"(Conventions.VerbQuestions) or an action that says whether it worked "
                  u"(Conventions.ActionsThatReport).");
    }
  }
  // The same rule from the other side. An empty result means that none was stated, so nothing can
  // be held against the name.
  if (!callable.Result.empty() && IsQuestionName(name) && !gives_bool) {
    return said(u"a name that starts with is_ or has_ answers true or false (returns bool).");
  }
  if (In(name, kKeyedWords)) {
    return said(u"things kept by key use get, set, has and remove, and clear empties them.");
  }
  // Compared by key and not by name, so only the logger's own method may be called flush.
  if (name == u"flush" && key != u"logger->flush") {
    return said(
        u"flush means \"write out what is being held back\" (the logger's). To remove everything, "
        u"the word is clear.");
  }
  if (callable.Description) {
    const std::u16string_view description = *callable.Description;
    if (SaysSecondName(description)) {
      return said(
          u"its description says it is another name for something. One name per thing: keep "
          u"one.");
    }
    if (SaysYesOrNo(description)) return said(kYesNoRule);
    // Only the word True and the space after it are tested, in that exact case. An empty
    // description passes.
    if (IsQuestionName(name) && gives_bool && !description.empty() &&
        !description.starts_with(u"True ")) {
      return said(u"describe an is_x or has_x as \"True when ...\" (or \"True for ...\").");
    }
  }
  // The wording comes from the metadata's own check of Self, so both places give the same
  // judgement.
  if (auto problem = SelfProblem(callable)) return said(*problem);
  const std::u16string kind = callable.IsMethod ? u"method" : u"command";
  for (const ParameterInfo& parameter : parameters) {
    const std::u16string shown =
        u"parameter '" + parameter.Name + u"' of " + kind + u" '" + key + u"'";
    auto said_of = [&](std::u16string_view rule) { return Said(package, shown, rule); };
    if (!IsSnakeCase(parameter.Name)) {
      return said_of(u"parameter names are snake_case (" + Snake(parameter.Name) + u").");
    }
    if (HasColour(parameter.Name)) return said_of(kColourRule);
    // The words a parameter accepts are checked along with its name, as the options of an
    // element's argument are.
    for (const std::u16string& word : parameter.Words) {
      if (HasColour(word)) return Said(package, u"value '" + word + u"' of " + shown, kColourRule);
    }
    // A command registered with names only has no types to hold to the rule.
    if (callable.Parameters && IsTimeName(parameter.Name) &&
        parameter.Type.value_or(u"") != u"duration") {
      return said_of(u"a length of time is a duration (30s, 5m, 1h30m). Declare it as " +
                     parameter.Name + u": duration.");
    }
    if (In(parameter.Name, kUnitNames)) {
      return said_of(
          u"the unit is part of the value (timeout: 500ms), not of the parameter's name.");
    }
    if (parameter.Description && !parameter.Description->empty() &&
        (SaysYes(*parameter.Description) || SaysNoIf(*parameter.Description))) {
      return said_of(kYesNoRule);
    }
  }
  return std::nullopt;
}

// Takes the name without its leading dot. The rules mirror those for callables where a field can
// break them, and how many is always left to the method count().
Conventions::Problem Conventions::Field(std::u16string_view package, const FieldShape& field) {
  const std::u16string name(field.Name);
  const std::u16string thing = u"field '" + std::u16string(field.Type) + u"." + name + u"'";
  auto said = [&](std::u16string_view rule) { return Said(package, thing, rule); };
  if (!IsSnakeCase(name)) return said(u"field names are snake_case (" + Snake(name) + u").");
  if (HasColour(name)) return said(kColourRule);
  if (name == u"count" || name == u"length") {
    return said(u"\"how many\" is the method ->count() on every type, never a field.");
  }
  const bool is_bool = field.ValueType == u"bool";
  // exists is the one bool field name allowed without an is_ or has_ prefix.
  if (is_bool && !IsQuestionName(name) && name != u"exists") {
    return said(u"it is true or false, so its name starts with is_ or has_ (is_" + name + u").");
  }
  if (!field.ValueType.empty() && IsQuestionName(name) && !is_bool) {
    return said(u"a name that starts with is_ or has_ is true or false (type bool).");
  }
  if (field.Description && SaysYesOrNo(*field.Description)) return said(kYesNoRule);
  if (is_bool && field.Description && !field.Description->empty() &&
      !field.Description->starts_with(u"True ")) {
    return said(
        u"describe a field that is true or false as \"True when ...\" (or \"True for ...\").");
  }
  return std::nullopt;
}

Conventions::Problem Conventions::Check(std::u16string_view package,
                                        const MethodDefinition& method) {
  std::optional<std::u16string_view> description;
  if (!method.Help.empty()) description = method.Help;
  // Fields are registered among the methods with a dot before the name, so ".size" on file is
  // checked as the field size of file. The name is made a view before substr so that the result
  // points into the definition and not into a temporary string.
  if (method.Name.starts_with(u'.')) {
    return Field(package, FieldShape{method.Type, std::u16string_view(method.Name).substr(1),
                                     method.Result, description});
  }
  // The shape borrows its texts and its signature from the definition and is used only during this
  // call. A method whose signature was not parsed passes null and is then treated as having no
  // parameters.
  CallableShape shape{true,    method.Type,   method.Name, method.Parsed.get(),
                      nullptr, method.Result, std::nullopt};
  shape.Description = description;
  return Callable(package, shape);
}

Conventions::Problem Conventions::Check(std::u16string_view package,
                                        const CommandDefinition& command) {
  // A command registered with a parameter text is checked by its first signature.
  const Syntax::Signature* signature = command.Signatures ? &command.Signatures->front() : nullptr;
  // Exactly one of the two parameter sources is passed: the signature when there is one, otherwise
  // the bare names.
  CallableShape shape{false,
                      u"",
                      command.Name,
                      signature,
                      signature ? nullptr : &command.Parameters,
                      command.Result,
                      std::nullopt};
  if (!command.Help.empty()) shape.Description = command.Help;
  return Callable(package, shape);
}

// A general check for names that have no type or result to judge. An absent name is accepted, so
// callers can pass optional names straight through.
Conventions::Problem Conventions::Name(std::u16string_view package, std::u16string_view what,
                                       std::optional<std::u16string_view> name) {
  if (!name) return std::nullopt;
  const std::u16string thing = std::u16string(what) + u" '" + std::u16string(*name) + u"'";
  if (HasColour(*name)) return Said(package, thing, kColourRule);
  if (!IsSnakeCase(*name)) {
    return Said(package, thing, u"names are snake_case (" + Snake(*name) + u").");
  }
  return std::nullopt;
}

Conventions::Problem Conventions::ErrorTypeName(std::u16string_view name) {
  const std::u16string thing = u"error type '" + std::u16string(name) + u"'";
  if (!IsPascalCase(name)) {
    return Said(u"Wendril.Core", thing, u"error types are PascalCase (" + Pascal(name) + u").");
  }
  // Error itself has to be let through before the suffix test, which it would otherwise fail.
  if (name == u"Error") return std::nullopt;
  // The message proposes the name without the five letters of the suffix: NotFoundError becomes
  // NotFound.
  if (name.ends_with(u"Error")) {
    return Said(u"Wendril.Core", thing,
                u"no error type but Error itself ends in Error (" +
                    std::u16string(name.substr(0, name.size() - 5)) + u").");
  }
  return std::nullopt;
}

// The rule and its text live with the settings table, which is checked as it is built.
Conventions::Problem Conventions::SettingName(std::u16string_view section,
                                              std::u16string_view key) {
  return SettingsSections::NameProblem(section, key);
}

// Returns the same vector it was given, so a list can be checked in the expression that uses it.
// The reference is only good while the caller's vector lives. The first bad key throws, and later
// keys are then not looked at.
const std::vector<std::u16string>& Conventions::Settings(std::u16string_view section,
                                                         const std::vector<std::u16string>& keys) {
  for (const std::u16string& key : keys) {
    if (Problem problem = SettingName(section, key)) throw ConventionException(*problem);
  }
  return keys;
}

std::vector<std::u16string> Conventions::Together(const std::vector<WendrilPackage*>& packages) {
  // Every pass below adds to this one list in registration order, so the same packages give the
  // same messages in the same order.
  std::vector<std::u16string> problems;
  // The descriptions are read below.
  for (const WendrilPackage* package : packages) package->EnsureTexts();
  // Fields first, over all packages.
  std::unordered_map<std::u16string, const WendrilPackage*> fields;
  // The types that have at least one field. Fields are gathered over all packages before any
  // method is looked at, because a method may clash with a field that a later package adds to the
  // same type.
  std::set<std::u16string> fielded;
  for (const WendrilPackage* package : packages) {
    for (const auto& method : package->Methods()) {
      if (!method->Name.starts_with(u'.')) continue;
      // The stored name already begins with a dot, so this gives "file.size". The method pass
      // builds its field key in the same form.
      const std::u16string key = method->Type + method->Name;
      auto [at, fresh] = fields.emplace(key, package);
      if (!fresh) {
        // The first registration stays in the map and each later one is reported against it. The
        // other package is named only when it is a different one.
        std::u16string rule = u"that field is already registered";
        if (at->second != package) rule += u" by " + at->second->Name;
        problems.push_back(
            Said(package->Name, u"field '" + key + u"'", rule + u". A type has each field once."));
      }
      fielded.insert(method->Type);
    }
  }
  // Methods and commands, package by package.
  std::unordered_map<std::u16string, const WendrilPackage*> methods;
  std::unordered_map<std::u16string, const MethodDefinition*> method_defs;
  // Types in the order they first appear, kept beside the map so that the keyed-store messages
  // follow registration and not the alphabet.
  std::vector<std::u16string> types_in_order;
  std::map<std::u16string, std::set<std::u16string>> names_of;
  // These two remember which package to blame when a keyed store is incomplete or uses delete.
  std::map<std::u16string, const WendrilPackage*> set_package;
  std::map<std::u16string, const WendrilPackage*> delete_package;
  std::vector<std::pair<const CommandDefinition*, const WendrilPackage*>> commands;
  std::set<std::u16string> command_names;
  // Scope (a receiver type, or "@" for commands), a line feed and the meaning of a description,
  // to the key of the first callable described so.
  std::unordered_map<std::u16string, std::u16string> described;
  // Reports a callable whose description means the same as an earlier one in the same scope. The
  // first holder keeps the entry, so a third one is also reported against the first. Methods of
  // different types may share a description.
  auto same_meaning = [&](std::u16string_view scope, const std::u16string& key,
                          const std::u16string& description, const WendrilPackage* package,
                          const std::u16string& thing) {
    if (description.empty()) return;
    const std::u16string meaning = Meaning(description);
    if (meaning.empty()) return;
    // Meaning turns line feeds into spaces, so the line feed here can only be the border between
    // scope and meaning.
    auto [at, fresh] = described.emplace(std::u16string(scope) + u"\n" + meaning, key);
    if (fresh) return;
    problems.push_back(Said(package->Name, thing,
                            u"it has the description of " + at->second + u" (\"" + description +
                                u"\"). Two names with one description are two spellings of one "
                                u"thing: keep one, or say how they differ."));
  };
  for (const WendrilPackage* package : packages) {
    for (const auto& method : package->Methods()) {
      if (method->Name.starts_with(u'.')) continue;
      const std::u16string key = method->Type + u"->" + method->Name;
      const std::u16string thing = u"method '" + key + u"'";
      auto [at, fresh] = methods.emplace(key, package);
      if (!fresh) {
        std::u16string rule = u"that method is already registered";
        if (at->second != package) rule += u" by " + at->second->Name;
        problems.push_back(
            Said(package->Name, thing, rule + u". A type has each method once, from one package."));
        // A repeated method is left out of the remaining checks, which would otherwise report the
        // same mistake again as a shared description.
        continue;
      }
      method_defs.emplace(key, method.get());
      if (!names_of.count(method->Type)) types_in_order.push_back(method->Type);
      names_of[method->Type].insert(method->Name);
      if (method->Name == u"set") set_package[method->Type] = package;
      if (method->Name == u"delete") delete_package[method->Type] = package;
      const std::u16string field_key = method->Type + u"." + method->Name;
      // A method with no parsed signature is not taken to be without arguments, so it cannot be
      // told to become a field. The rule also spares conversions, questions, the types in
      // kOwnFactTypes and the methods listed with the work they do.
      const bool no_arguments = method->Parsed && method->Parsed->Parameters.empty();
      if (fields.count(field_key)) {
        problems.push_back(Said(package->Name, thing,
                                u"'" + field_key +
                                    u"' is a field. A name is a field or a method of a type, "
                                    u"never both."));
      } else if (no_arguments && fielded.count(method->Type) && !In(method->Type, kOwnFactTypes) &&
                 !ConvertsOrAsks(method->Name) && !ZeroArgumentMethods().count(key) &&
                 !(In(method->Type, kDocumentLike) &&
                   ZeroArgumentMethods().count(u"document->" + method->Name))) {
        problems.push_back(Said(
            package->Name, thing,
            u"it takes no arguments on a type that has fields, so it is a plain fact: make it a "
            u"field (p.Field), or add it to Conventions.ZeroArgumentMethods with the work it "
            u"does."));
      }
      same_meaning(method->Type, key, method->Help, package, thing);
    }
    for (const auto& command : package->Commands()) {
      // Only the first command of a name enters the list, so later passes see each name once.
      if (command_names.insert(command->Name).second) commands.emplace_back(command.get(), package);
      same_meaning(u"@", u"@" + command->Name, command->Help, package,
                   u"command '@" + command->Name + u"'");
    }
  }
  // Keyed stores.
  for (const std::u16string& type : types_in_order) {
    const std::set<std::u16string>& names = names_of[type];
    // Having both get and set is what marks a type as a keyed store. The names come from all
    // packages together, so get in one and set in another still count.
    if (!names.count(u"get") || !names.count(u"set")) continue;
    // A store with only get, set and delete gives three problems: delete is the wrong word, has is
    // missing and remove is missing. The package looked up here was recorded when delete was added
    // to the names, so the entry exists.
    if (names.count(u"delete")) {
      problems.push_back(
          Said(delete_package[type]->Name, u"method '" + type + u"->delete'",
               type + u" has get and set, so it removes a key with remove, not delete."));
    }
    const std::u16string both = u"methods '" + type + u"->get' and '" + type + u"->set'";
    if (!names.count(u"has")) {
      problems.push_back(
          Said(set_package[type]->Name, both, type + u" has get and set, so it needs has."));
    }
    if (!names.count(u"remove")) {
      problems.push_back(
          Said(set_package[type]->Name, both, type + u" has get and set, so it needs remove."));
    }
  }
  // Statements against commands.
  for (const WendrilPackage* package : packages) {
    for (const auto& element : package->Elements()) {
      const std::u16string& name = element->Info.Name;
      if (!command_names.count(name) || In(name, kStatementAndCommand)) continue;
      // The owner is found in the list that was filled along with command_names, so a name that
      // reached this point has an entry there.
      const WendrilPackage* owner = nullptr;
      for (const auto& [command, from] : commands) {
        if (command->Name == name) owner = from;
      }
      std::u16string rule = u"@" + name + u"() is a command";
      if (owner && owner != package) rule += u" by " + owner->Name;
      problems.push_back(Said(package->Name, u"element '" + name + u"'",
                              rule +
                                  u". An action has one form: a command when it takes values and "
                                  u"gives a value back, a statement only when it needs a block or "
                                  u"prompt text."));
    }
  }
  // Commands that only repeat a method.
  for (const auto& [command, package] : commands) {
    const Syntax::Signature* signature =
        command->Signatures ? &command->Signatures->front() : nullptr;
    // Made only to read the parameters through ParametersOf, which is why the result and
    // description stay empty.
    const CallableShape shape{
        false, u"",         command->Name, signature, signature ? nullptr : &command->Parameters,
        u"",   std::nullopt};
    const std::vector<ParameterInfo> parameters = ParametersOf(shape);
    if (parameters.empty()) continue;
    const ParameterInfo& first = parameters.front();
    // The type whose method the command might repeat, worked out from the first parameter, since
    // that is where the receiver's value would go. A declared type is used when there is one, and
    // otherwise a few customary names stand for a type. If neither helps, the command is skipped.
    std::optional<std::u16string> type;
    if (first.Rest) {
      // A rest parameter collects many values, so @sum(values...) is compared with the methods of
      // list. A rest parameter of another name gives no type.
      if (first.Name == u"values") type = u"list";
    } else if (first.Type) {
      // Scripts have their number methods on number, so int is looked up there.
      type = *first.Type == u"int" ? std::u16string(u"number") : *first.Type;
    } else if (In(first.Name, {u"a", u"n", u"x", u"number"})) {
      type = u"number";
    } else if (first.Name == u"map" || first.Name == u"date" || first.Name == u"list" ||
               first.Name == u"color") {
      type = first.Name;
    } else if (first.Name == u"text") {
      type = u"string";
    } else if (first.Name == u"value") {
      type = u"any";
    }
    if (!type) continue;
    std::vector<std::u16string> over{*type};
    // Methods on any can be called on the value too, so they are candidates as well.
    if (*type != u"any") over.emplace_back(u"any");
    for (const std::u16string& receiver : over) {
      // For @upper with a text parameter this tries string->upper and string->to_upper, then the
      // same two on any.
      std::vector<std::u16string> candidates{receiver + u"->" + command->Name,
                                             receiver + u"->to_" + command->Name};
      // Covers the opposite spelling: @to_json(value) is also compared with any->json. The length
      // test keeps the bare prefix from leaving an empty method name.
      if (command->Name.size() > 3 && command->Name.starts_with(u"to_")) {
        candidates.push_back(receiver + u"->" + command->Name.substr(3));
      }
      // The method that has the command's description.
      if (const std::u16string meaning = Meaning(command->Help); !meaning.empty()) {
        // Finds a repeat that goes by an unrelated name but has the same description. The entry
        // must belong to a registered method and must not be a candidate already, or the same pair
        // would be reported twice.
        if (auto at = described.find(receiver + u"\n" + meaning);
            at != described.end() && method_defs.count(at->second) &&
            std::find(candidates.begin(), candidates.end(), at->second) == candidates.end()) {
          candidates.push_back(at->second);
        }
      }
      for (const std::u16string& candidate : candidates) {
        auto found = method_defs.find(candidate);
        if (found == method_defs.end()) continue;
        const std::u16string pair = u"@" + command->Name + u" = " + candidate;
        const std::u16string thing = u"command '@" + command->Name + u"'";
        if (!DeliberatePairs().count(pair)) {
          problems.push_back(Said(package->Name, thing,
                                  u"it only repeats the method " + candidate +
                                      u". Methods are the primary form: write $value->" +
                                      found->second->Name + u"() and drop the command, or add \"" +
                                      pair + u"\" to Conventions.DeliberatePairs with a reason."));
          continue;
        }
        // Parameter names are compared only when command and method share a name; a to_ form or a
        // match by description is left alone.
        if (found->second->Name != command->Name) continue;
        std::vector<ParameterInfo> method_parameters;
        if (found->second->Parsed) method_parameters = found->second->Parsed->Parameters;
        bool lines_up = true;
        // The command's first parameter is the value the method is called on, so it is left out of
        // the count. Parameters are known not to be empty here, so the subtraction cannot wrap
        // around. For @clamp(value, min, max) and number->clamp(min, max), shared is 2 and min is
        // compared with min, then max with max.
        const std::size_t shared = std::min(parameters.size() - 1, method_parameters.size());
        for (std::size_t i = 0; i < shared; ++i) {
          lines_up = lines_up && parameters[i + 1].Name == method_parameters[i].Name;
        }
        // What one side has beyond the shared part must be optional or a rest parameter, here for
        // the command and in the next loop for the method. A call that gives only the shared
        // arguments then works in both forms.
        for (std::size_t i = shared + 1; i < parameters.size(); ++i) {
          lines_up = lines_up && (parameters[i].Optional || parameters[i].Rest);
        }
        for (std::size_t i = shared; i < method_parameters.size(); ++i) {
          lines_up = lines_up && (method_parameters[i].Optional || method_parameters[i].Rest);
        }
        if (!lines_up) {
          problems.push_back(Said(package->Name, thing,
                                  u"a command and the method of the same name (" + candidate +
                                      u") take the same parameter names after the value."));
        }
      }
    }
  }
  return problems;
}

// No problems means no exception, and a single one is thrown as it stands. With more, the first
// leads and at most five others follow in brackets: for 8 problems the message says 7 more and
// prints the second to the sixth, so the count can be higher than the number shown.
void Conventions::Enforce(const std::vector<std::u16string>& problems) {
  if (problems.empty()) return;
  if (problems.size() == 1) throw ConventionException(problems.front());
  std::u16string message = problems.front() + u" (and " +
                           Syntax::Utf8::Decode(std::to_string(problems.size() - 1)) + u" more: ";
  for (std::size_t i = 1; i < problems.size() && i <= 5; ++i) {
    message += (i > 1 ? u" " : u"") + problems[i];
  }
  throw ConventionException(message + u")");
}

}  // namespace Wendril::Core
