// Writing YAML: block maps and lists, two spaces per level, scalars quoted
// only when reading them back would give something else.

#include <cmath>
#include <string>
#include <vector>

#include <unicode/uchar.h>

#include "Wendril.Core/Runtime/Services/Yaml.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/NumberRange.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core::Yaml {
namespace {

// The entries a map shows: a record's private fields and a model's hidden
// ones stay out, as they do in JSON.
std::vector<MapObject::Entry> Listed(const Value& value) {
  // Callers test IsMap() first, because the pointer from As is used without a check.
  std::vector<MapObject::Entry> entries;
  const auto* map = value.As<MapObject>();
  for (const auto& entry : map->Walk()) {
    if (!map->IsUnlisted(entry.Key.TextView())) entries.push_back({entry.Key, entry.Item});
  }
  return entries;
}

// Gives lists and ranges one shape, so WriteValue needs a single loop for both. A range that
// counts 1, 2, 3 becomes three separate values and is written as three dashed lines.
std::vector<Value> Items(const Value& value) {
  std::vector<Value> items;
  if (value.Kind() == ValueKind::Range) {
    const auto* range = value.As<NumberRange>();
    for (std::int32_t i = 0; i < range->Count(); ++i) items.push_back(range->At(i));
    return items;
  }
  const auto* list = value.As<ListObject>();
  Value item;
  // There is no count to compare with here: the loop ends when TryAt refuses the index.
  for (std::size_t i = 0; list->TryAt(i, item); ++i) items.push_back(item);
  return items;
}

// Only listed entries count, so a map whose entries are all unlisted is treated as empty and
// written as {}.
bool IsFullMap(const Value& value) { return value.IsMap() && !Listed(value).empty(); }

bool IsFullList(const Value& value) {
  if (value.Kind() == ValueKind::Range) return value.As<NumberRange>()->Count() > 0;
  return value.IsList() && value.As<ListObject>()->Count() > 0;
}

bool IsNameStart(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}
bool IsNamePart(char16_t c) {
  return IsNameStart(c) || (c >= u'0' && c <= u'9') || c == u'.' || c == u'-';
}

// Whether a plain scalar of this text reads back as this very text.
bool ReadsBackAsItself(std::u16string_view text) {
  // Both tests are needed: the reader must still see text, and that text must not have changed on
  // the way.
  Value back = PlainScalar(text);
  return back.IsText() && back.TextView() == text;
}

bool IsSpace(char16_t c) { return u_isUWhiteSpace(c); }

}  // namespace

// Each path through WriteValue ends its last line, so the result closes with a line break even for
// a lone scalar.
std::u16string Write(const Value& value) {
  std::u16string out;
  WriteValue(value, 0, 0, out);
  return out;
}

void WriteValue(const Value& original, std::size_t indent, int depth, std::u16string& out) {
  // The depth counts nested collections, not spaces. A value that contains itself would recurse
  // without end, and this test is what stops it.
  if (depth > kMaxDepth) {
    throw WendrilException(
        u"The value is nested too deeply (or contains itself) to turn into YAML.", u"Error");
  }
  const Value& value = Values::Unwrap(original);
  if (value.IsMap()) {
    auto entries = Listed(value);
    // A map with nothing to list falls through to Scalar at the end, which writes {}.
    if (!entries.empty()) {
      for (const auto& entry : entries) {
        out.append(indent, u' ');
        out += Key(entry.Key.TextView());
        out += u':';
        WriteNested(entry.Item, indent + 2, depth, out);
      }
      return;
    }
  }
  if (IsFullList(value)) {
    for (const Value& item : Items(value)) {
      out.append(indent, u' ');
      out += u'-';
      const Value& base = Values::Unwrap(item);
      if (IsFullMap(base)) {
        // The first key shares the line with the dash. The map is written at its full indent into
        // its own string, then the first indent + 2 characters are cut, since the dash and the
        // space take their place. At indent 0, "  a: 1" and "  b: 2" become "- a: 1" and "  b: 2".
        std::u16string map;
        WriteValue(base, indent + 2, depth + 1, map);
        out += u' ';
        out.append(map, indent + 2);
      } else {
        // A list inside a list leaves the dash alone on its line, with the inner items two spaces
        // further in on the lines below.
        WriteNested(item, indent + 2, depth, out);
      }
    }
    return;
  }
  out += Scalar(value);
  out += u'\n';
}

// The caller has just written "key:" or "-" with nothing after it. A full collection starts on a
// new line, while anything else follows after one space.
void WriteNested(const Value& original, std::size_t indent, int depth, std::u16string& out) {
  const Value& value = Values::Unwrap(original);
  if (IsFullMap(value) || IsFullList(value)) {
    out += u'\n';
    WriteValue(value, indent, depth + 1, out);
    return;
  }
  out += u' ';
  out += Scalar(value);
  out += u'\n';
}

std::u16string Key(std::u16string_view key) {
  // Keys have a stricter rule than values: first-name stays plain, but 1st and a key with a space
  // are quoted. A word of plain letters may still be read as something other than text, so
  // ReadsBackAsItself has the last say.
  bool plain = !key.empty() && IsNameStart(key[0]);
  for (std::size_t i = 1; plain && i < key.size(); ++i) plain = IsNamePart(key[i]);
  if (plain && ReadsBackAsItself(key)) return std::u16string(key);
  return Quote(key);
}

std::u16string Scalar(const Value& original) {
  const Value& value = Values::Unwrap(original);
  switch (value.Kind()) {
    case ValueKind::Null:
      return u"null";
    case ValueKind::Bool:
      return value.AsBool() ? u"true" : u"false";
    case ValueKind::Number: {
      double number = value.AsNumber();
      if (std::isnan(number)) return u".nan";
      if (std::isinf(number)) return number > 0 ? u".inf" : u"-.inf";
      return Values::FormatNumber(number);
    }
    case ValueKind::Text: {
      std::u16string_view text = value.TextView();
      return NeedsQuotes(text) ? Quote(text) : std::u16string(text);
    }
    default:
      break;
  }
  // Full maps and lists are written by WriteValue, so only empty ones are expected here. Kinds
  // without a form of their own go through ToStr and follow the same quoting rule as text.
  if (value.IsMap() && !IsFullMap(value)) return u"{}";
  if (value.IsList() && !IsFullList(value)) return u"[]";
  std::u16string text = Values::ToStr(value);
  return NeedsQuotes(text) ? Quote(text) : text;
}

bool NeedsQuotes(std::u16string_view text) {
  // This has to come first, because front() and back() need at least one character.
  if (text.empty()) return true;
  if (IsSpace(text.front()) || IsSpace(text.back())) return true;
  if (!ReadsBackAsItself(text)) return true;
  for (char16_t c : text) {
    if (c == u':' || c == u'#' || c == u'\n' || c == u'"' || c == u'\'' || c == u'\t') return true;
    // A carriage return is a line break to a reader: plain, the text would not come back.
    if (c == u'\r') return true;
  }
  // These characters have a meaning only at the start: a-b stays plain, -b is quoted.
  return std::u16string_view(u"-?[]{},&*!|>%@`").find(text.front()) != std::u16string_view::npos;
}

std::u16string Quote(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size() + 2);
  out += u'"';
  for (char16_t c : text) {
    switch (c) {
      case u'\t':
        out += u"\\t";
        break;
      case u'\n':
        out += u"\\n";
        break;
      case u'\r':
        out += u"\\r";
        break;
      case u'"':
        out += u"\\\"";
        break;
      // Without this, a backslash followed by the letter n in the text would be read back as a
      // line break.
      case u'\\':
        out += u"\\\\";
        break;
      default:
        out += c;
    }
  }
  out += u'"';
  return out;
}

}  // namespace Wendril::Core::Yaml
