/*
 * Decides whether an argument kind fits a parameter's type text and words the mismatch. Problem
 * sorts out the cases with nothing to check, then asks Judge, which lets ContentProblem speak
 * first for content kinds and otherwise turns type members into needs and tests them with Fits.
 * One fitting or unknown member is enough for no problem. Answers worked out without the literal
 * text are shared between threads in a cache behind a mutex, tied to the native type table's
 * version. Message wraps the phrase in a sentence and may add a hint.
 */
#include "Wendril.Syntax/Metadata/ArgumentKinds.h"

#include <mutex>
#include <unordered_map>
#include <vector>

#include "Wendril.Syntax/Metadata/NativeTypes.h"
#include "Wendril.Syntax/Text/FlagText.h"
#include "Wendril.Syntax/Text/NumberText.h"
#include "Wendril.Syntax/Text/Trimming.h"
#include "Wendril.Syntax/Text/TypeText.h"

namespace Wendril::Syntax {

namespace {

// Answers for (type text, kind) pairs are kept up to this many (the shared
// bound for memo caches); later answers are computed but not stored.
constexpr size_t kCacheLimit = 4096;

bool IsKnownNeed(std::u16string_view name) {
  static constexpr std::u16string_view kNeeds[] = {u"string", u"int", u"float", u"number", u"bool",
                                                   u"list",   u"map", u"fn",    u"date"};
  for (std::u16string_view need : kNeeds)
    if (need == name) return true;
  return false;
}

bool IsBasicKind(std::u16string_view kind) {
  return kind == u"fn" || kind == u"map" || kind == u"bool" || kind == u"date" || kind == u"list" ||
         kind == u"number" || kind == u"string";
}

std::u16string_view WithoutOneOptional(std::u16string_view text) {
  text = Trimming::Trim(text);
  if (text.ends_with(u'?')) text.remove_suffix(1);
  return text;
}

// The need a single type member stands for, or nothing (accepts every kind).
std::optional<std::u16string> NeedOf(std::u16string_view member) {
  std::u16string bare = TypeText::WithoutArguments(member);
  std::u16string_view head = Trimming::Trim(bare);
  if (TypeText::IsList(head) || head.starts_with(u"list<")) return u"list";
  if (head.starts_with(u"map<")) return u"map";
  if (head.starts_with(u"fn(")) return u"fn";
  if (IsKnownNeed(head)) return std::u16string(head);
  return std::nullopt;
}

// Kinds outside the basic seven, such as "csv", fit every need here; ContentProblem has already
// had its say on them. Without the literal text a string passes for bool and number needs, as only
// its content could rule it out.
bool Fits(std::u16string_view need, std::u16string_view kind,
          std::optional<std::u16string_view> text) {
  if (!IsBasicKind(kind)) return true;
  if (need == u"fn" || need == u"map" || need == u"list") return kind == need;
  if (need == u"bool") {
    if (kind == u"bool") return true;
    return kind == u"string" && (!text || FlagText::Read(*text).has_value());
  }
  // A string passes for a date with its text unchecked, even when `text` is given.
  if (need == u"date") return kind == u"date" || kind == u"string";
  if (need == u"int" || need == u"float" || need == u"number") {
    if (kind == u"number") return true;
    return kind == u"string" && (!text || NumberText::TryRead(Trimming::Trim(*text)).has_value());
  }
  if (need == u"string") return kind != u"list" && kind != u"map" && kind != u"fn";
  return true;
}

std::u16string WhatItIs(std::u16string_view kind, std::optional<std::u16string_view> text) {
  if (kind == u"fn") return u"this is a function";
  if (kind == u"map") return u"this is a map";
  if (kind == u"list") return u"this is a list";
  if (kind == u"bool") return u"this is true or false";
  if (kind == u"date") return u"this is a date";
  if (kind == u"number") return u"this is a number";
  if (kind == u"string") {
    if (!text) return u"this is text";
    // Long texts are cut so that the message stays one readable line.
    std::u16string shown(text->substr(0, 40));
    // A text of exactly 40 units is shown whole; at 41 the first 40 are followed by an ellipsis.
    if (text->size() > 40) shown += u"…";
    return u"'" + shown + u"' is text";
  }
  return u"this is " + std::u16string(kind);
}

std::u16string ContentPhrase(std::u16string_view kind) {
  if (kind == u"csv") return u"csv text";
  if (kind == u"json") return u"json text";
  if (kind == u"markdown") return u"Markdown text";
  if (kind == u"latex") return u"LaTeX source";
  return u"fenced source";
}

// A "?" comes off the whole text and then off each member, so being optional plays no part in the
// check.
std::vector<std::u16string> MembersOf(std::u16string_view type_text) {
  std::vector<std::u16string> out;
  for (std::u16string& member : TypeText::Members(WithoutOneOptional(type_text))) {
    std::u16string_view m = Trimming::Trim(member);
    if (m.ends_with(u'?')) m.remove_suffix(1);
    out.emplace_back(m);
  }
  return out;
}

// Speaks only for content kinds, and only when every member is found in NativeTypes and isn't
// content itself; a single empty, unknown or content member gives nothing. Repeated names are
// dropped before they are joined with "or".
std::optional<std::u16string> ContentProblem(std::u16string_view type_text,
                                             std::u16string_view kind) {
  if (!ArgumentKinds::IsContent(kind)) return std::nullopt;
  std::vector<std::u16string> members = MembersOf(type_text);
  if (members.empty()) return std::nullopt;
  std::vector<std::u16string> names;
  for (const std::u16string& member : members) {
    std::u16string bare = TypeText::WithoutArguments(member);
    std::u16string_view name = Trimming::Trim(bare);
    if (name.empty() || name == kind || ArgumentKinds::IsContent(name)) return std::nullopt;
    NativeTypePtr native = NativeTypes::Get(name);
    if (!native) return std::nullopt;
    std::u16string written = native->WithArticle();
    bool seen = false;
    for (const std::u16string& have : names) seen = seen || have == written;
    if (!seen) names.push_back(std::move(written));
  }
  std::u16string out;
  for (const std::u16string& name : names) {
    if (!out.empty()) out += u" or ";
    out += name;
  }
  return out + u", but this is " + ContentPhrase(kind);
}

// The first member that accepts the kind ends the check with no problem. When all refuse, their
// needs become phrases without repeats: members "int" and "float" against kind "list" give "a
// number, but this is a list".
std::optional<std::u16string> Judge(std::u16string_view type_text, std::u16string_view kind,
                                    std::optional<std::u16string_view> text) {
  if (std::optional<std::u16string> content = ContentProblem(type_text, kind)) return content;
  std::vector<std::u16string> needs;
  for (const std::u16string& member : MembersOf(type_text)) {
    std::optional<std::u16string> need = NeedOf(member);
    // A content kind that got past ContentProblem always leaves here with no problem, since Fits
    // takes every kind that isn't basic.
    if (!need || Fits(*need, kind, text)) return std::nullopt;
    needs.push_back(std::move(*need));
  }
  if (needs.empty()) return std::nullopt;
  std::vector<std::u16string> phrases;
  for (const std::u16string& need : needs) {
    std::u16string phrase = ArgumentKinds::Need(need);
    bool seen = false;
    for (const std::u16string& have : phrases) seen = seen || have == phrase;
    if (!seen) phrases.push_back(std::move(phrase));
  }
  std::u16string out;
  for (const std::u16string& phrase : phrases) {
    if (!out.empty()) out += u" or ";
    out += phrase;
  }
  return out + u", but " + WhatItIs(kind, text);
}

// A cache key: the type text and the kind, kept as one text with a 0 unit between, and asked
// for as the two views, so that a lookup builds no text.
struct ProblemKey {
  std::u16string_view Type;
  std::u16string_view Kind;
};

// Hashes a key in two forms, the stored text and the pair of views, which must come out equal for
// a lookup to find its entry. Mix carries the running hash on, so Type, a 0 unit and Kind in turn
// give the hash of the joined text.
struct ProblemKeyHash {
  using is_transparent = void;
  static std::size_t Mix(std::size_t hash, std::u16string_view text) {
    for (char16_t unit : text) hash = (hash ^ unit) * 1099511628211ull;
    return hash;
  }
  std::size_t operator()(ProblemKey key) const {
    // The length 1 is spelled out because a view made from the literal alone would stop at the 0
    // unit and be empty.
    return Mix(Mix(Mix(14695981039346656037ull, key.Type), std::u16string_view(u"\0", 1)),
               key.Kind);
  }
  std::size_t operator()(const std::u16string& key) const {
    return Mix(14695981039346656037ull, key);
  }
};

struct ProblemKeyEqual {
  using is_transparent = void;
  bool operator()(const std::u16string& a, const std::u16string& b) const { return a == b; }
  bool operator()(ProblemKey a, const std::u16string& b) const {
    const std::u16string_view kept = b;
    // The length test comes first: it makes the index of the 0 unit valid and keeps Type and Kind
    // from overlapping. "int" with "list" matches only a text of 8 units with the 0 at index 3.
    return kept.size() == a.Type.size() + 1 + a.Kind.size() && kept.starts_with(a.Type) &&
           kept[a.Type.size()] == u'\0' && kept.ends_with(a.Kind);
  }
  bool operator()(const std::u16string& a, ProblemKey b) const { return (*this)(b, a); }
};

// Answers name native types (a content kind against "email|ip"), so they
// hold only while the native type table keeps the version they were made under.
struct ProblemCache {
  std::mutex lock;
  int32_t version = -1;
  std::unordered_map<std::u16string, std::optional<std::u16string>, ProblemKeyHash, ProblemKeyEqual>
      answers;

  // Drops every answer of an older table; the lock is held.
  void Follow(int32_t current) {
    if (version == current) return;
    answers.clear();
    version = current;
  }
};

}  // namespace

std::optional<std::u16string> ArgumentKinds::Problem(std::optional<std::u16string_view> type_text,
                                                     std::optional<std::u16string_view> kind,
                                                     std::optional<std::u16string_view> text) {
  if (!type_text || Trimming::IsWhiteSpaceOnly(*type_text) || !kind || *kind == u"any" ||
      *kind == u"null")
    return std::nullopt;
  // This answer depends on the literal's content and may quote it, so it bypasses the cache.
  if (text) return Judge(*type_text, *kind, text);
  static ProblemCache cache;
  const ProblemKey key{*type_text, *kind};
  // Read before Judge runs: if the table changes meanwhile, the answer is at most filed under the
  // old number, and the next Follow with the new one drops it.
  const int32_t version = NativeTypes::Version();
  {
    std::lock_guard<std::mutex> guard(cache.lock);
    cache.Follow(version);
    auto found = cache.answers.find(key);
    // Copied out while the lock is held. A stored empty answer is a hit too: it means the kind
    // fits.
    if (found != cache.answers.end()) return found->second;
  }
  // Runs outside the lock so that other callers aren't held up. Two threads may work out the same
  // pair; emplace then keeps the entry that came first.
  std::optional<std::u16string> answer = Judge(*type_text, *kind, std::nullopt);
  std::lock_guard<std::mutex> guard(cache.lock);
  // An answer made while the table changed under it is not kept.
  if (cache.version == version && cache.answers.size() < kCacheLimit) {
    std::u16string kept(key.Type);
    kept += u'\0';
    kept += key.Kind;
    cache.answers.emplace(std::move(kept), answer);
  }
  return answer;
}

std::u16string ArgumentKinds::Message(std::u16string_view name, std::u16string_view problem,
                                      std::optional<std::u16string_view> type_text) {
  std::u16string n(name);
  // Matches the ending that ContentProblem builds from ContentPhrase for "csv", so the wordings
  // must change together.
  if (problem.ends_with(u", but this is csv text"))
    return u"The '" + n + u"' argument needs " + std::u16string(problem) +
           u", not a file. Read its cells with ->cells().";
  std::u16string out = u"The '" + n + u"' argument needs " + std::u16string(problem) + u".";
  std::optional<std::u16string> need;
  // The type is read whole, not member by member; "bool?" still brings the flag hint because its
  // "?" is taken off first.
  if (type_text) need = NeedOf(WithoutOneOptional(*type_text));
  if (need && *need == u"bool")
    out += u" It is a flag: write " + n + u" on its own for true, or not " + n + u" for false.";
  else if (need && *need == u"fn")
    out += u" Pass a function such as fn(item) => ..., or a function reference such as @handler.";
  return out;
}

// int, float and number share one phrase, which lets Judge merge them. A name without a phrase
// comes back as it is.
std::u16string ArgumentKinds::Need(std::u16string_view type_name) {
  if (type_name == u"string") return u"text";
  if (type_name == u"int" || type_name == u"float" || type_name == u"number") return u"a number";
  if (type_name == u"bool") return u"true or false";
  if (type_name == u"list") return u"a list";
  if (type_name == u"map") return u"a map";
  if (type_name == u"fn") return u"a function";
  if (type_name == u"date") return u"a date";
  return std::u16string(type_name);
}

bool ArgumentKinds::IsContent(std::u16string_view kind) {
  return kind == u"csv" || kind == u"json" || kind == u"markdown" || kind == u"latex";
}

}  // namespace Wendril::Syntax
