/*
 * Keeps the table of which options suit types with fields and which suit types made from one
 * built-in type, and words the messages for options used in the wrong place. The option lists are
 * filtered from that one table, so a new row reaches them without further edits. The message
 * builders check nothing themselves: the caller decides that a rule was broken and passes the
 * names to show. TypeOptions hands the factory case on records over to TypeFactory.
 */
#include "Wendril.Syntax/Metadata/TypeOptions.h"

#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Syntax {

namespace {

// Keeps the table's order. The kind is compared for equality, so a row marked Any would appear in
// neither list.
std::vector<std::u16string> Suiting(TypeKinds kind) {
  std::vector<std::u16string> out;
  for (const TypeOptions::Row& row : TypeOptions::Table())
    if (row.Suits == kind) out.emplace_back(row.Option);
  return out;
}

}  // namespace

const std::vector<TypeOptions::Row>& TypeOptions::Table() {
  // Built on the first call and shared afterwards; the language makes that first construction
  // thread-safe, and the returned reference stays valid.
  static const std::vector<Row> table = {
      {u"fields", TypeKinds::Records},  {u"path", TypeKinds::Records},
      {u"extra", TypeKinds::Records},   {u"parse", TypeKinds::Records},
      {u"extends", TypeKinds::Records}, {u"min", TypeKinds::Refinements},
      {u"max", TypeKinds::Refinements}, {u"one_of", TypeKinds::Refinements},
      {u"not", TypeKinds::Refinements}, {u"factory", TypeKinds::Refinements},
  };
  return table;
}

std::vector<std::u16string> TypeOptions::RecordOnly() { return Suiting(TypeKinds::Records); }
std::vector<std::u16string> TypeOptions::RefinementOnly() {
  return Suiting(TypeKinds::Refinements);
}

std::u16string TypeOptions::Describe(TypeKinds kind) {
  switch (kind) {
    case TypeKinds::Records:
      return u"types with fields";
    case TypeKinds::Refinements:
      return u"types made from one built-in type";
    case TypeKinds::Any:
      return u"any type";
  }
  // Reached only by a value outside the named kinds. With no default label above, a compiler can
  // warn when a new kind isn't handled.
  return u"any type";
}

// Gives a sample value that can be pasted into a message after the option's name. A missing option
// equals none of the literals and falls through to the dots.
std::u16string TypeOptions::Example(std::optional<std::u16string_view> option) {
  if (option == u"min") return u"3";
  if (option == u"max") return u"40";
  if (option == u"one_of" || option == u"not") return u"[a, b]";
  return u"...";
}

std::u16string TypeOptions::NotOnRefinement(std::u16string_view option, std::u16string_view type,
                                            std::u16string_view base) {
  // Stays as it is for options without a wording of their own, such as fields; the phrase has to
  // read on from "so it has".
  std::u16string what = u"no fields";
  if (option == u"extra") what = u"no keys for extra to drop, keep or reject";
  if (option == u"path") what = u"no fields to read from a sample file";
  if (option == u"parse") what = u"no fields for parse to fill";
  if (option == u"extends") what = u"no method signatures to implement";
  std::u16string t(type);
  return std::u16string(option) + u" is for types with fields, and " + t + u" is made from " +
         std::u16string(base) + u", so it has " + what + u". Give " + t +
         u" rules instead (min, max, pattern, one_of, not, validate), or use extra on a record: "
         u"type Repo(extra: error) { name: string }.";
}

std::u16string TypeOptions::NotOnRecord(std::u16string_view option, std::u16string_view type) {
  // Handled first because the general advice below, to move the rule onto a field, doesn't apply
  // to a factory.
  if (option == u"factory") return TypeFactory::OnRecord(type);
  // For min the sample is 3, so the message ends with name: string(min: 3).
  std::u16string o(option), e = Example(option);
  return o +
         u" is a rule for a type made from one built-in type, such as type Slug with [string] "
         u"{ " +
         o + u": " + e + u" }. " + std::u16string(type) + u" has fields, so put " + o +
         u" on a field instead: name: string(" + o + u": " + e + u").";
}

std::u16string TypeOptions::WrittenAsField(std::u16string_view option, std::u16string_view type,
                                           std::u16string_view value) {
  std::u16string o(option);
  return o + u" is an option of the type, not a field. Write it in brackets after the name: type " +
         std::u16string(type) + u"(" + o + u": " + std::u16string(value) + u") { ... }.";
}

// Turns the old list into the matching factory line, so [ A, B ] is shown as A, B. Trimming
// happens before the brackets are tested and again after they are removed, as blanks can sit on
// either side of them. When nothing was written, two sample names fill the place.
std::u16string TypeFactory::VariantsRetired(std::u16string_view written_list) {
  std::u16string_view list = Trimming::Trim(written_list);
  if (list.starts_with(u'[')) list.remove_prefix(1);
  if (list.ends_with(u']')) list.remove_suffix(1);
  list = Trimming::Trim(list);
  std::u16string shown = Trimming::IsWhiteSpaceOnly(written_list)
                             ? std::u16string(u"NumberEntry, MultiplierEntry")
                             : std::u16string(list);
  return u"variants was replaced by factory: write factory(value) => try each $value |> " + shown +
         u".";
}

std::u16string TypeFactory::OnRecord(std::u16string_view type) {
  return u"factory goes on a type made from one other type, such as type MicrowaveButton with "
         u"[string] { factory(label) => try each $label |> NumberEntry, MultiplierEntry }. " +
         std::u16string(type) + u" has fields, so it has no single value for a factory to read.";
}

std::u16string TypeFactory::NoneFits(std::u16string_view value,
                                     const std::vector<std::u16string>& names) {
  std::u16string joined;
  for (const std::u16string& name : names) {
    // The separator goes in front of each name but the first, giving A, B without a trailing
    // comma.
    if (!joined.empty()) joined += u", ";
    joined += name;
  }
  return std::u16string(value) + u" fits none of " + joined + u".";
}

std::u16string TypeFactory::NotItsType(std::u16string_view type, std::u16string_view given) {
  std::u16string t(type);
  return t + u"'s factory gave back " + std::u16string(given) + u", but it must give a value of " +
         t + u" or of a type made from it (type NumberEntry with [" + t + u"]).";
}

std::u16string TypeFactory::NotAChild(std::u16string_view type, std::u16string_view given,
                                      std::optional<std::u16string_view> given_base) {
  std::u16string t(type), g(given);
  // The base is optional because the given type may have none that the caller can name; the
  // sentence still reads whole with the substitute.
  std::u16string base = given_base ? std::u16string(*given_base) : u"something else";
  return g + u" is made from " + base + u", not " + t + u", so " + t +
         u"'s factory can't give it back. Declare it as type " + g + u" with [" + t + u"] { ... }.";
}

// Explains endless recursion: constructing the type runs its factory, so a factory that calls its
// own type would never finish.
std::u16string TypeFactory::CallsItself(std::u16string_view type) {
  std::u16string t(type);
  return t + u"'s factory calls " + t +
         u", which runs the factory again, forever. Call the types "
         u"made from " +
         t + u" instead.";
}

}  // namespace Wendril::Syntax
