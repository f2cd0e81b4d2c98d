// A host's translator as scripts reach it: one `Translator` kept in the
// host's items under "Translator", made on first use with the `i18n` settings
// of the asking script's folder, and a missing-translation warning logged once
// per locale and key. The core package's translation commands and money's
// ->format() read it; the page runtime hands it the request it serves.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class Translator;
class WendrilHost;

namespace HostTranslator {

// The host's translator; `folder` is the asking script's folder (the host's
// working folder when empty). The Config error for an `i18n` setting that is
// not a map.
// Its first locale is the first of: the best available locale for the
// request's wishes (SetRequest), the `i18n.locale` setting, WENDRIL_LOCALE,
// the best available locale for the system's language, the default locale.
Translator& For(WendrilHost& host, std::u16string_view folder,
                const std::optional<std::u16string>& script = std::nullopt);

// The page request a host serves, as a map (`locale`, `query`, `cookies`,
// `headers`), kept under "Wendril.I18n.Request" for the translator to come.
void SetRequest(WendrilHost& host, const Value& request);
// The request map set on the host, or null.
Value RequestOf(const WendrilHost& host);
// The locale a route or the locale element chose on the host's translator;
// none when it has no translator or nothing was chosen. Never makes one.
std::optional<std::u16string> ChosenOn(const WendrilHost& host);
// The system's language as a locale wish ("en_US"), or none.
std::optional<std::u16string> SystemLanguage();

}  // namespace HostTranslator

}  // namespace Wendril::Core
