// The jwt type: a JSON Web Token of three base64url pieces whose header and
// claims can be read. The signature is not checked, so the claims are never
// evidence of who sent the token.
#pragma once

#include "Wendril.Core/Runtime/Natives/NativeType.h"

namespace Wendril::Core {

class JwtType final : public NativeType {
 public:
  std::u16string Name() const override { return u"jwt"; }
  std::u16string Description() const override {
    return u"A JSON Web Token: three base64url parts. Its claims can be read; its signature "
           u"isn't checked.";
  }
  std::u16string Example() const override { return u"'Qk7rTfW2xLmP9dNcVa3u.Hs8Jq2LwZp4Xn6R.mtk'"; }
  bool Parse(std::u16string_view text, Value& result,
             std::optional<std::u16string>& problem) const override;
  const Equality& GetEquality() const override { return Equality::Text(); }
  const Ordering& GetOrdering() const override { return Ordering::None(); }
  void DeclareOperators(NativeOperators&) const override {}
  void DeclareMembers(NativeMembers& members) const override;
};

}  // namespace Wendril::Core
