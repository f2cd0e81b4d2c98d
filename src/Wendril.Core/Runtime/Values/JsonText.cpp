/*
 * Prints values as indented JSON, colours JSON text for a terminal and checks whether a text is a
 * JSON object or array. Pretty starts Write at depth 0, and Write recurses through maps directly
 * and through lists by way of Items, appending to one output string while the indent grows by two
 * spaces a level. Scalars, keys and the items of flat lists go through Values::ToJson. Colourize
 * scans finished text alone, and IsValid runs the RapidJSON reader over the text without building
 * values.
 */
#include "Wendril.Core/Runtime/Values/JsonText.h"

#include <rapidjson/encodings.h>
#include <rapidjson/reader.h>

#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/CharClass.h"

namespace Wendril::Core::JsonText {

namespace {

// A one-line list longer than this (with its indent) is broken into lines.
constexpr size_t kOneLineWidth = 72;

// Accepts any document, only counting depth so that the strict check has the reader's limit.
struct DepthCounter : rapidjson::BaseReaderHandler<rapidjson::UTF16<char16_t>, DepthCounter> {
  // Objects and arrays share this count. A start event that returns false makes the reader stop
  // with an error, which IsValid reports as not valid.
  int depth = 0;
  bool StartObject() { return ++depth <= Values::kJsonMaxDepth; }
  bool StartArray() { return ++depth <= Values::kJsonMaxDepth; }
  bool EndObject(rapidjson::SizeType) {
    --depth;
    return true;
  }
  bool EndArray(rapidjson::SizeType) {
    --depth;
    return true;
  }
};

// The input stream the reader needs over text that has no terminating zero: past the end, Peek and
// Take give 0, which the reader takes as the end. The Put members only satisfy the stream
// interface.
struct Stream {
  using Ch = char16_t;
  const char16_t* src;
  const char16_t* begin;
  const char16_t* end;
  Ch Peek() const { return src < end ? *src : 0; }
  Ch Take() { return src < end ? *src++ : 0; }
  size_t Tell() const { return static_cast<size_t>(src - begin); }
  Ch* PutBegin() { return nullptr; }
  void Put(Ch) {}
  void Flush() {}
  size_t PutEnd(Ch*) { return 0; }
};

[[noreturn]] void TooDeep() {
  throw WendrilException(u"The value is nested too deeply (or contains itself) to turn into JSON.",
                         u"Error");
}

// With compact_items the items hold no map or list, so ToJson writes each on its line. Otherwise
// each goes back to Write with inner as its indent, which lines its closing bracket up with its
// start.
void Items(std::u16string& out, const std::vector<Value>& items, std::u16string_view inner,
           int depth, bool compact_items, std::u16string_view indent) {
  out += u"[\n";
  for (size_t i = 0; i < items.size(); ++i) {
    out += inner;
    if (compact_items)
      out += Values::ToJson(items[i], false);
    else
      Write(out, items[i], inner, depth + 1);
    out += i + 1 < items.size() ? u",\n" : u"\n";
  }
  out += indent;
  out += u"]";
}

bool IsWordChar(char16_t c) {
  return Syntax::CharClass::IsLetter(c) || Syntax::CharClass::IsDigit(c);
}

void Coloured(std::u16string& out, std::u16string_view code, std::u16string_view token) {
  out += u"\x1b[";
  out += code;
  out += u"m";
  out += token;
  out += u"\x1b[0m";
}

}  // namespace

// A map counts even when empty, a list only when an item is itself a map or list: [1, [2]] is
// structured, [1, 2] and [] are not.
bool IsStructured(const Value& value) {
  if (value.IsMap()) return true;
  if (!value.IsList()) return false;
  size_t count = Values::ListCount(value);
  for (size_t i = 0; i < count; ++i) {
    Value item = Values::ListAt(value, i);
    if (item.IsMap() || item.IsList()) return true;
  }
  return false;
}

// A bare scalar such as 12 is refused before parsing.
bool IsValid(std::u16string_view text) {
  size_t b = 0;
  while (b < text.size() && Syntax::CharClass::IsWhiteSpace(text[b])) ++b;
  if (b >= text.size() || (text[b] != u'{' && text[b] != u'[')) return false;
  Stream stream{text.data(), text.data(), text.data() + text.size()};
  DepthCounter handler;
  rapidjson::GenericReader<rapidjson::UTF16<char16_t>, rapidjson::UTF16<char16_t>> reader;
  if (reader.Parse(stream, handler).IsError()) return false;
  // A zero character within the text looks like its end to the reader, so {} followed by one
  // parses without error; the position, 2, is then short of the size.
  return stream.Tell() >= text.size();
}

std::u16string Pretty(const Value& value) {
  std::u16string out;
  Write(out, value, u"", 0);
  return out;
}

void Write(std::u16string& out, const Value& value, std::u16string_view indent, int depth) {
  // Stops a value that contains itself, since each nested level adds one to depth.
  if (depth > Values::kJsonMaxWriteDepth) TooDeep();
  std::u16string inner(indent);
  inner += u"  ";
  if (value.IsMap()) {
    const auto* map = value.As<MapObject>();
    std::vector<MapObject::Entry> entries = map->Snapshot();
    // A record's unlisted fields (a password hash) stay off the console, as
    // they stay out of its JSON.
    if (value.Kind() == ValueKind::Record) {
      std::erase_if(entries,
                    [&](const MapObject::Entry& e) { return map->IsUnlisted(e.Key.TextView()); });
    }
    // Tested after the filter, so a record with only unlisted fields prints as {}.
    if (entries.empty()) {
      out += u"{}";
      return;
    }
    out += u"{\n";
    for (size_t i = 0; i < entries.size(); ++i) {
      out += inner;
      out += Values::ToJson(entries[i].Key, false);
      out += u": ";
      Write(out, entries[i].Item, inner, depth + 1);
      out += i + 1 < entries.size() ? u",\n" : u"\n";
    }
    out += indent;
    out += u"}";
    return;
  }
  if (value.IsList()) {
    size_t count = Values::ListCount(value);
    if (count == 0) {
      out += u"[]";
      return;
    }
    std::vector<Value> items;
    items.reserve(count);
    for (size_t i = 0; i < count; ++i) items.push_back(Values::ListAt(value, i));
    if (IsStructured(value)) {
      Items(out, items, inner, depth, false, indent);
      return;
    }
    std::u16string line = u"[";
    for (size_t i = 0; i < items.size(); ++i) {
      if (i > 0) line += u", ";
      line += Values::ToJson(items[i], false);
    }
    line += u"]";
    // With an indent of 4, a line of 68 characters stays whole and one of 69 is split.
    if (line.size() + indent.size() <= kOneLineWidth)
      out += line;
    else
      Items(out, items, inner, depth, true, indent);
    return;
  }
  out += Values::ToJson(value, false);
}

std::u16string Colourize(std::u16string_view json) {
  std::u16string out;
  out.reserve(json.size() * 2);
  size_t i = 0;
  const size_t n = json.size();
  while (i < n) {
    char16_t c = json[i];
    if (c == u'"') {
      // A backslash skips two characters, so an escaped quote does not end the string. That step
      // can overshoot the end of unfinished text, hence the clamp to n.
      size_t j = i + 1;
      while (j < n && json[j] != u'"') j += json[j] == u'\\' ? 2 : 1;
      j = j < n ? j + 1 : n;
      size_t k = j;
      while (k < n && Syntax::CharClass::IsWhiteSpace(json[k])) ++k;
      bool key = k < n && json[k] == u':';
      Coloured(out, key ? u"1;34" : u"32", json.substr(i, j - i));
      i = j;
    } else if (c == u'-' || (c >= u'0' && c <= u'9')) {
      size_t j = i + 1;
      while (j < n && ((json[j] >= u'0' && json[j] <= u'9') || json[j] == u'.' || json[j] == u'e' ||
                       json[j] == u'E' || json[j] == u'+' || json[j] == u'-'))
        ++j;
      Coloured(out, u"36", json.substr(i, j - i));
      i = j;
    } else {
      bool done = false;
      for (auto [word, code] : {std::pair<std::u16string_view, std::u16string_view>{u"true", u"33"},
                                {u"false", u"33"},
                                {u"null", u"90"}}) {
        // Both neighbours must be neither letter nor digit, so the true in "untrue" outside quotes
        // stays plain.
        if (json.substr(i).starts_with(word) && (i == 0 || !IsWordChar(json[i - 1])) &&
            (i + word.size() >= n || !IsWordChar(json[i + word.size()]))) {
          Coloured(out, code, word);
          i += word.size();
          done = true;
          break;
        }
      }
      if (!done) out.push_back(json[i++]);
    }
  }
  return out;
}

}  // namespace Wendril::Core::JsonText
