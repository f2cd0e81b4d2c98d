/*
 * Turns a token text into a jwt value that carries its decoded header and claims, so that its
 * members can be read later without decoding again. Parse drops an optional bearer prefix, splits
 * the text at the dots and sends the first two pieces through ReadPiece, which goes from base64url
 * to UTF-8 to strict JSON to a map. The two maps become named parts of the value, and the readers
 * fetch them by the same names through PartOf. Expires and IsExpired both build on ExpiryTicks, so
 * they agree on which exp claims count.
 */
#include "Wendril.Core/Runtime/Natives/JwtType.h"

#include <cmath>
#include <vector>

#include "Wendril.Core/Runtime/Natives/Base64Type.h"
#include "Wendril.Core/Runtime/Natives/JsonType.h"
#include "Wendril.Core/Runtime/Values/DateTicks.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {

namespace {

constexpr char16_t kNotJson[] = u"its header and payload must be base64url JSON";

// A value that is no NativeText, or that lacks the part, gives a default Value, so callers test
// the kind of the result and not a pointer.
Value PartOf(const Value& self, std::u16string_view name) {
  auto* native = dynamic_cast<NativeText*>(self.Object());
  const Value* part = native ? native->Part(name) : nullptr;
  return part ? *part : Value();
}

Value Header(const Value& self) { return PartOf(self, u"header"); }
Value Claims(const Value& self) { return PartOf(self, u"claims"); }

// The UTC ticks of the "exp" claim (whole seconds), or none when it is not a
// number or names no representable instant.
std::optional<std::int64_t> ExpiryTicks(const Value& self) {
  const Value claims = Claims(self);
  Value exp;
  if (!claims.IsMap() || !claims.As<MapObject>()->TryGet(u"exp", exp) || !exp.IsNumber()) {
    return std::nullopt;
  }
  // Drops a fraction toward zero: 4102444800.7 counts as 4102444800.
  const double seconds = std::trunc(exp.AsNumber());
  constexpr double kFirst = -62'135'596'800.0;  // 0001-01-01T00:00:00Z
  constexpr double kLast = 253'402'300'799.0;   // 9999-12-31T23:59:59Z
  // The negated form also turns away NaN, which fails both comparisons. The test must come before
  // the cast, since converting a double that doesn't fit an int64 is undefined.
  if (!(seconds >= kFirst && seconds <= kLast)) return std::nullopt;
  return DateTicks::kUnixEpoch + static_cast<std::int64_t>(seconds) * DateTicks::kPerSecond;
}

Value Expires(const Value& self) {
  const auto utc = ExpiryTicks(self);
  if (!utc) return Value();
  const std::int64_t local = *utc + DateTicks::LocalOffsetAtUtc(*utc);
  // Close to either end of the calendar the local offset can push the instant out of range; the
  // date then stays in UTC.
  if (local < 0 || local > DateTicks::kMax) return Value::Date(*utc, DateKind::Utc);
  return Value::Date(local, DateKind::Local);
}

Value IsExpired(const Value& self) {
  // A token without a usable exp counts as not expired, and so does one whose exp is exactly the
  // current tick.
  const auto utc = ExpiryTicks(self);
  return Value::Boolean(utc && *utc < DateTicks::NowUtc());
}

// One piece decoded to a map, or the problem.
bool ReadPiece(std::u16string_view piece, Value& map, std::optional<std::u16string>& problem) {
  std::vector<std::uint8_t> bytes;
  // An empty piece is no JSON at all.
  if (piece.empty() || !Base64Type::Bytes(piece, bytes)) {
    problem = kNotJson;
    return false;
  }
  const std::u16string text = Syntax::Utf8::Decode(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  // ParseJson only sees text that passed the strict check. The detail StrictProblem returns is
  // dropped in favour of one message for the whole token.
  if (JsonType::StrictProblem(text)) {
    problem = kNotJson;
    return false;
  }
  Value document = Values::ParseJson(text);
  // Valid JSON such as 42 or [1] stops here. The output map is written only after the piece has
  // passed every test.
  if (!document.IsMap()) {
    problem = u"its header and payload must be JSON objects";
    return false;
  }
  map = std::move(document);
  return true;
}

}  // namespace

bool JwtType::Parse(std::u16string_view text, Value& result,
                    std::optional<std::u16string>& problem) const {
  text = StripSpace(text);
  // Six letters and a space make seven characters, so text[6] is in range. The word matches in any
  // ASCII case.
  if (text.size() >= 7 && text[6] == u' ') {
    bool bearer = true;
    for (std::size_t i = 0; i < 6; ++i) {
      char16_t c = text[i];
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
      bearer = bearer && c == u"bearer"[i];
    }
    if (bearer) text = StripSpace(text.substr(7));
  }
  std::vector<std::u16string_view> pieces;
  std::size_t start = 0;
  // Empty pieces are kept: "a.b." gives three pieces, "a..b.c" gives four and is refused.
  for (std::size_t dot; (dot = text.find(u'.', start)) != std::u16string_view::npos;
       start = dot + 1) {
    pieces.push_back(text.substr(start, dot - start));
  }
  pieces.push_back(text.substr(start));
  if (pieces.size() != 3) {
    problem = u"it needs three parts separated by dots (header.payload.signature)";
    return false;
  }
  Value header, claims;
  // The header goes first, so when both pieces are bad the problem is the header's and the claims
  // are not decoded.
  if (!ReadPiece(pieces[0], header, problem) || !ReadPiece(pieces[1], claims, problem)) {
    return false;
  }
  // The text is copied without the prefix and outer spaces, so "Bearer a.b.c" and "a.b.c" keep the
  // same text.
  result = NativeText::Make(u"jwt", std::u16string(text),
                            {{u"header", std::move(header)}, {u"claims", std::move(claims)}});
  return true;
}

void JwtType::DeclareMembers(NativeMembers& members) const {
  // A token whose header and claims read ({ alg: HS256, typ: JWT }, { sub: 42, exp in 2100 }).
  const std::u16string let =
      u"<let name=\"x\" type=\"jwt\" "
      u"value=\"'eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiI0MiIsImV4cCI6NDEwMjQ0NDgwMH0."
      u"c2lnbmF0dXJl'\" />\n";
  members.Field(u"header", u"map", u"The token's header: { alg, typ, ... }.", &Header)
      .Examples(u"jwt.header", let + u"<echo>{ $x.header }</echo>")
      .Field(u"claims", u"map",
             u"The token's claims: { sub, exp, ... }. The signature isn't checked, so don't "
             u"trust them for sign-in.",
             &Claims)
      .Examples(u"jwt.claims", let + u"<echo>{ $x.claims }</echo>")
      .Field(u"expires", u"date",
             u"When the token expires (its exp claim), or null if it doesn't say.", &Expires)
      .Examples(u"jwt.expires", let + u"<echo>{ $x.expires }</echo>")
      .Field(u"is_expired", u"bool", u"True when its exp claim is in the past.", &IsExpired)
      .Examples(u"jwt.is_expired", let + u"<echo>{ $x.is_expired }</echo>");
}

}  // namespace Wendril::Core
