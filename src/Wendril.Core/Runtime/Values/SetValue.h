// A set value: each item once, in the order first added. Immutable: every
// change gives a new set that shares all but a logarithmic number of nodes
// with the old one, so sets pass freely between variables, records and
// threads. Membership is a hash lookup under strict equality.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Values/IWObject.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class SetValue final : public HeapObject, public IWObject {
 public:
  struct IndexNode;
  struct OrderNode;

  // The shared empty untyped set, from which every set is built.
  static Ref<SetValue> Empty();
  // A new untyped set of the items in order.
  static Ref<SetValue> Of(const std::vector<Value>& items);

  // "string" for set(of: string); none for an untyped set.
  const std::optional<std::u16string>& ItemType() const noexcept { return item_type_; }
  std::size_t Count() const noexcept { return count_; }

  Ref<SetValue> WithType(std::optional<std::u16string> item_type) const;
  bool Contains(const Value& item) const;
  // The same set when an equal item is present, else a new set with it last.
  Ref<SetValue> Add(const Value& item) const;
  Ref<SetValue> AddAll(const std::vector<Value>& items) const;
  // The same set when no equal item is present.
  Ref<SetValue> Remove(const Value& item) const;
  Ref<SetValue> RemoveAll(const std::vector<Value>& items) const;
  // Keeps the items for which `keep` is true, walking them in order.
  Ref<SetValue> Keep(const std::function<bool(const Value&)>& keep) const;
  // The items in the order they were added.
  std::vector<Value> Items() const;
  void ForEach(const std::function<void(const Value&)>& visit) const;
  // Same number of items, each in the other (order does not matter).
  bool SameItems(const SetValue& other) const;
  // The item count XOR each item's hash: equal sets hash alike.
  std::size_t Hash() const;

  // Hash and equality of items for hash containers: strict equality.
  struct ItemComparer {
    std::size_t operator()(const Value& item) const { return ItemHash(item); }
    bool operator()(const Value& a, const Value& b) const;
  };
  // The hash of an item, consistent with strict equality.
  static std::uint64_t ItemHash(const Value& item, int depth = 0);
  // The message for "+" or "-" with a single item where a set or list is needed.
  static std::u16string OperatorNeedsItems(std::u16string_view op);
  // A set or list (after unwrapping) as it is; anything else null.
  static Value ItemsOf(const Value& value);

  // IWObject: the fields and methods of sets belong to the core package.
  std::u16string TypeName() const override { return u"set"; }
  bool TryGetMember(std::u16string_view, Value&) override { return false; }
  bool TryCallMethod(CallContext&, std::u16string_view, Value&) override { return false; }
  std::u16string ToText() const override;

  IWObject* AsWObject() noexcept override { return this; }
  std::u16string OwnText() const override { return ToText(); }
  bool OwnEquals(const HeapObject& other) const override;
  std::size_t OwnHash() const override { return Hash(); }
  std::u16string_view ClassName() const override { return u"set"; }
  void ListUnshared(std::vector<HeapObject*>& out) const override;

  SetValue() noexcept : HeapObject(ValueKind::Set) {}

 private:
  SetValue(std::shared_ptr<const IndexNode> index, std::shared_ptr<const OrderNode> order,
           int order_shift, std::int64_t next, std::size_t count,
           std::optional<std::u16string> item_type) noexcept;
  struct Draft;
  Ref<SetValue> Self() const { return Ref<SetValue>(const_cast<SetValue*>(this)); }

  // Membership: item (or the unset marker for null) to sequence number.
  std::shared_ptr<const IndexNode> index_;
  // Order: sequence number to item, a 32-way trie; removed items leave holes.
  std::shared_ptr<const OrderNode> order_;
  int order_shift_ = 0;
  std::int64_t next_ = 0;
  std::size_t count_ = 0;
  std::optional<std::u16string> item_type_;
};

}  // namespace Wendril::Core
