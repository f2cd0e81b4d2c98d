// Defaults for `wendril serve` (`serve`, `serve.docker`) and the OpenAPI
// document settings (`http.openapi`). Command-line options win over them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Wendril::Core {

struct OpenApiSettings {
  // None means on except in production.
  std::optional<bool> Enabled;
  std::optional<std::u16string> Title;
  std::optional<std::u16string> Version;
  std::optional<std::u16string> Description;
  std::u16string Routes = u"auto";
  std::optional<std::u16string> File;

  // "auto", "api", "all".
  static const std::vector<std::u16string>& RouteChoices();
  bool ServedIn(bool production) const { return Enabled ? *Enabled : !production; }
};

struct DockerServeSettings {
  // None leaves the choice to Docker serve.
  std::optional<bool> Enabled;
  bool Build = true;
  std::optional<std::u16string> ComposeFile;
  std::u16string Service = u"app";
  // Null uses the image's own files.
  std::optional<std::u16string> Mount = u"/app";
};

struct ServeSettings {
  std::u16string Root = u".";
  std::optional<std::u16string> Public;
  int32_t Port = 8080;
  std::u16string Host = u"localhost";
  bool Docs = false;
  std::optional<int32_t> DocsPort;
  DockerServeSettings Docker;
};

}  // namespace Wendril::Core
