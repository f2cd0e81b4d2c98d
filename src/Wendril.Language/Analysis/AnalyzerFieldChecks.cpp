// The checks of fields: each part of an inline `fields` list, each `field`
// element (its name, its `from` path, a worked-out value that sees the other
// fields), a "?" written on the type instead of the name, and a field read
// that a closed record doesn't have.
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Metadata/OldSpellings.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

namespace {

// Counts the white space in front, which callers add to an offset to reach the first real
// character: two spaces and a name give 2.
int32_t Lead(std::u16string_view text) {
  return static_cast<int32_t>(text.size() - Trimming::TrimStart(text).size());
}

// An index written as an integer is read: white space around, a leading sign.
bool IsIndex(std::u16string_view text) {
  text = Trimming::Trim(text);
  if (!text.empty() && (text.front() == u'+' || text.front() == u'-')) {
    const bool negative = text.front() == u'-';
    text.remove_prefix(1);
    if (negative) {
      // Only -0 reads as 0 or more.
      for (char16_t c : text) {
        if (c != u'0') return false;
      }
      // A minus sign with nothing after it is no index.
      return !text.empty();
    }
  }
  // Catches blank text and a lone plus sign, which the loop below would otherwise let through.
  if (text.empty()) return false;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

}  // namespace

// Checks one entry of the list, written as name, type and default. The offset is where the entry
// starts in the decoded text, and spans go through ToSource to land in the file. The set of names
// must be the same one for every entry of a list, or duplicates go unseen.
void Analyzer::CheckInlineField(std::u16string_view part, int32_t offset, const DecodedText& fields,
                                std::unordered_set<std::u16string>& names) {
  std::u16string_view head = part;
  if (std::size_t equals = part.find(u'='); equals != std::u16string_view::npos) {
    // The default is cut off before the colon is looked for. In "a = {b: 1}" the colon belongs to
    // the default, and would otherwise be taken for the start of a type.
    head = part.substr(0, equals);
    ParseResult parse = ExpressionParser::ParseExpression(part.substr(equals + 1));
    // A default that doesn't parse is reported over the whole entry, and the name and type are
    // still checked.
    if (!parse.Errors.empty()) {
      const int32_t lead = Lead(part);
      const int32_t length = static_cast<int32_t>(Trimming::Trim(part).size());
      Report(fields.ToSource(TextSpan(offset + lead, length)), DiagnosticSeverity::Error, u"WD2001",
             Wording::Format(u"The default of '", CleanFieldName(head.substr(0, head.find(u':'))),
                             u"' isn't a valid expression: ", parse.Errors.front().Message()));
    }
  }
  const std::size_t colon = head.find(u':');
  const std::u16string_view name_text =
      colon == std::u16string_view::npos ? head : head.substr(0, colon);
  const std::u16string name = CleanFieldName(name_text);
  const int32_t name_start = offset + Lead(name_text);
  // The length is at least 1, so that an entry without a name, such as ": number", still has a
  // place to show the error.
  const TextSpan name_span = fields.ToSource(
      TextSpan(name_start, std::max<int32_t>(1, static_cast<int32_t>(name.size()))));
  if (!IsValidFieldName(name)) {
    Report(name_span, DiagnosticSeverity::Error, u"WD3006",
           Wording::Format(u"'", Trimming::Trim(part),
                           u"' isn't a field. Write name, name: type or name?: type."));
    // Nothing after a bad name is checked, and the name isn't added to the set.
    return;
  }
  // The insert both tests and records the name. A duplicate is reported on its later mention, and
  // its type is checked all the same.
  if (!names.insert(name).second) {
    Report(name_span, DiagnosticSeverity::Error, u"WD4004",
           Wording::Format(u"The field '", name, u"' is listed twice."));
  }
  if (colon == std::u16string_view::npos) return;
  const std::u16string_view rest = head.substr(colon + 1);
  const std::u16string_view type = Trimming::Trim(rest);
  // Steps past the colon and the white space after it. For " age: int" at offset 10 the colon is
  // at 4 and one space follows, so the type starts at 10 + 4 + 1 + 1 = 16.
  const int32_t type_start = offset + static_cast<int32_t>(colon) + 1 + Lead(rest);
  const TextSpan type_span = fields.ToSource(
      TextSpan(type_start, std::max<int32_t>(1, static_cast<int32_t>(type.size()))));
  CheckTypeText(type, type_span, type_span.Start, nullptr);
  // A default written after the type is judged against it, as a field element's is.
  if (std::size_t equals = part.find(u'=');
      equals != std::u16string_view::npos && analysis_->RootScope && !type.empty()) {
    const std::u16string_view fallback = part.substr(equals + 1);
    auto* region = analysis_->New<ExpressionRegion>();
    // The slice begins right after the equals sign and isn't trimmed. It is parsed anew, so
    // positions in the tree count from the slice's start and map back to the source.
    region->Source = Slice(fields, TextSpan(offset + static_cast<int32_t>(equals) + 1,
                                            static_cast<int32_t>(fallback.size())));
    region->Parse = *analysis_->New<Syntax::ParseResult>(
        ExpressionParser::ParseExpression(region->Source.Value()));
    region->Scope = analysis_->RootScope;
    CheckTypedValue(*region, type, *analysis_->RootScope, type_span.Start);
  }
  // The name is passed on as written, not cleaned, because the check looks for a "?" at its end.
  const std::u16string_view trimmed_name = Trimming::Trim(name_text);
  CheckOptionalIsOnName(
      trimmed_name,
      fields.ToSource(TextSpan(name_start, static_cast<int32_t>(trimmed_name.size()))), type,
      type_span);
}

// Offers a fix that moves the mark from the type to the name, so "age: int?" becomes "age?: int".
// Without a message from OldSpellings there is nothing to report.
void Analyzer::CheckOptionalIsOnName(std::u16string_view name, TextSpan name_span,
                                     std::u16string_view type, TextSpan type_span) {
  std::optional<std::u16string> message = OldSpellings::OptionalIsOnName(name, type, IsCode());
  if (!message) return;
  const std::u16string bare_name = CleanFieldName(name);
  // The last character of the type is the "?" to drop, and white space before it goes too: "int ?"
  // leaves "int".
  const std::u16string_view bare_type = Trimming::TrimEnd(type.substr(0, type.size() - 1));
  QuickFix fix;
  fix.Title = u"Write " + bare_name + u"?: " + std::u16string(bare_type);
  const int32_t cut = type_span.Start + static_cast<int32_t>(bare_type.size());
  fix.Changes.push_back({TextSpan(cut, type_span.End() - cut), u""});
  // When the name has its mark already, only the type's is removed: "age?: int?" becomes "age?:
  // int". Adding another would leave two.
  if (Trimming::TrimEnd(name).empty() || Trimming::TrimEnd(name).back() != u'?') {
    fix.Changes.push_back({TextSpan(name_span.End(), 0), u"?"});
  }
  Report(type_span, DiagnosticSeverity::Warning, u"WD6014", Wording::Prose(*message), {fix});
}

// Walks the text once, jumping over each bracketed index whole. In "items[0].name" the bracket at
// 5 closes at 7, and the walk goes on from the dot at 8. Outside brackets other characters are
// accepted, so keys aren't held to the rules for field names.
bool Analyzer::IsFieldPath(std::u16string_view text) {
  text = Trimming::Trim(text);
  // A dot at either end or two in a row would mean an empty key, and an index needs a key before
  // it.
  if (text.empty() || text.front() == u'.' || text.front() == u'[' || text.back() == u'.' ||
      text.find(u"..") != std::u16string_view::npos) {
    return false;
  }
  std::size_t at = 0;
  while (at < text.size()) {
    const char16_t c = text[at];
    // Closing brackets that belong to an index are jumped over below, so one met here was never
    // opened.
    if (c == u']') return false;
    if (c != u'[') {
      ++at;
      continue;
    }
    const std::size_t close = text.find(u']', at + 1);
    if (close == std::u16string_view::npos || !IsIndex(text.substr(at + 1, close - at - 1))) {
      return false;
    }
    at = close + 1;
    // After an index only a dot, another index or the end may follow: "a[0][1]" is a path, "a[0]b"
    // isn't.
    if (at < text.size() && text[at] != u'.' && text[at] != u'[') return false;
  }
  return true;
}

void Analyzer::AnalyzeField(const MarkupElement& element, const ElementInfo& info,
                            Analysis::Scope& scope) {
  (void)info;
  // Elements kept in option_fields_ get none of the checks below.
  if (option_fields_.count(&element)) return;
  if (const MarkupAttribute* fallback = element.GetAttribute(u"default");
      fallback && fallback->Value) {
    // A default is read in the scope kept for this element when there is one, else in the scope
    // passed in. Its type is checked in that same scope.
    auto found = default_scopes_.find(&element);
    Analysis::Scope& in = found == default_scopes_.end() ? scope : *found->second;
    ExpressionRegion* region = AnalyzeAttributeRegion(element, *fallback, in);
    const std::u16string_view* type = element.GetAttributeValue(u"type");
    if (region && type && !Trimming::Trim(*type).empty()) {
      CheckTypedValue(*region, Trimming::Trim(*type), in, element.Span.Start);
    }
  }
  for (const MarkupAttribute& attribute : element.Attributes) {
    // The default was analysed above and the value is analysed at the end in a scope of its own.
    // Going through them here as well would read them twice, and the value without the other
    // fields in sight.
    if (attribute.Name == u"value" || attribute.Name == u"default") continue;
    AnalyzeAttributeRegion(element, attribute, scope);
  }
  // A declaration fault inside a try is the script's to catch.
  const bool judged = !InsideTry(&element);
  const MarkupAttribute* name_attribute = element.GetAttribute(u"name");
  const std::u16string name = CleanFieldName(
      name_attribute && name_attribute->Value ? name_attribute->Value->Value() : std::u16string());
  if (judged && name_attribute && name_attribute->Value) {
    const std::u16string_view written = Trimming::Trim(name_attribute->Value->Value());
    if (!IsValidFieldName(name)) {
      Report(TrimmedSpan(*name_attribute->Value), DiagnosticSeverity::Error, u"WD3006",
             Wording::Format(u"'", written,
                             u"' can't be a field name: use letters, digits and _, starting "
                             u"with a letter. To read a key like '",
                             written, u"', use from=\"", written, u"\"."));
    } else if (const MarkupAttribute* type = element.GetAttribute(u"type");
               type && type->Value && !Trimming::Trim(type->Value->Value()).empty()) {
      CheckOptionalIsOnName(written, TrimmedSpan(*name_attribute->Value),
                            Trimming::Trim(type->Value->Value()), TrimmedSpan(*type->Value));
    }
  }
  const MarkupAttribute* from = element.GetAttribute(u"from");
  // An empty path is let through here, though IsFieldPath itself refuses one.
  if (judged && from && from->Value && !from->Value->Value().empty() &&
      !IsFieldPath(from->Value->Value())) {
    Report(TrimmedSpan(*from->Value), DiagnosticSeverity::Error, u"WD3006",
           Wording::Format(u"'", Trimming::Trim(from->Value->Value()),
                           u"' isn't a path. Write keys joined by dots, with [0] for a list "
                           u"item: owner.login, items[0].name."));
  }
  const MarkupAttribute* worked_out = element.GetAttribute(u"value");
  if (!worked_out || !worked_out->Value || !judged) return;
  // Reporting the clash doesn't stop the work: the value is still analysed below.
  if (from || element.GetAttribute(u"default")) {
    Report(worked_out->Span, DiagnosticSeverity::Error, u"WD1004",
           Wording::Prose(u"A field with a value is worked out from the others, so it can't also "
                          u"have from or default."));
  }
  // A child scope over this element alone, so the record's fields can be named in the value
  // without being visible outside it.
  auto* own = analysis_->New<Analysis::Scope>(&scope, element.Span.Start, element.Span.Length);
  const MarkupElement* owner = element.Parent ? element.Parent : &element;
  auto found = analysis_->DeclaredShapes.find(owner);
  TypeShape* type = found == analysis_->DeclaredShapes.end() ? nullptr : found->second;
  // Without a declared shape for the owner the scope stays empty, and the value is analysed
  // against the outer scope only.
  if (type) {
    for (const auto& entry : type->Fields) {
      const FieldInfo& field = entry.Value;
      auto* symbol = analysis_->New<Symbol>(field.Name, SymbolKind::Parameter);
      // The symbol takes the field's shape as it stands now. A field without one gets the unknown
      // shape, so the symbol's shape is never null.
      symbol->Shape = field.Shape ? field.Shape : TypeShape::Unknown();
      symbol->Edit().Description = field.Description.value_or(u"The " + field.Name + u" field.");
      if (field.Span) symbol->Span = *field.Span;
      symbol->Element = &element;
      analysis_->Symbols.push_back(symbol);
      own->Declare(symbol, element.Span.Start);
    }
  }
  ExpressionRegion* region = AnalyzeExpressionRegion(element, worked_out, *worked_out->Value,
                                                     RegionKind::Expression, *own);
  if (!type || !region) return;
  FieldInfo* field = type->Fields.Find(name);
  const std::optional<ExprPtr> root = region->FirstNode();
  // Only a vague shape gives way to the inferred one; a field whose type is already known keeps
  // it. With price a number, a total worked out as price * 2 and left untyped can become a number
  // too.
  if (!field || !field->Shape || !field->Shape->IsVague() || !root) return;
  // The shape goes back into the record, so a field analysed later sees the inferred kind, while
  // one analysed earlier was given the vague shape.
  FieldInfo replaced(field->Name, Infer(*root, *region));
  replaced.Span = field->Span;
  replaced.Description = field->Description;
  *field = std::move(replaced);
}

// Records a read or a write of the field. A field without a symbol has nothing to refer to, and an
// empty span nothing to mark.
void Analyzer::ReferenceField(const FieldInfo& field, TextSpan span, bool write) {
  if (!field.Symbol || span.Length == 0) return;
  analysis_->AddReference({field.Symbol, false, write, false, span, false});
}

// Only a named, closed map can be said to lack a field. An open or unnamed one is passed over,
// since its known fields needn't be all it holds.
void Analyzer::CheckRecordField(const TypeShape& record, std::u16string_view name, TextSpan span) {
  if (record.Type() != u"map" || !record.Name || !record.Closed || name.empty() ||
      record.Fields.Contains(name)) {
    return;
  }
  ReportNoField(record, name, span, DiagnosticSeverity::Error, u"WD5010");
}

// The caller picks the severity and the code. The message names the closest field when there is
// one, so "nmae" on a record with name asks about name; otherwise it lists the fields.
void Analyzer::ReportNoField(const TypeShape& record, std::u16string_view name, TextSpan span,
                             DiagnosticSeverity severity, std::u16string_view code) {
  std::vector<std::u16string> names;
  for (const auto& entry : record.Fields) names.push_back(entry.Name);
  std::u16string message =
      record.Name.value_or(u"") + u" has no field '" + std::u16string(name) + u"'.";
  if (std::optional<std::u16string> closest = Spelling::Closest(name, names)) {
    message += u" Did you mean " + *closest + u"?";
  } else {
    message += u" Its fields are: ";
    for (std::size_t i = 0; i < names.size(); ++i) message += (i ? u", " : u"") + names[i];
    message += u".";
  }
  std::vector<QuickFix> fixes;
  // The fix is sought apart from the wording, and without one the report goes out with an empty
  // list.
  if (std::optional<std::vector<QuickFix>> suggested = SuggestFix(span, name, names)) {
    fixes = std::move(*suggested);
  }
  Report(span, severity, code, Wording::Prose(message), std::move(fixes));
}

void Analyzer::CheckDeclaredField(const MemberNode& member, const ExpressionRegion& region,
                                  bool write) {
  if (member.Name.empty() || !member.Target) return;
  TypeShape* target = Infer(member.Target, region);
  // Only the records this document declares: other named shapes (errors,
  // events, imported records) may carry fields the checker doesn't see.
  if (!target || !declared_values_.count(target)) return;
  const TextSpan span = region.ToSource(member.NameSpan);
  // A known field is recorded before the tests below, so its reference is kept even where faults
  // are handled.
  if (const FieldInfo* field = target->Fields.Find(member.Name)) {
    ReferenceField(*field, span, write);
    return;
  }
  // A name that is a method or a scope of the shape, or a method of the script, isn't a missing
  // field. Where faults are handled, a missing one isn't reported either.
  if (FaultsHandled() || target->Methods.Contains(member.Name) ||
      target->Scopes.Contains(member.Name) || ScriptMethodNamed(member.Name)) {
    return;
  }
  CheckRecordField(*target, member.Name, span);
}

}  // namespace Wendril::Language
