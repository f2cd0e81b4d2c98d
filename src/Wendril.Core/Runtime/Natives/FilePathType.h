// The file_path type: where a file or folder is, as a script writes it
// (./data/input.txt, ~/notes.md, C:\Reports\May.pdf). The text is kept as
// written; reading checks only that it is not empty and has no control
// characters. Its names are kept as the part "segments".
#pragma once

#include "Wendril.Core/Runtime/Natives/NativeType.h"

namespace Wendril::Core {

class FilePathType final : public NativeType {
 public:
  std::u16string Name() const override { return u"file_path"; }
  std::u16string Description() const override {
    return u"Where a file or folder is: ./data/input.txt from the script's folder, "
           u"../shared/rates.json from the folder above, or ~/notes.md from the home folder. "
           u"Quote one that is absolute or has spaces: '/var/log/app.log', "
           u"'C:\\Reports\\May 2026.pdf'.";
  }
  std::u16string Example() const override { return u"./data/input.txt"; }
  bool Parse(std::u16string_view text, Value& result,
             std::optional<std::u16string>& problem) const override;
  const Equality& GetEquality() const override { return Equality::Text(); }
  const Ordering& GetOrdering() const override { return Ordering::TextOrder(); }
  void DeclareOperators(NativeOperators& operators) const override;
  void DeclareMembers(NativeMembers& members) const override;
  std::optional<std::vector<std::u16string>> StringMethods() const override;
  std::vector<std::u16string> Completions() const override { return {u"./"}; }
  bool TakesBareWords() const override { return false; }
  bool HasLiteralForm() const override { return true; }
  std::vector<NativeValueSuggestion> Suggest(const NativeValueContext& context) const override;

  // The value of a text, unchecked.
  static Value Of(std::u16string_view text);
  // Split at / and \, trailing empty names dropped while more than one is left.
  static std::vector<std::u16string> Split(std::u16string_view text);
  static std::vector<std::u16string> Segments(const Value& value);
  // The last non-empty segment, or empty.
  static std::u16string Last(const Value& value);
  static std::u16string Stem(std::u16string_view name);
  static std::u16string Extension(std::u16string_view name);
  // One / between the value's text and `more`.
  static Value Join(const Value& value, std::u16string_view more);
};

}  // namespace Wendril::Core
