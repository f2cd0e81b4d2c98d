/*
 * Reads result types built on Self and words the complaint about a callable that declares one
 * wrongly. Parse peels suffixes off the trimmed text until Self or Self[column] is left; Problem
 * runs it on the declared result, then checks the receiver and the column. An empty answer from
 * Parse means not a Self type, but from Problem it means nothing to report.
 */
#include "Wendril.Syntax/Metadata/SelfType.h"

#include "Wendril.Syntax/Metadata/CallableInfo.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Syntax {

std::optional<SelfType> SelfType::Parse(std::optional<std::u16string_view> text) {
  if (!text) return std::nullopt;
  std::u16string_view t = Trimming::Trim(*text);
  if (t.size() < 4 || !t.starts_with(u"Self")) return std::nullopt;
  SelfType self;
  // The list mark comes off before the question mark, so Self?[] sets both flags, while Self[]?
  // ends up as Self[] and is refused.
  if (t.ends_with(u"[]")) {
    self.List = true;
    t.remove_suffix(2);
  }
  if (t.ends_with(u'?')) {
    self.Optional = true;
    t.remove_suffix(1);
  }
  if (t == u"Self") return self;
  if (t.size() < 7 || !t.starts_with(u"Self[") || !t.ends_with(u']')) return std::nullopt;
  // Self[id] has 8 characters: 2 are taken from index 5, giving id.
  std::u16string_view column = t.substr(5, t.size() - 6);
  for (char16_t c : column)
    if (!CharClass::IsLetter(c) && !CharClass::IsAsciiDigit(c) && c != u'_') return std::nullopt;
  self.FieldOf = std::u16string(column);
  return self;
}

std::optional<std::u16string> SelfType::Problem(const CallableInfo& callable) {
  const std::u16string& returns = callable.Returns;
  if (!returns.starts_with(u"Self")) return std::nullopt;
  std::optional<SelfType> self = Parse(returns);
  if (!self) return u"'" + returns + u"' isn't a type: write Self, Self?, Self[] or Self[column].";
  const std::u16string& receiver = callable.ReceiverType;
  if (receiver != u"model" && receiver != u"query" && receiver != u"record")
    return u"Self is the records of a model or query, and " + receiver + u" has none.";
  if (!self->FieldOf) return std::nullopt;
  // One parameter of that name in any of the signatures is enough.
  for (const Signature& s : callable.Signatures)
    for (const ParameterInfo& p : s.Parameters)
      if (p.Name == *self->FieldOf) return std::nullopt;
  const std::u16string& c = *self->FieldOf;
  return u"Self[" + c + u"] names the field its " + c + u" argument gives, but there is no " + c +
         u" parameter.";
}

}  // namespace Wendril::Syntax
