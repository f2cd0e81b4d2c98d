// A small record store over one model a project declares, for host code that runs no script of
// its own (sign-in users, the model forms of web pages). The store loads the model's file into
// an interpreter it keeps, and runs every database operation under its own lock.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {
class Interpreter;
class Module;
class Record;
class WendrilHost;
}  // namespace Wendril::Core

namespace Wendril::Data {

class ModelInfo;
class Query;

class ModelStore {
 public:
  using Values = std::vector<std::pair<std::u16string, Core::Value>>;

  // The store of the model the project at or above `folder` declares; `label` says where the
  // model's name came from ("http.auth.users") in the `Config` errors.
  static std::shared_ptr<ModelStore> Load(std::shared_ptr<Core::WendrilHost> host,
                                          const std::u16string& folder, std::u16string_view model,
                                          std::u16string_view label);
  ~ModelStore();

  const std::u16string& Name() const;
  const std::u16string& Key() const;
  // The columns a new record must be given, in column order.
  std::vector<std::u16string> Fields() const;
  std::optional<std::u16string> PasswordField() const;
  ModelInfo& Model() const { return *model_; }

  // A call of the store's interpreter in the model file's scope; `operation` names it in
  // messages and must outlive the call.
  Core::CallContext Call(std::u16string_view operation) const;
  Core::Ref<Query> Rows() const;

  // The record or null.
  Core::Value Find(std::u16string_view key);
  Core::Value FindBy(std::u16string_view field, const Core::Value& value);
  std::vector<Core::Value> All();
  std::int32_t Count();
  // Password hashes among the values are stored as they are; plain passwords are hashed.
  Core::Value Create(const Values& values);
  Core::Value Update(Core::Record& record, const Values& values);
  // Removes the row, also on a soft-deleting model.
  void Delete(Core::Record& record);

  // Raises the `Config` error of an owner field or a form field a model form can't use.
  void CheckFormFields(std::u16string_view owner, const std::vector<std::u16string>& allowed);
  // Writes the submitted fields of the record with that key whose owner field holds the
  // owner's key: true when it did, false when no such record exists.
  bool UpdateOwned(const std::optional<std::u16string>& key, std::u16string_view owner,
                   const std::optional<std::u16string>& owner_key,
                   const std::vector<std::u16string>& allowed, const Values& values);

  template <class Work>
  auto Locked(Work work) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return work();
  }

 private:
  ModelStore(std::unique_ptr<Core::Interpreter> interpreter, Core::Module& module,
             ModelInfo& model);
  // The key a text names: a whole number for an integer key (digits only), else the text.
  std::optional<Core::Value> KeyValue(std::u16string_view text) const;

  std::recursive_mutex lock_;
  std::unique_ptr<Core::Interpreter> interpreter_;
  Core::Module* module_;
  ModelInfo* model_;
};

}  // namespace Wendril::Data
