#include "Wendril.Core/Runtime/Natives/JsonType.h"

#include <cstring>

#include <rapidjson/encodings.h>
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
#include <unicode/uchar.h>

#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {

namespace {

using Utf16 = rapidjson::UTF16<char16_t>;

// Counts nesting and stops the reader past the limit the script JSON reader
// keeps too, so both agree on what a document is.
struct DepthHandler : rapidjson::BaseReaderHandler<Utf16, DepthHandler> {
  int depth = 0;
  bool too_deep = false;
  bool Default() { return true; }
  bool Open() {
    if (++depth > Values::kJsonMaxDepth) {
      too_deep = true;
      return false;
    }
    return true;
  }
  bool StartObject() { return Open(); }
  bool StartArray() { return Open(); }
  bool EndObject(rapidjson::SizeType) {
    --depth;
    return true;
  }
  bool EndArray(rapidjson::SizeType) {
    --depth;
    return true;
  }
};

// Reads a UTF-16 view that need not end in a zero.
struct ViewStream {
  using Ch = char16_t;
  std::u16string_view text;
  std::size_t at = 0;
  Ch Peek() const { return at < text.size() ? text[at] : u'\0'; }
  Ch Take() { return at < text.size() ? text[at++] : u'\0'; }
  std::size_t Tell() const { return at; }
  Ch* PutBegin() { return nullptr; }
  void Put(Ch) {}
  void Flush() {}
  std::size_t PutEnd(Ch*) { return 0; }
};

bool SameText(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}

}  // namespace

std::optional<std::u16string> JsonType::StrictProblem(std::u16string_view text) {
  ViewStream stream{text};
  DepthHandler handler;
  rapidjson::GenericReader<Utf16, Utf16> reader;
  // Iterative, so that no document can exhaust the stack; a zero inside the
  // text reads as its end and is then reported as left over.
  reader.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseStopWhenDoneFlag |
               rapidjson::kParseValidateEncodingFlag>(stream, handler);
  std::u16string description;
  std::size_t offset = 0;
  if (handler.too_deep) {
    description = u"it nests more than 64 levels deep";
    offset = reader.GetErrorOffset();
  } else if (reader.HasParseError()) {
    description = Syntax::Utf8::Decode(rapidjson::GetParseError_En(reader.GetParseErrorCode()));
    offset = reader.GetErrorOffset();
  } else {
    // Only white space may follow the document.
    std::size_t at = stream.Tell();
    while (at < text.size() &&
           (text[at] == u' ' || text[at] == u'\t' || text[at] == u'\n' || text[at] == u'\r')) {
      ++at;
    }
    if (at == text.size()) return std::nullopt;
    description = u"The document root must not be followed by other values.";
    offset = at;
  }
  while (!description.empty() && description.back() == u'.') description.pop_back();
  if (!description.empty()) description[0] = static_cast<char16_t>(u_tolower(description[0]));
  return description + u" (at character " + Values::FormatNumber(static_cast<double>(offset + 1)) +
         u")";
}

bool JsonType::Parse(std::u16string_view text, Value& result,
                     std::optional<std::u16string>& problem) const {
  if (auto fault = StrictProblem(text)) {
    problem = u"it isn't valid JSON: " + *fault;
    return false;
  }
  // The document is read when a comparison first needs it; the text is checked above.
  result = NativeText::MakeReading(u"json", std::u16string(StripSpace(text)), u"value",
                                   &Values::ParseJson);
  return true;
}

Value JsonType::FromWritten(std::u16string& text, int levels) {
  if (levels > Values::kJsonMaxDepth) return Value::Unset();
  if (StripSpace(text).size() != text.size()) text = std::u16string(StripSpace(text));
  return NativeText::MakeReading(u"json", std::move(text), u"value", &Values::ParseJson);
}

const Equality& JsonType::GetEquality() const {
  static const Equality kDocuments{u"value", [](const Value& left, const Value& right) {
                                     auto* a = dynamic_cast<NativeText*>(left.Object());
                                     auto* b = dynamic_cast<NativeText*>(right.Object());
                                     // The same text reads as the same document; texts
                                     // of a megabyte are compared a block at a time.
                                     if (a && b && SameText(a->TextView(), b->TextView())) {
                                       return true;
                                     }
                                     const Value* x = a ? a->Part(u"value") : nullptr;
                                     const Value* y = b ? b->Part(u"value") : nullptr;
                                     return x && y && Values::StrictEquals(*x, *y);
                                   }};
  return kDocuments;
}

}  // namespace Wendril::Core
