// Small text and name helpers that both writers of the converter share.
// Internal to the converter.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Wendril::Syntax::ConvertText {

inline std::u16string WithoutCarriageReturns(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    out += text[i];
  }
  return out;
}

// The lines between line feeds; views into `text`.
inline std::vector<std::u16string_view> SplitLines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  size_t start = 0;
  while (true) {
    const size_t lf = text.find(u'\n', start);
    if (lf == std::u16string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, lf - start));
    start = lf + 1;
  }
}

inline size_t CountLineFeeds(std::u16string_view text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), u'\n'));
}

inline std::u16string Join(const std::vector<std::u16string>& parts, std::u16string_view glue) {
  std::u16string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += glue;
    out += parts[i];
  }
  return out;
}

inline std::u16string_view StripWendril(std::u16string_view name) {
  if (name.starts_with(u"Wendril.")) name.remove_prefix(8);
  return name;
}

// The packages of the elements the code form names by their bare name.
inline std::optional<std::u16string_view> TablePackage(std::u16string_view bare) {
  if (bare == u"Window") return u"Wendril.UI";
  if (bare == u"Routes") return u"Wendril.Http";
  if (bare == u"Document") return u"Wendril.Document";
  return std::nullopt;
}

}  // namespace Wendril::Syntax::ConvertText
