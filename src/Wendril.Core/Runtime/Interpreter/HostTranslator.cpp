#include "Wendril.Core/Runtime/Interpreter/HostTranslator.h"

#include <cstdlib>
#include <memory>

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

struct TranslatorItem final : HostItem {
  TranslatorItem(std::u16string base, std::u16string folder, std::u16string fallback)
      : Value(std::move(base), std::move(folder), std::move(fallback)) {}
  Translator Value;
};

std::optional<std::u16string> Setting(const Value& i18n, std::u16string_view name) {
  Value item;
  if (!i18n.IsMap() || !ConfigLoader::TryGet(i18n, name, item)) return std::nullopt;
  if (Values::Unwrap(item).IsNull()) return std::nullopt;
  return Values::ToStr(item);
}

}  // namespace

Translator& HostTranslator::For(WendrilHost& host, std::u16string_view folder_in,
                                std::optional<std::u16string> script) {
  std::u16string folder(folder_in.empty() ? std::u16string_view(host.WorkingFolder()) : folder_in);
  if (auto found = std::dynamic_pointer_cast<TranslatorItem>(host.Item(u"Translator"))) {
    return found->Value;
  }
  // The configuration is read outside the item map's lock.
  Value i18n;
  if (std::shared_ptr<ConfigValue> config = HostConfig::For(host, folder)) {
    config->EnsureLoaded();
    Value settings = config->All();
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
  auto item = host.ItemOr<TranslatorItem>(u"Translator", [&] {
    auto made = std::make_shared<TranslatorItem>(folder, locale_folder.value_or(u"locales"),
                                                 default_locale);
    WendrilHost* owner = &host;
    made->Value.SetMissingHook(
        [owner, script](std::u16string_view key, std::u16string_view locale) {
          LogEntry entry =
              LogEntry::Now(LogLevel::Warn, u"Missing translation '" + std::u16string(key) +
                                                u"' for " + std::u16string(locale));
          entry.Category = u"i18n";
          entry.Script = script;
          owner->Logs().Write(entry);
        });
    std::optional<std::u16string> wish = Setting(i18n, u"locale");
    if (!wish) {
      if (const char* env = std::getenv("WENDRIL_LOCALE"); env && *env) {
        wish = Syntax::Utf8::Decode(env);
      }
    }
    made->Value.SetCurrent(wish ? Translator::Normalise(*wish) : std::nullopt);
    return made;
  });
  return item->Value;
}

}  // namespace Wendril::Core
