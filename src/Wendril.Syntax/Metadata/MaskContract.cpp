/*
 * Recognises a mask type from its markup element and words the messages about masks. Each function
 * builds its answer from its arguments alone and keeps no state, so they can be called in any
 * order. Names and descriptions go into the text as given, so a caller passes them ready to read.
 */
#include "Wendril.Syntax/Metadata/MaskContract.h"

#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Syntax {

namespace {

// Digits and a minus sign are ASCII, so widening each char gives correct UTF-16.
std::u16string Number(int64_t n) {
  std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

// Only a direct parent counts: extends is trimmed and compared exactly, so " Mask " passes, while
// "mask" or the name of another mask type doesn't. A null element or an absent extends gives
// false.
bool MaskContract::IsMaskType(const MarkupElement* element) {
  if (!element || element->Name != u"type") return false;
  const std::u16string_view* extends = element->GetAttributeValue(u"extends");
  return extends && Trimming::Trim(*extends) == u"Mask";
}

std::u16string MaskContract::Needs(std::u16string_view type_name) {
  return std::u16string(type_name) +
         u" extends Mask, so it needs a layout: layout: ```text ... ``` draws the shape, one "
         u"character a cell, or layout: /#+/ reads cells along a row.";
}

std::u16string MaskContract::MaskNotRegex(std::u16string_view method, std::u16string_view mask) {
  return u"->" + std::u16string(method) + u"() takes a regex. To look for a mask, write ->shapes(" +
         std::u16string(mask) + u").";
}

// The description follows "not ", so it brings its own article, as in "a list".
std::u16string MaskContract::NotAMask(std::u16string_view described, std::u16string_view method) {
  return std::u16string(method) +
         u" takes a mask, a type that extends Mask (type Tree extends Mask { layout: ... }), not " +
         std::u16string(described) + u".";
}

std::u16string MaskContract::SymbolsNotAMap(std::u16string_view described) {
  return u"A mask's symbols is a map from a character of its layout to what it matches, not " +
         std::u16string(described) + u".";
}

std::u16string MaskContract::WithColon(std::u16string_view member) {
  std::u16string m(member);
  return u"Write " + m + u": with a colon. A mask's members are written " + m + u": ...";
}

// LayerRows(2, 1, 3) gives "Layer 2 has 1 row and layer 1 has 3."; layers count from 1.
std::u16string MaskContract::LayerRows(int64_t layer, int64_t rows, int64_t first_rows) {
  return u"Layer " + Number(layer) + u" has " + Number(rows) + (rows == 1 ? u" row" : u" rows") +
         u" and layer 1 has " + Number(first_rows) +
         u". Every layer of a mask has the same number of rows.";
}

std::u16string MaskContract::AlreadyItself(std::u16string_view symbol) {
  std::u16string s(symbol);
  return u"'" + s + u"' already matches '" + s + u"'.";
}

std::u16string MaskContract::AllAny(std::u16string_view mask) {
  return u"Every character of " + std::u16string(mask) +
         u"'s layout is any, so it would match everywhere.";
}

// More than one layer decides the message, and rows is then ignored. input_dimensions is read only
// in that case; the other message always says the input is one row.
std::u16string MaskContract::TooManyDimensions(std::u16string_view mask, int64_t layers,
                                               int64_t input_dimensions, int64_t rows) {
  std::u16string m(mask);
  if (layers > 1)
    return m + u" has " + Number(layers) + u" layers, and this is " +
           (input_dimensions == 1 ? u"one row" : u"one grid") + u".";
  return m + u" has " + Number(rows) + u" rows, and this is one row.";
}

}  // namespace Wendril::Syntax
