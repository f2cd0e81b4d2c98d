// The `Wendril.Data` package: the `transaction` element, the `@db`, `@sql` and `@queries`
// commands, the `$db` variable, and the methods of queries, grouped queries and databases.
// The registry makes it on a script's first `import Wendril.Data`.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Data/SqlStatement.h"

namespace Wendril::Data {

class Database;
class Dialect;
class Query;

class DataPackage final : public Core::WendrilPackage {
 public:
  DataPackage();
  static std::unique_ptr<Core::WendrilPackage> Make() { return std::make_unique<DataPackage>(); }
  // The migration elements live above this library; the program installs their registration
  // before any package registers (without it, migration files aren't understood).
  using ElementsHook = void (*)(Core::PackageBuilder& builder);
  static void SetMigrationElements(ElementsHook hook) noexcept;

  // Argument readers the handlers share.
  // A column, relation, table or connection name: a word, or non-blank text.
  static std::u16string Word(const Core::Value& value, std::u16string_view label);
  // A whole number from 0 up to the largest count a query takes.
  static std::int64_t Count(const Core::Value& value, std::u16string_view label);
  // The database of a `database` receiver (`$db` or a handle).
  static Database& DatabaseOf(const Core::Value& value);
  // The receiver as a query; a model type gives a new query over its table.
  static Core::Ref<Query> QueryOf(const Core::Value& value, Core::CallContext& call);

  // SQL text with { expression } parts turned into a statement whose parameters are the
  // expressions' values; "{{" and "}}" stand for braces.
  static SqlStatement Bind(Core::CallContext& call, std::u16string_view text,
                           const Dialect& dialect);
  // Runs the statement; with an `as` argument at `as_position` (or named) the rows are shaped
  // to the type it names.
  static Core::Value RunSql(Core::CallContext& call, Database& db, std::u16string_view text,
                            std::size_t as_position);

 protected:
  void Register(Core::PackageBuilder& builder) override;

 private:
  static void RegisterDatabase(Core::PackageBuilder& builder);
  static void RegisterQueries(Core::PackageBuilder& builder);
  static void RegisterModels(Core::PackageBuilder& builder);
};

}  // namespace Wendril::Data
