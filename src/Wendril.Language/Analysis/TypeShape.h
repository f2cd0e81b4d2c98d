// The checker's picture of a value: its type word, its name, fields, methods,
// item shape and the shape it refines. Inference and the declaration checks
// build shapes in the analysis' arena; messages, hovers and signatures print
// them. Two shared `any` shapes (Unknown, DeclaredAny) are frozen.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Interpreter/MethodSignature.h"
#include "Wendril.Language/Analysis/ColdPart.h"
#include "Wendril.Language/Analysis/NameTable.h"
#include "Wendril.Syntax/Metadata/WType.h"
#include "Wendril.Syntax/Text/TextSpan.h"

namespace Wendril::Core {
class TypeRules;
}

namespace Wendril::Language {

class AnalysisArena;
class Symbol;
class TypeShape;

// One field of a shape.
struct FieldInfo {
  std::u16string Name;
  TypeShape* Shape = nullptr;
  std::optional<std::u16string> Description;
  std::optional<std::u16string> WrittenType;
  bool Optional = false;
  // Set for fields that come from a map literal in the document.
  std::optional<Syntax::TextSpan> Span;
  // The Field symbol of a written field.
  Language::Symbol* Symbol = nullptr;
  std::optional<std::u16string> PrivateTo;
  bool Required = false;
  bool Nullable = false;
  bool Internal = false;
  bool Automatic = false;
  // The value surely has this field: a key written in its map literal (in
  // every literal it may come from).
  bool Certain = false;

  FieldInfo() = default;
  FieldInfo(std::u16string name, TypeShape* shape) : Name(std::move(name)), Shape(shape) {}

  // The written type, else the one inferred from the shape; "?" added for an
  // optional field.
  std::optional<std::u16string> ValueType() const;
  static std::optional<std::u16string> InferredType(const TypeShape* shape);
};

// What few shapes have (a written display, the declaring keyword, the table,
// enum words, pattern rules, required signatures, the shape read from): kept
// apart and made on the first write, so the many shapes inference makes stay small.
struct ShapeDetails {
  std::optional<std::u16string> DisplayText;
  std::optional<std::u16string> Keyword;
  TypeShape* ReadFrom = nullptr;
  std::optional<std::u16string> Table;
  std::optional<std::vector<std::u16string>> EnumValues;
  // On the declaration shape of a refinement type whose words a pattern
  // reads: the rules holding that pattern (its groups are what the value
  // captures), and the static rules of the type's refinement chain, its
  // built-in end first.
  std::shared_ptr<const Core::TypeRules> PatternGroups;
  std::shared_ptr<const std::vector<std::shared_ptr<const Core::TypeRules>>> StaticRules;
  // What a declared type requires of the types built on it, by name.
  NameTable<Core::MethodSignature> MethodSignatures;
};

class TypeShape {
 public:
  explicit TypeShape(std::u16string type, bool frozen = false);
  // The type word copied straight into place, from a view of a text or a literal.
  explicit TypeShape(std::u16string_view type);
  explicit TypeShape(const char16_t* type) : TypeShape(std::u16string_view(type)) {}
  TypeShape(const TypeShape&) = delete;

  // The two frozen `any` shapes, shared by every analysis and thread (in line: inference
  // and the checks ask for them at nearly every node).
  static TypeShape* Unknown() { return Frozen().Any; }
  static TypeShape* DeclaredAny() { return Frozen().DeclaredAny; }
  // Frozen shapes of plain values, shared the same way: what inference answers for a literal,
  // a comparison or a sum, which nothing changes afterwards (a shape to fill in is made fresh).
  enum class Plain { Number, Bool, Null, String, PlainText };
  static TypeShape* Shared(Plain plain) { return Frozen().Plains[static_cast<int>(plain)]; }

  const std::u16string& Type() const { return type_; }
  std::optional<std::u16string> Name;
  Symbol* Declaration = nullptr;
  TypeShape* Instance = nullptr;
  TypeShape* Base = nullptr;
  NameTable<Symbol*> Methods;
  NameTable<Symbol*> Scopes;
  NameTable<FieldInfo> Fields;
  int32_t ElementLength = 0;
  int32_t Arity = -1;
  bool Declared = false;
  bool PlainText = false;
  bool Closed = false;

  // The rarely set members, read as if they were fields (empty when never set).
  const std::optional<std::u16string>& DisplayText() const { return Details().DisplayText; }
  const std::optional<std::u16string>& Keyword() const { return Details().Keyword; }
  TypeShape* ReadFrom() const { return Details().ReadFrom; }
  const std::optional<std::u16string>& Table() const { return Details().Table; }
  const std::optional<std::vector<std::u16string>>& EnumValues() const {
    return Details().EnumValues;
  }
  const std::shared_ptr<const Core::TypeRules>& PatternGroups() const {
    return Details().PatternGroups;
  }
  const std::shared_ptr<const std::vector<std::shared_ptr<const Core::TypeRules>>>& StaticRules()
      const {
    return Details().StaticRules;
  }
  const NameTable<Core::MethodSignature>& MethodSignatures() const {
    return Details().MethodSignatures;
  }
  // The rarely set members for writing: made on the first call.
  ShapeDetails& Edit();

  // A copy made in another arena: every pointer still names this shape's
  // neighbours, for the caller to point at copies of its own.
  TypeShape* CopyInto(AnalysisArena& arena) const;

  TypeShape* Element() const { return element_; }
  // Refused on a frozen shape.
  void SetElement(TypeShape* element);
  bool IsFrozen() const { return Fields.IsReadOnly(); }

  Syntax::ReceiverFacts Facts() const;
  // Makes this shape read as `other` (none: `any`), remembering `source`.
  void ReadAs(const TypeShape* other, TypeShape* source);

  bool IsVague() const {
    using namespace std::string_view_literals;
    return type_ == u"any"sv || type_ == u"null"sv;
  }

  std::u16string Display(int depth = 0) const;
  // Whether both display alike, without writing the texts where a display is the bare type.
  static bool SameDisplay(const TypeShape& a, const TypeShape& b);
  std::u16string ToString() const { return Display(0); }
  std::u16string Pretty(std::u16string_view indent, int depth) const;
  std::u16string Brief(int width) const;

  static std::u16string KeyText(std::u16string_view name);
  static std::u16string ListOf(std::u16string_view item);
  // `ListOf` applied `lists` times.
  static std::u16string WrapLists(std::u16string text, int lists);

  // How deep Display, Pretty and Brief follow nested shapes: a type whose
  // item is itself stops here and prints its type word.
  static constexpr int kMaxDepth = 16;

 private:
  static const ShapeDetails kNoDetails;
  // Made on the first question, never freed.
  struct FrozenShapes {
    TypeShape* Any;
    TypeShape* DeclaredAny;
    TypeShape* Plains[5];
  };
  static const FrozenShapes& Frozen() {
    static const FrozenShapes shapes = MakeFrozen();
    return shapes;
  }
  static FrozenShapes MakeFrozen();
  const ShapeDetails& Details() const {
    const ShapeDetails* part = details_.Get();
    return part ? *part : kNoDetails;
  }
  TypeShape& operator=(const TypeShape&) = default;

  std::u16string type_;
  TypeShape* element_ = nullptr;
  // A copy (CopyInto) copies the details.
  ColdPart<ShapeDetails> details_;
};

// The message of a change to a frozen shape.
inline constexpr char kFrozenShape[] = "TypeShape.Unknown is shared and can't be changed.";

}  // namespace Wendril::Language
