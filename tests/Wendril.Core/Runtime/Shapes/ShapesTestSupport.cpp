/*
 * Declares types from script text for the tests and gives them an evaluator that knows only names
 * and JSON literals. Declarations::Run parses a text, hands each type element to Shapes::Declare
 * and puts the result in the scope, where later lookups find it. The evaluator doesn't execute
 * construct blocks; it only records them for a test to inspect.
 */
#include "ShapesTestSupport.h"

#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Types/RefinedType.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Syntax/Code/CodeParser.h"
#include "Wendril.Syntax/Markup/MarkupParser.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Core::Testing {

Value LiteralEvaluator::Evaluate(std::u16string_view given, const ITypeScope* scope,
                                 const ITypeModule*) {
  std::u16string_view text = Syntax::Trimming::Trim(given);
  Value held;
  // Names come before literals, so a variable hides a literal of the same spelling.
  if (scope && scope->TryGet(text, held)) return held;
  std::u16string json(text);
  // JSON knows only double quotes, so 'a' becomes "a". Each single quote is changed, wherever it
  // stands in the text.
  for (char16_t& c : json)
    if (c == u'\'') c = u'"';
  return Values::ParseJson(json);
}

Value LiteralEvaluator::Call(const Value&, const std::vector<Value>&, const ITypeScope*,
                             const ITypeModule*) {
  throw WendrilException(u"The test evaluator calls no functions.", u"Type");
}

// The factory the tests use: evaluates the type's factory text with `value`.
Value LiteralEvaluator::RunFactory(const RefinedType& type, const Value& value) {
  // A scope made for this call, so that value isn't declared in the type's own scope. The type
  // must have a factory.
  TypeScope scope(type.Scope);
  scope.Declare(u"value", value);
  return Evaluate(type.Factory->Value(), &scope, type.Module);
}

void LiteralEvaluator::RunConstruct(const Syntax::MarkupElement&, const ITypeScope* scope,
                                    const ITypeModule*) {
  std::vector<std::u16string> names;
  // The cast is unchecked, so the scope passed in must really be a TypeScope.
  for (const auto& [name, value] : static_cast<const TypeScope*>(scope)->OwnVariables())
    names.push_back(name);
  Constructed.push_back(std::move(names));
}

std::u16string LiteralEvaluator::Interpolate(
    std::u16string_view text, const ITypeScope* scope, const ITypeModule* module,
    const std::function<std::u16string(std::u16string_view)>* escape,
    const std::function<std::u16string(const Value&)>& to_text, bool) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An opening brace with no closing one after it is copied as plain text. The first closing
    // brace ends the part, so parts can't nest.
    std::size_t close = text[i] == u'{' ? text.find(u'}', i) : std::u16string_view::npos;
    if (close == std::u16string_view::npos) {
      out += text[i];
      continue;
    }
    std::u16string_view inside = text.substr(i + 1, close - i - 1);
    bool raw = !inside.empty() && inside.front() == u'!';
    if (raw) inside.remove_prefix(1);
    std::u16string written = to_text(Evaluate(inside, scope, module));
    // A part starting with ! skips the escaping, and so does each part when no escape function is
    // given.
    out += raw || !escape ? written : (*escape)(written);
    // Jumps to the closing brace, and the loop's ++i steps past it. In a{x}b, i goes from 1 to 3
    // and then on to the b at 4.
    i = close;
  }
  return out;
}

Declarations::Declarations(std::u16string directory) : Module(std::move(directory)) {}

void Declarations::Run(std::u16string_view text, bool code) {
  auto source = std::make_shared<Syntax::SourceText>(std::u16string(text));
  auto document = std::make_shared<Syntax::MarkupDocument>(
      code ? Syntax::CodeParser::Parse(source)
           : Syntax::MarkupParser::Parse(source, Syntax::DocumentKind::Script));
  // Keeps the parsed document as long as this object lives, because the elements collected below
  // are raw pointers into it.
  documents_.push_back(document);
  std::vector<const Syntax::MarkupElement*> elements;
  for (const auto& node : document->Nodes) {
    const Syntax::MarkupElement* element = Syntax::AsElement(node.get());
    if (!element) continue;
    // The code form holds its declarations under one root element.
    if (element->Name == u"wendril") {
      for (const Syntax::MarkupElement* child : element->ChildElements()) elements.push_back(child);
    } else {
      elements.push_back(element);
    }
  }
  for (const Syntax::MarkupElement* element : elements) {
    if (element->Name != u"type") continue;
    DeclarationRun run(element, &Scope, &Module, &Evaluator, code);
    Value type = Shapes::Declare(run);
    // Put in the scope at once, so it is there when the next type is declared, as when Outer names
    // Inner. A type element must have a name attribute.
    Scope.Declare(*element->GetAttributeValue(u"name"), type);
  }
}

// An unknown name raises no error here, as the result of TryGet is ignored.
Value Declarations::Get(std::u16string_view name) const {
  Value value;
  Scope.TryGet(name, value);
  return value;
}

}  // namespace Wendril::Core::Testing
