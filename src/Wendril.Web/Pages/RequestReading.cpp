// The request map: query, headers, cookies and the body read within the
// site's limits, URL-encoded and multipart forms, uploads, and the answers to
// bodies that cannot be read.
#include <map>

#include "Platform/Http/HttpRequest.h"
#include "Platform/Http/MultipartReader.h"
#include "Platform/Http/UrlText.h"
#include "Wendril.Core/Runtime/Natives/Base64Type.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Web/Pages/LiveActionStream.h"
#include "Wendril.Web/Pages/PageServer.h"

namespace Wendril::Web {
namespace {

using Core::ListObject;
using Core::MapObject;
using Core::Value;
using Platform::Http::UrlText;

// Serves as the message of the 413 failures thrown by BuildRequest. ReadPageRequest passes on only
// the status, and the page's wording comes from BodyErrorMessage.
constexpr const char* kTooLarge = "The request is too large.";
// Room for the multipart framing around the uploads: 1 MiB plus 64 KiB.
constexpr std::uint64_t kUploadSlack = 1114112;
// 1 MiB, applied to a live JSON body and equally to the "state" part of a live upload, whatever
// the site's own body limit is.
constexpr std::uint64_t kLiveBodyLimit = 1048576;

Value Text(std::string_view bytes) { return Value::Text(Syntax::Utf8::Decode(bytes)); }

// Several values of one name become a list of texts; one stays a text.
Value RequestValue(const std::vector<std::optional<std::string>>& values) {
  // A name sent without a value becomes the empty text. PairMap hands over at least one value per
  // name.
  if (values.size() == 1) return Text(values[0].value_or(""));
  std::vector<Value> items;
  for (const auto& value : values) items.push_back(Text(value.value_or("")));
  return Value::Object(ListObject::Make(std::move(items)));
}

// Pairs grouped by name, in the order names first appear.
Value PairMap(const std::vector<std::pair<std::string, std::optional<std::string>>>& pairs) {
  // The std::map sorts its keys, so the order of first appearance is kept separately. The pairs
  // b=1, a=2, b=3 give b with the list "1", "3", and then a with the text "2".
  std::vector<std::string> order;
  std::map<std::string, std::vector<std::optional<std::string>>> grouped;
  for (const auto& [name, value] : pairs) {
    auto& values = grouped[name];
    // An empty list means the name is new, so this test has to come before the push_back.
    if (values.empty()) order.push_back(name);
    values.push_back(value);
  }
  auto map = MapObject::Make();
  for (const auto& name : order) map->Set(Syntax::Utf8::Decode(name), RequestValue(grouped[name]));
  return Value::Object(map);
}

// Drops parameters and outer blanks and lowers ASCII letters, so "Text/HTML; charset=utf-8"
// compares as "text/html". An empty header gives an empty result.
std::string MediaType(std::string_view content_type) {
  std::string_view media = content_type.substr(0, content_type.find(';'));
  while (!media.empty() && (media.front() == ' ' || media.front() == '\t')) media.remove_prefix(1);
  while (!media.empty() && (media.back() == ' ' || media.back() == '\t')) media.remove_suffix(1);
  std::string lower(media);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower;
}

// UTF-8 unless a byte-order mark names another Unicode encoding; the mark is dropped.
std::u16string DecodeBody(std::string_view bytes) {
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  if (bytes.size() >= 2 && (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF")) {
    bool little = bytes[0] == '\xFF';
    std::u16string text;
    // Starts after the two-byte mark and reads whole pairs; an odd byte at the end is dropped. The
    // bytes FF FE 41 00 give a = 0x41 and b = 0, which is the letter "A".
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      // A plain char may be signed, and a byte from 0x80 up would then spread its sign over the
      // other half of the unit.
      unsigned char a = static_cast<unsigned char>(bytes[i]);
      unsigned char b = static_cast<unsigned char>(bytes[i + 1]);
      text.push_back(static_cast<char16_t>(little ? a | (b << 8) : (a << 8) | b));
    }
    return text;
  }
  return Syntax::Utf8::Decode(bytes);
}

// Backslashes are turned into slashes first, so both path styles are cut at the last separator:
// "C:\\dir\\a.png" gives "a.png". A name that ends in a separator gives the empty text.
std::u16string FileNameOf(std::string_view sent) {
  std::u16string name = Syntax::Utf8::Decode(sent);
  for (char16_t& c : name) {
    if (c == u'\\') c = u'/';
  }
  std::size_t slash = name.rfind(u'/');
  return slash == std::u16string::npos ? name : name.substr(slash + 1);
}

Value Cookies(const std::optional<std::string>& header) {
  auto map = MapObject::Make();
  if (!header) return Value::Object(map);
  std::string_view rest = *header;
  while (!rest.empty()) {
    std::size_t end = rest.find_first_of(";,");
    std::string_view piece = rest.substr(0, end);
    // The rest is advanced before the piece is examined, so the `continue` below cannot repeat the
    // same piece.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
    while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
    std::size_t equals = piece.find('=');
    // Pieces without "=" or with nothing before it are skipped. An empty value, as in "a=", is
    // kept.
    if (equals == 0 || equals == std::string_view::npos) continue;
    std::string_view value = piece.substr(equals + 1);
    // The length check keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    std::u16string name = Syntax::Utf8::Decode(piece.substr(0, equals));
    // The first cookie of a name wins: "a=1; a=2" gives "1". Only the value goes through the URL
    // decoding, not the name.
    if (!map->Contains(name)) map->Set(name, Text(UrlText::Decode(value, false)));
  }
  return Value::Object(map);
}

// Declared ahead because the BuildRequest overloads call it before its definition further down.
Value RequestMap(PageRequest& request, const Core::Ref<MapObject>& form,
                 const Core::Ref<MapObject>& files, std::u16string body);

// The file parts as upload maps, by input name; false when a file has no input name.
bool AddUploads(MapObject& files, const std::vector<Platform::Http::MultipartPart>& parts) {
  for (const auto& part : parts) {
    if (!part.FileName) continue;
    if (part.Name.empty()) return false;
    // Browsers send such a part for a file input left empty, so it is no upload. The name check
    // comes first, so an empty part without an input name still fails the request.
    if (part.FileName->empty() && part.Content.empty()) continue;
    auto upload = MapObject::Make();
    upload->Set(u"name", Value::Text(FileNameOf(*part.FileName)));
    upload->Set(u"type",
                Text(part.ContentType.empty() ? "application/octet-stream" : part.ContentType));
    upload->Set(u"size", Value::Number(static_cast<double>(part.Content.size())));
    upload->Set(u"bytes", Core::Base64Type::EncodeBytes(
                              std::vector<std::uint8_t>(part.Content.begin(), part.Content.end())));
    std::u16string name = Syntax::Utf8::Decode(part.Name);
    Value list;
    if (!files.TryGet(name, list)) {
      list = Value::Object(ListObject::Make());
      // The new list is stored before the upload is appended, which relies on the map and the
      // local value sharing one list object.
      files.Set(name, list);
    }
    list.As<ListObject>()->Append(Value::Object(upload));
  }
  return true;
}

}  // namespace

// A missing header gives nullopt, which callers can tell from a header sent with an empty value.
std::optional<std::u16string> PageRequest::Header(std::u16string_view name) const {
  auto value = Http.Header(Syntax::Utf8::Encode(name));
  if (!value) return std::nullopt;
  return Syntax::Utf8::Decode(*value);
}

bool PageServer::IsUrlEncodedForm(std::u16string_view content_type) {
  return MediaType(Syntax::Utf8::Encode(content_type)) == "application/x-www-form-urlencoded";
}

Value PageServer::UrlEncodedForm(std::string_view body) { return PairMap(UrlText::Pairs(body)); }

// Mirrors the two size checks in BuildRequest, so the formulas must change together. An upload
// limit of 10485760 gives a ceiling of 11599872 for a multipart body.
std::uint64_t PageServer::BodyCeiling(const PageSite& site, const std::string& content_type) {
  if (MediaType(content_type) == "multipart/form-data") return site.UploadLimit + kUploadSlack;
  return site.BodyLimit;
}

// For callers that already hold the body text: nothing is parsed or checked against a limit, and
// "form" and "files" stay empty. The live requests below use it.
Value PageServer::BuildRequest(PageRequest& request, std::u16string body) {
  return RequestMap(request, MapObject::Make(), MapObject::Make(), std::move(body));
}

// Fills "form" and "files" from a multipart body and leaves "body" empty; for other types "body"
// holds the decoded text. Throws BodyFailure with status 413 or 400, which ReadPageRequest turns
// into an error page.
Value PageServer::BuildRequest(PageRequest& request, std::uint64_t upload_limit,
                               std::uint64_t body_limit) {
  Platform::Http::HttpRequest& http = request.Http;
  auto form = MapObject::Make();
  auto files = MapObject::Make();
  std::u16string body;
  std::string content_type = http.Header("content-type").value_or("");
  std::string media = MediaType(content_type);
  if (media == "multipart/form-data") {
    // Checked before parsing, so an oversized body costs no further work. It allows for framing
    // and plain fields; the exact limit on file bytes follows once the parts are known.
    if (http.Body.size() > upload_limit + kUploadSlack) throw BodyFailure(413, kTooLarge);
    auto boundary = Platform::Http::MultipartReader::Boundary(content_type);
    if (!boundary) throw BodyFailure(400, "The multipart body has no boundary.");
    std::vector<Platform::Http::MultipartPart> parts;
    try {
      parts = Platform::Http::MultipartReader::Read(http.Body, *boundary, {});
    } catch (const Platform::Http::MultipartError& e) {
      std::string message = e.what();
      // The status hangs on the word "limit" in the reader's message, so rewording that message
      // would turn a 413 into a 400. The live branch of ReadPageRequest uses the same test.
      bool limit = message.find("limit") != std::string::npos;
      throw BodyFailure(limit ? 413 : 400, limit ? kTooLarge : e.what());
    }
    std::uint64_t uploaded = 0;
    std::vector<std::pair<std::string, std::optional<std::string>>> fields;
    for (const auto& part : parts) {
      if (part.FileName) {
        uploaded += part.Content.size();
      } else {
        fields.emplace_back(part.Name, std::string(part.Content));
      }
    }
    // The limit holds for all files together: with a limit of 1000, two files of 600 bytes add up
    // to 1200 and are refused. This comes before AddUploads, so refused files are not encoded as
    // base64.
    if (uploaded > upload_limit) throw BodyFailure(413, kTooLarge);
    Value field_map = PairMap(fields);
    for (const auto& entry : field_map.As<MapObject>()->Snapshot()) {
      form->Set(entry.Key, entry.Item);
    }
    if (!AddUploads(*files, parts)) throw BodyFailure(400, "A file has no input name.");
  } else {
    if (http.Body.size() > body_limit) throw BodyFailure(413, kTooLarge);
    body = DecodeBody(http.Body);
    if (media == "application/x-www-form-urlencoded") {
      // The form is parsed from the bytes as sent, not from the decoded text in `body`, so a
      // URL-encoded request fills both fields.
      for (const auto& entry : UrlEncodedForm(http.Body).As<MapObject>()->Snapshot()) {
        form->Set(entry.Key, entry.Item);
      }
    }
  }
  return RequestMap(request, form, files, std::move(body));
}

namespace {

// The last step of both BuildRequest overloads, so normal and live requests end up with the same
// set of keys.
Value RequestMap(PageRequest& request, const Core::Ref<MapObject>& form,
                 const Core::Ref<MapObject>& files, std::u16string body) {
  Platform::Http::HttpRequest& http = request.Http;
  auto headers = MapObject::Make();
  for (const auto& [name, value] : http.Headers) {
    std::u16string key = Syntax::TextCase::ToLowerAscii(Syntax::Utf8::Decode(name));
    Value existing;
    // Names are lowered first, so repeats that differ only in case meet here and are joined by a
    // comma in the order sent: "Accept: a" and "accept: b" give "a,b".
    if (headers->TryGet(key, existing)) {
      headers->Set(key, Value::Text(std::u16string(existing.TextView()) + u"," +
                                    Syntax::Utf8::Decode(value)));
    } else {
      headers->Set(key, Text(value));
    }
  }
  auto map = MapObject::Make();
  map->Set(u"method", Value::Text(request.Method));
  map->Set(u"scheme", Value::Text(u"http"));
  map->Set(u"path", Value::Text(request.Path));
  map->Set(u"url", Value::Text(request.Url));
  map->Set(u"query", PairMap(UrlText::Pairs(Syntax::Utf8::Encode(request.Query))));
  map->Set(u"form", Value::Object(form));
  map->Set(u"files", Value::Object(files));
  map->Set(u"headers", Value::Object(headers));
  map->Set(u"cookies", Cookies(http.Header("cookie")));
  map->Set(u"body", Value::Text(body));
  // This field and the next are set even though nothing is known for them here, so the keys are
  // present in each request map.
  map->Set(u"params", Value::Object(MapObject::Make()));
  map->Set(u"route_info", Value());
  // Live actions answering this request stream through its map.
  if (request.LiveStream) request.LiveStream->Bind(Value::Object(map));
  return Value::Object(map);
}

}  // namespace

// Either the map comes back with nullopt, or an empty value with the page to answer with. Callers
// must look at the second part before using the first.
std::pair<Value, std::optional<PageResult>> PageServer::ReadPageRequest(PageRequest& request,
                                                                        std::uint64_t upload_limit,
                                                                        std::uint64_t body_limit) {
  try {
    return {BuildRequest(request, upload_limit, body_limit), std::nullopt};
  } catch (const BodyFailure& failure) {
    return {Value(), BodyError(failure.Status)};
  }
}

// A live request is held to stricter types and sizes, and its failures are answered with a bare
// status instead of the HTML page from BodyError. Other requests go to the overload above.
std::pair<Value, std::optional<PageResult>> PageServer::ReadPageRequest(PageRequest& request,
                                                                        bool live,
                                                                        std::uint64_t upload_limit,
                                                                        std::uint64_t body_limit) {
  if (!live) return ReadPageRequest(request, upload_limit, body_limit);
  Platform::Http::HttpRequest& http = request.Http;
  const std::string content_type = http.Header("content-type").value_or("");
  const std::string media = MediaType(content_type);
  // A missing content type, or one without a slash, is refused before the body is looked at.
  if (media.empty() || media.find('/') == std::string::npos)
    return {Value(), PageResult::Bare(415)};
  if (media == "multipart/form-data") {
    // A live upload: the live request in "state", the files beside it, and nothing else.
    if (http.Body.size() > upload_limit + kUploadSlack) return {Value(), PageResult::Bare(413)};
    auto boundary = Platform::Http::MultipartReader::Boundary(content_type);
    if (!boundary) return {Value(), PageResult::Bare(400)};
    std::vector<Platform::Http::MultipartPart> parts;
    try {
      parts = Platform::Http::MultipartReader::Read(http.Body, *boundary, {});
    } catch (const Platform::Http::MultipartError& e) {
      const bool limit = std::string(e.what()).find("limit") != std::string::npos;
      return {Value(), PageResult::Bare(limit ? 413 : 400)};
    }
    std::size_t fields = 0;
    std::uint64_t uploaded = 0;
    bool has_file = false;
    bool other_field = false;
    std::string_view state;
    for (const auto& part : parts) {
      if (part.FileName) {
        uploaded += part.Content.size();
        has_file = true;
        continue;
      }
      ++fields;
      if (part.Name == "state") {
        // This is a view into the part's content, not a copy, so it may be used only while the
        // parts and the request body are alive.
        state = part.Content;
      } else {
        other_field = true;
      }
    }
    // Two "state" parts also fail here, because each one raises the field count. An upload without
    // a file part is refused as well.
    if (fields != 1 || other_field || !has_file) return {Value(), PageResult::Bare(400)};
    if (state.size() > kLiveBodyLimit || uploaded > upload_limit) {
      return {Value(), PageResult::Bare(413)};
    }
    auto files = MapObject::Make();
    if (!AddUploads(*files, parts)) return {Value(), PageResult::Bare(400)};
    // The text of "state" becomes the request body, so a live upload presents its live request in
    // the same place as a plain JSON one.
    Value map = BuildRequest(request, Syntax::Utf8::Decode(state));
    // The uploads go under a key of their own, and the ordinary "files" field remains an empty
    // map.
    map.As<MapObject>()->Set(u"__wendrilLiveFiles", Value::Object(files));
    return {map, std::nullopt};
  }
  if (media != "application/json") return {Value(), PageResult::Bare(415)};
  if (http.Body.size() > kLiveBodyLimit) return {Value(), PageResult::Bare(413)};
  return {BuildRequest(request, Syntax::Utf8::Decode(http.Body)), std::nullopt};
}

// Only 413 has its own sentence; other statuses share the general one.
std::u16string PageServer::BodyErrorMessage(int status) {
  return status == 413 ? u"The request is too large." : u"The request body could not be read.";
}

// The page is joined from the number and fixed texts, with nothing taken from the request, so no
// HTML escaping is needed.
PageResult PageServer::BodyError(int status) {
  PageResult result = PageResult::Bare(status);
  std::u16string head = Syntax::Utf8::Decode(std::to_string(status)) + u" " + ReasonPhrase(status);
  result.Body = u"<!doctype html><meta charset=\"utf-8\"><title>" + head + u"</title><h1>" + head +
                u"</h1><p>" + BodyErrorMessage(status) + u"</p>";
  return result;
}

}  // namespace Wendril::Web
