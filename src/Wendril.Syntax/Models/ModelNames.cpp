/*
 * Derives table, key, pivot and column-kind names from the names in a model, and tests whether a
 * text is a name at all. A written setting wins in TableOf and KeyOf; otherwise a default is
 * built, for tables through NameCase::Snake and Plural. Types go to storage kinds by two routes
 * with different word lists: KindOf for built-in type names and ColumnKindOfWord for migration
 * words. The functions keep no state, so the same input gives the same name each time.
 */
#include "Wendril.Syntax/Models/ModelNames.h"

#include <algorithm>
#include <array>
#include <utility>

#include <unicode/uchar.h>

#include "Wendril.Syntax/Text/NameCase.h"
#include "Wendril.Syntax/Text/Quotes.h"

namespace Wendril::Syntax::ModelNames {
namespace {

bool EndsWith(std::u16string_view word, std::u16string_view end) {
  return word.size() >= end.size() && word.substr(word.size() - end.size()) == end;
}

// Combining marks aren't among these categories, so an é written as "e" plus a separate accent
// fails IsName, while the single character passes.
bool IsLetter(UChar32 c) {
  const std::int8_t type = u_charType(c);
  return type == U_UPPERCASE_LETTER || type == U_LOWERCASE_LETTER || type == U_TITLECASE_LETTER ||
         type == U_MODIFIER_LETTER || type == U_OTHER_LETTER;
}

// The words of migration files, in the order that decides a kind's own word.
constexpr std::array<std::pair<std::u16string_view, ColumnKind>, 11> kColumnWords = {{
    {u"string", ColumnKind::Text},
    {u"int", ColumnKind::Integer},
    {u"number", ColumnKind::Real},
    {u"bool", ColumnKind::Bool},
    {u"date", ColumnKind::Date},
    {u"email", ColumnKind::Email},
    {u"handle", ColumnKind::Handle},
    {u"uuid", ColumnKind::Uuid},
    {u"password", ColumnKind::Password},
    {u"json", ColumnKind::Json},
    {u"enum", ColumnKind::Enum},
}};

}  // namespace

std::u16string ColumnWordOf(ColumnKind kind) {
  for (const auto& [word, named] : kColumnWords) {
    if (named == kind) return std::u16string(word);
  }
  return u"string";
}

// Matches exact case. The three extra words are accepted on reading only; ColumnWordOf never
// writes them.
std::optional<ColumnKind> ColumnKindOfWord(std::u16string_view word) {
  for (const auto& [name, kind] : kColumnWords) {
    if (name == word) return kind;
  }
  if (word == u"text") return ColumnKind::Text;
  if (word == u"integer") return ColumnKind::Integer;
  if (word == u"float") return ColumnKind::Real;
  return std::nullopt;
}

bool IsName(std::u16string_view text) {
  if (text.empty()) return false;
  bool first = true;
  for (std::size_t i = 0; i < text.size();) {
    UChar32 c = text[i];
    std::size_t width = 1;
    // A surrogate pair is joined into one code point and skipped as two units. A lone surrogate
    // keeps its own value, which is no letter, so the text is refused.
    if (U16_IS_LEAD(text[i]) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) {
      c = U16_GET_SUPPLEMENTARY(text[i], text[i + 1]);
      width = 2;
    }
    const bool ok = c == u'_' || IsLetter(c) || (!first && u_charType(c) == U_DECIMAL_DIGIT_NUMBER);
    if (!ok) return false;
    first = false;
    i += width;
  }
  return true;
}

std::u16string TableOf(std::optional<std::u16string_view> setting, std::u16string_view model) {
  if (setting) {
    std::u16string text = Quotes::UnquoteWhole(*setting);
    // A setting that is empty once unquoted counts as not given. Any other is used as written,
    // without snake case or plural.
    if (!text.empty()) return text;
  }
  return Plural(NameCase::Snake(model));
}

std::u16string KeyOf(std::optional<std::u16string_view> setting) {
  if (setting) {
    std::u16string text = Quotes::UnquoteWhole(*setting);
    if (!text.empty()) return text;
  }
  return u"id";
}

std::u16string Plural(std::u16string_view word) {
  std::u16string out(word);
  // These endings take "es": "box" gives "boxes" and "class" gives "classes".
  for (std::u16string_view end : {u"ss", u"sh", u"ch", u"x", u"z", u"s"}) {
    if (EndsWith(word, end)) return out + u"es";
  }
  // Only a "y" after a non-vowel changes: "category" gives "categories", but "day" gives "days".
  // The length test guards the look at the letter before it.
  if (EndsWith(word, u"y") && word.size() >= 2 &&
      std::u16string_view(u"aeiou").find(word[word.size() - 2]) == std::u16string_view::npos) {
    return out.substr(0, out.size() - 1) + u"ies";
  }
  if (EndsWith(word, u"person")) return out.substr(0, out.size() - 6) + u"people";
  return out + u"s";
}

std::u16string Singular(std::u16string_view word) {
  std::u16string out(word);
  // Must come before the plain "s" rule, which would turn "categories" into "categorie".
  if (EndsWith(word, u"ies") && word.size() > 3) return out.substr(0, out.size() - 3) + u"y";
  for (std::u16string_view end : {u"sses", u"shes", u"ches", u"xes"}) {
    if (EndsWith(word, end)) return out.substr(0, out.size() - 2);
  }
  if (EndsWith(word, u"people")) return out.substr(0, out.size() - 6) + u"person";
  // The "ss" test keeps words that are already singular, such as "class".
  if (EndsWith(word, u"s") && !EndsWith(word, u"ss") && word.size() > 1) {
    return out.substr(0, out.size() - 1);
  }
  return out;
}

ColumnKind KindOf(std::u16string_view type_name) {
  std::u16string name(type_name);
  // Only ASCII capitals are lowered, which is enough for the names compared below.
  for (char16_t& c : name) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  if (name == u"string" || name == u"regex") return ColumnKind::Text;
  if (name == u"int") return ColumnKind::Integer;
  if (name == u"number" || name == u"float") return ColumnKind::Real;
  if (name == u"bool") return ColumnKind::Bool;
  if (name == u"date") return ColumnKind::Date;
  if (name == u"email") return ColumnKind::Email;
  if (name == u"handle") return ColumnKind::Handle;
  if (name == u"uuid") return ColumnKind::Uuid;
  if (name == u"password") return ColumnKind::Password;
  // Migration words such as "text", "integer" and "enum" aren't type names here and end up as Json
  // too.
  return ColumnKind::Json;
}

std::u16string PivotTable(std::u16string_view owner, std::u16string_view target,
                          std::u16string_view field) {
  std::u16string a = NameCase::Snake(owner);
  if (owner == target) return a + u"_" + std::u16string(field);
  std::u16string b = NameCase::Snake(target);
  // Sorting makes both sides of the relation arrive at one table: User with Tag and Tag with User
  // both give "tag_user".
  if (b < a) std::swap(a, b);
  return a + u"_" + b;
}

}  // namespace Wendril::Syntax::ModelNames
