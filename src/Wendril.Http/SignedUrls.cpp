/*
 * Signs links with the application secret and checks them later. Sign drops the fragment, adds the
 * expiry when one is given and puts the signature last; IsValid cuts that last part off again,
 * verifies the rest and only then looks at the expiry. Both pass the link through Canonical, so a
 * change in its result invalidates links already handed out.
 */
#include "Wendril.Http/SignedUrls.h"

#include "Platform/Http/UrlText.h"
#include "Wendril.Core/Runtime/Services/AppSecret.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Http {
namespace {

// A purpose of its own: no other signature of the application secret verifies here.
constexpr std::u16string_view kPurpose = u"wendril.signed-url";

std::u16string Decoded(std::u16string_view text) {
  return Syntax::Utf8::Decode(Platform::Http::UrlText::Decode(Syntax::Utf8::Encode(text), false));
}

}  // namespace

// The path is decoded and the query left alone: /a%20b?x=%20 becomes /a b?x=%20, so a path
// verifies in either spelling.
std::u16string SignedUrls::Canonical(std::u16string_view url) {
  std::size_t mark = url.find(u'?');
  if (mark == std::u16string_view::npos) return Decoded(url);
  return Decoded(url.substr(0, mark)) + std::u16string(url.substr(mark));
}

std::u16string SignedUrls::Sign(std::u16string_view url, std::optional<std::int64_t> expires) {
  std::u16string link(url.substr(0, url.find(u'#')));
  if (expires) {
    link += link.find(u'?') == std::u16string::npos ? u"?" : u"&";
    link += u"expires=" + Syntax::Utf8::Decode(std::to_string(*expires));
  }
  std::u16string signature = Core::AppSecret::Sign(kPurpose, Canonical(link));
  // Asked again, since the expiry may have begun the query.
  link += link.find(u'?') == std::u16string::npos ? u"?" : u"&";
  return link + u"signature=" + signature;
}

bool SignedUrls::IsValid(std::u16string_view url, double now) {
  if (url.empty()) return false;
  std::size_t at = url.rfind(u"signature=");
  if (at == std::u16string_view::npos || at == 0) return false;
  if (url[at - 1] != u'?' && url[at - 1] != u'&') return false;
  // Ten is the length of signature=, and the text stops before the separator:
  // /a?expires=50&signature=X gives X and /a?expires=50, which is what Sign signed.
  std::u16string_view signature = url.substr(at + 10);
  std::u16string_view text = url.substr(0, at - 1);
  if (!Core::AppSecret::Verify(kPurpose, Canonical(text), signature)) return false;
  std::size_t mark = text.find(u'?');
  if (mark == std::u16string_view::npos) return true;
  std::u16string_view query = text.substr(mark + 1);
  std::size_t start = 0;
  while (start <= query.size()) {
    std::size_t end = query.find(u'&', start);
    if (end == std::u16string_view::npos) end = query.size();
    std::u16string_view part = query.substr(start, end - start);
    if (part.size() > 7 && part.starts_with(u"expires=")) {
      std::u16string_view digits = part.substr(8);
      if (digits.empty()) return false;
      // A double keeps growing on a long run of digits where an integer would overflow.
      double seconds = 0;
      for (char16_t c : digits) {
        if (c < u'0' || c > u'9') return false;
        seconds = seconds * 10 + (c - u'0');
      }
      return now < seconds;
    }
    start = end + 1;
  }
  return true;
}

}  // namespace Wendril::Http
