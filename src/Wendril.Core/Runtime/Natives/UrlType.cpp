/*
 * Turns text into url values and builds new ones with parts changed. Read splits and checks the
 * text into a Reading, and MakeValue turns that into a NativeText holding the full text plus its
 * named parts. With and Without never edit a value in place: they cut its text with Pieces,
 * replace some of the four strings and parse the joined text again. Join also assembles text and
 * hands it to Make. A rebuilt url thus passes the same checks as a first parse, and a change that
 * breaks it throws.
 */
#include "Wendril.Core/Runtime/Natives/UrlType.h"

#include <set>

#include "Wendril.Core/Runtime/Natives/IpType.h"
#include "Wendril.Core/Runtime/Natives/TextSupport.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {

namespace {

namespace T = NativeTextSupport;

// Kept in lower case, because Read compares them with the scheme after lowering it.
constexpr std::u16string_view kSchemes[] = {u"http", u"https", u"ftp", u"ws", u"wss"};

double DefaultPort(std::u16string_view scheme) {
  if (scheme == u"https" || scheme == u"wss") return 443;
  if (scheme == u"ftp") return 21;
  return 80;
}

// Tests the host as written, before percent-decoding, so "%" and characters above 0x7F pass here
// and are dealt with by PercentDecode and ToAscii. A colon is not in the set, so "a:b:80" fails
// once its port is cut off.
bool IsUnreservedOrSubDelim(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         std::u16string_view(u"-._~!$&'()*+,;=%").find(c) != std::u16string_view::npos || c > 0x7F;
}

// The pieces of an absolute URL as RFC 3986 cuts them.
struct Reading {
  std::u16string Scheme;    // lower case
  std::u16string UserInfo;  // with its "@", as written
  std::u16string HostPort;  // as written
  std::u16string Host;      // ASCII form, lower case, IPv6 without brackets
  std::u16string PortText;  // as written, without ":"
  std::u16string Rest;      // from the first "/", "?" or "#" after the authority
  std::u16string Path, Query, Fragment;
  bool HasQuery = false, HasFragment = false;
};

// The authority and what follows; false when the host is missing or malformed.
bool ReadAfterScheme(std::u16string_view text, Reading& r) {
  std::size_t end = text.find_first_of(u"/?#");
  std::u16string_view authority = text.substr(0, end);
  r.Rest = end == std::u16string_view::npos ? u"" : std::u16string(text.substr(end));
  // The last "@" counts: "a@b@host" has the user info "a@b@" and the host "host".
  std::size_t at = authority.rfind(u'@');
  if (at != std::u16string_view::npos) {
    r.UserInfo = std::u16string(authority.substr(0, at + 1));
    authority.remove_prefix(at + 1);
  }
  r.HostPort = std::u16string(authority);
  std::u16string_view host = authority, port;
  // Brackets must be handled before looking for a port, since the colons inside an IPv6 address
  // would be taken for the port's.
  if (!host.empty() && host.front() == u'[') {
    std::size_t close = host.find(u']');
    if (close == std::u16string_view::npos) return false;
    std::u16string_view after = host.substr(close + 1);
    // For "[::1]:8080" the bracket closes at 4, so the host is the three characters "::1" and what
    // follows is ":8080".
    host = host.substr(1, close - 1);
    if (!after.empty()) {
      if (after.front() != u':') return false;
      port = after.substr(1);
    }
    IpAddress address;
    std::optional<std::u16string> problem;
    if (host.find(u':') == std::u16string_view::npos ||
        !IpType::ReadAddress(host, address, problem)) {
      return false;
    }
    r.Host = IpType::Canonical(address);
  } else {
    if (std::size_t colon = host.rfind(u':'); colon != std::u16string_view::npos) {
      port = host.substr(colon + 1);
      host = host.substr(0, colon);
    }
    if (host.empty()) return false;
    for (char16_t c : host) {
      if (!IsUnreservedOrSubDelim(c)) return false;
    }
    // Decoding comes before lowering so that an escaped capital is lowered too: "%41" becomes "A"
    // and then "a".
    std::u16string decoded = T::PercentDecode(host, false);
    std::optional<std::u16string> ascii = T::ToAscii(T::Lower(decoded));
    if (!ascii || ascii->empty()) return false;
    r.Host = std::move(*ascii);
  }
  // An empty port passes, as in "a.com:", and MakeValue then uses the scheme's default.
  for (char16_t c : port) {
    if (c < u'0' || c > u'9') return false;
  }
  if (port.size() > 5) return false;
  r.PortText = std::u16string(port);
  std::u16string_view rest = r.Rest;
  // The fragment is cut first because a "?" after "#" belongs to it: "/a#b?c" has the fragment
  // "b?c" and no query.
  if (std::size_t hash = rest.find(u'#'); hash != std::u16string_view::npos) {
    r.Fragment = std::u16string(rest.substr(hash + 1));
    r.HasFragment = true;
    rest = rest.substr(0, hash);
  }
  if (std::size_t question = rest.find(u'?'); question != std::u16string_view::npos) {
    r.Query = std::u16string(rest.substr(question + 1));
    // Tells "/a?" from "/a", which both have an empty query; Join needs this to carry the bare "?"
    // over.
    r.HasQuery = true;
    rest = rest.substr(0, question);
  }
  r.Path = std::u16string(rest);
  return true;
}

// RFC 3986 section 5.2.4.
std::u16string RemoveDotSegments(std::u16string_view input) {
  // Each pass takes one segment off the input. For "/a/b/../c" the output grows to "/a/b", the
  // "/.." cuts it back to "/a", and "/c" makes it "/a/c".
  std::u16string out;
  while (!input.empty()) {
    if (input.starts_with(u"../")) {
      input.remove_prefix(3);
    } else if (input.starts_with(u"./") || input.starts_with(u"/./")) {
      // Two characters suit both forms: "./a" leaves "a", and "/./a" leaves "/a" with the slash
      // the next segment needs.
      input.remove_prefix(2);
    } else if (input == u"/.") {
      input = u"/";
    } else if (input.starts_with(u"/../") || input == u"/..") {
      // Only the exact "/.." has three characters; it leaves "/" so that the path still ends in a
      // slash. When the output has no segment left to drop it stays empty, so ".." can't climb
      // above the root.
      input = input.size() == 3 ? std::u16string_view(u"/") : input.substr(3);
      std::size_t slash = out.rfind(u'/');
      out.erase(slash == std::u16string::npos ? 0 : slash);
    } else if (input == u"." || input == u"..") {
      input = {};
    } else {
      // Skips the segment's own leading slash. Searching from 0 would find that slash, move
      // nothing and loop forever.
      std::size_t start = input.front() == u'/' ? 1 : 0;
      std::size_t next = input.find(u'/', start);
      out.append(input.substr(0, next));
      input = next == std::u16string_view::npos ? std::u16string_view() : input.substr(next);
    }
  }
  return out;
}

// Splits at "&" and then at the first "=" only, so "a=b=c" gives the key "a" and the item "b=c".
// Empty entries are skipped, and a key without "=" gets empty text. Entries are set in the order
// written.
Ref<MapObject> DecodeQuery(std::u16string_view query) {
  auto map = MapObject::Make();
  while (!query.empty()) {
    std::size_t amp = query.find(u'&');
    std::u16string_view entry = query.substr(0, amp);
    query = amp == std::u16string_view::npos ? std::u16string_view() : query.substr(amp + 1);
    if (entry.empty()) continue;
    std::size_t eq = entry.find(u'=');
    std::u16string key = T::PercentDecode(entry.substr(0, eq), true);
    std::u16string item =
        eq == std::u16string_view::npos ? u"" : T::PercentDecode(entry.substr(eq + 1), true);
    map->Set(key, Value::Text(item));
  }
  return map;
}

// Returns the problem as a phrase that Make can put after "isn't a url: ", or none when the text
// is good. On a problem `r` may be partly filled, so callers should use it only after success.
std::optional<std::u16string> Read(std::u16string_view text_in, Reading& r) {
  std::u16string_view text = T::Trim(text_in);
  if (text.empty()) return u"it is empty";
  if (T::HasWhite(text)) return u"it has a space in it (write it as %20)";
  std::size_t mark = text.find(u"://");
  if (mark == std::u16string_view::npos || mark == 0) {
    std::u16string_view shown = text;
    while (!shown.empty() && shown.front() == u'/') shown.remove_prefix(1);
    return u"it needs a scheme, as in https://" + std::u16string(shown);
  }
  r.Scheme = T::AsciiLower(text.substr(0, mark));
  bool web = false;
  for (std::u16string_view s : kSchemes) web = web || s == r.Scheme;
  if (!web) {
    return T::Lower(text.substr(0, mark)) + u": isn't a web scheme (use http, https, ftp, ws, wss)";
  }
  if (!ReadAfterScheme(text.substr(mark + 3), r)) {
    return u"it has no host after " + r.Scheme + u"://";
  }
  return std::nullopt;
}

// Expects a Reading that Read accepted. The stored text keeps user info, path, query and fragment
// as written, while the parts hold worked-out forms: "/a/../b" stays in the text, but the path
// part is "/b".
Value MakeValue(Reading& r) {
  std::u16string host_port = T::Lower(r.HostPort);
  std::u16string text = r.Scheme + u"://" + r.UserInfo + host_port + r.Rest;
  std::map<std::u16string, Value> parts;
  parts.emplace(u"scheme", Value::Text(r.Scheme));
  parts.emplace(u"host", Value::Text(r.Host));
  double port = DefaultPort(r.Scheme);
  if (!r.PortText.empty()) {
    port = 0;
    for (char16_t c : r.PortText) port = port * 10 + (c - u'0');
  }
  parts.emplace(u"port", Value::Number(port));
  std::u16string path = RemoveDotSegments(r.Path);
  parts.emplace(u"path", Value::Text(path.empty() ? u"/" : path));
  parts.emplace(u"query", Value::Object(DecodeQuery(r.Query)));
  parts.emplace(u"fragment", Value::Text(r.Fragment));
  // User info is left out, but a written port stays even when it is the default.
  parts.emplace(u"origin", Value::Text(r.Scheme + u"://" + host_port));
  return NativeText::Make(u"url", std::move(text), std::move(parts));
}

// Lends the url's own query map, or null when the value isn't a NativeText with one. Callers copy
// the entries into a new map before changing anything.
const MapObject* QueryOf(const Value& url) {
  auto* text = dynamic_cast<const NativeText*>(Values::Unwrap(url).Object());
  const Value* query = text ? text->Part(u"query") : nullptr;
  return query && query->IsMap() ? query->As<MapObject>() : nullptr;
}

// Parses the joined text again, so With and Without throw when the new pieces don't make a valid
// url.
Value JoinPieces(const std::array<std::u16string, 4>& p) {
  return UrlType::Make(p[0] + p[1] + p[2] + p[3]);
}

}  // namespace

bool UrlType::Parse(std::u16string_view text, Value& result,
                    std::optional<std::u16string>& problem) const {
  Reading r;
  // The assignment is intended: it clears `problem` on success and fills it on failure, when
  // `result` is left untouched.
  if ((problem = Read(text, r))) return false;
  result = MakeValue(r);
  return true;
}

Value UrlType::Make(std::u16string_view text) {
  Reading r;
  if (std::optional<std::u16string> problem = Read(text, r)) {
    throw WendrilException(u"'" + std::u16string(text) + u"' isn't a url: " + *problem + u".",
                           u"Value");
  }
  return MakeValue(r);
}

std::array<std::u16string, 4> UrlType::Pieces(std::u16string_view text) {
  std::array<std::u16string, 4> pieces;
  std::size_t hash = text.find(u'#');
  if (hash != std::u16string_view::npos) {
    pieces[3] = std::u16string(text.substr(hash));
    text = text.substr(0, hash);
  }
  std::size_t question = text.find(u'?');
  if (question != std::u16string_view::npos) {
    pieces[2] = std::u16string(text.substr(question));
    text = text.substr(0, question);
  }
  std::size_t mark = text.find(u"://");
  // Starts after "://" so that the scheme's slashes aren't taken for the start of the path.
  std::size_t slash = text.find(u'/', mark == std::u16string_view::npos ? 0 : mark + 3);
  if (slash != std::u16string_view::npos) {
    pieces[1] = std::u16string(text.substr(slash));
    text = text.substr(0, slash);
  }
  pieces[0] = std::u16string(text);
  return pieces;
}

// A map of a = "1" and b = "" gives "?a=1&b". An empty map gives empty text, so no lone "?" is
// left behind.
std::u16string UrlType::QueryText(const MapObject& query) {
  std::u16string out;
  for (const auto& entry : query.Snapshot()) {
    out += out.empty() ? u"?" : u"&";
    out += T::PercentEncode(Values::ToStr(entry.Key));
    std::u16string item = Values::ToStr(entry.Item);
    if (!item.empty()) out += u"=" + T::PercentEncode(item);
  }
  return out;
}

// Makes a single value and a list look alike to OptionProblems, so an option can be written either
// way.
std::vector<std::u16string> UrlType::Texts(const Value& option) {
  const Value& v = Values::Unwrap(option);
  std::vector<std::u16string> texts;
  if (v.IsList()) {
    for (std::size_t i = 0; i < Values::ListCount(v); ++i) {
      texts.emplace_back(T::Trim(Values::ToStr(Values::ListAt(v, i))));
    }
  } else {
    texts.emplace_back(T::Trim(Values::ToStr(v)));
  }
  return texts;
}

Value UrlType::Part(const Value& url, std::u16string_view name) {
  auto* text = dynamic_cast<const NativeText*>(Values::Unwrap(url).Object());
  const Value* part = text ? text->Part(name) : nullptr;
  if (!part) return Value();
  // A map is handed out as a copy, so a caller that changes it doesn't change the url's stored
  // query.
  if (part->IsMap()) {
    auto copy = MapObject::Make();
    copy->SetAll(*part->As<MapObject>());
    return Value::Object(copy);
  }
  return *part;
}

Value UrlType::With(const Value& url, const Value* path, const Value* query,
                    const Value* fragment) {
  auto pieces = Pieces(Values::ToStr(url));
  // A null value counts like a missing argument. A path without a leading slash gets one, since it
  // would otherwise run into the host.
  if (path && !Values::Unwrap(*path).IsNull()) {
    std::u16string p = Values::ToStr(*path);
    pieces[1] = p.starts_with(u"/") ? p : u"/" + p;
  }
  // Merges over the current entries: "?a=1&b=2" with b = null and c = 3 becomes "?a=1&c=3". The
  // whole query is then written anew from its decoded entries.
  if (query && Values::Unwrap(*query).IsMap()) {
    auto merged = MapObject::Make();
    if (const MapObject* current = QueryOf(url)) merged->SetAll(*current);
    for (const auto& entry : Values::Unwrap(*query).As<MapObject>()->Snapshot()) {
      std::u16string key = Values::ToStr(entry.Key);
      if (Values::Unwrap(entry.Item).IsNull()) {
        merged->Remove(key);
      } else {
        merged->Set(key, Value::Text(Values::ToStr(entry.Item)));
      }
    }
    pieces[2] = QueryText(*merged);
  }
  if (fragment && !Values::Unwrap(*fragment).IsNull()) {
    std::u16string f = Values::ToStr(*fragment);
    // Leading "#" signs are dropped, so "top" and "#top" mean the same, and a text with nothing
    // else clears the fragment.
    std::size_t start = f.find_first_not_of(u'#');
    f = start == std::u16string::npos ? u"" : f.substr(start);
    if (f.empty()) {
      pieces[3].clear();
    } else {
      std::u16string encoded = T::PercentEncode(f);
      // Puts slashes back after encoding, since a fragment may hold them: "a/b" becomes "#a/b".
      for (std::size_t at; (at = encoded.find(u"%2F")) != std::u16string::npos;) {
        encoded.replace(at, 3, u"/");
      }
      pieces[3] = u"#" + encoded;
    }
  }
  return JoinPieces(pieces);
}

// For the query, true removes all of it and a list removes the named keys; anything else leaves it
// alone. The fragment goes only on true.
Value UrlType::Without(const Value& url, const Value* query, const Value* fragment) {
  auto pieces = Pieces(Values::ToStr(url));
  if (query) {
    const Value& q = Values::Unwrap(*query);
    if (q.IsBool() && q.AsBool()) {
      pieces[2].clear();
    } else if (q.IsList()) {
      std::set<std::u16string> drop;
      for (std::size_t i = 0; i < Values::ListCount(q); ++i) {
        drop.insert(Values::ToStr(Values::ListAt(q, i)));
      }
      auto kept = MapObject::Make();
      if (const MapObject* current = QueryOf(url)) {
        for (const auto& entry : current->Snapshot()) {
          if (!drop.count(Values::ToStr(entry.Key))) kept->Set(entry.Key, entry.Item);
        }
      }
      // The query is rewritten even when no key matched, so its spelling can change: "?a=" becomes
      // "?a".
      pieces[2] = QueryText(*kept);
    }
  }
  if (fragment) {
    const Value& f = Values::Unwrap(*fragment);
    if (f.IsBool() && f.AsBool()) pieces[3].clear();
  }
  return JoinPieces(pieces);
}

Value UrlType::Join(const Value& url, std::u16string_view reference) {
  Reading base;
  // The outcome isn't checked, so `url` must be a url value, whose text has already passed Read.
  Read(Values::ToStr(url), base);
  // RFC 3986 section 5.2.2, on a base that is always absolute.
  std::u16string_view ref = reference;
  std::u16string scheme, authority, path, query, fragment;
  // Kept apart from the texts because an empty query still counts: the reference "?" replaces the
  // base's query, while "" keeps it.
  bool has_query = false, has_fragment = false;
  if (std::size_t hash = ref.find(u'#'); hash != std::u16string_view::npos) {
    fragment = std::u16string(ref.substr(hash + 1));
    has_fragment = true;
    ref = ref.substr(0, hash);
  }
  if (std::size_t question = ref.find(u'?'); question != std::u16string_view::npos) {
    query = std::u16string(ref.substr(question + 1));
    has_query = true;
    ref = ref.substr(0, question);
  }
  // A colon marks a scheme only before the first slash and after a letter followed by letters,
  // digits, "+", "-" or "."; "a/b:c" and "1a:b" are therefore paths.
  std::size_t colon = ref.find(u':');
  std::size_t first_slash = ref.find(u'/');
  bool has_scheme = colon != std::u16string_view::npos && colon > 0 &&
                    (first_slash == std::u16string_view::npos || colon < first_slash);
  for (std::size_t i = 0; has_scheme && i < colon; ++i) {
    char16_t c = ref[i];
    bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
              (i > 0 && ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.'));
    has_scheme = ok;
  }
  std::u16string base_authority = base.UserInfo + T::Lower(base.HostPort);
  // Drops a default port along with its colon: "a.com:443" under https loses four characters.
  // Comparing as numbers also catches "0443".
  if (!base.PortText.empty()) {
    double port = 0;
    for (char16_t c : base.PortText) port = port * 10 + (c - u'0');
    if (port == DefaultPort(base.Scheme)) {
      base_authority.resize(base_authority.size() - base.PortText.size() - 1);
    }
  }
  if (has_scheme) {
    scheme = T::AsciiLower(ref.substr(0, colon));
    ref = ref.substr(colon + 1);
    if (ref.starts_with(u"//")) {
      std::size_t end = ref.find(u'/', 2);
      // `end` counts from the start of `ref`, so the two slashes come off the length: in
      // "//b.com/x" it is 7, leaving the five characters "b.com".
      authority = std::u16string(ref.substr(2, end == std::u16string_view::npos ? end : end - 2));
      ref = end == std::u16string_view::npos ? std::u16string_view() : ref.substr(end);
    }
    path = RemoveDotSegments(ref);
  } else if (ref.starts_with(u"//")) {
    scheme = base.Scheme;
    std::size_t end = ref.find(u'/', 2);
    authority = std::u16string(ref.substr(2, end == std::u16string_view::npos ? end : end - 2));
    ref = end == std::u16string_view::npos ? std::u16string_view() : ref.substr(end);
    path = RemoveDotSegments(ref);
  } else {
    scheme = base.Scheme;
    authority = base_authority;
    // A reference such as "#top" stays on the same page, keeping path and query. The base's own
    // fragment is never carried over.
    if (ref.empty()) {
      path = base.Path;
      if (!has_query) {
        query = base.Query;
        has_query = base.HasQuery;
      }
    } else if (ref.front() == u'/') {
      path = RemoveDotSegments(ref);
    } else {
      std::u16string merged;
      if (base.Path.empty()) {
        merged = u"/" + std::u16string(ref);
      } else {
        // Replaces what follows the last slash: "b" on "/docs/a" gives "/docs/b". A base path that
        // isn't empty starts with "/", so the search finds one.
        std::size_t slash = base.Path.rfind(u'/');
        merged = base.Path.substr(0, slash + 1) + std::u16string(ref);
      }
      path = RemoveDotSegments(merged);
    }
  }
  std::u16string text = scheme + u":";
  // A reference like "mailto:x" gets no slashes, and Make then refuses it for lacking "://".
  if (!has_scheme || !authority.empty() || reference.find(u"//") != std::u16string_view::npos) {
    text += u"//" + authority;
  }
  text += path;
  if (has_query) text += u"?" + query;
  if (has_fragment) text += u"#" + fragment;
  return Make(text);
}

// Adds at most one message for each option that fails, and none for a value that isn't a url.
std::vector<std::u16string> UrlType::OptionProblems(const Value& value,
                                                    const MapObject& options) const {
  auto* text = dynamic_cast<const NativeText*>(Values::Unwrap(value).Object());
  if (!text || text->TypeName() != u"url") return {};
  std::vector<std::u16string> problems;
  Value schemes, hosts;
  if (options.TryGet(u"schemes", schemes)) {
    std::vector<std::u16string> wanted;
    std::u16string scheme = Values::ToStr(Part(value, u"scheme"));
    bool found = false;
    // Taken by copy because it is changed: "HTTPS:" loses its colon and case and matches "https".
    for (std::u16string s : Texts(schemes)) {
      while (!s.empty() && s.back() == u':') s.pop_back();
      s = T::Lower(s);
      found = found || s == scheme;
      wanted.push_back(std::move(s));
    }
    if (!found) {
      std::u16string joined;
      for (const auto& s : wanted) joined += (joined.empty() ? u"" : u" or ") + s;
      problems.push_back(u"must use " + joined);
    }
  }
  if (options.TryGet(u"hosts", hosts)) {
    std::u16string host = Values::ToStr(Part(value, u"host"));
    std::u16string joined;
    bool found = false;
    for (const std::u16string& entry : Texts(hosts)) {
      std::u16string h = T::Lower(entry);
      // Accepts the host itself or a subdomain. With "example.com", "api.example.com" has a dot
      // just before the match and passes, while "notexample.com" has a "t" there and fails.
      found =
          found || host == h ||
          (host.size() > h.size() && host.ends_with(h) && host[host.size() - h.size() - 1] == u'.');
      joined += (joined.empty() ? u"" : u" or ") + h;
    }
    if (!found) problems.push_back(u"must be on " + joined);
  }
  return problems;
}

}  // namespace Wendril::Core
