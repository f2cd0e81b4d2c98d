// The shape an expression's value will have, for the checker and the editor:
// expressions and operators, command and method results, written types and
// generic functions. Reads the symbols and scopes the analyzer declared and
// the catalogue; never reports and never fails: what it cannot tell is
// TypeShape::Unknown(). New shapes go into the analysis' arena.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Wendril.Language/Analysis/InferenceMemo.h"
#include "Wendril.Language/Analysis/Scope.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Metadata/NativeTypes.h"

namespace Wendril::Syntax {
class CallableInfo;
class MarkupElement;
}  // namespace Wendril::Syntax

namespace Wendril::Language {

namespace Catalog {
class LanguageCatalog;
}
class DocumentAnalysis;
class ExpressionRegion;
class MaskDeclaration;
class Symbol;
class TypeShape;
struct FunctionParameter;

class TypeInference {
 public:
  TypeInference(const Catalog::LanguageCatalog& catalog, DocumentAnalysis& analysis);

  TypeShape* Infer(Syntax::ExprPtr node, const ExpressionRegion& region);
  // While a table is set, every node's shape is kept in it: the checks of one
  // region ask for the same subtrees again and again (each link of an N-term
  // chain asks for all the links below it). The owner empties it whenever a
  // declaration could change an answer.
  // Its entries come from the owner's memory resource (a region's are freed at once).
  using Memo = InferenceMemo;
  Memo* SetMemo(Memo* memo) {
    Memo* before = memo_;
    memo_ = memo;
    return before;
  }
  TypeShape* BlockResult(Syntax::ExprPtr block, const ExpressionRegion& region);
  bool IsBareWord(Syntax::ExprPtr node, const ExpressionRegion& region);

  // Fresh shapes in the given analysis' arena.
  static TypeShape* ShapeOfTypeName(DocumentAnalysis& analysis, std::u16string_view name);
  TypeShape* ShapeOfTypeName(std::u16string_view name) { return ShapeOfTypeName(analysis_, name); }
  // The shape's type as the native operators read it: a view of the shape's
  // own type (or "number"), valid while the shape is.
  static std::optional<std::u16string_view> OperandType(const TypeShape* shape);
  static bool IsNativeOperator(std::u16string_view op);
  static std::optional<Syntax::NativeOperatorInfo> NativeBinary(std::u16string_view op,
                                                                const TypeShape* left,
                                                                const TypeShape* right);
  static std::optional<Syntax::NativeOperatorInfo> NativeNegation(const TypeShape* shape);
  std::optional<Syntax::NativeOperatorInfo> NativeRange(const Syntax::RangeNode& range,
                                                        const ExpressionRegion& region);
  TypeShape* NativeItems(const TypeShape* shape);

  // Command and method results.
  TypeShape* InferCommand(const Syntax::CommandCallNode& call, const ExpressionRegion& region,
                          bool bare);
  TypeShape* MappedShape(const Syntax::CallableInfo* callable,
                         const Syntax::NodeList<Syntax::ArgumentNode>& arguments, int32_t shift,
                         const TypeShape* declared_result, const ExpressionRegion& region);
  TypeShape* InferMethod(std::u16string_view name, TypeShape* receiver,
                         const Syntax::NodeList<Syntax::ArgumentNode>& arguments,
                         const ExpressionRegion& region);
  std::u16string ReceiverType(std::u16string_view name, const TypeShape* shape) const;
  static std::optional<std::u16string> TypedListReceiver(const TypeShape* shape);
  TypeShape* MethodResult(const Syntax::CallableInfo& callable, TypeShape* receiver);
  static TypeShape* PluckedShape(DocumentAnalysis& analysis, const TypeShape* item,
                                 Syntax::ExprPtr argument);
  static int32_t PickSize(const Syntax::NodeList<Syntax::ArgumentNode>& arguments);
  // The matches the grid method `shapes` finds, each a kind and its points.
  TypeShape* ShapesResult(TypeShape* receiver,
                          const Syntax::NodeList<Syntax::ArgumentNode>& arguments,
                          const ExpressionRegion& region);
  // The shape a type's value rule works out: `value` (or the rule's one parameter) is the
  // value shape the type is made from, `this` and the item the type's own shape.
  TypeShape* ComputedResult(Syntax::ExprPtr node, TypeShape* value, TypeShape* item,
                            const ExpressionRegion& region,
                            std::optional<std::u16string_view> parameter = std::nullopt);
  // The mask declarations a mask argument names (one name or a list of them).
  std::vector<std::unique_ptr<MaskDeclaration>> MasksNamed(Syntax::ExprPtr mask,
                                                           const ExpressionRegion& region);

  // Written types and the symbols that name types and functions.
  TypeShape* TypeNamed(std::optional<std::u16string_view> text, int32_t offset);
  static std::optional<std::vector<std::u16string>> EnumWordsOf(
      const Syntax::MarkupElement* element);
  static TypeShape* EnumMember(DocumentAnalysis& analysis, Symbol* enum_symbol, bool declared);
  static std::u16string WithoutTypeArguments(std::u16string_view text);
  static std::u16string ItemBase(std::optional<std::u16string_view> text);
  static bool IsTypeSymbol(const Symbol* symbol);
  Symbol* TypeSymbolNamed(const Syntax::IdentifierNode& identifier, const ExpressionRegion& region);
  TypeShape* JobTypeNamed(const Syntax::IdentifierNode& identifier, const ExpressionRegion& region);
  TypeShape* ErrorTypeNamed(const Syntax::IdentifierNode& identifier,
                            const ExpressionRegion& region);
  Symbol* FunctionNamed(std::u16string_view name, int32_t offset);
  static Symbol* ScopeOf(const TypeShape* shape, std::u16string_view name);
  static std::vector<std::u16string> TypeParametersOf(const Syntax::MarkupElement* element);
  bool IsTypeParameter(std::u16string_view name, int32_t offset);
  TypeShape* GenericReturn(const Symbol& function, const Syntax::CommandCallNode& call,
                           const ExpressionRegion& region);
  using Binding = std::pair<TypeShape*, Syntax::ArgumentPtr>;
  std::unordered_map<std::u16string, Binding> BindTypeParameters(
      const Symbol& function, const Syntax::CommandCallNode& call, const ExpressionRegion& region);
  static std::vector<std::pair<const FunctionParameter*, Syntax::ArgumentPtr>> ArgumentsOf(
      const Symbol& function, const Syntax::CommandCallNode& call);

  // How deep Infer follows nested expressions before it answers Unknown, and
  // the stack it leaves unused (a sanitizer's frames are several times a
  // release build's): a chain of thousands of terms never exhausts a thread.
  static constexpr int kMaxDepth = 4000;
  static constexpr std::size_t kStackReserve = 512 * 1024;

 private:
  TypeShape* New(std::u16string type);
  TypeShape* InferNode(Syntax::ExprPtr node, const ExpressionRegion& region);
  TypeShape* InferBinary(const Syntax::BinaryNode& node, const ExpressionRegion& region);
  TypeShape* InferMember(const Syntax::MemberNode& node, const ExpressionRegion& region);
  TypeShape* InferCall(const Syntax::CallNode& node, const ExpressionRegion& region);
  TypeShape* InferList(const Syntax::ListNode& node, const ExpressionRegion& region);
  TypeShape* InferMethodCall(const Syntax::MethodCallNode& node, const ExpressionRegion& region);
  Symbol* LookupAt(std::u16string_view name, int32_t source_offset, bool with_type_methods);
  Symbol* RecordedPattern(Syntax::ExprPtr node, const ExpressionRegion& region);

  const Catalog::LanguageCatalog& catalog_;
  DocumentAnalysis& analysis_;
  int depth_ = 0;
  Memo* memo_ = nullptr;
  // A block's names are looked up one after another in the same innermost scope.
  Analysis::Scope::InnermostMemo innermost_;
};

}  // namespace Wendril::Language
