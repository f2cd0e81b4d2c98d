// A value as it goes to or comes from a database client: the few kinds every client speaks
// (whole numbers, doubles, booleans, text, date-times without a zone, bytes and decimal text).
// `Rows` turns script values into these and back; the clients bind and read them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace Wendril::Data {

struct DbValue {
  enum class Kind : std::uint8_t {
    Null,
    Integer,
    Unsigned,
    Real,
    Bool,
    Text,
    DateTime,
    Bytes,
    Decimal
  };
  Kind Type = Kind::Null;
  std::int64_t Int = 0;
  std::uint64_t UInt = 0;
  double Real = 0;
  bool Flag = false;
  // Text and decimal text.
  std::u16string Text;
  std::string Bytes;
  // Date-times: 100 ns ticks since 0001-01-01, with no zone.
  std::int64_t Ticks = 0;

  static DbValue Null() { return {}; }
  static DbValue Integer(std::int64_t v) {
    DbValue d;
    d.Type = Kind::Integer;
    d.Int = v;
    return d;
  }
  static DbValue Unsigned(std::uint64_t v) {
    DbValue d;
    d.Type = Kind::Unsigned;
    d.UInt = v;
    return d;
  }
  static DbValue Double(double v) {
    DbValue d;
    d.Type = Kind::Real;
    d.Real = v;
    return d;
  }
  static DbValue Boolean(bool v) {
    DbValue d;
    d.Type = Kind::Bool;
    d.Flag = v;
    return d;
  }
  static DbValue String(std::u16string v) {
    DbValue d;
    d.Type = Kind::Text;
    d.Text = std::move(v);
    return d;
  }
  static DbValue Decimal(std::u16string v) {
    DbValue d;
    d.Type = Kind::Decimal;
    d.Text = std::move(v);
    return d;
  }
  static DbValue Date(std::int64_t ticks) {
    DbValue d;
    d.Type = Kind::DateTime;
    d.Ticks = ticks;
    return d;
  }
  static DbValue Blob(std::string bytes) {
    DbValue d;
    d.Type = Kind::Bytes;
    d.Bytes = std::move(bytes);
    return d;
  }
  bool IsNull() const noexcept { return Type == Kind::Null; }
};

}  // namespace Wendril::Data
