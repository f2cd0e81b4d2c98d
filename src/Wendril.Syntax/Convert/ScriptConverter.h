// Turns a script between its two surface forms. ToCode writes an XML-form
// element tree as code-form text through CodeWriter; the text helpers and the
// scope stack here are shared by the writers. Called by Wording (installed
// with Install), and later by the convert command, editor and generators.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Syntax/Convert/ConversionResult.h"
#include "Wendril.Syntax/Text/Wording.h"

namespace Wendril::Syntax {

class ElementInfo;
class MarkupDocument;
class MarkupElement;

struct ScriptConverter {
  // Element name to what the catalogue knows of it, or null.
  using ElementLookup = std::function<const ElementInfo*(std::u16string_view)>;
  // (element name, attribute name): whether the attribute holds a list of names.
  using NameListTest = std::function<bool(std::u16string_view, std::u16string_view)>;
  using PathMap = std::function<std::u16string(std::u16string_view)>;

  class CodeWriter;
  class XmlWriter;

  // The names declared per block, innermost last; decides between declaring
  // and changing a variable. Names are trimmed and lose their leading "$".
  class Scopes {
   public:
    Scopes() : sets_(1) {}
    void Push() { sets_.emplace_back(); }
    void Pop();
    void Declare(std::optional<std::u16string_view> name);
    bool IsVisible(std::u16string_view name) const;
    bool IsInOuterScope(std::u16string_view name) const;

   private:
    std::vector<std::vector<std::u16string>> sets_;
  };

  // An XML-form document as code-form text. The document is not changed.
  static ConversionResult ToCode(const MarkupDocument& document, PathMap path_map = nullptr,
                                 NameListTest name_lists = nullptr,
                                 std::optional<ElementLookup> elements = std::nullopt);

  // A code-form document as XML-form text. With an element lookup the
  // document's code-form arguments are normalised first, in place.
  static ConversionResult ToXml(MarkupDocument& document, PathMap path_map = nullptr,
                                NameListTest name_lists = nullptr,
                                std::optional<ElementLookup> elements = std::nullopt);

  // Wording's code form of an XML-form snippet, through ToCode; none when the
  // snippet doesn't parse.
  static std::optional<CodeConversion> ForWording(std::u16string_view xml_script);
  // Installs ForWording behind Wording, for tests (the program's services
  // table holds it).
  static void Install();

  // ".wendril" and ".wd.xml" swapped; ".wendril" appended to anything else.
  static std::u16string ConvertedPath(std::optional<std::u16string_view> path);
  // A path names a code-form script: it ends with ".wendril", any case.
  static bool IsCodeFile(std::u16string_view path);

  static bool CanSingleQuote(std::u16string_view text);
  static std::u16string Quote(std::u16string_view text);
  static std::u16string DoubleQuote(std::u16string_view text);

  // The catalogue's element lookup once it is bound, else none.
  static std::optional<ElementLookup> Elements();
  // Binds the catalogue's lookup; only the first call counts.
  static void BindElements(ElementLookup lookup);
  static NameListTest NameListFrom(const std::optional<ElementLookup>& elements);

  static std::optional<std::u16string> TextOf(const MarkupElement& element);
  static std::optional<std::u16string> TrimLayout(std::optional<std::u16string_view> text);
  static std::u16string Reindent(std::u16string_view text, std::u16string_view pad);
  static std::vector<bool> StartsInsideString(std::u16string_view text);
  static std::vector<std::u16string> DedentAll(std::u16string_view text);
  static std::vector<std::u16string> ParameterNames(std::optional<std::u16string_view> text);
  static std::optional<std::vector<std::u16string>> FieldsAsLines(
      std::optional<std::u16string_view> text);
  static std::optional<std::u16string> EchoedValue(std::optional<std::u16string_view> text);
  static bool IsYes(std::optional<std::u16string_view> text);
};

}  // namespace Wendril::Syntax
