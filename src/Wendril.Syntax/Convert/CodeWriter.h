// Writes the element tree of an XML-form script as code-form text: the frame
// (imports, indentation, blank lines, comments, blocks) here and in
// CodeWriter.cpp, the statement shapes in CodeStatements.cpp, every other
// element in CodeGeneric.cpp. One writer per conversion, made by ToCode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Wendril.Syntax/Convert/ScriptConverter.h"

namespace Wendril::Syntax {

class AttributeInfo;
class ExprNode;
class MarkupAttribute;
class MarkupComment;
class MarkupNode;
class SourceText;

class ScriptConverter::CodeWriter {
 public:
  using Nodes = std::vector<const MarkupNode*>;

  // The arguments are kept as members, not just used once, because XmlExamples copies them into
  // the writers it makes for examples.
  CodeWriter(PathMap path_map, NameListTest name_lists, std::optional<ElementLookup> elements);

  void WriteDocument(const MarkupDocument& document);

  // Warnings are added while the tree is walked, but Text stays empty until WriteDocument has
  // finished.
  ConversionResult Result;

  static bool IsName(std::u16string_view text);
  static bool IsSafeBare(std::u16string_view text);
  static bool IsWholeString(std::u16string_view text);

 private:
  // Frame.
  bool WritePackageImports(const MarkupDocument& document, const MarkupElement* root);
  // Nodes are borrowed pointers into the document, which must outlive the call.
  void WriteBody(const Nodes& nodes, int depth);
  // `joined` means the text continues a line that already ends in `} `, so no indentation may be
  // written before it.
  void WriteElement(const MarkupElement& element, int depth, bool joined);
  // `push` gives the body its own name scope. `children`, when not null, replaces the element's
  // own child list, for a caller that has already dealt with some of the nodes.
  void WriteBlock(std::u16string_view head, const MarkupElement& element, int depth, bool joined,
                  bool push, const Nodes* children = nullptr);
  void WriteComment(const MarkupComment& comment, int depth);
  void WriteDoc(const MarkupElement& element, int depth);
  std::u16string XmlExamples(std::u16string_view text) const;
  // `declare` also records the names assigned in the text in the current scope, before any of the
  // text is written.
  void WriteStatements(std::u16string_view text, int depth, bool declare);
  // Resets the caller's counter whether or not a blank line was written.
  void FlushBlank(int& pending);
  static bool IsTrailing(const Nodes& nodes, size_t index);
  static const MarkupElement* NextElement(const Nodes& nodes, size_t index);
  std::u16string ConvertedImport(std::u16string_view path) const;
  int32_t LineOf(const MarkupNode& node) const;
  static std::u16string Pad(int depth);
  void Line(int depth, std::u16string_view text);
  std::u16string Indent(int depth, bool joined) const;
  void Warn(std::u16string warning) { Result.Warnings.push_back(std::move(warning)); }

  // Statements.
  bool WriteStatement(const MarkupElement& element, int depth, bool joined);
  bool WriteVariable(const MarkupElement& element, int depth, bool joined);
  bool WriteSet(const MarkupElement& element, int depth, bool joined);
  bool WriteEcho(const MarkupElement& element, int depth, bool joined);
  bool WriteLoopOrBranch(const MarkupElement& element, int depth, bool joined);
  bool WriteMatch(const MarkupElement& element, int depth, bool joined);
  bool WriteSmall(const MarkupElement& element, int depth, bool joined);
  bool WriteThrow(const MarkupElement& element, int depth, bool joined);
  bool WriteImport(const MarkupElement& element, int depth, bool joined);
  bool WriteConditionalThrow(const MarkupElement& element, int depth);
  void WriteArm(const MarkupElement& arm, int depth);
  void WriteTry(const MarkupElement& element, int depth, bool joined);
  void WriteClauses(const std::vector<const MarkupElement*>& clauses, int depth,
                    bool first_on_new_line);
  void WriteAttachedCatches(const MarkupElement& element, int depth, bool one_line);

  // Declarations.
  bool WriteDeclaration(const MarkupElement& element, int depth, bool joined);
  bool WriteFunction(const MarkupElement& element, int depth, bool joined);
  // extend, listener and policy: a block of functions for a named thing.
  bool WriteExtension(const MarkupElement& element, int depth, bool joined);
  bool WriteEnum(const MarkupElement& element, int depth, bool joined);
  bool WriteErrorType(const MarkupElement& element, int depth, bool joined);
  bool WriteJob(const MarkupElement& element, int depth, bool joined);
  // type, model and event.
  bool WriteDataType(const MarkupElement& element, int depth, bool joined);
  void WriteField(const MarkupElement& field, int depth);
  void WriteConstruct(const MarkupElement& construct, int depth);
  static bool IsFieldLine(const MarkupNode* node);
  static bool IsTypeLine(const MarkupNode* node);
  static std::optional<std::vector<std::u16string>> TypeRuleLines(const MarkupElement& element);
  static std::optional<std::u16string> ModelOption(const MarkupElement& element,
                                                   const MarkupAttribute& attribute);
  static bool OneBase(std::u16string_view text);

  // Generic elements and attribute values.
  void WriteGeneric(const MarkupElement& element, int depth, bool joined);
  std::u16string FormatAttribute(const MarkupElement& element,
                                 const MarkupAttribute& attribute) const;
  std::u16string FormatByKind(const MarkupAttribute& attribute, const AttributeInfo* info,
                              const ElementInfo* element_info) const;

  // ConvertedImport calls this on the trimmed path without testing it first, so it must hold a
  // callable.
  PathMap path_map_;
  NameListTest name_lists_;
  // May be absent or hold an empty function; both are tested before a call, and TablePackage then
  // serves as the fallback.
  std::optional<ElementLookup> elements_;
  // WriteBody and FlushBlank inspect the end of this text, so whatever is written for an element
  // should end with a line feed; without it a following `else` or trailing comment is not
  // attached.
  std::u16string out_;
  // Must mirror the blocks being written: WriteBlock opens and closes levels, and WriteStatements
  // adds names to the current one.
  Scopes scopes_;
  // Borrowed from the document and set at the start of WriteDocument; it serves to turn node
  // offsets into line numbers for messages.
  const SourceText* source_ = nullptr;
  // Holds imports already written ahead of the root element. They are recognised by address, so
  // two equal imports remain distinct.
  std::unordered_set<const MarkupElement*> written_;
  // Elements being written, outermost first; bounds the writer's recursion.
  int nesting_ = 0;
};

}  // namespace Wendril::Syntax
