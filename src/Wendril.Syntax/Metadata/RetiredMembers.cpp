/*
 * Finds what replaces an old method or method argument through keys of two parts joined by a
 * colon. MethodRows feeds both Methods, the map for lookup, and MethodKeys, the list that keeps
 * table order; KeyOf builds the keys for both and for the lookups, so they agree. Method goes from
 * a receiver and a name to one entry, while Named starts from the name and finds its receivers.
 * Argument uses a separate map of plain text. The data is built on first use and kept, so pointers
 * handed out stay valid.
 */
#include "Wendril.Syntax/Metadata/RetiredMembers.h"

#include <stdexcept>

namespace Wendril::Syntax {

namespace {

using Row = RetiredMembers::Row;
using O = std::optional<std::u16string_view>;

// The receiver any is the fallback in Method, so a row placed there also reaches receivers that
// have no row for that name. One name may stand under several receivers, as length does under
// list, map and string, but the same pair twice makes Table throw. Row order shows in MethodKeys
// and Named.
const std::vector<Row>& MethodRows() {
  // NewName can be more than a method name. A leading dot, as in .is_private, marks a field, and
  // some entries hold the start of a call with its bracket still open, such as "convert(from:
  // json". Code that reads it can't treat it as a plain identifier.
  static const std::vector<Row> rows = {
      {u"password", u"strong", u"Use ->is_strong().", O(u"is_strong")},
      {u"logger", u"enabled", u"Use ->is_enabled().", O(u"is_enabled")},
      {u"timezone", u"dst", u"Use ->is_dst().", O(u"is_dst")},
      {u"ip", u"private", u"Read the field .is_private (no brackets).", O(u".is_private")},
      {u"ip", u"loopback", u"Read the field .is_loopback (no brackets).", O(u".is_loopback")},
      {u"jwt", u"expired", u"Read the field .is_expired (no brackets).", O(u".is_expired")},
      {u"response", u"ok", u"Read the field .is_ok (no brackets).", O(u".is_ok")},
      {u"http_response", u"ok", u"Read the field .is_ok (no brackets).", O(u".is_ok")},
      {u"database", u"in_transaction", u"Read the field .is_in_transaction (no brackets).",
       O(u".is_in_transaction")},
      {u"storage", u"path", u"Read the field .root (no brackets).", O(u".root")},
      {u"cache", u"put", u"Use ->set(key, value).", O(u"set")},
      {u"cache", u"forget", u"Use ->remove(key).", O(u"remove")},
      {u"cache", u"flush", u"Use ->clear().", O(u"clear")},
      {u"session", u"put", u"Use ->set(key, value).", O(u"set")},
      {u"session", u"forget", u"Use ->remove(key).", O(u"remove")},
      {u"list", u"where", u"Use ->filter(fn(item) => ...).", O(u"filter")},
      {u"list", u"append", u"Use ->push(item).", O(u"push")},
      {u"list", u"length", u"Use ->count().", O(u"count")},
      {u"map", u"length", u"Use ->count().", O(u"count")},
      {u"string", u"length", u"Use ->count().", O(u"count")},
      {u"json", u"parse", u"Use ->convert(from: json), or ->convert(from: json, as: Repo).",
       O(u"convert(from: json")},
      {u"any", u"json", u"Use ->convert(from: json), or ->convert(from: json, as: Repo).",
       O(u"convert(from: json")},
      {u"any", u"yaml", u"Use ->convert(from: yaml).", O(u"convert(from: yaml")},
      {u"any", u"csv", u"Use ->convert(from: csv).", O(u"convert(from: csv")},
      {u"any", u"markdown", u"Use ->convert(from: markdown).", O(u"convert(from: markdown")},
      {u"any", u"to_json", u"Use ->convert(to: json), or ->convert(to: json, indented).",
       O(u"convert(to: json")},
      {u"any", u"to_yaml", u"Use ->convert(to: yaml).", O(u"convert(to: yaml")},
      {u"any", u"to_csv", u"Use ->convert(to: csv).", O(u"convert(to: csv")},
      {u"document", u"markdown", u"Use ->convert(to: markdown).", O(u"convert(to: markdown")},
      {u"csv", u"rows", u"Use ->cells().", O(u"cells")},
      {u"csv", u"column", u"Use ->cells(column: name).", O(u"cells(column:")},
      {u"list", u"transpose", u"Use ->cells(columns).", O(u"cells(columns")},
      {u"document", u"latex", u"Use ->convert(to: latex).", O(u"convert(to: latex")},
      {u"document", u"html", u"Use ->convert(to: html).", O(u"convert(to: html")},
      {u"markdown", u"latex", u"Use ->convert(to: latex).", O(u"convert(to: latex")},
      {u"markdown", u"html", u"Use ->convert(to: html).", O(u"convert(to: html")},
      {u"latex", u"markdown", u"Use ->convert(to: markdown).", O(u"convert(to: markdown")},
      {u"latex", u"html", u"Use ->convert(to: html).", O(u"convert(to: html")},
      {u"number", u"pow", u"Use the ** operator: $n ** 2.", O()},
      {u"number", u"between", u"Write a chain of comparisons: 1 <= $n <= 10.", O()},
      {u"color", u"contrast", u"Use ->contrast_ratio(other).", O(u"contrast_ratio")},
      {u"query", u"avg", u"Use ->average(column).", O(u"average")},
      {u"model", u"avg", u"Use ->average(column).", O(u"average")},
      {u"url", u"with_query", u"Add the query with +: $url + { page: 2 }.", O()},
      {u"date", u"add_years", u"Add a duration: $date + 1y (or $date - 1y to go back).", O()},
      {u"date", u"add_months", u"Add a duration: $date + 1mo (or $date - 1mo to go back).", O()},
      {u"date", u"add_days", u"Add a duration: $date + 1d (or $date - 1d to go back).", O()},
      {u"date", u"add_hours", u"Add a duration: $date + 3h (or $date - 3h to go back).", O()},
      {u"date", u"add_minutes", u"Add a duration: $date + 5min (or $date - 5min to go back).", O()},
      {u"duration", u"plus", u"Use ->add(other), or write $a + $b.", O(u"add")},
      {u"duration", u"minus", u"Use ->subtract(other), or write $a - $b.", O(u"subtract")},
      {u"date", u"duration_since", u"Subtract the dates: $now - $date gives the duration.", O()},
      {u"date", u"months_since", u"Subtract the dates and read the months: ($now - $date).months.",
       O()},
      {u"date", u"years_since", u"Subtract the dates and read the years: ($now - $date).years.",
       O()},
      {u"string", u"trim_start", u"Use ->trim(start).", O()},
      {u"string", u"trim_end", u"Use ->trim(end).", O()},
      {u"string", u"pad_left", u"Use ->pad(width, start).", O(u"pad")},
      {u"string", u"pad_right", u"Use ->pad(width, end).", O(u"pad")},
      {u"string", u"strip_prefix", u"Use ->without(start: prefix).", O()},
      {u"string", u"strip_suffix", u"Use ->without(end: suffix).", O()},
      {u"string", u"before_last", u"Use ->before(part, last).", O()},
      {u"string", u"after_last", u"Use ->after(part, last).", O()},
      {u"string", u"last_index_of", u"Use ->index_of(part, last).", O(u"index_of")},
      {u"list", u"find_last", u"Use ->find(fn(item) => ..., last).", O()},
      {u"list", u"find_index", u"Use ->index_of(fn(item) => ...).", O()},
      {u"list", u"sort_by", u"Use ->sort(by: fn(item) => ...).", O()},
      {u"map", u"sort_by", u"Use ->sort(by: fn(value, key) => ...).", O()},
      {u"list", u"max_by", u"Use ->max(by: fn(item) => ...).", O()},
      {u"list", u"min_by", u"Use ->min(by: fn(item) => ...).", O()},
      {u"list", u"most_common", u"Use ->common().", O(u"common")},
      {u"list", u"unique_by", u"Use ->unique(by: fn(item) => ...).", O()},
      {u"string", u"snake_case", u"Use ->case(snake).", O()},
      {u"string", u"kebab_case", u"Use ->case(kebab).", O()},
      {u"string", u"camel_case", u"Use ->case(camel).", O()},
      {u"string", u"pascal_case", u"Use ->case(pascal).", O()},
      {u"string", u"replace_pattern", u"Use ->replace(/pattern/, with).", O()},
  };
  return rows;
}

// cache and put give cache:put, and for arguments ->shapes() and like give ->shapes():like. The
// separator is also written out in the suffix that Named builds and in the key in Arguments, so it
// has to change in all three places together.
std::u16string KeyOf(std::u16string_view receiver, std::u16string_view name) {
  std::u16string key(receiver);
  key += u':';
  key += name;
  return key;
}

}  // namespace

// The entry keeps the bare method name, and the receiver is in the key alone, so an entry by
// itself doesn't tell which receiver it belongs to. Renamed is false throughout, which gives the
// "was removed" wording even where NewName is set.
RetiredMembers::Map RetiredMembers::Table(const std::vector<Row>& rows) {
  Map map;
  for (const Row& row : rows) {
    RetiredInfo info{std::u16string(row.Name), std::u16string(row.Advice), std::nullopt, false};
    if (row.NewName) info.NewName = std::u16string(*row.NewName);
    // The key is made from row and not from info, so moving info in the same call can't affect it.
    // A repeated pair throws instead of dropping the later advice.
    if (!map.emplace(KeyOf(row.Receiver, row.Name), std::move(info)).second)
      throw std::logic_error("A retired method is listed twice.");
  }
  return map;
}

const RetiredMembers::Map& RetiredMembers::Methods() {
  static const Map map = Table(MethodRows());
  return map;
}

// Doesn't need Methods to be built first, as it reads the rows itself. Both use KeyOf on the same
// rows, so a key listed here is also in the map, and Named relies on that.
const std::vector<std::u16string>& RetiredMembers::MethodKeys() {
  static const std::vector<std::u16string> keys = [] {
    std::vector<std::u16string> out;
    for (const Row& row : MethodRows()) out.push_back(KeyOf(row.Receiver, row.Name));
    return out;
  }();
  return keys;
}

// The key has to be spelled as KeyOf joins it, with the arrow and brackets of the member in front
// of the colon. The text already names its subject, "like:", so it is stored as a plain string
// with no RetiredInfo to add one.
const std::unordered_map<std::u16string, std::u16string>& RetiredMembers::Arguments() {
  static const std::unordered_map<std::u16string, std::u16string> map = {
      {u"->shapes():like",
       u"like: was removed. Write the mask first: ->shapes(Tree), or ->shapes(Tree, rotated)."}};
  return map;
}

// A row for the receiver wins over one for any. For document and markdown the first lookup finds
// the advice to convert to markdown; for list and markdown it misses, and the any row answers with
// converting from markdown. The result is nullptr when a part is absent or neither key is known.
const RetiredInfo* RetiredMembers::Method(std::optional<std::u16string_view> receiver,
                                          std::optional<std::u16string_view> name) {
  if (!receiver || !name) return nullptr;
  const Map& methods = Methods();
  auto found = methods.find(KeyOf(*receiver, *name));
  // Runs after a miss, so it can't replace a more specific entry. If the receiver is itself any,
  // the same key is looked up again and misses again.
  if (found == methods.end()) found = methods.find(KeyOf(u"any", *name));
  return found == methods.end() ? nullptr : &found->second;
}

// Has no fallback like the one in Method: the member must come as ->shapes(), and shapes alone
// finds nothing. The advice is copied, so the caller owns the text it gets.
std::optional<std::u16string> RetiredMembers::Argument(std::u16string_view member,
                                                       std::u16string_view argument) {
  auto found = Arguments().find(KeyOf(member, argument));
  if (found == Arguments().end()) return std::nullopt;
  return found->second;
}

// length gives list:length, map:length and string:length, in that order. The key is returned
// beside the entry because the entry doesn't hold the receiver. A name with no row gives an empty
// list.
std::vector<std::pair<std::u16string, const RetiredInfo*>> RetiredMembers::Named(
    std::u16string_view name) {
  std::vector<std::pair<std::u16string, const RetiredInfo*>> out;
  // The colon in front makes the match cover the whole name: the suffix :json fits any:json but
  // not any:to_json, which a bare json would also match.
  std::u16string suffix(1, u':');
  suffix += name;
  // Scans the key list instead of the map to keep table order. at finds each key because the list
  // and the map come from the same rows, and the pointer stays good because the map isn't changed
  // once built.
  for (const std::u16string& key : MethodKeys())
    if (key.ends_with(suffix)) out.emplace_back(key, &Methods().at(key));
  return out;
}

}  // namespace Wendril::Syntax
