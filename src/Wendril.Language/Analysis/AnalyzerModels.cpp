// What a model's rows carry besides their written fields: the table name, the
// key, the timestamps and soft-delete mark, and for each relation (a field
// whose type names another model) its key or count field and its query
// method. The naming and relation rules are the models' own.
#include <unordered_set>

#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Syntax/Grammar/Lexicon.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Metadata/TypeBody.h"
#include "Wendril.Syntax/Models/ModelComposition.h"
#include "Wendril.Syntax/Models/ModelNames.h"
#include "Wendril.Syntax/Models/RelationRules.h"
#include "Wendril.Syntax/Text/FlagText.h"
#include "Wendril.Syntax/Text/Trimming.h"
#include "Wendril.Syntax/Text/TypeText.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

namespace {

// Keeps a missing attribute (nullopt) apart from one written empty. The view borrows the element's
// text, so callers copy it where they keep it.
std::optional<std::u16string_view> Raw(const MarkupElement& element, std::u16string_view name) {
  const std::u16string_view* value = element.GetAttributeValue(name);
  if (!value) return std::nullopt;
  return std::u16string_view(*value);
}

bool EndsWithMark(std::u16string_view text) {
  text = Trimming::TrimEnd(text);
  return !text.empty() && text.back() == u'?';
}

// The bare type a relation field names: without type arguments and "?".
std::u16string BareType(std::u16string_view type) {
  return TypeText::WithoutOptional(TypeInference::WithoutTypeArguments(type));
}

// The Declared mark matters to ReportOtherReceiver: a method of another kind called on such a
// value is an error worded as a declared type, whatever the kind.
TypeShape* DateShape(DocumentAnalysis& analysis) {
  auto* shape = analysis.New<TypeShape>(u"date");
  shape->Declared = true;
  return shape;
}

}  // namespace

// Reads fields from the `fields` attribute first and then from the input elements, in written
// order and without removing duplicates. The type text keeps its "?" and its arguments, because
// OwnModelRelations still searches it for `by:` and `through:`.
std::vector<Analyzer::ModelFieldType> Analyzer::ModelFieldTypes(const MarkupElement& element) {
  std::vector<ModelFieldType> out;
  if (std::optional<std::u16string_view> fields = Raw(element, u"fields");
      fields && !fields->empty()) {
    for (const TextPart& part : SplitTopLevel(*fields)) {
      std::u16string_view text = part.Text;
      bool defaulted = false;
      // The default is cut off before the colon is looked for, so a colon inside a default cannot
      // be taken for the one before the type. `age: int = 3` leaves `age: int` and counts as
      // optional.
      if (std::size_t equals = text.find(u'='); equals != std::u16string_view::npos) {
        text = text.substr(0, equals);
        defaulted = true;
      }
      const std::size_t colon = text.find(u':');
      // A part without a colon gives no type, so it cannot name a relation and is dropped.
      if (colon == std::u16string_view::npos) continue;
      const std::u16string_view name_text = Trimming::Trim(text.substr(0, colon));
      const std::u16string type(Trimming::Trim(text.substr(colon + 1)));
      // Any of three forms makes a field optional: `age?: int`, `age: int?` or a default.
      const bool optional = defaulted || EndsWithMark(name_text) || EndsWithMark(type);
      out.push_back({CleanFieldName(name_text), type, optional});
    }
  }
  for (const MarkupElement* input : TypeBody::Inputs(&element)) {
    const std::u16string_view name_text = Trimming::Trim(Raw(*input, u"name").value_or(u""));
    std::optional<std::u16string_view> type = Raw(*input, u"type");
    // An input that carries a `value` attribute is left out, as are those without a name or a
    // type.
    if (name_text.empty() || !type || input->GetAttribute(u"value")) continue;
    const std::u16string trimmed(Trimming::Trim(*type));
    const bool optional =
        input->GetAttribute(u"default") || EndsWithMark(name_text) || EndsWithMark(trimmed);
    out.push_back({CleanFieldName(name_text), trimmed, optional});
  }
  return out;
}

// Finds the relations among the fields written on this element itself; ModelRelations adds those
// of its mixins. A field counts when its bare type, or the item type of its list, names a model
// that is not a mixin.
std::vector<Analyzer::ModelRelation> Analyzer::OwnModelRelations(const MarkupElement& element) {
  std::vector<ModelRelation> out;
  const std::vector<ModelFieldType> fields = ModelFieldTypes(element);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const ModelFieldType& field = fields[i];
    const std::u16string bare = BareType(field.Type);
    const bool many = TypeText::IsList(bare);
    // `Post[]` is a list, so it gives many = true and the target `Post`; `Post?` gives many =
    // false and the same target.
    const std::u16string target_name =
        many ? std::u16string(Trimming::Trim(TypeText::ItemOf(bare).value_or(u""))) : bare;
    const MarkupElement* target = TypeElementNamed(target_name);
    if (!target || !IsModelElement(*target) || IsModelMixin(*target)) continue;
    bool belongs = false;
    // A list and a field with `by:` do not hold the other record's key here, so belongs stays
    // false for them without looking at the target.
    if (!many && field.Type.find(u"by:") == std::u16string::npos) {
      const std::u16string owner(Trimming::Trim(Raw(element, u"name").value_or(u"")));
      std::vector<bool> back_required;
      const std::vector<ModelFieldType> back = ModelFieldTypes(*target);
      for (std::size_t j = 0; j < back.size(); ++j) {
        // In a model that refers to itself, the field must not count as its own way back. Another
        // field of the same type still does.
        if (target == &element && j == i) continue;
        // Only single fields pointing back are collected. The bare type of a `Post[]` field keeps
        // its brackets and so differs from the owner name `Post`.
        if (BareType(back[j].Type) == owner) back_required.push_back(!back[j].Optional);
      }
      const bool through = field.Type.find(u"through:") != std::u16string::npos;
      bool ambiguous = false;
      belongs = RelationRules::KindOf(false, !field.Optional, false, through, back_required,
                                      ambiguous) == RelationKind::BelongsTo;
    }
    out.push_back({field.Name, target, many, belongs});
  }
  return out;
}

// Gathers the element's own relations first, then those of its mixins, depth first. The first
// relation of a name wins, so a field on the model hides one of the same name from a mixin. The
// caller passes an empty visited set; it ends circular mixins and lets a mixin reached by two ways
// contribute once.
std::vector<Analyzer::ModelRelation> Analyzer::ModelRelations(
    const MarkupElement& element, std::unordered_set<const MarkupElement*>& visited) {
  std::vector<ModelRelation> out;
  if (!visited.insert(&element).second) return out;
  std::unordered_set<std::u16string> names;
  for (ModelRelation& relation : OwnModelRelations(element)) {
    if (names.insert(relation.Name).second) out.push_back(std::move(relation));
  }
  for (const std::u16string& name : WithNames(element)) {
    const MarkupElement* mixin = TypeElementNamed(name);
    // A full model named in `with` passes on no relations here; only mixins do.
    if (!mixin || !IsModelMixin(*mixin)) continue;
    for (ModelRelation& relation : ModelRelations(*mixin, visited)) {
      if (names.insert(relation.Name).second) out.push_back(std::move(relation));
    }
  }
  return out;
}

// Works out the settings of a model, its bases included, once per element and keeps them in
// model_options_. Later calls return the stored entry.
const std::map<std::u16string, std::u16string>& Analyzer::ModelOptions(
    const MarkupElement& element) {
  if (auto found = model_options_.find(&element); found != model_options_.end()) {
    return found->second;
  }
  // Entered first, so that models naming each other end with what is known so far.
  model_options_.emplace(&element, ModelComposition::Options{});
  std::vector<ModelComposition::Base> bases;
  std::u16string message;
  // A `with` text that cannot be read counts as no bases at all, so a partly filled list is not
  // used. The message is not reported from here.
  if (!ModelComposition::TryReadBases(Raw(element, u"with"), bases, message)) bases.clear();
  std::vector<ModelComposition::Options> base_options;
  base_options.reserve(bases.size());
  std::vector<bool> models;
  for (const ModelComposition::Base& base : bases) {
    const MarkupElement* declared = TypeElementNamed(base.Name);
    const bool model = declared && IsModelElement(*declared);
    // A base that is no model still gets an empty entry, which keeps base_options and models in
    // step with bases by index.
    base_options.push_back(model ? ModelOptions(*declared) : ModelComposition::Options{});
    models.push_back(model);
  }
  // The pairs point into base_options and bases, so both must be complete before this loop and
  // stay unchanged until Merge has run. A null first pointer marks a base that is no model.
  std::vector<std::pair<const ModelComposition::Options*, const ModelComposition::Base*>> pairs;
  for (std::size_t i = 0; i < bases.size(); ++i) {
    pairs.emplace_back(models[i] ? &base_options[i] : nullptr, &bases[i]);
  }
  ModelComposition::Options own;
  for (const ModelSetting& setting : Lexicon::ModelSettings()) {
    // A setting written empty is still entered, so it differs from one that was not written.
    if (std::optional<std::u16string_view> text = Raw(element, setting.Word)) {
      own[std::u16string(setting.Word)] = std::u16string(*text);
    }
  }
  ModelComposition::Options merged = ModelComposition::Merge(pairs, own);
  // The settings no model passes on are the model's own.
  for (const auto& [word, text] : own) merged.try_emplace(word, text);
  return model_options_[&element] = std::move(merged);
}

// Needs the written fields to be in the value already, because the key is added only if they do
// not hold it.
void Analyzer::FillModelFields(const MarkupElement& element, TypeShape* value) {
  const std::u16string name(Trimming::Trim(Raw(element, u"name").value_or(u"")));
  value->Edit().Table = ModelNames::TableOf(Raw(element, u"table"), name);
  const std::map<std::u16string, std::u16string>& options = ModelOptions(element);
  auto option = [&](std::u16string_view word) -> std::optional<std::u16string_view> {
    auto found = options.find(std::u16string(word));
    if (found == options.end()) return std::nullopt;
    return std::u16string_view(found->second);
  };
  const std::optional<std::u16string_view> key_option = option(u"key");
  const std::u16string key = ModelNames::KeyOf(key_option);
  // The automatic key is for models that leave the key entirely to the defaults. A `key` setting,
  // even one that names a field not written, stops it.
  if (!value->Fields.Contains(key) && !key_option) {
    FieldInfo field(key, analysis_->New<TypeShape>(u"number"));
    field.Shape->Declared = true;
    field.Description = u"The record's key, numbered by the database.";
    field.WrittenType = u"int";
    field.Automatic = true;
    // The table is built anew so that the key comes first, followed by the written fields in their
    // order.
    NameTable<FieldInfo> fields;
    fields.Add(key, std::move(field));
    for (const auto& entry : value->Fields) fields.Add(entry.Name, entry.Value);
    value->Fields = fields;
  }
  // A flag that is missing or cannot be read counts as off. Unlike the key, the date fields are
  // set without asking whether the model wrote a field of that name.
  if (FlagText::Read(option(u"timestamps")).value_or(false)) {
    FieldInfo created(u"created_at", DateShape(*analysis_));
    created.Description = u"When the record was added.";
    created.WrittenType = u"date";
    value->Fields.Set(u"created_at", std::move(created));
    FieldInfo updated(u"updated_at", DateShape(*analysis_));
    updated.Description = u"When the record was last saved.";
    updated.WrittenType = u"date";
    value->Fields.Set(u"updated_at", std::move(updated));
  }
  if (FlagText::Read(option(u"soft_deletes")).value_or(false)) {
    FieldInfo deleted(u"deleted_at", DateShape(*analysis_));
    deleted.Description = u"When the record was deleted, or null.";
    // The type is optional because a record that has not been deleted holds null here.
    deleted.WrittenType = u"date?";
    value->Fields.Set(u"deleted_at", std::move(deleted));
  }
}

// Each relation gives a query method, a key field when the model belongs to the target, and a
// count field when there are many. An `author` field that belongs to a User with the key `id`
// gives `author_id` and `author()`; a `comments` list gives `comments_count` and `comments()`.
void Analyzer::FillRelations(const MarkupElement& element, TypeShape* value) {
  std::unordered_set<const MarkupElement*> visited;
  for (const ModelRelation& relation : ModelRelations(element, visited)) {
    // Stays null when the target has no entry in DeclaredShapes. The query then still carries the
    // target's name, but no instance shape.
    TypeShape* target_shape = nullptr;
    if (auto found = analysis_->DeclaredShapes.find(relation.Target);
        found != analysis_->DeclaredShapes.end()) {
      target_shape = found->second;
    }
    const std::u16string target(Trimming::Trim(Raw(*relation.Target, u"name").value_or(u"")));
    if (relation.BelongsTo) {
      const std::map<std::u16string, std::u16string>& target_options =
          ModelOptions(*relation.Target);
      const auto key_found = target_options.find(u"key");
      const std::u16string key =
          ModelNames::KeyOf(key_found == target_options.end()
                                ? std::nullopt
                                : std::optional<std::u16string_view>(key_found->second));
      const std::u16string field_name = relation.Name + u"_" + key;
      // A field already present under that name is kept, so a key the model writes out itself
      // keeps its own type and description.
      if (!value->Fields.Contains(field_name)) {
        TypeShape* shape = nullptr;
        // The key takes the type the target wrote for it. If the target has no such field, `id` is
        // taken as a number and any other key is left unknown.
        for (const ModelFieldType& field : ModelFieldTypes(*relation.Target)) {
          if (field.Name != key) continue;
          shape = Inference().TypeNamed(field.Type, 0);
          break;
        }
        if (!shape && key == u"id") {
          shape = analysis_->New<TypeShape>(u"number");
          shape->Declared = true;
        }
        FieldInfo field(field_name, shape ? shape : TypeShape::Unknown());
        field.Description = u"The " + key + u" of the " + relation.Name + u" (a " + target + u").";
        value->Fields.Set(field_name, std::move(field));
      }
    }
    if (relation.Many) {
      const std::u16string field_name = relation.Name + u"_count";
      if (!value->Fields.Contains(field_name)) {
        FieldInfo field(field_name, analysis_->New<TypeShape>(u"number"));
        field.Shape->Declared = true;
        field.Description = u"How many " + relation.Name +
                            u" there are, on records read with ->with_count(" + relation.Name +
                            u").";
        field.Automatic = true;
        value->Fields.Set(field_name, std::move(field));
      }
    }
    auto* method = analysis_->New<Symbol>(relation.Name, SymbolKind::Function);
    // The method points to the model being filled, also when the relation comes from a mixin.
    method->Element = &element;
    auto* query = analysis_->New<TypeShape>(u"query");
    query->Name = target;
    query->Instance = target_shape;
    method->ReturnShape = query;
    method->Edit().Description =
        u"The " + relation.Name + u" relation as a query of " + target +
        u" records, to filter, count or add to: ->" + relation.Name + u"()->where(...), ->" +
        relation.Name + u"()->create(...)" +
        (relation.Many ? u", ->" + relation.Name + u"()->attach(...) for a many to many relation."
                       : std::u16string(u"."));
    value->Methods.Set(relation.Name, method);
  }
}

}  // namespace Wendril::Language
