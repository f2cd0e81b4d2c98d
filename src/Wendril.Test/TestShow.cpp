// How failure messages show values, the article before a type name, and the
// tidying of captured output.
#include <string>

#include "Wendril.Core/Runtime/Interpreter/Functions.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Test/TestPackage.h"

namespace Wendril::Testing {
namespace {

// Long values would bury the message; 300 characters show enough to tell them apart.
constexpr std::size_t kShowLimit = 300;

// A text that is cut ends up 301 units long: the 300 kept and the ellipsis.
std::u16string Cut(std::u16string text) {
  if (text.size() <= kShowLimit) return text;
  text.resize(kShowLimit);
  text.append(u"\u2026");
  return text;
}

}  // namespace

// Items inside lists and maps go through Show themselves, so each is already cut before the whole
// is cut again. Text is quoted and escaped: it's shows as 'it\'s', and the text null stays
// distinct from the value null.
std::u16string TestPackage::Show(const Core::Value& value) {
  using Core::Value;
  if (value.IsNull() || value.IsUnset()) return u"null";
  if (value.IsBool()) return value.AsBool() ? u"true" : u"false";
  if (value.IsNumber()) return Cut(Core::Values::FormatNumber(value.AsNumber()));
  if (value.IsText()) {
    std::u16string text = u"'";
    for (char16_t c : value.TextView()) {
      if (c == u'\\') {
        text.append(u"\\\\");
      } else if (c == u'\'') {
        text.append(u"\\'");
      } else if (c == u'\n') {
        text.append(u"\\n");
      } else {
        text.push_back(c);
      }
    }
    text.push_back(u'\'');
    return Cut(std::move(text));
  }
  if (value.IsList()) {
    auto* list = value.As<Core::ListObject>();
    std::u16string text = u"[";
    const std::size_t count = list->Count();
    // Stops once the text is past the limit, as Cut would drop the rest anyway, closing bracket
    // included. A list of thousands of items is thus formatted only as far as it can be shown.
    for (std::size_t i = 0; i < count && text.size() <= kShowLimit; ++i) {
      if (i) text.append(u", ");
      text.append(Show(list->At(i)));
    }
    text.push_back(u']');
    return Cut(std::move(text));
  }
  if (value.IsMap()) {
    auto* map = value.As<Core::MapObject>();
    std::vector<Core::MapObject::Entry> entries = map->Snapshot();
    if (entries.empty()) return u"{}";
    std::u16string text = u"{ ";
    bool first = true;
    for (const auto& entry : entries) {
      if (text.size() > kShowLimit) break;
      if (!first) text.append(u", ");
      first = false;
      text.append(entry.Key.TextView()).append(u": ").append(Show(entry.Item));
    }
    text.append(u" }");
    return Cut(std::move(text));
  }
  if (value.IsFunction()) {
    // A function object that is not an ICallable has no name to show here and falls through to
    // ToStr below.
    if (auto* function = dynamic_cast<Core::ICallable*>(value.Object())) {
      return Cut(u"fn " + function->Name());
    }
  }
  return Cut(Core::Values::ToStr(value));
}

// Goes by the first letter alone, not by sound: item gets an, number gets a, and hour would get a
// as well.
std::u16string TestPackage::Article(std::u16string_view word) {
  if (word.empty()) return u"a";
  const char16_t first = Syntax::TextCase::UpperAscii(word.front());
  return first == u'A' || first == u'E' || first == u'I' || first == u'O' || first == u'U' ? u"an"
                                                                                           : u"a";
}

std::u16string TestPackage::Tidy(std::u16string_view text) {
  std::u16string tidy;
  tidy.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only the \r of a \r\n pair goes; a lone one stays. Line ends are therefore plain \n when the
    // trailing ones are trimmed below: a\r\nb\r\n\r\n becomes a\nb.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    tidy.push_back(text[i]);
  }
  while (!tidy.empty() && tidy.back() == u'\n') tidy.pop_back();
  return tidy;
}

}  // namespace Wendril::Testing
