// A type written as text (a field's type, an inline field's, a parameter's)
// checked against the types the document knows: a reference to the type's
// symbol for the editor, and for an unknown name what it may be a misspelling
// of or how to declare it.
#include <algorithm>
#include <unordered_set>

#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Core/Runtime/Types/DerivedTypes.h"
#include "Wendril.Core/Runtime/Values/ErrorTypes.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Catalog/LanguageCatalog.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Metadata/NativeTypes.h"
#include "Wendril.Syntax/Metadata/WType.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/Trimming.h"
#include "Wendril.Syntax/Text/TypeText.h"

namespace Wendril::Language {

using namespace std::string_view_literals;

using namespace Wendril::Syntax;

namespace {

bool IsName(std::u16string_view text) {
  if (text.empty() || !CharClass::IsIdentifierStart(text.front()) ||
      (text.front() >= u'0' && text.front() <= u'9')) {
    return false;
  }
  for (char16_t c : text) {
    if (!CharClass::IsIdentifierChar(c)) return false;
  }
  return true;
}

// The written base name at the start of a type's span, where a fix renames it.
TextSpan BaseSpan(std::u16string_view text, std::u16string_view base, TextSpan span) {
  return Trimming::Trim(text).starts_with(base)
             ? TextSpan(span.Start, static_cast<int32_t>(base.size()))
             : span;
}

}  // namespace

std::u16string Analyzer::TypeBase(std::u16string_view text) {
  // Most written types are one name, which is its own base.
  const std::u16string_view trimmed = Trimming::Trim(text);
  if (!trimmed.empty() &&
      std::all_of(trimmed.begin(), trimmed.end(), CharClass::IsIdentifierChar)) {
    return std::u16string(trimmed);
  }
  std::u16string bare = TypeText::WithoutOptional(Trimming::Trim(text));
  bare = TypeInference::WithoutTypeArguments(bare);
  if (Core::DerivedTypes::IsDerivedName(bare)) return bare;
  return std::u16string(Trimming::Trim(TypeText::Bare(bare)));
}

TypeShape* Analyzer::TypeNamed(std::u16string_view text, int32_t position) {
  return Inference().TypeNamed(text, position);
}

std::vector<std::u16string> Analyzer::TypeNames() {
  std::vector<std::u16string> out;
  std::unordered_set<std::u16string> seen;
  for (const Symbol* symbol : analysis_->Symbols) {
    if ((symbol->EnumValues() || symbol->Shape->Type() == u"type"sv) &&
        seen.insert(symbol->Name.Copy()).second) {
      out.push_back(symbol->Name.Copy());
    }
  }
  for (const std::u16string& name : DeclaredEnums()) {
    if (seen.insert(name).second) out.push_back(name);
  }
  return out;
}

bool Analyzer::KnownElsewhere(std::u16string_view base, int32_t position) {
  // Names the run resolves without a declaration here: error and job types,
  // types a package ships, component types.
  if (Core::ErrorTypes::FindExact(base)) return true;
  if (base == u"Component"sv || base == u"ComponentStyle"sv || base == u"Self"sv ||
      base == u"Mask"sv) {
    return true;
  }
  // The project's native type files are not read by the checker yet.
  if (const Core::ProjectConfig* project = ProjectFor();
      project && project->Natives && !project->Natives->empty()) {
    return true;
  }
  if (Symbol* symbol = analysis_->RootScope->Innermost(position)->Lookup(base, position, false)) {
    return TypeInference::IsTypeSymbol(symbol) || symbol->IsTypeDeclaration ||
           symbol->SourcePath().has_value() || symbol->Kind == SymbolKind::Import;
  }
  return catalog_.FieldsOf(base).size() > 0;
}

bool Analyzer::InsideTry(const MarkupElement* element) {
  // Compared as a view: the length tells most names apart at once.
  for (; element; element = element->Parent) {
    if (std::u16string_view(element->Name) == u"try"sv) return true;
  }
  return false;
}

bool Analyzer::CheckTypeAttribute(const MarkupAttribute& attribute) {
  // Inside a try the run's declaration fault is the script's to catch.
  if (!attribute.Value || InsideTry(attribute.Owner)) return true;
  // extra: keep written as a field is an option, which its own check reports.
  if (attribute.Owner && option_fields_.count(attribute.Owner)) return true;
  // A type filled in from a variable is known only when the page runs.
  if (attribute.Value->Value().find(u"{$") != std::u16string::npos) return true;
  const TextSpan span = TrimmedSpan(*attribute.Value);
  return CheckTypeText(Trimming::Trim(attribute.Value->Value()), span, span.Start, nullptr);
}

bool Analyzer::CheckTypeText(std::u16string_view text, TextSpan span, int32_t position,
                             Analysis::Scope* scope) {
  if (std::optional<std::u16string> item = TypeText::SetItem(text)) {
    return CheckTypeText(*item, span, position, scope);
  }
  CheckMoneyRates(text, span);
  CheckTypeArguments(text, span);
  const std::u16string base = TypeBase(text);
  if (Core::DerivedTypes::IsDerivedName(base)) {
    ReferenceDerivedType(text, span);
    return CheckDerivedType(text, span);
  }
  if (!IsName(base)) {
    if (base.empty() && Trimming::Trim(text).empty()) return true;
    Report(span, DiagnosticSeverity::Error, u"WD3006",
           Wording::Format(u"'", text,
                           u"' isn't a type. Write a name such as string, int or Repo, with [] "
                           u"for a list and ? to allow null."));
    return false;
  }
  if (scope) {
    Symbol* symbol = scope->Lookup(base, position, false);
    if (symbol && (TypeInference::IsTypeSymbol(symbol) || symbol->IsTypeDeclaration)) {
      const int32_t length =
          Trimming::Trim(text).starts_with(base) ? static_cast<int32_t>(base.size()) : span.Length;
      analysis_->AddReference({symbol, false, false, false, TextSpan(span.Start, length), false});
    }
  } else {
    ReferenceTypeName(base, span);
  }
  if (TypeNamed(text, position)) return true;
  if (KnownElsewhere(base, position)) return true;
  std::u16string message = u"Unknown type '" + base + u"'.";
  if (std::optional<std::u16string> words = DeclaredElsewhere(base)) {
    Report(span, DiagnosticSeverity::Error, u"WD3006", Wording::Prose(message + *words),
           ImportTypeFixes(base, BaseSpan(text, base, span)));
    return false;
  }
  if (std::u16string nested = NestedElsewhere(base); !nested.empty()) {
    Report(span, DiagnosticSeverity::Error, u"WD3006", Wording::Prose(message + nested),
           NestedElsewhereFix(base).value_or(std::vector<QuickFix>{}));
    return false;
  }
  std::vector<std::u16string> candidates = BuiltInTypes();
  for (const std::u16string& native : NativeTypes::Names()) candidates.push_back(native);
  for (const std::u16string& name : TypeNames()) candidates.push_back(name);
  if (std::optional<std::u16string> closest = Spelling::Closest(base, candidates)) {
    message += u" Did you mean " + *closest + u"?";
  } else {
    message += u" Declare it with <type name=\"" + base + u"\" fields=\"...\" /> or <enum name=\"" +
               base + u"\" values=\"...\" />, or import the file that declares it.";
  }
  std::vector<QuickFix> fixes;
  if (std::optional<std::vector<QuickFix>> suggested = SuggestFix(span, base, candidates)) {
    fixes = std::move(*suggested);
  }
  Report(span, DiagnosticSeverity::Error, u"WD3006", Wording::Prose(message), std::move(fixes));
  return false;
}

void Analyzer::ReferenceTypeName(std::u16string_view base, TextSpan span) {
  if (!analysis_->RootScope) return;
  const TextSpan at(span.Start, static_cast<int32_t>(base.size()));
  Symbol* symbol = analysis_->RootScope->Lookup(base, span.Start, false);
  if (!symbol || symbol->SourcePath() ||
      !(TypeInference::IsTypeSymbol(symbol) || symbol->IsTypeDeclaration)) {
    ReferenceImportedType(base, at);
    return;
  }
  analysis_->AddReference({symbol, false, false, false, at, false});
}

void Analyzer::CheckParameterTypeIsKnown(std::u16string_view type, const std::u16string& base,
                                         TextSpan span, int32_t position) {
  // Unions, function types and the like are judged by the inference, not here.
  if (!IsName(base) || WType::IsBuiltInName(base) || base == u"Mask"sv) return;
  if (Inference().IsTypeParameter(base, position)) return;
  for (const std::u16string& name : TypeNames()) {
    if (name == base) return;
  }
  if (TypeNamed(type, position) || KnownElsewhere(base, position)) return;
  const std::u16string message = u"Unknown type '" + std::u16string(type) + u"'.";
  std::vector<QuickFix> fixes =
      ImportTypeFixes(base, TextSpan(span.Start, static_cast<int32_t>(base.size())));
  if (std::optional<std::u16string> words = DeclaredElsewhere(base)) {
    Report(span, DiagnosticSeverity::Error, u"WD3006", Wording::Prose(message + *words),
           std::move(fixes));
    return;
  }
  std::u16string list;
  for (const std::u16string& name : BuiltInTypes()) list += (list.empty() ? u"" : u", ") + name;
  for (const std::u16string& name : NativeTypes::Names()) list += u", " + name;
  Report(span, DiagnosticSeverity::Error, u"WD3006",
         Wording::Prose(message + u" Use one of: " + list + u", or declare it with <enum name=\"" +
                        std::u16string(type) + u"\" values=\"...\" />."),
         std::move(fixes));
}

}  // namespace Wendril::Language
