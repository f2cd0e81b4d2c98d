/*
 * Builds entity tags and Cache-Control values, and wraps request handlers so that their answers
 * can be tagged, given cache headers or replayed from memory. The three middleware functions check
 * their own argument before they call `next`, so a bad argument fails before the handler has run.
 * They share one test for read requests and one If-None-Match comparison, which decides when a 304
 * replaces the full answer. Replayed answers live in process-wide stores, one per site root, each
 * guarded by its own mutex. `EtagCommand` makes the same comparison from inside a running page and
 * ends it by throwing.
 */
#include "Wendril.Http/HttpCaching.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

#include <openssl/evp.h>
#include <openssl/sha.h>

#include "Wendril.Core/Runtime/Values/Duration.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Http/HttpAbortSignal.h"
#include "Wendril.Http/HttpApp.h"
#include "Wendril.Http/RequestContext.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Http {
namespace {

using Core::MapObject;
using Core::Value;
using Core::WendrilException;

// These directives stand alone, while those in `kValued` must be followed by "=" and digits. Both
// lists are lower case because pieces are lowered before the lookup.
constexpr std::array<std::u16string_view, 9> kFlags = {
    u"public",          u"private",          u"no-cache",        u"no-store", u"no-transform",
    u"must-revalidate", u"proxy-revalidate", u"must-understand", u"immutable"};
constexpr std::array<std::u16string_view, 4> kValued = {
    u"max-age", u"s-maxage", u"stale-while-revalidate", u"stale-if-error"};

std::u16string Trim(std::u16string_view text) {
  std::size_t start = 0, end = text.size();
  while (start < end && Syntax::CharClass::IsWhiteSpace(text[start])) ++start;
  while (end > start && Syntax::CharClass::IsWhiteSpace(text[end - 1])) --end;
  return std::u16string(text.substr(start, end - start));
}

bool AllDigits(std::u16string_view text) {
  // Empty text is refused here so that "max-age=" without a number is an error.
  if (text.empty()) return false;
  for (char16_t c : text) {
    if (!Syntax::CharClass::IsDigit(c)) return false;
  }
  return true;
}

template <std::size_t N>
bool OneOf(const std::array<std::u16string_view, N>& list, std::u16string_view text) {
  for (auto item : list) {
    if (item == text) return true;
  }
  return false;
}

std::u16string DirectiveError(std::u16string_view piece) {
  std::u16string text = u"'" + std::u16string(piece) +
                        u"' isn't a Cache-Control directive. Use a number of seconds (300), ";
  for (auto flag : kFlags) text += std::u16string(flag) + u", ";
  text += u"or ";
  for (std::size_t i = 0; i < kValued.size(); ++i) {
    text += (i ? u", " : u"") + std::u16string(kValued[i]) + u"=seconds";
  }
  return text + u".";
}

// One answer kept by `cache_response`, with its absolute expiry.
struct Kept {
  int Status = 200;
  std::u16string Body;
  std::optional<std::string> BodyBytes;
  std::optional<std::u16string> Type;
  std::vector<std::pair<std::u16string, std::u16string>> Headers;
  // The steady clock is used so that a change of the system time neither ends nor extends a kept
  // answer.
  std::chrono::steady_clock::time_point Expiry;
};

// The process's memory stores, one per application ("http:" + its root). A store holds at most
// kMostKept answers: past that, ended entries go first, then the oldest write.
constexpr std::size_t kMostKept = 10000;
struct Store {
  // Keyed by the request's `url` entry. Hold `Lock` for any access, including while using a
  // reference to an entry, since another thread may replace or erase it.
  std::mutex Lock;
  std::map<std::u16string, Kept> Entries;
};

// The function's own mutex guards only the table of stores; callers must still take the returned
// store's lock. A store is created on first use and stays for the life of the process.
std::shared_ptr<Store> StoreNamed(const std::u16string& name) {
  static std::mutex lock;
  static std::map<std::u16string, std::shared_ptr<Store>> stores;
  std::lock_guard guard(lock);
  auto& store = stores[name];
  if (!store) store = std::make_shared<Store>();
  return store;
}

// A number of seconds or a duration text such as 5m or 1h30m, from just above 0 to 100 years.
double Lifetime(const std::u16string& text) {
  double seconds = 0;
  std::string digits = Syntax::Utf8::Encode(text);
  char* stop = nullptr;
  double number = std::strtod(digits.c_str(), &stop);
  // The text counts as a plain number only if strtod consumed all of it: "300" is 300 seconds,
  // while "5m" stops at the "m" and is read as a duration.
  if (!digits.empty() && stop && *stop == '\0') {
    seconds = number;
  } else {
    seconds = Core::Duration::Seconds(Value::Text(text), u"A time limit (ttl)");
  }
  // The negated test also refuses NaN, which strtod accepts as text and which a plain `seconds <=
  // 0` would let through.
  if (!(seconds > 0) || std::isinf(seconds)) {
    throw WendrilException(u"A time limit must be more than 0 seconds, not " + text + u".",
                           u"Argument");
  }
  // 100 years of 365.25 days, at 86400 seconds a day. The limit also keeps the later conversion to
  // clock ticks within range.
  if (seconds > 3155760000.0) {
    throw WendrilException(u"A time limit can be at most 100 years, not " + text +
                               u". Leave it out to keep a value until it is removed.",
                           u"Argument");
  }
  return seconds;
}

}  // namespace

std::u16string HttpCaching::CacheControl(const std::optional<std::u16string>& directives) {
  std::vector<std::u16string> added;
  bool bare = false;
  std::u16string_view text = directives ? std::u16string_view(*directives) : u"";
  std::size_t start = 0;
  // `<=` lets empty text make one pass; after the last piece `start` is size + 1, which ends the
  // loop. Blank pieces, as in "300;", are skipped.
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(u",;", start);
    if (end == std::u16string_view::npos) end = text.size();
    std::u16string written = Trim(text.substr(start, end - start));
    start = end + 1;
    if (written.empty()) continue;
    std::u16string piece = Syntax::TextCase::ToLowerInvariant(written);
    // Accepts the underscore spelling, and the next step drops inner spaces, so "Max_Age = 60"
    // becomes "max-age=60". Errors still quote the piece as it was written.
    for (std::size_t at; (at = piece.find(u"max_age")) != std::u16string::npos;) {
      piece.replace(at, 7, u"max-age");
    }
    std::erase(piece, u' ');
    if (AllDigits(piece)) {
      added.push_back(u"max-age=" + piece);
      bare = true;
      continue;
    }
    std::size_t equals = piece.find(u'=');
    // A piece that begins with "=" has no name, so it falls through to the flag test and is
    // refused there.
    if (equals != std::u16string::npos && equals > 0) {
      if (!OneOf(kValued, std::u16string_view(piece).substr(0, equals)) ||
          !AllDigits(std::u16string_view(piece).substr(equals + 1))) {
        throw WendrilException(DirectiveError(written), u"Http");
      }
    } else if (!OneOf(kFlags, piece)) {
      throw WendrilException(DirectiveError(written), u"Http");
    }
    added.push_back(piece);
  }
  if (added.empty()) {
    throw WendrilException(u"Cache-Control needs at least one directive, such as 300 or no-store.",
                           u"Http");
  }
  // Only the bare number form implies "public". "300, private" gives "max-age=300, private", and a
  // spelled out "max-age=300" stays as it is.
  if (bare) {
    bool scoped = false;
    for (const auto& item : added) {
      scoped = scoped || item == u"public" || item == u"private" || item == u"no-store";
    }
    if (!scoped) added.insert(added.begin(), u"public");
  }
  // Drops exact repeats and keeps the first place of each. Two different values of one directive,
  // such as max-age=60 and max-age=300, both stay.
  std::u16string result;
  std::vector<std::u16string> seen;
  for (const auto& item : added) {
    if (std::find(seen.begin(), seen.end(), item) != seen.end()) continue;
    seen.push_back(item);
    result += (result.empty() ? u"" : u", ") + item;
  }
  return result;
}

std::u16string HttpCaching::Tag(std::string_view bytes, bool weak) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  // The 32 digest bytes encode to 44 characters plus a closing zero byte, which fits the buffer.
  unsigned char encoded[64] = {};
  EVP_EncodeBlock(encoded, digest, SHA256_DIGEST_LENGTH);
  std::u16string text;
  // 27 characters carry 162 bits of the digest, and stopping there leaves out the "=" padding. "+"
  // and "/" are swapped for "-" and "_". Changing the length or alphabet changes every tag, so
  // copies held by clients would no longer match.
  for (int i = 0; i < 27; ++i) {
    char c = static_cast<char>(encoded[i]);
    text += c == '+' ? u'-' : c == '/' ? u'_' : static_cast<char16_t>(c);
  }
  return (weak ? u"W/\"" : u"\"") + text + u"\"";
}

std::u16string HttpCaching::Tag(const HttpResponse& response, bool weak) {
  // Raw bytes take precedence over the text body when both are present.
  if (response.BodyBytes) return Tag(*response.BodyBytes, weak);
  return Tag(Syntax::Utf8::Encode(response.Body), weak);
}

std::u16string HttpCaching::TagFor(const Value& value, bool weak) {
  Value plain = Core::Values::Unwrap(value);
  if (plain.IsText()) return Tag(Syntax::Utf8::Encode(plain.TextOrEmpty()), weak);
  return Tag(Syntax::Utf8::Encode(Core::Values::ToJson(plain, false)), weak);
}

bool HttpCaching::Matches(const std::optional<std::u16string>& if_none_match,
                          std::u16string_view tag) {
  if (!if_none_match || Trim(*if_none_match).empty() || tag.empty()) return false;
  // Dropping the W/ prefix on both sides makes W/"a" and "a" equal. The quotes stay part of the
  // comparison.
  auto opaque = [](std::u16string_view text) {
    std::u16string trimmed = Trim(text);
    if (trimmed.starts_with(u"W/")) trimmed.erase(0, 2);
    return trimmed;
  };
  std::u16string wanted = opaque(tag);
  std::u16string_view list = *if_none_match;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(u',', start);
    if (end == std::u16string_view::npos) end = list.size();
    std::u16string_view piece = list.substr(start, end - start);
    start = end + 1;
    if (Trim(piece) == u"*" || opaque(piece) == wanted) return true;
  }
  return false;
}

bool HttpCaching::IsRead(const Value& request) {
  Value method;
  if (auto* map = request.As<MapObject>()) map->TryGet(u"method", method);
  // The comparison is case-sensitive, and a request that is not a map, or has no method, is not a
  // read. A true result therefore also tells callers that the request is a map.
  return method.IsText() && (method.TextView() == u"GET" || method.TextView() == u"HEAD");
}

Core::Ref<HttpResponse> HttpCaching::NotModified(const HttpResponse& response) {
  auto answer = HttpResponse::Make(304, u"", std::nullopt);
  // The header lines, the tag among them, are carried over; the body and content type are left
  // out.
  answer->Lines = response.Lines;
  return answer;
}

Core::Ref<HttpResponse> HttpCaching::Etag(const std::optional<std::u16string>& mode,
                                          const Value& request,
                                          const BuiltInMiddleware::Next& next) {
  std::u16string chosen = Syntax::TextCase::ToLowerInvariant(Trim(mode.value_or(u"")));
  if (!chosen.empty() && chosen != u"strong" && chosen != u"weak") {
    throw WendrilException(u"etag:" + mode.value_or(u"") + u": use etag, etag:strong or etag:weak.",
                           u"Http");
  }
  Core::Ref<HttpResponse> answer = next(request);
  if (!IsRead(request) || answer->Status != 200) return answer;
  // A tag set by the handler is kept, whatever mode was asked for. Setting one when it is missing
  // is also what makes the dereference below valid.
  if (!answer->Header(u"ETag")) answer->SetHeader(u"ETag", Tag(*answer, chosen == u"weak"));
  if (Matches(BuiltInMiddleware::Header(request, u"if-none-match"), *answer->Header(u"ETag"))) {
    return NotModified(*answer);
  }
  return answer;
}

Core::Ref<HttpResponse> HttpCaching::SetCacheControl(
    const std::optional<std::u16string>& directives, const Value& request,
    const BuiltInMiddleware::Next& next) {
  if (!directives || Trim(*directives).empty()) {
    throw WendrilException(
        u"cache_control needs directives, such as cache_control:300 or "
        u"cache_control:private;max-age=60.",
        u"Http");
  }
  std::u16string normal = CacheControl(directives);
  Core::Ref<HttpResponse> answer = next(request);
  // 304 is included so that a revalidated copy gets the same caching rules as a full answer. A
  // Cache-Control set by the handler wins over the one given here.
  bool fits = (answer->Status >= 200 && answer->Status <= 299) || answer->Status == 304;
  if (fits && IsRead(request) && !answer->Header(u"Cache-Control")) {
    answer->SetHeader(u"Cache-Control", normal);
  }
  return answer;
}

Core::Ref<HttpResponse> HttpCaching::CacheResponse(const std::optional<std::u16string>& lifetime,
                                                   RequestContext& context, const Value& request,
                                                   const BuiltInMiddleware::Next& next) {
  std::u16string given = Trim(lifetime.value_or(u""));
  // A missing or blank lifetime means 60 seconds. It is parsed before the request method is looked
  // at, so a bad value fails for writes too.
  double seconds = Lifetime(given.empty() ? u"60" : given);
  if (!IsRead(request)) return next(request);
  auto* map = request.As<MapObject>();
  Value cookies;
  // Credentials or cookies mean the answer may belong to one caller, so such requests neither read
  // from the store nor write to it.
  bool personal =
      BuiltInMiddleware::Header(request, u"authorization").has_value() ||
      BuiltInMiddleware::Header(request, u"cookie").has_value() ||
      (map->TryGet(u"cookies", cookies) && cookies.IsMap() && cookies.As<MapObject>()->Count() > 0);
  if (personal) {
    Core::Ref<HttpResponse> answer = next(request);
    answer->SetHeader(u"X-Cache", u"MISS");
    return answer;
  }
  std::u16string url = context.Entry(u"url");
  std::shared_ptr<Store> store = StoreNamed(u"http:" + context.App.SiteRoot);
  // Taken before the handler runs, so the lifetime counts from the lookup: with 60 seconds and a
  // handler that takes 5, the kept answer has 55 left when it is stored.
  auto now = std::chrono::steady_clock::now();
  {
    // The answer is rebuilt as a new object while the lock is held, because `kept` refers into the
    // map. An entry past its expiry counts as a miss and stays until it is replaced or evicted.
    std::unique_lock guard(store->Lock);
    auto found = store->Entries.find(url);
    if (found != store->Entries.end() && found->second.Expiry > now) {
      const Kept& kept = found->second;
      auto answer = HttpResponse::Make(kept.Status, kept.Body, kept.Type);
      answer->BodyBytes = kept.BodyBytes;
      for (const auto& [name, value] : kept.Headers) answer->SetHeader(name, value);
      guard.unlock();
      answer->SetHeader(u"X-Cache", u"HIT");
      auto etag = answer->Header(u"ETag");
      if (etag && Matches(BuiltInMiddleware::Header(request, u"if-none-match"), *etag)) {
        return NotModified(*answer);
      }
      return answer;
    }
  }
  // The store is not locked while the handler runs, so slow handlers don't block other URLs. Two
  // misses for one URL at the same time both run the handler, and the later write stays.
  Core::Ref<HttpResponse> answer = next(request);
  // Without sign-in no request starts a session, so only a cookie the answer sets makes it
  // private.
  bool is_private = answer->Header(u"Set-Cookie").has_value();
  std::u16string control =
      Syntax::TextCase::ToLowerInvariant(answer->Header(u"Cache-Control").value_or(u""));
  if (answer->Status == 200 && !is_private && control.find(u"no-store") == std::u16string::npos &&
      control.find(u"private") == std::u16string::npos) {
    Kept kept;
    kept.Status = answer->Status;
    kept.Body = answer->Body;
    kept.BodyBytes = answer->BodyBytes;
    kept.Type = answer->ContentType;
    kept.Headers = answer->HeaderLines();
    kept.Expiry = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(seconds));
    std::lock_guard guard(store->Lock);
    // Replacing an entry doesn't grow the map, so room is made only for a new URL.
    if (store->Entries.size() >= kMostKept && !store->Entries.count(url)) {
      std::erase_if(store->Entries, [&](const auto& entry) { return entry.second.Expiry <= now; });
      if (store->Entries.size() >= kMostKept) {
        // A linear scan for the entry that expires soonest. With equal lifetimes that is the one
        // whose lookup came first; with mixed lifetimes a recent short-lived answer can go before
        // an older long-lived one.
        auto oldest = store->Entries.begin();
        for (auto at = store->Entries.begin(); at != store->Entries.end(); ++at) {
          if (at->second.Expiry < oldest->second.Expiry) oldest = at;
        }
        store->Entries.erase(oldest);
      }
    }
    store->Entries[url] = std::move(kept);
  }
  // Set after the headers were copied into the store, so a replayed answer doesn't start out with
  // this MISS.
  answer->SetHeader(u"X-Cache", u"MISS");
  return answer;
}

std::u16string HttpCaching::EtagCommand(RequestContext* context, const Value& value, bool weak) {
  if (!context) {
    throw WendrilException(u"@etag() works while wendril serve handles a request.", u"Http");
  }
  std::u16string tag = TagFor(value, weak);
  // The tag is made pending before the comparison, so that it is among the headers copied to the
  // 304 below as well as available to a normal answer.
  context->SetPending(u"ETag", tag);
  if (IsRead(context->Request) &&
      Matches(BuiltInMiddleware::Header(context->Request, u"if-none-match"), tag)) {
    auto answer = HttpResponse::Make(304, u"", std::nullopt);
    for (const auto& [name, text] : context->PendingHeaders) answer->SetHeader(name, text);
    // Throwing skips the rest of the page, so work placed after the command is not done when the
    // client's copy is current.
    throw HttpAbortSignal(answer);
  }
  return tag;
}

}  // namespace Wendril::Http
