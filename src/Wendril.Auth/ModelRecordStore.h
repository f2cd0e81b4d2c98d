// The users record store of an application whose http.auth.users names a data model: each
// user is a record of that model, shown to the sign-in code as a map whose password field is
// given as `password_hash`, and handed back to scripts as the model record itself.
#pragma once

#include <memory>
#include <string>

#include "Wendril.Auth/RecordStore.h"
#include "Wendril.Data/ModelStore.h"

namespace Wendril::Auth {

class ModelRecordStore final : public RecordStore {
 public:
  // The model's store, or the Config error of a model that can't keep users.
  static std::shared_ptr<Data::ModelStore> Load(const std::u16string& project_folder,
                                                const std::u16string& model, bool passkey_signup);
  explicit ModelRecordStore(std::shared_ptr<Data::ModelStore> model);

  Core::Value Get(std::u16string_view key) override;
  void Put(std::u16string_view key, const Core::Value& record) override;
  bool Delete(std::u16string_view key) override;
  Pairs All() override;
  std::u16string Add(const Core::Value& record) override;
  Core::Value FindBy(std::u16string_view field, const Core::Value& value) override;
  std::size_t Count() override;
  Core::Value Present(const Core::Value& record, const Core::Value& shown) override;

 private:
  Core::Value Map(const Core::Value& record) const;
  Data::ModelStore::Values FieldValues(const Core::Value& map, bool replace) const;
  std::u16string KeyText(const Core::Value& record) const;

  std::shared_ptr<Data::ModelStore> model_;
  std::u16string password_field_;
};

}  // namespace Wendril::Auth
