// A finished web answer: what every handler of a served site produces and the
// page server writes. Made by the page server, the HTTP application and the
// static files; read by the page server's checks and writer.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Wendril::Web {

struct PageResult {
  int Status = 200;
  std::u16string ContentType = u"text/html; charset=utf-8";
  std::u16string Body;
  // Raw bytes sent instead of `Body`.
  std::optional<std::string> BodyBytes;
  // A file (full path) sent instead of either body.
  std::optional<std::u16string> File;
  // Names compared ignoring case; `Set` replaces.
  std::vector<std::pair<std::u16string, std::u16string>> Headers;
  std::vector<std::u16string> Cookies;

  const std::u16string* Header(std::u16string_view name) const;
  void Set(std::u16string_view name, std::u16string value);
  // A result with that status, the default content type and an empty body.
  static PageResult Bare(int status) {
    PageResult result;
    result.Status = status;
    return result;
  }
};

}  // namespace Wendril::Web
