// The interpreter as the declared types see it: its scopes and modules behind
// the type system's small interfaces, the evaluator that defaults, computed
// fields, validators and construct blocks run through, and the calls that
// make records and run the methods a type declares. One `ScriptTypes` per
// interpreter; the adapters it makes live as long as the interpreter.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Interpreter/Scope.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Shapes/RecordPlan.h"
#include "Wendril.Core/Runtime/Shapes/RecordType.h"
#include "Wendril.Core/Runtime/Shapes/ShapeEvaluator.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Types/TypeContext.h"
#include "Wendril.Core/Runtime/Values/ErrorType.h"
#include "Wendril.Core/Runtime/Values/TextHash.h"

namespace Wendril::Core {

class Interpreter;
struct EvalContext;
class CallContext;
class CompiledBlock;
class Record;
class RecordPlan;
struct ErrorTypeServices;

// A declared type, an enum or an error type: what a bare name may call.
bool IsDeclaredType(const Value& value);

// One interpreter scope, for the type system (names as text) and for error
// types (the error types its chain holds).
class ScriptTypeScope final : public ITypeScope, public IErrorScope {
 public:
  explicit ScriptTypeScope(ScopeRef scope) : scope_(std::move(scope)) {}
  Scope& Held() const { return *scope_; }

  bool TryGet(std::u16string_view name, Value& value) const override;
  std::shared_ptr<const PatternLiteralScope> PatternTypes() const override { return nullptr; }
  void ListNames(std::vector<std::pair<std::u16string, Value>>& names) const override;
  ErrorType* FindErrorType(std::u16string_view name) const override;
  std::vector<std::u16string> ErrorTypeNames() const override;

 private:
  ScopeRef scope_;
};

// One loaded script, for the type system.
class ScriptTypeModule final : public ITypeModule {
 public:
  explicit ScriptTypeModule(Module& module) : module_(module) {}
  Module& Held() const { return module_; }

  std::optional<std::u16string> Path() const override { return module_.Path; }
  std::u16string Directory() const override { return module_.Directory; }
  std::optional<std::u16string> Text() const override;
  const Syntax::MarkupDocument* Document() const override { return module_.Document.get(); }

 private:
  Module& module_;
};

class ScriptTypes final : public IShapeEvaluator {
 public:
  explicit ScriptTypes(Interpreter& owner);
  ~ScriptTypes() override;

  // The adapter of a scope; the same one for every declaration in it.
  std::shared_ptr<ScriptTypeScope> ScopeFor(Scope& scope);
  const ITypeModule* ModuleFor(Module& module);
  // The interpreter module behind a type module, or null.
  static Module* ModuleOf(const ITypeModule* module);
  // A scope to run script code in for a type-system scope: the interpreter's
  // own scope itself, or a fresh chain holding a type scope's variables.
  ScopeRef RunScope(const ITypeScope* scope);
  // As RunScope, for a scope the caller only makes children of: a declared type's own scope
  // (which holds nothing but Self) gets one, made once and kept.
  ScopeRef ParentScope(const ITypeScope* scope);

  // Makes a record (or checks a value) by calling a declared type.
  // Construct for a declared record type and values given by name beside their names (each
  // name once), tried once by the type's plan; nothing when the type is no record type.
  std::optional<Value> ConstructNamed(const Value& type,
                                      std::span<const std::u16string* const> names,
                                      std::span<const Value> values);
  // Where a site's names go in a plan (ConstructByName): per name its field's place, and the
  // fields given as bits.
  struct Placing {
    const RecordPlan* Plan = nullptr;
    std::uint8_t FieldOf[RecordPlan::kPlaced] = {};
    std::uint32_t Given = 0;
  };
  // A site's own memory of its placing (a compiled call keeps one), for the plan it holds: a
  // held plan's address is no other plan's, and a plan is its type's alone, so the plan a type
  // has now being that one tells that the placing holds.
  struct OwnPlacing {
    std::shared_ptr<const RecordPlan> Held;
    Placing Placed;
  };
  // A call site `node` of a declared type with values by name (`names`, each once, at most
  // RecordPlan::kPlaced); `evaluate(i)` gives the i-th value, asked in order. For a record type,
  // where the site's names go among the fields of the type's plan is kept per site (in `own`
  // when the site keeps it, else in the memory sites share), so each value goes straight to its
  // field's place and the plan builds the record from there (else the shape mapper does); errors
  // of the build are placed at the node. Any other type, or while threads run, the values by
  // name as ConstructNamed takes them, then the general call.
  template <class Evaluate>
  Value ConstructByName(const Value& type, const ExprPlan& node,
                        std::span<const std::u16string* const> names, const EvalContext& context,
                        Evaluate&& evaluate, OwnPlacing* own = nullptr) {
    RecordType* record = AsRecordType(type);
    Placing placing;
    if (record && Place(*record, names, &node, own, placing)) {
      // Every field given (each name is a field of its own, so as many names as fields), or the
      // others left to defaults written out as constants: each value goes straight into the
      // record the plan fills.
      if (const RecordPlan& plan = *placing.Plan;
          names.size() == plan.Count() || plan.LeavesPlain(placing.Given)) {
        Ref<Record> made = plan.Blank(*record);
        FillPlaced(*made, placing, names.size(), evaluate);
        return BuildMade(type, *record, placing, std::move(made), names, node, context);
      }
      FewValues values(placing.Plan->Count());
      for (std::size_t i = 0; i < names.size(); ++i) {
        values.Data()[placing.FieldOf[i]] = evaluate(i);
      }
      return BuildPlaced(type, *record, placing, values.Data(), names, node, context);
    }
    FewValues values(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) values.Data()[i] = evaluate(i);
    return ByNameUnplaced(type, node, names, values.Data(), context);
  }
  // Puts `evaluate(i)` for each of the `given` names in its field's entry of `made`, a record
  // its plan's Blank made. A fresh entry's null holds nothing: each value is made in its place,
  // with no move and no release, and an entry whose value failed is left null again, whatever
  // the value had made there.
  template <class Evaluate>
  [[gnu::always_inline]] static void FillPlaced(Record& made, const Placing& placing,
                                                std::size_t given, Evaluate&& evaluate) {
    for (std::size_t i = 0; i < given; ++i) {
      void* item = &made.FreshItem(placing.FieldOf[i]);
      try {
        ::new (item) Value(evaluate(i));
      } catch (...) {
        ::new (item) Value();
        throw;
      }
    }
  }
  Value Construct(const Value& type, std::span<const Value> positional,
                  const std::vector<std::pair<std::u16string, Value>>* named);
  // At most RecordPlan::kPlaced values on the stack, null to start; only those asked for are
  // made and let go.
  class FewValues {
   public:
    explicit FewValues(std::size_t count) noexcept : count_(count) {
      for (std::size_t i = 0; i < count_; ++i) ::new (static_cast<void*>(Data() + i)) Value();
    }
    ~FewValues() {
      for (std::size_t i = 0; i < count_; ++i) Data()[i].~Value();
    }
    FewValues(const FewValues&) = delete;
    FewValues& operator=(const FewValues&) = delete;
    Value* Data() noexcept { return std::launder(reinterpret_cast<Value*>(raw_)); }

   private:
    std::size_t count_;
    alignas(Value) unsigned char raw_[RecordPlan::kPlaced * sizeof(Value)];
  };
  // The site's placing for the plan the type has now, from `own` when it holds, else worked out
  // (and kept) by PlaceNew; false when the names can't be placed or threads run.
  bool Place(RecordType& record, std::span<const std::u16string* const> names, const void* site,
             OwnPlacing* own, Placing& placing) {
    if (own && own->Placed.Plan == &record.CurrentPlan() &&
        !threaded_->load(std::memory_order_relaxed)) [[likely]] {
      placing = own->Placed;
      return true;
    }
    // The shared memory's placing for this site, type and plan, read here: the evaluator's
    // every construction asks.
    if (!own && site_builds_ && !threaded_->load(std::memory_order_relaxed)) {
      const SiteBuild& memo = site_builds_[SiteSlot(site)];
      if (memo.Site == site && memo.Type.Get() == &record &&
          memo.Placed.Plan == &record.CurrentPlan()) {
        placing = memo.Placed;
        return true;
      }
    }
    return PlaceNew(record, names, site, own, placing);
  }
  bool PlaceNew(RecordType& record, std::span<const std::u16string* const> names, const void* site,
                OwnPlacing* own, Placing& placing);
  Value BuildPlaced(const Value& type, RecordType& record, const Placing& placing, Value* values,
                    std::span<const std::u16string* const> names, const ExprPlan& node,
                    const EvalContext& context);
  // BuildPlaced for the record of the placing's plan (Blank) holding the values given in their
  // places: built as it is when each is kept as it is (the fields left out taking their
  // defaults, RecordPlan::KeepsDefaulted), else the values taken out again for BuildPlaced, or
  // for the mapper with the defaults made.
  Value BuildMade(const Value& type, RecordType& record, const Placing& placing, Ref<Record> made,
                  std::span<const std::u16string* const> names, const ExprPlan& node,
                  const EvalContext& context);
  // BuildPlaced when the plan did not build: the mapper, with the defaults the plan made
  // (`made`, bits of the plan's fields), or by name on a plan changed meanwhile.
  [[gnu::noinline]] Value HandOver(RecordType& record, const RecordPlan& plan,
                                   const Placing& placing, Value* values,
                                   std::span<const std::u16string* const> names,
                                   std::uint32_t made);
  // ConstructByName's way for values in the names' order.
  Value ByNameUnplaced(const Value& type, const ExprPlan& node,
                       std::span<const std::u16string* const> names, Value* values,
                       const EvalContext& context);
  // ConstructNamed's two ways for a record type: by the plan, then the shape mapper when the
  // plan can't; the mapper alone.
  std::optional<Value> BuildNamed(RecordType& record, const RecordPlan& plan,
                                  std::span<const std::u16string* const> names,
                                  std::span<const Value> values);
  Value MapNamed(RecordType& record, std::span<const std::u16string* const> names,
                 std::span<const Value> values, const MadeDefaults* made = nullptr);
  // The interpreter's call of a declared type whose values are all given by name, each name
  // once: evaluated into place beside the names the node writes and made as ConstructNamed makes
  // them (any other type through the general call of it). Nothing, and nothing evaluated, for a
  // call written otherwise.
  std::optional<Value> ConstructWritten(const Value& type, const ExprPlan& node, Scope& scope,
                                        const EvalContext& context);
  // Makes the script value of an error of a declared or built-in type.
  Value MakeError(ErrorType& type, std::span<const Value> positional,
                  const std::vector<std::pair<std::u16string, Value>>* named);
  // The error a throw of a value raises (not yet located): a caught error
  // unchanged, an error type made with no fields, a map with a message, a
  // text as the message of an Error.
  WendrilException Thrown(const Value& value);
  // The error a throw of a type name and a message raises; `place` is where
  // a fault of the throw itself is reported ("type").
  WendrilException NewError(Scope& scope, const std::optional<std::u16string>& type_name,
                            std::optional<std::u16string> message, const Value& cause);
  // "Type has fields, so throw it with them: ..." when a declared type has a
  // field without a default, else none.
  std::optional<std::u16string> NeedsFields(ErrorType& type);

  // Runs the method a record's type declares, with `this` and the fields
  // bound; false when the type declares none of that name.
  // A method of the refined value's type or of a type it is made from, run with `value` as the
  // underlying value and `this` as the refined value, inside the types' catch clauses; false
  // when no such method exists.
  static bool HasRefinedMethod(const Value& refined, std::u16string_view name);
  bool TryCallRefinedMethod(const Value& refined, std::u16string_view name,
                            std::span<const Value> positional,
                            const std::vector<std::pair<std::u16string, Value>>* named,
                            Value& result);
  // Inside a method of a refined type, the type's other methods (and those of the types it is
  // made from) answer to their bare names, bound to the same receiver: the method of that name
  // for the nearest `this`, or null. Asked only once such a method has run.
  bool RefinedMethodsRan() const { return refined_ran_.load(std::memory_order_relaxed); }
  Value BindRefinedMethod(Scope& scope, std::u16string_view name);
  // A record's entries as they were when a method started, each with its interned name and
  // whether it is a computed field (a plain variable, not bound to the record).
  struct ReceiverFields {
    struct Field {
      MapObject::Entry Entry;
      NameId Name = 0;
      bool Computed = false;
      // Its place in the type's plan when the record holds it there (Scope::kNoPlace if not).
      std::uint8_t At = Scope::kNoPlace;
    };
    // One per entry, in the record's order: a method call makes these, so one vector.
    std::vector<Field> Fields;
  };
  static ReceiverFields FieldsOf(const Record& record);
  // The method a record type declares under a call site's name, as `RecordType::Method` finds
  // it, remembered per site for the type the site met last, so a type of many methods isn't
  // searched on every call (single-threaded runs; once threads run, the search).
  const Syntax::MarkupElement* MethodAt(const ExprPlan& site, RecordType& type) {
    // The memory's answer for the site and type, read here: every method call asks.
    if (site_methods_ && !threaded_->load(std::memory_order_relaxed)) {
      const SiteMethod& memo = site_methods_[SiteSlot(&site)];
      if (memo.Site == &site && memo.Type.Get() == &type) return memo.Method;
    }
    return MethodFound(site, type);
  }
  // MethodAt past its memory's answer: found, and remembered for the site.
  const Syntax::MarkupElement* MethodFound(const ExprPlan& site, RecordType& type);
  // `element`: the type's method of that name when the caller found it already; `declined`:
  // the caller's own direct call (Ready, RunDirect) declined this very call, so CallDirect would.
  bool TryCallRecordMethod(Record& record, std::u16string_view name,
                           std::span<const Value> positional,
                           const std::vector<std::pair<std::u16string, Value>>* named,
                           Value& result, const Syntax::MarkupElement* element = nullptr,
                           bool declined = false);
  // Keeps a record method's bound function and receiver scope, which nothing else holds, for
  // the method's next call on a record of the type (false: not kept, the caller cuts them);
  // Rebound gives it back filled with a record's fields, or null.
  bool KeepBound(const RecordType& type, const Syntax::MarkupElement& method, const Value& function,
                 Scope& bound, std::uint32_t fields, Module* from);
  // After a call through a kept pair (CallRebound): the pair kept for the next call when nothing
  // else came to hold it, else let go as any bound method is.
  // `at`: where the pair was when the call began (a guess: calls inside may move it).
  void ReturnKept(const Value& function, Scope& scope, std::uint32_t fields, std::size_t at);
  Value Rebound(const RecordType& type, const Syntax::MarkupElement& method, Record& record,
                const ReceiverFields& fields);
  // A method's call through the pair KeepBound kept, when the record's entries are its type's
  // fields in order: they go into the scope's bound slots from the record itself. False
  // otherwise.
  bool CallRebound(Record& record, const Syntax::MarkupElement& method,
                   std::span<const Value> positional,
                   const std::vector<std::pair<std::u16string, Value>>* named, Value& result);
  // A record method's call without a receiver scope (ReceiverCalls.cpp): its body compiled
  // for the record type's fields (BodyCompiler::GetMethod) runs with `this` in its frame and
  // the fields read and stored at their places, over a kept scope that holds `this` alone.
  // False, nothing done, when the call takes the general path.
  bool CallDirect(Record& record, std::u16string_view name, const Syntax::MarkupElement& method,
                  std::span<const Value> positional,
                  const std::vector<std::pair<std::u16string, Value>>* named, Value& result);
  // The values a direct call's frame holds at most: a method's arguments and `this` go on the
  // stack, so a method of this many parameters or more has no compiled body and takes the
  // general path. The callers' frames are sized by it.
  static constexpr std::size_t kDirectFrame = 8;
  // CallDirect's methods, by record type and method element, single-threaded runs only.
  struct DirectMethod {
    Ref<RecordType> Type;
    const Syntax::MarkupElement* Method = nullptr;
    // The compiled body, or null when the method takes the general path.
    const CompiledBlock* Block = nullptr;
    // The type's plan the layout was checked against, and the layout.
    const RecordPlan* Plan = nullptr;
    std::vector<NameId> Fields;
    std::size_t Parameters = 0;
    // The fewest values a call gives: each parameter from here on has a default written as a
    // constant its type takes as it is, which a call leaving it out finds in `Defaults` (from
    // parameter Least on) and puts in its place, counting a step for each as binding it
    // evaluates it (`DefaultPlaces`: -1 each, a limit there located by the call).
    std::size_t Least = 0;
    std::vector<Value> Defaults;
    std::vector<std::int32_t> DefaultPlaces;
    // The method's parameters when one is typed (else null): a call whose values their types
    // take as they are binds them as given, as the general call would; any other goes the
    // general way, which converts them.
    const std::vector<ParameterPlan>* Typed = nullptr;
    // The method's parameters as declared, which a call giving values by name is placed by.
    const FunctionShape* Shape = nullptr;
    // The name the method is declared under in its receiver's scope.
    NameId Named = 0;
    Module* From = nullptr;
    // The scope above the one holding `this` (the method's owner's), and that one, kept from
    // one call to the next unless something came to hold it.
    ScopeRef Parent;
    ScopeRef Stand;
    // Stand's slot of `this`.
    Value* Self = nullptr;
    bool InUse = false;
    // Calls of the method inside its own call (on its record or another of the type, as a
    // tree's nodes call their children's), each over a scope of its own holding `this`, kept
    // per level of such calls, the first few levels, unless something came to hold it.
    static constexpr std::uint32_t kKeptDeeper = 16;
    std::uint32_t Deeper = 0;
    std::vector<ScopeRef> DeeperStands;
    // Cuts the kept scopes' links (the entry is let go, or the interpreter ends).
    void ClearStands() {
      if (Stand) Stand->Clear();
      for (ScopeRef& deeper : DeeperStands) {
        if (deeper) deeper->Clear();
      }
    }
  };
  // The entry when a call with these arguments (`this` left out) takes the direct call, else
  // null: a caller that enters the compiled body itself (a tree's call site) runs it under a
  // `DirectRun`.
  DirectMethod* Ready(Record& record, std::u16string_view name, const Syntax::MarkupElement& method,
                      std::span<const Value> arguments);
  // Ready's checks of one call for an entry the caller found before (a call site's memory):
  // true when this call takes it.
  // Inline: a tree's call site asks on every call.
  bool Takes(DirectMethod& direct, Record& record, std::span<const Value> arguments) {
    if (!direct.Block || arguments.size() != direct.Parameters) return false;
    return TakesGiven(direct, record, arguments);
  }
  // Takes for a call that leaves parameters to their defaults (fewer values than parameters, at
  // least `Least`), which Leave puts in their places.
  bool Leaves(DirectMethod& direct, Record& record, std::span<const Value> arguments) {
    if (!direct.Block || arguments.size() >= direct.Parameters || arguments.size() < direct.Least) {
      return false;
    }
    return TakesGiven(direct, record, arguments);
  }
  // A call a caller's direct call didn't take as it came (Takes or Ready refused it), when it
  // leaves parameters to their defaults: the entry (`known`, else the one found for such a call,
  // given back in `known`) takes it (Leaves) and its defaults are put in their places in `frame`
  // (room for every parameter and `this`: the `given` values, then `this`, which moves after
  // every parameter; `made` counts the values the frame holds), for RunDirect or a tree to run
  // it with them. False otherwise. Either way `this` is then at `self`.
  bool Leave(DirectMethod*& known, Record& record, std::u16string_view name,
             const Syntax::MarkupElement& method, Value* frame, std::size_t given,
             std::int32_t& made, std::size_t& self);
  // For a call of `method` on `record` giving values by name (`arguments`, NamedCall::Fits),
  // while no thread runs: the entry, with the parameter each value goes to (`place`) and the
  // parameters left out (`left`, a bit each), when its body is compiled and every parameter left
  // out has a default Leave could put in (from `Least` on); null when the general call is to
  // bind them.
  DirectMethod* PlacedNamed(Record& record, std::u16string_view name,
                            const Syntax::MarkupElement& method,
                            std::span<const ArgumentPlan> arguments, std::uint8_t* place,
                            std::uint32_t& left);
  // Puts the defaults of the parameters `left` (PlacesNamed) into `frame`; how many it put.
  static std::size_t PutDefaults(const DirectMethod& direct, std::uint32_t left, Value* frame);
  // Takes' and Leaves' test of the values given and the record.
  bool TakesGiven(DirectMethod& direct, Record& record, std::span<const Value> arguments) {
    // A function given is a bare-dot argument, which the general call resolves.
    for (const Value& value : arguments) {
      if (value.IsFunction()) return false;
    }
    if (direct.Typed && !TakenAsGiven(direct, arguments)) return false;
    return Fits(direct, record);
  }
  // Takes' test of a typed method's values: each one its parameter's type takes as it is, in a
  // module whose project sets no type defaults.
  bool TakenAsGiven(DirectMethod& direct, std::span<const Value> arguments);
  // Runs an entry's compiled body over `frame` (the arguments, then `this`) that Ready or Takes
  // let through; false, nothing done, when a debugger, trace or timing wants the general call.
  // `defaulted` of the arguments are the defaults of parameters the call left out (Leave,
  // PutDefaults), whose steps the call counts once it is entered (CountDefaults).
  bool RunDirect(DirectMethod& direct, std::span<const Value> frame, Value& result,
                 std::size_t defaulted = 0);
  // The steps of `defaulted` defaults put in a frame, as binding counts them (one each), for a
  // caller that enters the compiled body itself.
  void CountDefaults(const DirectMethod& direct, std::size_t defaulted);
  // Changes whenever an entry is let go: an entry a caller remembers, with the type it holds,
  // lives while this stays as it was when the caller found it.
  std::uint64_t DirectGeneration() const { return direct_generation_; }
  // Takes' test of the record's layout: its type's plan is the one the entry was checked
  // against (else laid out again and compared, out of line), and it holds no entries beyond its
  // fields.
  bool Fits(DirectMethod& direct, Record& record) {
    const RecordPlan& plan = record.Type().CurrentPlan();
    if (&plan != direct.Plan && !Relaid(direct, plan)) [[unlikely]]
      return false;
    // A record of more entries than its type's fields (its own beyond them) takes the general
    // path, whose receiver scope holds them all; the body finds each field by the plan's key.
    return record.Count() == plan.Count();
  }
  // Fits for a plan the entry was not checked against: true, the entry then checked against it,
  // when the plan lays the fields out as the entry's body takes them.
  bool Relaid(DirectMethod& direct, const RecordPlan& plan);
  // A direct call running: the entry is in use and its kept scope holds `this` until the call
  // ends; a call of the same method inside runs over a scope of its level.
  class DirectRun {
   public:
    // Inline, as every direct call makes one.
    [[gnu::always_inline]] DirectRun(DirectMethod& direct, const Value& self) : direct_(direct) {
      if (direct.InUse) [[unlikely]] {
        deeper_ = EnterDeeper(direct, self);
        return;
      }
      if (!direct.Stand) MakeStand(direct);
      *direct.Self = self;
      direct.InUse = true;
    }
    [[gnu::always_inline]] ~DirectRun() {
      if (deeper_) [[unlikely]] {
        LeaveDeeper(direct_);
        return;
      }
      direct_.InUse = false;
      // Kept for the next call only when nothing made during this one holds it.
      if (direct_.Stand->RefCount() == 1) {
        *direct_.Self = Value();
      } else {
        direct_.Stand = ScopeRef();
        direct_.Self = nullptr;
      }
    }
    DirectRun(const DirectRun&) = delete;
    DirectRun& operator=(const DirectRun&) = delete;
    Scope& Stand() const { return deeper_ ? *deeper_ : *direct_.Stand; }

   private:
    // The kept scope holding `this` alone, made on an entry's first call and again after a call
    // left it to something that holds it.
    static void MakeStand(DirectMethod& direct);
    // A call inside a call of the same method: its level's scope, holding `self`; after it, that
    // scope is kept for the level's next call, or let go.
    static Scope* EnterDeeper(DirectMethod& direct, const Value& self);
    static void LeaveDeeper(DirectMethod& direct);
    DirectMethod& direct_;
    Scope* deeper_ = nullptr;
  };
  // A scope above `parent` whose variables are the record's fields bound to it, as a method's
  // receiver scope holds them: what the interpreter reads inside a method run by CallDirect.
  ScopeRef FieldScope(Scope& parent, Record& record);
  // The record type holding a declared error type's fields.
  void KeepErrorRecord(const ErrorType& type, Ref<RecordType> record);
  const RecordType* ErrorRecord(const ErrorType& type);
  // The function value of a method element in a scope bound to a receiver.
  // `fields`: the record's entries with their interned names, declared as its variables.
  // Without `kept` the caller keeps the bound scope on the captured list if it outlives the call.
  Value BindMethod(const Syntax::MarkupElement& method, const ITypeModule* module,
                   const ITypeScope* closure, const Value& receiver, bool record_fields,
                   const ReceiverFields* fields = nullptr, bool kept = true);
  // The scope a method or a handler of a type runs in: `value` (a refined type's) or the record's
  // fields as variables, and `this`.
  ScopeRef ReceiverScope(const ITypeScope* closure, const Value& receiver, bool record_fields,
                         const ReceiverFields* fields = nullptr);

  // IShapeEvaluator.
  Value Evaluate(std::u16string_view text, const ITypeScope* scope,
                 const ITypeModule* module) override;
  bool ConstantOf(std::u16string_view text, const ITypeModule* module, Value& constant) override;
  bool CountConstant() override;
  Value Call(const Value& function, const std::vector<Value>& arguments, const ITypeScope* scope,
             const ITypeModule* module) override;
  Value RunFactory(const RefinedType& type, const Value& value) override;
  bool FactoryChecked(const RefinedType& type, const Value& value) override;
  void RunConstruct(const Syntax::MarkupElement& block, const ITypeScope* scope,
                    const ITypeModule* module) override;
  std::u16string Interpolate(std::u16string_view text, const ITypeScope* scope,
                             const ITypeModule* module,
                             const std::function<std::u16string(std::u16string_view)>* escape,
                             const std::function<std::u16string(const Value&)>& to_text,
                             bool flag) override;

  // The process hooks: the evaluator behind a built-in call, the parts of a
  // call for shape conversions, and the error types' field mapping and
  // message templates.
  static IShapeEvaluator* EvaluatorOf(CallContext& context);
  // The values a type's own method (->check(), ->group()) was given: the positional ones, then
  // the named ones as written.
  static std::vector<Value> ArgumentsOf(CallContext& context);
  static Shapes::CallParts CallPartsOf(CallContext& context);
  static const ErrorTypeServices* ErrorServices();

  // Drops every value the adapters hold, cutting reference cycles.
  void Clear();

 private:
  const ExprPlan& Parsed(Module& module, std::u16string_view text, bool as_template);
  Module& AnyModule(const ITypeModule* module);

  Interpreter& owner_;
  // The owner's flag of threads started (Interpreter::ThreadedFlag).
  const std::atomic<bool>* threaded_;
  std::mutex lock_;
  std::unordered_map<const Scope*, std::shared_ptr<ScriptTypeScope>> scopes_;
  std::unordered_map<const Module*, std::unique_ptr<ScriptTypeModule>> modules_;
  std::map<std::pair<const Module*, std::u16string>, const ExprPlan*> parsed_;
  // Parsed's answers for expression texts lately evaluated, by the text's address (a field's
  // default text lives with its field) and checked by module and letters, so a default made at
  // every construction skips the lock, the key and the map. Used while no thread runs.
  struct RecentText {
    const Module* From = nullptr;
    std::u16string Text;
    const ExprPlan* Plan = nullptr;
  };
  static constexpr std::size_t kRecentTexts = 16;
  std::array<RecentText, kRecentTexts> recent_texts_;
  const ExprPlan& ParsedExpression(Module& module, std::u16string_view text);
  std::unordered_map<const ErrorType*, Ref<RecordType>> error_records_;
  // ParentScope's scopes; each holds its type (as Self), so a key is never reused while kept.
  std::unordered_map<const ITypeScope*, ScopeRef> type_scopes_;
  std::unordered_map<const Module*, std::unique_ptr<Module>> spare_;
  // KeepBound's pairs, single-threaded runs only.
  struct KeptBound {
    // Held, so that no other type takes its place while the pair is kept.
    Ref<RecordType> Type;
    const Syntax::MarkupElement* Method = nullptr;
    Value Function;
    // The module the method's owner was declared in.
    Module* From = nullptr;
    // The method's compiled body for a call with a value per parameter, or null.
    const CompiledBlock* Block = nullptr;
    // A call through the pair is running.
    bool InUse = false;
    // The plan whose fields (and then `this`) the scope's first slots were found to be: a
    // record of that plan fills them without the names checked again.
    const RecordPlan* Checked = nullptr;
  };
  std::vector<KeptBound> kept_bound_;
  std::vector<std::unique_ptr<DirectMethod>> direct_;
  std::uint64_t direct_generation_ = 0;
  // Direct's memory of where each pair is, by the pair's addresses.
  static constexpr std::size_t kDirectMemo = 64;
  // Made on the first method call, so an interpreter that calls none pays nothing for it.
  std::unique_ptr<DirectMethod*[]> direct_memo_;
  // The pair's entry, made on its first call; null when there is no room for it.
  DirectMethod* Direct(RecordType& type, std::u16string_view name,
                       const Syntax::MarkupElement& method) {
    if (direct_memo_) [[likely]] {
      DirectMethod* memo = direct_memo_[DirectSlot(type, method)];
      if (memo && memo->Type.Get() == &type && memo->Method == &method) [[likely]] {
        return memo;
      }
    }
    return FindDirect(type, name, method);
  }
  static std::size_t DirectSlot(const RecordType& type, const Syntax::MarkupElement& method) {
    static_assert(kDirectMemo == 64, "the hash's top six bits pick the slot");
    // The addresses spread over the slots by a multiplicative hash.
    const std::uint64_t spread =
        SpreadBits(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&type)) ^
                   (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&method)) << 1));
    return static_cast<std::size_t>(spread >> 58);
  }
  DirectMethod* FindDirect(RecordType& type, std::u16string_view name,
                           const Syntax::MarkupElement& method);
  void DeclareFields(Scope& scope, Record& record, const ReceiverFields* fields);
  // MethodAt's memory, by the site's address and the type it met: a site's plan lives as long
  // as its module, which the interpreter keeps to its end, and the type is held, so no other
  // takes its place; a type's methods never change once declared.
  struct SiteMethod {
    const ExprPlan* Site = nullptr;
    Ref<RecordType> Type;
    const Syntax::MarkupElement* Method = nullptr;
  };
  static constexpr std::size_t kSiteMethods = 64;
  std::unique_ptr<SiteMethod[]> site_methods_;
  // Place's memory, likewise: where a site's names go in the plan of the type it met (a type
  // keeps every plan it made, so no other plan takes the address).
  struct SiteBuild {
    const void* Site = nullptr;
    Ref<RecordType> Type;
    Placing Placed;
  };
  std::unique_ptr<SiteBuild[]> site_builds_;
  // A site's slot in the memories above (64 slots each): the address spread over the slots by
  // a multiplicative hash (plans of one module lie close).
  static std::size_t SiteSlot(const void* site) noexcept {
    const std::uint64_t spread =
        SpreadBits(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(site)));
    static_assert(kSiteMethods == 64, "the hash's top six bits pick the slot");
    return static_cast<std::size_t>(spread >> 58);
  }
  // A refined type's method has run, so bare names may be its siblings.
  std::atomic<bool> refined_ran_{false};
  // Factories running on this thread: type and value.
  std::vector<std::pair<const RefinedType*, Value>> factories_;
};

}  // namespace Wendril::Core
