// Written types (`type` attributes, parameter lists, casts, `as:` arguments)
// as shapes, the symbols that name types, error types, job types and
// functions, and the type parameters of generic script functions.
#include "Wendril.Core/Runtime/Types/TypeRef.h"
#include "Wendril.Core/Runtime/Values/ErrorType.h"
#include "Wendril.Core/Runtime/Values/ErrorTypes.h"
#include "Wendril.Language/Analysis/DocumentAnalysis.h"
#include "Wendril.Language/Analysis/NativeTypeCache.h"
#include "Wendril.Language/Analysis/TypeInference.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Metadata/EnumValues.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/TypeText.h"

namespace Wendril::Language {

// Literals compared as views: their length is known without counting.
using namespace std::string_view_literals;

using namespace Wendril::Syntax;

namespace {

std::u16string Trim(std::u16string_view text) {
  std::size_t start = 0;
  std::size_t end = text.size();
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  while (start < end && blank(text[start])) ++start;
  while (end > start && blank(text[end - 1])) --end;
  return std::u16string(text.substr(start, end - start));
}

}  // namespace

// Tries set forms first, then type parameters, built-in words, native types and last the symbols
// visible at the offset, so a document type can't replace a built-in word. Suffixes are peeled off
// before the word is looked up, and the lists are put back at the end: " number[][]? " leaves the
// word number with depth 2 and gives a list of lists of number. Null means the type wasn't
// recognised.
TypeShape* TypeInference::TypeNamed(std::optional<std::u16string_view> written, int32_t offset) {
  const std::u16string_view text = written.value_or(u"");
  // Most written types are one built-in word as below, with nothing to take off first.
  if (text == u"number"sv || text == u"string"sv || text == u"bool"sv) {
    TypeShape* shape = New(std::u16string(text));
    shape->Declared = true;
    return shape;
  }
  if (std::optional<std::u16string> item = TypeText::SetItem(text)) {
    // The item goes through this whole method, so it may be an enum, a list or another set. An
    // unknown item makes the whole set unknown rather than a set without an item.
    TypeShape* element = TypeNamed(*item, offset);
    if (!element) return nullptr;
    TypeShape* set = New(u"set");
    set->SetElement(element);
    set->Declared = true;
    return set;
  }
  std::u16string name = TypeText::WithoutOptional(Trim(text));
  // A set written without an item type keeps a null element, which Display prints as plain "set".
  if (name == u"set"sv) {
    TypeShape* set = New(u"set");
    set->Declared = true;
    return set;
  }
  name = TypeText::WithoutOptional(WithoutTypeArguments(name));
  // This must come before the symbol lookup, so that a type parameter hides a type of the same
  // name. It also returns before the list levels are counted: inside a function generic over T,
  // both T and T[] give the shared any shape, with no list around it.
  if (IsTypeParameter(ItemBase(name), offset)) return TypeShape::DeclaredAny();
  int depth = 0;
  while (std::optional<std::u16string> inner = TypeText::ItemOf(name)) {
    name = Trim(*inner);
    ++depth;
  }
  // Declared is set only on a type written without list brackets. For number[] neither the inner
  // number nor the list around it is marked.
  const bool top = depth == 0;
  TypeShape* shape = nullptr;
  const std::u16string lower = TextCase::ToLowerAscii(name);
  auto make = [&](std::u16string type, bool declared) {
    shape = New(std::move(type));
    shape->Declared = declared && top;
  };
  if (lower == u"fn"sv) {
    make(u"fn", false);
  } else if (lower == u"any"sv) {
    shape = TypeShape::DeclaredAny();
  } else if (lower == u"int"sv || lower == u"float"sv) {
    make(u"number", true);
    // The type word is number, so checks on Type() treat int and float alike, while messages still
    // show the word that was written, in lower case.
    shape->Edit().DisplayText = lower;
  } else if (lower == u"number"sv || lower == u"bool"sv || lower == u"uuid"sv ||
             lower == u"email"sv || lower == u"regex"sv || lower == u"handle"sv ||
             lower == u"string"sv || lower == u"password"sv || lower == u"latex"sv ||
             lower == u"document"sv || lower == u"markdown"sv || lower == u"formatted_file"sv) {
    make(lower, true);
  } else if (name == u"set"sv) {
    make(u"set", true);
  } else if (lower == u"map"sv || lower == u"date"sv || lower == u"list"sv) {
    make(lower, false);
  } else if (NativeTypePtr native = NativeTypeCache::Get(name)) {
    // The native type's own name is used, not the spelling in the text; port is the exception and
    // is treated as a number.
    make(native->Name == u"port"sv ? u"number" : native->Name, true);
  } else if (!name.empty()) {
    Symbol* symbol = LookupAt(name, offset, false);
    if (symbol && symbol->EnumValues()) {
      shape = EnumMember(analysis_, symbol, top);
    } else if (symbol && symbol->Shape->Type() == u"type"sv) {
      // This is the type's own instance shape, not a copy, so a change made through the result
      // shows at every other use of the type. It can be null, and then the steps below decide.
      shape = symbol->Shape->Instance;
    } else if (!symbol) {
      // Asked only when no symbol has the name. Unlike EnumMember, this shape gets neither a
      // display text nor a declaration nor the Declared mark, and its words stay unset when the
      // element lists none.
      if (const MarkupElement* element = analysis_.EnumNamed(name)) {
        shape = New(u"string");
        shape->Edit().EnumValues = EnumWordsOf(element);
      }
    }
    // The built-in Mask is the last resort, so a document type of that name wins. The case must
    // match here, unlike for the built-in words above.
    if (!shape && name == u"Mask"sv) {
      make(u"map", true);
      shape->Name = u"Mask";
      FieldInfo layout(u"layout", New(u"string"));
      layout.Description = u"The mask's picture, one character a cell.";
      FieldInfo symbols(u"symbols", New(u"map"));
      symbols.Description = u"What each character of the layout matches.";
      shape->Fields.Add(u"layout", std::move(layout));
      shape->Fields.Add(u"symbols", std::move(symbols));
    }
  }
  if (!shape) return nullptr;
  // Only the new lists are written to. The shape inside may be frozen or belong to a type symbol,
  // so it must be left as it is.
  for (int i = 0; i < depth; ++i) {
    TypeShape* list = New(u"list");
    list->SetElement(shape);
    shape = list;
  }
  return shape;
}

// A missing element, a missing attribute and an attribute without words all give no value, so a
// result that has a value holds at least one word.
std::optional<std::vector<std::u16string>> TypeInference::EnumWordsOf(
    const MarkupElement* element) {
  const std::u16string_view* values = element ? element->GetAttributeValue(u"values") : nullptr;
  if (!values) return std::nullopt;
  std::vector<std::u16string> words = EnumValues::Read(*values);
  if (words.empty()) return std::nullopt;
  return words;
}

// Values of an enum are strings to the checker: the type word is string, the display text is the
// enum's name, and the words and the declaring symbol are attached for later checks.
TypeShape* TypeInference::EnumMember(DocumentAnalysis& analysis, Symbol* enum_symbol,
                                     bool declared) {
  TypeShape* shape = analysis.New<TypeShape>(u"string");
  shape->Declared = declared;
  shape->Edit().DisplayText = enum_symbol->Name;
  shape->Declaration = enum_symbol;
  shape->Edit().EnumValues = enum_symbol->EnumValues();
  return shape;
}

// Takes the parenthesised arguments off a type but keeps its list and optional marks: a parsed
// name with list depth 2 that is optional comes back as the name followed by "[][]?". A derived
// type keeps its full text. Text that doesn't parse is cut at the first parenthesis, which also
// drops whatever follows the closing one.
std::u16string TypeInference::WithoutTypeArguments(std::u16string_view text) {
  const std::size_t paren = text.find(u'(');
  if (paren == std::u16string_view::npos || paren == 0) return std::u16string(text);
  if (Core::TypeRefPtr ref = Core::TypeRef::Parse(text)) {
    if (ref->IsDerived()) return std::u16string(text);
    std::u16string out = ref->Name;
    for (int32_t i = 0; i < ref->ListDepth; ++i) out += u"[]";
    if (ref->Optional) out += u'?';
    return out;
  }
  return Trim(text.substr(0, paren));
}

// Strips every list level, so "T[][]" gives "T". A missing text gives an empty name, which
// IsTypeParameter answers with false.
std::u16string TypeInference::ItemBase(std::optional<std::u16string_view> text) {
  if (!text) return u"";
  std::u16string name(*text);
  while (std::optional<std::u16string> inner = TypeText::ItemOf(name)) name = *inner;
  return Trim(name);
}

// An enum is recognised by its values, since its shape's type word needn't be one of the three
// tested below.
bool TypeInference::IsTypeSymbol(const Symbol* symbol) {
  if (!symbol) return false;
  if (symbol->EnumValues()) return true;
  const std::u16string& type = symbol->Shape->Type();
  return type == u"type"sv || type == u"error_type"sv || type == u"job_type"sv;
}

// Error types are left out on purpose of the test here, though IsTypeSymbol accepts them;
// ErrorTypeNamed finds those. The lookup needs a document offset, so the identifier's position in
// the expression is converted first.
Symbol* TypeInference::TypeSymbolNamed(const IdentifierNode& identifier,
                                       const ExpressionRegion& region) {
  Symbol* symbol = LookupAt(identifier.Name, region.ToSource(identifier.Span.Start), false);
  if (!symbol) return nullptr;
  const std::u16string& type = symbol->Shape->Type();
  return symbol->EnumValues() || type == u"type"sv || type == u"job_type"sv ? symbol : nullptr;
}

TypeShape* TypeInference::JobTypeNamed(const IdentifierNode& identifier,
                                       const ExpressionRegion& region) {
  Symbol* symbol = LookupAt(identifier.Name, region.ToSource(identifier.Span.Start), false);
  return symbol && symbol->Shape->Type() == u"job_type"sv ? symbol->Shape : nullptr;
}

TypeShape* TypeInference::ErrorTypeNamed(const IdentifierNode& identifier,
                                         const ExpressionRegion& region) {
  if (Symbol* symbol = LookupAt(identifier.Name, region.ToSource(identifier.Span.Start), false)) {
    // A symbol in scope hides the built-in error of the same name even when it is something else,
    // such as a variable; the answer is then null and the built-in errors aren't searched.
    return symbol->Shape->Type() == u"error_type"sv ? symbol->Shape : nullptr;
  }
  Core::ErrorType* type = Core::ErrorTypes::FindExact(identifier.Name);
  if (!type || type->Name() != identifier.Name) return nullptr;
  TypeShape* shape = New(u"error_type");
  shape->Name = std::u16string(identifier.Name);
  return shape;
}

// Null covers a document without a root scope, an unknown name and a name that belongs to
// something other than a function.
Symbol* TypeInference::FunctionNamed(std::u16string_view name, int32_t offset) {
  if (!analysis_.RootScope) return nullptr;
  // A called name is most often a function of the top.
  Symbol* symbol = analysis_.RootScope->LookupAt(name, offset, true);
  if (!symbol) {
    // A dotted name is split at its first dot: "util.parse" looks for the import util and then its
    // member parse. With "a.b.c" the member searched for is "b.c". A leading dot leaves no import
    // name and finds nothing.
    const std::size_t dot = name.find(u'.');
    if (dot != std::u16string_view::npos && dot > 0) {
      Symbol* import = analysis_.RootScope->LookupAt(name.substr(0, dot), offset, false);
      if (import && import->Kind == SymbolKind::Import) {
        if (Symbol* const* member = import->Members.Find(name.substr(dot + 1))) symbol = *member;
      }
    }
  }
  return symbol && symbol->Kind == SymbolKind::Function ? symbol : nullptr;
}

// Scopes live on the instance shape of a model, not on the model or query shape itself, so both
// kinds must have Instance set for a scope to be found.
Symbol* TypeInference::ScopeOf(const TypeShape* shape, std::u16string_view name) {
  if (!shape) return nullptr;
  const bool model = shape->Keyword() && *shape->Keyword() == u"model"sv;
  if ((!model && shape->Type() != u"query"sv) || !shape->Instance) return nullptr;
  Symbol* const* found = shape->Instance->Scopes.Find(name);
  return found ? *found : nullptr;
}

std::vector<std::u16string> TypeInference::TypeParametersOf(const MarkupElement* element) {
  std::vector<std::u16string> out;
  const std::u16string_view* generics =
      element ? element->GetAttributeValue(u"generics"sv) : nullptr;
  if (!generics) return out;
  std::size_t start = 0;
  // The start moves past a comma or past the end on each round, so the loop ends. For "T, U" it
  // reads 0 to 1, then 2 to 4, and stops at 5. "T," reads one more part at 2, which is empty and
  // dropped.
  while (start <= generics->size()) {
    std::size_t comma = generics->find(u',', start);
    if (comma == std::u16string::npos) comma = generics->size();
    std::u16string part = Trim(std::u16string_view(*generics).substr(start, comma - start));
    if (!part.empty()) out.push_back(std::move(part));
    start = comma + 1;
  }
  return out;
}

// A parameter counts only inside the span of the function that declares it; elsewhere T is an
// ordinary name. The capital letter test turns most names away before the functions are scanned,
// and means that a parameter starting with a small letter isn't recognised here.
bool TypeInference::IsTypeParameter(std::u16string_view name, int32_t offset) {
  if (name.empty() || name[0] < u'A' || name[0] > u'Z' || !analysis_.Markup) return false;
  for (const MarkupElement* element : analysis_.GenericFunctions()) {
    if (!element->Span.Contains(offset)) continue;
    for (const std::u16string& parameter : TypeParametersOf(element)) {
      if (parameter == name) return true;
    }
  }
  return false;
}

// Pairs come in the order of the call. A name that matches no parameter, or an unnamed argument
// past the last one, gives no pair, so the result can be shorter than the call. The pairs point
// into the function's parameter list, which must stay unchanged while they are used.
std::vector<std::pair<const FunctionParameter*, ArgumentPtr>> TypeInference::ArgumentsOf(
    const Symbol& function, const CommandCallNode& call) {
  std::vector<std::pair<const FunctionParameter*, ArgumentPtr>> out;
  std::vector<bool> taken(function.Parameters.size(), false);
  std::size_t next = 0;
  for (const ArgumentNode* argument : call.Arguments()) {
    if (argument->Name) {
      for (const FunctionParameter& parameter : function.Parameters) {
        if (parameter.Name == *argument->Name) {
          out.emplace_back(&parameter, argument);
          break;
        }
      }
      continue;
    }
    while (next < taken.size() && taken[next]) ++next;
    if (next >= function.Parameters.size()) continue;
    taken[next] = true;
    out.emplace_back(&function.Parameters[next], argument);
  }
  return out;
}

// Works out each type parameter from the arguments: with parameters T and T[], passing a string to
// the first binds T to string. Only one list level is matched, so an argument for T[][] binds
// nothing.
std::unordered_map<std::u16string, TypeInference::Binding> TypeInference::BindTypeParameters(
    const Symbol& function, const CommandCallNode& call, const ExpressionRegion& region) {
  std::unordered_map<std::u16string, Binding> bound;
  const std::vector<std::u16string> parameters = TypeParametersOf(function.Element);
  if (parameters.empty()) return bound;
  auto is_parameter = [&](const std::u16string& name) {
    return std::find(parameters.begin(), parameters.end(), name) != parameters.end();
  };
  for (const auto& [parameter, argument] : ArgumentsOf(function, call)) {
    if (!parameter->Type || !argument->Value) continue;
    const std::u16string written = Trim(TypeText::WithoutOptional(*parameter->Type));
    std::u16string key = written;
    bool items = false;
    if (std::optional<std::u16string> item = TypeText::ItemOf(written)) {
      if (is_parameter(Trim(*item))) {
        key = Trim(*item);
        items = true;
      }
    }
    // The first useful argument decides, and later ones for the same parameter aren't inferred
    // again.
    if (!is_parameter(key) || bound.count(key)) continue;
    TypeShape* shape = Infer(argument->Value, region);
    if (items) shape = shape->Type() == u"list"sv ? shape->Element() : nullptr;
    // An argument of type any or null binds nothing, which leaves the parameter open for a later
    // argument that says more.
    if (shape && !shape->IsVague()) bound.emplace(key, Binding{shape, argument});
  }
  return bound;
}

TypeShape* TypeInference::GenericReturn(const Symbol& function, const CommandCallNode& call,
                                        const ExpressionRegion& region) {
  const std::vector<std::u16string> parameters = TypeParametersOf(function.Element);
  // Most functions take no type parameters: their return type is then not read.
  if (parameters.empty()) return nullptr;
  // The element can't be null here: TypeParametersOf gives an empty list for a null element, and
  // that case has returned.
  const std::u16string_view* returns = function.Element->GetAttributeValue(u"returns");
  if (!returns || Trim(*returns).empty()) return nullptr;
  std::u16string name = Trim(TypeText::WithoutOptional(Trim(*returns)));
  int depth = 0;
  while (std::optional<std::u16string> inner = TypeText::ItemOf(name)) {
    name = Trim(*inner);
    ++depth;
  }
  // Only a return type that is a type parameter, alone or in lists, is handled. With returns="T[]"
  // and T bound to number, the depth is 1 and the result is a list of number.
  if (std::find(parameters.begin(), parameters.end(), name) == parameters.end()) return nullptr;
  auto bound = BindTypeParameters(function, call, region);
  auto found = bound.find(name);
  if (found == bound.end()) return nullptr;
  TypeShape* shape = found->second.first;
  for (int i = 0; i < depth; ++i) {
    TypeShape* list = New(u"list");
    list->SetElement(shape);
    shape = list;
  }
  return shape;
}

}  // namespace Wendril::Language
