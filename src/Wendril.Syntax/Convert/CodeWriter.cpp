/*
 * Turns a parsed script document into indented code-form text, collecting warnings for what cannot
 * be carried over exactly. WriteDocument puts the imports first and then walks the tree: WriteBody
 * handles a list of siblings, WriteElement tries statement, declaration and generic forms in turn,
 * and WriteBlock leads back to WriteBody one level deeper. The passes share one output buffer,
 * which is also read back to decide whether a blank line, a trailing comment or an `else` fits at
 * its end. The buffer is not cleared between documents, so each conversion needs a new writer.
 */
#include "Wendril.Syntax/Convert/CodeWriter.h"

#include <algorithm>
#include <memory>
#include <set>

#include "Wendril.Syntax/Convert/CodeSpellings.h"
#include "Wendril.Syntax/Convert/ConvertText.h"
#include "Wendril.Syntax/Convert/ElementShape.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Markup/MarkupDocument.h"
#include "Wendril.Syntax/Markup/MarkupParser.h"
#include "Wendril.Syntax/Metadata/ElementInfo.h"
#include "Wendril.Syntax/Metadata/OldSpellings.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/SourceText.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Syntax {

namespace {

using namespace ConvertText;

using ElementShape::Attr;
using ElementShape::IsBlankText;
using Trimming::Trim;

// The node a statement's text starts with, followed down the left operands.
const ExprNode* Leftmost(const ExprNode* node) {
  while (node) {
    const ExprNode* left = nullptr;
    if (const auto* call = node->As<CallNode>()) {
      // A call by a bare name ends the descent, since this is the node KeepLeadingCall looks for.
      // In `noisy($x).a + 1` the walk goes from the binary node to the member node and stops at
      // the call.
      if (call->Callee && call->Callee->Is<IdentifierNode>()) return node;
      left = call->Callee;
    } else if (const auto* method = node->As<MethodCallNode>()) {
      left = method->Target;
    } else if (const auto* member = node->As<MemberNode>()) {
      left = member->Target;
    } else if (const auto* index = node->As<IndexNode>()) {
      left = index->Target;
    } else if (const auto* binary = node->As<BinaryNode>()) {
      left = binary->Left;
    } else if (const auto* chain = node->As<ChainNode>()) {
      left = chain->Operands.empty() ? nullptr : chain->Operands[0];
    } else if (const auto* pipe = node->As<PipeNode>()) {
      left = pipe->Left;
    } else if (const auto* conditional = node->As<ConditionalNode>()) {
      left = conditional->Condition;
    } else if (const auto* cast = node->As<CastNode>()) {
      left = cast->Operand;
    } else if (const auto* range = node->As<RangeNode>()) {
      left = range->Start;
    }
    // A left operand that starts at a different offset has other text before it, such as an
    // opening bracket, so the current node is the one the text starts with.
    if (!left || left->Span.Start != node->Span.Start) return node;
    node = left;
  }
  return nullptr;
}

// A statement that starts with a call by a bare name (`noisy($x)`) reads as an element in the
// code form: a lower-case name is written as the command call `@noisy($x)`, which calls the
// same function; another is bracketed, so that a type's construction stays one. A type name
// whose call is followed by "->" already reads as an expression there.
void KeepLeadingCall(const ExprNode& statement, std::u16string& line) {
  const ExprNode* first = Leftmost(&statement);
  const auto* call = first ? first->As<CallNode>() : nullptr;
  if (!call || call->Span.Start != statement.Span.Start) return;
  const std::u16string_view name = call->Callee->As<IdentifierNode>()->Name;
  // The name must stand literally at the start with "(" right after it. Otherwise the edits below,
  // which work on the characters of the line, would not match the parsed call.
  if (name.empty() || !line.starts_with(name) || line.size() <= name.size() ||
      line[name.size()] != u'(') {
    return;
  }
  if (!CharClass::IsUpper(name[0])) {
    line.insert(0, u"@");
    return;
  }
  // The call starts where the statement does, so its length is also the offset of whatever follows
  // it in the line.
  const size_t after = static_cast<size_t>(call->Span.Length);
  if (after <= line.size() && Trim(std::u16string_view(line).substr(after)).starts_with(u"->")) {
    return;
  }
  // `Point(1, 2)` becomes `(Point(1, 2))`. The brackets enclose the whole statement, not just the
  // call.
  line = u"(" + line + u")";
}

// Elements nest at most this deep in a converted script. Real scripts stay
// within a few dozen levels; the writer recurses once per level, and the
// written text grows with the square of the depth through its indentation,
// so a generated document nested thousands deep stops here.
constexpr int kMaxNesting = 256;

// Lists the elements in document order, parents before their children. Each stack entry is a child
// list with the index of the next node to visit in it.
void CollectElements(const MarkupNodeList& nodes, std::vector<const MarkupElement*>& out) {
  // An explicit stack: deeply nested documents must not exhaust the C++ stack.
  std::vector<std::pair<const MarkupNodeList*, size_t>> stack{{&nodes, 0}};
  while (!stack.empty()) {
    auto& [list, index] = stack.back();
    if (index >= list->size()) {
      stack.pop_back();
      continue;
    }
    // The index is advanced through the reference before emplace_back below, which may reallocate
    // the stack and leave both references dangling. Neither may be used after that call.
    const MarkupElement* element = AsElement((*list)[index++].get());
    if (!element) continue;
    out.push_back(element);
    stack.emplace_back(&element->Children, 0);
  }
}

ScriptConverter::CodeWriter::Nodes ListOf(const MarkupNodeList& nodes) {
  ScriptConverter::CodeWriter::Nodes out;
  out.reserve(nodes.size());
  for (const auto& node : nodes) out.push_back(node.get());
  return out;
}

bool IsNameChar(char16_t c) { return CharClass::IsIdentifierChar(c); }

// One self-closing tag with double-quoted attributes at `start`:
// <[a-z][\w.\-]*(?:\s+[\w\-:]+="[^"<>]*")*\s*/>. Its end, or npos.
size_t SelfClosingTagEnd(std::u16string_view s, size_t start) {
  // The caller guarantees that s[start] is '<'; it is not checked here. For `<set a="1"/>` at
  // offset 0 the result is 12, one past the closing '>'.
  size_t i = start + 1;
  if (i >= s.size() || s[i] < u'a' || s[i] > u'z') return std::u16string_view::npos;
  ++i;
  while (i < s.size() && (IsNameChar(s[i]) || s[i] == u'.' || s[i] == u'-')) ++i;
  while (true) {
    size_t k = i;
    while (k < s.size() && CharClass::IsWhiteSpace(s[k])) ++k;
    // Without white space no further attribute can begin, so what remains must be the end of the
    // tag.
    if (k == i) break;
    size_t name_end = k;
    while (name_end < s.size() &&
           (IsNameChar(s[name_end]) || s[name_end] == u'-' || s[name_end] == u':')) {
      ++name_end;
    }
    // White space with no name after it may be the gap before "/>". Since i has not moved, the
    // loop after this one skips that gap.
    if (name_end == k) break;
    if (name_end + 1 >= s.size() || s[name_end] != u'=' || s[name_end + 1] != u'"') {
      return std::u16string_view::npos;
    }
    // Steps over the equals sign and the opening quote. An angle bracket inside the value stops
    // the scan before the closing quote and makes the whole match fail.
    size_t close = name_end + 2;
    while (close < s.size() && s[close] != u'"' && s[close] != u'<' && s[close] != u'>') ++close;
    if (close >= s.size() || s[close] != u'"') return std::u16string_view::npos;
    i = close + 1;
  }
  while (i < s.size() && CharClass::IsWhiteSpace(s[i])) ++i;
  if (i + 1 < s.size() && s[i] == u'/' && s[i + 1] == u'>') return i + 2;
  return std::u16string_view::npos;
}

}  // namespace

ScriptConverter::CodeWriter::CodeWriter(PathMap path_map, NameListTest name_lists,
                                        std::optional<ElementLookup> elements)
    : path_map_(std::move(path_map)),
      name_lists_(std::move(name_lists)),
      elements_(std::move(elements)) {}

// Result.Text is set in the last step, so it must not be read earlier. Top-level nodes that are
// neither comments nor elements are passed over.
void ScriptConverter::CodeWriter::WriteDocument(const MarkupDocument& document) {
  source_ = document.Source.get();
  for (const auto& node : document.Nodes) {
    if (const MarkupComment* comment = AsComment(node.get())) {
      WriteComment(*comment, 0);
    } else if (const MarkupElement* element = AsElement(node.get())) {
      if (element->Name == u"wendril") {
        // With a null root, imports under `wendril` stay where they are and WriteBody writes them
        // in place. For another root element they are moved above it, since they cannot stay
        // inside its block.
        if (WritePackageImports(document, nullptr)) out_ += u'\n';
        WriteBody(ListOf(element->Children), 0);
      } else {
        if (WritePackageImports(document, element)) out_ += u'\n';
        WriteElement(*element, 0, false);
      }
    }
  }
  while (!out_.empty() && out_.back() == u'\n') out_.pop_back();
  out_ += u'\n';
  Result.Text = CodeSpellings::Normalize(out_).value_or(out_);
}

// Writes an import line for each package that a `Wendril.`-prefixed element needs and the document
// does not import yet, then the root's own imports. Returns whether a line was written, so that
// the caller can add a separating blank line.
bool ScriptConverter::CodeWriter::WritePackageImports(const MarkupDocument& document,
                                                      const MarkupElement* root) {
  std::vector<const MarkupElement*> all;
  CollectElements(document.Nodes, all);
  std::set<std::u16string> imported;
  for (const MarkupElement* element : all) {
    if (element->Name != u"import") continue;
    const auto package = Attr(*element, u"package");
    if (!package || Trim(*package).empty()) continue;
    // Keys are upper-cased and passed through StripWendril, here and at the insert below, so that
    // different spellings of one package count as the same import.
    imported.insert(TextCase::ToUpperInvariant(StripWendril(Trim(*package))));
  }
  bool wrote = false;
  for (const MarkupElement* element : all) {
    if (!element->Name.starts_with(u"Wendril.")) continue;
    // Drops the eight characters of "Wendril.", so `Wendril.Card` is looked up as `Card`.
    const std::u16string_view bare = std::u16string_view(element->Name).substr(8);
    std::optional<std::u16string> package;
    if (elements_ && *elements_) {
      if (const ElementInfo* info = (*elements_)(bare); info && info->Package) {
        package = *info->Package;
      }
    }
    // The caller's lookup takes precedence; the built-in table answers when there is no lookup or
    // it gives no package.
    if (!package) {
      if (auto known = TablePackage(bare)) package = std::u16string(*known);
    }
    if (package) {
      // The insert succeeds for the first element of a package, so ten elements from one package
      // still give a single import line.
      if (imported.insert(TextCase::ToUpperInvariant(StripWendril(*package))).second) {
        Line(0, u"import " + *package);
        wrote = true;
      }
    } else {
      Warn(u"<" + element->Name + u"> on line " + ElementShape::Decimal(LineOf(*element)) +
           u" was written as " + std::u16string(bare) +
           u": add the import of its package at the top.");
    }
  }
  if (root) {
    for (const auto& child : root->Children) {
      const MarkupElement* element = AsElement(child.get());
      if (!element || element->Name != u"import") continue;
      // Marks the import as done so that WriteBody skips it when it reaches the root's children.
      // Without this it would appear twice.
      written_.insert(element);
      WriteElement(*element, 0, false);
      wrote = true;
    }
  }
  return wrote;
}

void ScriptConverter::CodeWriter::WriteBody(const Nodes& nodes, int depth) {
  int pending = 0;
  const MarkupElement* previous = nullptr;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const MarkupNode* node = nodes[i];
    if (const MarkupText* text = AsText(node)) {
      const std::u16string_view value = text->Text.Value();
      if (Trimming::IsWhiteSpaceOnly(value)) {
        // Two line feeds in the gap mean the source had an empty line there. Gaps before the first
        // element, right after a separately written comment or at the end of the list are not
        // counted.
        if (previous && CountLineFeeds(value) >= 2 && i + 1 < nodes.size()) ++pending;
        continue;
      }
      const std::u16string trimmed(Trim(value));
      Warn(u"Text outside an element was kept as a comment: \"" + trimmed + u"\".");
      std::u16string line = trimmed;
      // A line comment ends at the first line feed, so the text is joined into one line; otherwise
      // its second line would be read as code.
      std::replace(line.begin(), line.end(), u'\n', u' ');
      Line(depth, u"// " + line);
      continue;
    }
    if (const MarkupComment* comment = AsComment(node)) {
      if (comment->IsDoc()) {
        const MarkupElement* next = NextElement(nodes, i);
        // A doc comment directly before an element without a `description` attribute is not
        // written at this point. With that attribute, or with no element next, it is written like
        // other comments.
        if (next && !ElementShape::HasAttr(*next, u"description")) continue;
      }
      if (!comment->IsDoc() && IsTrailing(nodes, i) && !out_.empty() && out_.back() == u'\n') {
        // Takes back the line feed that ended the element's line, so that the comment lands on the
        // same line.
        out_.pop_back();
        out_ += u" // " + XmlExamples(Trim(comment->Text)) + u"\n";
        continue;
      }
      FlushBlank(pending);
      WriteComment(*comment, depth);
      // Forgetting the previous element keeps an `else` after this comment from being joined to a
      // brace that is no longer the last thing written.
      previous = nullptr;
      continue;
    }
    const MarkupElement* element = AsElement(node);
    if (!element || written_.contains(element)) continue;
    bool joined = false;
    if (previous && !out_.empty() && out_.back() == u'\n') {
      std::u16string_view trimmed = out_;
      while (!trimmed.empty() && trimmed.back() == u'\n') trimmed.remove_suffix(1);
      const std::u16string& p = previous->Name;
      const bool follows =
          (element->Name == u"elif" && (p == u"if" || p == u"elif")) ||
          (element->Name == u"else" && (p == u"if" || p == u"elif" || p == u"for"));
      // The branch must also have ended with a brace. `if $a { }` qualifies, while an `if` written
      // in a form without a block does not, and the `else` then starts its own line.
      joined = !trimmed.empty() && trimmed.back() == u'}' && follows;
    }
    if (joined) {
      // Replaces the line feed with a space to give `} else`, and drops a pending blank line,
      // which would split the chain.
      out_.pop_back();
      out_ += u' ';
      pending = 0;
    } else {
      FlushBlank(pending);
    }
    if (element->Name == u"if") {
      const MarkupElement* next = NextElement(nodes, i);
      const bool continued = next && (next->Name == u"elif" || next->Name == u"else");
      // The short form has no block for an `elif` or `else` to follow, so it is tried when neither
      // comes next. An `if` is never joined, which is why no such flag is passed.
      if (!continued && WriteConditionalThrow(*element, depth)) {
        previous = element;
        continue;
      }
    }
    WriteElement(*element, depth, joined);
    previous = element;
  }
}

void ScriptConverter::CodeWriter::FlushBlank(int& pending) {
  // However many gaps are pending, one blank line is written, and none at the start of the text,
  // straight after an opening brace or after an existing blank line.
  if (pending > 0 && !out_.empty() && !out_.ends_with(u"{\n") && !out_.ends_with(u"\n\n")) {
    out_ += u'\n';
  }
  pending = 0;
}

// True for a non-blank, one-line comment that follows an element on the same source line. Blank
// text may lie between them as long as it holds no line feed.
bool ScriptConverter::CodeWriter::IsTrailing(const Nodes& nodes, size_t index) {
  const MarkupComment* comment = AsComment(nodes[index]);
  if (!comment || comment->Text.find(u'\n') != std::u16string::npos ||
      Trimming::IsWhiteSpaceOnly(comment->Text)) {
    return false;
  }
  if (index == 0) return false;
  size_t j = index - 1;
  if (IsBlankText(nodes[j])) {
    if (AsText(nodes[j])->Text.Value().find(u'\n') != std::u16string::npos) return false;
    if (index < 2) return false;
    j = index - 2;
  }
  return nodes[j]->IsElement();
}

// Looks no further than the first node that is not blank text. If that node is a comment or other
// text, the result is null, even when an element comes later.
const MarkupElement* ScriptConverter::CodeWriter::NextElement(const Nodes& nodes, size_t index) {
  for (size_t k = index + 1; k < nodes.size(); ++k) {
    if (IsBlankText(nodes[k])) continue;
    return AsElement(nodes[k]);
  }
  return nullptr;
}

void ScriptConverter::CodeWriter::WriteElement(const MarkupElement& element, int depth,
                                               bool joined) {
  // The check comes before the count is raised, so the early return needs no matching decrement.
  // The loss is reported twice, as a warning and as a comment in the output.
  if (nesting_ >= kMaxNesting) {
    const std::u16string line = ElementShape::Decimal(LineOf(element));
    Warn(u"<" + element.Name + u"> on line " + line + u" is nested more than " +
         ElementShape::Decimal(kMaxNesting) +
         u" elements deep, so it was left out with everything in it. Move part of it into a "
         u"function.");
    out_ += Indent(depth, joined);
    out_ += u"// <" + element.Name + u"> on line " + line + u" was left out: nested too deep\n";
    return;
  }
  ++nesting_;
  // Order matters: the first writer to return true has written the element, and the generic form
  // takes what both others decline.
  if (!WriteStatement(element, depth, joined) && !WriteDeclaration(element, depth, joined)) {
    WriteGeneric(element, depth, joined);
  }
  --nesting_;
}

void ScriptConverter::CodeWriter::WriteBlock(std::u16string_view head, const MarkupElement& element,
                                             int depth, bool joined, bool push,
                                             const Nodes* children) {
  const Nodes own = children ? Nodes() : ListOf(element.Children);
  const Nodes& body = children ? *children : own;
  // Comments count as content, so a body holding just a comment still gets a full block. A body of
  // blank text is written as `{ }`.
  const bool has_content =
      std::any_of(body.begin(), body.end(), [](const MarkupNode* n) { return !IsBlankText(n); });
  out_ += Indent(depth, joined);
  out_ += head;
  if (!has_content) {
    out_ += u" { }\n";
    return;
  }
  out_ += u" {\n";
  // Push and Pop must stay paired around the body, or names declared inside would remain visible
  // to the code after the block.
  if (push) scopes_.Push();
  WriteBody(body, depth + 1);
  if (push) scopes_.Pop();
  Line(depth, u"}");
}

void ScriptConverter::CodeWriter::WriteComment(const MarkupComment& comment, int depth) {
  if (comment.IsBlock && comment.Text.find(u"*/") == std::u16string::npos) {
    std::vector<std::u16string> lines;
    size_t start = 0;
    while (true) {
      const size_t lf = comment.Text.find(u'\n', start);
      lines.push_back(XmlExamples(
          std::u16string_view(comment.Text)
              .substr(start, lf == std::u16string::npos ? std::u16string::npos : lf - start)));
      if (lf == std::u16string::npos) break;
      start = lf + 1;
    }
    if (lines.size() == 1) {
      Line(depth, u"/* " + lines[0] + u" */");
      return;
    }
    Line(depth, u"/*");
    for (const auto& line : lines) {
      // Empty lines skip Line(), which would leave trailing spaces on them.
      if (line.empty()) {
        out_ += u'\n';
      } else {
        Line(depth, u"  " + line);
      }
    }
    Line(depth, u"*/");
    return;
  }
  std::vector<std::u16string> lines;
  if (comment.IsDoc()) {
    const std::u16string doc = comment.DocText().value_or(u"");
    size_t start = 0;
    while (true) {
      const size_t lf = doc.find(u'\n', start);
      lines.emplace_back(doc.substr(start, lf == std::u16string::npos ? lf : lf - start));
      if (lf == std::u16string::npos) break;
      start = lf + 1;
    }
  } else {
    lines = ScriptConverter::DedentAll(comment.Text);
  }
  const std::u16string_view mark = comment.IsDoc() ? u"///" : u"//";
  for (const auto& line : lines) {
    std::u16string text(mark);
    if (!line.empty()) {
      text += u' ';
      text += XmlExamples(line);
    }
    Line(depth, text);
  }
}

// Rewrites self-closing XML tags quoted in a comment as code, so that its examples match the
// converted script. A tag that does not parse or does not fit on one line stays as it is.
std::u16string ScriptConverter::CodeWriter::XmlExamples(std::u16string_view text) const {
  if (text.find(u"/>") == std::u16string_view::npos) return std::u16string(text);
  std::u16string out;
  size_t i = 0;
  while (i < text.size()) {
    const size_t lt = text.find(u'<', i);
    if (lt == std::u16string_view::npos) break;
    const size_t end = SelfClosingTagEnd(text, lt);
    if (end == std::u16string_view::npos) {
      // Copies up to and including this '<' and moves past it, so a lone bracket as in `a < b` is
      // kept and the scan still advances.
      out += text.substr(i, lt + 1 - i);
      i = lt + 1;
      continue;
    }
    out += text.substr(i, lt - i);
    const std::u16string_view piece = text.substr(lt, end - lt);
    std::u16string replacement(piece);
    // The tag is parsed as a small script of its own, with a root element around it.
    auto source =
        std::make_shared<const SourceText>(u"<wendril>" + std::u16string(piece) + u"</wendril>");
    const MarkupDocument document = MarkupParser::Parse(source, DocumentKind::Script, true);
    const bool failed =
        std::any_of(document.Diagnostics.begin(), document.Diagnostics.end(),
                    [](const Diagnostic& d) { return d.Severity == DiagnosticSeverity::Error; });
    if (!failed) {
      // A separate writer keeps the example out of this writer's text, scopes and warnings; its
      // own warnings are dropped.
      CodeWriter inner(path_map_, name_lists_, elements_);
      inner.WriteDocument(document);
      const std::u16string_view code = Trim(inner.Result.Text);
      if (!code.empty() && code.find(u'\n') == std::u16string_view::npos) {
        replacement = std::u16string(code);
      }
    }
    out += replacement;
    i = end;
  }
  // Adds the text after the last tag. In `use <set a="1"/> here` the tag covers offsets 4 to 15,
  // so the copy resumes at 16.
  out += text.substr(std::min(i, text.size()));
  return out;
}

void ScriptConverter::CodeWriter::WriteDoc(const MarkupElement& element, int depth) {
  const auto doc = element.Documentation();
  // No documentation writes nothing, while documentation that is present but empty writes a single
  // bare `///`.
  if (!doc) return;
  size_t start = 0;
  while (true) {
    const size_t lf = doc->find(u'\n', start);
    const std::u16string line = doc->substr(start, lf == std::u16string::npos ? lf : lf - start);
    Line(depth, line.empty() ? u"///" : u"/// " + line);
    if (lf == std::u16string::npos) break;
    start = lf + 1;
  }
}

void ScriptConverter::CodeWriter::WriteStatements(std::u16string_view text, int depth,
                                                  bool declare) {
  if (Trimming::IsWhiteSpaceOnly(text)) return;
  const ParseResult parsed = ExpressionParser::ParseStatements(text);
  // Names are declared even when the text has parse errors, as far as statements were recovered.
  // Compound assignments such as `+=` do not declare a name.
  if (declare) {
    for (const ExprPtr& statement : parsed.Nodes) {
      const auto* assignment = statement ? statement->As<AssignmentNode>() : nullptr;
      if (assignment && assignment->Operator == u"=" && assignment->Name) {
        scopes_.Declare(*assignment->Name);
      }
    }
  }
  // With errors the spans cannot be relied on to cover the text, so it is written whole and
  // without the per-statement changes below.
  if (!parsed.Errors.empty()) {
    Line(depth, ScriptConverter::Reindent(Trim(text), Pad(depth)));
    return;
  }
  for (const ExprPtr& statement : parsed.Nodes) {
    if (!statement) continue;
    const TextSpan span = statement->Span;
    if (span.Start < 0 || span.Start + span.Length > static_cast<int32_t>(text.size())) continue;
    std::u16string line(Trim(text.substr(span.Start, span.Length)));
    if (const auto* assignment = statement->As<AssignmentNode>()) {
      const ExprNode* root = OldSpellings::AssignmentRoot(assignment->Target);
      const auto* identifier = root ? root->As<IdentifierNode>() : nullptr;
      // `total = 1` becomes `$total = 1`. A line that already starts with `$` does not start with
      // the bare name, so it gets no second sign, and `this` is left alone.
      if (identifier && identifier->Span.Length > 0 && identifier->Name != u"this" &&
          line.starts_with(identifier->Name)) {
        line.insert(0, u"$");
      }
    } else {
      KeepLeadingCall(*statement, line);
    }
    Line(depth, ScriptConverter::Reindent(line, Pad(depth)));
  }
}

// Accepts dotted names: `app.user_1` passes, while `1st` and the empty string do not.
bool ScriptConverter::CodeWriter::IsName(std::u16string_view text) {
  if (text.empty()) return false;
  if (!CharClass::IsLetter(text[0]) && text[0] != u'_') return false;
  return std::all_of(text.begin(), text.end(), [](char16_t c) {
    return CharClass::IsLetter(c) || CharClass::IsDigit(c) || c == u'_' || c == u'.';
  });
}

std::u16string ScriptConverter::CodeWriter::ConvertedImport(std::u16string_view path) const {
  return path_map_(Trim(path));
}

int32_t ScriptConverter::CodeWriter::LineOf(const MarkupNode& node) const {
  // Without a source the line is reported as 1. Otherwise one is added, because positions count
  // lines from zero and the warnings count from one.
  if (!source_) return 1;
  return source_->GetPosition(node.Span.Start).Line + 1;
}

std::u16string ScriptConverter::CodeWriter::Pad(int depth) {
  // Two spaces for each level, so depth 3 gives six. A negative depth is treated as 0, since
  // casting it to size_t would ask for a huge string.
  return std::u16string(static_cast<size_t>(std::max(depth, 0)) * 2, u' ');
}

std::u16string ScriptConverter::CodeWriter::Indent(int depth, bool joined) const {
  return joined ? std::u16string() : Pad(depth);
}

// Pads the start of the text but not lines inside it, so text of several lines must be indented
// beforehand.
void ScriptConverter::CodeWriter::Line(int depth, std::u16string_view text) {
  out_ += Pad(depth);
  out_ += text;
  out_ += u'\n';
}

}  // namespace Wendril::Syntax
