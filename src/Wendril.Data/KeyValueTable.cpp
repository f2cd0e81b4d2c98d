/*
 * Keeps values under a scope and key, with an optional expiry, in one database table. Operations
 * pass through Ensure first, which creates or looks for the table and then notes it in a set
 * shared by the process, so later calls skip that work. A row is found by Id, a hash of scope and
 * key. Single statements go straight through db_, while the steps of PutIfAbsent, Update and Take
 * must hold together and run inside Transaction. Expiry is compared with the caller's now, so both
 * must use the same clock and unit.
 */
#include "Wendril.Data/KeyValueTable.h"

#include <mutex>
#include <set>

#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Services/AppFolders.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Data/DataText.h"
#include "Wendril.Data/Database.h"
#include "Wendril.Data/Dialect.h"
#include "Wendril.Data/Rows.h"
#include "Wendril.Data/SqlWriter.h"

namespace Wendril::Data {

namespace {

std::mutex& EnsuredLock() {
  static std::mutex lock;
  return lock;
}
// By the database's dialect and connection text, not the handle's address, which a later test
// file's database may take.
std::set<std::pair<std::u16string, std::u16string>>& Ensured() {
  static std::set<std::pair<std::u16string, std::u16string>> ensured;
  return ensured;
}

DbValue Text(const std::u16string& text) { return DbValue::String(text); }
// No expiry is stored as null, which the queries below treat as never expiring.
DbValue Expiry(std::optional<std::int64_t> ms) {
  return ms ? DbValue::Integer(*ms) : DbValue::Null();
}

std::u16string TextOf(const DbValue& value) { return Core::Values::ToStr(Rows::Plain(value)); }

std::optional<std::int64_t> ExpiryOf(const DbValue& value) {
  switch (value.Type) {
    case DbValue::Kind::Null:
      return std::nullopt;
    case DbValue::Kind::Integer:
      return value.Int;
    case DbValue::Kind::Unsigned:
      return static_cast<std::int64_t>(value.UInt);
    default: {
      // Any other stored type is read as a number through a double and loses its fraction, so
      // 1500.9 becomes 1500.
      const double d = Core::Values::ToNumber(Rows::Plain(value), u"expires");
      return static_cast<std::int64_t>(d);
    }
  }
}

}  // namespace

KeyValueTable::KeyValueTable(std::u16string folder, std::u16string table, bool create,
                             std::optional<std::u16string> connection, Core::WendrilHost* host)
    : table_(std::move(table)), create_(create) {
  std::shared_ptr<Core::WendrilHost> plain;
  // Without a host the test host is used, and failing that a plain one working in the given
  // folder, so Database::For gets a host in each case.
  if (!host) host = Core::AppFolders::TestHost();
  if (!host) {
    plain = Core::WendrilHost::Text();
    plain->SetWorkingFolder(folder);
    host = plain.get();
  }
  db_ = Ref<Database>(&Database::For(host, folder, connection));
}

std::u16string KeyValueTable::Id(std::u16string_view scope, std::u16string_view key) {
  // The hash has a fixed length, so the primary key stays short however long the key is. The
  // newline keeps scope "ab" with key "c" apart from scope "a" with key "bc".
  return DataText::Sha256(std::u16string(scope) + u"\n" + std::u16string(key));
}

void KeyValueTable::Ensure() {
  const auto pair =
      std::make_pair(db_->Kind().Name() + u"|" + db_->Settings().ConnectionString, table_);
  {
    // The lock is let go before the database is asked, so slow statements don't hold up other
    // tables. Two threads may therefore both do the work below.
    std::lock_guard guard(EnsuredLock());
    if (Ensured().count(pair)) return;
  }
  const Dialect& d = db_->Kind();
  if (create_) {
    const std::vector<std::u16string> parts = {
        d.Quote(u"id") + u" " + d.KeyText() + u" PRIMARY KEY",
        d.Quote(u"scope") + u" " + d.KeyText() + u" NOT NULL",
        d.Quote(u"key") + u" " + d.LongText() + u" NOT NULL",
        d.Quote(u"value") + u" " + d.LongText() + u" NOT NULL",
        d.Quote(u"expires") + u" " + d.BigInteger()};
    const std::vector<TableIndex> indexes = {{u"ix_" + table_ + u"_scope", {u"scope"}, false}};
    // The last argument asks for IF NOT EXISTS, since the table may remain from an earlier
    // process.
    for (const std::u16string& statement : d.CreateTable(table_, parts, indexes, true)) {
      db_->Execute(nullptr, SqlStatement::Plain(statement), table_);
    }
  } else {
    // A table that may not be created here must already exist; otherwise the error names the
    // command to run.
    const auto tables = db_->Tables(nullptr);
    if (std::find(tables.begin(), tables.end(), table_) == tables.end()) {
      throw Core::WendrilException(
          u"The table " + table_ + u" isn't in the database yet. Run wendril db migrate.",
          u"Config");
    }
  }
  // Noted only after success, so a failure above is tried again on the next call. Nothing removes
  // a pair, so a table dropped later isn't made again by this process.
  std::lock_guard guard(EnsuredLock());
  Ensured().insert(pair);
}

DbResult KeyValueTable::Tx::Rows(const SqlStatement& statement) {
  return connection_.Run(statement.Command());
}

std::int64_t KeyValueTable::Tx::Execute(const SqlStatement& statement) {
  return Rows(statement).Changed;
}

void KeyValueTable::Transaction(const std::function<void(Tx&)>& work) {
  // Runs before Begin, so creating the table stays outside the transaction.
  Ensure();
  db_->With(nullptr, std::nullopt, [&](DbConnection& connection) {
    connection.Begin();
    try {
      Tx tx(connection);
      // The work must send its statements through tx, which is bound to this connection, for
      // commit and rollback to cover them.
      work(tx);
      connection.Commit();
    } catch (...) {
      try {
        connection.Rollback();
      } catch (const DbError&) {
        // The work's own failure is the one to report.
      }
      // The inner catch has ended by now, so this rethrows the first exception and not the one
      // from Rollback.
      throw;
    }
  });
}

SqlStatement KeyValueTable::PutStatement(const std::u16string& scope, const std::u16string& key,
                                         const std::u16string& value,
                                         std::optional<std::int64_t> expires, bool ignore) const {
  const Dialect& d = db_->Kind();
  SqlWriter writer(d);
  writer.Text(u"INSERT INTO ").Name(table_).Text(u" (").Name(u"id").Text(u", ").Name(u"scope");
  writer.Text(u", ").Name(u"key").Text(u", ").Name(u"value").Text(u", ").Name(u"expires");
  writer.Text(u") VALUES (").Value(Text(Id(scope, key))).Text(u", ").Value(Text(scope));
  writer.Text(u", ").Value(Text(key)).Text(u", ").Value(Text(value)).Text(u", ");
  writer.Value(Expiry(expires)).Text(u")");
  const SqlStatement insert = writer.Build();
  // With ignore, an existing row stays untouched; otherwise its value and expiry are replaced.
  // Scope and key need no update, because the id is made from them.
  return insert.RewrittenInsert(ignore ? d.InsertOrIgnore(insert.Sql, u"id")
                                       : d.Upsert(insert.Sql, u"id", {u"value", u"expires"}));
}

SqlStatement KeyValueTable::SelectLocked(const std::u16string& id) const {
  SqlWriter writer(db_->Kind());
  writer.Text(u"SELECT ").Name(u"value").Text(u", ").Name(u"expires").Text(u" FROM ").Name(table_);
  writer.Text(u" WHERE ").Name(u"id").Text(u" = ").Value(Text(id));
  // Where the dialect has row locks, a found row stays locked until the transaction ends, so this
  // belongs inside Transaction.
  writer.Text(db_->Kind().Lock(u"update", false));
  return writer.Build();
}

std::optional<KeyValueTable::Entry> KeyValueTable::Get(const std::u16string& scope,
                                                       const std::u16string& key,
                                                       std::int64_t now) {
  Ensure();
  SqlWriter writer(db_->Kind());
  writer.Text(u"SELECT ").Name(u"value").Text(u", ").Name(u"expires").Text(u" FROM ").Name(table_);
  writer.Text(u" WHERE ").Name(u"id").Text(u" = ").Value(Text(Id(scope, key)));
  const DbResult result = db_->Rows(nullptr, writer.Build(), table_);
  if (result.Rows.empty()) return std::nullopt;
  Entry entry{TextOf(result.Rows[0][0]), ExpiryOf(result.Rows[0][1])};
  // An expired row looks the same to the caller as a missing one, but it stays in the table.
  if (!entry.LiveAt(now)) return std::nullopt;
  return entry;
}

void KeyValueTable::Put(const std::u16string& scope, const std::u16string& key,
                        const std::u16string& value, std::optional<std::int64_t> expires) {
  Ensure();
  db_->Execute(nullptr, PutStatement(scope, key, value, expires, false), table_);
}

bool KeyValueTable::PutIfAbsent(const std::u16string& scope, const std::u16string& key,
                                const std::u16string& value, std::optional<std::int64_t> expires,
                                std::int64_t now) {
  bool stored = false;
  Transaction([&](Tx& tx) {
    SqlWriter writer(db_->Kind());
    // An expired row has to go first, or its id would make the insert below do nothing. A row that
    // expires at 500 is already expired when now is 500.
    writer.Text(u"DELETE FROM ").Name(table_).Text(u" WHERE ").Name(u"id").Text(u" = ");
    writer.Value(Text(Id(scope, key))).Text(u" AND ").Name(u"expires").Text(u" IS NOT NULL AND ");
    writer.Name(u"expires").Text(u" <= ").Value(DbValue::Integer(now));
    tx.Execute(writer.Build());
    // The insert changes no row when a live one holds the id, and that count tells the caller who
    // won.
    stored = tx.Execute(PutStatement(scope, key, value, expires, true)) > 0;
  });
  return stored;
}

KeyValueTable::Entry KeyValueTable::Update(
    const std::u16string& scope, const std::u16string& key, std::int64_t now,
    const std::function<Entry(const std::optional<Entry>&)>& change) {
  Entry made;
  Transaction([&](Tx& tx) {
    const DbResult row = tx.Rows(SelectLocked(Id(scope, key)));
    std::optional<Entry> current;
    if (!row.Rows.empty()) {
      Entry entry{TextOf(row.Rows[0][0]), ExpiryOf(row.Rows[0][1])};
      // An expired entry is passed on as none, so change starts afresh.
      if (entry.LiveAt(now)) current = entry;
    }
    // The callback runs while the transaction is open, so it should be quick. If it throws, the
    // rollback leaves the stored row as it was.
    made = change(current);
    tx.Execute(PutStatement(scope, key, made.Value, made.Expires, false));
  });
  return made;
}

bool KeyValueTable::Delete(const std::u16string& scope, const std::u16string& key) {
  Ensure();
  SqlWriter writer(db_->Kind());
  writer.Text(u"DELETE FROM ").Name(table_).Text(u" WHERE ").Name(u"id").Text(u" = ");
  writer.Value(Text(Id(scope, key)));
  // Expiry isn't checked, so removing an expired row also returns true.
  return db_->Execute(nullptr, writer.Build(), table_) > 0;
}

bool KeyValueTable::DeleteIf(const std::u16string& scope, const std::u16string& key,
                             const std::u16string& value) {
  Ensure();
  SqlWriter writer(db_->Kind());
  writer.Text(u"DELETE FROM ").Name(table_).Text(u" WHERE ").Name(u"id").Text(u" = ");
  // The value is compared in the same statement that deletes, so no other writer can replace it
  // between check and removal.
  writer.Value(Text(Id(scope, key))).Text(u" AND ").Name(u"value").Text(u" = ").Value(Text(value));
  return db_->Execute(nullptr, writer.Build(), table_) > 0;
}

std::optional<std::u16string> KeyValueTable::Take(const std::u16string& scope,
                                                  const std::u16string& key, std::int64_t now) {
  std::optional<std::u16string> taken;
  Transaction([&](Tx& tx) {
    const std::u16string id = Id(scope, key);
    const DbResult row = tx.Rows(SelectLocked(id));
    // Returning only leaves the work function; Transaction still commits, and taken stays empty.
    if (row.Rows.empty()) return;
    SqlWriter writer(db_->Kind());
    writer.Text(u"DELETE FROM ").Name(table_).Text(u" WHERE ").Name(u"id").Text(u" = ");
    writer.Value(Text(id));
    // No deleted row means another caller took it first, so the value read above must not be
    // handed out twice.
    if (tx.Execute(writer.Build()) == 0) return;
    Entry entry{TextOf(row.Rows[0][0]), ExpiryOf(row.Rows[0][1])};
    // An expired row has been deleted by now too, but its value isn't returned.
    if (entry.LiveAt(now)) taken = entry.Value;
  });
  return taken;
}

std::vector<KeyValueTable::Listed> KeyValueTable::All(const std::u16string& scope,
                                                      std::int64_t now) {
  Ensure();
  SqlWriter writer(db_->Kind());
  writer.Text(u"SELECT ").Name(u"key").Text(u", ").Name(u"value").Text(u", ").Name(u"expires");
  writer.Text(u" FROM ").Name(table_).Text(u" WHERE ").Name(u"scope").Text(u" = ");
  // The database filters here, by the same rule as PutIfAbsent: at now 500 an expiry of 500 is
  // left out and 501 is listed.
  writer.Value(Text(scope)).Text(u" AND (").Name(u"expires").Text(u" IS NULL OR ");
  writer.Name(u"expires").Text(u" > ").Value(DbValue::Integer(now)).Text(u") ORDER BY ");
  writer.Name(u"key");
  std::vector<Listed> listed;
  for (const auto& row : db_->Rows(nullptr, writer.Build(), table_).Rows) {
    listed.push_back({TextOf(row[0]), TextOf(row[1]), ExpiryOf(row[2])});
  }
  return listed;
}

std::int64_t KeyValueTable::Clear(const std::u16string& scope, std::int64_t now) {
  // Counted before the delete, which removes expired rows too: 3 live and 2 expired rows are all
  // deleted, and 3 is returned. All also calls Ensure, so it isn't repeated here.
  const auto live = static_cast<std::int64_t>(All(scope, now).size());
  SqlWriter writer(db_->Kind());
  writer.Text(u"DELETE FROM ").Name(table_).Text(u" WHERE ").Name(u"scope").Text(u" = ");
  writer.Value(Text(scope));
  db_->Execute(nullptr, writer.Build(), table_);
  return live;
}

}  // namespace Wendril::Data
