// A call site that gives values by name (`f(a: 1, b: 2)`, `f(1, b: 2)`), kept alike by the
// region tier's and the trees' calls: which parameter of the function called each written value
// goes to, found on each call by the interned names (a function replaced between calls binds by
// its own parameters), and the values as the interpreter's general call takes them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Compiler/PlanWalk.h"
#include "Wendril.Core/Runtime/Interpreter/Functions.h"
#include "Wendril.Core/Runtime/Interpreter/Names.h"
#include "Wendril.Core/Runtime/Interpreter/Plans.h"

namespace Wendril::Core {

class NamedCall {
 public:
  // The most values a site gives that are placed on the stack.
  static constexpr std::size_t kMost = 8;

  // A call by name with brackets whose values fit (FitsValues).
  static bool Fits(const ExprPlan& node) { return node.Inclusive && FitsValues(node); }
  // Some value given by name, each name once, no flag or word the binder may read, nothing in
  // the values that assigns or makes a lambda (what the interpreter evaluates over a snapshot
  // must not write variables or keep it), at most kMost values: a call's, or a method call's.
  static bool FitsValues(const ExprPlan& node) {
    if (node.BareArguments || node.Arguments.size() > kMost) return false;
    bool named = false;
    for (std::size_t i = 0; i < node.Arguments.size(); ++i) {
      const ArgumentPlan& argument = node.Arguments[i];
      if (argument.IsFlag || !argument.Value) return false;
      if (!argument.Name) continue;
      named = true;
      for (std::size_t j = 0; j < i; ++j) {
        if (node.Arguments[j].Name && *node.Arguments[j].Name == *argument.Name) return false;
      }
    }
    if (!named) return false;
    for (const ArgumentPlan& argument : node.Arguments) {
      if (PlanWalk::Any(argument.Value, [](const ExprPlan& n) {
            return n.Op == ExprOp::Assign || n.Op == ExprOp::Lambda;
          })) {
        return false;
      }
    }
    return true;
  }

  explicit NamedCall(const ExprPlan& node) : node_(node) {}

  // The parameter of `user` each written value goes to: the site's places for the shape it met
  // last, else worked out into `scratch` (and kept for the shape when `keep`: no thread runs);
  // null when the general call is to bind them (and report what is wrong): a lambda, a shape
  // whose named calls bind the general way or that has a rest parameter, too many values by
  // position, a name no parameter has, or a parameter given by position and by name.
  [[gnu::always_inline]] const std::uint8_t* Place(const UserFunction& user, std::uint8_t* scratch,
                                                   bool keep) const {
    if (user.Shape.get() == met_.get() && !user.IsLambda) [[likely]] {
      return places_;
    }
    return PlaceAfresh(user, scratch, keep);
  }

  // Place's places for a function of `shape` that is no lambda, into `place`.
  bool Places(const FunctionShape& shape, std::uint8_t* place) const {
    return shape.Places(node_.Arguments, place);
  }

  std::size_t Count() const { return node_.Arguments.size(); }

  // The values placed by `place` (one per parameter), as the general call is given them: those
  // by position in order, those by name as written.
  void Split(const Value* bound, const std::uint8_t* place, std::vector<Value>& positional,
             std::vector<std::pair<std::u16string, Value>>& named) const {
    for (std::size_t i = 0; i < node_.Arguments.size(); ++i) {
      const Value& value = bound[place[i]];
      if (!node_.Arguments[i].Name) {
        positional.push_back(value);
      } else {
        named.emplace_back(*node_.Arguments[i].Name, value);
      }
    }
  }

  // Values evaluated in written order, as the general call is given them.
  template <typename Evaluate>
  void Evaluated(Evaluate&& evaluate, std::vector<Value>& positional,
                 std::vector<std::pair<std::u16string, Value>>& named) const {
    for (std::size_t i = 0; i < node_.Arguments.size(); ++i) {
      if (!node_.Arguments[i].Name) {
        positional.push_back(evaluate(i));
      } else {
        Value value = evaluate(i);
        named.emplace_back(*node_.Arguments[i].Name, std::move(value));
      }
    }
  }

 private:
  [[gnu::noinline]] const std::uint8_t* PlaceAfresh(const UserFunction& user, std::uint8_t* place,
                                                    bool keep) const {
    if (user.IsLambda || !Places(*user.Shape, place)) return nullptr;
    if (!keep) return place;
    std::copy(place, place + node_.Arguments.size(), places_);
    met_ = user.Shape;
    return places_;
  }

  const ExprPlan& node_;
  // The shape whose parameters `places_` are for (held, so no other takes its address); written
  // only while no thread runs.
  mutable std::shared_ptr<const FunctionShape> met_;
  mutable std::uint8_t places_[kMost] = {};
};

}  // namespace Wendril::Core
