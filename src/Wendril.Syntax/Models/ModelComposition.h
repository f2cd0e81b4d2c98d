// A model's bases and the settings they pass on: reading the `with` text of a `model` element
// (`[UID, Publishable(hidden: [])]`) into bases, and merging the inheritable settings of the
// bases, their bracket settings and the model's own. Used when a model is declared and by the
// checker, which checks the same text.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Wendril::Syntax {

struct ModelComposition {
  // Setting name to its raw text, exact keys.
  using Options = std::map<std::u16string, std::u16string>;

  struct Base {
    std::u16string Name;
    Options Settings;
    friend bool operator==(const Base&, const Base&) = default;
  };

  // The settings a model passes on to the models that extend it, in table order.
  static const std::vector<std::u16string_view>& BaseOptions();
  // The bases in written order; false with the message when the text can't be read. No text
  // gives true and no bases.
  static bool TryReadBases(std::optional<std::u16string_view> text, std::vector<Base>& bases,
                           std::u16string& message);
  // Later bases over earlier ones, a base's bracket settings over its own merged settings (null
  // for a plain record type), and the model's own inheritable settings over all.
  static Options Merge(const std::vector<std::pair<const Options*, const Base*>>& bases,
                       const Options& own);
};

}  // namespace Wendril::Syntax
