// The record fields bound into scopes: inside a type's method (and its handlers) each field of
// `this` is a variable of the receiver scope that reads the record's field now and sets it when
// assigned. The scope's slot holds the field's value; a store to the record, through the
// variable or any other way, refreshes the slot of every scope bound to that record, and an
// assignment to the variable is the record's own store, converted and checked at once.
#pragma once

#include <cstdint>
#include <string_view>

#include "Wendril.Core/Runtime/Interpreter/Names.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class Record;
class Scope;
class IShapeEvaluator;

class FieldBindings {
 public:
  // The scope's field slots (Scope::DeclareField) stand for the record's fields from now on,
  // until the scope empties or goes; `evaluator` converts the values stored through them.
  static void Bind(Scope& scope, Record& record, IShapeEvaluator* evaluator);
  static void Release(Scope& scope) noexcept;
  // Sets the bound record's field through the scope's variable; false when the scope's record
  // is gone (the variable is then a plain one).
  // `at`: the field's place in the record type's plan, or 0xff when not known.
  static bool Store(Scope& scope, NameId name, std::uint8_t at, const Value& value);
  // Store for a single-threaded run, when the scope is the only one bound to its record and
  // the record takes the value as it is at the field's place (Record::PutFieldAt): the record's
  // entry and the scope's slot `item` of the name get it at once, without the watch. False,
  // nothing changed, for every other store.
  static bool StoreAlone(Scope& scope, NameId name, std::uint8_t at, Value& item,
                         const Value& value);

 private:
  class Watch;
  static Watch& TheWatch();
};

}  // namespace Wendril::Core
