#include "Wendril.Data/Relation.h"

#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Data/ModelInfo.h"
#include "Wendril.Syntax/Models/ModelNames.h"
#include "Wendril.Syntax/Text/NameCase.h"
#include "Wendril.Syntax/Text/Spelling.h"

namespace Wendril::Data {

using Core::Value;
using Core::WendrilException;

namespace {

std::optional<std::u16string> OptionOf(const std::map<std::u16string, std::u16string>* options,
                                       std::u16string_view name) {
  if (!options) return std::nullopt;
  auto found = options->find(std::u16string(name));
  if (found == options->end() || found->second.empty()) return std::nullopt;
  return found->second;
}

std::u16string OrList(const std::vector<std::u16string>& names) {
  std::u16string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out += i + 1 == names.size() ? u" or " : u", ";
    out += names[i];
  }
  return out;
}

}  // namespace

std::shared_ptr<Relation> Relation::Infer(ModelInfo& owner, const Core::FieldDefinition& field,
                                          ModelInfo& target) {
  auto relation = std::make_shared<Relation>();
  relation->Name = field.Name;
  relation->OwnerModel = &owner;
  relation->TargetModel = &target;
  const std::u16string m = owner.Name() + u"." + field.Name;
  const bool required = owner.Required.count(field.Name) > 0;
  auto found = owner.RelationOptions.find(field.Name);
  const auto* options = found == owner.RelationOptions.end() ? nullptr : &found->second;
  const auto by = OptionOf(options, u"by");
  const auto through = OptionOf(options, u"through");
  const auto pivot = OptionOf(options, u"pivot");
  const auto scope = OptionOf(options, u"scope");
  const auto on_delete = OptionOf(options, u"on_delete");
  std::u16string rule;
  if (scope && !target.IsScope(*scope)) {
    std::u16string message = m + u" uses the scope '" + *scope + u"', but " + target.Name() +
                             u" has no scope by that name.";
    std::vector<std::u16string> methods;
    for (const auto& [name, element] : target.Definition->Methods) methods.push_back(name);
    if (auto close = Syntax::Spelling::Closest(*scope, methods)) {
      message += u" Did you mean " + *close + u"?";
    }
    message += u" A scope is a fn whose first parameter is query: fn " + *scope +
               u"(query) => $query->where(...).";
    throw WendrilException(message, u"Type");
  }
  if (on_delete) {
    rule = Syntax::RelationRules::OnDeleteRule(*on_delete);
    if (rule.empty()) {
      throw WendrilException(
          m + u": on_delete is cascade, restrict or set_null, not '" + *on_delete + u"'.", u"Type");
    }
  }
  // The fields of the target that are one record of the owner, in field order.
  std::vector<std::u16string> candidates;
  std::vector<bool> back_required;
  for (const Core::FieldPtr& back : target.Definition->Fields()) {
    if (back->IsComputed() || back->Type->ListDepth > 0) continue;
    if (&owner == &target && back->Name == field.Name) continue;
    if (target.ModelOf(*back) != &owner) continue;
    candidates.push_back(back->Name);
    back_required.push_back(target.Required.count(back->Name) > 0);
  }
  const bool is_list = field.Type->ListDepth == 1;
  bool ambiguous = false;
  relation->Kind = Syntax::RelationRules::KindOf(is_list, required, by.has_value(),
                                                 through.has_value(), back_required, ambiguous);
  relation->ScopeName = scope;
  if (relation->Kind == RelationKind::Through) {
    relation->ViaName = through;
    return relation;
  }
  if (on_delete && (is_list || by)) {
    throw WendrilException(
        m + u": on_delete is for a field that is one record, such as author: User(on_delete: "
            u"cascade).",
        u"Type");
  }
  if (by) {
    for (const std::u16string& candidate : candidates) {
      if (candidate == *by) {
        relation->LinkColumn = Syntax::RelationRules::LinkColumn(*by, owner.Key);
        return relation;
      }
    }
    std::u16string message = m + u" is by " + *by + u", but " + target.Name() + u" has no field " +
                             *by + u" that is one " + owner.Name() + u".";
    if (auto close = Syntax::Spelling::Closest(*by, candidates)) {
      message += u" Did you mean " + *close + u"?";
    }
    message += u" Add " + *by + u": " + owner.Name() + u" to " + target.Name() + u".";
    throw WendrilException(message, u"Type");
  }
  if (ambiguous) {
    if (!is_list) {
      throw WendrilException(
          m + u" and " + target.Name() + u"." + candidates.front() +
              u" point at each other, so it isn't clear which table holds the link. Make the "
              u"side that has one optional, such as " +
              field.Name + u"?: " + target.Name() + u", or name the other side's field: " +
              field.Name + u"?: " + target.Name() + u"(by: " + candidates.front() + u").",
          u"Type");
    }
    throw WendrilException(
        m + u" is a list of " + target.Name() + u", and " + target.Name() + u" has " +
            Core::Values::ToStr(Value::Number(static_cast<double>(candidates.size()))) +
            u" fields that are a " + owner.Name() + u" (" + OrList(candidates) +
            u"). Say which one links them: " + field.Name + u": " + target.Name() + u"[](by: " +
            candidates.front() + u").",
        u"Type");
  }
  switch (relation->Kind) {
    case RelationKind::BelongsTo:
      relation->LinkColumn = Syntax::RelationRules::LinkColumn(field.Name, target.Key);
      relation->Optional = !required;
      relation->OnDelete = on_delete ? rule : required ? u"cascade" : u"set null";
      break;
    case RelationKind::HasOne:
    case RelationKind::HasMany:
      relation->LinkColumn = Syntax::RelationRules::LinkColumn(candidates.front(), owner.Key);
      break;
    case RelationKind::ManyToMany: {
      relation->PivotOwnerName = Syntax::RelationRules::PivotColumn(owner.Name(), owner.Key);
      relation->PivotTargetName =
          &owner == &target ? Syntax::RelationRules::LinkColumn(
                                  Syntax::ModelNames::Singular(field.Name), target.Key)
                            : Syntax::RelationRules::PivotColumn(target.Name(), target.Key);
      relation->Pivot =
          pivot ? *pivot : Syntax::ModelNames::PivotTable(owner.Name(), target.Name(), field.Name);
      if (!Syntax::ModelNames::IsName(*relation->Pivot)) {
        throw WendrilException(
            m + u": '" + *relation->Pivot + u"' can't be a table name: use letters, digits and _.",
            u"Type");
      }
      break;
    }
    case RelationKind::Through:
      break;
  }
  return relation;
}

std::u16string Relation::Where() const { return OwnerModel->Name() + u"." + Name; }

std::u16string Relation::Describe() const {
  const std::u16string target = TargetModel->Name();
  switch (Kind) {
    case RelationKind::BelongsTo:
      return u"belongs to " + target + u" (" + OwnerModel->Table.value_or(u"") + u"." +
             LinkColumn.value_or(u"") + u")";
    case RelationKind::HasOne:
      return u"has one " + target + u" (" + TargetModel->Table.value_or(u"") + u"." +
             LinkColumn.value_or(u"") + u")";
    case RelationKind::HasMany:
      return u"has many " + target + u" (" + TargetModel->Table.value_or(u"") + u"." +
             LinkColumn.value_or(u"") + u")";
    case RelationKind::ManyToMany:
      return u"many to many with " + target + u" (pivot table " + Pivot.value_or(u"") + u")";
    case RelationKind::Through:
      return (ToMany() ? u"has many " : u"has one ") + target + u" through " +
             ViaName.value_or(u"");
  }
  return {};
}

bool Relation::ToMany() const {
  switch (Kind) {
    case RelationKind::HasMany:
    case RelationKind::ManyToMany:
      return true;
    case RelationKind::BelongsTo:
    case RelationKind::HasOne:
      return false;
    case RelationKind::Through: {
      const Relation* via = Via();
      const Relation* next = via ? Next() : nullptr;
      return (via && via->ToMany()) || (next && next->ToMany());
    }
  }
  return false;
}

Value Relation::OwnerValue(const Core::Record& record) const {
  Value value;
  const std::u16string& name = Kind == RelationKind::BelongsTo ? *LinkColumn : OwnerModel->Key;
  if (!record.TryGet(name, value)) return Value();
  return Core::Values::Unwrap(value);
}

const Relation* Relation::Via() const {
  if (const Relation* known = via_.load(std::memory_order_acquire)) return known;
  {
    Relation* via = OwnerModel->RelationNamed(*ViaName);
    if (!via) {
      std::vector<std::u16string> names;
      for (const auto& relation : OwnerModel->Relations) names.push_back(relation->Name);
      std::u16string message = Where() + u" is through " + *ViaName + u", but " +
                               OwnerModel->Name() + u" has no relation by that name.";
      if (auto close = Syntax::Spelling::Closest(*ViaName, names)) {
        message += u" Did you mean " + *close + u"?";
      }
      throw WendrilException(message, u"Type");
    }
    if (via->Kind != RelationKind::HasOne && via->Kind != RelationKind::HasMany) {
      throw WendrilException(Where() + u" is through " + *ViaName + u", which " + via->Describe() +
                                 u": through works with a has-one or has-many relation, such as "
                                 u"posts: Post[].",
                             u"Type");
    }
    via_.store(via, std::memory_order_release);
    return via;
  }
}

const Relation* Relation::Next() const {
  if (const Relation* known = next_.load(std::memory_order_acquire)) return known;
  {
    const Relation* via = Via();
    std::vector<Relation*> found;
    Relation* named = nullptr;
    for (const auto& relation : via->TargetModel->Relations) {
      via->TargetModel->Ready();
      if (relation->TargetModel != TargetModel) continue;
      if (relation->Kind != RelationKind::HasOne && relation->Kind != RelationKind::HasMany) {
        continue;
      }
      found.push_back(relation.get());
      if (relation->Name == Name) named = relation.get();
    }
    if (!named && found.size() == 1) named = found.front();
    if (!named) {
      std::u16string message = Where() + u" is through " + *ViaName + u", so " +
                               via->TargetModel->Name() + u" needs a field that lists " +
                               TargetModel->Name() + u" records, such as " + Name + u": " +
                               TargetModel->Name() + u"[]";
      if (found.size() > 1) {
        std::vector<std::u16string> names;
        for (const Relation* relation : found) names.push_back(relation->Name);
        message += u". It has more than one (" + OrList(names) +
                   u"): give this field the same name as one.";
      } else {
        message += u".";
      }
      throw WendrilException(message, u"Type");
    }
    next_.store(named, std::memory_order_release);
    return named;
  }
}

namespace {

// A pivot column typed like the key of its side's model.
std::shared_ptr<const Column> PivotColumn(const std::u16string& name, ModelInfo& model) {
  auto column = std::make_shared<Column>(*model.KeyColumn());
  column->Name = name;
  column->Nullable = column->IsKey = column->AutoKey = false;
  return column;
}

}  // namespace

std::shared_ptr<const Column> Relation::PivotOwnerColumn() const {
  std::call_once(pivot_owner_once_,
                 [this] { pivot_owner_ = PivotColumn(*PivotOwnerName, *OwnerModel); });
  return pivot_owner_;
}

std::shared_ptr<const Column> Relation::PivotTargetColumn() const {
  std::call_once(pivot_target_once_,
                 [this] { pivot_target_ = PivotColumn(*PivotTargetName, *TargetModel); });
  return pivot_target_;
}

SqlNode Relation::In(const std::shared_ptr<const Column>& column, const std::vector<Value>& values,
                     const std::optional<std::u16string>& alias) {
  std::vector<SqlNode> items;
  items.reserve(values.size());
  for (const Value& value : values) items.push_back(Sql::Val(value, column));
  return Sql::Bin(u"IN", Sql::Col(column->Name, column, alias),
                  std::make_shared<SqlList>(std::move(items)));
}

}  // namespace Wendril::Data
