/*
 * Reads a mask type from its markup and words it again for display. Read starts from the element,
 * finds the layout and symbols fields and parses their default values. A regex layout is kept as
 * text; any other goes through CellsOf, which cuts the drawing into cells numbered by layer, row
 * and column. Each symbols entry gets its meaning from the form of its expression, and Picture and
 * Describe look those meanings up by character. Offsets are counted in the decoded value and
 * turned into source spans by ToSource.
 */
#include "Wendril.Language/Analysis/MaskDeclaration.h"

#include <algorithm>
#include <unordered_set>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Metadata/MaskContract.h"
#include "Wendril.Syntax/Text/MaskLayout.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

namespace {

bool IsSpace(char16_t c) { return u_isUWhiteSpace(c); }

// The result is a view into the same characters, so it lives no longer than the text given.
std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// The text elements of a line with their start in it; plain ASCII needs no
// break iterator.
std::vector<std::pair<int32_t, std::u16string>> Elements(std::u16string_view line) {
  std::vector<std::pair<int32_t, std::u16string>> out;
  const bool ascii = std::all_of(line.begin(), line.end(), [](char16_t c) { return c < 0x80; });
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it;
  if (!ascii) {
    it.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  }
  // Without a usable iterator each code unit counts as an element, which for non-ASCII text can
  // split a surrogate pair.
  if (ascii || U_FAILURE(status) || !it) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      out.emplace_back(static_cast<int32_t>(i), std::u16string(1, line[i]));
    }
    return out;
  }
  // False says the text has no terminating zero. This constructor borrows the characters instead
  // of copying them, so the line must outlive the iteration.
  const icu::UnicodeString text(false, line.data(), static_cast<int32_t>(line.size()));
  it->setText(text);
  int32_t start = it->first();
  for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
    out.emplace_back(start, std::u16string(line.substr(start, end - start)));
  }
  return out;
}

// Trailing question marks are dropped from the declared name, so a field written "layout?" is
// found as "layout". The first match wins.
const MarkupElement* FieldNamed(const MarkupElement& type, std::u16string_view wanted) {
  for (const MarkupElement* child : type.ChildElements()) {
    if (child->Name != u"field") continue;
    const std::u16string_view* name = child->GetAttributeValue(u"name");
    if (!name) continue;
    std::u16string_view trimmed = Trim(*name);
    while (trimmed.ends_with(u'?')) trimmed.remove_suffix(1);
    if (trimmed == wanted) return child;
  }
  return nullptr;
}

}  // namespace

TextSpan MaskDeclaration::Trimmed(const DecodedText& value) {
  std::u16string_view text = value.Value();
  std::size_t start = 0;
  std::size_t end = text.size();
  while (start < end && IsSpace(text[start])) ++start;
  while (end > start && IsSpace(text[end - 1])) --end;
  // In a blank value the first loop has run to the end, so the empty span stands after the last
  // character.
  if (start == end) return TextSpan(value.ToSource(static_cast<int32_t>(start)), 0);
  return value.ToSource(
      TextSpan::FromBounds(static_cast<int32_t>(start), static_cast<int32_t>(end)));
}

// Only the form of the expression decides; nothing is evaluated. The bare word same and a call
// such as same(x) both mean Same, while any other name or call is a plain Value, as is a missing
// expression.
MaskMeaning MaskDeclaration::MeaningOf(ExprPtr value) {
  if (!value) return MaskMeaning::Value;
  if (const auto* literal = value->As<LiteralNode>()) {
    if (literal->Kind == LiteralKind::Null) return MaskMeaning::Nothing;
    if (literal->Kind == LiteralKind::Regex) return MaskMeaning::Pattern;
    return MaskMeaning::Value;
  }
  if (const auto* identifier = value->As<IdentifierNode>()) {
    if (identifier->Name == u"any") return MaskMeaning::Any;
    if (identifier->Name == u"same") return MaskMeaning::Same;
    return MaskMeaning::Value;
  }
  if (const auto* call = value->As<CallNode>()) {
    const auto* callee = call->Callee ? call->Callee->As<IdentifierNode>() : nullptr;
    return callee && callee->Name == u"same" ? MaskMeaning::Same : MaskMeaning::Value;
  }
  if (value->Is<LambdaNode>()) return MaskMeaning::Test;
  return MaskMeaning::Value;
}

// A character without an entry in the map stands for itself.
MaskMeaning MaskDeclaration::MeaningOf(std::u16string_view character) const {
  auto found = Symbols.find(std::u16string(character));
  return found == Symbols.end() ? MaskMeaning::Itself : found->second.Meaning;
}

// A symbol mapped to null is as free as one mapped to any.
bool MaskDeclaration::IsAny(std::u16string_view character) const {
  const MaskMeaning meaning = MeaningOf(character);
  return meaning == MaskMeaning::Any || meaning == MaskMeaning::Nothing;
}

// Accepts a fenced block or a plain string literal; other text gives an empty drawing. Lines are
// collected first with their offsets in the decoded value, then blank lines split them into layers
// and the rest become rows of cells.
MaskDeclaration::Drawing MaskDeclaration::CellsOf(const DecodedText& layout) {
  Drawing drawing;
  std::u16string_view text = layout.Value();
  struct Line {
    std::u16string_view Text;
    int32_t Offset;
  };
  std::vector<Line> lines;
  // Cuts the range into lines, with `to` closing the last one. For "ab\ncd" from 0 to 5 it gives
  // "ab" at 0 and "cd" at 3. A carriage return before the feed is dropped without shifting any
  // offset.
  auto cut = [&](std::size_t from, std::size_t to) {
    while (from <= to) {
      std::size_t feed = text.find(u'\n', from);
      if (feed == std::u16string::npos || feed > to) feed = to;
      std::u16string_view line(text.data() + from, feed - from);
      if (line.ends_with(u'\r')) line.remove_suffix(1);
      lines.push_back({line, static_cast<int32_t>(from)});
      if (feed >= to) break;
      from = feed + 1;
    }
  };
  const std::u16string_view trimmed = Trim(text);
  if (trimmed.starts_with(u"```")) {
    const std::size_t fence = text.find(u"```");
    const std::size_t first_feed = text.find(u'\n', fence);
    // The drawing starts on the line after the opening fence, so a fence with no line feed after
    // it draws nothing.
    if (first_feed == std::u16string::npos) return drawing;
    std::size_t end = text.size();
    const std::size_t last_feed = text.rfind(u'\n');
    // A closing fence counts only on the last line of the text. Without one the drawing runs to
    // the end.
    if (last_feed != std::u16string::npos && last_feed >= first_feed &&
        Trim(std::u16string_view(text).substr(last_feed + 1)).starts_with(u"```")) {
      end = last_feed;
    }
    // For a fence closed at once both feeds are the same: with the feed at 3, the start would be 4
    // and the end 3, so there is nothing to cut.
    if (first_feed + 1 <= end) cut(first_feed + 1, end);
  } else if (trimmed.size() >= 2) {
    ParseResult parse = ExpressionParser::ParseExpression(text);
    const auto* literal =
        parse.Errors.empty() && parse.Root() ? parse.Root()->As<LiteralNode>() : nullptr;
    // The characters between the quotes are taken as written rather than from the parsed literal,
    // so that their offsets still point into the value.
    if (literal && literal->Kind == LiteralKind::String && !literal->Template) {
      const std::size_t quote = text.find(trimmed.front());
      lines.push_back({trimmed.substr(1, trimmed.size() - 2), static_cast<int32_t>(quote + 1)});
    }
  }
  std::vector<std::u16string_view> texts;
  for (const Line& line : lines) texts.push_back(line.Text);
  // This many code units are cut from the front of every row and added back when a cell's position
  // is worked out.
  const int shared = MaskLayout::Shared(texts);
  auto blank = [](std::u16string_view line) { return Trim(line).empty(); };
  std::size_t first = 0;
  // Blank lines around the drawing are skipped, so they open no layer.
  std::size_t last = lines.size();
  while (first < last && blank(lines[first].Text)) ++first;
  while (last > first && blank(lines[last - 1].Text)) --last;
  int32_t layer = 0;
  int32_t row = 0;
  bool gap = false;
  bool started = false;
  for (std::size_t i = first; i < last; ++i) {
    const Line& line = lines[i];
    // A run of blank lines only sets the flag, so however long it is, the layer number goes up by
    // one. The lines "ab", "", "", "c" give "ab" as row 0 of layer 0 and "c" as row 0 of layer 1.
    if (blank(line.Text)) {
      gap = true;
      continue;
    }
    if (gap) {
      ++layer;
      gap = false;
      row = 0;
    }
    // The flag is tested first because back() must not be called while there are no layers.
    if (!started || drawing.Layers.back().Index != layer) {
      started = true;
      const TextSpan whole =
          layout.ToSource(TextSpan(line.Offset, static_cast<int32_t>(line.Text.size())));
      drawing.Layers.push_back({layer, 0, whole});
    }
    drawing.Layers.back().Rows = row + 1;
    // Taking substr past the end would throw, so a line no longer than the shared part gives an
    // empty body. It still counts as a row.
    const std::u16string_view body = static_cast<int>(line.Text.size()) > shared
                                         ? line.Text.substr(shared)
                                         : std::u16string_view();
    // Columns count text elements, not code units. A space inside the body is an element too and
    // gets its own cell.
    int32_t column = 0;
    for (const auto& [start, element] : Elements(body)) {
      // The cell's span is where its characters stand, so an element of two
      // code units covers both.
      const int32_t at = line.Offset + shared + start;
      drawing.Cells.push_back({element,
                               layout.ToSource(TextSpan(at, static_cast<int32_t>(element.size()))),
                               layer, row, column++});
    }
    ++row;
  }
  return drawing;
}

std::unique_ptr<MaskDeclaration> MaskDeclaration::Read(const MarkupElement* type) {
  if (!MaskContract::IsMaskType(type)) return nullptr;
  auto mask = std::make_unique<MaskDeclaration>();
  mask->TypeElement = type;
  mask->LayoutField = FieldNamed(*type, u"layout");
  mask->SymbolsField = FieldNamed(*type, u"symbols");
  if (const MarkupAttribute* layout =
          mask->LayoutField ? mask->LayoutField->GetAttribute(u"default") : nullptr;
      layout && layout->Value) {
    mask->LayoutSpan = Trimmed(*layout->Value);
    ParseResult parse = ExpressionParser::ParseExpression(layout->Value->Value());
    const auto* literal =
        parse.Errors.empty() && parse.Root() ? parse.Root()->As<LiteralNode>() : nullptr;
    // A regex layout leaves the cells and the layer list empty.
    if (literal && literal->Kind == LiteralKind::Regex) {
      mask->Regex = std::u16string(Trim(layout->Value->Value()));
    } else {
      Drawing drawing = CellsOf(*layout->Value);
      mask->Cells = std::move(drawing.Cells);
      mask->LayerList = std::move(drawing.Layers);
    }
  }
  // The count is at least 1, even when nothing was drawn.
  mask->Layers = std::max<int32_t>(1, static_cast<int32_t>(mask->LayerList.size()));
  if (const MarkupAttribute* symbols =
          mask->SymbolsField ? mask->SymbolsField->GetAttribute(u"default") : nullptr;
      symbols && symbols->Value) {
    const DecodedText& value = *symbols->Value;
    const TextSpan span = Trimmed(value);
    // Set from the text alone, so a map that fails to parse still has its span.
    if (span.Length > 0 && Trim(value.Value()).starts_with(u'{')) mask->SymbolsMapSpan = span;
    ParseResult parse = ExpressionParser::ParseExpression(value.Value());
    const auto* map = parse.Errors.empty() && parse.Root() ? parse.Root()->As<MapNode>() : nullptr;
    // A value that doesn't parse to a map gives no entries, and every character then means itself.
    for (const MapEntryNode* entry : map ? map->Entries : NodeList<MapEntryNode>()) {
      Symbol symbol;
      symbol.Character = std::u16string(entry->Key);
      symbol.KeySpan = value.ToSource(entry->KeySpan);
      if (entry->Value) {
        symbol.ValueSpan = value.ToSource(entry->Value->Span);
        const std::u16string_view all = value.Value();
        // Clamping keeps 0 <= start <= end <= size, so the substr below can't throw. In a text of
        // 7 units, a span from 5 to 9 is read as 5 to 7.
        const auto start = static_cast<std::size_t>(
            std::clamp<int32_t>(entry->Value->Span.Start, 0, static_cast<int32_t>(all.size())));
        const auto end = static_cast<std::size_t>(
            std::clamp<int32_t>(entry->Value->Span.End(), static_cast<int32_t>(start),
                                static_cast<int32_t>(all.size())));
        symbol.Written = std::u16string(Trim(all.substr(start, end - start)));
      }
      symbol.Meaning = MeaningOf(entry->Value);
      mask->SymbolList.push_back(symbol);
      // For a repeated character emplace keeps the first entry, which is the one lookups see; the
      // list above holds both.
      mask->Symbols.emplace(symbol.Character, symbol);
    }
  }
  std::unordered_set<std::u16string> seen;
  // Each character is kept once, in the order the drawing first shows it, which is also the order
  // of the legend in Picture.
  for (const Cell& cell : mask->Cells) {
    if (seen.insert(cell.Symbol).second) mask->CellCharacters.push_back(cell.Symbol);
  }
  return mask;
}

std::optional<std::u16string> MaskDeclaration::Picture() const {
  if (Regex) {
    return u"```wendril-code\n" + *Regex +
           u"\n```\nA regex: it reads cells along a row, any length.";
  }
  if (Cells.empty()) return std::nullopt;
  std::vector<const Cell*> ordered;
  for (const Cell& cell : Cells) ordered.push_back(&cell);
  // The loop below starts a new line whenever layer or row changes, so the cells of one row must
  // stand together with columns rising.
  std::stable_sort(ordered.begin(), ordered.end(), [](const Cell* a, const Cell* b) {
    if (a->Layer != b->Layer) return a->Layer < b->Layer;
    if (a->Row != b->Row) return a->Row < b->Row;
    return a->Column < b->Column;
  });
  std::vector<std::u16string> lines;
  std::u16string line;
  int32_t layer = ordered.front()->Layer;
  int32_t row = ordered.front()->Row;
  for (const Cell* cell : ordered) {
    if (cell->Layer != layer || cell->Row != row) {
      lines.push_back(std::move(line));
      line.clear();
      // The empty line sets layers apart, as in the layout text itself.
      if (cell->Layer != layer) lines.emplace_back();
      layer = cell->Layer;
      row = cell->Row;
    }
    while (static_cast<int32_t>(line.size()) < cell->Column) line += u' ';
    line += cell->Symbol;
  }
  lines.push_back(std::move(line));
  std::u16string out = u"```text\n";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += u"\n";
    out += lines[i];
  }
  out += u"\n```\n";
  // The legend gives each character once: with '#' unmapped and '.' mapped to any, it reads '#'
  // itself, a middle dot, then '.' any.
  for (std::size_t i = 0; i < CellCharacters.size(); ++i) {
    const std::u16string& c = CellCharacters[i];
    if (i) out += u" \u00B7 ";
    out += u"'" + c + u"' ";
    const MaskMeaning meaning = MeaningOf(c);
    if (meaning == MaskMeaning::Itself) {
      out += u"itself";
    } else if (meaning == MaskMeaning::Any || meaning == MaskMeaning::Nothing) {
      out += u"any";
    } else {
      // The lookup can't fail here: a character without an entry means Itself and was handled
      // above.
      out += Symbols.at(c).Written;
    }
  }
  return out;
}

// A character without an entry has no written value, but it takes the Itself case, which doesn't
// use one.
std::u16string MaskDeclaration::Describe(std::u16string_view character) const {
  const std::u16string x(character);
  auto found = Symbols.find(x);
  const MaskMeaning meaning = found == Symbols.end() ? MaskMeaning::Itself : found->second.Meaning;
  const std::u16string w = found == Symbols.end() ? u"" : found->second.Written;
  switch (meaning) {
    case MaskMeaning::Itself:
      return u"'" + x + u"' matches a cell holding '" + x + u"'.";
    case MaskMeaning::Value:
      return u"'" + x + u"' matches a cell holding `" + w + u"`.";
    case MaskMeaning::Pattern:
      return u"'" + x + u"' matches a cell whose text fits `" + w + u"`.";
    case MaskMeaning::Test:
      return u"'" + x + u"' matches a cell when `" + w + u"` gives true for it.";
    case MaskMeaning::Any:
    case MaskMeaning::Nothing:
      return u"'" + x +
             u"' is any: not part of the shape. The cell can hold anything, and can hang over the "
             u"edge.";
    case MaskMeaning::Same:
      // The bare word has no condition to show; a call such as same(x) is quoted whole as what the
      // value must fit.
      if (w == u"same") {
        return u"'" + x + u"' is same: every '" + x +
               u"' cell holds one value, and another same character holds a different one.";
      }
      return u"'" + x + u"' is `" + w + u"`: every '" + x +
             u"' cell holds one value that fits it, and another same character holds a different "
             u"one.";
  }
  // Every meaning returns above, so this is reached only by a value outside the enum.
  return u"";
}

}  // namespace Wendril::Language
