// A ```csv block where a typed value is declared: csv text is rows of cells, not the declared
// type, so the check says how many rows it holds and how to read them as that type.
#include "Wendril.Core/Runtime/Values/Csv.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Grammar/StringBlock.h"
#include "Wendril.Syntax/Markup/TextBits.h"
#include "Wendril.Syntax/Text/TypeText.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

// True means the value is a csv block and needs no further look from this check, even when nothing
// was reported; false means it is some other value.
bool Analyzer::CheckCsvBlock(ExprPtr node, std::u16string_view declared, const DecodedText& text) {
  const auto* literal = node ? node->As<LiteralNode>() : nullptr;
  if (!literal || literal->Kind != LiteralKind::String || !literal->BlockTag ||
      StringBlock::ValueType(std::u16string_view(*literal->BlockTag)) != u"csv") {
    return false;
  }
  const std::u16string type(TextBits::Trim(TypeText::WithoutOptional(declared)));
  // The optional mark is already off, so csv? passes like csv. These types, or a blank one, raise
  // no report.
  if (type.empty() || type == u"csv" || type == u"string" || type == u"any") return true;
  const std::u16string_view cells = literal->Text;
  int line = 0;
  // Text with a csv problem gets no report here, and neither does a throw from Lines below, as
  // there are then no rows to count.
  if (Core::Csv::Problem(cells, line)) return true;
  std::vector<Core::CsvRow> rows;
  try {
    rows = Core::Csv::Lines(nullptr, cells);
  } catch (...) {
    return true;
  }
  const std::u16string item = TypeText::IsList(type) ? TypeText::ItemOf(type).value_or(type) : type;
  bool several = false;
  for (const Core::CsvRow& row : rows) several = several || row.Cells.size() > 1;
  // A capitalised item type takes whole rows if some row has several cells: Post[] over two
  // columns gives ->cells(as: Post). Otherwise the first column is read: number[] gives
  // ->cells(column: 0, as: number[]).
  const std::u16string suggestion = several && !item.empty() && item[0] >= u'A' && item[0] <= u'Z'
                                        ? u"->cells(as: " + item + u")"
                                        : u"->cells(column: 0, as: " + item + u"[])";
  std::u16string_view value = text.Value();
  const auto start = static_cast<std::size_t>(std::max(0, node->Span.Start));
  std::size_t end = std::min(value.size(), static_cast<std::size_t>(node->Span.End()));
  // Cuts the marked span to the block's first line. A \r before the \n is left out too, and feed >
  // start keeps that look back inside the span.
  if (const std::size_t feed = value.find(u'\n', start);
      feed != std::u16string::npos && feed < end) {
    end = feed > start && value[feed - 1] == u'\r' ? feed - 1 : feed;
  }
  const TextSpan first =
      text.ToSource(TextSpan(static_cast<int32_t>(start), static_cast<int32_t>(end - start)));
  const std::u16string count = Utf8::Decode(std::to_string(rows.size()));
  // The fix has zero length at the node's end, so the block stays as written and the call is
  // appended to it.
  Report(first, DiagnosticSeverity::Error, u"WD5005",
         Wording(u"This ```csv block is csv text, not " + std::u16string(TextBits::Trim(declared)) +
                 u": its " + count + u" line" + (rows.size() == 1 ? u"" : u"s") +
                 u" are rows of cells. Read them with " + suggestion + u", or declare it as csv."),
         {QuickFix(u"Read the cells with " + suggestion,
                   {TextChange{TextSpan(text.ToSource(node->Span.End()), 0), suggestion}})});
  return true;
}

}  // namespace Wendril::Language
