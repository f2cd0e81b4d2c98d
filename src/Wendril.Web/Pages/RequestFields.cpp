/*
 * Holds the descriptive tables for the request map as function-local statics, which are built on
 * first use and then handed out by reference, so callers share one copy.
 */
#include "Wendril.Web/Pages/RequestFields.h"

namespace Wendril::Web {

// The names and their order match the keys that RequestMap sets, so a field added in one place
// needs its counterpart in the other. The views point at string literals, which live as long as
// the program.
const std::vector<RequestField>& RequestFields::All() {
  static const std::vector<RequestField> kFields = {
      {u"method", u"string", u"The HTTP method, such as GET or POST."},
      {u"scheme", u"string", u"The request scheme, such as http or https."},
      {u"path", u"string", u"The path, such as /people."},
      {u"url", u"string", u"The path with its query string, such as /people?page=2."},
      {u"query", u"map", u"Query string values: $request.query.page."},
      {u"form", u"map", u"Posted form fields: $request.form.email."},
      {u"files", u"map",
       u"Uploaded files by input name, each a list of { name, type, size, bytes } where bytes is "
       u"base64: $request.files.avatar[0]."},
      {u"headers", u"map", u"Request headers with lowercase names."},
      {u"cookies", u"map", u"Cookies sent by the client."},
      {u"body", u"string", u"The raw request body."},
      {u"params", u"map", u"Parameters captured from the request path."},
      {u"route_info", u"map", u"Metadata of the matched route or file-based page."},
  };
  return kFields;
}

const RequestField& RequestFields::Locale() {
  static const RequestField kLocale = {u"locale", u"string",
                                       u"The locale when a page matches a locale-prefixed path."};
  return kLocale;
}

}  // namespace Wendril::Web
