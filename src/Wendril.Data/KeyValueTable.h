// Text values under (scope, key) pairs in one table, with an optional expiry in milliseconds:
// the store behind database caches, sessions and tokens. It works outside the caller's
// transactions (every operation commits on a connection of its own) and makes its table on
// first use, or requires that a migration made it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Wendril.Data/Database.h"

namespace Wendril::Core {
class WendrilHost;
}

namespace Wendril::Data {
class DbConnection;
struct DbResult;
struct SqlStatement;

class KeyValueTable {
 public:
  struct Entry {
    std::u16string Value;
    std::optional<std::int64_t> Expires;
    bool LiveAt(std::int64_t now) const { return !Expires || now < *Expires; }
  };
  struct Listed {
    std::u16string Key;
    std::u16string Value;
    std::optional<std::int64_t> Expires;
  };
  // One transaction's connection, for work that must see and change rows together.
  class Tx {
   public:
    explicit Tx(DbConnection& connection) : connection_(connection) {}
    DbResult Rows(const SqlStatement& statement);
    std::int64_t Execute(const SqlStatement& statement);

   private:
    DbConnection& connection_;
  };

  // `connection` none is the default connection; `host` none uses the test host of this flow
  // when a test runs, else a plain host for `folder`.
  KeyValueTable(std::u16string folder, std::u16string table, bool create,
                std::optional<std::u16string> connection, Core::WendrilHost* host);

  std::optional<Entry> Get(const std::u16string& scope, const std::u16string& key,
                           std::int64_t now);
  void Put(const std::u16string& scope, const std::u16string& key, const std::u16string& value,
           std::optional<std::int64_t> expires);
  bool PutIfAbsent(const std::u16string& scope, const std::u16string& key,
                   const std::u16string& value, std::optional<std::int64_t> expires,
                   std::int64_t now);
  Entry Update(const std::u16string& scope, const std::u16string& key, std::int64_t now,
               const std::function<Entry(const std::optional<Entry>&)>& change);
  bool Delete(const std::u16string& scope, const std::u16string& key);
  bool DeleteIf(const std::u16string& scope, const std::u16string& key,
                const std::u16string& value);
  std::optional<std::u16string> Take(const std::u16string& scope, const std::u16string& key,
                                     std::int64_t now);
  std::vector<Listed> All(const std::u16string& scope, std::int64_t now);
  std::int64_t Clear(const std::u16string& scope, std::int64_t now);

  // The row id: the SHA-256 of scope, a line feed and key.
  static std::u16string Id(std::u16string_view scope, std::u16string_view key);
  void Ensure();
  // Runs `work` in one transaction of its own, committed when it returns.
  void Transaction(const std::function<void(Tx&)>& work);
  Database& Db() const { return *db_.Get(); }

 private:
  // The put statement: an insert that replaces the value and expiry of an existing row.
  SqlStatement PutStatement(const std::u16string& scope, const std::u16string& key,
                            const std::u16string& value, std::optional<std::int64_t> expires,
                            bool ignore) const;
  SqlStatement SelectLocked(const std::u16string& id) const;

  // Held: a test file's database goes with its host, and a table may be kept longer.
  Ref<Database> db_;
  std::u16string table_;
  bool create_;
};

}  // namespace Wendril::Data
