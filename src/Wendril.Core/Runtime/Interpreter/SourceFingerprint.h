// Content hashes of a script's parts: each top-level declaration, each method
// of a declared type, each test block, and the rest, so that an edit inside
// one function changes that function's hash only. `Hash` is also the one
// content hash of the check cache and the test reach cache. Made by the test
// command and the check command; DependencyTrace uses DeclarationAt.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Syntax/Text/TextSpan.h"

namespace Wendril::Syntax {
class MarkupElement;
}

namespace Wendril::Core {

class SourceFingerprint {
 public:
  // A declaration or member with its key, element and (for a type) methods.
  struct Declaration {
    std::u16string Key;
    const Syntax::MarkupElement* Element = nullptr;
    std::vector<const Syntax::MarkupElement*> Members;
  };

  // The hash of the text outside top-level declarations and test blocks.
  std::u16string RestHash;
  std::map<std::u16string, std::u16string, std::less<>> Parts;
  std::vector<std::u16string> TestHashes;

  // "*" gives RestHash; a declaration or member key its hash; else none.
  std::optional<std::u16string> Of(std::u16string_view part) const;

  // The path decides the form by its extension only.
  static SourceFingerprint Of(std::u16string_view path, std::u16string_view text);
  // None when the file is missing or cannot be read.
  static std::optional<SourceFingerprint> ForFile(std::u16string_view path);
  static std::u16string TestHash(const Syntax::MarkupElement& test, std::u16string_view source);
  // 24 lower-case hex digits of SHA-256 over the UTF-8 text, CR LF read as
  // LF; none hashes as the empty text.
  static std::u16string Hash(std::optional<std::u16string_view> text);
  // "fn:main" for a declaration element, else none.
  static std::optional<std::u16string> KeyOf(const Syntax::MarkupElement& element);
  // Each top-level declaration, then its methods as "key/member".
  static std::vector<Declaration> DeclarationsOf(const Syntax::MarkupElement& root);
  static std::vector<const Syntax::MarkupElement*> TestBlocks(const Syntax::MarkupElement& root);
  static std::u16string_view Slice(std::u16string_view text, Syntax::TextSpan span);
  // The range's text with the spans cut out (each replaced by U+0001 with a
  // marker; without one the white space before each cut goes too).
  static std::u16string Without(std::u16string_view text, Syntax::TextSpan range,
                                std::vector<Syntax::TextSpan> spans, bool marker);
  // The key of the smallest declaration or member whose span holds the
  // offset (the first found on ties), or none.
  static std::optional<std::u16string> DeclarationAt(const Syntax::MarkupElement& root,
                                                     std::int32_t offset);
};

}  // namespace Wendril::Core
