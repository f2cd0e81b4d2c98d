// Type texts that name something built from a declared type (`Post.fields`,
// `Post.author.name`, `draft|live`): the text must read as a type and its name
// must resolve, and the types and fields it names are referenced for hover,
// go-to-definition and rename.
#include "Wendril.Core/Runtime/Types/TypeRef.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Analysis/DerivedTypeSymbols.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

bool Analyzer::CheckDerivedType(std::u16string_view text, TextSpan span) {
  if (!Core::TypeRef::Parse(text)) {
    Report(span, DiagnosticSeverity::Error, u"WD3006",
           Wording::Format(u"'", text,
                           u"' isn't a type. Write a name such as string, Post.fields or "
                           u"draft|live, with [] for a list and ? to allow null."));
    return false;
  }
  auto* derived = analysis_->RootScope
                      ? static_cast<DerivedTypeSymbols*>(analysis_->RootScope->DerivedSymbols)
                      : nullptr;
  if (!derived) return true;
  const DerivedTypeSymbols::Result found = derived->Find(TypeBase(text), span.Start);
  if (found.Problem) {
    Report(span, DiagnosticSeverity::Error, u"WD3006", Wording(*found.Problem));
    return false;
  }
  return true;
}

void Analyzer::ReferenceDerivedType(std::u16string_view text, TextSpan span) {
  if (static_cast<int32_t>(text.size()) != span.Length || !analysis_->RootScope) return;
  auto* derived = static_cast<DerivedTypeSymbols*>(analysis_->RootScope->DerivedSymbols);
  if (!derived) return;
  for (const DerivedTypeSymbols::Part& part : derived->Parts(text, span.Start)) {
    const TextSpan at(span.Start + part.Start, part.Length < 0 ? 0 : part.Length);
    if (part.Type) {
      // A type of another file is that file's to reference.
      if (!part.Type->SourcePath()) {
        analysis_->AddReference({part.Type, false, false, false, at, false});
      }
    } else if (part.Field) {
      const FieldInfo& field = *part.Field;
      analysis_->NamedColumns.push_back(
          {at, field.Name, part.Owner.value_or(u""), u"field",
           field.WrittenType ? *field.WrittenType
                             : (field.Shape ? field.Shape->Display(0) : std::u16string()),
           field.Span});
      ReferenceField(field, at, false);
    }
  }
}

}  // namespace Wendril::Language
