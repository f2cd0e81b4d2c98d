/*
 * Builds migration script text by appending indented lines to one buffer. File sets the frame and
 * hands the same writer to each step in turn, so text and nesting depth are shared by the whole
 * file. The static helpers touch no writer state: Column and IndexArgs return argument lists whose
 * values are already spelled as script text, and Call joins such a list into one call.
 */
#include "Wendril.Data/Migrations/MigrationWriter.h"

#include <algorithm>

#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Data/Migrations/Step.h"
#include "Wendril.Syntax/Models/ModelNames.h"
#include "Wendril.Syntax/Text/NumberFormat.h"

namespace Wendril::Data {

MigrationWriter& MigrationWriter::Line(std::u16string_view text) {
  text_.append(static_cast<std::size_t>(depth_) * 2, u' ');
  text_ += text;
  text_ += u'\n';
  return *this;
}

MigrationWriter& MigrationWriter::Open(std::u16string_view name, const Arguments& arguments) {
  // The line goes out before the depth grows, so the opening line keeps the outer indent. Without
  // arguments the parentheses are dropped: `Migration {`.
  Line(arguments.empty() ? std::u16string(name) + u" {" : Call(name, arguments) + u" {");
  ++depth_;
  return *this;
}

MigrationWriter& MigrationWriter::Close() {
  // The depth drops first so the brace lines up with its Open. Calls must pair up, since Line
  // turns the depth into an unsigned count.
  --depth_;
  return Line(u"}");
}

std::u16string MigrationWriter::Call(std::u16string_view name, const Arguments& arguments) {
  std::u16string out(name);
  out += u'(';
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i) out += u", ";
    out += arguments[i].first;
    // A flag has no value and prints as its bare key: name with 'id' and then key give `(name:
    // 'id', key)`.
    if (arguments[i].second) out += u": " + *arguments[i].second;
  }
  return out + u")";
}

std::u16string MigrationWriter::Text(std::u16string_view text) {
  // Single quotes take the text as it is, backslashes included. An apostrophe switches to double
  // quotes, where backslashes and double quotes get escaped.
  if (text.find(u'\'') == std::u16string_view::npos) return u"'" + std::u16string(text) + u"'";
  std::u16string out = u"\"";
  for (char16_t c : text) {
    if (c == u'\\') out += u'\\';
    if (c == u'"') out += u'\\';
    out += c;
  }
  return out + u"\"";
}

std::u16string MigrationWriter::List(const std::vector<std::u16string>& items) {
  std::u16string out = u"[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += u", ";
    out += Syntax::ModelNames::IsName(items[i]) ? items[i] : Text(items[i]);
  }
  return out + u"]";
}

std::u16string MigrationWriter::Literal(const Core::Value& value) {
  if (value.IsBool()) return value.AsBool() ? u"true" : u"false";
  if (value.IsNumber()) return Syntax::NumberFormat::Shortest(value.AsNumber());
  return Text(Core::Values::ToStr(value));
}

MigrationWriter::Arguments MigrationWriter::IndexArgs(const std::optional<std::u16string>& table,
                                                      const std::vector<std::u16string>& columns,
                                                      bool unique) {
  Arguments arguments;
  if (table) arguments.emplace_back(u"table", Text(*table));
  arguments.emplace_back(u"columns", List(columns));
  if (unique) arguments.emplace_back(u"unique", std::nullopt);
  return arguments;
}

MigrationWriter::Arguments MigrationWriter::Column(const ColumnSpec& column) {
  Arguments arguments;
  arguments.emplace_back(u"name", Text(column.Name));
  arguments.emplace_back(u"type", ColumnSpec::WordOf(column.Kind));
  if (column.Kind == ColumnKind::Enum && column.Values) {
    arguments.emplace_back(u"values", List(*column.Values));
  }
  // An Email column with a max of 254 prints no max; with 255 it prints `max: 255`.
  if (column.Max && !(column.Kind == ColumnKind::Email && *column.Max == 254)) {
    arguments.emplace_back(u"max", Syntax::NumberFormat::Shortest(*column.Max));
  }
  if (column.Optional) arguments.emplace_back(u"optional", std::nullopt);
  if (column.Key) arguments.emplace_back(u"key", std::nullopt);
  if (column.Auto) arguments.emplace_back(u"auto", std::nullopt);
  if (column.Default) arguments.emplace_back(u"default", Literal(*column.Default));
  if (!column.References) return arguments;
  arguments.emplace_back(u"references", Text(*column.References));
  if (column.ReferencesColumn && *column.ReferencesColumn != u"id") {
    arguments.emplace_back(u"references_column", Text(*column.ReferencesColumn));
  }
  // The rule left out depends on Optional: a required column omits cascade, while an optional one
  // omits set null and prints `on_delete: cascade`.
  if (column.OnDelete && *column.OnDelete != (column.Optional ? u"set null" : u"cascade")) {
    std::u16string rule = *column.OnDelete;
    // The rule is printed unquoted, so it has to be one word: `set null` becomes `set_null`.
    std::replace(rule.begin(), rule.end(), u' ', u'_');
    arguments.emplace_back(u"on_delete", rule);
  }
  return arguments;
}

std::u16string MigrationWriter::File(const std::vector<StepPtr>& steps,
                                     const std::optional<std::u16string>& header,
                                     const std::optional<std::vector<StepPtr>>& down) {
  MigrationWriter writer;
  if (header) writer.Line(u"// " + *header);
  writer.Line(u"import Wendril.Data");
  writer.Line(u"");
  writer.Open(u"Migration", {});
  for (const StepPtr& step : steps) step->Write(writer);
  // An empty Down list still prints its block; a missing one prints none.
  if (down) {
    writer.Open(u"Down", {});
    for (const StepPtr& step : *down) step->Write(writer);
    writer.Close();
  }
  writer.Close();
  return writer.ToString();
}

}  // namespace Wendril::Data
