// The record stores every piece of sign-in state lives in: small JSON-shaped records (maps)
// under short keys, kept in memory or as one JSON file per record. Callers see only the
// abstract contract, so a setting switches the storage without touching them.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Data {
class KeyValueTable;
}

namespace Wendril::Auth {

class RecordStore {
 public:
  using Pairs = std::vector<std::pair<std::u16string, Core::Value>>;

  virtual ~RecordStore();

  // The record (a fresh map), or null.
  virtual Core::Value Get(std::u16string_view key) = 0;
  virtual void Put(std::u16string_view key, const Core::Value& record) = 0;
  // True when a record was removed.
  virtual bool Delete(std::u16string_view key) = 0;
  virtual Pairs All() = 0;

  // Stores the record under a new random UUID, which becomes its "id"; gives the id.
  virtual std::u16string Add(const Core::Value& record);
  // The first record whose field, as text, equals the value ignoring case; a missing or null
  // field matches null.
  virtual Core::Value FindBy(std::u16string_view field, const Core::Value& value);
  virtual std::size_t Count();
  // The record, removed in the same step: of two callers, at most one gets it.
  virtual Core::Value Take(std::u16string_view key);
  // What scripts see for a stored user: the public copy, unless the store knows better.
  virtual Core::Value Present(const Core::Value& record, const Core::Value& shown);

  // The key itself when it fits ^[a-z0-9][a-z0-9-]{0,127}$, else an Argument error.
  static std::u16string Check(std::u16string_view key);
  static bool Fits(std::u16string_view key) noexcept;
};

// Compact JSON texts in a map under one lock; the contents end with the process.
class MemoryRecordStore final : public RecordStore {
 public:
  Core::Value Get(std::u16string_view key) override;
  void Put(std::u16string_view key, const Core::Value& record) override;
  bool Delete(std::u16string_view key) override;
  Pairs All() override;
  Core::Value Take(std::u16string_view key) override;

 private:
  std::mutex lock_;
  std::map<std::u16string, std::string, std::less<>> entries_;
};

// One indented JSON file per record, named after its key; writes go through a uniquely named
// temporary file and a rename, takes through a rename, so readers never see part of a record.
class FileRecordStore final : public RecordStore {
 public:
  explicit FileRecordStore(std::u16string folder) : Folder(std::move(folder)) {}

  const std::u16string Folder;

  Core::Value Get(std::u16string_view key) override;
  void Put(std::u16string_view key, const Core::Value& record) override;
  bool Delete(std::u16string_view key) override;
  Pairs All() override;
  Core::Value Take(std::u16string_view key) override;
};

// Rows of one scope of the application's key/value table (wendril_sessions): the stores of
// an application whose sessions are kept in its database.
class DatabaseRecordStore final : public RecordStore {
 public:
  DatabaseRecordStore(std::shared_ptr<Data::KeyValueTable> table, std::u16string scope)
      : Table(std::move(table)), Scope(std::move(scope)) {}

  const std::shared_ptr<Data::KeyValueTable> Table;
  const std::u16string Scope;

  Core::Value Get(std::u16string_view key) override;
  void Put(std::u16string_view key, const Core::Value& record) override;
  bool Delete(std::u16string_view key) override;
  Pairs All() override;
  std::size_t Count() override;
  Core::Value Take(std::u16string_view key) override;
};

}  // namespace Wendril::Auth
