/*
 * Turns JSON text into a tree of shapes in two passes: the text is parsed into a whole document,
 * then a recursive walk makes one shape per value visited. The walk folds the items of an array
 * into a single element shape through Merge, which may change the shape built from an earlier
 * item.
 */
#include "Wendril.Language/Analysis/JsonShapes.h"

#include <rapidjson/document.h>
#include <rapidjson/encodings.h>

#include "Wendril.Language/Analysis/DocumentAnalysis.h"

namespace Wendril::Language {

namespace {

using JsonDocument = rapidjson::GenericDocument<rapidjson::UTF16<char16_t>>;
using JsonValue = rapidjson::GenericValue<rapidjson::UTF16<char16_t>>;

TypeShape* From(DocumentAnalysis& analysis, const JsonValue& value, int depth) {
  if (value.IsObject()) {
    TypeShape* map = analysis.New<TypeShape>(u"map");
    // The root is depth 0, so containers at depths 0 to 7 are read and one at depth 8 stays
    // without fields.
    if (depth >= JsonShapes::kMaxDepth) return map;
    for (auto member = value.MemberBegin(); member != value.MemberEnd(); ++member) {
      std::u16string name(member->name.GetString(), member->name.GetStringLength());
      // For a repeated key the first value counts, and the later one isn't walked.
      if (map->Fields.Contains(name)) continue;
      FieldInfo field(name, From(analysis, member->value, depth + 1));
      field.Description = u"From the JSON file.";
      map->Fields.Add(name, std::move(field));
    }
    return map;
  }
  if (value.IsArray()) {
    TypeShape* list = analysis.New<TypeShape>(u"list");
    if (depth >= JsonShapes::kMaxDepth) return list;
    TypeShape* element = nullptr;
    int read = 0;
    for (const JsonValue& item : value.GetArray()) {
      // The fiftieth item compares 49 and is read; the next compares 50 and stops the loop.
      if (read++ == JsonShapes::kMaxItems) break;
      TypeShape* shape = From(analysis, item, depth + 1);
      element = element ? JsonShapes::Merge(element, shape) : shape;
    }
    // An empty array leaves the list without an element shape.
    if (element) list->SetElement(element);
    return list;
  }
  if (value.IsString()) return analysis.New<TypeShape>(u"string");
  if (value.IsNumber()) return analysis.New<TypeShape>(u"number");
  if (value.IsBool()) return analysis.New<TypeShape>(u"bool");
  return analysis.New<TypeShape>(u"null");
}

}  // namespace

TypeShape* JsonShapes::FromText(DocumentAnalysis& analysis,
                                std::optional<std::u16string_view> text) {
  if (!text || text->size() > kMaxLength) return nullptr;
  bool blank = true;
  for (char16_t c : *text) blank = blank && (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n');
  if (blank) return nullptr;
  JsonDocument document;
  // Iterative, so a deeply nested text costs heap, not stack.
  constexpr unsigned kFlags = rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag |
                              rapidjson::kParseIterativeFlag;
  // The parser reads up to a terminating zero, which a view doesn't promise.
  std::u16string copy(*text);
  document.Parse<kFlags>(copy.c_str());
  if (document.HasParseError()) return nullptr;
  return From(analysis, document, 0);
}

// Null gives way to the other shape, so [null, 1] has number elements, while [1, "a"] mixes types
// and gives Unknown. Two lists keep the element of the first.
TypeShape* JsonShapes::Merge(TypeShape* a, TypeShape* b) {
  if (a->Type() == u"null") return b;
  if (b->Type() == u"null") return a;
  if (a->Type() != b->Type()) return TypeShape::Unknown();
  if (a->Type() != u"map") return a;
  for (const auto& field : b->Fields) a->Fields.Add(field.Name, field.Value);
  return a;
}

}  // namespace Wendril::Language
