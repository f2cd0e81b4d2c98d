// Page tags' small languages: handler shorthands (toggle: $open, prevent) and the class, show,
// live-disable, focus, pending and drag directives. Their readers find what is written
// wrong; here every embedded expression is checked in the page's scope and each value is held
// to the kind its place needs.
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Analysis/ExpressionRegion.h"
#include "Wendril.Language/Analysis/Scope.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Markup/LiveAttributes.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Markup/TextBits.h"
#include "Wendril.Syntax/Metadata/ClassDirective.h"
#include "Wendril.Syntax/Metadata/DirectiveFlags.h"
#include "Wendril.Syntax/Metadata/DragDirective.h"
#include "Wendril.Syntax/Metadata/HandlerShorthands.h"
#include "Wendril.Syntax/Metadata/PendingDirective.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;
using TextBits::Trim;

namespace {

bool IsBlank(std::u16string_view text) { return Trim(text).empty(); }

// Cuts the span to the value and trims the result, for use in messages. In "a + b" the span (4,
// 10) gives "b", and a span that starts past the end gives an empty text.
std::u16string TextOf(const DecodedText& text, TextSpan span) {
  std::u16string_view value = text.Value();
  const auto start = static_cast<std::size_t>(std::max(0, span.Start));
  if (start >= value.size()) return {};
  return std::u16string(Trim(std::u16string_view(value).substr(
      start, std::min(value.size() - start, static_cast<std::size_t>(std::max(0, span.Length))))));
}

// A value of this kind may stand where a shorthand's field type is asked for.
bool FitsShorthand(std::u16string_view wanted, std::u16string_view type) {
  // "any" passes because nothing certain is known of the value. Otherwise "number" also takes int
  // and float, and "list" takes whatever ends in [], such as string[].
  if (type == u"any" || type == wanted) return true;
  if (wanted == u"number" && (type == u"int" || type == u"float")) return true;
  return wanted == u"list" && type.ends_with(u"[]");
}

}  // namespace

// The span counts from the start of the decoded value, not of the source. For " {$open} " it is
// (2, 5), which covers "$open". A value without single braces around it comes back whole, outer
// blanks included.
TextSpan Analyzer::Unbraced(const DecodedText& text) {
  std::u16string_view value = text.Value();
  std::size_t start = 0;
  std::size_t end = value.size();
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  while (start < end && blank(value[start])) ++start;
  while (end > start && blank(value[end - 1])) --end;
  // Three characters are the least that leave something between the braces, so "{}" stays as it
  // is, and so does a value that opens with "{{".
  if (end - start >= 3 && value[start] == u'{' && value[end - 1] == u'}' &&
      value[start + 1] != u'{') {
    return TextSpan(static_cast<int32_t>(start + 1), static_cast<int32_t>(end - start - 2));
  }
  return TextSpan(0, static_cast<int32_t>(value.size()));
}

namespace {

// One embedded expression: its region, checked, and its kind ("any" when it didn't parse).
struct Embedded {
  // Null when the stretch was blank, so it may be read only after Parsed is found true.
  ExpressionRegion* Region = nullptr;
  std::u16string Type = u"any";
  bool Parsed = false;
};

}  // namespace

// Shared by the directive checks: an expression written at a stretch of an attribute's value.
static Embedded AnalyzeEmbedded(Analyzer& analyzer, const MarkupAttribute& attribute,
                                const MarkupElement& element, const DecodedText& text,
                                TextSpan span, Analysis::Scope& scope) {
  Embedded out;
  const DecodedText& slice = analyzer.Slice(text, span);
  // A blank stretch gets no region and no report; the caller sees kind "any" and Parsed false.
  if (IsBlank(slice.Value())) return out;
  out.Region = analyzer.NewRegion(element, &attribute, slice, RegionKind::Expression, scope);
  analyzer.AnalyzeRegion(*out.Region);
  const ExprPtr root = out.Region->Parse->Root();
  // The region has been analyzed by now, so its own errors are dealt with there. Leaving the kind
  // at "any" keeps the callers from adding a complaint about the kind of something that didn't
  // parse.
  if (!root || !out.Region->Parse->Errors.empty()) return out;
  out.Parsed = true;
  out.Type = analyzer.Infer(root, *out.Region)->Type();
  return out;
}

// Does nothing for an option that has no other spelling to offer. The warning and its fix share
// one source span, so the fix replaces just what is marked.
void Analyzer::ReportDirectiveFlag(const ArgumentNode& option, const DecodedText& text) {
  const std::optional<std::u16string> spelling = DirectiveFlags::Spelling(&option);
  if (!spelling) return;
  const TextSpan span = text.ToSource(DirectiveFlags::Span(option));
  Report(span, DiagnosticSeverity::Warning, u"WD6024", Wording(DirectiveFlags::Message(option)),
         {QuickFix::Replace(u"Write " + *spelling, span, *spelling)});
}

// Reports what the reader found, then checks the modifiers, then the steps in order. A step is
// handled in one of three ways: reset and cycle take expressions, call takes statements, and the
// other actions are turned into a statement text that is analyzed like written code.
void Analyzer::AnalyzeShorthands(const MarkupAttribute& attribute, const MarkupElement& element,
                                 Analysis::Scope& scope) {
  const DecodedText& text = *attribute.Value;
  const HandlerShorthands::Reading reading = HandlerShorthands::Read(text.Value());
  for (const SyntaxError& error : reading.ParsedArguments.Errors) {
    Report(text.ToSource(error.Span), DiagnosticSeverity::Error, error.Code, error.Wording);
  }
  for (const HandlerShorthands::Problem& problem : reading.Problems) {
    const TextSpan span = text.ToSource(problem.Span);
    std::vector<QuickFix> fixes;
    if (problem.Suggestion) {
      fixes.push_back(
          QuickFix::Replace(u"Change to " + *problem.Suggestion, span, *problem.Suggestion));
    }
    Report(span, DiagnosticSeverity::Error, u"WD2003", Wording(problem.Message), std::move(fixes));
  }
  // The rest relies on a clean reading, so one problem or syntax error ends the check before an
  // expression is analyzed.
  if (!reading.Problems.empty() || !reading.ParsedArguments.Errors.empty()) return;
  using Value = HandlerShorthands::ModifierValue;
  for (const auto& [modifier, argument] : reading.Modifiers) {
    // A flag modifier is checked only for its spelling and a key modifier not at all; the values
    // of the others are expressions.
    if (modifier->Value == Value::Flag) {
      ReportDirectiveFlag(*argument, text);
    } else if (modifier->Value != Value::Keys && argument->Value) {
      AnalyzeEmbedded(*this, attribute, element, text, argument->Value->Span, scope);
    }
  }
  for (const HandlerShorthands::Step& step : reading.Steps) {
    const std::u16string& action = step.Action->Name;
    if (!step.Value || !step.Value->Value) continue;
    if (action == u"reset" || action == u"cycle") {
      AnalyzeEmbedded(*this, attribute, element, text, step.Value->Value->Span, scope);
      if (!step.Companion || !step.Companion->Value) continue;
      const TextSpan at = step.Companion->Value->Span;
      const Embedded companion = AnalyzeEmbedded(*this, attribute, element, text, at, scope);
      const std::u16string& type = companion.Type;
      // A companion that didn't parse has kind "any" and passes. string[] passes as well, while
      // string is reported.
      if (type != u"any" && type != u"list" && !type.ends_with(u"[]")) {
        Report(text.ToSource(at), DiagnosticSeverity::Error, u"WD5005",
               Wording::Format(u"through: takes a list of the values to go through, such as "
                               u"['list', 'grid'], and this is ",
                               type, u"."));
      }
      continue;
    }
    if (action == u"call") {
      // A member set only while the statements of this call are analyzed. It must be reset
      // straight after, or it would still be set for the next step.
      shorthand_ = u"call";
      AnalyzeStatements(Slice(text, step.Value->Value->Span), element, &attribute, scope, false,
                        true);
      shorthand_.reset();
      if (step.Companion && step.Companion->Value) {
        AnalyzeEmbedded(*this, attribute, element, text, step.Companion->Value->Span, scope);
      }
      continue;
    }
    // The other actions have no code of their own, so the reader builds the statement they stand
    // for, with an offset into the attribute's value for its characters.
    const HandlerShorthands::StatementText statement =
        HandlerShorthands::Statement(step, text.Value());
    if (!statement.Found) continue;
    if (step.Action->FieldType) {
      if (const ExprNode* field = step.Field()) {
        // The field alone, read for its kind; the statement below records the region.
        ExpressionRegion alone;
        // A local region, not one from NewRegion, so the field isn't recorded twice. It needs the
        // element, attribute and scope as well as the parse, since Infer gets its surroundings
        // from the region alone.
        alone.Source = Slice(text, field->Span);
        const Syntax::ParseResult parsed = ExpressionParser::ParseExpression(alone.Source.Value());
        alone.Parse = parsed;
        alone.Element = &element;
        alone.Attribute = &attribute;
        alone.Scope = &scope;
        // Stays "any" when the field doesn't parse, and FitsShorthand lets that through, so no
        // kind is reported for it.
        std::u16string type = u"any";
        if (ExprPtr root = alone.Parse->Root(); root && alone.Parse->Errors.empty()) {
          type = Infer(root, alone)->Type();
        }
        if (!FitsShorthand(*step.Action->FieldType, type)) {
          Report(text.ToSource(field->Span), DiagnosticSeverity::Error, u"WD5005",
                 Wording(HandlerShorthands::FieldTypeMessage(*step.Action,
                                                             TextOf(text, field->Span), type)));
          // The statement is skipped once the field has the wrong kind, so the same mistake isn't
          // reported a second time from there.
          continue;
        }
      }
    }
    // A field written as a bare name stands for the state of that name, which the step's
    // statement reads as written; its spelling is not the statement's to judge.
    if (const ExprNode* field = step.Field(); field && field->Is<IdentifierNode>()) continue;
    // The key is the value's text, the step's start and length, and 1, so analyzing the same step
    // again reuses the text. `made` refers to the map's own entry: filling it below stores the
    // text in parses_, which keeps it after this loop ends.
    std::unique_ptr<DecodedText>& made =
        parses_->Made[{&text, step.Value->Span.Start, step.Value->Span.Length, 1}];
    if (!made) {
      std::vector<int32_t> offsets;
      offsets.reserve(statement.Offsets.size());
      // Maps from the statement to the attribute's value to the source, in two hops, so that a
      // report on the built statement lands on what the page's writer typed.
      for (const int32_t at : statement.Offsets) offsets.push_back(text.ToSource(at));
      made = std::make_unique<DecodedText>(statement.Text, std::move(offsets));
    }
    AnalyzeStatements(*made, element, &attribute, scope, false, true);
  }
}

// An entry pairs a condition with classes. The condition must be true or false, or a list of such
// values, and the classes are judged only where they are plain text.
void Analyzer::AnalyzeClassDirective(const MarkupAttribute& attribute, const MarkupElement& element,
                                     Analysis::Scope& scope) {
  const DecodedText& text = *attribute.Value;
  const ClassDirective::Reading reading = ClassDirective::Read(text.Value());
  for (const DirectiveProblem& problem : reading.Problems) {
    Report(text.ToSource(problem.Span), DiagnosticSeverity::Error, u"WD3006",
           Wording(u"@class: " + problem.Message));
  }
  for (const ClassDirective::Entry& entry : reading.Entries) {
    const Embedded condition =
        AnalyzeEmbedded(*this, attribute, element, text, entry.Condition, scope);
    if (condition.Parsed) {
      std::u16string type = condition.Type;
      const ExprPtr root = condition.Region->Parse->Root();
      if (const auto* list = root->As<ListNode>()) {
        // A list is judged by its items: it counts as bool until an item is neither bool nor
        // "any", and the first such kind is the one reported. Items of kinds bool, any and int
        // give int; an empty list stays bool.
        type = u"bool";
        for (ExprPtr item : list->Items) {
          const std::u16string item_type(Infer(item, *condition.Region)->Type());
          if (item_type != u"bool" && item_type != u"any") {
            type = item_type;
            break;
          }
        }
      }
      if (type != u"bool" && type != u"any") {
        Report(
            text.ToSource(entry.Condition), DiagnosticSeverity::Error, u"WD5005",
            Wording::Format(u"@class: ", TextOf(text, entry.Condition),
                            u" must be true or false (or a list of them), and it is ", type, u"."));
      }
    }
    // An entry whose class name the reader already has needs no expression analyzed for it.
    if (entry.ClassName) continue;
    const Embedded classes = AnalyzeEmbedded(*this, attribute, element, text, entry.Classes, scope);
    if (!classes.Parsed) continue;
    // Only a plain text literal can be held to the spelling of a class name. Classes worked out by
    // an expression are analyzed but not judged.
    const LiteralNode* literal = PlainTextLiteral(classes.Region->Parse->Root());
    if (literal && !ClassDirective::IsClassName(literal->Text)) {
      Report(text.ToSource(entry.Classes), DiagnosticSeverity::Error, u"WD3006",
             Wording::Format(u"@class: '", std::u16string(literal->Text),
                             u"' isn't a class name. A class has letters, digits, - and _."));
    }
  }
}

// Serves two directives: `show` takes its whole unbraced value as the condition, while
// live-disable has a reader that picks the condition out of the value.
void Analyzer::AnalyzeConditionDirective(const MarkupAttribute& attribute,
                                         const MarkupElement& element, Analysis::Scope& scope) {
  const DecodedText& text = *attribute.Value;
  const bool show = attribute.Name == u"show";
  // A condition written in braces is read without them, as the page reads it.
  TextSpan condition = Unbraced(text);
  if (!show) {
    const LiveAttributes::DisableReading reading = LiveAttributes::DisableCondition(text.Value());
    // A message from the reader doesn't end the check: if it also found a condition, that is still
    // analyzed.
    if (reading.Message) {
      Report(TrimmedSpan(text), DiagnosticSeverity::Error, u"WD3006", Wording(*reading.Message));
    }
    if (!reading.Condition || reading.Condition->Length == 0) return;
    condition = *reading.Condition;
  }
  const Embedded checked = AnalyzeEmbedded(*this, attribute, element, text, condition, scope);
  if (checked.Parsed && checked.Type != u"bool" && checked.Type != u"any") {
    // The slice narrows the mark to the condition, so other parts of a live-disable value aren't
    // underlined.
    Report(TrimmedSpan(Slice(text, condition)), DiagnosticSeverity::Error, u"WD5005",
           Wording::Format(u"@", show ? u"show" : u"live-disable",
                           u" needs a condition that is true or false, and ",
                           TextOf(text, condition), u" is ", checked.Type, u"."));
  }
}

void Analyzer::AnalyzeFocusDirective(const MarkupAttribute& attribute, const MarkupElement& element,
                                     Analysis::Scope& scope) {
  const DecodedText& text = *attribute.Value;
  // The value is one condition, with or without braces. Blank or unparsed values have Parsed false
  // and get no report on their kind.
  const TextSpan value = Unbraced(text);
  const Embedded checked = AnalyzeEmbedded(*this, attribute, element, text, value, scope);
  if (checked.Parsed && checked.Type != u"bool" && checked.Type != u"any") {
    Report(TrimmedSpan(Slice(text, value)), DiagnosticSeverity::Error, u"WD5005",
           Wording::Format(u"@focus: ", TextOf(text, value), u" must be true or false, and it is ",
                           checked.Type, u"."));
  }
}

void Analyzer::AnalyzePendingDirective(const MarkupAttribute& attribute,
                                       const MarkupElement& element, Analysis::Scope& scope) {
  // Everything below reads this slice, so the reader's spans count from inside the braces. They
  // must go through this `text`, not the attribute's value, to reach the right place in the
  // source.
  const DecodedText& text = Slice(*attribute.Value, Unbraced(*attribute.Value));
  const PendingDirective::Reading reading = PendingDirective::Read(text.Value());
  for (const DirectiveProblem& problem : reading.Problems) {
    Report(text.ToSource(problem.Span), DiagnosticSeverity::Error, u"WD3006",
           Wording(u"@pending: " + problem.Message));
  }
  if (reading.Classes) {
    const Embedded classes =
        AnalyzeEmbedded(*this, attribute, element, text, *reading.Classes, scope);
    // Parsed has to be tested first, because Region is null for a blank stretch.
    const LiteralNode* literal =
        classes.Parsed ? PlainTextLiteral(classes.Region->Parse->Root()) : nullptr;
    if (literal && !ClassDirective::IsClassName(literal->Text)) {
      Report(text.ToSource(*reading.Classes), DiagnosticSeverity::Error, u"WD3006",
             Wording::Format(u"@pending: '", std::u16string(literal->Text),
                             u"' isn't a class name. A class has letters, digits, - and _."));
    }
  }
  if (reading.For) {
    const Embedded method = AnalyzeEmbedded(*this, attribute, element, text, *reading.For, scope);
    // A variable where the quoted method name belongs is reported with the name rewritten: for
    // `$save` the dollar sign is dropped and the message shows for: 'save'.
    if (method.Parsed && method.Region->Parse->Root()->Is<VariableNode>()) {
      std::u16string written = TextOf(text, *reading.For);
      while (!written.empty() && written.front() == u'$') written.erase(0, 1);
      Report(text.ToSource(*reading.For), DiagnosticSeverity::Error, u"WD3006",
             Wording::Format(u"@pending: for: takes the method's name in quotes, for: '", written,
                             u"'."));
    }
  }
}

void Analyzer::AnalyzeDragDirective(const MarkupAttribute& attribute, const MarkupElement& element,
                                    Analysis::Scope& scope) {
  // As with @pending, the spans of the reading count from inside the braces and are mapped back
  // through this slice.
  const DecodedText& text = Slice(*attribute.Value, Unbraced(*attribute.Value));
  const DragDirective::Reading reading = DragDirective::Read(text.Value());
  for (const DirectiveProblem& problem : reading.Problems) {
    Report(text.ToSource(problem.Span), DiagnosticSeverity::Error, u"WD3006",
           Wording(u"@drag: " + problem.Message));
  }
  for (const auto& [option, argument] : reading.Options) {
    if (!argument) continue;
    if (option->Type == u"bool") ReportDirectiveFlag(*argument, text);
    // Flags and bare names are not expressions to check in the page's scope, so they stop here. A
    // bool option has had its spelling looked at just above.
    if (argument->IsFlag || !argument->Value || argument->Value->Is<IdentifierNode>()) continue;
    const TextSpan at = argument->Value->Span;
    const Embedded value = AnalyzeEmbedded(*this, attribute, element, text, at, scope);
    // An option of type "any" has its expression analyzed for errors but accepts whatever kind
    // comes out.
    if (option->Type == u"any" || !value.Parsed) continue;
    const std::u16string& type = value.Type;
    // An int or float fits an option that takes a number; apart from that the kind must match
    // exactly or be "any".
    const bool fits = type == u"any" || type == option->Type ||
                      (option->Type == u"number" && (type == u"int" || type == u"float"));
    if (!fits) {
      Report(text.ToSource(at), DiagnosticSeverity::Error, u"WD5005",
             Wording::Format(u"@drag: ", option->Name, u": takes a ", option->Type, u", and ",
                             TextOf(text, at), u" is ", type, u"."));
    }
  }
}

}  // namespace Wendril::Language
