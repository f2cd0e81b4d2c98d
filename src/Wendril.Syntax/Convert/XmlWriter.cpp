/*
 * Walks a document tree depth first and appends its XML form to one output buffer, collecting a
 * warning for what XML can't hold exactly. A document whose root only wraps one imported package
 * element is rearranged first; any other goes straight to the node walk. The walk groups comments
 * and keeps blank lines, while the element step picks the shortest form and recurses into
 * children. A scope stack follows the output order, because an assignment becomes a let or a set
 * depending on the names declared so far. Nodes are borrowed from the document, and a writer
 * serves one document.
 */
#include "Wendril.Syntax/Convert/XmlWriter.h"

#include <algorithm>
#include <utility>

#include "Wendril.Syntax/Convert/ConvertText.h"
#include "Wendril.Syntax/Convert/ElementShape.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Grammar/OperatorTable.h"
#include "Wendril.Syntax/Markup/MarkupDocument.h"
#include "Wendril.Syntax/Markup/ShorthandCondition.h"
#include "Wendril.Syntax/Metadata/CodeArguments.h"
#include "Wendril.Syntax/Metadata/ElementInfo.h"
#include "Wendril.Syntax/Metadata/NameList.h"
#include "Wendril.Syntax/Metadata/TypeBody.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/ElementText.h"
#include "Wendril.Syntax/Text/FlagText.h"
#include "Wendril.Syntax/Text/Quotes.h"
#include "Wendril.Syntax/Text/SourceText.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Syntax {

namespace {

using namespace ConvertText;

using ElementShape::Attr;
using ElementShape::IsBlankText;
using Trimming::Trim;

// The same bound as the code-form writer's: the writer recurses once per level.
constexpr int kMaxNesting = 256;

// "--" may not stand inside an XML comment: a space goes between every two
// hyphens in a row, so "--" reads "- -" and a longer run stays valid too.
std::u16string SeparateHyphens(std::u16string_view text) {
  // The test looks at the last character written, not the last one read, so "---" becomes "- - -".
  // A single hyphen at the end is kept, so callers put a space or a line feed before the closing
  // mark.
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c == u'-' && !out.empty() && out.back() == u'-') out += u' ';
    out += c;
  }
  return out;
}

// The pointers are borrowed: the list must not outlive the node list it was made from.
ScriptConverter::XmlWriter::Nodes ListOf(const MarkupNodeList& nodes) {
  ScriptConverter::XmlWriter::Nodes out;
  out.reserve(nodes.size());
  for (const auto& node : nodes) out.push_back(node.get());
  return out;
}

// The name a `do` assignment sets: the variable or bare name it targets.
std::optional<std::u16string_view> AssignedName(const AssignmentNode& assignment) {
  // A target of another kind, such as a member or an element of a list, gives none, and the caller
  // then keeps the statement as text. The view points into the parsed node.
  if (!assignment.Target) return std::nullopt;
  if (const auto* variable = assignment.Target->As<VariableNode>()) return variable->Name;
  if (const auto* identifier = assignment.Target->As<IdentifierNode>()) return identifier->Name;
  return std::nullopt;
}

// The name must match exactly; of several attributes with one name the first is returned, and null
// means there is none.
const MarkupAttribute* FindAttribute(const std::vector<const MarkupAttribute*>& attributes,
                                     std::u16string_view name) {
  for (const MarkupAttribute* attribute : attributes) {
    if (attribute->Name == name) return attribute;
  }
  return nullptr;
}

// Removes duplicates too. Only the pointers leave the list, so the element keeps its attributes
// and views into their values stay usable.
void DropAll(std::vector<const MarkupAttribute*>& attributes, std::u16string_view name) {
  std::erase_if(attributes, [&](const MarkupAttribute* a) { return a->Name == name; });
}

}  // namespace

// The path map must be callable, since it is called without a test. The name-list test may be
// empty, and the element lookup may be absent or hold an empty function, which is why both of its
// levels are checked before use.
ScriptConverter::XmlWriter::XmlWriter(PathMap path_map, NameListTest name_lists,
                                      std::optional<ElementLookup> elements)
    : path_map_(std::move(path_map)),
      name_lists_(std::move(name_lists)),
      elements_(std::move(elements)) {}

std::u16string ScriptConverter::XmlWriter::EscapeText(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'&') {
      out += u"&amp;";
    } else if (c == u'<') {
      // A ">" is legal in XML text except where it ends "]]>", so only that one is escaped: "a >
      // b" stays as it is, and "x]]>" becomes "x]]&gt;".
      out += u"&lt;";
    } else if (c == u'>' && i >= 2 && text[i - 1] == u']' && text[i - 2] == u']') {
      out += u"&gt;";
    } else {
      out += c;
    }
  }
  return out;
}

std::u16string ScriptConverter::XmlWriter::EscapeAttribute(std::u16string_view text) {
  // Quotes are replaced after the text escapes. The other way round, the ampersand of "&quot;"
  // would itself be escaped and the value would read back wrong.
  std::u16string escaped = EscapeText(text);
  std::u16string out;
  out.reserve(escaped.size());
  for (char16_t c : escaped) {
    if (c == u'"') {
      out += u"&quot;";
    } else {
      out += c;
    }
  }
  return out;
}

std::u16string ScriptConverter::XmlWriter::Pad(int depth) {
  // Two spaces per level; a negative depth counts as zero, which keeps the cast from producing a
  // huge length.
  return std::u16string(static_cast<size_t>(std::max(depth, 0)) * 2, u' ');
}

void ScriptConverter::XmlWriter::WriteDocument(const MarkupDocument& document) {
  source_ = document.Source.get();
  for (const auto& [offset, block] : document.FunctionBlocks) {
    (void)block;
    const int32_t line = source_ ? source_->GetPosition(offset).Line + 1 : 1;
    Result.Warnings.push_back(u"The fn block { } on line " + ElementShape::Decimal(line) +
                              u" holds statements, which XML can't: write fn(n) => value, or "
                              u"declare a <fn> and pass it as @name.");
  }
  // A false result means that nothing has been written yet, so the plain walk can start from an
  // empty buffer.
  if (!WritePackageRoot(document)) WriteNodes(ListOf(document.Nodes), 0);
  while (!out_.empty() && out_.back() == u'\n') out_.pop_back();
  // With all line feeds at the end removed first, the text closes with exactly one, and an empty
  // document becomes a single line feed.
  out_ += u'\n';
  Result.Text = std::move(out_);
}

// Folds a bare wendril root that holds imports and one package element into a single element: a
// root importing Wendril.UI around Window becomes Wendril.Window, and that import disappears.
// Every check comes before the first write, so false leaves the output and the scopes untouched.
bool ScriptConverter::XmlWriter::WritePackageRoot(const MarkupDocument& document) {
  const MarkupElement* root = nullptr;
  size_t root_index = 0;
  for (size_t i = 0; i < document.Nodes.size(); ++i) {
    const MarkupElement* element = AsElement(document.Nodes[i].get());
    if (!element) continue;
    // A second top-level element rules the short form out; comments and text beside the root do
    // not.
    if (root) return false;
    root = element;
    root_index = i;
  }
  // Attributes on the root would have nowhere to go once it is dropped, so a root that has some is
  // kept.
  if (!root || root->Name != u"wendril" || !root->Attributes.empty()) return false;
  const MarkupElement* package_element = nullptr;
  for (const auto& child : root->Children) {
    if (const MarkupText* text = AsText(child.get()); text && !text->IsWhitespace()) return false;
    const MarkupElement* element = AsElement(child.get());
    if (!element || element->Name == u"import") continue;
    if (package_element) return false;
    package_element = element;
  }
  // Besides imports the root must hold exactly one element, and its name must start with a capital
  // letter.
  if (!package_element || package_element->Name.empty() ||
      !CharClass::IsUpper(package_element->Name[0])) {
    return false;
  }
  // The element lookup is asked first; the small built-in table answers only when the lookup is
  // absent or knows no package for the element.
  std::optional<std::u16string> package;
  if (elements_ && *elements_) {
    if (const ElementInfo* info = (*elements_)(package_element->Name); info && info->Package) {
      package = *info->Package;
    }
  }
  if (!package) {
    if (auto entry = TablePackage(package_element->Name)) package = std::u16string(*entry);
  }
  if (!package) return false;
  const MarkupElement* package_import = nullptr;
  for (const auto& child : root->Children) {
    const MarkupElement* element = AsElement(child.get());
    if (!element || element->Name != u"import") continue;
    auto named = Attr(*element, u"package");
    // An import with an alias never counts as the package's own, as dropping it would lose the
    // alias. It stays among the other imports.
    if (!named || ElementShape::HasAttr(*element, u"as")) continue;
    // Both sides lose a leading "Wendril." and letter case is ignored, so "UI", "ui" and
    // "Wendril.UI" all match the package Wendril.UI.
    if (TextCase::EqualsIgnoringCase(StripWendril(Trim(*named)), StripWendril(*package))) {
      package_import = element;
      break;
    }
  }
  if (!package_import) return false;
  bool after = false;
  for (const auto& child : root->Children) {
    if (child.get() == package_element) {
      after = true;
    } else if (after && child->IsElement()) {
      // An element after the package element, even an import, would have to move ahead of it or
      // out of the root, so the plain form is used instead.
      return false;
    }
  }

  // The package element's children: the other imports first, a blank line
  // after them when a body follows.
  Nodes children;
  for (const auto& child : root->Children) {
    const MarkupElement* element = AsElement(child.get());
    // Only the first matching import is left out; a repeated one is carried over like any other.
    if (element && element->Name == u"import" && element != package_import) {
      children.push_back(element);
    }
  }
  const bool has_body =
      std::any_of(package_element->Children.begin(), package_element->Children.end(),
                  [](const auto& n) { return n->IsElement() || n->IsComment(); });
  MarkupText separator;
  // Two line feeds are what the node walk takes for a blank line. The separator is a local that
  // the child list points to, so the list must be written before this method returns.
  separator.Text = DecodedText::Plain(u"\n\n", 0);
  if (!children.empty() && has_body) children.push_back(&separator);
  for (const auto& child : package_element->Children) children.push_back(child.get());

  // The root itself is left out. Its comments take their place around the package element at the
  // top level, between what stood before the root and what stood after it.
  Nodes list;
  for (size_t i = 0; i < root_index; ++i) list.push_back(document.Nodes[i].get());
  for (const auto& child : root->Children) {
    if (child.get() == package_element || child->IsComment()) list.push_back(child.get());
  }
  for (size_t i = root_index + 1; i < document.Nodes.size(); ++i) {
    list.push_back(document.Nodes[i].get());
  }
  const std::u16string tag = u"Wendril." + package_element->Name;
  const Override change{tag, &children};
  // The override is found by comparing element pointers during the walk. Both members point at
  // locals or borrowed nodes and are cleared afterwards so that nothing stale is left behind.
  package_root_ = package_element;
  package_change_ = &change;
  WriteNodes(list, 0);
  package_root_ = nullptr;
  package_change_ = nullptr;
  return true;
}

// True for a one-line comment that directly follows an element in the list and starts on the
// source line where that element ends.
bool ScriptConverter::XmlWriter::IsTrailing(const Nodes& nodes, size_t index) const {
  if (index == 0 || index >= nodes.size()) return false;
  const MarkupComment* comment = AsComment(nodes[index]);
  const MarkupElement* before = AsElement(nodes[index - 1]);
  if (!comment || !before || comment->Text.find(u'\n') != std::u16string::npos) return false;
  const int32_t end = before->Span.Start + before->Span.Length;
  // The list may have been rearranged, so neighbours here need not be neighbours in the source. A
  // comment that starts before the element's end is not trailing.
  if (comment->Span.Start < end || !source_) return false;
  const std::u16string& text = source_->Text();
  if (comment->Span.Start > static_cast<int32_t>(text.size())) return false;
  for (int32_t i = end; i < comment->Span.Start; ++i) {
    if (text[static_cast<size_t>(i)] == u'\n') return false;
  }
  return true;
}

// Comment lines wait in a pending list so that comments on neighbouring lines come out as one
// block. An element, a blank line or the end of the list writes them out.
void ScriptConverter::XmlWriter::WriteNodes(const Nodes& nodes, int depth) {
  std::vector<std::u16string> pending;
  auto flush = [&] {
    if (!pending.empty()) WriteCommentLines(pending, depth);
    pending.clear();
  };
  for (size_t i = 0; i < nodes.size(); ++i) {
    const MarkupNode* node = nodes[i];
    if (const MarkupComment* comment = AsComment(node)) {
      // The element just written ended its line, so that line feed is taken back and the comment
      // joins the line. Once other comments are waiting this is not done, as it would put the
      // comments out of order.
      if (pending.empty() && IsTrailing(nodes, i) && !out_.empty() && out_.back() == u'\n') {
        out_.pop_back();
        out_ += u" <!-- " + SeparateHyphens(Trim(comment->Text)) + u" -->\n";
        continue;
      }
      const std::u16string text = WithoutCarriageReturns(comment->Text);
      for (std::u16string_view line : SplitLines(text)) pending.emplace_back(line);
      continue;
    }
    if (const MarkupText* text = AsText(node)) {
      // WriteElement puts out the non-blank text of an element with mixed content before it calls
      // this method, so writing it here would repeat it.
      if (!Trimming::IsWhiteSpaceOnly(text->Text.Value())) continue;
      // One line feed is an ordinary line end and keeps a run of comments together. Two or more
      // mean a blank line, however many there were; it is dropped at either end of the list and
      // never doubled.
      if (CountLineFeeds(text->Text.Value()) > 1) {
        flush();
        if (i > 0 && i + 1 < nodes.size() && !out_.ends_with(u"\n\n")) out_ += u'\n';
      }
      continue;
    }
    if (const MarkupElement* element = AsElement(node)) {
      flush();
      WriteElement(*element, depth, element == package_root_ ? package_change_ : nullptr);
    }
  }
  flush();
}

void ScriptConverter::XmlWriter::WriteCommentLines(const std::vector<std::u16string>& lines,
                                                   int depth) {
  std::u16string joined;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) joined += u'\n';
    joined += lines[i];
  }
  // Hyphens are separated before the indentation is removed. Blank lines at the start and end go
  // too, so a comment with a single filled line takes the one-line form.
  const std::vector<std::u16string> dedented = DedentAll(SeparateHyphens(joined));
  const std::u16string pad = Pad(depth);
  if (dedented.size() > 1) {
    out_ += pad + u"<!--\n";
    for (const auto& line : dedented) {
      if (!line.empty()) out_ += pad + u"  " + line;
      out_ += u'\n';
    }
    out_ += pad + u"-->\n";
    return;
  }
  out_ += pad + u"<!-- " + (dedented.empty() ? u"" : dedented[0]) + u" -->\n";
}

// Unlike ordinary comments the lines are not dedented or trimmed: the description keeps its own
// indentation and blank lines, two spaces inside the element's.
void ScriptConverter::XmlWriter::WriteDocDescription(std::u16string_view description, int depth) {
  const std::u16string pad = Pad(depth);
  out_ += pad + u"<!---\n";
  // The split lines are views into this string, so it needs a name that outlives the loop.
  const std::u16string text = SeparateHyphens(WithoutCarriageReturns(description));
  for (std::u16string_view line : SplitLines(text)) {
    if (!line.empty()) out_ += pad + u"  " + std::u16string(line);
    out_ += u'\n';
  }
  out_ += pad + u"-->\n";
}

// Declares the names a block element brings into its own body, so that an assignment to one of
// them there is written as a set and not as a new let. Call it after the scope is pushed, or the
// names would outlive the block.
void ScriptConverter::XmlWriter::DeclareIntroduced(const MarkupElement& element,
                                                   std::u16string_view name) {
  if (name == u"for") {
    if (auto each = Attr(element, u"each")) {
      // A list such as "key, item" declares key and item. An empty piece does no harm, because
      // Declare ignores empty names.
      size_t start = 0;
      while (start <= each->size()) {
        const size_t comma = each->find(u',', start);
        const size_t end = comma == std::u16string_view::npos ? each->size() : comma;
        scopes_.Declare(Trim(each->substr(start, end - start)));
        if (comma == std::u16string_view::npos) break;
        start = comma + 1;
      }
    }
    scopes_.Declare(Attr(element, u"at"));
  } else if (name == u"fn") {
    for (const auto& parameter : ParameterNames(Attr(element, u"params"))) {
      scopes_.Declare(parameter);
    }
  } else if (name == u"catch") {
    scopes_.Declare(Attr(element, u"as"));
  } else if (name == u"type") {
    for (const MarkupElement* field : TypeBody::Fields(&element)) {
      auto field_name = Attr(*field, u"name");
      if (!field_name) continue;
      // The optional mark is no part of the name: a field written "email?" is declared as email.
      std::u16string_view trimmed = Trim(*field_name);
      while (!trimmed.empty() && trimmed.back() == u'?') trimmed.remove_suffix(1);
      scopes_.Declare(trimmed);
    }
  }
}

// Gives the escaped text to stand between the quotes; the attribute must have a value. The cases
// run from the most specific to the general one, and only the last keeps the value's line layout.
std::u16string ScriptConverter::XmlWriter::AttributeValue(const MarkupElement& element,
                                                          std::u16string_view tag,
                                                          const MarkupAttribute& attribute,
                                                          int depth) const {
  std::u16string_view value = attribute.Value->Value();
  if (attribute.Name == u"path" && element.Name == u"import") {
    return EscapeAttribute(path_map_(Trim(value)));
  }
  const std::u16string_view bare = StripWendril(element.Name);
  const AttributeInfo* info = nullptr;
  if (elements_ && *elements_) {
    if (const ElementInfo* element_info = (*elements_)(ElementInfo::BareName(element.Name))) {
      info = element_info->GetAttribute(attribute.Name);
    }
  }
  if (info && CodeArguments::TakesFunctions(bare, info)) {
    return EscapeAttribute(CodeArguments::FunctionNames(value, false));
  }
  // The name-list test gets the tag as written, while the element lookup above uses the element's
  // original name. An array holding the names a and b is written "a, b".
  if (name_lists_ && name_lists_(tag, attribute.Name) && NameList::IsArray(value)) {
    std::u16string joined;
    for (const auto& name : NameList::Names(value)) {
      if (!joined.empty()) joined += u", ";
      joined += name;
    }
    return EscapeAttribute(joined);
  }
  // Continuation lines are set relative to one level below the element; a value on one line passes
  // through unchanged.
  return EscapeAttribute(Reindent(value, Pad(depth + 1)));
}

void ScriptConverter::XmlWriter::WriteElement(const MarkupElement& element, int depth,
                                              const Override* change) {
  const std::u16string pad = Pad(depth);
  // The count is of elements now being written, so level 256 is still written and level 257 is
  // replaced by a comment and a warning, with nothing below it visited.
  if (nesting_ >= kMaxNesting) {
    const int32_t line = source_ ? source_->GetPosition(element.Span.Start).Line + 1 : 1;
    Result.Warnings.push_back(u"<" + element.Name + u"> on line " + ElementShape::Decimal(line) +
                              u" is nested more than " + ElementShape::Decimal(kMaxNesting) +
                              u" elements deep, so it was left out with everything in it. Move "
                              u"part of it into a function.");
    out_ += pad + u"<!-- <" + element.Name + u"> on line " + ElementShape::Decimal(line) +
            u" was left out: nested too deep -->\n";
    return;
  }
  const std::u16string_view name = change ? change->Name : std::u16string_view(element.Name);
  // A const declares its name as a let does: a later assignment to it is a
  // change (which the run refuses), never a new variable.
  if (name == u"let" || name == u"const") scopes_.Declare(Attr(element, u"name"));
  // A do that holds only text is a statement and may turn into a let or a set. This returns before
  // the nesting count goes up, so the count stays balanced.
  if (name == u"do" && TextOf(element)) {
    WriteAssignment(element, depth);
    return;
  }
  ++nesting_;
  // A working list of pointers: whatever is written in another form is taken out of it, and what
  // remains is written as plain attributes.
  std::vector<const MarkupAttribute*> attributes;
  for (const auto& attribute : element.Attributes) attributes.push_back(&attribute);
  std::u16string tag(name);

  if (name == u"let") {
    bool constant = false;
    for (const MarkupAttribute* a : attributes) {
      if (a->Name != u"const") continue;
      const std::u16string_view* value = a->ValueText();
      constant =
          constant || IsYes(value ? std::optional<std::u16string_view>(*value) : std::nullopt);
    }
    // The tag changes to const but the name stays let, so the later tests on the name still treat
    // it as a let. A flag that doesn't read as yes is left in place as an attribute.
    if (constant) {
      DropAll(attributes, u"const");
      tag = u"const";
    }
  }

  if (const MarkupAttribute* description = FindAttribute(attributes, u"description");
      description && description->Value) {
    std::u16string_view text = description->Value->Value();
    const size_t first = text.find_first_not_of(u" \t\r\n");
    // A description with several lines, or one whose first visible character is "@", becomes a
    // comment block above the element. This must happen before the start tag is written.
    if (text.find(u'\n') != std::u16string::npos ||
        (first != std::u16string::npos && text[first] == u'@')) {
      DropAll(attributes, u"description");
      WriteDocDescription(text, depth);
    }
  }

  // Two lists are kept: the one without blank text decides the element's shape, and the full one
  // goes to the node walk, which needs the blank lines.
  const Nodes own = change && change->Children ? Nodes() : ListOf(element.Children);
  const Nodes& all_children = change && change->Children ? *change->Children : own;
  Nodes children;
  for (const MarkupNode* child : all_children) {
    if (!IsBlankText(child)) children.push_back(child);
  }

  std::optional<std::u16string> content;
  if (name == u"echo" && attributes.size() == 1 && attributes[0]->Name == u"value" &&
      attributes[0]->Value && all_children.empty()) {
    const std::u16string_view value = Trim(attributes[0]->Value->Value());
    // The opening quote must close at the very last character. In 'a' + 'b' it closes at index 2
    // and not at 8, so that expression stays in the attribute.
    if (value.size() >= 2 && value.front() == u'\'' &&
        Quotes::Close(value, 0) == static_cast<int32_t>(value.size()) - 1) {
      const std::u16string_view inner = value.substr(1, value.size() - 2);
      // A literal moves into the body only if it needs no double quotes and Tidy leaves it alone:
      // value="'Hello'" becomes the body Hello, while an empty literal keeps its attribute.
      if (!inner.empty() && CanSingleQuote(inner) && ElementText::Tidy(inner) == inner) {
        content = std::u16string(inner);
        attributes.clear();
      }
    }
  }
  if (!content && (name == u"let" || name == u"set" || name == u"const") && all_children.empty()) {
    // A value of several lines becomes the element's body, as WriteNamed does for assignments; a
    // single-line value stays an attribute.
    if (const MarkupAttribute* value = FindAttribute(attributes, u"value");
        value && value->Value && value->Value->Value().find(u'\n') != std::u16string::npos) {
      content = Reindent(value->Value->Value(), Pad(depth + 1));
      DropAll(attributes, u"value");
    }
  }

  out_ += pad + u"<" + tag;
  if (attributes.size() == 1 && attributes[0]->Value) {
    const auto condition_attribute = ShorthandCondition::AttributeFor(tag);
    const std::u16string_view condition = Trim(attributes[0]->Value->Value());
    // When the condition is the only attribute left, it is written bare after the tag, with no
    // name or quotes. It also goes out unescaped, so CanWrite decides which conditions qualify.
    if (condition_attribute && attributes[0]->Name == *condition_attribute &&
        ShorthandCondition::CanWrite(condition)) {
      out_ += u" ";
      out_ += condition;
      attributes.clear();
    }
  }
  for (const MarkupAttribute* attribute : attributes) {
    out_ += u" " + attribute->Name;
    if (!attribute->Value) continue;
    out_ += u"=\"" + AttributeValue(element, tag, *attribute, depth) + u"\"";
  }

  const bool only_text = !children.empty() && std::all_of(children.begin(), children.end(),
                                                          [](auto* n) { return n->IsText(); });
  // Moved content is tested first, because such an element has no children and would otherwise be
  // closed as empty.
  if (content) {
    out_ += u">" + EscapeText(*content) + u"</" + tag + u">\n";
  } else if (children.empty()) {
    out_ += u" />\n";
  } else if (only_text) {
    std::u16string text;
    for (const MarkupNode* child : children) text += AsText(child)->Text.Value();
    // Body text that Tidy would change is written as a quoted value instead, which keeps its exact
    // spacing. The start tag is still open here, so the attribute can be added.
    if (name == u"echo" && !ElementShape::HasAttr(element, u"value") &&
        ElementText::Tidy(text) != text) {
      out_ += u" value=\"" + EscapeAttribute(Quote(text)) + u"\" />\n";
    } else {
      out_ += u">" + EscapeText(text) + u"</" + tag + u">\n";
    }
  } else {
    out_ += u">\n";
    // The root and the package elements open no scope: names declared directly in them join the
    // surrounding set and stay visible to what follows.
    const bool scoped = !(name == u"wendril" || name.starts_with(u"Wendril."));
    if (scoped) scopes_.Push();
    DeclareIntroduced(element, name);
    for (const MarkupNode* child : children) {
      if (const MarkupText* text = AsText(child)) {
        out_ += Pad(depth + 1) + EscapeText(Trim(text->Text.Value())) + u"\n";
      }
    }
    WriteNodes(all_children, depth + 1);
    if (scoped) scopes_.Pop();
    out_ += pad + u"</" + tag + u">\n";
  }
  --nesting_;
}

// Turns statement text into the most exact element available. With total not yet declared, "total
// = 1" becomes a let named total with value 1, and a later "total = 2" becomes a set. Several
// statements, a parse error or a target that is no plain name stay as text.
void ScriptConverter::XmlWriter::WriteAssignment(const MarkupElement& element, int depth) {
  const std::u16string text(Trim(TextOf(element).value_or(u"")));
  const ParseResult parsed = ExpressionParser::ParseStatements(text);
  const std::u16string pad = Pad(depth + 1);
  if (parsed.Errors.empty() && parsed.Nodes.size() == 1 && parsed.Nodes[0]) {
    if (const auto* assignment = parsed.Nodes[0]->As<AssignmentNode>()) {
      const auto name = AssignedName(*assignment);
      const auto taken = OperatorTable::SetOperators();
      // A compound assignment <set op> can't hold (**=, %=) stays statement text.
      if (name && assignment->Value &&
          std::find(taken.begin(), taken.end(), assignment->Operator) != taken.end()) {
        // The span indexes the trimmed text that was parsed, so the value is copied as it was
        // typed. Negative numbers are raised to zero before the cast, which would otherwise make
        // them huge.
        const TextSpan span = assignment->Value->Span;
        const std::u16string value = Reindent(
            Trim(std::u16string_view(text).substr(static_cast<size_t>(std::max(span.Start, 0)),
                                                  static_cast<size_t>(std::max(span.Length, 0)))),
            pad);
        // Only a plain "=" can declare. A compound operator is written as a set even for a name
        // not seen before.
        if (assignment->Operator == u"=" && !scopes_.IsVisible(*name)) {
          scopes_.Declare(*name);
          WriteNamed(u"let", *name, std::nullopt, value, depth);
        } else {
          WriteNamed(
              u"set", *name,
              assignment->Operator == u"=" ? std::nullopt : std::optional(assignment->Operator),
              value, depth);
        }
        return;
      }
    }
  }
  // Each new name is declared as soon as it is met, so later statements see it. One new name is
  // enough to make the whole text a let; if all are already visible it stays a do and no warning
  // is raised.
  bool declared = false;
  for (const ExprPtr& statement : parsed.Nodes) {
    const auto* assignment = statement ? statement->As<AssignmentNode>() : nullptr;
    if (!assignment || assignment->Operator != u"=") continue;
    const auto name = AssignedName(*assignment);
    if (!name || scopes_.IsVisible(*name)) continue;
    scopes_.Declare(*name);
    declared = true;
  }
  const std::u16string tag = declared ? u"let" : u"do";
  if (declared) {
    Result.Warnings.push_back(u"\"" + text +
                              u"\" declares new variables and does other things; it was written "
                              u"as <let> text, which declares every name it assigns.");
  }
  out_ += Pad(depth) + u"<" + tag + u">" + EscapeText(Reindent(text, pad)) + u"</" + tag + u">\n";
}

// Writes a let or set with the value as an attribute, or as the body when it spans lines. The
// caller has already indented the value; no operator means a plain "=".
void ScriptConverter::XmlWriter::WriteNamed(std::u16string_view tag, std::u16string_view name,
                                            std::optional<std::u16string_view> op,
                                            std::u16string_view value, int depth) {
  out_ += Pad(depth) + u"<" + std::u16string(tag) + u" name=\"" + std::u16string(name) + u"\"";
  if (op) out_ += u" op=\"" + EscapeAttribute(*op) + u"\"";
  if (value.find(u'\n') != std::u16string_view::npos) {
    out_ += u">" + EscapeText(value) + u"</" + std::u16string(tag) + u">\n";
  } else {
    out_ += u" value=\"" + EscapeAttribute(value) + u"\" />\n";
  }
}

}  // namespace Wendril::Syntax
