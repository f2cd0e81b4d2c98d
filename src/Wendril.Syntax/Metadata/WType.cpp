/*
 * Works out the receiver names a method call is looked up under, and answers questions about
 * built-in type names. ReceiverRanking builds the ordered list of names; CandidatesFor hands it
 * out for one method, and AcceptsMethod searches that result. Rank gives the same positions for
 * many methods from one list, so its index arithmetic must agree with the erase in CandidatesFor.
 */
#include "Wendril.Syntax/Metadata/WType.h"

#include "Wendril.Syntax/Metadata/NativeTypes.h"
#include "Wendril.Syntax/Text/BasicTypes.h"
#include "Wendril.Syntax/Text/TypeText.h"

namespace Wendril::Syntax {

ReceiverRanking::ReceiverRanking(std::optional<std::u16string_view> type_in,
                                 const ReceiverFacts* facts) {
  static const ReceiverFacts kNone;
  const ReceiverFacts& f = facts ? *facts : kNone;
  std::optional<std::u16string> type;
  if (type_in) type = std::u16string(*type_in);
  std::optional<std::u16string> item = f.ItemType;
  if (type) {
    // A type that has an item type is ranked as "list". An ItemType in the facts wins over the
    // item read from the type's text.
    if (std::optional<std::u16string> of = TypeText::ItemOf(*type)) {
      type = u"list";
      if (!item) item = of;
    }
  }
  std::vector<std::u16string>& out = names_;
  auto add = [&out](std::u16string name) {
    for (const std::u16string& have : out)
      if (have == name) return false;
    out.push_back(std::move(name));
    return true;
  };
  if (f.IsError) add(u"error");
  if (f.DeclaredType) add(*f.DeclaredType);
  if (type && *type == u"list" && item && NativeTypes::Get(*item)) add(*item + u"[]");
  if (type) add(*type);
  if (f.DeclaredType || (type && *type == u"record")) add(u"map");
  if (type && *type == u"string" && f.ReadsAsNumber) add(u"number");
  if (type) {
    NativeTypePtr native = NativeTypes::Get(*type);
    // add returns false when "string" is already listed, for instance as the declared type. That
    // entry then holds for every method, so text_slot_ stays npos and native_ stays null.
    if (native && !native->StringMethods.empty() && add(u"string")) {
      text_slot_ = names_.size() - 1;
      native_ = std::move(native);
    }
  }
  add(u"any");
}

int32_t ReceiverRanking::Rank(std::u16string_view method_receiver,
                              std::u16string_view method) const {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] != method_receiver) continue;
    // When text_slot_ is npos the first test holds for every index, so a null native_ is never
    // dereferenced.
    if (i < text_slot_ || native_->HasStringMethod(method)) return static_cast<int32_t>(i);
    // Without the "string" entry the later ones move up by one.
    return i == text_slot_ ? INT32_MAX : static_cast<int32_t>(i - 1);
  }
  return INT32_MAX;
}

std::vector<std::u16string> MethodReceivers::CandidatesFor(
    std::optional<std::u16string_view> type, std::optional<std::u16string_view> method,
    const ReceiverFacts* facts) {
  ReceiverRanking ranking(type, facts);
  // With [T, string, any] and a method T doesn't take as text, this leaves [T, any], and "any"
  // gets index 1 as in Rank. Without a method the "string" entry stays.
  if (method && ranking.native_ && !ranking.native_->HasStringMethod(*method)) {
    ranking.names_.erase(ranking.names_.begin() + static_cast<std::ptrdiff_t>(ranking.text_slot_));
  }
  return std::move(ranking.names_);
}

bool WType::IsBuiltInName(std::optional<std::u16string_view> name) {
  if (!name) return false;
  const BasicTypeInfo* basic = BasicTypes::Get(name);
  if (basic && basic->TypeName) return true;
  return NativeTypes::Has(*name);
}

std::vector<std::u16string> WType::Declarable() {
  std::vector<std::u16string> names = BasicTypes::DeclarableNames();
  for (std::u16string& name : NativeTypes::Names()) names.push_back(std::move(name));
  return names;
}

bool WType::IsNativeText(std::u16string_view name) {
  NativeTypePtr native = NativeTypes::Get(name);
  return native && !native->StringMethods.empty();
}

bool WType::AcceptsMethod(std::u16string_view method_receiver, std::u16string_view method,
                          std::optional<std::u16string_view> receiver_type,
                          const ReceiverFacts* facts) {
  // An unknown receiver type accepts every method. For a known one, a method_receiver of "any"
  // still matches, because the constructor puts "any" in every list.
  if (!receiver_type || *receiver_type == u"any") return true;
  for (const std::u16string& candidate :
       MethodReceivers::CandidatesFor(receiver_type, method, facts))
    if (candidate == method_receiver) return true;
  return false;
}

}  // namespace Wendril::Syntax
