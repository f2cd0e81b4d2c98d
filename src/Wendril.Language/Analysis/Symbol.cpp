/*
 * Builds the texts that show a symbol, and copies a symbol into another arena. Signature is the
 * base form: its prefix comes from MethodOwner or the container, its parameters from
 * FunctionParameter::Labels, and TypedSignature adds the return type to it. ProjectUseName
 * qualifies the name by rules of its own. RequiredParameterCount and PositionalSignature go over
 * the same parameters and must agree on which may be left out.
 */
#include "Wendril.Language/Analysis/Symbol.h"

#include "Wendril.Language/Analysis/AnalysisArena.h"
#include "Wendril.Syntax/Expressions/ParameterList.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"

namespace Wendril::Language {

Symbol* Symbol::CopyInto(AnalysisArena& arena) const {
  // The assignment overwrites the whole copy, so the members that must differ from the original
  // are set after it.
  Symbol* copy = arena.New<Symbol>();
  *copy = *this;
  copy->Name = ArenaText(arena, Name);
  // A copy may be kept past this analysis (an import's summary): it holds its own list.
  copy->Parameters.Own();
  // The walk that declares a function's parameters marks its own run's symbols only.
  copy->IsFunctionParameter = false;
  return copy;
}

std::u16string_view SymbolKindName(SymbolKind kind) {
  switch (kind) {
    case SymbolKind::Variable:
      return u"Variable";
    case SymbolKind::Constant:
      return u"Constant";
    case SymbolKind::LoopVariable:
      return u"LoopVariable";
    case SymbolKind::Parameter:
      return u"Parameter";
    case SymbolKind::Function:
      return u"Function";
    case SymbolKind::Import:
      return u"Import";
    case SymbolKind::BuiltIn:
      return u"BuiltIn";
    case SymbolKind::FrontMatter:
      return u"FrontMatter";
    case SymbolKind::Field:
      return u"Field";
  }
  // Reached only by a value that is none of the enumerators. With no default in the switch, the
  // compiler can warn when a new kind is not handled.
  return u"Variable";
}

// Constant initialisation makes this ready before any dynamic initialiser runs, so code in other
// translation units can read it at start-up.
constinit const SymbolDetails Symbol::kNoDetails{};

SymbolDetails& Symbol::Edit() { return details_.Edit(); }

// A parameter `size` of type `int` with default `3` reads `size: int = 3`; a missing type or
// default leaves out its part.
std::u16string FunctionParameter::Label() const {
  std::u16string out = Name;
  if (Type) out += u": " + *Type;
  if (Default) out += u" = " + *Default;
  return out;
}

std::u16string FunctionParameter::Labels(const std::vector<FunctionParameter>& parameters) {
  return Syntax::ParameterList::Label<FunctionParameter>(
      parameters, [](const FunctionParameter& p) { return p.Group; },
      [](const FunctionParameter& p) { return p.GroupOptional; },
      [](const FunctionParameter& p) { return p.Name; },
      [](const FunctionParameter& p) { return p.Type; },
      [](const FunctionParameter& p) { return p.Label(); });
}

namespace {

// The `name` attribute of the declaring element's parent, when the parent is
// a `type` or `model` element.
std::optional<std::u16string> ParentTypeName(const Syntax::MarkupElement* element,
                                             bool type_or_model_only) {
  if (!element || !element->Parent) return std::nullopt;
  const Syntax::MarkupElement* parent = element->Parent;
  if (type_or_model_only && parent->Name != u"type" && parent->Name != u"model") {
    return std::nullopt;
  }
  // The text is copied, so the result does not depend on the markup. An empty `name` attribute
  // gives an empty string, which is not the same as nullopt.
  if (const std::u16string_view* name = parent->GetAttributeValue(u"name")) {
    return std::u16string(*name);
  }
  return std::nullopt;
}

}  // namespace

// A field `title` owned by `Post` gives `Post.title`. A symbol with a location takes the `name` of
// its element's parent, whatever that element is, giving `Post->title`, or `->title` when there is
// none. Others give the bare name.
std::u16string Symbol::ProjectUseName() const {
  if (Kind == SymbolKind::Field) return Owner().value_or(u"") + u"." + Name;
  if (Location()) return ParentTypeName(Element, false).value_or(u"") + u"->" + Name;
  return Name.Copy();
}

std::optional<std::u16string> Symbol::MethodOwner() const {
  // An extended type set on the symbol wins over the element the declaration stands in.
  if (ExtendedType()) return ExtendedType();
  return ParentTypeName(Element, true);
}

std::u16string Symbol::Signature() const {
  if (Kind != SymbolKind::Function) {
    if (Container) return Container->Name + u"." + Name;
    return u"$" + Name;
  }
  std::u16string prefix;
  // The owner is asked before the container, so a method of `Post` reads `Post->render(...)` even
  // when it has a container; without an owner the forms are `@box.render(...)` and `@render(...)`.
  if (std::optional<std::u16string> owner = MethodOwner()) {
    prefix = *owner + u"->";
  } else if (Container) {
    prefix = u"@" + Container->Name + u".";
  } else {
    prefix = u"@";
  }
  return prefix + Name + u"(" + FunctionParameter::Labels(Parameters) + u")";
}

std::u16string Symbol::TypedSignature() const {
  // A return type of `any` is left out, as is a missing one, so both give the plain signature.
  if (Kind == SymbolKind::Function && ReturnShape && ReturnShape->Type() != u"any") {
    return Signature() + u": " + ReturnShape->Display(0);
  }
  return Signature();
}

std::u16string Symbol::ToString() const {
  return std::u16string(SymbolKindName(Kind)) + u" " + Name;
}

int32_t Symbol::RequiredParameterCount() const {
  int32_t count = 0;
  for (const FunctionParameter& p : Parameters) {
    // A negative group means the parameter is in no group. With `a`, `b = 1` and a `c` in group 0,
    // only `a` is counted.
    if (!p.Default && p.Group < 0) ++count;
  }
  return count;
}

Syntax::Signature Symbol::PositionalSignature() const {
  std::vector<Syntax::ParameterInfo> parameters;
  parameters.reserve(Parameters.size());
  for (const FunctionParameter& p : Parameters) {
    Syntax::ParameterInfo info(p.Name);
    info.Type = p.Type;
    // The exact opposite of the test in RequiredParameterCount: a change to one needs the same
    // change to the other, or the count and this signature disagree.
    info.Optional = p.Default.has_value() || p.Group >= 0;
    info.Group = p.Group;
    info.GroupOptional = p.GroupOptional;
    parameters.push_back(std::move(info));
  }
  return Syntax::Signature(std::move(parameters));
}

std::u16string Symbol::DeclarationDescription(const std::optional<std::u16string>& description,
                                              std::u16string_view declaration) {
  std::u16string out;
  // Without a description the text starts at the code fence, with no blank lines before it.
  if (description) out = *description + u"\n\n";
  out += u"```wendril\n";
  out += declaration;
  out += u"\n```";
  return out;
}

}  // namespace Wendril::Language
