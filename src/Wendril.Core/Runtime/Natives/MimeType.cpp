/*
 * Turns media type text into a value with named parts, answers member calls from those parts, and
 * maps file extensions to types. Parse splits the text at semicolons, lowers the type and subtype,
 * and stores type, subtype, essence and params beside the canonical text. The members read these
 * back through PartOf and don't parse again. ForFile sends the table's answer through the
 * registered `mime` type, so a value made from a file name has the same parts as one read from
 * text.
 */
#include "Wendril.Core/Runtime/Natives/MimeType.h"

#include <string_view>
#include <unordered_map>

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Natives/NativeTypeRegistry.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {

namespace {

constexpr char16_t kOctets[] = u"application/octet-stream";

// Lowers ASCII letters only; other characters pass through unchanged, and IsToken refuses them in
// a type or subtype.
std::u16string Lower(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return out;
}

bool IsToken(std::u16string_view text) {
  if (text.empty()) return false;
  for (char16_t c : text) {
    const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                    (c >= u'0' && c <= u'9') ||
                    std::u16string_view(u"!#$&-^_.+").find(c) != std::u16string_view::npos;
    if (!ok) return false;
  }
  return true;
}

// Keys and values are views of string literals, which last as long as the program, so the table
// owns no text. Keys are lower case and have no dot, so callers must lower the extension first.
const std::unordered_map<std::u16string_view, std::u16string_view>& Extensions() {
  // Built once on first use (a function-local static is thread-safe).
  static const std::unordered_map<std::u16string_view, std::u16string_view> kTable = [] {
    struct Row {
      std::u16string_view type;
      std::initializer_list<std::u16string_view> extensions;
    };
    const Row rows[] = {
        {u"text/plain", {u"txt"}},
        {u"text/markdown", {u"md"}},
        {u"text/html", {u"html", u"htm"}},
        {u"text/css", {u"css"}},
        {u"text/csv", {u"csv"}},
        {u"text/tab-separated-values", {u"tsv"}},
        {u"text/javascript", {u"js", u"mjs"}},
        {u"application/xml", {u"xml"}},
        {u"application/json", {u"json"}},
        {u"application/yaml", {u"yaml", u"yml"}},
        {u"application/pdf", {u"pdf"}},
        {u"application/zip", {u"zip"}},
        {u"application/gzip", {u"gz"}},
        {u"application/x-tar", {u"tar"}},
        {u"application/wasm", {u"wasm"}},
        {u"image/png", {u"png"}},
        {u"image/jpeg", {u"jpg", u"jpeg"}},
        {u"image/gif", {u"gif"}},
        {u"image/webp", {u"webp"}},
        {u"image/svg+xml", {u"svg"}},
        {u"image/x-icon", {u"ico"}},
        {u"image/avif", {u"avif"}},
        {u"image/bmp", {u"bmp"}},
        {u"image/tiff", {u"tif", u"tiff"}},
        {u"audio/mpeg", {u"mp3"}},
        {u"audio/wav", {u"wav"}},
        {u"audio/ogg", {u"ogg"}},
        {u"audio/mp4", {u"m4a"}},
        {u"video/mp4", {u"mp4"}},
        {u"video/webm", {u"webm"}},
        {u"video/quicktime", {u"mov"}},
        {u"font/woff", {u"woff"}},
        {u"font/woff2", {u"woff2"}},
        {u"font/ttf", {u"ttf"}},
        {u"font/otf", {u"otf"}},
        {u"application/msword", {u"doc"}},
        {u"application/vnd.openxmlformats-officedocument.wordprocessingml.document", {u"docx"}},
        {u"application/vnd.ms-excel", {u"xls"}},
        {u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", {u"xlsx"}},
        {u"application/vnd.ms-powerpoint", {u"ppt"}},
        {u"application/vnd.openxmlformats-officedocument.presentationml.presentation", {u"pptx"}},
    };
    std::unordered_map<std::u16string_view, std::u16string_view> table;
    for (const Row& row : rows) {
      // A row may list several extensions for one type, as jpg and jpeg do. emplace keeps an
      // existing entry, so an extension repeated in a later row would not replace the first.
      for (auto extension : row.extensions) table.emplace(extension, row.type);
    }
    return table;
  }();
  return kTable;
}

// Gives a default Value when self holds no NativeText or the text lacks the part, so callers need
// no null check of their own.
Value PartOf(const Value& self, std::u16string_view name) {
  auto* native = dynamic_cast<NativeText*>(self.Object());
  const Value* part = native ? native->Part(name) : nullptr;
  return part ? *part : Value();
}

Value MainType(const Value& self) { return PartOf(self, u"type"); }
Value Subtype(const Value& self) { return PartOf(self, u"subtype"); }
Value Essence(const Value& self) { return PartOf(self, u"essence"); }

// Hands out a fresh map each time, so a script that changes the result doesn't change the
// parameters held by the value. Without a params map the copy stays empty.
Value Params(const Value& self) {
  const Value params = PartOf(self, u"params");
  auto copy = MapObject::Make();
  if (params.IsMap()) {
    for (const Value& key : params.As<MapObject>()->Keys()) {
      Value item;
      params.As<MapObject>()->TryGet(key, item);
      copy->Set(key, item);
    }
  }
  return Value::Object(std::move(copy));
}

Value Is(const Value& self, CallContext& context) {
  const Value* argument = context.Argument(0, u"pattern");
  const std::u16string pattern =
      Lower(NativeType::StripSpace(argument ? Values::ToStr(*argument) : u""));
  const std::size_t slash = pattern.find(u'/');
  // A pattern needs exactly one slash. A missing argument becomes empty text, which has none, and
  // so gives false and no error.
  if (slash == std::u16string::npos || pattern.find(u'/', slash + 1) != std::u16string::npos) {
    return Value::Boolean(false);
  }
  const std::u16string_view type = std::u16string_view(pattern).substr(0, slash);
  const std::u16string_view subtype = std::u16string_view(pattern).substr(slash + 1);
  const Value own_type = MainType(self), own_subtype = Subtype(self);
  return Value::Boolean((type == u"*" || type == own_type.TextView()) &&
                        (subtype == u"*" || subtype == own_subtype.TextView()));
}

}  // namespace

bool MimeType::Parse(std::u16string_view text, Value& result,
                     std::optional<std::u16string>& problem) const {
  text = StripSpace(text);
  std::vector<std::u16string_view> pieces;
  std::size_t start = 0;
  for (std::size_t semi; (semi = text.find(u';', start)) != std::u16string_view::npos;
       start = semi + 1) {
    pieces.push_back(text.substr(start, semi - start));
  }
  // The text after the last semicolon is added here, so there is at least one piece even for empty
  // input and pieces[0] below is valid.
  pieces.push_back(text.substr(start));

  const std::u16string essence = Lower(StripSpace(pieces[0]));
  const std::size_t slash = essence.find(u'/');
  // Refuses text without a slash, and a slash at either end: html, /html and text/ all stop here.
  if (slash == std::u16string::npos || slash == 0 || slash + 1 == essence.size()) {
    problem = u"it needs a type and a subtype, as in text/html";
    return false;
  }
  const std::u16string type = essence.substr(0, slash);
  const std::u16string subtype = essence.substr(slash + 1);
  if (!IsToken(type) || !IsToken(subtype)) {
    problem = u"the type and subtype can only use letters, digits and !#$&-^_.+";
    return false;
  }
  // The canonical text is rebuilt from the pieces: TEXT/HTML ;Charset=UTF-8 becomes text/html;
  // charset=UTF-8. Names are lowered, but a value keeps its case.
  std::u16string canonical = essence;
  auto params = MapObject::Make();
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    const std::u16string_view piece = StripSpace(pieces[i]);
    // A trailing or doubled semicolon leaves an empty piece, which is skipped and not refused.
    if (piece.empty()) continue;
    const std::size_t equals = piece.find(u'=');
    // The piece is already stripped, so '=' at 0 means that the name is empty. An empty value, as
    // in charset=, is accepted.
    if (equals == std::u16string_view::npos || equals == 0) {
      problem = u"'" + std::u16string(piece) + u"' needs a name and a value, as in charset=utf-8";
      return false;
    }
    const std::u16string name = Lower(StripSpace(piece.substr(0, equals)));
    std::u16string_view value = StripSpace(piece.substr(equals + 1));
    if (!value.empty() && (value.front() == u'"' || value.back() == u'"')) {
      while (!value.empty() && value.front() == u'"') value.remove_prefix(1);
      while (!value.empty() && value.back() == u'"') value.remove_suffix(1);
    }
    params->Set(name, Value::Text(value));
    canonical += u"; " + name + u"=" + std::u16string(value);
  }
  result = NativeText::Make(u"mime", std::move(canonical),
                            {{u"type", Value::Text(type)},
                             {u"subtype", Value::Text(subtype)},
                             {u"essence", Value::Text(essence)},
                             {u"params", Value::Object(std::move(params))}});
  return true;
}

std::u16string MimeType::TextForFile(std::u16string_view name) {
  const std::size_t cut = name.find_last_of(u"/\\");
  const std::u16string_view segment =
      cut == std::u16string_view::npos ? name : name.substr(cut + 1);
  const std::size_t dot = segment.rfind(u'.');
  // A name that ends in a dot has no extension. Only the last one counts, so a.tar.gz is looked up
  // as gz.
  if (dot == std::u16string_view::npos || dot + 1 == segment.size()) return kOctets;
  const std::u16string extension = Lower(segment.substr(dot + 1));
  const auto& table = Extensions();
  auto it = table.find(extension);
  return std::u16string(it == table.end() ? std::u16string_view(kOctets) : it->second);
}

Value MimeType::ForFile(std::optional<std::u16string_view> name) {
  Value result;
  std::optional<std::u16string> problem;
  // Parse's answer isn't checked because TextForFile can only return a type from the table or the
  // fallback, and these all parse. A missing name is treated as an empty one and gets the
  // fallback.
  NativeTypeRegistry::Get(u"mime")->Parse(TextForFile(name.value_or(u"")), result, problem);
  return result;
}

void MimeType::DeclareMembers(NativeMembers& members) const {
  // Each example is this declaration followed by one echo, so they all show the same value.
  const std::u16string let =
      u"<let name=\"x\" type=\"mime\" value=\"'text/html; charset=utf-8'\" />\n";
  members
      .Field(u"main_type", u"string",
             u"The part before /: text in text/html. (->type() is mime, as for any value.)",
             &MainType)
      .Examples(u"mime.main_type", let + u"<echo>{ $x.main_type }</echo>")
      .Field(u"subtype", u"string", u"The part after /: html in text/html.", &Subtype)
      .Examples(u"mime.subtype", let + u"<echo>{ $x.subtype }</echo>")
      .Field(u"essence", u"string", u"The type and subtype without parameters: text/html.",
             &Essence)
      .Examples(u"mime.essence", let + u"<echo>{ $x.essence }</echo>")
      .Field(u"params", u"map", u"The parameters as a map: { charset: 'utf-8' }.", &Params)
      .Examples(u"mime.params", let + u"<echo>{ $x.params }</echo>")
      .Method(u"is", u"pattern: string", u"True when it matches text/html, text/* or */*.", u"bool",
              &Is)
      .RefusesMissing()
      .Examples(u"mime->is", let + u"<echo>{ $x->is('text/*') }</echo>");
}

}  // namespace Wendril::Core
