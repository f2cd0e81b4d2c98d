// The result of the grid method `shapes`: a list of matches, each a kind and the points of the
// cells it covers, shaped by the grid's cells and by the masks the call names.
#include <algorithm>

#include "Wendril.Language/Analysis/DocumentAnalysis.h"
#include "Wendril.Language/Analysis/ExpressionRegion.h"
#include "Wendril.Language/Analysis/MaskDeclaration.h"
#include "Wendril.Language/Analysis/Scope.h"
#include "Wendril.Language/Analysis/Symbol.h"
#include "Wendril.Language/Analysis/TypeInference.h"
#include "Wendril.Language/Analysis/TypeShape.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"

namespace Wendril::Language {

// Literals compared as views: their length is known without counting.
using namespace std::string_view_literals;

using namespace Wendril::Syntax;

namespace {

// The bare words `shapes` reads as the kinds to find rather than a mask.
bool IsShapeWord(ExprPtr node, bool with_rotated) {
  // The word rotated is accepted only on request: it keeps a first argument from being taken for a
  // mask, but it isn't a kind a match can have.
  const auto* identifier = node ? node->As<IdentifierNode>() : nullptr;
  if (!identifier) return false;
  const std::u16string_view name = identifier->Name;
  return name == u"square"sv || name == u"rectangle"sv || name == u"line"sv ||
         name == u"circle"sv || (with_rotated && name == u"rotated"sv);
}

FieldInfo Described(std::u16string name, TypeShape* shape, std::u16string description) {
  FieldInfo field(std::move(name), shape);
  field.Description = std::move(description);
  return field;
}

std::u16string Trimmed(std::u16string_view text) {
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::u16string(text);
}

}  // namespace

// Skips items that aren't bare names, don't resolve at their position or aren't masks, so the
// result can be shorter than the written list. ShapesResult compares the two counts to learn
// whether something was missed. A mask named twice is read twice, which keeps the counts equal.
// The caller owns the declarations.
std::vector<std::unique_ptr<MaskDeclaration>> TypeInference::MasksNamed(
    ExprPtr mask, const ExpressionRegion& region) {
  std::vector<std::unique_ptr<MaskDeclaration>> masks;
  if (!mask) return masks;
  std::vector<ExprPtr> items;
  if (const auto* list = mask->As<ListNode>()) {
    items.assign(list->Items.begin(), list->Items.end());
  } else {
    items.push_back(mask);
  }
  for (ExprPtr item : items) {
    const auto* identifier = item ? item->As<IdentifierNode>() : nullptr;
    if (!identifier || !region.Scope) continue;
    const int32_t offset = region.ToSource(identifier->Span.Start);
    const Symbol* found = region.Scope->Innermost(offset)->Lookup(identifier->Name, offset, false);
    if (!found) continue;
    if (std::unique_ptr<MaskDeclaration> read =
            MaskDeclaration::Read(analysis_.TypeElement(found))) {
      masks.push_back(std::move(read));
    }
  }
  return masks;
}

TypeShape* TypeInference::ShapesResult(TypeShape* receiver, const NodeList<ArgumentNode>& arguments,
                                       const ExpressionRegion& region) {
  // 1. The mask argument: named, or the first unnamed one unless it is a kind word.
  ExprPtr mask = nullptr;
  // If mask is given more than once, the last one counts.
  for (const ArgumentNode* argument : arguments) {
    if (argument->Name && *argument->Name == u"mask"sv) mask = argument->Value;
  }
  // Only the first argument can be an unnamed mask: shapes(square, Cross) has none, as its first
  // word is a kind.
  if (!mask && !arguments.empty() && !arguments[0]->Name &&
      !IsShapeWord(arguments[0]->Value, true)) {
    mask = arguments[0]->Value;
  }
  // 2. The masks it names, and how many it was meant to name.
  const std::vector<std::unique_ptr<MaskDeclaration>> masks = MasksNamed(mask, region);
  // The -1 stays for a mask that is neither a list nor a bare name, such as a call. No size equals
  // it, so all_found becomes false. For [Cross, x] with x unknown, 2 is compared with 1 and the
  // result is false too.
  int32_t mask_count = -1;
  if (mask) {
    if (const auto* list = mask->As<ListNode>()) {
      mask_count = static_cast<int32_t>(list->Items.size());
    } else if (mask->As<IdentifierNode>()) {
      mask_count = 1;
    }
  }
  const bool all_found = !mask || mask_count == static_cast<int32_t>(masks.size());

  // 3. The cell shape, at most three list levels down.
  const bool text = receiver->Type() == u"string"sv;
  // The cells of a text grid are strings, so there are no list levels to step through.
  TypeShape* cell = text ? New(u"string") : receiver->Element();
  int levels = 1;
  // A receiver typed number[][] starts with a list at level 1 and ends with number at level 2. One
  // typed number[][][] ends at level 3, and anything deeper keeps a list as its cell.
  while (cell && cell->Type() == u"list"sv && levels < 3) {
    cell = cell->Element();
    ++levels;
  }

  // 4. The point shape.
  TypeShape* point = nullptr;
  // With a flat list and no mask, the receiver's items are themselves the points, so the item
  // shape is passed on unchanged. It may be null, which is handled where the points list is built.
  if (!text && levels == 1 && !mask) {
    point = receiver->Element();
  } else {
    point = New(u"map");
    const bool known = text || (cell && cell->Type() != u"any"sv);
    // The point is closed only when its fields are certain. A mask that couldn't be read may have
    // several layers, which would add a layer field, and an unknown cell may itself be a list with
    // further levels.
    if (known && all_found) {
      point->Name = u"A point of a match";
      point->Closed = true;
    }
    // A mask with more than one layer adds the field even when the grid itself has two levels.
    const bool layered = levels == 3 || std::any_of(masks.begin(), masks.end(),
                                                    [](const auto& m) { return m->Layers > 1; });
    if (layered) {
      point->Fields.Add(u"layer", Described(u"layer", New(u"number"),
                                            u"Which layer the cell is in, from 0 at the top."));
    }
    point->Fields.Add(u"row", FieldInfo(u"row", New(u"number")));
    point->Fields.Add(u"column", FieldInfo(u"column", New(u"number")));
    point->Fields.Add(u"value", FieldInfo(u"value", cell ? cell : TypeShape::Unknown()));
    if (mask) {
      point->Fields.Add(u"symbol",
                        Described(u"symbol", New(u"string"),
                                  u"The character of the mask's layout drawn over this cell."));
    }
  }

  // 5. The match shape: its kind words, then its points.
  TypeShape* kind = New(u"string");
  // Kind words are listed only when every mask was read, since a partial list would leave out
  // names that can occur. Mask names come first, then the kind words among the unnamed arguments:
  // shapes(Cross, square) gives the name of Cross and square. Without any words the kind stays an
  // ordinary string.
  if (all_found) {
    std::vector<std::u16string> words;
    auto add = [&words](std::u16string word) {
      if (std::find(words.begin(), words.end(), word) == words.end()) {
        words.push_back(std::move(word));
      }
    };
    for (const auto& found : masks) {
      const std::u16string_view* name =
          found->TypeElement ? found->TypeElement->GetAttributeValue(u"name"sv) : nullptr;
      if (name) add(Trimmed(*name));
    }
    for (const ArgumentNode* argument : arguments) {
      if (!argument->Name && IsShapeWord(argument->Value, false)) {
        // IsShapeWord has already checked that the value is an identifier, so the cast can't give
        // null.
        add(std::u16string(argument->Value->As<IdentifierNode>()->Name));
      }
    }
    if (!words.empty()) kind->Edit().EnumValues = std::move(words);
  }
  TypeShape* match = New(u"map");
  match->Fields.Add(u"kind", Described(u"kind", kind,
                                       u"Which shape it is: square, rectangle, line or circle, "
                                       u"or the mask's type name."));
  TypeShape* points = New(u"list");
  // A flat list with an unknown item type leaves no point shape, and the shared unknown shape
  // stands in for it.
  points->SetElement(point ? point : TypeShape::Unknown());
  match->Fields.Add(u"points", Described(u"points", points, u"Its points in reading order."));

  // 6. A list of matches.
  TypeShape* result = New(u"list");
  result->SetElement(match);
  return result;
}

}  // namespace Wendril::Language
