// Questions asked of any built-in type name (basic or native): is it one,
// which names a declaration may use, does a native type take text methods,
// and which receivers a method call is looked up under (MethodReceivers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Wendril::Syntax {

struct NativeTypeInfo;

// What is known of a method call's receiver besides its type name.
struct ReceiverFacts {
  std::optional<std::u16string> DeclaredType;
  std::optional<std::u16string> ItemType;
  bool ReadsAsNumber = false;
  bool IsError = false;
};

struct MethodReceivers {
  // Receiver names to try, nearest first, each once.
  static std::vector<std::u16string> CandidatesFor(std::optional<std::u16string_view> type,
                                                   std::optional<std::u16string_view> method,
                                                   const ReceiverFacts* facts);
};

// The candidates of one receiver for every method name at once, for ranking a
// whole catalogue: the list differs between names only in a native type's
// "string" entry, kept for the names the type takes as text.
class ReceiverRanking {
 public:
  ReceiverRanking(std::optional<std::u16string_view> type, const ReceiverFacts* facts);
  // The index of method_receiver in CandidatesFor(type, method, facts), or INT32_MAX.
  int32_t Rank(std::u16string_view method_receiver, std::u16string_view method) const;

 private:
  friend struct MethodReceivers;
  std::vector<std::u16string> names_;
  // Where a native type's "string" entry stands when only its text methods
  // bring it (npos when none does); it is one before "any", the last entry.
  std::size_t text_slot_ = std::u16string::npos;
  std::shared_ptr<const NativeTypeInfo> native_;
};

struct WType {
  static bool IsBuiltInName(std::optional<std::u16string_view> name);
  static std::vector<std::u16string> Declarable();
  static bool IsNativeText(std::u16string_view name);
  static bool AcceptsMethod(std::u16string_view method_receiver, std::u16string_view method,
                            std::optional<std::u16string_view> receiver_type,
                            const ReceiverFacts* facts);
};

}  // namespace Wendril::Syntax
