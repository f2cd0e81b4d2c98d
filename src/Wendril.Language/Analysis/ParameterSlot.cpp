/*
 * Turns a parameter's facts into what the shared binder reads, checks unquoted words against them
 * and compares slots. Plan carries over only what binding needs, while Match and MatchItem judge a
 * written word afterwards, both through FirstEqual so that they trim and ignore case alike.
 * SplitOptions needs no slot and cuts a list's text into views.
 */
#include "Wendril.Language/Analysis/ParameterSlot.h"

#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Language {

namespace {

// Returns the declared spelling, not the written one: " RED " against "Red" gives "Red".
std::optional<std::u16string> FirstEqual(const std::vector<std::u16string>& values,
                                         std::u16string_view word) {
  const std::u16string_view trimmed = Syntax::Trimming::Trim(word);
  for (const std::u16string& value : values)
    if (Syntax::TextCase::EqualsIgnoringCase(value, trimmed)) return value;
  return std::nullopt;
}

// Compares by label, so separately built signatures can be equal; two missing ones are equal too.
bool SameSignature(const std::shared_ptr<const Syntax::Signature>& a,
                   const std::shared_ptr<const Syntax::Signature>& b) {
  if (!a || !b) return !a && !b;
  return a->Label() == b->Label();
}

}  // namespace

Syntax::BindingSlot ParameterSlot::Plan() const {
  Syntax::BindingSlot slot;
  slot.Name = Name;
  slot.Required = Required;
  slot.Variadic = Variadic;
  if (IsEnum()) slot.Values = Values;
  slot.RawText = RawText;
  slot.NamedOnly = InGroup();
  slot.PositionalOnly = PositionalOnly;
  return slot;
}

std::optional<std::u16string> ParameterSlot::Match(std::u16string_view word) const {
  if (IsEnum()) return FirstEqual(*Values, word);
  if (!RawText) return std::nullopt;
  // A word starting with @ is taken only by the "handle" kind.
  if (*RawText != u"handle" && word.starts_with(u'@')) return std::nullopt;
  return std::u16string(word);
}

std::optional<std::u16string> ParameterSlot::MatchItem(std::u16string_view word) const {
  if (!IsEnumList()) return std::nullopt;
  return FirstEqual(*ItemValues, word);
}

// A new field must be added here, or slots that differ in it compare equal.
bool ParameterSlot::operator==(const ParameterSlot& o) const {
  return Name == o.Name && Required == o.Required && Variadic == o.Variadic && Flag == o.Flag &&
         Values == o.Values && TypeName == o.TypeName && ItemValues == o.ItemValues &&
         RawText == o.RawText && Type == o.Type && AcceptsModel == o.AcceptsModel &&
         OptionalNativeCallback == o.OptionalNativeCallback &&
         ScriptParameter == o.ScriptParameter && TypeConstraint == o.TypeConstraint &&
         SameSignature(FunctionSignature, o.FunctionSignature) && NonEmptyText == o.NonEmptyText &&
         Group == o.Group && GroupOptional == o.GroupOptional &&
         PositionalOnly == o.PositionalOnly && UsesResult == o.UsesResult;
}

// Pieces are untrimmed views that live no longer than `text`: "a, f(b, c)" gives "a" and " f(b,
// c)". Empty text gives one empty piece.
std::vector<std::u16string_view> ParameterSlot::SplitOptions(std::u16string_view text) {
  std::vector<std::u16string_view> pieces;
  size_t start = 0;
  int depth = 0;
  char16_t quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == u'(' || c == u'[' || c == u'{') {
      ++depth;
    } else if (c == u')' || c == u']' || c == u'}') {
      --depth;
    } else if (c == u',' && depth == 0) {
      pieces.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

}  // namespace Wendril::Language
