// What the type system needs of the interpreter, as three small interfaces:
// a scope of names, a loaded script and the running interpreter. The
// interpreter's own Scope, Module and Interpreter implement them; tests use
// small fakes. Nothing here is owned by the type system.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Syntax {
class MarkupDocument;
class MarkupElement;
class Wording;
}  // namespace Wendril::Syntax

namespace Wendril::Core {

class RegexValue;
class WendrilException;
class TypeDefaultsEntry;
class PatternLiteralScope;
class TypeScope;

// A scope of variables with a parent chain.
class ITypeScope {
 public:
  virtual ~ITypeScope() = default;
  // The value under `name` through the parent chain, or false.
  virtual bool TryGet(std::u16string_view name, Value& value) const = 0;
  // The pattern literal types visible here (the interpreter keeps one per scope).
  virtual std::shared_ptr<const PatternLiteralScope> PatternTypes() const = 0;
  // Appends every name declared here with its value, this scope's own first,
  // then its parents' (a shadowed name comes again); for the "Did you mean"
  // of an unknown type name.
  virtual void ListNames(std::vector<std::pair<std::u16string, Value>>& names) const = 0;
  // The scope as the declared types' own kind, or null: asked on every default evaluated.
  virtual const TypeScope* AsTypeScope() const { return nullptr; }
};

// A loaded script, as far as strict mode and type defaults read it.
class ITypeModule {
 public:
  virtual ~ITypeModule() = default;
  // The script's file, or none for a module made from text.
  virtual std::optional<std::u16string> Path() const = 0;
  // The script's folder, else the host's working folder.
  virtual std::u16string Directory() const = 0;
  // The script's text, or none when it has no source text.
  virtual std::optional<std::u16string> Text() const = 0;
  // The parsed document, or null.
  virtual const Syntax::MarkupDocument* Document() const = 0;

  // The slot that type defaults fill with the entry last used for the
  // module; a plain atomic pointer so a stale read costs one more check.
  std::shared_ptr<TypeDefaultsEntry> DefaultsSlot() const { return slot_.load(); }
  void SetDefaultsSlot(std::shared_ptr<TypeDefaultsEntry> entry) const {
    none_.store(false, std::memory_order_relaxed);
    slot_.store(std::move(entry));
  }
  // Whether the slot holds an entry found without a project file, which sets nothing and stays
  // fresh for good: then every field store and construction that asks needn't copy the slot.
  bool KnownNone() const { return none_.load(std::memory_order_relaxed); }
  void SetKnownNone() const { none_.store(true, std::memory_order_relaxed); }

 private:
  mutable std::atomic<std::shared_ptr<TypeDefaultsEntry>> slot_;
  mutable std::atomic<bool> none_{false};
};

// The running interpreter: the few services the rule checks call.
class ITypeInterpreter {
 public:
  virtual ~ITypeInterpreter() = default;
  // Whether the text matches; may remember the last matching short text.
  virtual bool MatchesRefinement(const RegexValue& regex, std::u16string_view text) = 0;
  // Evaluates `test` (parsed through the module's cache) in a child scope of
  // `scope` that holds `value` and, when given, `this`; errors go on.
  virtual Value EvaluateTest(std::u16string_view test, const ITypeScope* scope,
                             const ITypeModule* module, const Value& value,
                             const Value* receiver) = 0;
};

// The run of one type element, as the rule readers raise their errors.
class ITypeElementRun {
 public:
  virtual ~ITypeElementRun() = default;
  virtual const Syntax::MarkupElement& Element() const = 0;
  virtual const ITypeModule* Module() const = 0;
  // The script error located at the element's attribute when it has it,
  // else at the element; returned, not raised.
  virtual WendrilException Error(const Syntax::MarkupElement& element,
                                 const Syntax::Wording& message,
                                 std::optional<std::u16string_view> attribute,
                                 std::u16string_view type) const = 0;
  // The error with file, line and column of a source offset filled in.
  virtual WendrilException Located(const WendrilException& error, std::int32_t offset) const = 0;
};

}  // namespace Wendril::Core
