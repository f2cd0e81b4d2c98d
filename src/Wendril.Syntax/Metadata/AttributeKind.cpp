/*
 * Looks up the name and labels of an attribute kind in a constant table generated from the same
 * list as the enum, so a kind's number is its row index.
 */
#include "Wendril.Syntax/Metadata/AttributeKind.h"

namespace Wendril::Syntax {

namespace {

struct Row {
  std::u16string_view Name, Doc, Editor;
};

// The u"" in front of the stringized name turns it into a UTF-16 literal.
constexpr Row kRows[] = {
#define WENDRIL_KIND_ROW(name, doc, editor) {u"" #name, doc, editor},
    WENDRIL_ATTRIBUTE_KINDS(WENDRIL_KIND_ROW)
#undef WENDRIL_KIND_ROW
};

// There is no range check: the value must be one of the enumerators.
const Row& RowOf(AttributeKind kind) { return kRows[static_cast<size_t>(kind)]; }

}  // namespace

std::u16string_view AttributeKinds::Name(AttributeKind kind) { return RowOf(kind).Name; }

std::u16string_view AttributeKinds::DocumentationLabel(AttributeKind kind) {
  std::u16string_view label = RowOf(kind).Doc;
  return label.empty() ? RowOf(AttributeKind::String).Doc : label;
}

std::u16string_view AttributeKinds::EditorLabel(AttributeKind kind) {
  std::u16string_view label = RowOf(kind).Editor;
  return label.empty() ? RowOf(AttributeKind::String).Editor : label;
}

}  // namespace Wendril::Syntax
