/*
 * Keeps a declared type's fields in order and answers from them: lookup, defaults, privacy,
 * ancestry, and the values made when a script calls the type. Fields enter through SetField or
 * InsertField, which also drop the cached build plan; the next Plan or CurrentPlan call makes a
 * new one. A call of the type goes through Construct, which turns positional or named arguments
 * into one piece of data and hands it to Shapes::Convert with the type's own scope and module.
 * Script member and method access arrives at TryGetMember and TryCallMethod, where built-in names
 * come before those of the record kind.
 */
#include "Wendril.Core/Runtime/Shapes/RecordType.h"

#include <atomic>
#include <typeinfo>

#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Shapes/RecordPlan.h"
#include "Wendril.Core/Runtime/Shapes/ShapeMapper.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Types/RefinedType.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Text/FlagText.h"

namespace Wendril::Core {

RecordType::RecordType(std::u16string name, std::optional<std::u16string> description,
                       ExtraPolicy extra, const ITypeScope* scope, const ITypeModule* module)
    : HeapObject(ValueKind::Object),
      TypeNameText(std::move(name)),
      Description(std::move(description)),
      Extra(extra),
      scope_(std::make_unique<TypeScope>(scope)),
      module_(module) {
  scope_->SetSelf(this);
}

namespace {
// One reader shared by the whole process, null until one is installed. Until then the script
// method check runs with a null evaluator.
std::atomic<RecordType::EvaluatorReader> evaluator_reader{nullptr};
}  // namespace

void RecordType::SetEvaluatorReader(EvaluatorReader reader) noexcept {
  evaluator_reader.store(reader, std::memory_order_release);
}

RecordType::EvaluatorReader RecordType::GetEvaluatorReader() noexcept {
  return evaluator_reader.load(std::memory_order_acquire);
}

// Gives the position, or -1 when the name is unknown. Small types have an empty index_ and are
// scanned; once the index is filled it must cover every field, because a miss in it is final and
// no scan follows.
std::ptrdiff_t RecordType::FieldIndex(std::u16string_view name) const {
  if (!index_.empty()) {
    const auto found = index_.find(name);
    return found == index_.end() ? -1 : static_cast<std::ptrdiff_t>(found->second);
  }
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i]->Name == name) return static_cast<std::ptrdiff_t>(i);
  return -1;
}

const FieldDefinition* RecordType::Field(std::u16string_view name) const {
  const std::ptrdiff_t at = FieldIndex(name);
  return at < 0 ? nullptr : fields_[static_cast<std::size_t>(at)].get();
}

std::shared_ptr<const RecordPlan> RecordType::Plan() const {
  std::shared_ptr<const RecordPlan> plan = plan_.load(std::memory_order_acquire);
  if (plan) return plan;
  // Two threads may both make one; either is right.
  plan = RecordPlan::Make(*this);
  plan_.store(plan, std::memory_order_release);
  return plan;
}

// The slow path of CurrentPlan. The raw pointer is published only after made_ holds a share of the
// plan, so a reader that sees the pointer can rely on the plan living as long as the type. Threads
// that race here may each add an entry, which costs memory but leaves every returned reference
// valid.
const RecordPlan& RecordType::MakeCurrentPlan() const {
  if (const RecordPlan* plan = current_.load(std::memory_order_acquire)) return *plan;
  std::shared_ptr<const RecordPlan> plan = Plan();
  const RecordPlan* held = plan.get();
  {
    std::lock_guard guard(made_lock_);
    made_.push_back(std::move(plan));
  }
  current_.store(held, std::memory_order_release);
  return *held;
}

// Adds a field, or replaces the one of the same name at its old position, so an override keeps the
// declared order. A field that already has an owner keeps it, which is how one taken from another
// type still leads back to its declarer.
void RecordType::SetField(FieldPtr field) {
  if (!field->Owner) field->Owner = this;
  // Only ever turned on: replacing a private field with a public one leaves it set. That costs an
  // extra owner check, and PrivateOwner still decides by the field itself.
  has_private_ = has_private_ || field->Private;
  // Both caches must go, since either would keep serving a plan made from the old fields. Plans
  // already handed out by CurrentPlan stay alive in made_.
  plan_.store(nullptr, std::memory_order_release);
  current_.store(nullptr, std::memory_order_release);
  // Counts the cost of the lookup below: a scan of 10 fields adds 10, a lookup in the index adds
  // 1.
  set_steps_ += index_.empty() ? fields_.size() : 1;
  if (const std::ptrdiff_t at = FieldIndex(field->Name); at >= 0) {
    const auto position = static_cast<std::size_t>(at);
    // The key is a view of the old field's name, so it has to leave the map before that field is
    // replaced and its text possibly freed.
    if (!index_.empty()) index_.erase(fields_[position]->Name);
    fields_[position] = std::move(field);
    if (!index_.empty() || fields_.size() > kScannedFields) {
      index_.emplace(fields_[position]->Name, position);
    }
    return;
  }
  fields_.push_back(std::move(field));
  if (!index_.empty()) {
    // With a limit of 16, the first 16 fields are only scanned. The 17th makes Reindex enter all
    // 17, and each later field adds just its own entry here.
    index_.emplace(fields_.back()->Name, fields_.size() - 1);
  } else if (fields_.size() > kScannedFields) {
    Reindex();
  }
}

// Unlike SetField, this doesn't look for a field of the same name. A position past the end
// appends.
void RecordType::InsertField(std::size_t position, FieldPtr field) {
  if (!field->Owner) field->Owner = this;
  has_private_ = has_private_ || field->Private;
  plan_.store(nullptr, std::memory_order_release);
  current_.store(nullptr, std::memory_order_release);
  if (position > fields_.size()) position = fields_.size();
  fields_.insert(fields_.begin() + static_cast<std::ptrdiff_t>(position), std::move(field));
  // Inserting shifts the positions after it, so the index is rebuilt whole rather than patched.
  if (!index_.empty() || fields_.size() > kScannedFields) Reindex();
}

void RecordType::Reindex() {
  index_.clear();
  set_steps_ += fields_.size();
  // For a repeated name emplace keeps the first position, the same answer the scan in FieldIndex
  // gives.
  for (std::size_t i = 0; i < fields_.size(); ++i) index_.emplace(fields_[i]->Name, i);
}

const Syntax::MarkupElement* RecordType::Method(std::u16string_view name) const {
  for (const auto& [key, element] : Methods)
    if (key == name) return element;
  return nullptr;
}

// A type counts as its own kind; otherwise the bases are searched depth first. Bases must not form
// a cycle, or the recursion wouldn't end.
bool RecordType::IsA(const RecordType& other) const {
  if (this == &other) return true;
  for (const Ref<RecordType>& base : Bases)
    if (base->IsA(other)) return true;
  return false;
}

// Treats two type objects as one declaration when name, module path and offset all agree, as when
// the same source was run twice. Without a path or a recorded location on both sides, only the
// very same object matches.
bool RecordType::SameDeclaration(const RecordType& other) const {
  if (this == &other) return true;
  if (TypeNameText != other.TypeNameText || !module_ || !other.module_) return false;
  auto mine = module_->Path();
  auto theirs = other.module_->Path();
  return mine && theirs && *mine == *theirs && located_ && other.located_ &&
         declared_at_ == other.declared_at_;
}

std::optional<std::set<std::u16string>> RecordType::Unlisted() const {
  // Looks at the fields themselves, because has_private_ may also be set by a private method or by
  // a field since replaced.
  bool any_private = false;
  for (const FieldPtr& field : fields_) any_private = any_private || field->Private;
  // Without private fields the set is passed on as it is, so "no set" stays distinct from an empty
  // one.
  if (!any_private) return UnlistedNames;
  std::set<std::u16string> names = UnlistedNames ? *UnlistedNames : std::set<std::u16string>{};
  for (const FieldPtr& field : fields_)
    if (field->Private) names.insert(field->Name);
  return names;
}

std::u16string RecordType::Example() const {
  if (fields_.empty()) return u"...";
  std::u16string text;
  for (std::size_t i = 0; i < fields_.size() && i < 2; ++i) {
    if (i) text += u", ";
    text += fields_[i]->Name + u": ...";
  }
  return text;
}

Value RecordType::FieldList() const {
  auto list = ListObject::Make();
  for (const FieldPtr& field : fields_) {
    auto map = MapObject::Make();
    map->Set(u"name", Value::Text(field->Name));
    map->Set(u"type", Value::Text(field->Type ? field->Type->ToString() : u"any"));
    map->Set(u"optional", Value::Boolean(field->Optional));
    map->Set(u"from", field->From ? Value::Text(*field->From) : Value());
    map->Set(u"computed", Value::Boolean(field->IsComputed()));
    map->Set(u"description", field->Description ? Value::Text(*field->Description) : Value());
    list->Append(Value::Object(map));
  }
  return Value::Object(list);
}

// Leaves value untouched when it returns false. A required field with a type but no default gets
// its type's initial value, if there is one; an optional or untyped field gets an empty Value.
bool RecordType::TryDefault(IShapeEvaluator* evaluator, std::u16string_view name,
                            Value& value) const {
  const FieldDefinition* field = Field(name);
  if (!field || field->IsComputed()) return false;
  if (field->HasDefault()) {
    value = field->EvaluateDefault(evaluator, *this);
  } else if (!field->Optional && field->Type) {
    auto empty = ShapeMapper::Initializer(*field->Type);
    value = empty ? (*empty)() : Value();
  } else {
    value = Value();
  }
  return true;
}

bool RecordType::TryStoredDefault(IShapeEvaluator* evaluator, std::u16string_view name,
                                  Value& value) const {
  // Cleared first, so every false return leaves an empty value behind.
  value = Value();
  const FieldDefinition* field = Field(name);
  if (!field || field->IsComputed() || !field->HasDefault() || !field->DefaultIsWrittenOut())
    return false;
  const RecordType& owner = field->Owner ? *field->Owner : *this;
  try {
    Value given = field->EvaluateDefault(evaluator, *this);
    // Types are resolved in the scope and module of the field's declarer, which may be a base
    // whose names this type's module doesn't know.
    ShapeMapper mapper(evaluator, owner.Scope(), owner.Module(), true, false);
    TypeRefPtr target = field->Type ? field->Type : TypeRef::Any(false);
    if (field->Optional) target = target->WithOptional(true);
    Value converted = mapper.Convert(given, true, target, field->Name, field->Name, 0);
    if (!mapper.Problems.empty()) return false;
    value = converted;
    return true;
  } catch (const WendrilException&) {
    value = Value();
    return false;
  }
}

namespace {

// A missing attribute, or one whose text can't be read as a flag, means not private.
bool IsPrivateMethod(const Syntax::MarkupElement& element) {
  const std::u16string_view* flag = element.GetAttributeValue(u"private");
  return flag && Syntax::FlagText::Read(*flag).value_or(false);
}

}  // namespace

void RecordType::NoteMethod(const Syntax::MarkupElement* element) {
  has_private_ = has_private_ || (element && IsPrivateMethod(*element));
}

const RecordType* RecordType::PrivateOwner(std::u16string_view name, bool is_method) const {
  if (is_method) {
    const Syntax::MarkupElement* element = Method(name);
    if (!element || !IsPrivateMethod(*element)) return nullptr;
    return MethodOwner(name, element);
  }
  const FieldDefinition* field = Field(name);
  if (!field || !field->Private) return nullptr;
  return field->Owner ? field->Owner : this;
}

// Turns fields passed by name into the shape their paths read from. With a field city read from
// address.city, passing city: "Oslo" gives {address: {city: "Oslo"}}. Paths with an index segment
// are skipped, so such a value stays under the field's name.
Ref<MapObject> RecordType::NamedFields(const MapObject& named) const {
  auto data = MapObject::Make();
  data->SetAll(named);
  for (const FieldPtr& field : fields_) {
    if (!field->Path || field->Path->empty()) continue;
    Value passed;
    // Read from named, not from data, which earlier fields may have rewritten. If a reads from b
    // and b from a, passing a: 1, b: 2 correctly gives b: 1, a: 2.
    if (!named.TryGet(field->Name, passed)) continue;
    const FromPath& path = *field->Path;
    bool only_text = true;
    for (const PathSegment& segment : path) only_text = only_text && !segment.IsIndex;
    if (!only_text) continue;
    if (path.size() == 1 && path[0].Key == field->Name) continue;
    // The field's own name may also be the key another field reads; then the entry has to stay for
    // that field.
    bool is_data = false;
    for (const FieldPtr& other : fields_) {
      is_data = is_data || (other != field && other->Path && other->Path->size() == 1 &&
                            (*other->Path)[0].Key == field->Name);
    }
    if (!is_data) data->Remove(field->Name);
    MapObject* at = data.Get();
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
      Value inner;
      // A missing step, or one holding something other than a map, is replaced by a new map. It is
      // stored in its parent before the descent, so later writes through at land in data.
      if (!at->TryGet(path[i].Key, inner) || !inner.IsMap()) {
        inner = Value::Object(MapObject::Make());
        at->Set(path[i].Key, inner);
      }
      at = inner.As<MapObject>();
    }
    at->Set(path.back().Key, passed);
  }
  return data;
}

Value RecordType::Construct(IShapeEvaluator* evaluator, const std::vector<Value>& positional,
                            const MapObject& named, const MadeDefaults* made) const {
  // Data and named fields can't be mixed. No arguments at all is allowed and checks an empty map.
  if (positional.size() > 1 || (positional.size() == 1 && named.Count() > 0)) {
    throw WendrilException(TypeNameText + u"() takes the data to check (" + TypeNameText +
                               u"($data)) or its fields by name (" + TypeNameText + u"(" +
                               Example() + u")).",
                           u"Argument");
  }
  Value data;
  if (positional.size() == 1) {
    // A type with a pattern or parse rule reads the text itself, so it must get it unparsed.
    data = ReadsText() ? positional.front() : Shapes::ParseIfText(positional.front());
  } else {
    data = Value::Object(NamedFields(named));
  }
  TypeRefPtr reference = TypeRef::To(Value::Borrowed(const_cast<RecordType*>(this)), TypeNameText);
  // A list makes the target a list of this type, so one call can build many records.
  if (Values::Unwrap(data).IsList()) reference = reference->ListOf();
  return Shapes::Convert(evaluator, data, reference, u"The data", Scope(), Module(), true, made);
}

// Follows the validator, compared by identity, down the first base that lists it to the type
// furthest back. Returns this type when no base has it, without checking that this type does.
const RecordType* RecordType::ValidatorOwner(const RecordValidator* validator) const {
  for (const Ref<RecordType>& base : Bases) {
    for (const ValidatorPtr& own : base->Validators)
      if (own.get() == validator) return base->ValidatorOwner(validator);
  }
  return this;
}

// Works like ValidatorOwner, by element: an override has its own element, so it belongs to the
// overriding type. The null test keeps a name unknown to a base from matching a null element.
const RecordType* RecordType::MethodOwner(std::u16string_view name,
                                          const Syntax::MarkupElement* element) const {
  for (const Ref<RecordType>& base : Bases)
    if (base->Method(name) == element && element) return base->MethodOwner(name, element);
  return this;
}

bool RecordType::TryGetMember(std::u16string_view name, Value& result) {
  if (name == u"name") {
    result = Value::Text(TypeNameText);
    return true;
  }
  if (name == u"description") {
    result = Description ? Value::Text(*Description) : Value();
    return true;
  }
  if (name == u"fields") {
    result = FieldList();
    return true;
  }
  return false;
}

bool RecordType::TryCallMethod(CallContext& context, std::u16string_view name, Value& result) {
  if (name == u"from") {
    throw WendrilException(u"->from() is gone: call the type to make a value of it, " +
                               TypeNameText + u"($data) or " + TypeNameText + u"(field: value).",
                           u"Retired");
  }
  if (name == u"new") {
    throw WendrilException(
        u"->new() is gone: call the type to make a value of it, " + TypeNameText + u"(...).",
        u"Retired");
  }
  // Arguments are read only by the methods that need them; with no reader installed the list is
  // empty.
  auto arguments = [&context]() {
    RefinedType::ArgumentReader reader = RefinedType::GetArgumentReader();
    return reader ? reader(context) : std::vector<Value>{};
  };
  // Returns the list of problems for the data, prepared as in Construct. A call without arguments
  // checks an empty value.
  if (name == u"check") {
    std::vector<Value> given = arguments();
    Value data = given.empty() ? Value() : given.front();
    if (!ReadsText()) data = Shapes::ParseIfText(data);
    EvaluatorReader reader = GetEvaluatorReader();
    IShapeEvaluator* evaluator = reader ? reader(context) : nullptr;
    result = Value::Object(ListObject::Make(Shapes::Problems(evaluator, data, *this)));
    return true;
  }
  if (name == u"is") {
    std::vector<Value> given = arguments();
    Value subject = given.empty() ? Value() : given.front();
    // The subject may be a record or a type; it passes when it is this type or derives from it.
    // Anything else gives false rather than an error.
    if (Record* record = AsRecord(subject)) {
      result = Value::Boolean(record->Type().IsA(*this));
    } else if (RecordType* type = AsRecordType(subject)) {
      result = Value::Boolean(type->IsA(*this));
    } else {
      result = Value::Boolean(false);
    }
    return true;
  }
  if (name == u"schema") {
    result = Value::Object(Shapes::Schema(*this));
    return true;
  }
  // Asked last, so a record kind can't replace the names handled above.
  if (RecordKind) return RecordKind->TryCallTypeMethod(context, *this, name, result);
  return false;
}

}  // namespace Wendril::Core
