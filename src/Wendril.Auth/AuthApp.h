// The sign-in state one served application shares between its requests: its settings, the
// record stores of users, sessions, API tokens and reset tokens, the named stores, the counters
// of failed sign-ins, and the small cryptographic helpers of every sign-in flow (session ids,
// CSRF tokens, record keys, fixed-time comparison, the clock). One per project folder and
// `http.auth` settings in a process.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Wendril.Auth/RecordStore.h"
#include "Wendril.Core/Projects/AuthSettings.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Data {
class KeyValueTable;
class ModelStore;
}  // namespace Wendril::Data

namespace Wendril::Auth {

class AuthApp {
 public:
  struct Folders {
    std::u16string Data;
    std::u16string State;
  };

  AuthApp(std::u16string project_folder, std::u16string app_name, Core::AuthSettings settings);
  ~AuthApp();
  AuthApp(const AuthApp&) = delete;
  AuthApp& operator=(const AuthApp&) = delete;

  const std::u16string ProjectFolder;
  const std::u16string AppName;
  const Core::AuthSettings Settings;
  std::unique_ptr<RecordStore> Users;
  std::unique_ptr<RecordStore> Sessions;
  std::unique_ptr<RecordStore> Tokens;
  std::unique_ptr<RecordStore> Resets;
  std::u16string StateFolder;
  // The key/value table on wendril_sessions when sessions are kept in the database, else null.
  std::shared_ptr<Data::KeyValueTable> SessionTable;
  // The model store behind `Users` when http.auth.users names a model, else null.
  std::shared_ptr<Data::ModelStore> UserModel;

  // The application of a project folder and its settings, made once per pair in the process.
  static std::shared_ptr<AuthApp> For(const std::u16string& folder,
                                      const Core::AuthSettings& settings);
  // The project file found upward from the folder gives the folder and settings; without
  // one, the folder itself and the defaults.
  static std::shared_ptr<AuthApp> ForFolder(const std::u16string& folder);
  // (data folder, state folder): users in the first; sessions, tokens and resets in the second.
  static Folders StorageFolders(const std::u16string& project_folder,
                                const std::u16string& app_name, const Core::AuthSettings& settings);
  // The cleaned application name of a project folder, used for the per-user folders.
  static std::u16string AppNameOf(const std::u16string& folder);
  // The settings as a map, in the order that makes the application's key.
  static Core::Value Describe(const Core::AuthSettings& settings);

  // The named store, made on first use.
  RecordStore& Store(const std::u16string& name);
  // Reports one record write; every 200th sweeps out the expired records.
  void Wrote();
  // Deletes the records whose `expires` has passed; how many went.
  int Sweep();

  // 32 random bytes in base64url, a dot, and this application's signature of them.
  static std::u16string NewSessionId();
  static bool IsSessionId(const std::optional<std::u16string>& text);
  static std::u16string SessionSignature(std::u16string_view text);
  static std::u16string CsrfFor(std::u16string_view session_id);
  // The lower-case hex SHA-256 of the text: the only form a secret is stored under.
  static std::u16string KeyOf(const std::optional<std::u16string>& text);
  static std::u16string RandomToken();
  // False when either is missing; otherwise a fixed-time comparison of the UTF-8 bytes.
  static bool SameSecret(const std::optional<std::u16string>& a,
                         const std::optional<std::u16string>& b);

  // Seconds since 1970 with the fraction, and "yyyy-MM-ddTHH:mm:ssZ", from the one clock.
  static double Now();
  static std::u16string Stamp();
  // Replaces the clock (tests); none restores the system's.
  static void SetClock(std::function<double()> clock);

  // The sign-in throttle: a fixed window of http.auth.lockout seconds from the first failure.
  void CheckAttempts(const std::u16string& key);
  void Failed(const std::u16string& key);
  void Succeeded(const std::u16string& key);
  void ReserveAttempt(const std::u16string& key);

 private:
  struct Attempt {
    int Count = 0;
    double First = 0;
  };
  std::recursive_mutex attempts_lock_;
  std::map<std::u16string, Attempt> attempts_;
  double last_prune_ = 0;
  std::mutex named_lock_;
  std::map<std::u16string, std::unique_ptr<RecordStore>, std::less<>> named_;
  std::atomic<long long> writes_{0};
  bool memory_ = false;
};

}  // namespace Wendril::Auth
