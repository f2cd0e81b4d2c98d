/*
 * Interpolates the text of an element and tidies the white space of its literal parts without
 * touching that of the values. For a code-form module Fill returns the interpolated text as it is.
 * Otherwise each written value is put aside in a list and a short mark with its index stands in
 * the text; TidyHeld tidies that text and then swaps the marks for the values.
 */
#include "Wendril.Core/Runtime/Shapes/TextLayout.h"

#include <vector>

#include "Wendril.Core/Runtime/Shapes/ShapeEvaluator.h"
#include "Wendril.Core/Runtime/Types/TypeContext.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Markup/MarkupDocument.h"
#include "Wendril.Syntax/Text/ElementText.h"

namespace Wendril::Core {

namespace {

// The marks around a held value's index; reserved inside templates, so no
// literal text holds them.
constexpr char16_t kOpen = u'\uE000';
constexpr char16_t kClose = u'\uE001';

// The index of a placeholder that is the whole text, or -1.
long long PlaceholderIndex(std::u16string_view text) {
  // The shortest placeholder is three characters: the two marks with one digit between them.
  if (text.size() < 3 || text.front() != kOpen || text.back() != kClose) return -1;
  long long index = 0;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    // The limit is checked before each multiplication, so a long run of digits gives -1 and can't
    // overflow. For the digits 12 the index goes from 0 to 1 to 12.
    if (text[i] < u'0' || text[i] > u'9' || index > 100000000) return -1;
    index = index * 10 + (text[i] - u'0');
  }
  return index;
}

}  // namespace

bool TextLayout::IsCode(const ITypeModule* module) {
  if (!module) return false;
  // A parsed document decides by its syntax. The path's ending, compared with its case, counts
  // only when there is no document.
  if (const Syntax::MarkupDocument* document = module->Document())
    return document->Syntax == Syntax::SourceSyntax::Code;
  auto path = module->Path();
  return path && path->size() >= 8 && path->compare(path->size() - 8, 8, u".wendril") == 0;
}

std::u16string TextLayout::Fill(IShapeEvaluator& evaluator, std::optional<std::u16string_view> text,
                                const ITypeScope* scope, const ITypeModule* module,
                                const Escape* escape, const ToText* to_text, bool flag) {
  if (!text) return u"";
  ToText text_of = to_text ? *to_text : ToText([](const Value& v) { return Values::ToStr(v); });
  if (IsCode(module)) return evaluator.Interpolate(*text, scope, module, escape, text_of, flag);
  std::vector<std::u16string> held;
  ToText holding = [&held, &text_of](const Value& value) {
    std::u16string written = text_of(value);
    // An empty value leaves no mark, so the tidying sees the literal text as if nothing stood
    // there.
    if (written.empty()) return std::u16string();
    held.push_back(std::move(written));
    return Placeholder(held.size() - 1);
  };
  Escape escaping;
  if (escape) {
    // The escape must work on the held text, not on the mark that stands for it. It rewrites the
    // held entry in place and returns the mark unchanged, so TidyHeld can still find it.
    escaping = [&held, escape](std::u16string_view placeholder) {
      long long index = PlaceholderIndex(placeholder);
      if (index < 0 || static_cast<std::size_t>(index) >= held.size())
        return std::u16string(placeholder);
      held[static_cast<std::size_t>(index)] = (*escape)(held[static_cast<std::size_t>(index)]);
      return std::u16string(placeholder);
    };
  }
  std::u16string interpolated =
      evaluator.Interpolate(*text, scope, module, escape ? &escaping : nullptr, holding, flag);
  return TidyHeld(interpolated, held);
}

std::u16string TextLayout::Placeholder(std::size_t index) {
  return kOpen + Values::FormatNumber(double(index)) + kClose;
}

std::u16string TextLayout::TidyHeld(std::u16string_view interpolated,
                                    const std::vector<std::u16string>& held) {
  // Tidying has to come before the values go back, or their own spaces and line breaks would be
  // tidied too.
  std::u16string tidied = Syntax::ElementText::Tidy(interpolated);
  if (held.empty()) return tidied;
  std::u16string result;
  for (std::size_t i = 0; i < tidied.size(); ++i) {
    if (tidied[i] == kOpen) {
      std::size_t close = tidied.find(kClose, i + 1);
      if (close != std::u16string::npos) {
        // The part handed over includes both marks. If it isn't a known index, the opening mark is
        // copied like any other character and the scan goes on after it.
        long long index = PlaceholderIndex(std::u16string_view(tidied).substr(i, close - i + 1));
        if (index >= 0 && static_cast<std::size_t>(index) < held.size()) {
          result += held[static_cast<std::size_t>(index)];
          // The loop's own step then moves past the closing mark. The inserted value isn't scanned
          // again, so marks inside it stay as they are.
          i = close;
          continue;
        }
      }
    }
    result += tidied[i];
  }
  while (!result.empty() && (result.back() == u'\n' || result.back() == u'\r')) result.pop_back();
  return result;
}

}  // namespace Wendril::Core
