// The readers of `http.openapi`, `serve` and `serve.docker`.
#include "Wendril.Core/Projects/ProjectJson.h"
#include "Wendril.Core/Projects/SettingsSections.h"

namespace Wendril::Core {

// ReadOpenApi compares against these exactly, so "Auto" is refused. Its warning spells the choices
// out again and has to be kept in step with this list.
const std::vector<std::u16string>& OpenApiSettings::RouteChoices() {
  static const std::vector<std::u16string> choices{u"auto", u"api", u"all"};
  return choices;
}

// A bare true or false sets only Enabled and leaves the other settings alone. An object is read
// key by key, and a refused value leaves its field as it was. An object without "enabled" doesn't
// touch Enabled; while that is unset, ServedIn goes by whether this is production.
void ProjectConfig::ReadOpenApi(const JsonElement& element, OpenApiSettings& settings,
                                ProjectConfig& config) {
  const JsonValue& v = element.V;
  if (v.IsBool()) {
    settings.Enabled = v.GetBool();
    return;
  }
  if (!Object(element, u"http.openapi", config)) return;
  for (auto it = v.MemberBegin(); it != v.MemberEnd(); ++it) {
    std::u16string key(JsonText(it->name));
    const JsonValue& value = it->value;
    // Shared by the four plain text settings. It captures this round's key and value by reference,
    // so it must not outlive the loop body.
    auto text = [&](std::optional<std::u16string>& field) {
      if (value.IsString()) {
        field = std::u16string(JsonText(value));
      } else {
        config.Warnings.push_back(u"http.openapi." + key + u" should be a string.");
      }
    };
    if (key == u"enabled") {
      if (auto flag = Bool(JsonElement{value}, u"http.openapi.enabled", config))
        settings.Enabled = *flag;
    } else if (key == u"title") {
      text(settings.Title);
    } else if (key == u"version") {
      text(settings.Version);
    } else if (key == u"description") {
      text(settings.Description);
    } else if (key == u"file") {
      text(settings.File);
    } else if (key == u"routes") {
      if (!value.IsString()) {
        config.Warnings.emplace_back(u"http.openapi.routes should be a string.");
        continue;
      }
      std::u16string routes(JsonText(value));
      bool known = false;
      for (const std::u16string& choice : OpenApiSettings::RouteChoices())
        known = known || choice == routes;
      if (known) {
        settings.Routes = routes;
      } else {
        config.Warnings.push_back(u"http.openapi.routes should be auto, api, all, not '" + routes +
                                  u"'.");
      }
    } else {
      config.Warnings.push_back(SettingsSections::Get(u"http.openapi").Unknown(key));
    }
  }
}

// Refused values are handled in two ways: root, public, host and docs go back to their built-in
// defaults, while the two ports keep what they held.
void ProjectConfig::ReadServe(const JsonElement& element, ProjectConfig& config) {
  if (!Object(element, u"serve", config)) return;
  ServeSettings& serve = config.Serve;
  for (auto it = element.V.MemberBegin(); it != element.V.MemberEnd(); ++it) {
    std::u16string key(JsonText(it->name));
    const JsonValue& value = it->value;
    if (key == u"root") {
      if (value.IsString()) {
        serve.Root = std::u16string(JsonText(value));
      } else {
        config.Warnings.emplace_back(u"serve.root should be a string.");
        // Puts the default "." back, so a value set earlier doesn't survive a later one that is
        // refused.
        serve.Root.assign(1, u'.');
      }
    } else if (key == u"public") {
      if (value.IsString()) {
        serve.Public = std::u16string(JsonText(value));
      } else {
        config.Warnings.emplace_back(u"serve.public should be a string.");
        serve.Public.reset();
      }
    } else if (key == u"host") {
      if (value.IsString()) {
        serve.Host = std::u16string(JsonText(value));
      } else {
        config.Warnings.emplace_back(u"serve.host should be a string.");
        serve.Host = u"localhost";
      }
    } else if (key == u"port") {
      // Port 0 is refused, as is 65536. The bounds also make the narrowing to int32_t lossless.
      if (auto port = WholeNumber(value, 1, 65535)) {
        serve.Port = static_cast<int32_t>(*port);
      } else {
        config.Warnings.emplace_back(u"serve.port should be a number from 1 to 65535.");
      }
    } else if (key == u"docs_port") {
      if (auto port = WholeNumber(value, 1, 65535)) {
        serve.DocsPort = static_cast<int32_t>(*port);
      } else {
        config.Warnings.emplace_back(u"serve.docs_port should be a number from 1 to 65535.");
      }
    } else if (key == u"docs") {
      // Anything but true or false warns and turns docs off, even if it was on before.
      serve.Docs = Bool(JsonElement{value}, u"serve.docs", config).value_or(false);
    } else if (key == u"docker") {
      ReadDockerServe(JsonElement{value}, config);
    } else {
      config.Warnings.push_back(SettingsSections::Get(u"serve").Unknown(key));
    }
  }
}

// Accepts a bool, the text "auto" or an object. Enabled has three states: on, off and unset, where
// unset is what "auto" means. The bool and "auto" forms return early and leave Build, Service and
// the other fields alone.
void ProjectConfig::ReadDockerServe(const JsonElement& element, ProjectConfig& config) {
  DockerServeSettings& docker = config.Serve.Docker;
  const JsonValue& v = element.V;
  if (v.IsBool()) {
    docker.Enabled = v.GetBool();
    return;
  }
  if (v.IsString() && JsonText(v) == u"auto") {
    docker.Enabled.reset();
    return;
  }
  if (!Object(element, u"serve.docker", config)) return;
  // Writing an object is itself a request for Docker, so {"service": "web"} turns it on. This has
  // to come before the loop, where an "enabled" key can still change it to false or back to unset.
  docker.Enabled = true;
  for (auto it = v.MemberBegin(); it != v.MemberEnd(); ++it) {
    std::u16string key(JsonText(it->name));
    const JsonValue& value = it->value;
    if (key == u"enabled") {
      if (value.IsString() && JsonText(value) == u"auto") {
        docker.Enabled.reset();
      } else {
        // A value that is neither "auto" nor a bool means off, not the true set before the loop.
        docker.Enabled = Bool(JsonElement{value}, u"serve.docker.enabled", config).value_or(false);
      }
    } else if (key == u"build") {
      // Falls back to true, the default of Build, so a refused value here keeps building on.
      docker.Build = Bool(JsonElement{value}, u"serve.docker.build", config).value_or(true);
    } else if (key == u"compose_file") {
      if (value.IsString()) {
        docker.ComposeFile = std::u16string(JsonText(value));
      } else {
        config.Warnings.emplace_back(u"serve.docker.compose_file should be a string.");
        docker.ComposeFile.reset();
      }
    } else if (key == u"service") {
      if (value.IsString()) {
        docker.Service = std::u16string(JsonText(value));
      } else {
        config.Warnings.emplace_back(u"serve.docker.service should be a string.");
        docker.Service = u"app";
      }
    } else if (key == u"mount") {
      // Null is a real choice here and clears Mount, whereas a value of the wrong type warns and
      // brings back "/app". The null test comes first so that null doesn't end in the warning.
      if (value.IsNull()) {
        docker.Mount.reset();
      } else if (value.IsString()) {
        docker.Mount = std::u16string(JsonText(value));
      } else {
        config.Warnings.emplace_back(u"serve.docker.mount should be a string.");
        docker.Mount = u"/app";
      }
    } else {
      config.Warnings.push_back(SettingsSections::Get(u"serve.docker").Unknown(key));
    }
  }
}

}  // namespace Wendril::Core
