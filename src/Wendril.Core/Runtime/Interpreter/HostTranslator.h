// A host's translator as scripts reach it: one `Translator` kept in the
// host's items under "Translator", made on first use with the `i18n` settings
// of the asking script's folder, and a missing-translation warning logged once
// per locale and key. The core package's translation commands and money's
// ->format() read it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Wendril::Core {

class Translator;
class WendrilHost;

namespace HostTranslator {

// The host's translator; `folder` is the asking script's folder (the host's
// working folder when empty). The Config error for an `i18n` setting that is
// not a map.
Translator& For(WendrilHost& host, std::u16string_view folder,
                std::optional<std::u16string> script = std::nullopt);

}  // namespace HostTranslator

}  // namespace Wendril::Core
