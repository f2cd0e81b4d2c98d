// The tokens of the sign-in package besides the session: API tokens (bearer sign-in), password
// reset tokens (kept only as a digest, good once) and e-mail verification tokens (signed with
// the application secret, kept nowhere).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {
class CallContext;
class PackageBuilder;
}  // namespace Wendril::Core

namespace Wendril::Auth {

class AuthApp;

namespace Tokens {

// Every API token starts with it.
inline constexpr std::u16string_view kPrefix = u"wd_";

// The commands @api_token, @api_tokens, @revoke_token, @reset_token, @reset_password,
// @verification_token and @verify_email.
void Register(Core::PackageBuilder& builder);
// The signed text of a verification token.
std::u16string VerifySigned(std::u16string_view id, std::int64_t expiry, std::u16string_view email);
// Whether the user's e-mail address is verified.
bool IsVerified(const Core::Value& user);

}  // namespace Tokens
}  // namespace Wendril::Auth
