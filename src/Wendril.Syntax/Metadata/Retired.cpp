/*
 * Turns fixed tables of old names into lookups that say what to write instead. The row functions
 * hold the data in order: Table copies their rows into maps for exact lookup, and NamesOf reads
 * element and command rows again to keep the order that an unordered map loses. Renames have
 * tables of their own, whose text completes a sentence after the subject and whose entries have
 * Renamed set. RenamedAttribute is the one lookup that also asks which attributes the element has
 * now. The data is built on first use and kept in function-local statics, so no call order is
 * needed.
 */
#include "Wendril.Syntax/Metadata/Retired.h"

#include <stdexcept>

#include "Wendril.Syntax/Metadata/ElementInfo.h"

namespace Wendril::Syntax {

namespace {

using Row = Retired::Row;
using O = std::optional<std::u16string_view>;

// Row order shows outside, because ElementNames lists the names in this order. The views point at
// string literals, which live for the whole run, so nothing has to own the text. A name may occur
// once, or Table throws when Elements is called. The third field names a replacement where the row
// gives one; O() leaves it empty, even in rows such as assert whose advice mentions an element, so
// code that needs a name can't count on finding one.
const std::vector<Row>& ElementRows() {
  // The advice has to be a full sentence, because Message puts its own sentence in front. With the
  // subject def, the first row gives "def was removed in Wendril 2. Use ...".
  static const std::vector<Row> rows = {
      {u"def", u"Use <let name=\"...\" value=\"...\" /> instead.", O(u"let")},
      {u"update", u"Use <set name=\"...\" value=\"...\" /> to change a variable.", O(u"set")},
      {u"updateContent", u"Use <set name=\"...\" value=\"...\" /> to change a variable.",
       O(u"set")},
      {u"temp", u"Use <let> inside the block that needs it; Wendril 2 variables are scoped.",
       O(u"let")},
      {u"defm", u"Use <let> with a map literal: <let name=\"m\" value=\"{ a: 1 }\" />.", O(u"let")},
      {u"array", u"Use a list literal: <let name=\"items\" value=\"[1, 2, 3]\" />.", O()},
      {u"aecho", u"Use <echo> with the list: <echo>{$items->join(', ')}</echo>.", O()},
      {u"ainsert", u"Use list methods: $items->push(value) returns the longer list.", O()},
      {u"aremove", u"Use list methods: $items->filter(fn(x) => ...) returns the shorter list.",
       O()},
      {u"minsert", u"Use ->set(key, value) on the map.", O()},
      {u"afor", u"Use <for each=\"item\" in=\"$items\">.", O(u"for")},
      {u"forxy", u"Use two <for> loops, one inside the other.", O(u"for")},
      {u"dowhile", u"Use <while test=\"...\">.", O(u"while")},
      {u"forever", u"Use <while test=\"true\"> and leave it with <break />.", O(u"while")},
      {u"func", u"Use <match value=\"...\"> with <case is=\"...\">.", O(u"match")},
      {u"math", u"Write the arithmetic as an expression: {$a * 2 + 1}.", O()},
      {u"method", u"Declare a function with <fn name=\"...\">.", O(u"fn")},
      {u"run", u"Call a function with @name(...), or run a program with @exec(...).", O()},
      {u"thread", u"Use <spawn> to run code on a thread of its own.", O(u"spawn")},
      {u"onexception", u"Use <try> with <catch as=\"err\">.", O()},
      {u"load", u"Use <import path=\"...\" /> for scripts and packages.", O(u"import")},
      {u"ref",
       u"Loading plug-in assemblies isn't part of Wendril 2; import a package with <import "
       u"package=\"...\" />.",
       O()},
      {u"group", u"Write the statements one after another; blocks need no group.", O()},
      {u"x", u"Not part of Wendril 2.", O()},
      {u"auto", u"Not part of Wendril 2.", O()},
      {u"languages", u"Not part of Wendril 2.", O()},
      {u"watcher", u"Watching files isn't part of Wendril 2.", O()},
      {u"watch", u"Watching files isn't part of Wendril 2.", O()},
      {u"rule", u"Declare the rules on a type: type Slug with [string] { pattern: ... }.", O()},
      {u"loadHtml", u"Read the file with @read_text(path) (Wendril.IO).", O()},
      {u"ginput", u"Use <input into=\"name\" />.", O(u"input")},
      {u"end", u"Use <exit /> (or <exit code=\"1\" />).", O(u"exit")},
      {u"anykey", u"Use <pause />.", O(u"pause")},
      {u"new_dir", u"Use @create_folder(path) from Wendril.IO.", O()},
      {u"file_info", u"Use @file(path) from Wendril.IO and read its fields.", O()},
      {u"registry", u"Reading the registry isn't part of Wendril 2.", O()},
      {u"write",
       u"Use @write_text(path, text), @append_text(path, text) or @write_json(path, value) from "
       u"Wendril.IO.",
       O()},
      {u"move", u"Use @move(from, to) from Wendril.IO.", O()},
      {u"copy", u"Use @copy(from, to) from Wendril.IO.", O()},
      {u"delete", u"Use @delete(path) from Wendril.IO.", O()},
      {u"mkdir", u"Use @create_folder(path) from Wendril.IO.", O()},
      {u"assert", u"Use <expect value=\"...\" /> inside a <test>.", O()},
      {u"stylesheet", u"Put the styles in a <style> block of the page.", O()},
      {u"dispatch", u"Use @dispatch(job) from Wendril.Queue.", O()},
      {u"download", u"Use @download(url, path) from Wendril.Net.", O()},
      {u"redirect",
       u"In a page, use <respond redirect=\"/thanks\" />. In a controller, return "
       u"@redirect('/thanks') (Wendril.Http).",
       O()},
  };
  return rows;
}

// The key is the attribute name alone, so method gets the same advice whichever element it was
// written on. A change that depends on the element belongs in RenamedAttributes instead. No name
// list is made from these rows, so their order has no effect.
const std::vector<Row>& AttributeRows() {
  static const std::vector<Row> rows = {
      {u"version", u"There is only one Wendril now; the version attribute isn't needed.", O()},
      {u"strict",
       u"Strict types are turned on with <strict /> as the script's first element (strict as "
       u"the first line of a .wendril file), or \"strict\": true in wendril.json.",
       O()},
      {u"dynamic_defs", u"Strict checking is always on in Wendril 2; declare variables with <let>.",
       O()},
      {u"checkfor", u"Write the condition with not: test=\"not $x\".", O()},
      {u"condition", u"Use test=\"...\" with a Wendril 2 expression.", O(u"test")},
      {u"method", u"Use fn=\"...\" with a <fn> function.", O(u"fn")},
      {u"_insertion",
       u"Closures on arrays were removed in Wendril 2. Use list methods with fn() lambdas, such "
       u"as $list->map(fn(x) => ...).",
       O()},
      {u"_removal",
       u"Closures on arrays were removed in Wendril 2. Use list methods with fn() lambdas, such "
       u"as $list->map(fn(x) => ...).",
       O()},
      {u"ms", u"Give the length of time with its unit: duration=\"500ms\".", O()},
      {u"seconds", u"Give the length of time with its unit: duration=\"2s\".", O()},
      {u"data", u"A table's rows are given as rows.", O(u"rows")},
      {u"headers", u"Give the headings with the columns: columns=\"{ Name: 'name', Age: 'age' }\".",
       O()},
  };
  return rows;
}

// A name may stand here and in the element table too, as math, array and registry do, because the
// tables become separate maps; it has to be unique within its own table. NewName holds the bare
// name without the @ or the arguments: getfiles advises @files(folder, pattern?) and stores files.
// Row order is the order of CommandNames.
const std::vector<Row>& CommandRows() {
  static const std::vector<Row> rows = {
      {u"math", u"Write the arithmetic as an expression: $a * 2 + 1.", O()},
      {u"math_previous", u"Keep the result in a variable: let total = $total + 1.", O()},
      {u"more_less",
       u"Use the comparison operators: $a < $b, <=, >, >= (in an XML attribute: lt, le, gt, ge).",
       O()},
      {u"equals", u"Use == (loose) or === (strict).", O()},
      {u"iftrue", u"Use the conditional expression: $ok ? 'yes' : 'no'.", O()},
      {u"if", u"Use the conditional expression: $ok ? 'yes' : 'no'.", O()},
      {u"ifnull", u"Use ??: $value ?? 'fallback'.", O()},
      {u"null", u"Write null.", O()},
      {u"and", u"Use the and operator: $a and $b.", O()},
      {u"any", u"Use ->any(fn(x) => ...) on the list.", O()},
      {u"not", u"Use the not operator: not $done.", O()},
      {u"acount", u"Use ->count() on the list.", O()},
      {u"array", u"Write a list literal: [1, 2, 3].", O()},
      {u"atindex", u"Index the list: $items[0].", O()},
      {u"values", u"Use ->values() on the map.", O()},
      {u"tie", u"Write a map literal: { name: 'Ada', age: 36 }.", O()},
      {u"constant", u"Declare it with const: const limit = 10.", O()},
      {u"defstate", u"Declare a variable with let.", O()},
      {u"parse", u"Use ->convert(from: json) or ->to_number() on the text.", O()},
      {u"pretty_print", u"Use ->convert(to: json, indented).", O()},
      {u"types", u"Use ->type() on the value.", O()},
      {u"this", u"Inside a type's fn methods, read fields as .name.", O()},
      {u"parent", u"Pass what the function needs as an argument.", O()},
      {u"getfiles", u"Use @files(folder, pattern?) (Wendril.IO).", O(u"files")},
      {u"find_file", u"Use @files(folder, pattern) and take the first.", O()},
      {u"dir_exists", u"Use @is_folder(path) (Wendril.IO).", O(u"is_folder")},
      {u"extension_of", u"Use @file(path).extension (Wendril.IO).", O()},
      {u"path", u"Use @file(path) (Wendril.IO).", O(u"file")},
      {u"directory", u"Use @known_folder(name) (Wendril.IO).", O(u"known_folder")},
      {u"w", u"Use $os, $script and $env: $os.name, $script.path, $env.HOME.", O()},
      {u"args", u"Read the script's arguments from $args.", O()},
      {u"length", u"Use ->count().", O()},
      {u"contains", u"Use ->contains(part) on the text or the list.", O()},
      {u"split", u"Use ->split(separator) on the text.", O()},
      {u"time", u"Use @now() and format it with ->format('HH:mm').", O()},
      {u"datetime", u"Use @now().", O(u"now")},
      {u"to_date", u"Use ->to_date() on the text.", O()},
      {u"char", u"Use @char_of(code).", O(u"char_of")},
      {u"average", u"Use ->average() on the list.", O()},
      {u"from_base64", u"Use ->convert(from: base64) on the text.", O()},
      {u"to_base64", u"Use ->convert(to: base64) on the text.", O()},
      {u"to_md5", u"Use ->hash(md5) on the text.", O()},
      {u"xpath", u"Read the document with ->convert(from: xml) and walk its fields.", O()},
      {u"registry", u"Reading the registry isn't part of Wendril 2.", O()},
      {u"to_upper", u"Use ->upper() on the text.", O()},
      {u"to_lower", u"Use ->lower() on the text.", O()},
      {u"string", u"Use ->to_string(), or write the value in a template: \"{$value}\".", O()},
      {u"number", u"Use ->to_number() on the text.", O()},
      {u"json",
       u"Use ->convert(from: json): $text->convert(from: json), or ->convert(from: json, as: "
       u"Repo).",
       O()},
      {u"to_json", u"Use ->convert(to: json), or ->convert(to: json, indented).", O()},
      {u"yaml", u"Use ->convert(from: yaml) on the text.", O()},
      {u"to_yaml", u"Use ->convert(to: yaml).", O()},
      {u"guid", u"Use @uuid().", O(u"uuid")},
      {u"date", u"Use @today(), or ->to_date() on a text.", O()},
      {u"type", u"Use ->type() on the value.", O()},
      {u"escape", u"Use ->escape() on the text.", O()},
      {u"base64", u"Use ->convert(to: base64) on the text.", O()},
      {u"url_encode", u"Use ->url_encode() on the text.", O()},
      {u"url_decode", u"Use ->url_decode() on the text.", O()},
      {u"pow", u"Use the ** operator: $n ** 2.", O()},
      {u"contrast", u"Use @contrast_color(color) (Wendril.Style).", O(u"contrast_color")},
      {u"exit", u"Use the exit statement: exit 1.", O()},
      {u"fetch", u"Use @api(url), its new name (Wendril.Net).", O(u"api")},
      {u"error", u"Use the throw statement: throw Validation \"Too short\".", O()},
      {u"transaction", u"Use a transaction block: transaction { ... } (Wendril.Data).", O()},
      {u"config", u"Read settings from $config: $config.app.name.", O()},
      {u"signed_in", u"Use @is_signed_in() (Wendril.Auth).", O(u"is_signed_in")},
      {u"log",
       u"The logarithm was renamed to @logarithm(number, base?) (Wendril.Math): @logarithm(8, 2).",
       O(u"logarithm")},
  };
  return rows;
}

// Copies the names into owned strings in row order. It takes the rows and not the finished map,
// since iterating an unordered_map gives no order to rely on.
std::vector<std::u16string> NamesOf(const std::vector<Row>& rows) {
  std::vector<std::u16string> names;
  names.reserve(rows.size());
  for (const Row& row : rows) names.emplace_back(row.Name);
  return names;
}

// Begins with a verb because it is used with Renamed set, where Message puts just a space between
// the subject and the text: the subject each gives "each was replaced by a for loop round the
// test, ...". A full sentence like those in the row tables would not join up there.
const std::u16string_view kLoopAdvice =
    u"was replaced by a for loop round the test, the same loop as anywhere else: for n at i in "
    u"[1, 2, 3] { test(name: \"doubles {$n}\") { } } (in XML, <for each=\"n\" in=\"[1, 2, "
    u"3]\"><test name=\"doubles {$n}\">...</test></for>).";

}  // namespace

// Copies the text, so the map doesn't depend on the rows or on what their views point to. Renamed
// stays false even for an entry with a NewName, so whether a new name exists and how Message words
// the entry are separate matters.
Retired::Map Retired::Table(const std::vector<Row>& rows) {
  Map map;
  for (const Row& row : rows) {
    RetiredInfo info{std::u16string(row.Name), std::u16string(row.Advice), std::nullopt, false};
    // The row's optional is tested before it is read, since dereferencing an empty one is
    // undefined. Without a new name the field stays nullopt.
    if (row.NewName) info.NewName = std::u16string(*row.NewName);
    // emplace keeps an existing entry and reports false, so a repeated name throws instead of
    // quietly losing one of the two pieces of advice. If that happens while a static map is being
    // initialised, the map stays unbuilt and the next call tries, and throws, again.
    if (!map.emplace(info.Name, info).second)
      throw std::logic_error("A retired name is listed twice.");
  }
  return map;
}

// The language runs this initialisation once, even when several threads make the first call
// together. Later calls return the same map, so a caller may keep the reference.
const Retired::Map& Retired::Elements() {
  static const Map map = Table(ElementRows());
  return map;
}
const Retired::Map& Retired::Attributes() {
  static const Map map = Table(AttributeRows());
  return map;
}
const Retired::Map& Retired::Commands() {
  static const Map map = Table(CommandRows());
  return map;
}

// Covers the removed elements alone. The old names in RenamedElements, such as before-each, are
// not in this list.
const std::vector<std::u16string>& Retired::ElementNames() {
  static const std::vector<std::u16string> names = NamesOf(ElementRows());
  return names;
}
// Reads the rows directly and so bypasses the duplicate check in Table: a name entered twice would
// be listed twice here, while Commands would throw.
const std::vector<std::u16string>& Retired::CommandNames() {
  static const std::vector<std::u16string> names = NamesOf(CommandRows());
  return names;
}

// The keys are the old spellings, so a lookup needs the name as it was written. For before-each
// the entry holds "is now before_each.", the new name before_each and Renamed true, and Message
// with that subject reads "before-each is now before_each.". Table can't build this map, because
// it sets Renamed to false and takes finished advice.
const Retired::Map& Retired::RenamedElements() {
  static const Map map = [] {
    Map out;
    // The new names have to be listed and can't be worked out by swapping hyphens, since marray
    // becomes collection.
    const std::pair<std::u16string_view, std::u16string_view> pairs[] = {
        {u"before-each", u"before_each"},   {u"after-each", u"after_each"},
        {u"expect-error", u"expect_error"}, {u"log-provider", u"log_provider"},
        {u"css-text", u"css_text"},         {u"marray", u"collection"}};
    for (const auto& [old_name, new_name] : pairs) {
      RetiredInfo info{std::u16string(old_name), u"is now " + std::u16string(new_name) + u".",
                       std::u16string(new_name), true};
      // The key is copied from info.Name before the value is moved: std::move is just a cast, and
      // the pair builds its key first. The result of emplace isn't looked at, so for a repeated
      // old name the first pair would stay.
      out.emplace(info.Name, std::move(info));
    }
    return out;
  }();
  return map;
}

// A row ties the old attribute to one element, because the same word can end differently: index
// becomes at on menu and for, but on test it has no new name and brings the loop advice. A row
// fills either New or Advice, and RenamedAttribute chooses its message by which one is there. The
// loops and single rows make 21 rows in all.
const std::vector<Retired::RenamedAttributeRow>& Retired::RenamedAttributes() {
  static const std::vector<RenamedAttributeRow> rows = [] {
    std::vector<RenamedAttributeRow> out;
    // Makes one row per element, eight here, with the old name to and the new name into. The views
    // refer to string literals, so they stay valid after the temporary list is gone.
    for (std::u16string_view e :
         {u"input", u"picker", u"menu", u"confirm", u"llm", u"capture", u"config", u"call"})
      out.push_back({e, u"to", O(u"into"), O()});
    for (std::u16string_view e : {u"menu", u"for"}) out.push_back({e, u"index", O(u"at"), O()});
    for (std::u16string_view e :
         {u"import", u"include", u"layout", u"Markdown", u"Figure", u"Bibliography"})
      out.push_back({e, u"src", O(u"path"), O()});
    out.push_back({u"type", u"sample", O(u"path"), O()});
    out.push_back({u"log_provider", u"colour", O(u"color"), O()});
    // New stays empty because a loop round the test can't be had by renaming one attribute. Advice
    // carries the explanation instead.
    for (std::u16string_view a : {u"each", u"in", u"index"})
      out.push_back({u"test", a, O(), O(kLoopAdvice)});
    return out;
  }();
  return rows;
}

// Returns a pointer into the static map, so the caller must not free it and may keep it. nullptr
// stands both for an absent name and for one that isn't renamed. The match is exact: before-each
// is found, before_each is not.
const RetiredInfo* Retired::RenamedElement(std::optional<std::u16string_view> name) {
  if (!name) return nullptr;
  // The map is keyed by owned strings and its default hash takes no view, so a temporary string is
  // built for the lookup.
  auto found = RenamedElements().find(std::u16string(*name));
  return found == RenamedElements().end() ? nullptr : &found->second;
}

// Works in three steps: stop if the element has the attribute now, look for a row for this
// element, then try the hyphen spelling. A new name is given only when the element has an
// attribute of that name. The result is a value and not a pointer, because it is put together for
// the call and no table holds it.
std::optional<RetiredInfo> Retired::RenamedAttribute(const ElementInfo* info,
                                                     std::optional<std::u16string_view> name) {
  // The order counts: info and name are tested before they are used. The last test lets a current
  // attribute win, so a word that is old on one element is not reported on another that still has
  // it.
  if (!info || !name || info->GetAttribute(*name)) return std::nullopt;
  std::u16string written(*name);
  for (const RenamedAttributeRow& row : RenamedAttributes()) {
    if (row.Old != *name || row.Element != info->Name) continue;
    // Has to come before row.New is dereferenced below. The rows for test end here with no
    // NewName, so the caller gets advice to show but no word to put in place of the old one.
    if (!row.New) return RetiredInfo{written, std::u16string(row.Advice.value_or(u"")), {}, true};
    // For input and to, this gives "is now into." if input has into. If the element lacks the new
    // attribute, the search goes on and can end in nullopt, so the message doesn't send the user
    // to an attribute that isn't there.
    if (info->GetAttribute(*row.New))
      return RetiredInfo{written, u"is now " + std::u16string(*row.New) + u".",
                         std::u16string(*row.New), true};
  }
  // Catches hyphen spellings without a row for them. The hyphens are all swapped before the
  // lookup, so max-size-mb is tried as max_size_mb and not in half-changed forms. A name without a
  // hyphen skips this, as its swapped form would be the name already found missing.
  if (written.find(u'-') != std::u16string::npos) {
    std::u16string snake = written;
    for (char16_t& c : snake)
      if (c == u'-') c = u'_';
    if (info->GetAttribute(snake))
      return RetiredInfo{
          written, u"is now " + snake + u": argument names use _ and never a hyphen.", snake, true};
  }
  return std::nullopt;
}

}  // namespace Wendril::Syntax
