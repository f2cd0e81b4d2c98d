// The standard reason phrases of the IANA HTTP status code registry.
#include "Wendril.Web/Pages/PageServer.h"

namespace Wendril::Web {

// Maps a status code to its phrase and does nothing else, so the result depends on the number
// alone. BodyError joins the status, a space and this phrase to form the title and heading of its
// page.
std::u16string PageServer::ReasonPhrase(int status) {
  switch (status) {
    case 100:
      return u"Continue";
    case 101:
      return u"Switching Protocols";
    case 102:
      return u"Processing";
    case 103:
      return u"Early Hints";
    case 200:
      return u"OK";
    case 201:
      return u"Created";
    case 202:
      return u"Accepted";
    case 203:
      return u"Non-Authoritative Information";
    case 204:
      return u"No Content";
    case 205:
      return u"Reset Content";
    case 206:
      return u"Partial Content";
    case 207:
      return u"Multi-Status";
    case 208:
      return u"Already Reported";
    case 226:
      return u"IM Used";
    case 300:
      return u"Multiple Choices";
    case 301:
      return u"Moved Permanently";
    case 302:
      return u"Found";
    case 303:
      return u"See Other";
    case 304:
      return u"Not Modified";
    case 305:
      return u"Use Proxy";
    // There is no case for 306, so it takes the default branch like any other unlisted number.
    case 307:
      return u"Temporary Redirect";
    case 308:
      return u"Permanent Redirect";
    case 400:
      return u"Bad Request";
    case 401:
      return u"Unauthorized";
    case 402:
      return u"Payment Required";
    case 403:
      return u"Forbidden";
    case 404:
      return u"Not Found";
    case 405:
      return u"Method Not Allowed";
    case 406:
      return u"Not Acceptable";
    case 407:
      return u"Proxy Authentication Required";
    case 408:
      return u"Request Timeout";
    case 409:
      return u"Conflict";
    case 410:
      return u"Gone";
    case 411:
      return u"Length Required";
    case 412:
      return u"Precondition Failed";
    // This is the phrase BodyError shows for a body over its limit: the heading reads "413 Payload
    // Too Large", while the sentence below it comes from BodyErrorMessage. Changing the text here
    // changes that page.
    case 413:
      return u"Payload Too Large";
    case 414:
      return u"URI Too Long";
    case 415:
      return u"Unsupported Media Type";
    case 416:
      return u"Range Not Satisfiable";
    case 417:
      return u"Expectation Failed";
    // The numbers from 418 to 420 have no case and give the empty text.
    case 421:
      return u"Misdirected Request";
    case 422:
      return u"Unprocessable Entity";
    case 423:
      return u"Locked";
    case 424:
      return u"Failed Dependency";
    case 425:
      return u"Too Early";
    case 426:
      return u"Upgrade Required";
    case 428:
      return u"Precondition Required";
    case 429:
      return u"Too Many Requests";
    case 431:
      return u"Request Header Fields Too Large";
    case 451:
      return u"Unavailable For Legal Reasons";
    case 500:
      return u"Internal Server Error";
    case 501:
      return u"Not Implemented";
    case 502:
      return u"Bad Gateway";
    case 503:
      return u"Service Unavailable";
    case 504:
      return u"Gateway Timeout";
    case 505:
      return u"HTTP Version Not Supported";
    case 506:
      return u"Variant Also Negotiates";
    case 507:
      return u"Insufficient Storage";
    case 508:
      return u"Loop Detected";
    case 510:
      return u"Not Extended";
    case 511:
      return u"Network Authentication Required";
    // Unlisted codes give an empty text rather than an error, so callers must cope with a missing
    // phrase. With 599, BodyError would build the heading "599 " with nothing after the space.
    default:
      return u"";
  }
}

}  // namespace Wendril::Web
