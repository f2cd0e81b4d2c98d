/*
 * Holds the table of hook names with their descriptions and answers questions about a name. IsHook
 * searches the table, but IsAfterHook compares against names of its own, so a new hook that runs
 * after the write must be added in both places.
 */
#include "Wendril.Syntax/Models/ModelHooks.h"

namespace Wendril::Syntax {

// Returns a reference to the array with its size in the type, so a loop needs no separate count;
// another hook means changing the size in the header too.
const ModelHooks::Hook (&ModelHooks::All())[6] {
  static const Hook hooks[6] = {
      {u"saving",
       u"Runs before a record is inserted or updated. Change its fields here (a slug, an audit "
       u"field); an error stops the save."},
      {u"saved",
       u"Runs after a record is inserted or updated, in the same transaction: an error undoes "
       u"the save."},
      {u"creating",
       u"Runs before a new record is inserted, after saving. An error stops the insert."},
      {u"created",
       u"Runs after a new record is inserted, before saved. An error undoes the insert."},
      {u"deleting",
       u"Runs before a record is deleted (or marked deleted). An error keeps the record."},
      {u"deleted",
       u"Runs after a record is deleted, in the same transaction: an error undoes the delete."},
  };
  return hooks;
}

// The match is exact, including case.
bool ModelHooks::IsHook(std::u16string_view name) {
  for (const Hook& hook : All()) {
    if (hook.Name == name) return true;
  }
  return false;
}

bool ModelHooks::IsAfterHook(std::u16string_view name) {
  return name == u"created" || name == u"saved" || name == u"deleted";
}

std::u16string ModelHooks::TakesNothing(std::u16string_view name) {
  return u"fn " + std::u16string(name) +
         u"() is a model hook, and hooks take no parameters: the record's fields and $this are "
         u"its variables.";
}

}  // namespace Wendril::Syntax
