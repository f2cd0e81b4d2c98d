/*
 * Holds an attribute's metadata and answers which words it offers, which values it admits and
 * which it reads as a template. An Enum draws its words from Type; other kinds use a list-of-words
 * Type or else the stored options. The constructor takes no Type, and the answers are worked out
 * from the public fields on each call, so those must be filled in before anyone asks.
 */
#include "Wendril.Syntax/Metadata/AttributeInfo.h"

#include <stdexcept>

#include "Wendril.Syntax/Metadata/Signature.h"
#include "Wendril.Syntax/Metadata/WordUnion.h"
#include "Wendril.Syntax/Text/FlagText.h"
#include "Wendril.Syntax/Text/Trimming.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {

AttributeInfo::AttributeInfo(std::u16string name, AttributeKind kind, std::u16string description,
                             bool required, std::vector<std::u16string> options)
    : Name(std::move(name)),
      Description(std::move(description)),
      Kind(kind),
      Required(required),
      options_(std::move(options)) {
  // Tests the members, because the parameters have been moved from by now.
  if (Kind == AttributeKind::Enum && !options_.empty())
    throw std::invalid_argument(
        "options: " + Utf8::Encode(Name) +
        ": an Enum attribute takes its words from its type, written as a word union (Type = \"" +
        Utf8::Encode(WordUnion::Write(options_)) + "\"), not from a list of options.");
}

std::vector<std::u16string> AttributeInfo::Options() const {
  if (Kind == AttributeKind::Enum) {
    // An Enum without a Type, or with one that isn't a word union, has no words, and Admits then
    // takes any value.
    if (Type)
      if (auto words = WordUnion::Words(*Type)) return *words;
    return {};
  }
  if (auto words = ListWords()) return *words;
  return options_;
}

bool AttributeInfo::Admits(std::u16string_view value) const {
  if (value.find(u'{') != std::u16string_view::npos) return true;
  if (Kind == AttributeKind::Enum) {
    std::vector<std::u16string> words = Options();
    if (words.empty()) return true;
    // Blanks around the value are ignored, but case counts.
    std::u16string_view trimmed = Trimming::Trim(value);
    for (const std::u16string& word : words)
      if (word == trimmed) return true;
    return false;
  }
  if (Kind == AttributeKind::Bool) return FlagText::Read(value).has_value();
  return true;
}

bool AttributeInfo::ReadsAsTemplate(std::u16string_view value) const {
  if (Kind == AttributeKind::TemplateText) return true;
  return Kind == AttributeKind::String && !Literal && value.find(u'{') != std::u16string_view::npos;
}

std::optional<std::vector<std::u16string>> AttributeInfo::ListWords() const {
  if (!NameList || !Type) return std::nullopt;
  return WordUnion::ListWords(*Type);
}

std::u16string AttributeInfo::RecordRequired(std::u16string_view attribute) {
  return u"'" + std::u16string(attribute) + u"' requires a value of a declared record type.";
}

}  // namespace Wendril::Syntax
