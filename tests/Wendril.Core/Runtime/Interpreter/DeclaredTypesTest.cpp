// Records, declared errors and extensions made by one interpreter: what a run
// prints, and (under the sanitizers) that the cycles through the scopes that
// hold types and methods are cut when the interpreter goes.
#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptTypes.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Syntax/Convert/ScriptConverter.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

TEST(DeclaredTypesTest, RecordsErrorsAndExtensionsInOneRun) {
  Syntax::ScriptConverter::Install();
  PackageRegistry::InstallFactories(&CorePackage::Factories());
  auto host = WendrilHost::Text();
  {
    Interpreter interpreter(host);
    interpreter.Run(interpreter.LoadText(
        u"type Point {\n  x: number\n  y: number = 0\n  fn sum() => $x + $y\n}\n"
        u"error Missing { what: string }\n"
        u"extend Point {\n  fn twice() => $this->sum() * 2\n}\n"
        u"$p = Point(x: 2, y: 3)\necho $p->twice()\n"
        u"try {\n  throw Missing(what: \"page\")\n} catch Missing as err {\n  echo $err.what\n}\n",
        std::u16string(u"/t/types.wendril")));
  }
  EXPECT_EQ(Syntax::Utf8::Encode(host->OutText()), "10\npage\n");
}

// The owner's view of a module is published on it for lock-free conversions;
// another interpreter reading the module gets a view of its own and leaves the
// owner's in place.
TEST(DeclaredTypesTest, TypeViewOfAModuleBelongsToItsOwner) {
  Syntax::ScriptConverter::Install();
  PackageRegistry::InstallFactories(&CorePackage::Factories());
  auto host = WendrilHost::Text();
  Interpreter owner(host);
  Interpreter other(host);
  Module& module = owner.LoadText(u"echo 1\n", std::u16string(u"/t/view.wendril"));
  const ITypeModule* own = owner.Types().ModuleFor(module);
  EXPECT_EQ(module.TypeModule.load(), own);
  EXPECT_EQ(owner.Types().ModuleFor(module), own);
  const ITypeModule* theirs = other.Types().ModuleFor(module);
  EXPECT_NE(theirs, own);
  EXPECT_EQ(other.Types().ModuleFor(module), theirs);
  EXPECT_EQ(module.TypeModule.load(), own);
  EXPECT_EQ(ScriptTypes::ModuleOf(theirs), &module);
  EXPECT_EQ(owner.Types().ModuleFor(module), own);
}

// A throw asks its scope for the error type and keeps nothing of it: a scope made for the throw
// (a call's frame, a record method's fields) goes when its run does, whatever the count of throws.
TEST(DeclaredTypesTest, ErrorMadeInAScopeLeavesTheScopeFree) {
  Syntax::ScriptConverter::Install();
  PackageRegistry::InstallFactories(&CorePackage::Factories());
  auto host = WendrilHost::Text();
  Interpreter interpreter(host);
  const ScopeRef root = Scope::Root(interpreter.ThreadedFlag());
  const ScopeRef scope = Scope::Child(root.Get());
  for (int i = 0; i < 3; ++i) {
    const WendrilException error =
        interpreter.Types().NewError(*scope, std::u16string(u"Validation"), u"bad", Value());
    EXPECT_EQ(error.Type(), u"Validation");
  }
  EXPECT_EQ(scope->RefCount(), 1u);
}

}  // namespace
}  // namespace Wendril::Core
