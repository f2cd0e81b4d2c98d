/*
 * Converts in both directions between script values and database values. On the way out,
 * `ForColumn` first brings a value to the column's kind and then hands it to `ToDb`, which picks
 * the form that is sent. On the way in, `ReadColumn` follows the column's kind, and `Plain` does
 * the work when there is no column to go by. `MapSink` builds whole rows from `Plain` values; it
 * needs `Columns` before the first row, and `Clear` before it is filled from another result.
 */
#include "Wendril.Data/Rows.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "Wendril.Core/Runtime/Natives/PasswordValue.h"
#include "Wendril.Core/Runtime/Values/IWObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/NameTable.h"
#include "Wendril.Core/Runtime/Values/RefinedValue.h"
#include "Wendril.Core/Runtime/Values/SemanticTypes.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Data/DataText.h"
#include "Wendril.Data/Dialect.h"
#include "Wendril.Data/PasswordHash.h"
#include "Wendril.Data/StoredDates.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Data::Rows {

using Core::Value;
using Core::WendrilException;

namespace {

// Whole numbers below 2^53 go as integers; beyond, a double may not be whole in fact.
constexpr double kWholeLimit = 9e15;

// True only if the whole trimmed text is one integer that fits 64 bits: " +42 " gives 42, while
// "4.0" stops at the dot and "" has no digits, so both fail. The plus sign is skipped by hand
// because `from_chars` doesn't accept one.
bool ReadWhole(std::u16string_view text, std::int64_t& whole) {
  const std::string s = Syntax::Utf8::Encode(DataText::Trim(text));
  const char* begin = s.data();
  if (!s.empty() && s[0] == '+') ++begin;
  auto [end, ec] = std::from_chars(begin, s.data() + s.size(), whole);
  return ec == std::errc() && end == s.data() + s.size() && begin != end;
}

// Each three bytes become four characters of six bits. The casts to unsigned char matter: a byte
// of 0x80 or more would otherwise be sign-extended and spoil the higher bits.
std::u16string Base64(const std::string& bytes) {
  static constexpr char16_t kAlphabet[] =
      u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::u16string out;
  std::size_t i = 0;
  // Written as `i + 2 < size` because `size - 2` would wrap round for inputs shorter than two
  // bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[n >> 18];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  // One or two bytes are left, padded to four characters. For the single byte "M" (77), the top
  // six bits are 19 (T) and the remaining two, shifted up, are 16 (Q), giving "TQ==".
  if (i < bytes.size()) {
    unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[n >> 18];
    out += kAlphabet[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : u'=';
    out += u'=';
  }
  return out;
}

// Integers beyond 2^53 are rounded to the nearest double, so 9007199254740993 becomes
// 9007199254740992.
double NumberOf(const DbValue& value) {
  switch (value.Type) {
    case DbValue::Kind::Integer:
      return static_cast<double>(value.Int);
    case DbValue::Kind::Unsigned:
      return static_cast<double>(value.UInt);
    case DbValue::Kind::Real:
      return value.Real;
    case DbValue::Kind::Bool:
      return value.Flag ? 1 : 0;
    default: {
      // Kinds without a numeric member of their own are parsed from their text. The whole text
      // must be used up, so "12 kg" throws instead of reading as 12.
      const std::string s = Syntax::Utf8::Encode(DataText::Trim(value.Text));
      double d = 0;
      auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
      if (ec != std::errc() || end != s.data() + s.size()) {
        throw WendrilException(
            u"The database gave '" + value.Text + u"' where a number column should hold a number.",
            u"Value");
      }
      return d;
    }
  }
}

}  // namespace

Value Stored(const Value& value) {
  if (value.IsRefined()) return value.As<Core::RefinedValue>()->Base();
  return value;
}

// The value's own kind decides the form; the column only matters for numbers and texts. Nothing is
// checked against the column here, which is the part of `ForColumn`.
DbValue ToDb(const Value& given, const Column* column, const Dialect& dialect) {
  const Value value = Stored(given);
  switch (value.Kind()) {
    case Core::ValueKind::Null:
    case Core::ValueKind::Unset:
      return DbValue::Null();
    case Core::ValueKind::Bool:
      return dialect.Bool(value.AsBool());
    case Core::ValueKind::Number: {
      const double d = value.AsNumber();
      // The finite test comes first because infinity equals its own truncation. 3.0 goes as
      // integer 3 to an integer column or without a column, but as a double to a real column; 2.5
      // goes as a double everywhere, with no rounding.
      const bool whole = std::isfinite(d) && std::trunc(d) == d;
      const bool integer_column = column && column->Kind == ColumnKind::Integer;
      // 9.2e18 is below the int64 limit, so the cast of a whole double there is defined.
      if (whole &&
          ((integer_column && std::fabs(d) < 9.2e18) || (!column && std::fabs(d) < kWholeLimit))) {
        return DbValue::Integer(static_cast<std::int64_t>(d));
      }
      return DbValue::Double(d);
    }
    case Core::ValueKind::Text: {
      // A text such as "42" meant for an integer column is sent as an integer; one that doesn't
      // read as a whole number is sent as it stands.
      std::int64_t whole = 0;
      if (column && column->Kind == ColumnKind::Integer && ReadWhole(value.TextView(), whole)) {
        return DbValue::Integer(whole);
      }
      return DbValue::String(std::u16string(value.TextView()));
    }
    case Core::ValueKind::Date:
      return dialect.Date(StoredDates::ToStored(value.Ticks(), value.GetDateKind()));
    default:
      break;
  }
  if (value.IsList() || value.IsMap() || value.IsSet()) {
    return DbValue::String(Core::Values::ToJson(value, false));
  }
  // These checks must come before the `ToStr` fallback, so that a password value is sent as its
  // hash and not by its general text form.
  if (Core::HeapObject* object = value.Object()) {
    if (auto* password = dynamic_cast<Core::PasswordValue*>(object)) {
      return DbValue::String(password->Hash(std::nullopt));
    }
    if (auto* hash = dynamic_cast<PasswordHash*>(object)) return DbValue::String(hash->Hash());
    if (auto* semantic = object->AsSemanticText()) return DbValue::String(semantic->Text());
  }
  return DbValue::String(Core::Values::ToStr(value));
}

// Case is ignored for ASCII letters only, and the declared spelling is returned: with the words
// Draft and Live, "draft" gives "Draft". The caller must use the result, not its own text, for
// stored words to stay uniform.
std::u16string Word(const Value& value, const Column& column) {
  const std::u16string text = Core::Values::ToStr(value);
  const std::u16string lower = Syntax::TextCase::ToLowerAscii(text);
  for (const auto& word : column.EnumWords) {
    if (Syntax::TextCase::ToLowerAscii(word) == lower) return word;
  }
  std::u16string message =
      u"'" + text + u"' isn't a " + column.TypeName + u" for " + column.Name + u".";
  if (auto close = Syntax::Spelling::Closest(text, column.EnumWords)) {
    message += u" Did you mean " + *close + u"?";
  }
  message += u" Use one of: ";
  for (std::size_t i = 0; i < column.EnumWords.size(); ++i) {
    if (i) message += u", ";
    message += column.EnumWords[i];
  }
  throw WendrilException(message + u".", u"Value");
}

// Null skips the conversions, so it can be sent for a column of every kind, passwords included.
// For an integer column the text "7" is first converted to a number and then leaves `ToDb` as
// integer 7.
DbValue ForColumn(const Value& given, const Column* column, const Dialect& dialect) {
  Value value = Stored(given);
  if (!column || value.IsNull()) return ToDb(value, column, dialect);
  const std::u16string& name = column->Name;
  switch (column->Kind) {
    case ColumnKind::Password: {
      // Only a password or an existing hash may pass. Text would otherwise reach `ToDb` and be
      // sent unhashed.
      Core::HeapObject* object = value.Object();
      if (!object ||
          (!dynamic_cast<Core::PasswordValue*>(object) && !dynamic_cast<PasswordHash*>(object))) {
        throw WendrilException(name +
                                   u" holds password hashes, so it can't be compared with or "
                                   u"set to text. Find the record, then check with ->verify().",
                               u"Type");
      }
      break;
    }
    case ColumnKind::Integer:
    case ColumnKind::Real:
      value = Core::Values::ConvertTo(value, u"number", name);
      break;
    case ColumnKind::Bool:
      value = Core::Values::ConvertTo(value, u"bool", name);
      break;
    case ColumnKind::Date:
      value = Core::Values::ConvertTo(value, u"date", name);
      break;
    case ColumnKind::Email:
      value = Core::Values::ConvertTo(value, u"email", name);
      break;
    case ColumnKind::Handle:
      value = Core::Values::ConvertTo(value, u"handle", name);
      break;
    case ColumnKind::Uuid:
      value = Core::Values::ConvertTo(value, u"uuid", name);
      break;
    case ColumnKind::Enum:
      // A word that isn't declared throws here, so a misspelled one stops before it gets to the
      // database.
      value = Value::Text(Word(value, *column));
      break;
    // Left as they are: `ToDb` writes a list, map or set as JSON, and a text goes unchanged.
    case ColumnKind::Text:
    case ColumnKind::Json:
      break;
  }
  return ToDb(value, column, dialect);
}

Value Plain(const DbValue& value) {
  switch (value.Type) {
    case DbValue::Kind::Null:
      return Value();
    case DbValue::Kind::Integer:
      return Value::Number(static_cast<double>(value.Int));
    case DbValue::Kind::Unsigned:
      return Value::Number(static_cast<double>(value.UInt));
    case DbValue::Kind::Real:
      return Value::Number(value.Real);
    case DbValue::Kind::Bool:
      return Value::Boolean(value.Flag);
    case DbValue::Kind::Text:
      return Value::Text(value.Text);
    case DbValue::Kind::Decimal:
      return Value::Number(NumberOf(value));
    case DbValue::Kind::DateTime:
      // No column says how the date was stored, so the ticks are kept as read and the kind stays
      // unspecified. `ReadColumn` goes through `StoredDates` instead.
      return Value::Date(value.Ticks, Core::DateKind::Unspecified);
    case DbValue::Kind::Bytes:
      return Value::Text(Base64(value.Bytes));
  }
  return Value();
}

// Null is answered before the switch, so the number, date and hash readers below don't have to
// handle it.
Value ReadColumn(const DbValue& value, const Column* column) {
  if (value.IsNull()) return Value();
  if (!column) return Plain(value);
  switch (column->Kind) {
    case ColumnKind::Integer:
    case ColumnKind::Real:
      return Value::Number(NumberOf(value));
    case ColumnKind::Bool:
      // A boolean may also arrive as a number or a numeric text: 0 is false, anything else is
      // true.
      if (value.Type == DbValue::Kind::Bool) return Value::Boolean(value.Flag);
      return Value::Boolean(NumberOf(value) != 0);
    case ColumnKind::Date: {
      // The ticks are only meaningful for a `DateTime` value; other kinds are converted to a date
      // first, and both ways end in `FromStored`.
      std::int64_t ticks = value.Ticks;
      if (value.Type != DbValue::Kind::DateTime) {
        const Value read = Core::Values::ConvertTo(Plain(value), u"date", column->Name);
        ticks = read.Ticks();
      }
      return StoredDates::FromStored(ticks);
    }
    case ColumnKind::Email:
    case ColumnKind::Handle:
    case ColumnKind::Uuid: {
      // A stored text that doesn't convert to the type is returned as plain text, so one odd row
      // doesn't make the whole read fail.
      const Value text = Value::Text(Core::Values::ToStr(Plain(value)));
      Value converted;
      const char16_t* type = column->Kind == ColumnKind::Email    ? u"email"
                             : column->Kind == ColumnKind::Handle ? u"handle"
                                                                  : u"uuid";
      if (Core::Values::TryConvertTo(text, type, converted)) return converted;
      return text;
    }
    case ColumnKind::Json: {
      const std::u16string text = Core::Values::ToStr(Plain(value));
      // Text that isn't valid JSON is handed back as text for the same reason.
      try {
        return Core::Values::ParseJson(text);
      } catch (const WendrilException&) {
        return Value::Text(text);
      }
    }
    case ColumnKind::Password:
      // A stored password reads back as its hash, never as text a script could print.
      return PasswordHash::Make(Core::Values::ToStr(Plain(value)));
    case ColumnKind::Text:
    case ColumnKind::Enum:
      return Value::Text(Core::Values::ToStr(Plain(value)));
  }
  return Plain(value);
}

Value Map(const std::vector<std::u16string>& columns, const std::vector<DbValue>& row) {
  Ref<Core::MapObject> map = Core::MapObject::Make(columns.size());
  // Stops at the shorter of the two lists: surplus cells are dropped, and names without a cell get
  // no entry.
  for (std::size_t i = 0; i < columns.size() && i < row.size(); ++i) {
    map->Set(columns[i], Plain(row[i]));
  }
  return Value::Object(std::move(map));
}

namespace {

// Compares each name with those before it, exactly, so "Id" and "id" count as different. The cost
// is quadratic in the number of columns, but it is paid once per result, not per row.
bool Distinct(const std::vector<std::u16string>& names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (names[i] == names[j]) return false;
    }
  }
  return true;
}

}  // namespace

// Runs a finished result through the same sink that clients fill row by row, so both ways build
// their maps alike.
std::vector<Value> Maps(const DbResult& result) {
  MapSink sink;
  sink.Columns(result.Columns);
  for (const auto& row : result.Rows) sink.Add(row);
  return sink.Take();
}

void MapSink::Columns(const std::vector<std::u16string>& names) {
  names_ = names;
  distinct_ = Distinct(names_);
}

void MapSink::Row(std::vector<DbValue>& values) { Add(values); }

// Uses one of two ways to build the map. Repeated names, as from a join that selects two `id`
// columns, must go through `Map`, since `MakeDistinct` relies on its keys being different.
void MapSink::Add(const std::vector<DbValue>& values) {
  // The first row's keys are its own; from the second on, the rows share the process's name
  // texts, which `MakeDistinct` places without a lookup.
  if (maps_.empty() || !distinct_) {
    maps_.push_back(Map(names_, values));
    return;
  }
  // Built when the second row arrives, so a result of one row never touches the shared name table.
  if (keys_.empty()) {
    keys_.reserve(names_.size());
    for (const std::u16string& name : names_) keys_.push_back(Core::NameTable::Process().Get(name));
  }
  // `MakeDistinct` takes a raw pointer and a count, so a short row has to lower the count or the
  // reader would index past its end.
  const std::size_t count = std::min(keys_.size(), values.size());
  maps_.push_back(Value::Object(Core::MapObject::MakeDistinct(
      keys_.data(), count, [&](std::size_t i) { return Plain(values[i]); })));
}

// `keys_` must be emptied together with the names: `Add` fills it only when it is empty, so old
// keys would label the next result's cells.
void MapSink::Clear() {
  names_.clear();
  distinct_ = true;
  keys_.clear();
  maps_.clear();
}

}  // namespace Wendril::Data::Rows
