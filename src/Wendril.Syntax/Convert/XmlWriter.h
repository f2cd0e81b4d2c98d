// Writes the element tree of a code-form script as XML-form text: the layout,
// the XML form of the code form's shorthands (assignments as <let> or <set>,
// a lone quoted echo as element text, a bare condition in the start tag, a
// package root), comments and blank lines. One writer per conversion, made
// by ToXml; expressions are copied as written.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Syntax/Convert/ScriptConverter.h"

namespace Wendril::Syntax {

class MarkupAttribute;
class MarkupDocument;
class MarkupNode;
class SourceText;

class ScriptConverter::XmlWriter {
 public:
  using Nodes = std::vector<const MarkupNode*>;

  XmlWriter(PathMap path_map, NameListTest name_lists, std::optional<ElementLookup> elements);

  void WriteDocument(const MarkupDocument& document);

  ConversionResult Result;

  // "&", "<" and "]]>" escaped; nothing else.
  static std::u16string EscapeText(std::u16string_view text);
  // EscapeText, and double quotes as "&quot;".
  static std::u16string EscapeAttribute(std::u16string_view text);

 private:
  // What a package root changes of its element while it is written: the tag
  // and the children. The tree itself is never changed.
  struct Override {
    std::u16string_view Name;
    const Nodes* Children = nullptr;
  };

  bool WritePackageRoot(const MarkupDocument& document);
  void WriteNodes(const Nodes& nodes, int depth);
  void WriteElement(const MarkupElement& element, int depth, const Override* change = nullptr);
  void WriteAssignment(const MarkupElement& element, int depth);
  void WriteNamed(std::u16string_view tag, std::u16string_view name,
                  std::optional<std::u16string_view> op, std::u16string_view value, int depth);
  void WriteCommentLines(const std::vector<std::u16string>& lines, int depth);
  void WriteDocDescription(std::u16string_view description, int depth);
  void DeclareIntroduced(const MarkupElement& element, std::u16string_view name);
  std::u16string AttributeValue(const MarkupElement& element, std::u16string_view tag,
                                const MarkupAttribute& attribute, int depth) const;
  bool IsTrailing(const Nodes& nodes, size_t index) const;
  static std::u16string Pad(int depth);

  PathMap path_map_;
  NameListTest name_lists_;
  std::optional<ElementLookup> elements_;
  std::u16string out_;
  Scopes scopes_;
  const SourceText* source_ = nullptr;
  // The element a package root writes under its new tag, while it is written.
  const MarkupElement* package_root_ = nullptr;
  const Override* package_change_ = nullptr;
  // Bounds the writer's recursion on deeply nested trees.
  int nesting_ = 0;
};

}  // namespace Wendril::Syntax
