// The statement elements of the XML form written in their code-form shapes.
// Each form applies only to the shape listed with it; anything else falls to
// the generic element syntax.
#include <algorithm>

#include "Wendril.Syntax/Convert/CodeWriter.h"
#include "Wendril.Syntax/Convert/ConvertText.h"
#include "Wendril.Syntax/Convert/ElementShape.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Metadata/NameList.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/ElementText.h"

namespace Wendril::Syntax {

namespace {

using namespace ConvertText;

using ElementShape::Attr;
using ElementShape::HasAttr;
using ElementShape::HasChildElements;
using ElementShape::HasOnly;
using ElementShape::HasOnlyBlank;
using ElementShape::IsBlankText;
using ElementShape::Trimmed;
using ElementShape::WithoutLeading;
using Trimming::Trim;

// The element's text with its layout lines dropped, trimmed; none without text.
std::optional<std::u16string> BodyText(const MarkupElement& element) {
  auto text = ScriptConverter::TrimLayout(ScriptConverter::TextOf(element));
  // None is kept apart from empty text, because WriteVariable and WriteSet write null when there
  // is no value at all.
  if (!text) return std::nullopt;
  return std::u16string(Trim(*text));
}

// Splits at every comma and drops a leading "$" from each part, so "$k, $v" gives k and v. The
// result has at least one entry: empty text gives one empty name.
std::vector<std::u16string> SplitNames(std::u16string_view text) {
  std::vector<std::u16string> names;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(u',', start);
    const std::u16string_view part =
        text.substr(start, comma == std::u16string_view::npos ? comma : comma - start);
    names.push_back(WithoutLeading(Trim(part), u'$'));
    if (comma == std::u16string_view::npos) return names;
    start = comma + 1;
  }
}

}  // namespace

// Picks the writer by element name. A result of true means the statement is in out_; false means
// the shape did not fit and nothing was added, so the caller can still write the element another
// way. Each writer must therefore finish its checks before its first output.
bool ScriptConverter::CodeWriter::WriteStatement(const MarkupElement& element, int depth,
                                                 bool joined) {
  const std::u16string& name = element.Name;
  if (name == u"let" || name == u"const") return WriteVariable(element, depth, joined);
  if (name == u"set") return WriteSet(element, depth, joined);
  if (name == u"do") {
    if (!element.Attributes.empty() || HasChildElements(element)) return false;
    // The body is written at the same depth with no block around it, so the statements join the
    // surrounding ones.
    WriteStatements(BodyText(element).value_or(u""), depth, false);
    return true;
  }
  if (name == u"echo") return WriteEcho(element, depth, joined);
  if (name == u"if" || name == u"elif" || name == u"while" || name == u"else" || name == u"guard" ||
      name == u"for") {
    return WriteLoopOrBranch(element, depth, joined);
  }
  if (name == u"match") return WriteMatch(element, depth, joined);
  if (name == u"try") {
    if (!element.Attributes.empty()) return false;
    WriteTry(element, depth, joined);
    return true;
  }
  if (name == u"throw") return WriteThrow(element, depth, joined);
  if (name == u"import") return WriteImport(element, depth, joined);
  return WriteSmall(element, depth, joined);
}

bool ScriptConverter::CodeWriter::WriteVariable(const MarkupElement& element, int depth,
                                                bool joined) {
  // An attribute outside this list has no place in the short form, so the element is refused
  // rather than written with a part missing.
  if (!HasOnly(element, {u"name", u"value", u"const", u"type", u"description"}) ||
      HasChildElements(element)) {
    return false;
  }
  const auto name = Trimmed(Attr(element, u"name"));
  std::optional<std::u16string> value;
  // The value attribute wins over the element's text; the text is only read when the attribute is
  // absent.
  if (auto attr = Attr(element, u"value")) {
    value = std::u16string(*attr);
  } else {
    value = BodyText(element);
  }
  // Without a name the content is itself a run of statements. The flag is true here and false in
  // WriteSet and for do.
  if (!name) {
    WriteStatements(value.value_or(u""), depth, true);
    return true;
  }
  const bool constant = element.Name == u"const" || IsYes(Attr(element, u"const"));
  // This check must come before the Declare at the end, while the scopes still hold only earlier
  // declarations. Constants are left out because they keep the const keyword and so cannot be read
  // as an assignment to the outer variable.
  if (!constant && scopes_.IsInOuterScope(*name)) {
    Warn(u"<let name=\"" + *name + u"\"> declared a new $" + *name +
         u" inside a block, hiding the outer one. In .wendril, $" + *name +
         u" = ... changes the outer $" + *name + u" instead.");
  }
  WriteDoc(element, depth);
  out_ += Indent(depth, joined);
  out_ += constant ? u"const $" : u"$";
  out_ += WithoutLeading(*name, u'$');
  if (auto type = Attr(element, u"type")) {
    out_ += u": ";
    out_ += Trim(*type);
  }
  out_ += u" = ";
  // A value over several lines has its lines moved to the statement's own indentation. With
  // neither attribute nor text the variable is set to null.
  out_ += value ? Reindent(Trim(*value), Pad(depth)) : u"null";
  out_ += u'\n';
  scopes_.Declare(*name);
  return true;
}

// Writes an assignment to a variable: name n, op += and value 1 give $n += 1, and a missing op
// means a plain =. Unlike WriteVariable it declares nothing in scopes_, since it introduces no new
// name.
bool ScriptConverter::CodeWriter::WriteSet(const MarkupElement& element, int depth, bool joined) {
  if (!HasOnly(element, {u"name", u"value", u"op"}) || HasChildElements(element)) return false;
  std::optional<std::u16string> name;
  if (auto attr = Attr(element, u"name")) name = WithoutLeading(Trim(*attr), u'$');
  std::optional<std::u16string> value;
  if (auto attr = Attr(element, u"value")) {
    // Unlike let, an attribute value keeps its surrounding spaces.
    value = std::u16string(*attr);
  } else {
    value = BodyText(element);
  }
  // As with let, content without a name is treated as statements and not as a value.
  if (!name) {
    WriteStatements(value.value_or(u""), depth, false);
    return true;
  }
  out_ += Indent(depth, joined);
  out_ += u"$" + *name + u" ";
  out_ += Trimmed(Attr(element, u"op")).value_or(u"=");
  out_ += u" ";
  out_ += value ? Reindent(*value, Pad(depth)) : u"null";
  out_ += u'\n';
  return true;
}

// Writes what to print from the first source that has it: the value attribute, then text that
// EchoedValue recognises as an expression, then the text as a quoted string. With none of them a
// plain echo remains.
bool ScriptConverter::CodeWriter::WriteEcho(const MarkupElement& element, int depth, bool joined) {
  if (!HasOnly(element, {u"value", u"format", u"newline"}) || HasChildElements(element)) {
    return false;
  }
  std::vector<std::u16string> arguments;
  for (const auto& attribute : element.Attributes) {
    // The value is kept out of the parentheses because it follows them as the thing to print.
    if (attribute.Name != u"value") arguments.push_back(FormatAttribute(element, attribute));
  }
  out_ += Indent(depth, joined);
  out_ += u"echo";
  if (!arguments.empty()) out_ += u"(" + Join(arguments, u", ") + u")";
  const auto text_of = TextOf(element);
  const std::u16string text =
      ElementText::Tidy(text_of ? std::optional<std::u16string_view>(*text_of) : std::nullopt);
  if (auto value = Attr(element, u"value")) {
    out_ += u" " + Reindent(Trim(*value), Pad(depth));
  } else if (auto expression = EchoedValue(text)) {
    out_ += u" " + Reindent(*expression, Pad(depth));
  } else if (!text.empty()) {
    out_ += u" " + Quote(text);
  }
  out_ += u'\n';
  return true;
}

bool ScriptConverter::CodeWriter::WriteLoopOrBranch(const MarkupElement& element, int depth,
                                                    bool joined) {
  const std::u16string& name = element.Name;
  // These three share one form, the keyword followed by its test. A missing test leaves the place
  // after the keyword empty and does not refuse the element.
  if (name == u"if" || name == u"elif" || name == u"while") {
    if (!HasOnly(element, {u"test"})) return false;
    WriteBlock(name + u" " + Trimmed(Attr(element, u"test")).value_or(u""), element, depth, joined,
               true);
    return true;
  }
  if (name == u"else") {
    if (!element.Attributes.empty()) return false;
    WriteBlock(u"else", element, depth, joined, true);
    return true;
  }
  if (name == u"guard") {
    if (!HasOnly(element, {u"test"})) return false;
    // A guard needs the trailing else because its block is what runs when the test fails.
    WriteBlock(u"guard " + Trimmed(Attr(element, u"test")).value_or(u"") + u" else", element, depth,
               joined, true);
    return true;
  }
  // for
  const auto each = Attr(element, u"each");
  const auto in = Attr(element, u"in");
  // Both each and in are needed to build the head; without either one the element is refused
  // before a scope is opened.
  if (!HasOnly(element, {u"each", u"in", u"at"}) || !each || !in) return false;
  const auto at = Attr(element, u"at");
  // The loop names must be known while the body is written, so the scope is opened here, before
  // WriteBlock. That call gets false as its last argument, where the other branches of this method
  // pass true.
  scopes_.Push();
  const std::vector<std::u16string> names = SplitNames(*each);
  for (const auto& item : names) scopes_.Declare(item);
  if (at) scopes_.Declare(*at);
  // With each "$k, $v", at "$i" and in "$map" the head becomes for k, v at i in $map. Loop names
  // lose their mark, while the collection is an expression and keeps it.
  std::u16string head = u"for " + Join(names, u", ");
  if (at) head += u" at " + WithoutLeading(Trim(*at), u'$');
  head += u" in ";
  head += Trim(*in);
  WriteBlock(head, element, depth, joined, false);
  scopes_.Pop();
  return true;
}

bool ScriptConverter::CodeWriter::WriteMatch(const MarkupElement& element, int depth, bool joined) {
  if (!HasOnly(element, {u"value"})) return false;
  // All child elements are checked before anything is written, so one unexpected element refuses
  // the whole match while out_ is still unchanged.
  for (const auto& child : element.Children) {
    const MarkupElement* arm = AsElement(child.get());
    if (arm && arm->Name != u"case" && arm->Name != u"default") return false;
  }
  out_ += Indent(depth, joined);
  out_ += u"match " + Trimmed(Attr(element, u"value")).value_or(u"") + u" {\n";
  for (const auto& child : element.Children) {
    // Comments between arms keep their place, because children are written in document order.
    if (const MarkupComment* comment = AsComment(child.get())) {
      WriteComment(*comment, depth + 1);
    } else if (const MarkupElement* arm = AsElement(child.get())) {
      WriteArm(*arm, depth + 1);
    }
  }
  Line(depth, u"}");
  return true;
}

// Writes one arm as pattern, optional condition and arrow. A case with is "1" and when "$x" starts
// with 1 when $x =>. A default arm, or a case without a pattern, gets the catch-all _.
void ScriptConverter::CodeWriter::WriteArm(const MarkupElement& arm, int depth) {
  std::u16string pattern;
  std::u16string when;
  if (arm.Name == u"case") {
    pattern = Trimmed(Attr(arm, u"is")).value_or(u"");
    when = Trimmed(Attr(arm, u"when")).value_or(u"");
  }
  if (pattern.empty()) pattern = u"_";
  std::u16string head = pattern;
  if (!when.empty()) head += u" when " + when;
  head += u" =>";
  // only holds the last child that is not blank, so it means something only when content is
  // exactly 1. Comments count as content too.
  const MarkupNode* only = nullptr;
  size_t content = 0;
  for (const auto& child : arm.Children) {
    if (IsBlankText(child.get())) continue;
    ++content;
    only = child.get();
  }
  if (content == 1 && only->IsElement()) {
    // Written once, as a block; a body that came out as one short line is
    // then pulled up behind the arrow. Writing it twice to try both forms
    // would double the work at every level of nested arms.
    const size_t mark = out_.size();
    out_ += Pad(depth);
    out_ += head;
    out_ += u" {\n";
    const size_t body = out_.size();
    scopes_.Push();
    Nodes children;
    for (const auto& child : arm.Children) children.push_back(child.get());
    WriteBody(children, depth + 1);
    scopes_.Pop();
    const std::u16string_view written = Trim(std::u16string_view(out_).substr(body));
    // A comma would be read as the end of the arm.
    if (written.find(u'\n') == std::u16string_view::npos &&
        written.find(u',') == std::u16string_view::npos &&
        written.find(u"//") == std::u16string_view::npos) {
      // written is a view into out_, so it must be copied before the resize cuts that part off. A
      // default arm holding only a return of 1 ends up as _ => return 1.
      const std::u16string text(written);
      out_.resize(mark);
      Line(depth, head + u" " + text);
      return;
    }
    Line(depth, u"}");
    return;
  }
  // An empty arm, plain text or several children go through the ordinary block writer.
  WriteBlock(head, arm, depth, false, true);
}

void ScriptConverter::CodeWriter::WriteTry(const MarkupElement& element, int depth, bool joined) {
  out_ += Indent(depth, joined);
  out_ += u"try {\n";
  Nodes body;
  std::vector<const MarkupElement*> clauses;
  // Catch and finally children are pulled out wherever they stand and follow the block in their
  // own order. Everything else stays in the body.
  for (const auto& child : element.Children) {
    const MarkupElement* clause = AsElement(child.get());
    if (clause && (clause->Name == u"catch" || clause->Name == u"finally")) {
      clauses.push_back(clause);
    } else {
      body.push_back(child.get());
    }
  }
  scopes_.Push();
  WriteBody(body, depth + 1);
  scopes_.Pop();
  out_ += Pad(depth);
  out_ += u"}";
  WriteClauses(clauses, depth, false);
  // WriteClauses ends the line itself when it has clauses, so the line feed is added here only
  // when there are none.
  if (clauses.empty()) out_ += u'\n';
}

// Writes catch and finally clauses one after another, each after the closing brace of the one
// before. The first starts on a fresh, padded line only when first_on_new_line is set; otherwise
// it continues the current line.
void ScriptConverter::CodeWriter::WriteClauses(const std::vector<const MarkupElement*>& clauses,
                                               int depth, bool first_on_new_line) {
  for (size_t k = 0; k < clauses.size(); ++k) {
    const MarkupElement& clause = *clauses[k];
    // Each clause has its own scope, so the name it gives the error is not visible in the next
    // clause.
    scopes_.Push();
    out_ += k == 0 && first_on_new_line ? Pad(depth) : u" ";
    if (clause.Name == u"finally") {
      out_ += u"finally";
    } else {
      out_ += u"catch";
      std::optional<std::u16string> as;
      if (auto attr = Attr(clause, u"as")) as = WithoutLeading(Trim(*attr), u'$');
      const auto type = Attr(clause, u"type");
      const std::vector<std::u16string> types =
          type ? NameList::Names(*type, true) : std::vector<std::u16string>();
      // The short form needs at least one type, and each must be a plain name starting with a
      // capital. The types IoError and ParseError with as "$e" give catch IoError | ParseError as
      // e.
      const bool plain_types =
          !types.empty() && std::all_of(types.begin(), types.end(), [](const std::u16string& t) {
            return IsName(t) && CharClass::IsUpper(t[0]);
          });
      if (plain_types) {
        out_ += u" " + Join(types, u" | ");
        if (as) out_ += u" as " + *as;
      } else {
        // Any other type value is passed as a named argument, quoted when it cannot stand bare.
        if (type)
          out_ += u"(type: " + (IsSafeBare(*type) ? std::u16string(*type) : Quote(*type)) + u")";
        if (as) {
          if (as->empty()) {
            out_ += u" ";
          } else if (CharClass::IsUpper((*as)[0])) {
            if (types.empty()) out_ += u" Error";
            out_ += u" as " + *as;
          } else {
            out_ += u" " + *as;
          }
        }
      }
      // Declared before the body is written, so that shadowing checks inside the clause know the
      // name.
      if (as) scopes_.Declare(*as);
      if (auto when = Attr(clause, u"when")) out_ += u" when " + std::u16string(Trim(*when));
    }
    if (!HasOnlyBlank(clause)) {
      out_ += u" {\n";
      Nodes children;
      for (const auto& child : clause.Children) children.push_back(child.get());
      WriteBody(children, depth + 1);
      out_ += Pad(depth);
      out_ += u"}";
    } else {
      out_ += u" { }";
    }
    scopes_.Pop();
  }
  if (!clauses.empty()) out_ += u'\n';
}

// Handles catch children placed inside some other element, attaching them to the statement that
// was just written. It does nothing when there are none.
void ScriptConverter::CodeWriter::WriteAttachedCatches(const MarkupElement& element, int depth,
                                                       bool one_line) {
  std::vector<const MarkupElement*> catches;
  for (const auto& child : element.Children) {
    const MarkupElement* clause = AsElement(child.get());
    if (clause && clause->Name == u"catch") catches.push_back(clause);
  }
  if (catches.empty()) return;
  // After a block the output ends in a line feed. Removing it lets catch follow the closing brace
  // on the same line; after a one-line statement it stays, and catch starts a new line.
  if (!one_line && !out_.empty()) out_.pop_back();
  WriteClauses(catches, depth, one_line);
}

// Covers the statements that fit on one line. Each refuses any child node at all, even blank text,
// and returns false before writing or declaring anything.
bool ScriptConverter::CodeWriter::WriteSmall(const MarkupElement& element, int depth, bool joined) {
  const std::u16string& name = element.Name;
  const std::u16string indent = Indent(depth, joined);
  if (name == u"break" || name == u"continue" || name == u"strict") {
    if (!element.Attributes.empty() || !element.Children.empty()) return false;
    out_ += indent + name + u"\n";
    return true;
  }
  if (name == u"return") {
    if (!HasOnly(element, {u"value"}) || !element.Children.empty()) return false;
    const auto value = Attr(element, u"value");
    // Without a value only the keyword is written, so a plain return is not turned into one that
    // returns null.
    out_ += indent + (value ? u"return " + Reindent(Trim(*value), Pad(depth)) : u"return") + u"\n";
    return true;
  }
  if (name == u"exit") {
    if (!HasOnly(element, {u"code"}) || !element.Children.empty()) return false;
    const auto code = Attr(element, u"code");
    out_ += indent + (code ? u"exit " + std::u16string(Trim(*code)) : u"exit") + u"\n";
    return true;
  }
  if (name == u"wait") {
    const auto duration = Attr(element, u"duration");
    // The duration is required, as there is no form of wait to write without one.
    if (!HasOnly(element, {u"duration"}) || !duration || !element.Children.empty()) return false;
    out_ += indent + u"wait(duration: " + std::u16string(Trim(*duration)) + u")\n";
    return true;
  }
  if (name == u"call") {
    const auto fn = Attr(element, u"fn");
    if (!HasOnly(element, {u"fn", u"args", u"into"}) || !fn || !element.Children.empty()) {
      return false;
    }
    // Marks are stripped first and then added, so fn gives the same result with or without its
    // "@". With fn "@f", args "1, 2" and into "$r" the line is $r = @f(1, 2).
    std::u16string call = u"@" + WithoutLeading(Trim(*fn), u'@') + u"(" +
                          Trimmed(Attr(element, u"args")).value_or(u"") + u")";
    if (auto into = Attr(element, u"into")) {
      // The result variable counts as declared in the current scope, just as if a let had
      // introduced it.
      scopes_.Declare(*into);
      call = u"$" + WithoutLeading(Trim(*into), u'$') + u" = " + call;
    }
    out_ += indent + call + u"\n";
    return true;
  }
  return false;
}

// Tries three shapes in turn: an expression to throw, a bare throw for an element with no
// attributes and no content, and an optional type with a message.
bool ScriptConverter::CodeWriter::WriteThrow(const MarkupElement& element, int depth, bool joined) {
  const std::u16string indent = Indent(depth, joined);
  const auto value = Attr(element, u"value");
  if (HasOnly(element, {u"value"}) && value && element.Children.empty()) {
    out_ += indent + u"throw " + Reindent(Trim(*value), Pad(depth)) + u"\n";
    return true;
  }
  if (element.Attributes.empty() && HasOnlyBlank(element)) {
    out_ += indent + u"throw\n";
    return true;
  }
  const auto type = Trimmed(Attr(element, u"type"));
  // A missing type is fine, but one that is present must be a plain name, since it is written
  // unquoted right after the keyword.
  if (HasOnly(element, {u"type", u"message"}) && !HasChildElements(element) &&
      (!HasAttr(element, u"type") || (type && IsName(*type)))) {
    std::optional<std::u16string> message;
    // The message attribute wins over the text and is taken exactly as given, while text is tidied
    // first. Type IoError with message "gone" gives throw IoError "gone".
    if (auto attr = Attr(element, u"message")) {
      message = std::u16string(*attr);
    } else if (auto text = TextOf(element)) {
      message = ElementText::Tidy(*text);
    }
    std::u16string line = indent + u"throw";
    if (type) line += u" " + *type;
    if (message) line += u" " + DoubleQuote(*message);
    out_ += line + u"\n";
    return true;
  }
  return false;
}

// Folds a test whose only content is a single throw into one line. With test "$bad" and value "{
// code: 1 }" the result is throw if $bad { code: 1 }. Any other shape returns false with nothing
// written.
bool ScriptConverter::CodeWriter::WriteConditionalThrow(const MarkupElement& element, int depth) {
  if (element.Attributes.size() != 1 || element.Attributes[0].Name != u"test") return false;
  const auto test = Trimmed(Attr(element, u"test"));
  if (!test || test->empty()) return false;
  const MarkupElement* thrown = nullptr;
  for (const auto& child : element.Children) {
    if (IsBlankText(child.get())) continue;
    const MarkupElement* e = AsElement(child.get());
    // A comment, text, a different element or a second throw ends the attempt, because the
    // one-line form would have no room for it.
    if (!e || e->Name != u"throw" || thrown) return false;
    thrown = e;
  }
  if (!thrown || !HasOnlyBlank(*thrown)) return false;
  std::optional<std::u16string> map;
  if (!thrown->Attributes.empty()) {
    if (thrown->Attributes.size() != 1 || thrown->Attributes[0].Name != u"value") return false;
    const auto value = Trimmed(Attr(*thrown, u"value"));
    // A quick look at the first character avoids parsing values that cannot be a map.
    if (!value || value->size() <= 1 || (*value)[0] != u'{') return false;
    // An opening brace is not proof of a map, so the value is parsed and accepted only when it has
    // no errors and its root is a MapNode.
    const ParseResult parsed = ExpressionParser::ParseExpression(*value);
    const ExprPtr root = parsed.Root();
    if (!parsed.Errors.empty() || !root || !root->Is<MapNode>()) return false;
    map = *value;
  }
  std::u16string line = u"throw if " + *test;
  if (map) line += u" " + Reindent(*map, Pad(depth));
  Line(depth, line);
  return true;
}

// Picks the first source present: a package name written bare, then names taken from a path, then
// the path alone. An alias can follow each of them.
bool ScriptConverter::CodeWriter::WriteImport(const MarkupElement& element, int depth,
                                              bool joined) {
  if (!HasOnly(element, {u"package", u"path", u"as", u"names"}) || !element.Children.empty()) {
    return false;
  }
  std::u16string line = u"import ";
  const std::u16string path(Attr(element, u"path").value_or(u""));
  if (auto package = Attr(element, u"package")) {
    line += Trim(*package);
  } else if (auto names = Attr(element, u"names")) {
    // The code form names what it imports bare: the XML form's "$" and "@"
    // marks would not parse there.
    std::vector<std::u16string> bare;
    for (auto& imported : NameList::Names(*names)) {
      // The inner call drops "$" and the outer one "@", so $a and @b are imported as a and b.
      bare.push_back(WithoutLeading(WithoutLeading(imported, u'$'), u'@'));
    }
    line += Join(bare, u", ") + u" from " + DoubleQuote(ConvertedImport(path));
  } else {
    line += DoubleQuote(ConvertedImport(path));
  }
  if (auto as = Attr(element, u"as")) line += u" as " + std::u16string(Trim(*as));
  out_ += Indent(depth, joined) + line + u"\n";
  return true;
}

}  // namespace Wendril::Syntax
