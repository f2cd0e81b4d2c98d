/*
 * Builds a host's translator from the folder's configuration, picks its first locale and keeps it
 * in the host's item map. That map is the only state the functions share: the request is stored
 * there under one key and the translator under another. The request is read only while the
 * translator is being built, so SetRequest has to run before the first For to influence the
 * locale. Later calls to For return the stored translator as it is.
 */
#include "Wendril.Core/Runtime/Interpreter/HostTranslator.h"

#include <cstdlib>
#include <memory>

#include <unicode/locid.h>

#include "Wendril.Core/Runtime/Interpreter/HostConfig.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Services/ConfigLoader.h"
#include "Wendril.Core/Runtime/Services/LogEntry.h"
#include "Wendril.Core/Runtime/Services/LogHub.h"
#include "Wendril.Core/Runtime/Services/Translator.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {

namespace {

// For returns a reference into this item, so the reference is good only while the item is held.
struct TranslatorItem final : HostItem {
  TranslatorItem(std::u16string base, std::u16string folder, std::u16string fallback)
      : Value(std::move(base), std::move(folder), std::move(fallback)) {}
  Translator Value;
};

struct RequestItem final : HostItem {
  explicit RequestItem(Value request) : Request(std::move(request)) {}
  const Value Request;
};

// None when `i18n` is not a map, the key is absent or its value is null, so callers treat all
// three as not set.
std::optional<std::u16string> Setting(const Value& i18n, std::u16string_view name) {
  Value item;
  if (!i18n.IsMap() || !ConfigLoader::TryGet(i18n, name, item)) return std::nullopt;
  if (Values::Unwrap(item).IsNull()) return std::nullopt;
  return Values::ToStr(item);
}

}  // namespace

// Only the call that builds the translator uses `folder` and `script`; once one is stored, later
// callers get it whatever they pass.
Translator& HostTranslator::For(WendrilHost& host, std::u16string_view folder_in,
                                const std::optional<std::u16string>& script) {
  std::u16string folder(folder_in.empty() ? std::u16string_view(host.WorkingFolder()) : folder_in);
  if (auto found = std::dynamic_pointer_cast<TranslatorItem>(host.Item(u"Translator"))) {
    return found->Value;
  }
  // Made whole outside the item map's lock (the configuration and the
  // translation folder are read); the first one stored wins.
  Value i18n;
  if (std::shared_ptr<ConfigValue> config = HostConfig::For(host, folder)) {
    config->EnsureLoaded();
    Value settings = config->All();
    // A missing or null `i18n` is accepted and leaves the defaults, "locales" and "en"; only
    // another value that is not a map is an error.
    if (ConfigLoader::TryGet(settings, u"i18n", i18n) && !Values::Unwrap(i18n).IsNull() &&
        !Values::Unwrap(i18n).IsMap()) {
      throw WendrilException(u"i18n should be a map, such as { folder: 'locales', default: 'en' }.",
                             u"Config");
    }
    i18n = Values::Unwrap(i18n);
  }
  std::optional<std::u16string> locale_folder = Setting(i18n, u"folder");
  std::optional<std::u16string> fallback = Setting(i18n, u"default");
  std::u16string default_locale = Translator::Normalise(fallback).value_or(std::u16string(u"en"));
  auto made =
      std::make_shared<TranslatorItem>(folder, locale_folder.value_or(u"locales"), default_locale);
  WendrilHost* owner = &host;
  // The hook runs after this call has returned, so it copies `script`. It holds the host by plain
  // pointer, so the host must outlive the translator.
  made->Value.SetMissingHook([owner, script](std::u16string_view key, std::u16string_view locale) {
    LogEntry entry = LogEntry::Now(LogLevel::Warn, u"Missing translation '" + std::u16string(key) +
                                                       u"' for " + std::u16string(locale));
    entry.Category = u"i18n";
    entry.Script = script;
    owner->Logs().Write(entry);
  });
  std::optional<std::u16string> wish = made->Value.FromRequest(RequestOf(host));
  // Each source is asked only if those before it gave nothing: a setting of "fr" wins over
  // WENDRIL_LOCALE=de. An empty variable counts as not set.
  if (!wish) wish = Setting(i18n, u"locale");
  if (!wish) {
    if (const char* env = std::getenv("WENDRIL_LOCALE"); env && *env) {
      wish = Syntax::Utf8::Decode(env);
    }
  }
  if (!wish) {
    // The system's language is matched through Best, while the setting and the variable go
    // straight to Normalise.
    if (std::optional<std::u16string> system = SystemLanguage()) wish = made->Value.Best({*system});
  }
  made->Value.SetCurrent(Translator::Normalise(wish.value_or(default_locale)));
  return host.ItemOr<TranslatorItem>(u"Translator", [&] { return made; })->Value;
}

void HostTranslator::SetRequest(WendrilHost& host, const Value& request) {
  // The server's thread makes the map; the request's interpreter reads it.
  Values::MarkShared(request);
  host.SetItem(u"Wendril.I18n.Request", std::make_shared<RequestItem>(request));
}

Value HostTranslator::RequestOf(const WendrilHost& host) {
  auto item = std::dynamic_pointer_cast<RequestItem>(host.Item(u"Wendril.I18n.Request"));
  return item ? item->Request : Value();
}

std::optional<std::u16string> HostTranslator::ChosenOn(const WendrilHost& host) {
  auto found = std::dynamic_pointer_cast<TranslatorItem>(host.Item(u"Translator"));
  return found ? found->Value.ChosenLocale() : std::nullopt;
}

// Asks ICU for its default locale; an empty name gives none, which leaves For with the default
// locale.
std::optional<std::u16string> HostTranslator::SystemLanguage() {
  const char* name = icu::Locale::getDefault().getName();
  if (!name || !*name) return std::nullopt;
  return Syntax::Utf8::Decode(name);
}

}  // namespace Wendril::Core
