// Questions asked of any built-in type name (basic or native): is it one,
// which names a declaration may use, does a native type take text methods,
// and which receivers a method call is looked up under (MethodReceivers).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Wendril::Syntax {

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

struct WType {
  static bool IsBuiltInName(std::optional<std::u16string_view> name);
  static std::vector<std::u16string> Declarable();
  static bool IsNativeText(std::u16string_view name);
  static bool AcceptsMethod(std::u16string_view method_receiver, std::u16string_view method,
                            std::optional<std::u16string_view> receiver_type,
                            const ReceiverFacts* facts);
};

}  // namespace Wendril::Syntax
