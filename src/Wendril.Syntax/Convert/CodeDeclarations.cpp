// The declarations of the XML form written in their code-form shapes:
// functions, extensions, listeners and policies, enums, error types, jobs and
// the data declarations (type, model, event) with their fields, rules,
// methods and construct block. Each form applies only to the shape listed
// with it; anything else falls to the generic element syntax.
#include <algorithm>

#include "Wendril.Syntax/Code/ComponentScript.h"
#include "Wendril.Syntax/Convert/CodeWriter.h"
#include "Wendril.Syntax/Convert/ConvertText.h"
#include "Wendril.Syntax/Convert/ElementShape.h"
#include "Wendril.Syntax/Grammar/Lexicon.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Metadata/NameList.h"
#include "Wendril.Syntax/Metadata/TypeBody.h"
#include "Wendril.Syntax/Text/FlagText.h"
#include "Wendril.Syntax/Text/NumberText.h"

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
using Trimming::Trim;

// The order here is the order in which TypeRuleLines writes the rules. WriteDataType also uses the
// list to keep these attributes out of the parentheses after the type's name.
constexpr std::u16string_view kRuleWords[] = {u"min", u"max",     u"pattern", u"one_of",
                                              u"not", u"factory", u"parse"};

bool IsRuleWord(std::u16string_view name) {
  return std::find(std::begin(kRuleWords), std::end(kRuleWords), name) != std::end(kRuleWords);
}

// "a, b , ,c" as "[a, b, c]": the comma-separated parts, trimmed, empty ones dropped.
std::u16string Bracketed(std::u16string_view text) {
  std::vector<std::u16string> parts;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(u',', start);
    // When no comma is left, npos as the length takes the rest of the text, so the last part is
    // kept too.
    const std::u16string_view part =
        Trim(text.substr(start, comma == std::u16string_view::npos ? comma : comma - start));
    if (!part.empty()) parts.emplace_back(part);
    if (comma == std::u16string_view::npos) break;
    start = comma + 1;
  }
  return u"[" + Join(parts, u", ") + u"]";
}

// A dot is refused on top of the IsName test, because a declared name has to be a single word,
// unlike the target of an extension.
bool IsPlainName(std::optional<std::u16string_view> name) {
  if (!name) return false;
  const std::u16string_view trimmed = Trim(*name);
  return ScriptConverter::CodeWriter::IsName(trimmed) &&
         trimmed.find(u'.') == std::u16string_view::npos;
}

// An element without a parent matches no name, so attributes that depend on the parent are refused
// on a detached element.
bool ParentIs(const MarkupElement& element, std::initializer_list<std::u16string_view> names) {
  if (!element.Parent) return false;
  for (std::u16string_view name : names) {
    if (element.Parent->Name == name) return true;
  }
  return false;
}

// Only comments, blank text and fn elements.
bool HoldsOnlyFunctions(const MarkupElement& element) {
  for (const auto& child : element.Children) {
    if (child->IsComment() || IsBlankText(child.get())) continue;
    const MarkupElement* e = AsElement(child.get());
    if (!e || e->Name != u"fn") return false;
  }
  return true;
}

// The characters that a field's type may use on a field line. "int[]" passes, but "a|b" does not,
// and one such type makes the whole declaration fall back.
bool IsTypeChar(char16_t c) {
  if (CharClass::IsLetter(c) || CharClass::IsAsciiDigit(c)) return true;
  return std::u16string_view(u"_ '(),-.:?[]").find(c) != std::u16string_view::npos;
}

// The line feed that ends the buffer gets a comma before it.
void CommaBeforeLineFeed(std::u16string& out) {
  // WriteField ends its text with a line feed, while the fields of a construct are separated by
  // commas: "age: int\n" becomes "age: int,\n".
  if (!out.empty() && out.back() == u'\n') {
    out.pop_back();
    out += u",\n";
  }
}

}  // namespace

// Each form makes all its refusals before it appends to out_, so a false result leaves the buffer
// as it was and the caller can still write the element another way. Keep that order when adding a
// check.
bool ScriptConverter::CodeWriter::WriteDeclaration(const MarkupElement& element, int depth,
                                                   bool joined) {
  const std::u16string& name = element.Name;
  if (name == u"fn") return WriteFunction(element, depth, joined);
  if (name == u"extend" || name == u"listener" || name == u"policy") {
    return WriteExtension(element, depth, joined);
  }
  if (name == u"enum") return WriteEnum(element, depth, joined);
  if (name == u"error") return WriteErrorType(element, depth, joined);
  if (name == u"job") return WriteJob(element, depth, joined);
  if (name == u"type" || name == u"model" || name == u"event") {
    return WriteDataType(element, depth, joined);
  }
  return false;
}

bool ScriptConverter::CodeWriter::WriteFunction(const MarkupElement& element, int depth,
                                                bool joined) {
  if (!HasOnly(element, {u"name", u"generics", u"params", u"value", u"description", u"override",
                         u"returns", u"signature", u"optional", u"surface", u"private"}) ||
      !HasAttr(element, u"name")) {
    return false;
  }
  // A private attribute is accepted when it reads as private and the parent is a type or model.
  // Other uses are refused, since the head could not express them.
  const bool is_private = TypeBody::IsPrivate(&element);
  if (HasAttr(element, u"private") && (!is_private || !ParentIs(element, {u"type", u"model"}))) {
    return false;
  }
  if (HasAttr(element, u"override") &&
      (!ParentIs(element, {u"extend"}) || !IsYes(Attr(element, u"override")))) {
    return false;
  }
  // The surface takes the place of the parameters between the parentheses, so a render method may
  // not have both. A surface of "window" gives "fn render(window)".
  const auto surface = Trimmed(Attr(element, u"surface"));
  if (HasAttr(element, u"surface") &&
      (HasAttr(element, u"params") || !ComponentScript::IsRender(&element) || !surface ||
       !ComponentScript::IsSurface(*surface))) {
    return false;
  }
  if (!joined) WriteDoc(element, depth);
  std::u16string head = is_private ? u"private " : u"";
  head += HasAttr(element, u"override") ? u"override fn " : u"fn ";
  head += Trimmed(Attr(element, u"name")).value_or(u"");
  if (HasAttr(element, u"optional")) head += u"?";
  if (auto generics = Trimmed(Attr(element, u"generics"))) head += u"<" + *generics + u">";
  head += u"(" + surface.value_or(Trimmed(Attr(element, u"params")).value_or(u"")) + u")";
  if (auto returns = Trimmed(Attr(element, u"returns"))) head += u": " + *returns;
  // A signature has no body: the line ends with a semicolon, and no scope is opened for its
  // parameters.
  if (HasAttr(element, u"signature")) {
    out_ += Indent(depth, joined) + head + u";\n";
    return true;
  }
  // The parameters are declared before the body is written and stay in scope until the attached
  // catches are done, so both see the same names.
  scopes_.Push();
  for (const auto& parameter : ParameterNames(Attr(element, u"params"))) {
    scopes_.Declare(parameter);
  }
  // Catch elements are held back from the body and written after it. Text and comments do not
  // clear the flag, so a function with just those and catches still counts as having no body
  // elements.
  Nodes body;
  bool only_catches = true;
  for (const auto& child : element.Children) {
    const MarkupElement* e = AsElement(child.get());
    if (e && e->Name == u"catch") continue;
    if (e) only_catches = false;
    body.push_back(child.get());
  }
  // The arrow form needs a value and no element other than catch: params "a" with value "$a + 1"
  // gives "(a) => $a + 1". Otherwise the collected nodes go into a block.
  if (auto value = Attr(element, u"value"); value && only_catches) {
    out_ += Indent(depth, joined) + head + u" => " + Reindent(Trim(*value), Pad(depth)) + u"\n";
    WriteAttachedCatches(element, depth, true);
  } else {
    WriteBlock(head, element, depth, joined, false, &body);
    WriteAttachedCatches(element, depth, false);
  }
  scopes_.Pop();
  return true;
}

bool ScriptConverter::CodeWriter::WriteExtension(const MarkupElement& element, int depth,
                                                 bool joined) {
  // An extend names its target in the type attribute, the other two in for, giving heads such as
  // "extend Text" and "policy for Post".
  const bool extend = element.Name == u"extend";
  const std::u16string_view target = extend ? u"type" : u"for";
  if (!HasOnly(element, {target, u"description"}) || !HoldsOnlyFunctions(element)) return false;
  const auto named = Trimmed(Attr(element, target));
  if (!named || !IsName(*named)) return false;
  if (!joined) WriteDoc(element, depth);
  const std::u16string head = extend ? u"extend " + *named : element.Name + u" for " + *named;
  WriteBlock(head, element, depth, joined, true);
  return true;
}

bool ScriptConverter::CodeWriter::WriteEnum(const MarkupElement& element, int depth, bool joined) {
  // The values go between braces on one line, so a closing brace inside them would end the enum
  // early and is refused.
  const auto values = Attr(element, u"values");
  if (!HasOnly(element, {u"name", u"values", u"description"}) ||
      !IsPlainName(Attr(element, u"name")) || HasChildElements(element) ||
      (values && values->find(u'}') != std::u16string_view::npos)) {
    return false;
  }
  if (!joined) WriteDoc(element, depth);
  // A missing values attribute is treated like an empty list and gives "{ }".
  const std::vector<std::u16string> names =
      values ? NameList::Names(*values) : std::vector<std::u16string>();
  out_ += Indent(depth, joined) + u"enum " + *Trimmed(Attr(element, u"name"));
  out_ += names.empty() ? u" { }" : u" { " + Join(names, u", ") + u" }";
  out_ += u"\n";
  return true;
}

bool ScriptConverter::CodeWriter::WriteErrorType(const MarkupElement& element, int depth,
                                                 bool joined) {
  if (!IsPlainName(Attr(element, u"name"))) return false;
  // With this check passed, the children are field elements, comments or blank text, which is what
  // the writing loop further down can handle.
  for (const auto& child : element.Children) {
    if (!IsFieldLine(child.get())) return false;
  }
  const auto extends = Trimmed(Attr(element, u"extends"));
  if (HasAttr(element, u"extends") && (!extends || !IsName(*extends))) return false;
  if (!joined) WriteDoc(element, depth);
  // Attributes that have no place of their own in the head go in parentheses after the name, in
  // their written order.
  std::vector<std::u16string> arguments;
  for (const auto& attribute : element.Attributes) {
    if (attribute.Name == u"name" || attribute.Name == u"description" ||
        attribute.Name == u"extends") {
      continue;
    }
    arguments.push_back(FormatAttribute(element, attribute));
  }
  out_ += Indent(depth, joined) + u"error " + *Trimmed(Attr(element, u"name"));
  if (!arguments.empty()) out_ += u"(" + Join(arguments, u", ") + u")";
  if (extends) out_ += u" extends " + *extends;
  if (!HasChildElements(element)) {
    out_ += u"\n";
    return true;
  }
  out_ += u" {\n";
  for (const auto& child : element.Children) {
    if (const MarkupComment* comment = AsComment(child.get())) {
      WriteComment(*comment, depth + 1);
    } else if (const MarkupElement* field = AsElement(child.get())) {
      WriteField(*field, depth + 1);
    }
  }
  Line(depth, u"}");
  return true;
}

bool ScriptConverter::CodeWriter::WriteJob(const MarkupElement& element, int depth, bool joined) {
  if (!IsPlainName(Attr(element, u"name"))) return false;
  for (const auto& child : element.Children) {
    const MarkupElement* e = AsElement(child.get());
    if (!(e && e->Name == u"fn") && !IsFieldLine(child.get())) return false;
  }
  // When the fields attribute can be split into lines, they open the body; when it cannot, the
  // attribute stays as an argument in the parentheses. The same test guards both places, so it is
  // written once.
  const auto field_lines = FieldsAsLines(Attr(element, u"fields"));
  if (!joined) WriteDoc(element, depth);
  std::vector<std::u16string> arguments;
  for (const auto& attribute : element.Attributes) {
    if (attribute.Name == u"name" || attribute.Name == u"description" ||
        (attribute.Name == u"fields" && field_lines)) {
      continue;
    }
    arguments.push_back(FormatAttribute(element, attribute));
  }
  out_ += Indent(depth, joined) + u"job " + *Trimmed(Attr(element, u"name"));
  if (!arguments.empty()) out_ += u"(" + Join(arguments, u", ") + u")";
  // Field lines from the attribute need the braces even when the job has no child elements.
  if (!HasChildElements(element) && !field_lines) {
    out_ += u"\n";
    return true;
  }
  out_ += u" {\n";
  if (field_lines) {
    for (const auto& line : *field_lines) Line(depth + 1, line);
  }
  // The scope around the children keeps names declared while they are written from reaching what
  // follows the job.
  scopes_.Push();
  for (const auto& child : element.Children) {
    if (const MarkupComment* comment = AsComment(child.get())) {
      WriteComment(*comment, depth + 1);
    } else if (const MarkupElement* e = AsElement(child.get())) {
      if (e->Name == u"field") {
        WriteField(*e, depth + 1);
      } else {
        WriteElement(*e, depth + 1, false);
      }
    }
  }
  scopes_.Pop();
  Line(depth, u"}");
  return true;
}

bool ScriptConverter::CodeWriter::WriteDataType(const MarkupElement& element, int depth,
                                                bool joined) {
  if (!IsPlainName(Attr(element, u"name"))) return false;
  for (const auto& child : element.Children) {
    if (!IsTypeLine(child.get())) return false;
  }
  // An empty list means there are no rules and is fine; null means that a rule cannot be put on
  // one line, and the whole type is refused before anything is written.
  const auto rule_lines = TypeRuleLines(element);
  if (!rule_lines) return false;
  const auto field_lines = FieldsAsLines(Attr(element, u"fields"));
  if (!joined) WriteDoc(element, depth);
  std::vector<std::u16string> arguments;
  // Skips what is written elsewhere: the name and bases in the head, the description above it, and
  // the rules and split fields in the body. ModelOption's short spelling is tried before the
  // general one.
  for (const auto& attribute : element.Attributes) {
    const std::u16string& name = attribute.Name;
    if (name == u"name" || name == u"description" || name == u"with" || name == u"extends" ||
        IsRuleWord(name) || (name == u"fields" && field_lines)) {
      continue;
    }
    auto option = ModelOption(element, attribute);
    arguments.push_back(option ? *option : FormatAttribute(element, attribute));
  }
  std::u16string head =
      Indent(depth, joined) + element.Name + u" " + *Trimmed(Attr(element, u"name"));
  if (!arguments.empty()) head += u"(" + Join(arguments, u", ") + u")";
  // The outer brackets come off first so that lists written with and without them are treated
  // alike. "[A, B]" gives " extends [A, B]" on a model and " with [A, B]" on a type, while a model
  // with the single base "A" gets " extends A".
  if (auto with = Attr(element, u"with")) {
    std::u16string_view bases = Trim(*with);
    if (bases.starts_with(u'[')) bases.remove_prefix(1);
    if (bases.ends_with(u']')) bases.remove_suffix(1);
    if (element.Name == u"model") {
      head += OneBase(bases) ? u" extends " + std::u16string(Trim(bases))
                             : u" extends [" + std::u16string(Trim(bases)) + u"]";
    } else {
      head += u" with " + Bracketed(bases);
    }
  }
  const auto extends = Trimmed(Attr(element, u"extends"));
  if (extends) head += u" extends " + *extends;
  out_ += head;

  const bool has_elements = HasChildElements(element);
  const bool has_comments = std::any_of(element.Children.begin(), element.Children.end(),
                                        [](const auto& n) { return n->IsComment(); });
  // With nothing for the body the declaration ends after its head. An extends keeps the braces
  // even when they hold nothing.
  if (!has_elements && rule_lines->empty() && !field_lines && !extends) {
    out_ += u"\n";
    return true;
  }
  // Up to three rules that total at most 60 characters share the head's line. "min: 1" and "max:
  // 5" count 12 and give "{ min: 1; max: 5 }"; the separators are not counted. A comment, a child
  // element or a field line forces the long form.
  size_t rules_length = 0;
  for (const auto& line : *rule_lines) rules_length += line.size();
  if (!has_elements && !field_lines && !has_comments && rule_lines->size() <= 3 &&
      rules_length <= 60) {
    out_ += u" { " + Join(*rule_lines, u"; ") + u" }\n";
    return true;
  }
  out_ += u" {\n";
  // The body starts with the rules, then the lines from the fields attribute, then the children in
  // document order.
  for (const auto& line : *rule_lines) Line(depth + 1, line);
  if (field_lines) {
    for (const auto& line : *field_lines) Line(depth + 1, line);
  }
  scopes_.Push();
  for (const auto& child : element.Children) {
    if (const MarkupComment* comment = AsComment(child.get())) {
      WriteComment(*comment, depth + 1);
      continue;
    }
    const MarkupElement* e = AsElement(child.get());
    if (!e) continue;
    const std::u16string& name = e->Name;
    if (name == u"field") {
      WriteField(*e, depth + 1);
    } else if (name == u"validate") {
      // The test may span lines, which are indented again to fit the body. The message comes last,
      // after a comma, and IsTypeLine has already refused one with a line break.
      WriteDoc(*e, depth + 1);
      std::u16string line =
          u"validate: " + Reindent(Trim(Attr(*e, u"test").value_or(u"")), Pad(depth + 1));
      if (auto message = Attr(*e, u"message")) line += u", " + Quote(*message);
      Line(depth + 1, line);
    } else if (name == u"normalize" || name == u"value") {
      WriteDoc(*e, depth + 1);
      Line(depth + 1,
           name + u": " + Reindent(Trim(Attr(*e, u"value").value_or(u"")), Pad(depth + 1)));
    } else if (name == u"fn" || ComponentScript::IsNestedDeclaration(e)) {
      WriteElement(*e, depth + 1, false);
    } else if (name == u"construct") {
      WriteConstruct(*e, depth + 1);
    }
  }
  scopes_.Pop();
  Line(depth, u"}");
  // Catch elements match no branch of the loop above; they belong after the closing brace and are
  // written here.
  WriteAttachedCatches(element, depth, false);
  return true;
}

void ScriptConverter::CodeWriter::WriteField(const MarkupElement& field, int depth) {
  WriteDoc(field, depth);
  std::u16string line = TypeBody::IsPrivate(&field) ? u"private " : u"";
  const std::u16string name = Trimmed(Attr(field, u"name")).value_or(u"");
  line += name;
  if (FlagText::Read(Attr(field, u"optional")).value_or(false) && !name.ends_with(u'?')) {
    line += u"?";
  }
  const auto type = Trimmed(Attr(field, u"type"));
  if (type) line += u": " + *type;
  const auto from = Trimmed(Attr(field, u"from"));
  if (from) {
    // A source that holds white space or a character with a meaning on the field line is quoted:
    // "user_name" stays bare, "first name" does not.
    const bool bare = !from->empty() && std::none_of(from->begin(), from->end(), [](char16_t c) {
      return CharClass::IsWhiteSpace(c) || c == u'"' || c == u';' || c == u'=' || c == u'}';
    });
    line += u" from " + (bare ? *from : DoubleQuote(*from));
  }
  if (auto fallback = Trimmed(Attr(field, u"default"))) {
    // A literal default may follow the colon when there is no type or source: default "10" gives
    // "size: 10", or "size: int = 10" with a type. A default such as "now()" would look like a
    // type there, so it gets the equals sign.
    line += !type && !from && TypeBody::ValueAt(*fallback, 0) ? u": " : u" = ";
    line += Reindent(*fallback, Pad(depth));
  } else if (auto value = Trimmed(Attr(field, u"value"))) {
    line += u" => " + Reindent(*value, Pad(depth));
  }
  Line(depth, line);
}

// Writes the fields in the long form first, then reads that text back to decide whether they fit
// on one line. If they do, the buffer is cut back and the short head replaces them; if not, what
// was written stays and the head just closes it.
void ScriptConverter::CodeWriter::WriteConstruct(const MarkupElement& construct, int depth) {
  WriteDoc(construct, depth);
  const size_t before = out_.size();
  Line(depth, u"construct({");
  const size_t fields_start = out_.size();
  Nodes statements;
  for (const auto& child : construct.Children) {
    const MarkupElement* e = AsElement(child.get());
    if (e && e->Name == u"field") {
      WriteField(*e, depth + 1);
      CommaBeforeLineFeed(out_);
    } else {
      // Everything that is not a field, comments and text included, is kept for the block after
      // the head.
      statements.push_back(child.get());
    }
  }
  std::vector<std::u16string> pieces;
  size_t length = 0;
  bool documented = false;
  // This is a view into out_, so nothing may be appended to out_ while the loop reads it. The
  // pieces are copies, because the cut below removes the text they came from.
  const std::u16string_view written = std::u16string_view(out_).substr(fields_start);
  size_t start = 0;
  while (start < written.size()) {
    size_t lf = written.find(u'\n', start);
    if (lf == std::u16string_view::npos) lf = written.size();
    const std::u16string_view piece = Trim(written.substr(start, lf - start));
    if (!piece.empty()) {
      pieces.emplace_back(piece);
      length += piece.size();
      // A line that opens with a slash keeps the fields on separate lines, since a line comment
      // joined in front of a field would swallow it.
      documented = documented || piece.starts_with(u'/');
    }
    start = lf + 1;
  }
  std::u16string head = u"})";
  // "name: string," and "age: int," are two pieces of 13 and 9 characters, 22 in all, so they
  // become "construct({ name: string, age: int })" once the last comma is dropped. A construct
  // without fields keeps the two-line head.
  if (!pieces.empty() && pieces.size() <= 3 && length <= 60 && !documented) {
    out_.resize(before);
    std::u16string joined = Join(pieces, u" ");
    while (!joined.empty() && joined.back() == u',') joined.pop_back();
    head = u"construct({ " + joined + u" })";
  }
  // Also true for an empty list, so a construct without statements gets no block.
  const bool blank = std::all_of(statements.begin(), statements.end(), IsBlankText);
  if (blank) {
    Line(depth, head);
  } else {
    WriteBlock(head, construct, depth, false, true, &statements);
  }
}

// Tells whether WriteField can spell the node in full. Comments and blank text pass as well, so
// callers can test all children with one call; a null node does not.
bool ScriptConverter::CodeWriter::IsFieldLine(const MarkupNode* node) {
  if (!node) return false;
  if (node->IsComment() || IsBlankText(node)) return true;
  const MarkupElement* field = AsElement(node);
  if (!field || field->Name != u"field" || !HasOnlyBlank(*field)) return false;
  if (!HasOnly(*field, {u"name", u"type", u"from", u"value", u"private", u"default", u"optional",
                        u"description"})) {
    return false;
  }
  if (HasAttr(*field, u"private") &&
      (!TypeBody::IsPrivate(field) || !ParentIs(*field, {u"type", u"model"}))) {
    return false;
  }
  // Trailing question marks come off a copy before the name is tested, so "age?" is judged as
  // "age". A name made of nothing else is left empty for IsName to judge.
  auto name = Trimmed(Attr(*field, u"name"));
  if (!name) return false;
  while (!name->empty() && name->back() == u'?') name->pop_back();
  if (!IsName(*name) || name->find(u'.') != std::u16string::npos) return false;
  if (HasAttr(*field, u"type")) {
    const auto type = Attr(*field, u"type");
    if (!type || type->empty() || !std::all_of(type->begin(), type->end(), IsTypeChar)) {
      return false;
    }
  }
  // WriteField treats an unreadable flag as false, which would lose the attribute's text, so such
  // a field is refused here.
  if (HasAttr(*field, u"optional")) {
    const auto optional = Attr(*field, u"optional");
    if (!optional || optional->empty() || !FlagText::Read(*optional)) return false;
  }
  // WriteField writes the default or the value but not both, so a field with both would lose one.
  return !(HasAttr(*field, u"default") && HasAttr(*field, u"value"));
}

bool ScriptConverter::CodeWriter::IsTypeLine(const MarkupNode* node) {
  const MarkupElement* element = AsElement(node);
  // Comments and blank text pass through IsFieldLine; other text in a type's body is refused.
  if (!element) return IsFieldLine(node);
  const std::u16string& name = element->Name;
  if (name == u"catch" || name == u"fn" || IsFieldLine(node)) return true;
  // A nested type or model is checked by the same rules all the way down. A nested enum or error
  // may have no child elements but fields.
  if (ComponentScript::IsNestedDeclaration(element)) {
    const bool typed = name == u"type" || name == u"model";
    return std::all_of(element->Children.begin(), element->Children.end(), [&](const auto& c) {
      if (typed) return IsTypeLine(c.get());
      const MarkupElement* e = AsElement(c.get());
      return !e || e->Name == u"field";
    });
  }
  if (name == u"construct") {
    // Children other than fields are statements and are not checked here. A field in a construct
    // may not have a value, nor be private, since IsFieldLine asks for a type or model as the
    // parent.
    if (!HasOnly(*element, {u"description"})) return false;
    for (const auto& child : element->Children) {
      const MarkupElement* e = AsElement(child.get());
      if (!e || e->Name != u"field") continue;
      if (!IsFieldLine(e) || HasAttr(*e, u"value")) return false;
    }
    return true;
  }
  // The remaining kinds become one rule each, written from attributes, so content inside them
  // would be lost and is refused.
  if (!HasOnlyBlank(*element)) return false;
  if (name == u"validate") {
    const auto message = Attr(*element, u"message");
    return HasOnly(*element, {u"test", u"message"}) && Attr(*element, u"test") &&
           !(message && message->find(u'\n') != std::u16string_view::npos);
  }
  if (name == u"normalize" || name == u"value") {
    return HasOnly(*element, {u"value"}) && Attr(*element, u"value");
  }
  return false;
}

std::optional<std::vector<std::u16string>> ScriptConverter::CodeWriter::TypeRuleLines(
    const MarkupElement& element) {
  std::vector<std::u16string> lines;
  for (std::u16string_view word : kRuleWords) {
    const auto attribute = Trimmed(Attr(element, word));
    if (!attribute) continue;
    const std::u16string& value = *attribute;
    // Handled before the line break check, so a factory may span lines. Dropping the "fn" from
    // "fn(value) => $value" leaves "factory(value) => $value"; other text follows a colon.
    if (word == u"factory") {
      lines.push_back(value.starts_with(u"fn(") ? u"factory" + value.substr(2)
                                                : u"factory: " + value);
      continue;
    }
    if (value.find(u'\n') != std::u16string::npos) return std::nullopt;
    std::u16string written;
    // A limit that does not read as a number is quoted; "5" gives "min: 5".
    if (word == u"min" || word == u"max") {
      written = NumberText::TryRead(value) ? value : Quote(value);
    } else if (word == u"pattern") {
      // A pattern already between slashes is kept as it stands, and a bare one is quoted.
      written = value.starts_with(u'/') ? value : Quote(value);
    } else if (word == u"one_of" || word == u"not") {
      written = value.starts_with(u'[') ? value : Bracketed(value);
    } else {
      written = value;
    }
    lines.push_back(std::u16string(word) + u": " + written);
  }
  return lines;
}

std::optional<std::u16string> ScriptConverter::CodeWriter::ModelOption(
    const MarkupElement& element, const MarkupAttribute& attribute) {
  if (element.Name != u"model" || !attribute.Value) return std::nullopt;
  const std::u16string_view value = Trim(attribute.Value->Value());
  if (value.empty()) return std::nullopt;
  // The short spellings apply to known model settings: a flag that is on becomes its bare name,
  // and a list "a, b" becomes "[a, b]". A flag that is off gets null, like other forms, and the
  // caller then formats the attribute in the general way.
  const ModelSetting* setting = Lexicon::ModelSetting(attribute.Name);
  if (!setting) return std::nullopt;
  if (setting->Form == ModelSettingForm::Flag && FlagText::Read(value).value_or(false)) {
    return attribute.Name;
  }
  if (setting->Form == ModelSettingForm::List) {
    return attribute.Name + u": " +
           (value.starts_with(u'[') ? std::u16string(value) : Bracketed(value));
  }
  return std::nullopt;
}

// Commas inside brackets do not separate bases: "A(x, y)" is one base, "A, B" is not, and blank
// text is none. Testing for zero or less keeps a stray closing bracket from hiding a later comma.
bool ScriptConverter::CodeWriter::OneBase(std::u16string_view text) {
  int depth = 0;
  for (char16_t c : text) {
    if (c == u'(' || c == u'[' || c == u'{') {
      ++depth;
    } else if (c == u')' || c == u']' || c == u'}') {
      --depth;
    } else if (c == u',' && depth <= 0) {
      return false;
    }
  }
  return !Trim(text).empty();
}

}  // namespace Wendril::Syntax
