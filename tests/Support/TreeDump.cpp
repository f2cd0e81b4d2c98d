// Prints a script's markup tree in a form that both layouts of the same
// script share: spans, comments, blank text and code-form flags left out,
// and every text and attribute value with its lines trimmed. The convert
// round trip compares a script's dump with the dump of its converted-back copy.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Wendril.Syntax/Code/CodeParser.h"
#include "Wendril.Syntax/Convert/CodeSpellings.h"
#include "Wendril.Syntax/Convert/ScriptConverter.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Markup/MarkupParser.h"
#include "Wendril.Syntax/Metadata/CodeArguments.h"
#include "Wendril.Syntax/Metadata/TypeBody.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/SourceText.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Trimming.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace {

using namespace Wendril::Syntax;

std::string Layoutless(std::u16string_view text) {
  std::string out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string_view::npos) end = text.size();
    const std::u16string_view line = Trimming::Trim(text.substr(start, end - start));
    if (!line.empty()) {
      if (!out.empty()) out += "\\n";
      for (char16_t c : line) {
        if (c == u'"') {
          out += "\\\"";
        } else {
          Utf8::AppendEncoded(std::u16string_view(&c, 1), out);
        }
      }
    }
    start = end + 1;
  }
  return "\"" + out + "\"";
}

std::u16string Spelled(std::u16string_view value);
std::u16string Symbols(std::u16string text);

bool Declares(const MarkupElement& element) {
  return element.Name == u"type" || element.Name == u"model" || element.Name == u"event" ||
         element.Name == u"job";
}

// A declaration's fields written as one attribute, and as field lines of its
// block, are one list of fields.
bool HasFieldLines(const MarkupElement& element) {
  const std::u16string_view* fields = element.GetAttributeValue(u"fields");
  return Declares(element) && fields && ScriptConverter::FieldsAsLines(*fields);
}

void FieldLines(const MarkupElement& element, int depth, std::string& out) {
  if (!HasFieldLines(element)) return;
  const auto lines = ScriptConverter::FieldsAsLines(*element.GetAttributeValue(u"fields"));
  for (const auto& line : *lines) {
    const std::u16string_view text = line;
    const size_t mark = text.find_first_of(u":=");
    std::vector<std::string> parts;
    parts.push_back(" name=" + Layoutless(text.substr(0, mark)));
    if (mark != std::u16string_view::npos) {
      std::u16string_view rest = Trimming::Trim(text.substr(mark + 1));
      if (text[mark] == u':' && !TypeBody::ValueAt(rest, 0)) {
        const size_t equals = rest.find(u'=');
        parts.push_back(" type=" + Layoutless(rest.substr(0, equals)));
        if (equals != std::u16string_view::npos) {
          parts.push_back(" default=" + Layoutless(rest.substr(equals + 1)));
        }
      } else {
        parts.push_back(" default=" + Layoutless(rest));
      }
    }
    std::sort(parts.begin(), parts.end());
    out.append(depth * 2, ' ').append("field");
    for (const auto& part : parts) out += part;
    out += "\n";
  }
}

// A plain assignment to a name, in whichever element it stands: <do>, <let>
// and <set> (a let without a type), with the name and value apart or as one
// statement. Which element declares and which changes a name depends on the
// scopes around it; the runs of the converted script check that.
std::optional<std::string> Assignment(const MarkupElement& element) {
  const std::u16string& tag = element.Name;
  // call fn: @f, args: a, into: x is $x = @f(a).
  if (tag == u"call" && element.Children.empty()) {
    const std::u16string_view* fn = element.GetAttributeValue(u"fn");
    const std::u16string_view* into = element.GetAttributeValue(u"into");
    if (!fn || !into) return std::nullopt;
    std::u16string_view callee = Trimming::Trim(*fn);
    if (callee.size() > 2 && callee.front() == u'{' && callee.back() == u'}') {
      callee = Trimming::Trim(callee.substr(1, callee.size() - 2));
    }
    while (!callee.empty() && callee.front() == u'@') callee.remove_prefix(1);
    std::u16string args;
    if (const std::u16string_view* given = element.GetAttributeValue(u"args")) {
      std::u16string_view bare = Trimming::Trim(*given);
      for (auto [open, close] : {std::pair{u'{', u'}'}, std::pair{u'[', u']'}}) {
        if (bare.size() >= 2 && bare.front() == open && bare.back() == close) {
          bare = Trimming::Trim(bare.substr(1, bare.size() - 2));
        }
      }
      args = bare;
    }
    return "assign " + Utf8::Encode(Trimming::Trim(*into)) + " = " +
           Layoutless(u"@" + std::u16string(callee) + u"(" + args + u")");
  }
  if (tag != u"do" && tag != u"let" && tag != u"set") return std::nullopt;
  if (element.GetAttribute(u"type") || element.GetAttribute(u"const")) return std::nullopt;
  const std::u16string_view* name = element.GetAttributeValue(u"name");
  const std::u16string_view* value = element.GetAttributeValue(u"value");
  if (name) {
    if (tag == u"do" || element.ChildElements().size() > 0) return std::nullopt;
    std::u16string written(value ? *value : u"");
    if (!value) {
      const MarkupText* text = element.SingleText();
      if (!text) return std::nullopt;
      written = text->Text.Value();
    }
    const std::u16string_view* op = element.GetAttributeValue(u"op");
    std::u16string_view bare = Trimming::Trim(*name);
    while (!bare.empty() && bare.front() == u'$') bare.remove_prefix(1);
    return "assign " + Utf8::Encode(bare) + " " + Utf8::Encode(op ? *op : u"=") + " " +
           Layoutless(Spelled(written));
  }
  std::u16string statement;
  if (value && tag != u"do") {
    statement = *value;
  } else if (const MarkupText* text = element.SingleText(); text && !value) {
    statement = text->Text.Value();
  } else {
    return std::nullopt;
  }
  const ParseResult parsed = ExpressionParser::ParseStatements(statement);
  if (!parsed.Errors.empty() || parsed.Nodes.size() != 1 || !parsed.Nodes[0]) return std::nullopt;
  const auto* assignment = parsed.Nodes[0]->As<AssignmentNode>();
  if (!assignment || !assignment->Target || !assignment->Value) return std::nullopt;
  std::u16string_view target;
  if (const auto* variable = assignment->Target->As<VariableNode>()) {
    target = variable->Name;
  } else if (const auto* identifier = assignment->Target->As<IdentifierNode>()) {
    target = identifier->Name;
  } else {
    return std::nullopt;
  }
  const TextSpan span = assignment->Value->Span;
  return "assign " + Utf8::Encode(target) + " " + Utf8::Encode(assignment->Operator) + " " +
         Layoutless(Spelled(std::u16string_view(statement).substr(span.Start, span.Length)));
}

// An expression as the code form spells it: comparison words as symbols,
// "{ $x }" and "$x" alike where a whole value is one variable.
std::u16string Spelled(std::u16string_view value) {
  std::u16string text = Symbols(CodeSpellings::Normalize(value).value_or(std::u16string(value)));
  std::u16string_view trimmed = Trimming::Trim(text);
  if (trimmed.size() > 2 && trimmed.front() == u'{' && trimmed.back() == u'}') {
    const std::u16string_view inner = Trimming::Trim(trimmed.substr(1, trimmed.size() - 2));
    if (inner.size() > 1 && inner.front() == u'$' &&
        std::all_of(inner.begin() + 1, inner.end(), CharClass::IsIdentifierChar)) {
      return std::u16string(inner);
    }
  }
  return text;
}

// Comparison words as the code form's symbols.
std::u16string Symbols(std::u16string text) {
  for (auto [word, symbol] :
       {std::pair{u" lt ", u" < "}, std::pair{u" le ", u" <= "}, std::pair{u" gt ", u" > "},
        std::pair{u" ge ", u" >= "}, std::pair{u" eq ", u" == "}, std::pair{u" ne ", u" != "}}) {
    for (size_t at = text.find(word); at != std::u16string::npos; at = text.find(word, at)) {
      text.replace(at, 4, symbol);
    }
  }
  return text;
}

// Element text with every interpolation written one way: "$x", "{$x}" and
// "{ $x }" alike.
std::u16string Interpolated(std::u16string_view text) {
  std::u16string out;
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'{') {
      ++depth;
      out += c;
      while (i + 1 < text.size() && text[i + 1] == u' ') ++i;
    } else if (c == u'}') {
      while (!out.empty() && out.back() == u' ') out.pop_back();
      depth = std::max(depth - 1, 0);
      out += c;
    } else if (c == u'$' && depth == 0 && i + 1 < text.size() &&
               CharClass::IsIdentifierStart(text[i + 1])) {
      // As far as the run reads a bare reference: $name->upper() is one value.
      int32_t end = static_cast<int32_t>(i);
      const ParseResult bare = ExpressionParser::ParseBareReference(text, end, end);
      if (!bare.Errors.empty() || end <= static_cast<int32_t>(i)) {
        out += c;
        continue;
      }
      out += u"{" + std::u16string(text.substr(i, static_cast<size_t>(end) - i)) + u"}";
      i = static_cast<size_t>(end) - 1;
    } else {
      out += c;
    }
  }
  return out;
}

// Attributes in name order: their order in the start tag has no meaning. A
// flag reads the same written true or yes.
std::string Attributes(const MarkupElement& element, bool fields_apart = false,
                       std::u16string_view leave_out = u"") {
  std::vector<std::string> written;
  for (const auto& a : element.Attributes) {
    if (a.Name == leave_out) continue;
    if (fields_apart && a.Name == u"fields" && HasFieldLines(element)) continue;
    std::u16string value = Spelled(a.Value ? a.Value->Value() : u"");
    if (value == u"true") value = u"yes";
    // An import's names read the same with or without their $ and @ marks.
    if (element.Name == u"import" && a.Name == u"names") {
      std::u16string bare;
      for (char16_t c : value) {
        if (c != u'$' && c != u'@') bare += c;
      }
      value = bare;
    }
    // A list of arguments reads the same in brackets or braces.
    if (a.Name == u"args") {
      std::u16string_view bare = Trimming::Trim(value);
      for (auto [open, close] : {std::pair{u'{', u'}'}, std::pair{u'[', u']'}}) {
        if (bare.size() >= 2 && bare.front() == open && bare.back() == close) {
          bare = Trimming::Trim(bare.substr(1, bare.size() - 2));
        }
      }
      value = std::u16string(bare);
    }
    written.push_back(" " + Utf8::Encode(a.Name) + "=" + Layoutless(value));
  }
  std::sort(written.begin(), written.end());
  std::string out;
  for (const auto& w : written) out += w;
  return out;
}

void Print(const MarkupNode* node, int depth, std::string& out) {
  if (const MarkupText* text = AsText(node)) {
    if (text->IsWhitespace()) return;
    out.append(depth * 2, ' ').append("#text ");
    out.append(Layoutless(Symbols(Interpolated(text->Text.Value())))) += "\n";
    return;
  }
  const MarkupElement* element = AsElement(node);
  if (!element) return;
  if (auto assignment = Assignment(*element)) {
    out.append(depth * 2, ' ').append(*assignment) += "\n";
    return;
  }
  // Each pair below is one statement written two ways; the writers of the
  // two forms choose different ones, so the dump prints both alike.
  // echo 'text' and echo with the text as content:
  const std::u16string_view* echoed_value =
      element->Name == u"echo" ? element->GetAttributeValue(u"value") : nullptr;
  if (echoed_value && element->Children.empty()) {
    const std::u16string_view value = Trimming::Trim(*echoed_value);
    if (value.size() >= 2 && value.front() == u'\'' && value.back() == u'\'' &&
        value.substr(1, value.size() - 2).find(u'\'') == std::u16string_view::npos) {
      out.append(depth * 2, ' ').append("echo") += Attributes(*element, false, u"value");
      out += "\n";
      out.append(depth * 2 + 2, ' ').append("#text ");
      out.append(Layoutless(value.substr(1, value.size() - 2))) += "\n";
      return;
    }
  }
  // echo with one braced expression as its text, and echo value="expression";
  // a let, set or const with its value as content, and with a value attribute:
  const MarkupText* only = element->SingleText();
  const bool assigns =
      element->Name == u"let" || element->Name == u"set" || element->Name == u"const";
  if (only && element->Children.size() == 1 && !element->GetAttribute(u"value") &&
      (element->Name == u"echo" || assigns)) {
    std::u16string text(Trimming::Trim(only->Text.Value()));
    const auto echoed = ScriptConverter::EchoedValue(text);
    if (assigns || echoed) {
      if (!assigns) text = *echoed;
      out.append(depth * 2, ' ').append(Utf8::Encode(element->Name)) += Attributes(*element);
      out.append(" value=").append(Layoutless(Spelled(text))) += "\n";
      return;
    }
  }
  out.append(depth * 2, ' ').append(Utf8::Encode(element->Name)) += Attributes(*element, true);
  out += "\n";
  FieldLines(*element, depth + 1, out);
  for (const auto& child : element->Children) Print(child.get(), depth + 1, out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: wendril_tree_dump SCRIPT\n";
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  auto source = std::make_shared<const SourceText>(Utf8::Decode(bytes.str()));
  const std::u16string path = Utf8::Decode(argv[1]);
  MarkupDocument document = TextCase::EndsWithIgnoringCase(path, u".wendril")
                                ? CodeParser::Parse(source)
                                : MarkupParser::Parse(source, DocumentKind::Script, true);
  // Code-form arguments read by their shape, as the loader reads them: a
  // quoted text and the same text bare are one value.
  CodeArguments::Normalise(document,
                           [](std::u16string_view) -> const ElementInfo* { return nullptr; });
  std::string out;
  for (const auto& node : document.Nodes) Print(node.get(), 0, out);
  for (const auto& d : document.Diagnostics) {
    out += "problem " + Utf8::Encode(d.Code) + " " + Utf8::Encode(d.Message) + "\n";
  }
  std::cout << out;
  return 0;
}
