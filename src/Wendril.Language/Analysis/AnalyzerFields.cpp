// The fields of a record type, read in this order: a JSON sample named by
// `path`, the inline `fields` list (name, name: type, name?: type, each with an
// optional = default) and the `field` elements of the body. Each source
// replaces a field of the same name where it stands.
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Grammar/StringBlock.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Metadata/TypeBody.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/FlagText.h"
#include "Wendril.Syntax/Text/TopLevel.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

namespace {

// Builds the fields of one record shape. FillFields makes three passes over the element and writes
// what each finds into the same `value->Fields`, so the order of the passes decides which
// description of a name stays. The inline list goes through SplitTopLevel and InlineFields, which
// also carry offsets along so that a field can point at its place in the source. Written names are
// cleaned by CleanFieldName, sample keys by FieldName. A body field with a default but no type
// takes its shape from ValueShape, which parses the default and lets LiteralShape read the tree
// without running it.
std::u16string_view TrimEnd(std::u16string_view text) { return Trimming::TrimEnd(text); }

// Keeps a lookup that finds nothing apart from an empty value: FillFields goes by presence for
// `type` and `default`, and blanks the others with value_or.
std::optional<std::u16string_view> Raw(const MarkupElement& element, std::u16string_view name) {
  const std::u16string_view* value = element.GetAttributeValue(name);
  if (!value) return std::nullopt;
  return std::u16string_view(*value);
}

bool IsLetter(char16_t c) {
  // Letters of every script count: the lexer's identifier test without "_" and digits.
  return c != u'_' && !(c >= u'0' && c <= u'9') && CharClass::IsIdentifierStart(c);
}

}  // namespace

std::u16string Analyzer::CleanFieldName(std::u16string_view text) {
  std::u16string_view name = Trimming::Trim(text);
  while (!name.empty() && name.back() == u'?') name.remove_suffix(1);
  return std::u16string(TrimEnd(name));
}

bool Analyzer::IsValidFieldName(std::u16string_view name) {
  // The empty test must come first, since front() needs at least one unit.
  if (name.empty() || !CharClass::IsIdentifierStart(name.front())) return false;
  for (char16_t c : name) {
    if (!CharClass::IsIdentifierChar(c)) return false;
  }
  return true;
}

std::vector<Analyzer::TextPart> Analyzer::SplitTopLevel(std::u16string_view text) {
  std::vector<TextPart> out;
  for (const TopLevel::Part& part : TopLevel::Parts(text, u',')) {
    // Blank parts are dropped, so "a,,b," gives two fields. The others keep their outer blanks
    // because Start counts from the untrimmed text.
    if (Trimming::Trim(part.Text).empty()) continue;
    out.push_back({std::u16string(part.Text), part.Start});
  }
  return out;
}

std::vector<Analyzer::InlineField> Analyzer::InlineFields(const DecodedText& value) {
  std::vector<InlineField> out;
  for (const TextPart& part : SplitTopLevel(value.Value())) {
    std::u16string_view rest = part.Text;
    bool defaulted = false;
    // The default is cut off before the colon is looked for, so in "at = x:y" the colon belongs to
    // the default and no type is read. The default's text is dropped; only the fact that there was
    // one is kept.
    if (std::size_t equals = rest.find(u'='); equals != std::u16string_view::npos) {
      rest = rest.substr(0, equals);
      defaulted = true;
    }
    std::u16string_view name_text = rest;
    std::optional<std::u16string> type;
    if (std::size_t colon = rest.find(u':'); colon != std::u16string_view::npos) {
      name_text = rest.substr(0, colon);
      // "name:" gives a type that is present but empty, which is not the same as no type:
      // FillFields still looks it up.
      type = std::u16string(Trimming::Trim(rest.substr(colon + 1)));
    }
    std::u16string name = CleanFieldName(name_text);
    if (name.empty()) continue;
    const std::u16string_view trimmed = Trimming::Trim(name_text);
    // The mark is read from the written text because CleanFieldName has already removed it from
    // `name`.
    const bool optional = defaulted || (!trimmed.empty() && trimmed.back() == u'?');
    // For the part " age?: int" the name text is " age?", so lead is 1 and the span covers the
    // three units of "age", without the blank or the mark.
    const int32_t lead =
        static_cast<int32_t>(name_text.size() - Trimming::TrimStart(name_text).size());
    const TextSpan span =
        value.ToSource(TextSpan(part.Start + lead, static_cast<int32_t>(name.size())));
    out.push_back({std::move(name), std::move(type), span, optional});
  }
  return out;
}

std::u16string Analyzer::FieldName(std::u16string_view key) {
  std::u16string out;
  out.reserve(key.size());
  for (char16_t c : key) {
    const bool keep = IsLetter(c) || (c >= u'0' && c <= u'9') || c == u'_';
    out += keep ? c : u'_';
  }
  // Only a digit can still be wrong at the front here: "first-name" has become "first_name", and
  // "2nd" becomes "_2nd". An empty key stays empty.
  if (!out.empty() && !IsLetter(out.front()) && out.front() != u'_') out.insert(0, 1, u'_');
  return out;
}

// Gives the shape of a literal tree, going down into lists and maps. A variable, a call or any
// other node is unknown, since its value is not worked out here.
TypeShape* Analyzer::LiteralShape(ExprPtr node) {
  if (!node) return TypeShape::Unknown();
  if (const auto* literal = node->As<LiteralNode>()) {
    if (literal->Kind == LiteralKind::String) {
      return analysis_->New<TypeShape>(std::u16string(StringBlock::ValueType(literal->BlockTag)));
    }
    return analysis_->New<TypeShape>(std::u16string(LiteralKinds::TypeName(literal->Kind)));
  }
  if (const auto* list = node->As<ListNode>()) {
    auto* shape = analysis_->New<TypeShape>(u"list");
    // The first item speaks for the whole list, so later items of another type change nothing. An
    // empty list gets no element shape.
    if (!list->Items.empty()) shape->SetElement(LiteralShape(list->Items[0]));
    return shape;
  }
  if (const auto* map = node->As<MapNode>()) {
    auto* shape = analysis_->New<TypeShape>(u"map");
    for (const MapEntryNode* entry : map->Entries) {
      // The first entry with a key is kept, and later ones with the same key are passed over.
      if (shape->Fields.Contains(entry->Key)) continue;
      shape->Fields.Add(entry->Key,
                        FieldInfo(std::u16string(entry->Key), LiteralShape(entry->Value)));
    }
    return shape;
  }
  return TypeShape::Unknown();
}

TypeShape* Analyzer::ValueShape(std::u16string_view text) {
  ParseResult parse = ExpressionParser::ParseExpression(text);
  // A default that does not parse without errors is not reported here; the field just has an
  // unknown shape.
  if (!parse.Errors.empty() || !parse.Root()) return TypeShape::Unknown();
  return LiteralShape(parse.Root());
}

void Analyzer::FillFields(const MarkupElement& element, TypeShape* value) {
  const std::u16string_view path = Trimming::Trim(Raw(element, u"path").value_or(u""));
  // JsonShapeOf may be unset, so it is tested before it is called.
  if (!path.empty() && analysis_->JsonShapeOf) {
    if (TypeShape* sample = analysis_->JsonShapeOf(path)) {
      // A sample that is a list of records is described by its element: [{"id": 1}] gives the
      // field `id`.
      if (sample->Type() == u"list" && sample->Element()) sample = sample->Element();
      for (const auto& entry : sample->Fields) {
        FieldInfo field(FieldName(entry.Name), entry.Value.Shape);
        field.Description = u"From the sample file.";
        value->Fields.Set(field.Name, field);
      }
    }
  }
  if (const MarkupAttribute* fields = element.GetAttribute(u"fields"); fields && fields->Value) {
    for (InlineField& inline_field : InlineFields(*fields->Value)) {
      TypeShape* shape = inline_field.Type
                             ? Inference().TypeNamed(*inline_field.Type, inline_field.Span.Start)
                             : nullptr;
      FieldInfo field(inline_field.Name, shape ? shape : TypeShape::Unknown());
      field.Span = inline_field.Span;
      if (inline_field.Optional) field.Description = u"Optional.";
      // The type is kept as written even when TypeNamed finds nothing and the shape is unknown.
      field.WrittenType = inline_field.Type;
      // One flag sets all three here: "age = 3" is optional, nullable and not required.
      field.Optional = field.Nullable = inline_field.Optional;
      field.Required = !inline_field.Optional;
      value->Fields.Set(inline_field.Name, std::move(field));
    }
  }
  for (const MarkupElement* child : TypeBody::Fields(&element)) {
    const std::u16string name = CleanFieldName(Raw(*child, u"name").value_or(u""));
    if (name.empty()) continue;
    const std::u16string_view from = Trimming::Trim(Raw(*child, u"from").value_or(u""));
    const std::optional<std::u16string_view> type = Raw(*child, u"type");
    const std::optional<std::u16string_view> fallback = Raw(*child, u"default");
    // Presence alone counts, whatever the attribute holds.
    const bool worked_out = child->GetAttribute(u"value") != nullptr;
    std::optional<std::u16string> note;
    // `from` wins over `value` for the note when both are written.
    if (!from.empty()) {
      note = u"Read from " + std::u16string(from) + u".";
    } else if (worked_out) {
      note = u"Worked out from the other fields.";
    }
    FieldInfo field(name, TypeShape::Unknown());
    if (std::optional<std::u16string_view> written = Raw(*child, u"description")) {
      field.Description = std::u16string(*written);
      if (note) *field.Description += u" " + *note;
    } else {
      field.Description = note;
    }
    // Read again from the attribute, because `name` has lost its question mark by now.
    const std::u16string_view name_text = TrimEnd(Raw(*child, u"name").value_or(u""));
    const bool marked = !name_text.empty() && name_text.back() == u'?';
    const bool flagged = FlagText::Read(Raw(*child, u"optional")).value_or(false);
    const std::u16string_view type_text = TrimEnd(type.value_or(u""));
    const bool nullable_type = !type_text.empty() && type_text.back() == u'?';
    field.Optional = marked || flagged || fallback.has_value();
    field.Internal = !worked_out && !TypeBody::IsInput(child);
    // A written type wins over the default's shape, even when the type is not found. With neither,
    // the shape stays unknown.
    if (type) {
      TypeShape* shape = Inference().TypeNamed(*type, child->Span.Start);
      field.Shape = shape ? shape : TypeShape::Unknown();
    } else if (fallback) {
      field.Shape = ValueShape(*fallback);
    }
    if (const MarkupAttribute* name_attribute = child->GetAttribute(u"name");
        name_attribute && name_attribute->Value) {
      field.Span = TrimmedSpan(*name_attribute->Value);
    }
    if (type) field.WrittenType = std::u16string(*type);
    if (FlagText::Read(Raw(*child, u"private")).value_or(false) && child->Parent) {
      field.PrivateTo = std::u16string(Trimming::Trim(Raw(*child->Parent, u"name").value_or(u"")));
    }
    // With type="int?" alone the field is not required and is nullable, though Optional stays
    // false. Adding default="0" makes it optional and no longer nullable, as the default fills the
    // gap.
    field.Required = !field.Optional && !worked_out && !nullable_type;
    field.Nullable = !fallback && !worked_out && (marked || flagged || nullable_type);
    value->Fields.Set(name, std::move(field));
  }
}

}  // namespace Wendril::Language
