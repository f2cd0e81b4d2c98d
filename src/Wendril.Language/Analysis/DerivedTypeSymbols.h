// Types written as names derived from other types: `Post.fields` (one of a
// type's field names, optionally filtered with only:, except: or relations:),
// `Post.author.name` (the type of a field; `item` steps into a list),
// `Self` inside a type, and unions such as `'draft' | 'live'`. One per
// analysed document, reached through its root scope; it makes the Symbol of
// a name once per text and enclosing type and caches failures as messages.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Wendril.Language/Analysis/Scope.h"
#include "Wendril.Syntax/Text/TextSpan.h"

namespace Wendril::Syntax {
class MarkupElement;
}

namespace Wendril::Language {

class DocumentAnalysis;
struct FieldInfo;

class DerivedTypeSymbols final : public Analysis::DerivedNameResolver {
 public:
  struct Part {
    int32_t Start = 0;
    int32_t Length = 0;
    Symbol* Type = nullptr;
    const FieldInfo* Field = nullptr;
    std::optional<std::u16string> Owner;
    bool operator==(const Part&) const = default;
  };
  struct Result {
    Symbol* Found = nullptr;
    std::optional<std::u16string> Problem;
  };

  explicit DerivedTypeSymbols(DocumentAnalysis& analysis) : analysis_(analysis) {}

  Result Find(std::u16string_view text, int32_t offset);
  Symbol* Lookup(std::u16string_view name, int32_t offset) override {
    return Find(name, offset).Found;
  }
  std::vector<Part> Parts(std::u16string_view text, int32_t offset);
  const Syntax::MarkupElement* EnclosingType(int32_t offset) const;

  // The same name inside the same type gives the same symbol; a failure is
  // kept as its message.
  static constexpr char16_t kFailure = u'!';

 private:
  struct Walk {
    std::vector<const FieldInfo*> Fields;
    std::u16string Owner;
  };
  Symbol* Head(std::u16string_view word, int32_t offset, const Syntax::MarkupElement* type,
               std::u16string& problem);
  std::optional<Walk> FieldsAt(const std::vector<std::u16string>& words, std::size_t count,
                               int32_t offset, const Syntax::MarkupElement* type,
                               std::u16string_view text, std::u16string& problem);
  Symbol* Make(std::u16string_view text, int32_t offset, const Syntax::MarkupElement* type,
               std::u16string& problem);
  Symbol* Enum(std::u16string_view text, const std::vector<std::u16string>& names, Symbol* head);
  Symbol* Union(std::u16string_view text, int32_t offset, std::u16string& problem);
  Symbol* FieldType(std::u16string_view text, const std::vector<std::u16string>& words,
                    int32_t offset, const Syntax::MarkupElement* type, std::u16string& problem);
  std::optional<std::vector<std::u16string>> FieldNames(std::u16string_view text,
                                                        const std::vector<std::u16string>& words,
                                                        std::optional<std::u16string_view> options,
                                                        int32_t offset,
                                                        const Syntax::MarkupElement* type,
                                                        std::u16string& problem, Symbol** head);
  bool IsType(std::u16string_view name, int32_t offset);

  DocumentAnalysis& analysis_;
  std::map<std::pair<std::u16string, const Syntax::MarkupElement*>, Symbol*> cache_;
};

}  // namespace Wendril::Language
