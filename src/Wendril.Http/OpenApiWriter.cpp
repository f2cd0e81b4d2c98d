// The OpenAPI document written out: indented JSON with relaxed escaping (only quotes,
// backslashes and control characters escaped), and YAML by a small writer of its own.
#include <regex>

#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Http/OpenApi.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Http {
namespace {

using Core::ListObject;
using Core::MapObject;
using Core::Value;

// A JSON string literal; the values' JSON writer escapes only quotes, backslashes and control
// characters.
std::u16string Quoted(std::u16string_view text) {
  return Core::Values::ToJson(Value::Text(std::u16string(text)), false);
}

std::u16string Number(const Value& value) { return Core::Values::FormatNumber(value.AsNumber()); }

// The indent is the column of the closing bracket, and members stand two further in. The opening
// bracket goes where the caller stopped, and no line break follows the value, so the caller adds
// the comma or break. With {"a":[1]} the 1 stands at column 4, its ] at 2 and the last } at 0.
void WriteJson(std::u16string& out, const Value& value, int indent) {
  std::u16string pad(static_cast<std::size_t>(indent + 2), u' ');
  if (value.IsMap()) {
    auto entries = value.As<MapObject>()->Snapshot();
    if (entries.empty()) {
      out += u"{}";
      return;
    }
    out += u"{\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
      out += pad + Quoted(entries[i].Key.TextView()) + u": ";
      WriteJson(out, entries[i].Item, indent + 2);
      out += i + 1 < entries.size() ? u",\n" : u"\n";
    }
    out += std::u16string(static_cast<std::size_t>(indent), u' ') + u"}";
  } else if (value.IsList()) {
    auto* list = value.As<ListObject>();
    if (list->Count() == 0) {
      out += u"[]";
      return;
    }
    out += u"[\n";
    for (std::size_t i = 0; i < list->Count(); ++i) {
      out += pad;
      WriteJson(out, list->At(i), indent + 2);
      out += i + 1 < list->Count() ? u",\n" : u"\n";
    }
    out += std::u16string(static_cast<std::size_t>(indent), u' ') + u"]";
  } else if (value.IsNull()) {
    out += u"null";
  } else if (value.IsBool()) {
    out += value.AsBool() ? u"true" : u"false";
  } else if (value.IsNumber()) {
    out += Number(value);
  } else {
    out += Quoted(Core::Values::ToStr(value));
  }
}

void WriteValue(std::u16string& out, const Value& value, int indent);

// Keys go through Scalar as well, so a status key such as 200 is quoted and stays text instead of
// being read as a number.
void WriteMap(std::u16string& out, const MapObject& map, int indent) {
  for (const auto& entry : map.Snapshot()) {
    out += std::u16string(static_cast<std::size_t>(indent), u' ') +
           OpenApi::Scalar(Value::Text(std::u16string(entry.Key.TextView()))) + u":";
    WriteValue(out, entry.Item, indent);
  }
}

// Called right after a colon or a dash, so each branch writes its own leading space or line break,
// and each ends with a finished line.
void WriteValue(std::u16string& out, const Value& value, int indent) {
  if (value.IsMap()) {
    auto* map = value.As<MapObject>();
    if (map->Count() == 0) {
      out += u" {}\n";
      return;
    }
    out += u"\n";
    WriteMap(out, *map, indent + 2);
  } else if (value.IsList()) {
    auto* list = value.As<ListObject>();
    if (list->Count() == 0) {
      out += u" []\n";
      return;
    }
    out += u"\n";
    for (std::size_t i = 0; i < list->Count(); ++i) {
      Value item = list->At(i);
      out += std::u16string(static_cast<std::size_t>(indent + 2), u' ') + u"-";
      // The dash and its space fill two columns, so the first key lines up with the later ones:
      // with indent 0 the dash is at column 2 and the keys at 4. An empty map takes the other
      // branch and becomes - {}.
      if (item.IsMap() && item.As<MapObject>()->Count() > 0) {
        bool first = true;
        for (const auto& entry : item.As<MapObject>()->Snapshot()) {
          out += first ? u" " : std::u16string(static_cast<std::size_t>(indent + 4), u' ');
          first = false;
          out += OpenApi::Scalar(Value::Text(std::u16string(entry.Key.TextView()))) + u":";
          WriteValue(out, entry.Item, indent + 4);
        }
      } else {
        WriteValue(out, item, indent + 2);
      }
    }
  } else {
    out += u" " + OpenApi::Scalar(value) + u"\n";
  }
}

}  // namespace

std::u16string OpenApi::ToJson(const Value& document) {
  std::u16string out;
  WriteJson(out, document, 0);
  return out + u"\n";
}

std::u16string OpenApi::ToYaml(const Value& document) {
  std::u16string out;
  // A document that isn't a map gives empty text.
  if (auto* map = document.As<MapObject>()) WriteMap(out, *map, 0);
  return out;
}

std::u16string OpenApi::Scalar(const Value& value) {
  if (value.IsNull()) return u"null";
  if (value.IsBool()) return value.AsBool() ? u"true" : u"false";
  if (value.IsNumber()) return Number(value);
  // /users/{id} passes and stays unquoted; 3.1.0 begins with a digit and "a: b" holds a colon, so
  // both are quoted.
  static const std::regex kPlain(R"(^[A-Za-z_/$][A-Za-z0-9_./{}$ -]*$)");
  // Words that YAML readers may take for a boolean or null are quoted in any letter case, so the
  // text No stays text.
  static const std::regex kWord(R"(^(true|false|null|yes|no|on|off|~)$)", std::regex::icase);
  std::u16string text = Core::Values::ToStr(value);
  std::string bytes = Syntax::Utf8::Encode(text);
  // A trailing space would match kPlain but be lost from plain YAML text. The match runs on UTF-8
  // bytes, and kPlain lists only ASCII, so text with other characters is quoted.
  if (!text.empty() && text.back() != u' ' && std::regex_match(bytes, kPlain) &&
      !std::regex_match(bytes, kWord)) {
    return text;
  }
  // A JSON string also reads as double-quoted YAML, so one quoting routine serves both formats.
  return Quoted(text);
}

}  // namespace Wendril::Http
