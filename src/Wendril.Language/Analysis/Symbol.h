// A declared name as the checker records it (`Symbol`), one of its uses or
// declarations (`SymbolReference`) and a script function's parameter
// (`FunctionParameter`). Made by the analysis runs in their arena; read by the
// editor features, the check command and the docs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Wendril.Language/Analysis/ArenaText.h"
#include "Wendril.Language/Analysis/ColdPart.h"
#include "Wendril.Language/Analysis/NameTable.h"
#include "Wendril.Language/Analysis/TypeShape.h"
#include "Wendril.Syntax/Metadata/Signature.h"
#include "Wendril.Syntax/Text/TextSpan.h"

namespace Wendril::Syntax {
class MarkupElement;
}

namespace Wendril::Language {

class AnalysisArena;

enum class SymbolKind : uint8_t {
  Variable = 0,
  Constant = 1,
  LoopVariable = 2,
  Parameter = 3,
  Function = 4,
  Import = 5,
  BuiltIn = 6,
  FrontMatter = 7,
  Field = 8
};

std::u16string_view SymbolKindName(SymbolKind kind);

struct FunctionParameter {
  std::u16string Name;
  std::optional<std::u16string> Type;
  std::optional<std::u16string> Default;
  class Symbol* TypeSymbol = nullptr;
  int32_t Group = -1;
  bool GroupOptional = false;
  Syntax::TextSpan Span{};

  // name: type = default
  std::u16string Label() const;
  // The labels joined by ", ", a run of one group written as one group label.
  static std::u16string Labels(const std::vector<FunctionParameter>& parameters);
};

// A function's parameters, read as a vector. A function hoisted from the tree is declared anew
// each run: its symbols borrow the list read once for all runs (kept by the runs' shared
// parses) instead of copying it, and any other holds its own. An edit first makes a borrowed
// list the holder's own.
class FunctionParameters {
 public:
  using List = std::vector<FunctionParameter>;

  FunctionParameters() = default;
  FunctionParameters(List own) : own_(std::move(own)) {}
  FunctionParameters(std::initializer_list<FunctionParameter> own) : own_(own) {}
  // `list` stays put and outlives every holder of the result.
  static FunctionParameters Borrowed(const List& list) {
    FunctionParameters borrowed;
    borrowed.borrowed_ = &list;
    return borrowed;
  }

  const List& Items() const { return borrowed_ ? *borrowed_ : own_; }
  operator const List&() const { return Items(); }
  List& Edit() {
    if (borrowed_) {
      own_ = *borrowed_;
      borrowed_ = nullptr;
    }
    return own_;
  }
  // The list made the holder's own: for a copy that may outlive the lender.
  void Own() { Edit(); }

  List::const_iterator begin() const { return Items().begin(); }
  List::const_iterator end() const { return Items().end(); }
  std::size_t size() const { return Items().size(); }
  bool empty() const { return Items().empty(); }
  const FunctionParameter& operator[](std::size_t i) const { return Items()[i]; }
  const FunctionParameter& front() const { return Items().front(); }

 private:
  List own_;
  const List* borrowed_ = nullptr;
};

// Where a symbol declared inside a type body stands in its document.
struct DeclarationSite {
  std::u16string Path;
  Syntax::LinePosition Start;
  Syntax::LinePosition End;
};

// What few symbols have (documentation, enum words, where an imported or
// type-body symbol comes from, written types): kept apart and made on the
// first write, so the many plain variables and parameters stay small.
struct SymbolDetails {
  std::vector<std::u16string> Errors;
  std::optional<std::u16string> Description;
  std::optional<std::vector<std::u16string>> EnumValues;
  std::optional<std::u16string> Owner;
  std::optional<DeclarationSite> Location;
  std::optional<std::u16string> ExtendedType;
  std::optional<std::u16string> SourcePath;
  std::optional<std::u16string> PackageName;
  std::optional<std::u16string> Phrase;
  std::optional<std::u16string> RawTextKind;
  std::optional<std::u16string> ValueText;
  std::optional<std::u16string> VariableType;
  std::optional<std::u16string> ParameterType;

  // Details holding a description alone: a constant that symbols share (ShareDetails).
  static SymbolDetails Described(std::u16string description) {
    SymbolDetails details;
    details.Description = std::move(description);
    return details;
  }
};

class Symbol {
 public:
  Symbol() = default;
  // The name copied into the arena the symbol is made in (AnalysisArena::New passes it).
  Symbol(AnalysisArena& arena, std::u16string_view name, SymbolKind kind)
      : Name(arena, name), Kind(kind) {}
  // A literal name, read where it is.
  template <std::size_t N>
  Symbol(const char16_t (&name)[N], SymbolKind kind) : Name(name), Kind(kind) {}
  Symbol(const Symbol&) = delete;

  // A copy made in another arena: its shapes, members and parameter types
  // still name this symbol's, for the caller to point at copies of its own.
  Symbol* CopyInto(AnalysisArena& arena) const;

  // Never changed once the symbol is declared: a scope finds it by the text it kept then. In
  // the symbol's arena (or a literal), so a copy into another arena copies it there.
  ArenaText Name;
  SymbolKind Kind = SymbolKind::Variable;
  bool IsTypeDeclaration = false;
  bool Widened = false;
  bool ShapeFromCalls = false;
  // A parameter the walk of its function declared (not a lambda's), in the run that made it.
  bool IsFunctionParameter = false;
  const Syntax::MarkupElement* Element = nullptr;
  Syntax::TextSpan Span{};
  TypeShape* Shape = TypeShape::Unknown();
  TypeShape* ReturnShape = TypeShape::Unknown();
  FunctionParameters Parameters;
  NameTable<Symbol*> Members;
  Symbol* Container = nullptr;

  // The rarely set members, read as if they were fields (empty when never set).
  const std::vector<std::u16string>& Errors() const { return Details().Errors; }
  const std::optional<std::u16string>& Description() const { return Details().Description; }
  const std::optional<std::vector<std::u16string>>& EnumValues() const {
    return Details().EnumValues;
  }
  const std::optional<std::u16string>& Owner() const { return Details().Owner; }
  const std::optional<DeclarationSite>& Location() const { return Details().Location; }
  const std::optional<std::u16string>& ExtendedType() const { return Details().ExtendedType; }
  const std::optional<std::u16string>& SourcePath() const { return Details().SourcePath; }
  const std::optional<std::u16string>& PackageName() const { return Details().PackageName; }
  const std::optional<std::u16string>& Phrase() const { return Details().Phrase; }
  const std::optional<std::u16string>& RawTextKind() const { return Details().RawTextKind; }
  const std::optional<std::u16string>& ValueText() const { return Details().ValueText; }
  const std::optional<std::u16string>& VariableType() const { return Details().VariableType; }
  const std::optional<std::u16string>& ParameterType() const { return Details().ParameterType; }
  // The rarely set members for writing: made on the first call.
  SymbolDetails& Edit();
  // The same, the members made in `memory` (the arena of the run that made the symbol) when
  // made now: for the symbols every run declares anew.
  SymbolDetails& Edit(std::pmr::memory_resource& memory) { return details_.Edit(memory); }
  // Reads `details`, a constant that outlives the symbol (the one description every loop's
  // `$loop` has), until the first Edit copies them.
  void ShareDetails(const SymbolDetails& details) { details_.Share(details); }

  bool IsConst() const { return Kind == SymbolKind::Constant; }
  bool CanRename() const { return Kind != SymbolKind::BuiltIn && !Container; }
  std::u16string ProjectUseName() const;
  std::optional<std::u16string> MethodOwner() const;
  std::u16string Signature() const;
  std::u16string TypedSignature() const;
  std::u16string ToString() const;
  int32_t RequiredParameterCount() const;
  Syntax::Signature PositionalSignature() const;
  // The description, a blank line, then the declaration in a wendril code fence.
  static std::u16string DeclarationDescription(const std::optional<std::u16string>& description,
                                               std::u16string_view declaration);

 private:
  static const SymbolDetails kNoDetails;
  const SymbolDetails& Details() const {
    const SymbolDetails* part = details_.Get();
    return part ? *part : kNoDetails;
  }
  Symbol& operator=(const Symbol&) = default;

  // A copy (CopyInto) copies the details.
  ColdPart<SymbolDetails> details_;
};

struct SymbolReference {
  Symbol* Target = nullptr;
  bool IsDeclaration = false;
  bool IsWrite = false;
  bool IsPatternLiteral = false;
  Syntax::TextSpan Span{};
  bool InDocComment = false;
};

}  // namespace Wendril::Language
