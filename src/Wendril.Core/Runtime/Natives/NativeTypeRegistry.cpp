/*
 * Makes the built-in native types once, numbers them in registration order, and answers the
 * runtime's questions about values of those types: which type a value has, its members and
 * methods, its operators, equality, order, ranges and iteration. The interpreter reaches this
 * through the table of hooks that `Install` hands over; `Start` installs it and then registers the
 * types, and `Get` and `All` call `Start` themselves. Most answers begin with `Of`, which finds a
 * value's type, and `As`, which converts the other operand. A `false` result means the question
 * isn't a native type's to answer, while an exception means that it is and the operands are wrong.
 */
#include "Wendril.Core/Runtime/Natives/NativeTypeRegistry.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_set>

#include "Wendril.Core/Runtime/Interpreter/ArgumentBinder.h"
#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Core/Runtime/Natives/Base64Type.h"
#include "Wendril.Core/Runtime/Natives/CardType.h"
#include "Wendril.Core/Runtime/Natives/CidrType.h"
#include "Wendril.Core/Runtime/Natives/ColorType.h"
#include "Wendril.Core/Runtime/Natives/CountryType.h"
#include "Wendril.Core/Runtime/Natives/CronType.h"
#include "Wendril.Core/Runtime/Natives/CsvType.h"
#include "Wendril.Core/Runtime/Natives/CurrencyType.h"
#include "Wendril.Core/Runtime/Natives/DateFormatType.h"
#include "Wendril.Core/Runtime/Natives/DomainType.h"
#include "Wendril.Core/Runtime/Natives/DurationType.h"
#include "Wendril.Core/Runtime/Natives/EmailType.h"
#include "Wendril.Core/Runtime/Natives/FilePathType.h"
#include "Wendril.Core/Runtime/Natives/HexType.h"
#include "Wendril.Core/Runtime/Natives/IbanType.h"
#include "Wendril.Core/Runtime/Natives/IpType.h"
#include "Wendril.Core/Runtime/Natives/JsonType.h"
#include "Wendril.Core/Runtime/Natives/JwtType.h"
#include "Wendril.Core/Runtime/Natives/ListFilters.h"
#include "Wendril.Core/Runtime/Natives/LocaleType.h"
#include "Wendril.Core/Runtime/Natives/MacType.h"
#include "Wendril.Core/Runtime/Natives/MimeType.h"
#include "Wendril.Core/Runtime/Natives/MoneyExchangeRates.h"
#include "Wendril.Core/Runtime/Natives/MoneyType.h"
#include "Wendril.Core/Runtime/Natives/NativeMembers.h"
#include "Wendril.Core/Runtime/Natives/NativeOperatorTable.h"
#include "Wendril.Core/Runtime/Natives/NativeOperators.h"
#include "Wendril.Core/Runtime/Natives/NativeRuleTable.h"
#include "Wendril.Core/Runtime/Natives/PasswordType.h"
#include "Wendril.Core/Runtime/Natives/PhoneType.h"
#include "Wendril.Core/Runtime/Natives/PortType.h"
#include "Wendril.Core/Runtime/Natives/RegexType.h"
#include "Wendril.Core/Runtime/Natives/SemverType.h"
#include "Wendril.Core/Runtime/Natives/SlashPathType.h"
#include "Wendril.Core/Runtime/Natives/SlugType.h"
#include "Wendril.Core/Runtime/Natives/TimezoneType.h"
#include "Wendril.Core/Runtime/Natives/UrlType.h"
#include "Wendril.Core/Runtime/Natives/UuidType.h"
#include "Wendril.Core/Runtime/Types/NativeRules.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {

namespace {

// Owns the types. `byName` holds plain pointers into `types`, which stay valid when the vector
// grows because only the `unique_ptr`s move. The transparent `std::less<>` lets a lookup use a
// string view without building a string.
struct Registry {
  std::mutex lock;
  std::map<std::u16string, const NativeType*, std::less<>> byName;
  std::vector<std::unique_ptr<NativeType>> types;  // registration order
};

// A local static, so the registry exists before its first use whatever order the program's other
// statics are initialised in.
Registry& State() {
  static Registry registry;
  return registry;
}

// Guards making the types. It is separate from `installed` so that the hooks can be set without
// making any type.
std::once_flag started;

// Marks the number of a value of a native type that is not a native text.
constexpr std::uint8_t kForeignTag = 0x80;

// The type's operators and full description (members and examples for the editor) are made
// on first use; that no two built-in types give one operator a meaning is held by a unit test
// (`OperatorClash`), not checked at every start.
void Register(std::unique_ptr<NativeType> type) {
  Registry& r = State();
  std::lock_guard guard(r.lock);
  // The number is the position counted from 1 (the first type gets 1, the second 2), since 0
  // stands for a type not yet registered. It has to be read before the `push_back` below changes
  // the size.
  NativeTypeRegistry::Number(*type, r.types.size() + 1);
  // The raw pointer is taken before the move empties `type`. A second type of the same name would
  // take over this entry, while `types` kept both.
  r.byName[type->Name()] = type.get();
  r.types.push_back(std::move(type));
}

const INativeType* HookFind(std::u16string_view name) { return NativeTypeRegistry::Get(name); }

// Whether the metadata table will find a built-in type under the name, without describing them.
bool HookHasName(std::u16string_view name) {
  // The exact lookup goes first because it is a single map search. The walk below is only for
  // types that ignore case, so a name in the wrong case is still refused for the others.
  if (NativeTypeRegistry::Get(name)) return true;
  for (const NativeType* type : NativeTypeRegistry::All()) {
    if (type->IgnoresCase() && Syntax::TextCase::EqualsIgnoringCase(type->Name(), name)) {
      return true;
    }
  }
  return false;
}

std::vector<std::u16string> HookNames() {
  std::vector<std::u16string> names;
  for (const NativeType* t : NativeTypeRegistry::All()) names.push_back(t->Name());
  return names;
}

bool HookEquals(const Value& l, const Value& r, bool& equal) {
  return NativeTypeRegistry::TryEquals(l, r, equal);
}
bool HookCompare(const Value& l, const Value& r, std::u16string_view op, int& result) {
  return NativeTypeRegistry::TryCompare(l, r, op, result);
}
bool HookFalsy(const Value& v, bool& falsy) { return NativeTypeRegistry::TryFalsy(v, falsy); }
bool HookIsPassword(const Value& v) {
  // A password is a native text, never a plain value such as a date, a number or a text.
  if (!v.IsHeap() || v.IsText()) return false;
  // Looked up on the first call and kept, as a registered type isn't replaced later and can be
  // compared by address.
  static const NativeType* const password = NativeTypeRegistry::Get(u"password");
  const NativeType* t = NativeTypeRegistry::Of(v);
  // Testing `t` first keeps a value without a native type from matching should the lookup have
  // given null too.
  return t && t == password;
}

// Passing `true` to `Find` asks for a property, which has a `Getter`; the method hooks below pass
// `false` and use `Handler`. The getter is given the unwrapped value, so it need not know about
// refined ones.
bool HookMember(const Value& v, std::u16string_view name, Value& result) {
  const NativeType* t = NativeTypeRegistry::Of(v);
  const NativeMember* member = t ? t->MemberTable().Find(name, true) : nullptr;
  if (!member) return false;
  result = member->Getter(Values::Unwrap(v));
  return true;
}
// A native value answers its type's own methods, then the string methods its
// type lists, run on its text.
bool ListsStringMethod(const NativeType& type, std::u16string_view name) {
  const auto& methods = type.Info().StringMethods;
  return std::find(methods.begin(), methods.end(), name) != methods.end();
}

// Answers from the type's own table and its list of string methods, without a call context.
// `HookMethod` also needs a package of the calling module to supply the string method, so it can
// still return false for a name accepted here.
bool HookHasMethod(const Value& v, std::u16string_view name) {
  const NativeType* t = NativeTypeRegistry::Of(v);
  return t && (t->MemberTable().Find(name, false) || ListsStringMethod(*t, name));
}

// An empty view stands for a method without parameters and also for a name that isn't the type's
// own method, which includes the string methods it borrows. The view points into the member table,
// which the type keeps.
std::u16string_view HookMethodParameters(const Value& v, std::u16string_view name) {
  const NativeType* t = NativeTypeRegistry::Of(v);
  const NativeMember* member = t ? t->MemberTable().Find(name, false) : nullptr;
  return member ? std::u16string_view(member->Parameters) : std::u16string_view();
}

// Searches the packages of the calling module in their order, and the first that defines the
// string method wins. A context without a module finds nothing.
const MethodDefinition* StringMethod(const CallContext& context, std::u16string_view name) {
  if (!context.CallModule) return nullptr;
  for (const WendrilPackage* package : context.CallModule->Packages) {
    if (const MethodDefinition* method = package->FindMethod(u"string", name)) return method;
  }
  return nullptr;
}

// Too many arguments are refused as for every other method. Too few are left to the handler,
// which words what each left-out argument should have been, unless it would answer quietly.
void CheckMemberCount(const NativeMember& member, const CallContext& context) {
  BuiltInCallee callee;
  callee.Display = member.Display;
  // The span covers the one signature inside `member` without a copy, so `callee` must not outlive
  // the member. Here it lives only for the check.
  callee.Signatures = std::span<const Syntax::Signature>(&member.Signature, 1);
  callee.IsMethod = true;
  callee.TakesMissing = !member.RefusesMissing;
  ArgumentBinder::CheckCounts(callee, context.Positional.size(),
                              context.Named ? context.Named->size() : 0, context.Omitted);
}

// The type's own method is tried before the string methods, so a type can give a string method's
// name its own meaning. The argument count is checked here only for its own methods; a string
// method's handler gets the context as it came.
bool HookMethod(const Value& v, CallContext& context, std::u16string_view name, Value& result) {
  const NativeType* t = NativeTypeRegistry::Of(v);
  if (!t) return false;
  if (const NativeMember* member = t->MemberTable().Find(name, false)) {
    CheckMemberCount(*member, context);
    result = member->Handler(Values::Unwrap(v), context);
    return true;
  }
  const MethodDefinition* method =
      ListsStringMethod(*t, name) ? StringMethod(context, name) : nullptr;
  if (!method) return false;
  HeapObject* object = Values::Unwrap(v).Object();
  ISemanticText* semantic = object ? object->AsSemanticText() : nullptr;
  // The string method runs on a plain text value. `Text` gives a native text's canonical form
  // rather than its display form, so the result doesn't depend on how the value is shown. A value
  // that isn't semantic text uses its general string form.
  result = method->Handler(Value::Text(semantic ? semantic->Text() : Values::ToStr(v)), context);
  return true;
}

// The names of every declared list method, so that a method call on a list
// asks no item for its type unless the name is one of them.
const std::unordered_set<std::u16string_view>& ListMethodNames() {
  // Built on the first call and then only read. The set holds views of the names, so it depends on
  // the list member tables staying in place, which they do because each type caches its own.
  static const std::unordered_set<std::u16string_view> kNames = [] {
    std::unordered_set<std::u16string_view> names;
    for (const NativeType* t : NativeTypeRegistry::All()) {
      for (const auto& m : t->ListMemberTable().Methods()) names.insert(m.Name);
    }
    return names;
  }();
  return kNames;
}

// The name is checked first because finding the element type may mean looking at the items. Null
// means that the name is no list method, that the items share no native type, or that their type
// doesn't declare it.
const NativeListMethodInfo* FindListMethod(const Value& list, std::u16string_view name) {
  if (!ListMethodNames().contains(name)) return nullptr;
  const NativeType* t = ListFilters::ElementTypeOf(list);
  return t ? t->ListMemberTable().FindMethod(name) : nullptr;
}

bool HookIsListMethodName(std::u16string_view name) { return ListMethodNames().contains(name); }

bool HookHasListMethod(const Value& list, std::u16string_view name) {
  return FindListMethod(list, name) != nullptr;
}

bool HookListMethod(const Value& list_in, CallContext& context, std::u16string_view name,
                    Value& result) {
  const NativeListMethodInfo* method = FindListMethod(list_in, name);
  if (!method) return false;
  const Value& list = Values::Unwrap(list_in);
  // A handler marked `Unwrapped` expects plain items. The scan stops at the first refined one, and
  // only then is a new list built: with three items of which the second is refined, it looks at
  // two and then copies all three unwrapped. A list with no refined item goes to the handler as it
  // is, and the caller's list isn't changed in either case.
  if (method->Unwrapped) {
    bool refined = false;
    const std::size_t n = Values::ListCount(list);
    for (std::size_t i = 0; i < n && !refined; ++i) refined = Values::ListAt(list, i).IsRefined();
    if (refined) {
      std::vector<Value> items;
      for (std::size_t i = 0; i < n; ++i) items.push_back(Values::Unwrap(Values::ListAt(list, i)));
      result = method->Handler(Value::Object(ListObject::Make(std::move(items))), context);
      return true;
    }
  }
  result = method->Handler(list, context);
  return true;
}

const NativeRunTable* HookRunTable() { return &NativeOperatorTable::Get().Runs(); }

// Handed over by address, so it has to live as long as the runtime does. `TryBinary` points at the
// form that takes an operator's index, so callers of the hook must use the numbering of
// `NativeOperatorTable`.
const NativeHooks kHooks{.FindType = &HookFind,
                         .TypeNames = &HookNames,
                         .TryEquals = &HookEquals,
                         .TryCompare = &HookCompare,
                         .TryFalsy = &HookFalsy,
                         .IsPassword = &HookIsPassword,
                         .TryMember = &HookMember,
                         .MethodParameters = &HookMethodParameters,
                         .HasMethod = &HookHasMethod,
                         .TryMethod = &HookMethod,
                         .TryBinary = &NativeTypeRegistry::TryBinaryAt,
                         .RunTable = &HookRunTable,
                         .BinaryProblem = &NativeTypeRegistry::BinaryProblem,
                         .TryNegate = &NativeTypeRegistry::TryNegate,
                         .DurationOf = &DurationType::Of,
                         .DurationParts = &DurationType::TryParts,
                         .TryRange = &NativeTypeRegistry::TryRange,
                         .HasListMethod = &HookHasListMethod,
                         .TryListMethod = &HookListMethod,
                         .IsListMethodName = &HookIsListMethodName,
                         .CheckSettings = &MoneyExchangeRates::ValidateSettings};

// The order has effects beyond the numbering: it is the order of `All`, and so decides which
// type's range is found first and how operators are listed in messages. This runs inside `Start`'s
// `call_once`, so no type's constructor may call `Get` or `All`: that would enter the same
// `call_once` again and never return.
void StartOnce() {
  // In the order of the built-in table; types not yet built are left out.
  Register(std::make_unique<EmailType>());
  Register(std::make_unique<PasswordType>());
  Register(std::make_unique<HandleType>());
  Register(std::make_unique<UuidType>());
  Register(std::make_unique<RegexType>());
  Register(std::make_unique<UrlType>());
  Register(std::make_unique<DomainType>());
  Register(std::make_unique<IpType>());
  Register(std::make_unique<CidrType>());
  Register(std::make_unique<MacType>());
  Register(std::make_unique<PortType>());
  Register(std::make_unique<SlugType>());
  Register(std::make_unique<SlashPathType>());
  Register(std::make_unique<FilePathType>());
  Register(std::make_unique<SemverType>());
  Register(std::make_unique<MimeType>());
  Register(std::make_unique<HexType>());
  Register(std::make_unique<Base64Type>());
  Register(std::make_unique<JwtType>());
  Register(std::make_unique<JsonType>());
  Register(std::make_unique<CsvType>());
  Register(std::make_unique<PhoneType>());
  Register(std::make_unique<CountryType>());
  Register(std::make_unique<CurrencyType>());
  Register(std::make_unique<LocaleType>());
  Register(std::make_unique<TimezoneType>());
  Register(std::make_unique<DurationType>());
  Register(std::make_unique<DateFormatType>());
  Register(std::make_unique<CronType>());
  Register(std::make_unique<ColorType>());
  Register(std::make_unique<IbanType>());
  Register(std::make_unique<CardType>());
  Register(std::make_unique<MoneyType>());
}

std::once_flag installed;

// The metadata table's initialiser: it runs once, before the table answers its first question.
void Publish() {
  // Asking for `Info` builds each type's full description, which is why this waits for the
  // metadata table's first question instead of running at start.
  for (const NativeType* type : NativeTypeRegistry::All()) {
    Syntax::NativeTypes::Register(type->Info());
  }
}

// The left operand decides when both have a native type, so a message or an equality test on two
// different types follows the left one's rules.
const NativeType* TypeOfEither(const Value& left, const Value& right) {
  const NativeType* t = NativeTypeRegistry::Of(left);
  return t ? t : NativeTypeRegistry::Of(right);
}

}  // namespace

// Only hands over functions and tables and makes none of the types here, so it can run early and
// be called repeatedly. The types come with the first call that needs them, through `Start`.
void NativeTypeRegistry::Install() {
  std::call_once(installed, [] {
    Syntax::NativeTypes::SetInitializer(&Publish);
    Syntax::NativeTypes::SetNameCheck(&HookHasName);
    NativeHooks::Install(&kHooks);
    NativeRules::Install(&NativeRuleTable());
  });
}

std::optional<std::u16string> NativeTypeRegistry::OperatorClash(
    const std::vector<const NativeType*>& types) {
  for (size_t i = 0; i < types.size(); ++i) {
    const NativeType& type = *types[i];
    for (const auto& op : type.Operators().Infos()) {
      // Comparing only with earlier types visits each pair once, and the later type is the one
      // reported. Two operators clash when sign, left side and right side all agree, so the same
      // sign on other operands is allowed. An unset result means there is no clash.
      for (size_t j = 0; j < i; ++j) {
        const NativeType& other = *types[j];
        if (other.Name() == type.Name()) continue;
        for (const auto& theirs : other.Operators().Infos()) {
          if (theirs.Op == op.Op && theirs.Left == op.Left && theirs.Right == op.Right) {
            return u"Native type " + type.Name() + u" declares " + op.Display() + u", which " +
                   other.Name() + u" already declares: each operator has one meaning.";
          }
        }
      }
    }
  }
  return std::nullopt;
}

void NativeTypeRegistry::Start() {
  // The hooks go in before the types are made. A thread that arrives while another is registering
  // waits at the `call_once` below, so none sees a half-filled table.
  Install();
  std::call_once(started, StartOnce);
}

// Every type registers inside `Start`'s call_once, which every reader passes first: from then on
// the table only is read, so reads take no lock.
const NativeType* NativeTypeRegistry::Get(std::optional<std::u16string_view> name) {
  // A missing name is answered without starting the registry.
  if (!name) return nullptr;
  Start();
  const Registry& r = State();
  auto it = r.byName.find(*name);
  return it == r.byName.end() ? nullptr : it->second;
}

// Each call builds a new vector in registration order. The types still belong to the registry, so
// callers may keep the pointers but must not delete them.
std::vector<const NativeType*> NativeTypeRegistry::All() {
  Start();
  const Registry& r = State();
  std::vector<const NativeType*> all;
  for (const auto& t : r.types) all.push_back(t.get());
  return all;
}

// Numbers must stay below 128: a value's tag is one byte, and its high bit is `kForeignTag`. A
// type numbered 128 would have that bit set already, and its own texts couldn't be told from
// foreign values.
void NativeTypeRegistry::Number(NativeType& type, std::size_t index) {
  type.index_ = static_cast<std::uint8_t>(index);
  numbered_[index] = &type;
}

// Finds the type by the cheapest way that works: the number already on the object, then the type a
// semantic text knows, then a search by type name. Plain texts and values without a heap object
// have no native type.
const NativeType* NativeTypeRegistry::OfSlow(const Value& value) {
  const Value& v = Values::Unwrap(value);
  HeapObject* object = v.Object();
  if (!object || v.IsText()) return nullptr;
  // A native text keeps its type, and other values are found by their type's name once. The
  // high bit marks a value that is not a native text, so that a type may trust its own number
  // to mean its own values.
  if (const std::uint8_t tag = object->NativeTag()) return numbered_[tag & kNumber];
  if (const ISemanticText* semantic = object->AsSemanticText()) {
    // The cast relies on `OwnType` returning one of the `NativeType` objects, not some other
    // `INativeType`. Null falls through to the search by name.
    if (const INativeType* own = semantic->OwnType()) return static_cast<const NativeType*>(own);
  }
  IWObject* w = object->AsWObject();
  const NativeType* type = w ? Get(w->TypeName()) : nullptr;
  // Keeps the result on the object so the name is searched once. For type number 33 the tag is 33
  // + 128 = 161: the mask used above gives back 33, but `NativeText::OfType` compares the tag with
  // 33 itself, sees a difference and doesn't cast the object to a `NativeText`. A value whose type
  // name isn't registered gets no tag and is searched for again next time.
  if (type) object->SetNativeTag(static_cast<std::uint8_t>(type->Index() | kForeignTag));
  return type;
}

// The type name as operators and ranges declare their sides. The several kinds of list share one
// name, as do maps and records, so a declaration need not tell them apart.
std::u16string NativeTypeRegistry::TypeOf(const Value& value) {
  const Value& v = Values::Unwrap(value);
  switch (v.Kind()) {
    case ValueKind::Null:
      return u"null";
    case ValueKind::Number:
      return u"number";
    case ValueKind::Text:
      return u"string";
    case ValueKind::Bool:
      return u"bool";
    case ValueKind::Date:
      return u"date";
    case ValueKind::List:
    case ValueKind::TypedList:
    case ValueKind::Range:
      return u"list";
    case ValueKind::Map:
    case ValueKind::Record:
      return u"map";
    default:
      break;
  }
  if (HeapObject* object = v.Object()) {
    if (IWObject* w = object->AsWObject()) return w->TypeName();
  }
  return u"any";
}

// A value already of the type comes back unwrapped. Only texts, numbers and semantic texts without
// a registered type may be converted; a value of another registered type gives unset, so an email
// never turns into some other type just because its text would parse.
Value NativeTypeRegistry::As(const Value& value, const NativeType& type) {
  const Value& v = Values::Unwrap(value);
  if (Of(v) == &type) return v;
  bool fits = v.IsText() || v.IsNumber();
  if (!fits) {
    if (HeapObject* object = v.Object(); object && object->AsSemanticText()) {
      fits = Of(v) == nullptr;
    }
  }
  return fits ? type.Coerce(v) : Value::Unset();
}

// The same rule for a type given by name, which also covers names such as "number" or "list" that
// `TypeOf` gives to plain values. When no native type is registered under the name, only a value
// already of that kind passes.
Value NativeTypeRegistry::As(const Value& value, std::u16string_view type_name) {
  const Value& v = Values::Unwrap(value);
  if (TypeOf(v) == type_name) return v;
  const NativeType* target = Get(type_name);
  if (!target) return Value::Unset();
  bool fits = v.IsText() || v.IsNumber();
  if (!fits) {
    if (HeapObject* object = v.Object(); object && object->AsSemanticText()) {
      fits = Get(object->AsSemanticText()->TypeName()) == nullptr;
    }
  }
  return fits ? target->Coerce(v) : Value::Unset();
}

bool NativeTypeRegistry::Involves(const Value& left, const Value& right) {
  return Of(left) || Of(right);
}

bool NativeTypeRegistry::TryBinary(std::u16string_view op, const Value& left, const Value& right,
                                   Value& result) {
  const int index = NativeOperatorTable::OperatorIndex(op);
  // A negative index means that the table doesn't know the operator, and the test must come first
  // because `TryBinaryAt` uses the index unchecked.
  return index >= 0 && TryBinaryAt(index, left, right, result);
}

bool NativeTypeRegistry::TryBinaryAt(int index, const Value& left, const Value& right,
                                     Value& result) {
  const NativeType* left_type = Of(left);
  const NativeType* right_type = Of(right);
  // With no native type on either side the caller's general rules apply, and returning here keeps
  // plain operands away from the table.
  if (!left_type && !right_type) return false;
  static const NativeOperatorTable& table = NativeOperatorTable::Get();
  // The operator declared for exactly these two kinds, found by index.
  if (const NativeBinaryOperator* exact =
          table.Exact(index, NativeOperatorTable::KindOf(left, left_type),
                      NativeOperatorTable::KindOf(right, right_type))) {
    // Operators run on plain values. Unwrapping is done only when a side is refined, so the common
    // case passes its operands straight through.
    result = left.IsRefined() || right.IsRefined()
                 ? exact->Run(Values::Unwrap(left), Values::Unwrap(right))
                 : exact->Run(left, right);
    return true;
  }
  // Otherwise the first whose sides the operands convert to, in declaration order.
  for (const NativeBinaryOperator* b : table.All(index)) {
    // The left side is converted first, and the right only if that worked, so a declaration that
    // can't fit costs one conversion. The first declaration that fits wins even if a later one
    // would too, so their order matters.
    Value l = As(left, b->Left);
    if (l.IsUnset()) continue;
    Value r = As(right, b->Right);
    if (r.IsUnset()) continue;
    result = b->Run(l, r);
    return true;
  }
  return false;
}

std::optional<std::u16string> NativeTypeRegistry::BinaryProblem(std::u16string_view op,
                                                                const Value& left,
                                                                const Value& right) {
  // Unset means there is nothing to add here. `in`, and `+` with a text on either side, are left
  // to the caller even when the other operand is native.
  if (op == u"in") return std::nullopt;
  if (op == u"+" && (Values::Unwrap(left).IsText() || Values::Unwrap(right).IsText())) {
    return std::nullopt;
  }
  const NativeType* type = TypeOfEither(left, right);
  if (!type) return std::nullopt;
  std::u16string name = type->Name(), displays;
  for (const NativeType* t : All()) {
    for (const auto& info : t->Operators().Infos()) {
      // Collects the declarations of this operator, from all the types, that have the operand's
      // type on either side. Entries without a left side don't describe a binary operator and are
      // passed over.
      if (info.Op != op || !info.Left) continue;
      if (*info.Left != name && info.Right != name) continue;
      if (!displays.empty()) displays += u", ";
      displays += info.Display();
    }
  }
  std::u16string message = u"'" + std::u16string(op) + u"' doesn't work on " +
                           Values::Describe(left) + u" and " + Values::Describe(right) + u".";
  // The message ends with the forms that do work, separated by commas, or says that the type has
  // no such operator when none was collected.
  if (!displays.empty()) {
    message += u" With " + name + u" it takes " + displays + u".";
  } else {
    message += u" " + Plural(*type) + u" have no '" + std::u16string(op) + u"'.";
  }
  return message;
}

bool NativeTypeRegistry::TryNegate(const Value& value, Value& result) {
  const NativeType* t = Of(value);
  if (!t || !t->Operators().Negation()) return false;
  result = t->Operators().Negation()(Values::Unwrap(value));
  return true;
}

// Gives the order of the two values as a number and leaves applying the operator to the caller;
// `op` is used only in the error texts.
bool NativeTypeRegistry::TryCompare(const Value& left, const Value& right, std::u16string_view op,
                                    int& result) {
  const NativeType* left_type = Of(left);
  const NativeType* right_type = Of(right);
  const NativeType* t = left_type ? left_type : right_type;
  if (!t) return false;
  static const std::u16string kValueOrder = u"value";
  const Ordering& ordering = t->GetOrdering();
  // Two plain values of a type with an order of its own, the common case, compare at once.
  if (left_type == right_type && ordering.Compare && !left.IsRefined() && !right.IsRefined() &&
      ordering.Kind == kValueOrder) {
    result = ordering.Compare(left, right);
    return true;
  }
  // Two values of the type compare as they are; anything else is converted first.
  Value l_held, r_held;
  // The converted values are kept in `l_held` and `r_held` because `l` and `r` are references. An
  // operand already of the type is referred to where it is, without a copy.
  const Value& l = left_type == t ? Values::Unwrap(left) : (l_held = As(left, *t));
  const Value& r = right_type == t ? Values::Unwrap(right) : (r_held = As(right, *t));
  if (l.IsUnset() || r.IsUnset()) {
    throw WendrilException(u"Can't compare " + Values::Describe(left) + u" with " +
                               Values::Describe(right) + u" using '" + Symbol(op) +
                               u"': both sides need to be " + t->WithArticle() + u".",
                           u"Type");
  }
  if (ordering.Kind == u"value" && ordering.Compare) {
    result = ordering.Compare(l, r);
    return true;
  }
  if (ordering.Kind == u"text") {
    // Compares code unit by code unit, so "10" comes before "9" because '1' is less than '9'.
    // `compare` may return any negative or positive number, which the next line brings to -1, 0 or
    // 1.
    int c = Values::ToStr(l).compare(Values::ToStr(r));
    result = c < 0 ? -1 : c > 0 ? 1 : 0;
    return true;
  }
  throw WendrilException(Plural(*t) + u" have no order, so '" + Symbol(op) +
                             u"' can't compare them. Compare a field, or the text with "
                             u"->to_string().",
                         u"Type");
}

bool NativeTypeRegistry::TryEquals(const Value& left, const Value& right, bool& equal) {
  const NativeType* t = TypeOfEither(left, right);
  if (!t) return false;
  const Equality& equality = t->GetEquality();
  // Tested before any conversion, so `==` on such a type throws whatever the other operand is.
  if (equality.Kind == u"never") {
    throw WendrilException(Plural(*t) + u" can't be compared with ==.", u"Type");
  }
  // An empty `Compare` means the type follows the general text rule, which the caller applies
  // after this `false`.
  if (!equality.Compare) return false;
  Value l = As(left, *t), r = As(right, *t);
  // Unlike in `TryCompare`, an operand that can't be converted isn't an error: the values are
  // simply unequal. The unset tests come first so that the type's own test never gets an unset
  // value.
  equal = !l.IsUnset() && !r.IsUnset() && equality.Compare(l, r);
  return true;
}

// The return value says whether the type has a test of its own, and `falsy` holds the answer; it
// is left untouched when the return is `false`.
bool NativeTypeRegistry::TryFalsy(const Value& value, bool& falsy) {
  const NativeType* t = Of(value);
  if (!t || !t->Operators().FalsyTest()) return false;
  falsy = t->Operators().FalsyTest()(Values::Unwrap(value));
  return true;
}

bool NativeTypeRegistry::TryRange(const Value& from, const Value& to, const Value* step,
                                  bool inclusive, Value& result) {
  // A text at the start could stand for many types, so the end decides then, and the text is
  // converted to match it further down.
  std::u16string values = TypeOf(Values::Unwrap(from).IsText() ? to : from);
  const NativeRange* range = nullptr;
  for (const NativeType* t : All()) {
    for (const auto& r : t->Operators().Ranges()) {
      // The first declaration in registration order wins, as `range` is set only while it is null.
      // The pointer stays good because the operators are cached in their type.
      if (!range && r.Values == values) range = &r;
    }
  }
  if (!range) {
    const NativeType* t = Of(from);
    // A start without a native type leaves the range to the caller. A native one gets an error, as
    // no declaration covers it.
    if (!t) return false;
    throw WendrilException(Plural(*t) + u" don't make ranges, so " + Values::Describe(from) +
                               u".." + Values::Describe(to) + u" doesn't work.",
                           u"Type");
  }
  Value f = As(from, range->Values), e = As(to, range->Values);
  if (f.IsUnset() || e.IsUnset()) {
    throw WendrilException(u"A range of " + values + u" values needs " + values +
                               u" values at both ends, but got " + Values::Describe(from) +
                               u" and " + Values::Describe(to) + u".",
                           u"Type");
  }
  Value s;
  if (step) {
    s = As(*step, range->Step);
    if (s.IsUnset()) {
      const NativeType* st = Get(range->Step);
      throw WendrilException(u"A range of " + values + u" values steps by " +
                                 (st ? st->WithArticle() : u"a " + range->Step) + u", but got " +
                                 Values::Describe(*step) + u".",
                             u"Type");
    }
  }
  std::vector<Value> items;
  range->Run(f, e, step ? &s : nullptr, inclusive, [&](const Value& item) {
    items.push_back(item);
    // The check follows the push, so a range of exactly `kRangeLimit` values passes and the next
    // value throws. All the values are held in memory at once, and the throw is what ends a walk
    // that would go on too long.
    if (items.size() > kRangeLimit) {
      throw WendrilException(u"The range is too large (more than 10 million values).", u"Limit");
    }
    return true;
  });
  result = Value::Object(MakeRef<ListObject>(std::move(items)));
  return true;
}

bool NativeTypeRegistry::TryItems(const Value& value, std::vector<Value>& items) {
  const NativeType* t = Of(value);
  if (!t) return false;
  const Iteration& iteration = t->GetIteration();
  // A native value without a walk is an error, not a `false`, so the loop reports the type by
  // name.
  if (!iteration.Walk) {
    throw WendrilException(u"<for> can't loop over " + Values::Describe(value) + u": " + t->Name() +
                               u" values can't be walked.",
                           u"Type");
  }
  items = iteration.Walk(Values::Unwrap(value));
  return true;
}

std::u16string NativeTypeRegistry::Plural(const NativeType& type) {
  std::u16string name = type.Name();
  // Raises only a first letter from a to z, so "email" gives "Email values", and any other start,
  // or an empty name, is left as it is.
  if (!name.empty() && name[0] >= u'a' && name[0] <= u'z') name[0] = name[0] - u'a' + u'A';
  return name + u" values";
}

// Turns the word forms of the ordering operators into the signs shown in messages; any other
// operator is returned unchanged.
std::u16string NativeTypeRegistry::Symbol(std::u16string_view op) {
  if (op == u"lt") return u"<";
  if (op == u"le") return u"<=";
  if (op == u"gt") return u">";
  if (op == u"ge") return u">=";
  return std::u16string(op);
}

}  // namespace Wendril::Core
