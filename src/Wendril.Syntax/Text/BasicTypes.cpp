/*
 * Builds one table of basic type rows on first use and answers each lookup and name list from it.
 * Get hands out pointers into that table and its cache stores the same pointers, so the table must
 * not be changed or rebuilt once made. Names filters the rows by one flag and copies their names
 * in table order, and DeclarableNames keeps one such list for good. The cache is the only state
 * that changes after set-up, and a mutex guards it.
 */
#include "Wendril.Syntax/Text/BasicTypes.h"

#include <mutex>
#include <unordered_map>

#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Syntax {

namespace {

// Shared by the description and the methods text of the map row, so both show the same example.
constexpr std::u16string_view kMapExample = u"`{ name: 'Ada', age: 36 }`";

// Rows are filled by position, so the five trailing flags must follow the order of the struct's
// members: swapping two of them still compiles but moves the name into other lists. For set they
// read false, true, false, true, false: matched in exact case only, a TypeName and a TypeWord, but
// neither Suggested nor Bindable.
std::vector<BasicTypeInfo> BuildTable() {
  using O = std::optional<std::u16string_view>;
  const O none;
  // The rows hold views, not text, so these joined strings are static: as plain locals they would
  // die on return and leave the map row pointing at freed memory.
  static const std::u16string map_description =
      u"Names and values: " + std::u16string(kMapExample) + u".";
  static const std::u16string map_methods = u"Maps such as " + std::u16string(kMapExample) + u".";
  // Name, Description, MethodsDescription, Receiver, SchemaType, SchemaFormat,
  // AnyCase, TypeName, Suggested, TypeWord, Bindable.
  return {
      {u"string", u"Text. Quoted with ' (as written) or \" (with `$name` and `{ }` filled in).",
       O(u"Text. A string that holds a number can use number methods too."), O(u"string"),
       O(u"string"), none, true, true, true, true, true},
      {u"int", u"A whole number: `42`, `-7`. A number with a fraction isn't an int.", none,
       O(u"number"), O(u"integer"), none, true, true, true, true, true},
      {u"float", u"A number that may have a fraction: `0.5`, `3.14`.", none, O(u"number"),
       O(u"number"), none, true, true, true, true, false},
      {u"number", u"Any number, whole or not.", O(u"Whole and decimal numbers."), O(u"number"),
       O(u"number"), none, true, true, true, true, true},
      {u"bool", u"`true` or `false`.", O(u"true and false."), O(u"bool"), O(u"boolean"), none, true,
       true, true, true, true},
      {u"list", u"A list of values: `[1, 2, 3]`. `T[]` is a list of T, such as `string[]`.",
       O(u"Lists such as `[1, 2, 3]`. Methods that change a list return a new one."), O(u"list"),
       O(u"array"), none, true, true, true, true, false},
      {u"set",
       u"Items that each appear once, kept in the order they were first added: `['tea', "
       u"'milk'] as set`. `set(of: T)` is a set of T, such as `set(of: string)`.",
       O(u"Sets such as `['tea', 'milk'] as set`: each item once, with `in`, `+` and `-` that "
         u"stay fast however big the set gets. Methods that change a set return a new one."),
       O(u"set"), O(u"array"), none, false, true, false, true, false},
      {u"map", map_description, O(map_methods), O(u"map"), O(u"object"), none, true, true, true,
       true, false},
      {u"fn", u"A function: a lambda `fn(x) => $x * 2`, or a declared function passed as `@name`.",
       O(u"Functions: lambdas `fn(x) => $x * 2` and `<fn>` functions."), O(u"fn"), none, none, true,
       true, true, false, false},
      {u"date", u"A date and time: `@now()`, `@today()`, `'2026-11-19'->to_date()`.",
       O(u"Dates and times, from `@now()`, `'2026-11-19'->to_date()` or `->to_date()`."),
       O(u"date"), O(u"string"), O(u"date-time"), true, true, true, true, false},
      {u"markdown",
       u"A Markdown document, from a text block tagged `markdown`. See "
       u"[Documents](/guide/documents).",
       none, none, none, none, false, true, false, false, false},
      {u"latex",
       u"A LaTeX document, from a text block tagged `latex`. See [Documents](/guide/documents).",
       none, none, none, none, false, true, false, false, false},
      {u"formatted_file",
       u"Source code from a text block tagged with a file type such as `ps1`, with `.extension` "
       u"and `.text`.",
       none, none, none, none, false, true, false, false, false},
      {u"document",
       u"A document built with Wendril.Document, ready to save as PDF, Word, HTML or Markdown.",
       none, none, none, none, false, true, false, false, false},
      {u"any", u"Any value. The type a field or parameter has when none is given.",
       O(u"Methods every value has."), none, none, none, true, true, true, false, false},
      {u"null", u"No value.", none, none, none, none, true, false, false, true, false},
      {u"error", u"A caught error, with `.message` and `.type`.", none, none, none, none, true,
       false, false, true, false},
  };
}

// Pure answers are memoised up to this many names (the shared bound for memo caches).
constexpr size_t kCacheLimit = 4096;

struct GetCache {
  std::mutex lock;
  std::unordered_map<std::u16string, const BasicTypeInfo*> answers;
};

}  // namespace

// A missing name matches no row. "INT" matches the int row, whose AnyCase is set, but "Set"
// doesn't match the set row.
bool BasicTypeInfo::Is(std::optional<std::u16string_view> name) const {
  if (!name) return false;
  return AnyCase ? TextCase::EqualsIgnoringCase(Name, *name) : Name == *name;
}

const std::vector<BasicTypeInfo>& BasicTypes::All() {
  static const std::vector<BasicTypeInfo> table = BuildTable();
  return table;
}

const BasicTypeInfo* BasicTypes::Get(std::optional<std::u16string_view> name) {
  if (!name) return nullptr;
  // The exact lower-case names are the common case and need no cache.
  for (const BasicTypeInfo& row : All())
    if (row.Name == *name) return &row;
  // Reached only by names that aren't exactly a row's name, so what is stored is either another
  // casing or a miss. The key is the spelling as given: "Int" and "INT" take an entry each.
  static GetCache cache;
  std::u16string key(*name);
  {
    std::lock_guard<std::mutex> guard(cache.lock);
    auto found = cache.answers.find(key);
    // A stored null is a known miss, which is why the test is on the iterator and not on the
    // pointer.
    if (found != cache.answers.end()) return found->second;
  }
  // The scan runs outside the lock because the table is read-only by now. Two threads may work out
  // the same name at once; both reach the same row, and the later emplace leaves the first entry
  // as it is.
  const BasicTypeInfo* answer = nullptr;
  for (const BasicTypeInfo& row : All()) {
    if (row.Is(*name)) {
      answer = &row;
      break;
    }
  }
  std::lock_guard<std::mutex> guard(cache.lock);
  // The whole map is dropped, not single entries. Callers hold pointers into the table, not into
  // the map, so clearing costs only a repeated scan.
  if (cache.answers.size() > kCacheLimit) cache.answers.clear();
  cache.answers.emplace(std::move(key), answer);
  return answer;
}

std::vector<std::u16string> BasicTypes::Names(Filter filter) {
  std::vector<std::u16string> names;
  for (const BasicTypeInfo& row : All()) {
    bool pass = false;
    switch (filter) {
      case Filter::All:
        pass = true;
        break;
      case Filter::TypeName:
        pass = row.TypeName;
        break;
      case Filter::Suggested:
        pass = row.Suggested;
        break;
      case Filter::TypeWord:
        pass = row.TypeWord;
        break;
      case Filter::Bindable:
        pass = row.Bindable;
        break;
    }
    if (pass) names.emplace_back(row.Name);
  }
  return names;
}

const std::vector<std::u16string>& BasicTypes::DeclarableNames() {
  // Built once, on the first call, so the returned reference stays good for later ones. Names
  // returns a fresh vector, so its strings can be moved out.
  static const std::vector<std::u16string> names = [] {
    std::vector<std::u16string> out;
    for (std::u16string& name : Names(Filter::TypeName))
      if (name != u"any") out.push_back(std::move(name));
    return out;
  }();
  return names;
}

}  // namespace Wendril::Syntax
