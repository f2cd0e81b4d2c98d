/*
 * Turns route text into a list of segments once, then walks that list both ways: TryMatch compares
 * it with a request path, and Url fills it with values. The constructor normalises the text, has
 * ParseWhere compile the rules, then attaches each rule to its parameter as it reads the pieces.
 * Matching runs left to right with no backtracking, which works because the constructor lets
 * optional parts stand only at the end and a catch-all only in last place. Patterns and request
 * paths both pass through Normalise, so they are cut up alike.
 */
#include "Wendril.Http/RoutePattern.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "Platform/Http/UrlText.h"
#include "Wendril.Core/Runtime/Values/CompiledRegex.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Web/Pages/PageSite.h"

namespace Wendril::Http {
namespace {

using Core::WendrilException;

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

std::u16string Trim(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return std::u16string(text);
}

// Accepts letters of any script, decimal digits and underscores in any order, so a name may start
// with a digit. An empty name fails.
bool IsName(std::u16string_view name) {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size();) {
    UChar32 c;
    // Reads a whole code point and moves i past it, so a letter stored as a surrogate pair is
    // judged as one letter.
    U16_NEXT(name.data(), i, name.size(), c);
    int8_t type = u_charType(c);
    bool letter = type == U_UPPERCASE_LETTER || type == U_LOWERCASE_LETTER ||
                  type == U_TITLECASE_LETTER || type == U_MODIFIER_LETTER || type == U_OTHER_LETTER;
    if (!letter && type != U_DECIMAL_DIGIT_NUMBER && c != u'_') return false;
  }
  return true;
}

WendrilException HttpError(std::u16string message) {
  return WendrilException(std::move(message), u"Http");
}

std::u16string Escape(std::u16string_view text) {
  return Syntax::Utf8::Decode(Platform::Http::UrlText::Escape(Syntax::Utf8::Encode(text)));
}

}  // namespace

// Backslashes count as slashes, and text with no pieces becomes "/", so the result is never empty.
std::u16string RoutePattern::Normalise(std::u16string_view text) {
  std::u16string path = Trim(text);
  for (char16_t& c : path) {
    if (c == u'\\') c = u'/';
  }
  std::u16string out;
  for (const auto& piece : Web::PageSite::Segments(path)) out += u"/" + piece;
  return out.empty() ? u"/" : out;
}

std::u16string RoutePattern::Join(std::u16string_view prefix, std::u16string_view path) {
  std::u16string p = Normalise(prefix), q = Normalise(path);
  // A root on either side adds nothing, which avoids a doubled or trailing slash: "/" with
  // "/users" gives "/users", while "/admin" with "/users" gives "/admin/users".
  if (p == u"/") return q;
  if (q == u"/") return p;
  return p + q;
}

// Splits at commas outside quotes and brackets, so "id: int, code: [a-z]{2,4}" gives two pieces:
// the comma in {2,4} is at depth 1. Quotes and brackets stay in the pieces.
std::vector<std::u16string> RoutePattern::SplitTopLevel(std::u16string_view text) {
  std::vector<std::u16string> pieces;
  std::u16string current;
  int depth = 0;
  char16_t quote = 0;
  for (char16_t c : text) {
    if (quote) {
      current += c;
      if (c == quote) quote = 0;
      continue;
    }
    if (c == u'\'' || c == u'"') {
      quote = c;
    } else if (c == u'(' || c == u'[' || c == u'{') {
      ++depth;
    } else if (c == u')' || c == u']' || c == u'}') {
      --depth;
    } else if (c == u',' && depth == 0) {
      pieces.push_back(std::move(current));
      // A moved-from string has an unspecified value, so it is cleared before the next piece
      // starts.
      current.clear();
      continue;
    }
    current += c;
  }
  // A blank tail is dropped, which permits a trailing comma. A blank piece between two commas is
  // kept, and ParseWhere rejects it for having no name.
  if (!Trim(current).empty()) pieces.push_back(std::move(current));
  return pieces;
}

std::optional<std::u16string_view> RoutePattern::NamedRule(std::u16string_view rule) {
  static const std::pair<std::u16string_view, std::u16string_view> kNamed[] = {
      {u"number", u"-?\\d+(\\.\\d+)?"},
      {u"int", u"-?\\d+"},
      {u"alpha", u"[A-Za-z]+"},
      {u"alnum", u"[A-Za-z0-9]+"},
      {u"slug", u"[a-z0-9]+(-[a-z0-9]+)*"},
      {u"uuid", u"[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}"}};
  for (const auto& [named, expression] : kNamed) {
    if (Syntax::TextCase::EqualsIgnoringCase(rule, named)) return expression;
  }
  return std::nullopt;
}

// The braces around the list are optional. The result holds the compiled rules for matching, while
// `rules` receives their text, with surrounding quotes removed. Absent or blank text gives no
// rules.
std::map<std::u16string, std::shared_ptr<const Core::CompiledRegex>> RoutePattern::ParseWhere(
    const std::optional<std::u16string>& where, std::map<std::u16string, std::u16string>& rules) {
  std::map<std::u16string, std::shared_ptr<const Core::CompiledRegex>> compiled;
  if (!where || Trim(*where).empty()) return compiled;
  std::u16string text = Trim(*where);
  if (text.size() >= 2 && text.front() == u'{' && text.back() == u'}') {
    text = text.substr(1, text.size() - 2);
  }
  for (const std::u16string& piece : SplitTopLevel(text)) {
    // Only the first colon separates name from rule, so a rule may itself contain colons, as in
    // (?:a|b).
    std::size_t colon = piece.find(u':');
    std::u16string name = colon == std::u16string::npos ? u"" : Trim(piece.substr(0, colon));
    std::u16string rule =
        colon == std::u16string::npos ? u"" : Trim(std::u16string_view(piece).substr(colon + 1));
    while (!rule.empty() && (rule.front() == u'\'' || rule.front() == u'"')) rule.erase(0, 1);
    while (!rule.empty() && (rule.back() == u'\'' || rule.back() == u'"')) rule.pop_back();
    if (!IsName(name) || rule.empty()) {
      throw HttpError(u"Invalid route constraint '" + Trim(piece) +
                      u"'. Write name: rule pairs such as where: { id: int }.");
    }
    if (rules.count(name)) throw HttpError(u"where has more than one rule for '" + name + u"'.");
    std::u16string pattern = rule;
    if (auto named = NamedRule(rule)) pattern = std::u16string(*named);
    // Keeps the rule as written, such as int, and not the expression it stands for.
    rules[name] = rule;
    Core::CompiledRegex::CompileError error;
    // The group makes both anchors cover the whole rule. Without it, a|b would read as "starts
    // with a, or ends with b".
    auto regex = Core::CompiledRegex::Compile(u"^(?:" + pattern + u")$", 0, error);
    if (!regex) {
      throw HttpError(u"where: '" + rule + u"' for " + name + u" isn't a valid pattern (" +
                      error.Message +
                      u"). Use number, int, alpha, alnum, slug, uuid or a regular expression.");
    }
    compiled[name] = std::move(regex);
  }
  return compiled;
}

RoutePattern::RoutePattern(std::u16string_view text, const std::optional<std::u16string>& where) {
  // Set before anything can fail below, since the error messages quote it.
  Text = Normalise(text);
  auto rules = ParseWhere(where, Where);
  std::vector<std::u16string> pieces = Web::PageSite::Segments(Text);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::u16string& piece = pieces[i];
    // At least one character must stand between the braces, so {} falls through to the error for
    // misplaced braces.
    if (piece.size() >= 3 && piece.front() == u'{' && piece.back() == u'}') {
      RouteSegment segment;
      std::u16string name = Trim(std::u16string_view(piece).substr(1, piece.size() - 2));
      if (!name.empty() && name.back() == u'?') {
        segment.Optional = true;
        name.pop_back();
      } else if (!name.empty() && name.back() == u'*') {
        segment.CatchAll = true;
        name.pop_back();
      }
      if (!IsName(name)) {
        throw HttpError(u"'" + piece + u"' in the route " + Text +
                        u" isn't a parameter. Write {name}, {name?} or {name*}.");
      }
      if (segment.CatchAll && i + 1 != pieces.size()) {
        throw HttpError(u"{" + name + u"*} takes the rest of the path, so it must come last in " +
                        Text + u".");
      }
      // Every later piece must be optional too: /a/{b?}/{c?} passes and /a/{b?}/c fails. TryMatch
      // fills parts from the left, so it could not tell which one was left out in the middle.
      if (segment.Optional) {
        for (std::size_t j = i + 1; j < pieces.size(); ++j) {
          if (!pieces[j].ends_with(u"?}")) {
            throw HttpError(u"Only the last parts of " + Text + u" can be optional.");
          }
        }
      }
      for (const auto& existing : Parameters) {
        if (existing == name) throw HttpError(u"{" + name + u"} is used twice in " + Text + u".");
      }
      // Rule stays null for a parameter without a constraint, and TryMatch then accepts any text
      // for it.
      if (auto rule = rules.find(name); rule != rules.end()) segment.Rule = rule->second;
      segment.Name = name;
      Parameters.push_back(name);
      Segments.push_back(std::move(segment));
    } else if (piece.find(u'{') != std::u16string::npos ||
               piece.find(u'}') != std::u16string::npos) {
      throw HttpError(u"'" + piece + u"' in the route " + Text +
                      u": a parameter is a whole part of the path, such as /people/{id}.");
    } else {
      RouteSegment segment;
      // A set Literal is what marks a fixed part; TryMatch and Url test it before they use Name.
      segment.Literal = piece;
      Segments.push_back(std::move(segment));
    }
  }
  // The first `where` name, in written order, that names no parameter.
  if (where) {
    // This has to wait until Parameters is complete. The text is split again because the rules map
    // is sorted by name and has lost the written order.
    std::u16string text_where = Trim(*where);
    if (text_where.size() >= 2 && text_where.front() == u'{' && text_where.back() == u'}') {
      text_where = text_where.substr(1, text_where.size() - 2);
    }
    for (const std::u16string& piece : SplitTopLevel(text_where)) {
      std::u16string name = Trim(piece.substr(0, piece.find(u':')));
      bool known = false;
      for (const auto& parameter : Parameters) known = known || parameter == name;
      if (!known) {
        throw HttpError(u"where names '" + name + u"', but " + Text + u" has no {" + name + u"}.");
      }
    }
  }
}

// Walks pattern and path together, with `at` as the next unused piece. After a false result,
// params may still hold captures from the parts that did fit.
bool RoutePattern::TryMatch(
    std::u16string_view path,
    std::vector<std::pair<std::u16string, std::optional<std::u16string>>>& params) const {
  params.clear();
  std::vector<std::u16string> pieces = Web::PageSite::Segments(Normalise(path));
  std::size_t at = 0;
  for (const RouteSegment& segment : Segments) {
    // Joins all remaining pieces, so /files/{path*} captures "a/b" from /files/a/b. For /files it
    // captures an empty text, not null, and a rule must then accept that empty text.
    if (segment.CatchAll) {
      std::u16string rest;
      for (std::size_t i = at; i < pieces.size(); ++i) {
        if (i > at) rest += u'/';
        rest += pieces[i];
      }
      if (segment.Rule && !segment.Rule->IsMatch(rest)) return false;
      params.emplace_back(segment.Name, rest);
      at = pieces.size();
      continue;
    }
    if (at >= pieces.size()) {
      if (segment.Optional) {
        // A missing optional part is recorded as null without testing its rule, and `at` stays
        // where it is.
        params.emplace_back(segment.Name, std::nullopt);
        continue;
      }
      return false;
    }
    if (segment.Literal) {
      if (!Syntax::TextCase::EqualsIgnoringCase(*segment.Literal, pieces[at])) return false;
    } else {
      if (segment.Rule && !segment.Rule->IsMatch(pieces[at])) return false;
      params.emplace_back(segment.Name, pieces[at]);
    }
    ++at;
  }
  // Leftover pieces mean no match: /people/{id} uses two pieces of /people/7/edit, which has
  // three.
  return at == pieces.size();
}

// Values that are not a map count as no values, so the call then succeeds only if the pattern has
// no required parameter.
std::u16string RoutePattern::Url(const Core::Value& values) const {
  const Core::MapObject* map = values.IsMap() ? values.As<Core::MapObject>() : nullptr;
  std::u16string out;
  for (const RouteSegment& segment : Segments) {
    if (segment.Literal) {
      out += u"/" + *segment.Literal;
      continue;
    }
    Core::Value value;
    // A null value is treated like a missing one: optional and catch-all parts are left out, and a
    // required part raises an error.
    if (map && map->TryGet(segment.Name, value) && !value.IsNull()) {
      std::u16string text = Core::Values::ToStr(value);
      out += u"/";
      // Each part between slashes is escaped on its own, so the slashes of a catch-all value
      // remain path separators.
      if (segment.CatchAll) {
        std::size_t start = 0;
        for (;;) {
          std::size_t slash = text.find(u'/', start);
          out += Escape(std::u16string_view(text).substr(
              start, slash == std::u16string::npos ? std::u16string::npos : slash - start));
          if (slash == std::u16string::npos) break;
          out += u'/';
          start = slash + 1;
        }
      } else {
        out += Escape(text);
      }
    } else if (!segment.Optional && !segment.CatchAll) {
      throw WendrilException(u"The route " + Text + u" needs a value for " + segment.Name + u".",
                             u"Argument");
    }
  }
  // Done before the query is added, so a root route gives "/?page=2" and not "?page=2".
  if (out.empty()) out = u"/";
  if (map) {
    std::u16string query;
    for (const auto& entry : map->Snapshot()) {
      std::u16string key(entry.Key.TextView());
      bool parameter = false;
      for (const auto& name : Parameters) parameter = parameter || name == key;
      // Parameters are already in the path and nulls are dropped. For /people/{id}, the values id
      // 7 and tab posts give /people/7?tab=posts.
      if (parameter || entry.Item.IsNull()) continue;
      query += (query.empty() ? u"?" : u"&") + Escape(key) + u"=" +
               Escape(Core::Values::ToStr(entry.Item));
    }
    out += query;
  }
  return out;
}

// Literal parts never count, because their Optional flag keeps its default of false.
bool RoutePattern::IsOptional(std::u16string_view name) const {
  for (const auto& segment : Segments) {
    if (segment.Name == name && segment.Optional) return true;
  }
  return false;
}

bool RoutePattern::IsCatchAll(std::u16string_view name) const {
  for (const auto& segment : Segments) {
    if (segment.Name == name && segment.CatchAll) return true;
  }
  return false;
}

}  // namespace Wendril::Http
