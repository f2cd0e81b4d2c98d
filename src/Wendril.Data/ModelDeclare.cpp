// Reading a `model` element: its bases and their settings, the record type, the relation
// options written on field types, the table, key, timestamp and soft-delete fields, the name
// lists and the hooks, then the model as a constant of the running scope.
#include <set>

#include "Wendril.Core/Runtime/Interpreter/ElementRun.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Interpreter/Names.h"
#include "Wendril.Core/Runtime/Interpreter/PackageSource.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptTypes.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Data/ModelInfo.h"
#include "Wendril.Data/ModelRegistry.h"
#include "Wendril.Syntax/Convert/ModelMixins.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Models/ModelHooks.h"
#include "Wendril.Syntax/Models/ModelNames.h"
#include "Wendril.Syntax/Text/FlagText.h"
#include "Wendril.Syntax/Text/Spelling.h"

namespace Wendril::Data {

using Core::DeclarationRun;
using Core::FieldDefinition;
using Core::RecordType;
using Core::Value;
using Syntax::ModelComposition;

namespace {

// The message for an unknown relation option in Declare spells out these same five names, so a
// change here needs one there too.
constexpr std::u16string_view kRelationOptions[] = {u"by", u"through", u"pivot", u"scope",
                                                    u"on_delete"};

bool IsRelationOption(std::u16string_view name) {
  for (std::u16string_view option : kRelationOptions) {
    if (option == name) return true;
  }
  return false;
}

std::u16string Trim(std::u16string_view text) {
  while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.remove_suffix(1);
  return std::u16string(text);
}

// Fields a model or mixin base passes on: those its own declaration made.
bool TakesBaseField(const FieldDefinition& field) {
  // DeclaredFields is filled before the key, timestamp and soft-delete fields are added, so those
  // stay behind with the base and the new model makes its own from the merged settings. A field
  // without an owner, or whose owner is a plain record type, is passed on as it is.
  if (!field.Owner) return true;
  const ModelInfo* model = ModelInfo::OfType(*field.Owner);
  return !model || model->DeclaredFields.count(field.Name) > 0;
}

// Reads settings in two ways: Declare makes one reader without merged settings for what the
// element says itself, and one over the merged settings for what bases may add. It holds
// references, so the run and the merged settings must outlive it.
struct Reader {
  const DeclarationRun& Run;
  const ModelComposition::Options* Merged;

  // The setting's text from the merged settings when given, else the element's.
  std::optional<std::u16string> Text(std::u16string_view setting, bool merged) const {
    if (merged && Merged) {
      auto found = Merged->find(std::u16string(setting));
      if (found == Merged->end()) return std::nullopt;
      return found->second;
    }
    return Run.Raw(setting);
  }

  bool Flag(std::u16string_view setting, bool merged) const {
    std::optional<std::u16string> text = Text(setting, merged);
    if (!text) return false;
    std::optional<bool> read = Syntax::FlagText::Read(*text);
    if (!read) {
      throw Run.Error(std::u16string(setting) + u" is true or false, not '" + *text + u"'.",
                      setting, u"Syntax");
    }
    return *read;
  }

  // [email, [team_id, handle]] gives [email] and [team_id, handle].
  std::vector<std::vector<std::u16string>> Groups(std::u16string_view setting) const {
    // Walks the text once, character by character, with open telling whether it is inside an inner
    // bracket. For [email, [team_id, handle]] the outer brackets go first, the comma ends email as
    // a group of its own, the inner bracket collects team_id and handle, and its closing bracket
    // pushes them as one group.
    std::vector<std::vector<std::u16string>> groups;
    std::optional<std::u16string> given = Text(setting, true);
    if (!given) return groups;
    std::u16string_view text = *given;
    std::u16string trimmed = Trim(text);
    text = trimmed;
    if (text.size() >= 2 && text.front() == u'[' && text.back() == u']') {
      text = text.substr(1, text.size() - 2);
    }
    std::vector<std::u16string> group;
    bool open = false;
    std::u16string item;
    auto end_item = [&]() {
      std::u16string name = Trim(item);
      item.clear();
      // Empty items are dropped, which covers a trailing comma, an empty list and the space
      // between a comma and an opening bracket.
      if (name.empty()) return;
      if ((!name.empty() && (name.front() == u'\'' || name.front() == u'"')) && name.size() >= 2 &&
          name.back() == name.front()) {
        name = name.substr(1, name.size() - 2);
      }
      if (!Syntax::ModelNames::IsName(name)) {
        throw Run.Error(u"'" + name + u"' isn't a field name in " + std::u16string(setting) + u".",
                        setting, u"Syntax");
      }
      if (open) {
        group.push_back(name);
      } else {
        groups.push_back({name});
      }
    };
    for (char16_t c : text) {
      if (c == u'[' && !open) {
        end_item();
        open = true;
      } else if (c == u']' && open) {
        end_item();
        open = false;
        // An empty inner bracket gives no group, so each group returned has at least one name.
        // Names relies on that when it takes the front. The clear puts the moved-from vector back
        // into a known empty state.
        if (!group.empty()) groups.push_back(std::move(group));
        group.clear();
      } else if (c == u',') {
        end_item();
      } else {
        item += c;
      }
    }
    end_item();
    if (!group.empty()) groups.push_back(std::move(group));
    return groups;
  }

  // Built on Groups, so [a, b] arrives as two groups of one name and becomes a set of two; a name
  // listed twice counts once. An inner bracket with several names has no meaning in a flat list
  // and is refused.
  std::set<std::u16string> Names(std::u16string_view setting) const {
    std::set<std::u16string> names;
    for (const auto& group : Groups(setting)) {
      if (group.size() > 1) {
        std::u16string joined;
        for (const auto& name : group) joined += (joined.empty() ? u"" : u", ") + name;
        throw Run.Error(
            std::u16string(setting) + u" lists field names: [" + joined + u"] can't be one.",
            setting, u"Syntax");
      }
      names.insert(group.front());
    }
    return names;
  }
};

void AddOwn(const DeclarationRun& run, RecordType& type, const std::u16string& name,
            std::u16string description) {
  if (type.Field(name)) {
    throw run.Error(type.Name() + u" declares " + name +
                        u" itself, but the model's settings add it: leave the field out.",
                    std::nullopt, u"Syntax");
  }
  type.SetField(
      std::make_shared<FieldDefinition>(name, Core::TypeRef::Parse(u"date?"), std::nullopt,
                                        Core::FromPath{Core::PathSegment{name, 0, false}},
                                        std::nullopt, std::nullopt, std::move(description), true));
}

// The same type without its options: Post[](by: author) becomes Post[].
Core::TypeRefPtr WithoutOptions(const Core::TypeRef& type) {
  // Options wrap the type they are written on, list levels included.
  const Core::TypeRef& plain = type.Base ? *type.Base : type;
  // The type is rebuilt as text and parsed again. With Post at list depth 1 the text grows from
  // Post to Post[], and to Post[]? when either the wrapper or the wrapped type is optional.
  std::u16string text = plain.Name;
  for (std::int32_t i = 0; i < plain.ListDepth; ++i) text += u"[]";
  if (type.Optional || plain.Optional) text += u"?";
  return Core::TypeRef::Parse(text);
}

}  // namespace

// Works in an order that later steps count on: bases are resolved, settings merged, the type made,
// relation options lifted off and the ModelInfo attached. A mixin ends there; a model goes on to
// get its generated fields, have its name lists checked and enter the registry.
Value ModelInfo::Declare(Core::ElementRun& element) {
  Core::ScriptTypes& types = element.Owner.Types();
  const std::shared_ptr<Core::ScriptTypeScope> scope = types.ScopeFor(element.In);
  const DeclarationRun run(element.Element.Element, scope.get(), types.ModuleFor(element.From),
                           &types, element.From.IsCode);
  const std::u16string name = Trim(run.Raw(u"name").value_or(u""));

  std::vector<ModelComposition::Base> bases;
  std::u16string problem;
  if (!ModelComposition::TryReadBases(run.Raw(u"with"), bases, problem)) {
    throw run.Error(problem, u"with", u"Syntax");
  }
  // The two options that became mixins; the mixins' own sources still use them.
  if (!element.From.ShippedBy) {
    for (std::u16string_view option : {u"timestamps", u"soft_deletes"}) {
      if (run.Raw(option)) {
        throw run.Error(Syntax::ModelMixins::Message(option, name), option, u"Syntax");
      }
      for (const auto& base : bases) {
        if (base.Settings.count(std::u16string(option))) {
          throw run.Error(Syntax::ModelMixins::Message(option, name), u"with", u"Syntax");
        }
      }
    }
  }
  // Runs parallel to bases, index for index. The second half is null when the base is a plain
  // record type, which has fields but no model settings.
  std::vector<std::pair<RecordType*, ModelInfo*>> resolved;
  std::vector<std::u16string> base_names;
  for (const auto& base : bases) {
    Value held;
    RecordType* type = scope->TryGet(base.Name, held) ? Core::AsRecordType(held) : nullptr;
    if (!type) {
      throw run.Error(u"Unknown model or record type '" + base.Name +
                          u"'. Declare or import it before this model.",
                      u"with", u"Type");
    }
    resolved.emplace_back(type, OfType(*type));
    base_names.push_back(base.Name);
  }
  const Reader own{run, nullptr};
  const bool mixin = own.Flag(u"mixin", false);
  // Presence is what counts here, not the value: a mixin with auto_create set to false is refused
  // too.
  if (mixin && (run.Raw(u"table") || run.Raw(u"connection") || run.Raw(u"auto_create"))) {
    throw run.Error(u"A model mixin cannot set table, connection or auto_create.", u"mixin",
                    u"Syntax");
  }
  ModelComposition::Options written;
  for (std::u16string_view option : ModelComposition::BaseOptions()) {
    if (std::optional<std::u16string> text = run.Raw(option))
      written[std::u16string(option)] = *text;
  }
  std::vector<std::pair<const ModelComposition::Options*, const ModelComposition::Base*>> pairs;
  for (std::size_t i = 0; i < bases.size(); ++i) {
    pairs.emplace_back(resolved[i].second ? &resolved[i].second->Options : nullptr, &bases[i]);
  }
  const ModelComposition::Options merged = ModelComposition::Merge(pairs, written);
  const Reader settings{run, &merged};

  Value declared = Core::Shapes::Declare(run, base_names, &TakesBaseField, mixin || !bases.empty());
  RecordType* type = Core::AsRecordType(declared);
  if (!type) {
    throw run.Error(u"A model is a record type with fields, not a refined " + name + u".", u"with",
                    u"Type");
  }
  // Relation options written on a field's type are the relation's, not the type's.
  std::map<std::u16string, std::map<std::u16string, std::u16string>> relation_options;
  // A copy of the list, since SetField below changes the type while the loop runs. The copy's
  // pointers also keep each old field alive, and field_type refers into it.
  const std::vector<Core::FieldPtr> fields = type->Fields();
  for (const Core::FieldPtr& field : fields) {
    const Core::TypeRef& field_type = *field->Type;
    if (!field_type.Options || field_type.Options->Count() == 0) continue;
    bool any = false;
    for (const Value& key : field_type.Options->Keys()) {
      any = any || IsRelationOption(Core::Values::ToStr(key));
    }
    // One relation option marks the whole set as a relation's. A type such as string(max: 40) is
    // left alone, while Post[](by: author, max: 3) fails at max in the loop below.
    if (!any) continue;
    std::map<std::u16string, std::u16string> options;
    for (const auto& entry : field_type.Options->Snapshot()) {
      const std::u16string option = Core::Values::ToStr(entry.Key);
      if (!IsRelationOption(option)) {
        throw run.Error(name + u"." + field->Name + u": '" + option +
                            u"' isn't an option of a relation. Its options are by, through, "
                            u"pivot, scope or on_delete.",
                        std::nullopt, u"Syntax");
      }
      if (!entry.Item.IsNull()) options[option] = Trim(Core::Values::ToStr(entry.Item));
    }
    // ModelInfo::ModelOf refuses a type that still carries options, so without this step the field
    // wouldn't be recognised as a relation.
    type->SetField(field->WithType(WithoutOptions(field_type), field->Optional));
    relation_options[field->Name] = std::move(options);
  }

  auto info = std::make_shared<ModelInfo>();
  info->Definition = type;
  info->IsMixin = mixin;
  // The owner mixin only counts as shipped by its own package, so a project's look-alike
  // mixin of the same name owns nothing.
  info->IsOwned =
      mixin ? element.From.ShippedBy && IsOwnerMixin(name, element.From.ShippedBy->Package) : false;
  for (const auto& [base, model] : resolved)
    info->IsOwned = info->IsOwned || (model && model->IsOwned);
  // Mixins are left without a table, so Table must not be read before the mixin return below.
  if (!mixin) info->Table = Syntax::ModelNames::TableOf(run.Raw(u"table"), name);
  if (std::optional<std::u16string> connection = run.Raw(u"connection")) {
    info->Connection = Trim(*connection);
  }
  info->Key = Syntax::ModelNames::KeyOf(settings.Text(u"key", true));
  info->Timestamps = settings.Flag(u"timestamps", true);
  info->SoftDeletes = settings.Flag(u"soft_deletes", true);
  // Read from the element alone: a base that creates its table doesn't make this model do so.
  info->AutoCreate = !mixin && own.Flag(u"auto_create", false);
  info->Options = merged;
  for (const Core::FieldPtr& field : type->Fields()) info->DeclaredFields.insert(field->Name);
  for (const auto& [base, model] : resolved) {
    if (!model) continue;
    for (const Core::FieldPtr& field : type->Fields()) {
      const FieldDefinition* inherited = base->Field(field->Name);
      // The same pointer means the field was taken from this base unchanged. A field declared
      // again is a new object and doesn't inherit the base's options. Options already recorded
      // win, so the first base that has them decides.
      if (inherited != field.get() || relation_options.count(field->Name)) continue;
      if (auto found = model->RelationOptions.find(field->Name);
          found != model->RelationOptions.end()) {
        relation_options[field->Name] = found->second;
      }
    }
  }
  info->RelationOptions = std::move(relation_options);
  // RecordKind is the plain pointer OfType reads; OwnedKind shares ownership, so that pointer
  // stays good for as long as the type holds it.
  type->RecordKind = info.get();
  type->OwnedKind = info;
  // A mixin isn't registered and its name lists aren't checked here; they wait in Options for the
  // model that uses it, whose fields may complete them.
  if (mixin) return declared;

  if (!Syntax::ModelNames::IsName(*info->Table)) {
    throw run.Error(u"'" + *info->Table + u"' can't be a table name: use letters, digits and _.",
                    u"table", u"Syntax");
  }
  info->Unique = settings.Groups(u"unique");
  info->Index = settings.Groups(u"index");
  info->Hidden = settings.Names(u"hidden");
  info->Guarded = settings.Names(u"guarded");
  // A key named in the settings must be a field. With no such setting the model gets an id field
  // at position 0, ahead of the declared ones. Its type is int? because a record has no number
  // until it is saved.
  if (!type->Field(info->Key)) {
    if (merged.count(u"key")) {
      throw run.Error(name + u" has no field '" + info->Key + u"' to be its key.", u"key",
                      u"Syntax");
    }
    type->InsertField(
        0, std::make_shared<FieldDefinition>(
               u"id", Core::TypeRef::Parse(u"int?"), std::nullopt,
               Core::FromPath{Core::PathSegment{u"id", 0, false}}, std::nullopt, std::nullopt,
               u"The record's number, given by the database when it is saved.", true));
  }
  if (info->Timestamps) {
    AddOwn(run, *type, u"created_at", u"When the record was saved first.");
    AddOwn(run, *type, u"updated_at", u"When the record was last saved.");
  }
  if (info->SoftDeletes) {
    AddOwn(run, *type, u"deleted_at",
           u"When the record was deleted, or null. Queries leave deleted records out.");
  }
  // Collected after the generated fields, so hidden may name created_at. Link columns that Ready
  // adds don't exist yet: a list names the relation, author say, and Ready later swaps that for
  // the column in unique and index.
  std::vector<std::u16string> field_names;
  for (const Core::FieldPtr& field : type->Fields()) field_names.push_back(field->Name);
  auto need_field = [&](const std::u16string& field) {
    if (type->Field(field)) return;
    std::u16string message = name + u" has no field '" + field + u"'.";
    if (auto close = Syntax::Spelling::Closest(field, field_names)) {
      message += u" Did you mean " + *close + u"?";
    }
    throw run.Error(message, std::nullopt, u"Syntax");
  };
  for (const auto& groups : {info->Unique, info->Index}) {
    for (const auto& group : groups) {
      for (const auto& field : group) need_field(field);
    }
  }
  for (const auto& names : {info->Hidden, info->Guarded}) {
    for (const auto& field : names) need_field(field);
  }
  // A relation field declared without a question mark lands in Required here, since Ready makes
  // relation fields optional later.
  for (const Core::FieldPtr& field : type->Fields()) {
    if (!field->Optional && !field->IsComputed()) info->Required.insert(field->Name);
  }
  for (const auto& [method, node] : type->Methods) {
    if (!Syntax::ModelHooks::IsHook(method)) continue;
    const std::u16string_view* params = node->GetAttributeValue(u"params");
    if (params && !Trim(*params).empty()) {
      throw run.For(node).Error(Syntax::ModelHooks::TakesNothing(method), std::nullopt, u"Syntax");
    }
  }
  type->KindName = u"model";
  info->Interpreter = &element.Owner;
  if (!info->Hidden.empty()) type->UnlistedNames = info->Hidden;
  // Registered last, so a declaration that fails one of the checks above isn't added to the
  // registry.
  ModelRegistry::Add(element.Owner, *type);
  return declared;
}

}  // namespace Wendril::Data
