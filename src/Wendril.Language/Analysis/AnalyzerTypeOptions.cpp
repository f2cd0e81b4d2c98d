// Whether a type's options suit its kind (a record made of fields, or a type
// refined from one other type), the two options that may be written as fields
// (extra and path), the names of its `with` list, and its `extends` base: a
// mask needs a layout, a component the component methods, and a declared base
// the method signatures it lists.
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Types/TypeRules.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Syntax/Code/ComponentScript.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Metadata/NativeTypes.h"
#include "Wendril.Syntax/Metadata/TypeOptions.h"
#include "Wendril.Syntax/Metadata/WType.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/Trimming.h"
#include "Wendril.Syntax/Text/TypeText.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

namespace {

std::u16string TrimmedValue(const MarkupElement& element, std::u16string_view name) {
  const std::u16string_view* value = element.GetAttributeValue(name);
  return value ? std::u16string(Trimming::Trim(*value)) : std::u16string();
}

// Line breaks are left out on purpose: the removal of a field below widens over blanks but must
// stay on the field's own line.
bool SpaceOrTab(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

// Points at the value where there is one. A missing or blank value would give nothing to
// underline, so the whole attribute is used.
TextSpan Analyzer::OptionSpan(const MarkupAttribute& attribute) {
  if (attribute.Value && !Trimming::Trim(attribute.Value->Value()).empty()) {
    return TrimmedSpan(*attribute.Value);
  }
  return attribute.Span;
}

// The name shown in messages is the one written first in with. The root is only used when with
// gives no names, so a type built on another refinement is described by that type and not by what
// lies beneath it.
std::u16string Analyzer::RefinementBaseName(const MarkupElement& element) {
  std::vector<std::u16string> names = WithNames(element);
  if (!names.empty()) return names.front();
  return RefinedRoot(element).value_or(u"");
}

// A shape without a Base is a record and is only checked for options that belong to refinements. A
// refinement is checked the other way round, and then the values of its rules are checked against
// its root.
void Analyzer::CheckTypeOptionKinds(const MarkupElement& element, TypeShape* value) {
  if (!ElementNamed(element, u"type") || !value) return;
  const std::u16string type_name = value->Name.value_or(DeclarationName(element));
  if (!value->Base) {
    for (const std::u16string& option : TypeOptions::RefinementOnly()) {
      if (const MarkupAttribute* attribute = element.GetAttribute(option)) {
        Report(OptionSpan(*attribute), DiagnosticSeverity::Error, u"WD3007",
               Wording::Prose(TypeOptions::NotOnRecord(option, type_name)));
      }
    }
    return;
  }
  const std::u16string base = RefinementBaseName(element);
  for (const std::u16string& option : TypeOptions::RecordOnly()) {
    if (const MarkupAttribute* attribute = element.GetAttribute(option)) {
      Report(OptionSpan(*attribute), DiagnosticSeverity::Error, u"WD3006",
             Wording::Prose(TypeOptions::NotOnRefinement(option, type_name, base)));
    }
  }
  // The rules are judged against the root type. With no root there is nothing to judge them by, so
  // the check ends.
  const std::optional<std::u16string> root = RefinedRoot(element);
  if (!root) return;
  // Keeps an option that isn't written apart from one written with an empty value: the first gives
  // nullopt, the second an empty string.
  auto reader = [&element](std::u16string_view word) -> std::optional<std::u16string> {
    const std::u16string_view* value = element.GetAttributeValue(word);
    if (!value) return std::nullopt;
    return std::u16string(*value);
  };
  const MarkupAttribute* name = element.GetAttribute(u"name");
  for (const Core::RuleProblem& problem :
       Core::TypeRules::DeclarationProblems(reader, *root, type_name)) {
    // Falls back in steps, from the option the problem names to the type's name and then to the
    // element, so a problem with no attribute behind it still has a place.
    const MarkupAttribute* attribute = element.GetAttribute(problem.Rule);
    const TextSpan span = attribute             ? OptionSpan(*attribute)
                          : name && name->Value ? TrimmedSpan(*name->Value)
                                                : element.NameSpan;
    Report(span, DiagnosticSeverity::Error, u"WD3006", Wording::Prose(problem.Message));
  }
}

// Finds an extra or path option that was written in the body like a field. True means it was
// reported and CheckTypeBody must not treat it as a field; false leaves it to the ordinary field
// checks. Only direct children of a type count, so a field of that name inside construct stays a
// field.
bool Analyzer::OptionWrittenAsField(const MarkupElement& type, const MarkupElement& field,
                                    TypeShape* value, bool refinement) {
  if (!value || field.Parent != &type || !ElementNamed(field, u"field") ||
      !ElementNamed(type, u"type")) {
    return false;
  }
  const std::u16string option = TrimmedValue(field, u"name");
  if (option != u"extra" && option != u"path") return false;
  // The written word can sit in either attribute, so the field's type is read first and its
  // default only when the type is blank. With neither, it is taken as a real field.
  std::u16string written = TrimmedValue(field, u"type");
  if (written.empty()) written = TrimmedValue(field, u"default");
  if (written.empty()) return false;
  // Quoted text counts as an option for both names. Unquoted, only extra with drop, keep or error
  // does, so path: string and extra: string remain ordinary fields. The length test keeps a lone
  // quote mark from being taken as both ends of a string.
  if (written.size() >= 2 && (written.front() == u'"' || written.front() == u'\'') &&
      written.back() == written.front()) {
    written = written.substr(1, written.size() - 2);
  } else if (option != u"extra" ||
             (written != u"drop" && written != u"keep" && written != u"error")) {
    return false;
  }
  option_fields_.insert(&field);
  const std::u16string type_name = value->Name.value_or(DeclarationName(type));
  // Moving the option to the head wouldn't help, since a refinement doesn't take it, so this
  // report has no fix.
  if (refinement) {
    Report(
        field.NameSpan, DiagnosticSeverity::Error, u"WD3007",
        Wording::Prose(TypeOptions::NotOnRefinement(option, type_name, RefinementBaseName(type))));
    return true;
  }
  // The quotes were stripped above, and the path needs them again in the suggested text: path:
  // 'a.json' becomes path: "a.json". The extra option is written as a bare word.
  if (option == u"path") written = u"\"" + written + u"\"";
  std::vector<QuickFix> fixes;
  const MarkupAttribute* name = type.GetAttribute(u"name");
  // The fix inserts a whole parenthesised list after the name, so it is only offered when the head
  // has no options yet. A second list beside an existing one wouldn't be the same edit.
  bool bare_head = name && name->Value;
  if (bare_head) {
    const int32_t head_end = type.HeadEnd >= 0 ? type.HeadEnd : type.StartTagSpan.End();
    for (const MarkupAttribute& attribute : type.Attributes) {
      if (attribute.Name == u"name" || attribute.Name == u"description") continue;
      // Attributes that start at or after the end of the head come from the body and don't count,
      // nor do those whose name has no text of its own.
      if (attribute.NameSpan.Length > 0 && attribute.NameSpan.Start < head_end) bare_head = false;
    }
  }
  if (bare_head) {
    const std::u16string_view text = source_->Text();
    // The range grows to the left over the indentation and to the right over blanks, semicolons
    // and one line break. A line holding just "  extra: drop;" then goes completely and leaves no
    // empty line.
    int32_t start = field.Span.Start;
    while (start > 0 && SpaceOrTab(text[start - 1])) --start;
    int32_t end = field.Span.End();
    while (end < static_cast<int32_t>(text.size()) &&
           (SpaceOrTab(text[end]) || text[end] == u';')) {
      ++end;
    }
    if (end < static_cast<int32_t>(text.size()) && text[end] == u'\n') ++end;
    const std::u16string inserted = u"(" + option + u": " + written + u")";
    QuickFix fix;
    fix.Title = u"Move to type " + type_name + inserted;
    // A zero-length span makes this an insertion: with the name User the head becomes User(extra:
    // drop). The second change deletes the field, and both positions refer to the text before
    // either edit.
    fix.Changes.push_back({TextSpan(TrimmedSpan(*name->Value).End(), 0), inserted});
    fix.Changes.push_back({TextSpan(start, end - start), u""});
    fixes.push_back(std::move(fix));
  }
  Report(field.NameSpan, DiagnosticSeverity::Error, u"WD3007",
         Wording::Prose(TypeOptions::WrittenAsField(option, type_name, written)), std::move(fixes));
  return true;
}

// Takes each name in the list by itself. Lists, built-in types and enums may only stand alone,
// declared types get a reference, and a name found nowhere is reported with suggestions. Models
// are left out.
void Analyzer::CheckWithNames(const MarkupElement& element) {
  const MarkupAttribute* with = element.GetAttribute(u"with");
  if (!with || !with->Value || IsModelElement(element)) return;
  const TextSpan span = TrimmedSpan(*with->Value);
  const std::vector<std::u16string> names = WithNames(element);
  // The attribute is there but lists nothing, so the report explains both uses of with.
  if (names.empty()) {
    Report(span, DiagnosticSeverity::Error, u"WD3006",
           Wording::Prose(u"Name the types to build on: with [User, Auditable], or with [int] for "
                          u"a refinement type."));
    return;
  }
  std::u16string_view text = with->Value->Value();
  for (const std::u16string& name : names) {
    // The lookup needs the plain name, so type arguments, the optional mark and the list form are
    // taken off. The name as written is kept for placing the report.
    std::u16string bare = TypeText::WithoutOptional(TypeInference::WithoutTypeArguments(name));
    const bool list = TypeText::IsList(bare);
    if (list) bare = TypeText::Bare(bare);
    // Reported for each name that has to stand alone, so with [int, string] gives two reports, one
    // for int and one for string.
    if ((list || WType::IsBuiltInName(bare) || IsEnumName(bare)) && names.size() > 1) {
      Report(span, DiagnosticSeverity::Error, u"WD3006",
             Wording::Format(u"A type built on ", bare, u" refines it, so ", bare,
                             u" must be the only type in with [...]."));
    }
    // These have no declaration to refer to, so they are finished once the check above has run.
    if (list || WType::IsBuiltInName(bare)) continue;
    const std::size_t at = text.find(bare);
    if (TypeElementNamed(bare) || IsEnumName(bare)) {
      // Without a position in the text there is nothing to mark as a reference, but the name is
      // known, so it isn't an error either.
      if (at == std::u16string::npos) continue;
      // Several symbols can share the name. The first one whose shape is a type gets the
      // reference, and the search stops there so the text isn't counted twice.
      for (Symbol* symbol : analysis_->Symbols) {
        if (symbol->Name != bare || symbol->Shape->Type() != u"type") continue;
        analysis_->AddReference({symbol, false, false, false,
                                 with->Value->ToSource(TextSpan(static_cast<int32_t>(at),
                                                                static_cast<int32_t>(bare.size()))),
                                 false});
        break;
      }
      continue;
    }
    // A base the run finds elsewhere (a package's shipped type, an imported one) is not judged.
    if (KnownElsewhere(bare, element.Span.Start)) continue;
    // Looks for the full written form, so the report also covers type arguments or an optional
    // mark. If it can't be found, the whole list is marked.
    const std::size_t written = text.find(name);
    const TextSpan where = written == std::u16string::npos
                               ? span
                               : with->Value->ToSource(TextSpan(static_cast<int32_t>(written),
                                                                static_cast<int32_t>(name.size())));
    // Suggestions are drawn from the declared types, the built-in ones and the native ones
    // together. When nothing fits, the report goes out without a fix.
    std::vector<std::u16string> candidates = TypeNames();
    for (const std::u16string& builtin : BuiltInTypes()) candidates.push_back(builtin);
    for (const std::u16string& native : NativeTypes::Names()) candidates.push_back(native);
    std::vector<QuickFix> fixes;
    if (std::optional<std::vector<QuickFix>> suggested = SuggestFix(where, bare, candidates)) {
      fixes = std::move(*suggested);
    }
    Report(where, DiagnosticSeverity::Error, u"WD3006",
           Wording::Format(u"Unknown type '", bare,
                           u"'. Build on a <type> declared in this file or a built-in type such "
                           u"as string, int or email."),
           std::move(fixes));
  }
}

// Checks the render blocks of a component and hands back the one for the page. True means the
// contract should be applied: either there is a page render to check, or there is no render at all
// and its absence has to be reported. False means there are renders but none for the page, and
// CheckSignatures then skips the render signature.
bool Analyzer::CheckRenders(const MarkupElement& element, std::u16string_view type_name,
                            const MarkupElement*& page_render) {
  page_render = nullptr;
  bool any = false;
  std::vector<std::u16string> seen;
  for (const MarkupElement* child : element.ChildElements()) {
    if (!ComponentScript::IsRender(child)) continue;
    // Set before the surface is known, so a lone render without a usable surface gets its own
    // report and isn't also called missing.
    any = true;
    const MarkupAttribute* name = child->GetAttribute(u"name");
    const TextSpan span = name && name->Value ? TrimmedSpan(*name->Value) : child->NameSpan;
    std::optional<std::u16string> surface =
        ComponentScript::SurfaceOf(*child, Core::Shapes::ElementSurfaces());
    if (!surface) {
      Report(span, DiagnosticSeverity::Error, u"WD3006",
             Wording::Prose(ComponentScript::NameTheSurface(type_name)));
      continue;
    }
    // The first render for a surface is the one that counts. A later one is reported and never
    // replaces it as the page render.
    if (std::find(seen.begin(), seen.end(), *surface) != seen.end()) {
      Report(span, DiagnosticSeverity::Error, u"WD4004",
             Wording::Prose(ComponentScript::TwoRenders(type_name, *surface)));
      continue;
    }
    seen.push_back(*surface);
    if (*surface == u"page" && !page_render) page_render = child;
  }
  return page_render || !any;
}

// Compares the type's methods with each signature the base lists and reports one problem for each
// that doesn't match. A method that isn't there is passed on as null, so Problem has to handle
// that case too.
void Analyzer::CheckSignatures(const std::vector<const Core::MethodSignature*>& signatures,
                               const MarkupElement& element, const TypeShape& value,
                               std::u16string_view base, TextSpan extends_span, bool component) {
  const std::u16string type_name = value.Name.value_or(DeclarationName(element));
  for (const Core::MethodSignature* signature : signatures) {
    if (!signature->Name) continue;
    const MarkupElement* method = nullptr;
    if (Symbol* const* found = value.Methods.Find(*signature->Name)) method = (*found)->Element;
    // A component's renders are looked up among its child elements, because there may be one for
    // each surface and only the page one is held to this signature.
    if (component && *signature == Core::MethodSignature::Render()) {
      const MarkupElement* page = nullptr;
      if (!CheckRenders(element, type_name, page)) continue;
      method = page;
    }
    std::optional<std::u16string> problem = Core::MethodSignature::Problem(*signature, method);
    if (!problem) continue;
    // A missing method has no place of its own, so the report goes on the extends value. A method
    // that exists but doesn't fit is marked at its name.
    TextSpan span = extends_span;
    if (method) {
      const MarkupAttribute* name = method->GetAttribute(u"name");
      span = name && name->Value ? TrimmedSpan(*name->Value) : method->NameSpan;
    }
    Report(span, DiagnosticSeverity::Error, u"WD3006",
           Wording::Format(type_name, u" must ", *problem, u" to extend ", base, u"."));
  }
}

// Applies to records only and treats the base in one of three ways: Mask needs a layout field,
// Component has a fixed contract, and any other name must be a declared type that lists method
// signatures.
void Analyzer::CheckMethodContract(const MarkupElement& element, TypeShape* value) {
  const MarkupAttribute* extends = element.GetAttribute(u"extends");
  if (!extends || !extends->Value || !value || value->Base) return;
  const std::u16string base(Trimming::Trim(extends->Value->Value()));
  if (base.empty()) return;
  const TextSpan span = TrimmedSpan(*extends->Value);
  const std::u16string type_name = value->Name.value_or(DeclarationName(element));
  // Mask and Component are matched by name before the lookup, so a type declared under either name
  // isn't consulted as a base here.
  if (base == u"Mask") {
    if (!value->Fields.Contains(u"layout")) {
      Report(span, DiagnosticSeverity::Error, u"WD3005",
             Wording::Format(type_name,
                             u" extends Mask, so it needs a layout: layout: ```text ... ``` draws "
                             u"the shape, one character a cell, or layout: /#+/ reads cells along "
                             u"a row."));
    }
    return;
  }
  if (base == u"Component") {
    std::vector<const Core::MethodSignature*> contract;
    // Only pointers are kept, so the list has to live on after the loop, until CheckSignatures is
    // done with it.
    for (const Core::MethodSignature& signature : Core::MethodSignature::ComponentContract()) {
      contract.push_back(&signature);
    }
    CheckSignatures(contract, element, *value, base, span, true);
    return;
  }
  Symbol* symbol = analysis_->RootScope->Lookup(base, element.Span.Start, false);
  TypeShape* declared = symbol && symbol->Shape ? symbol->Shape->Instance : nullptr;
  if (declared && !declared->MethodSignatures().empty()) {
    analysis_->AddReference({symbol, false, false, false, span, false});
    // The order rule is only for a base declared in this script. One with a container or a source
    // path has a position that can't be compared with this element's. The signatures are still
    // checked after this report.
    if (!symbol->Container && !symbol->SourcePath() && symbol->Span.Start > element.Span.Start) {
      Report(span, DiagnosticSeverity::Error, u"WD3006",
             Wording::Format(u"Declare ", base, u" before ", type_name, u"."));
    }
    std::vector<const Core::MethodSignature*> signatures;
    for (const auto& entry : declared->MethodSignatures()) signatures.push_back(&entry.Value);
    CheckSignatures(signatures, element, *value, base, span, false);
    return;
  }
  // The name was found, so it isn't a spelling matter: the type just has no signatures to extend,
  // and the message says so.
  if (symbol) {
    Report(span, DiagnosticSeverity::Error, u"WD3006",
           Wording::Format(u"'", base, u"' does not declare method signatures."));
    return;
  }
  // A name the run may find elsewhere isn't called unknown.
  if (KnownElsewhere(base, element.Span.Start)) return;
  // The two built-in bases are put in by hand, and the loop adds only visible types that list
  // signatures. A suggestion is therefore always something extends would accept.
  std::vector<std::u16string> candidates{u"Mask", u"Component"};
  for (const Symbol* visible : analysis_->RootScope->VisibleAt(element.Span.Start, false)) {
    if (visible->Shape && visible->Shape->Instance &&
        !visible->Shape->Instance->MethodSignatures().empty()) {
      candidates.push_back(visible->Name.Copy());
    }
  }
  std::u16string message = u"Unknown type '" + base + u"'.";
  std::vector<QuickFix> fixes;
  // A close name gives a question and a fix that replaces the whole extends value. Otherwise the
  // message says how to make the base known, and there is no fix.
  if (std::optional<std::u16string> closest = Spelling::Closest(base, candidates)) {
    message += u" Did you mean " + *closest + u"?";
    QuickFix fix;
    fix.Title = u"Change to " + *closest;
    fix.Changes.push_back({span, *closest});
    fixes.push_back(std::move(fix));
  } else {
    message += u" Declare it before " + type_name + u" or import its file.";
  }
  Report(span, DiagnosticSeverity::Error, u"WD3006", Wording::Prose(message), std::move(fixes));
}

}  // namespace Wendril::Language
