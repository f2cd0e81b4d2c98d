// The recognisers of retired spellings: each reads a piece of a parsed script
// and yields what it finds, never changing the tree and never failing on
// what it does not recognise.
#include <algorithm>
#include <utility>

#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Expressions/Template.h"
#include "Wendril.Syntax/Grammar/Lexer.h"
#include "Wendril.Syntax/Markup/MarkupAttribute.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Metadata/AttributeInfo.h"
#include "Wendril.Syntax/Metadata/CodeArguments.h"
#include "Wendril.Syntax/Metadata/NameList.h"
#include "Wendril.Syntax/Metadata/OldSpellings.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/FlagText.h"
#include "Wendril.Syntax/Text/NumberText.h"
#include "Wendril.Syntax/Text/Quotes.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Syntax {

// Literals compared as views: their length is known without counting.
using namespace std::string_view_literals;

namespace {

// SymbolOf hands out views into these literals, which live as long as the program, so a symbol may
// be kept without copying it.
constexpr std::pair<std::u16string_view, std::u16string_view> kComparisonWords[] = {
    {u"lt", u"<"}, {u"le", u"<="}, {u"gt", u">"}, {u"ge", u">="}, {u"eq", u"=="}, {u"ne", u"!="},
};

// Matching is exact and case-sensitive: "lt" gives "<", while "LT" gives nothing and the operator
// is left alone.
std::optional<std::u16string_view> SymbolOf(std::u16string_view word) {
  for (const auto& [w, symbol] : kComparisonWords) {
    if (w == word) return symbol;
  }
  return std::nullopt;
}

OldSpelling Found(TextSpan span, std::u16string_view code, std::u16string message,
                  std::optional<QuickFix> fix) {
  return OldSpelling{span, std::u16string(code), std::move(message), std::move(fix)};
}

// Makes "Wendril.fn" and "fn" compare alike. The 8 is the length of "Wendril." and must change
// with it; the result is a view into the caller's name, not a copy.
std::u16string_view StripWendril(std::u16string_view name) {
  if (name.starts_with(u"Wendril."sv)) name.remove_prefix(8);
  return name;
}

std::u16string SingleQuoted(std::u16string_view text) { return u"'" + std::u16string(text) + u"'"; }

std::u16string Join(const std::vector<std::u16string>& parts, std::u16string_view glue) {
  std::u16string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += glue;
    out += parts[i];
  }
  return out;
}

// Decides how a name is rewritten inside an array: names of these kinds get quotes, while names of
// other kinds stay bare.
bool IsTextKind(AttributeKind kind) {
  return kind == AttributeKind::TemplateText || kind == AttributeKind::Path;
}

// What a walk reads the trees for and where it puts what it finds: one
// argument down the recursion instead of three.
struct WalkTarget {
  // Turns on the checks for comparison words and for bare references in strings. Lambda parameters
  // and assignments are checked whether it is set or not.
  bool CodeForm;
  // Refers to the vector InExpression returns, so a target must not outlive that call.
  std::vector<OldSpelling>& Found;
  // Null when the caller wants no list of literals.
  std::vector<const LiteralNode*>* Literals;
};

// The text a tree was parsed from; inside a string's filled-in expression
// (`Nested`), whose positions are not positions of that text, what is found
// is placed at the string (`Outer`). One reference down the recursion: most
// nodes only pass it on to their children.
struct WalkPlace {
  std::u16string_view Text;
  // Read through At when Nested is set; the outermost place leaves it empty.
  TextSpan Outer;
  bool Nested;
  const WalkTarget& Target;

  // Since WalkLiteral passes At(literal.Span) down as the next Outer, a string nested two levels
  // deep still resolves to the outermost string, the one whose span is a position in the text the
  // caller gave.
  TextSpan At(TextSpan span) const { return Nested ? Outer : span; }
};

// Declared ahead because WalkLiteral and Walk call each other.
void Walk(const ExprNode* node, const WalkPlace& place);

void WalkLiteral(const LiteralNode& literal, const WalkPlace& place) {
  const WalkTarget& target = place.Target;
  // Literals in filled-in expressions are left out because their spans count from the start of
  // another text and would mislead a caller holding the outer one.
  if (target.Literals && !place.Nested) target.Literals->push_back(&literal);
  if (!literal.Template) return;
  if (target.CodeForm && literal.Kind == LiteralKind::String) {
    // The template's spans are in the text the string was parsed from.
    for (OldSpelling found : OldSpellings::InQuotedTemplate(*literal.Template, place.Text)) {
      found.Span = place.At(found.Span);
      if (found.Fix) {
        for (TextChange& change : found.Fix->Changes) change.Span = place.At(change.Span);
      }
      target.Found.push_back(std::move(found));
    }
  }
  // Bare references are walked as well as braced ones, so a segment reported above still has its
  // expression searched.
  for (const TemplateSegment& segment : literal.Template->Segments) {
    if (segment.Kind == TemplateSegmentKind::Literal) continue;
    // A segment without text gets an empty view. SourceIs, StartsWithSigil and IsWrittenName then
    // answer false, so operators, parameters and assignments in it go unreported instead of being
    // checked against the wrong text.
    const WalkPlace inner{
        segment.Expression.Text ? std::u16string_view(*segment.Expression.Text) : u"",
        place.At(literal.Span), true, target};
    for (const ExprNode* root : segment.Expression.Nodes) Walk(root, inner);
  }
}

void WalkBinary(const BinaryNode& binary, const WalkPlace& place) {
  auto symbol = SymbolOf(binary.Written);
  // The node's own word is not enough: the source at the operator must read the same. For "$a lt
  // 3" the span holds "lt", and the finding suggests "<".
  if (!symbol || !OldSpellings::SourceIs(place.Text, binary.OperatorSpan, binary.Written)) return;
  const TextSpan at = place.At(binary.OperatorSpan);
  place.Target.Found.push_back(Found(
      at, u"WD6012",
      u"Write " + std::u16string(*symbol) + u": in a .wendril file comparisons are symbols ('" +
          std::u16string(binary.Written) + u"' is the XML spelling).",
      QuickFix::Replace(u"Change to " + std::u16string(*symbol), at, std::u16string(*symbol))));
}

void WalkLambda(const LambdaNode& lambda, const WalkPlace& place) {
  for (const ParameterNode* parameter : lambda.Parameters) {
    // A null parameter is passed over, and so is a lone "$", since StartsWithSigil wants a
    // character after it.
    if (!parameter || !OldSpellings::StartsWithSigil(place.Text, parameter->Span)) continue;
    // The sigil is cut here in case the node's name carries it, so that the message shows "x" and
    // "$x" and not "$$x".
    std::u16string_view name = parameter->Name;
    while (name.starts_with(u'$')) name.remove_prefix(1);
    const std::u16string bare(name);
    place.Target.Found.push_back(
        Found(place.At(parameter->Span), u"WD6010",
              u"Declare the parameter as " + bare +
                  u": a name is declared without $, and read with it (fn(" + bare + u") => $" +
                  bare + u").",
              QuickFix::Replace(u"Change to " + bare, place.At(TextSpan(parameter->Span.Start, 1)),
                                u"")));
  }
}

// What counts is the root of the target: in "total.sum = 1" the name lacking its sigil is "total",
// so that is where the finding goes.
void WalkAssignment(const AssignmentNode& assignment, const WalkPlace& place) {
  const ExprNode* root = OldSpellings::AssignmentRoot(assignment.Target);
  const auto* name = root ? root->As<IdentifierNode>() : nullptr;
  if (!name || !OldSpellings::IsWrittenName(place.Text, name)) return;
  // The change covers zero characters at the start of the name, which makes it an insertion:
  // "count = 1" becomes "$count = 1" and the rest of the line is untouched.
  place.Target.Found.push_back(Found(
      place.At(name->Span), u"WD6010", OldSpellings::AssignBare(name->Name, assignment.Operator),
      QuickFix::Replace(u"Change to $" + std::u16string(name->Name),
                        place.At(TextSpan(name->Span.Start, 0)), u"$")));
}

// Depth first, a node before its children; a string's filled-in expressions
// are its children, walked with their own text.
void Walk(const ExprNode* node, const WalkPlace& place) {
  if (!node) return;
  // Returns early because WalkLiteral visits the string's expressions itself, with the text they
  // belong to; going on to the generic child walk would use this place's text for them.
  if (const auto* literal = node->As<LiteralNode>()) return WalkLiteral(*literal, place);
  if (const auto* binary = node->As<BinaryNode>()) {
    if (place.Target.CodeForm) WalkBinary(*binary, place);
  } else if (const auto* lambda = node->As<LambdaNode>()) {
    WalkLambda(*lambda, place);
  } else if (const auto* assignment = node->As<AssignmentNode>()) {
    WalkAssignment(*assignment, place);
  }
  // Children are visited after the node's own check, so an outer finding comes before those inside
  // it.
  node->ForEachChild([&place](const ExprNode* child) { Walk(child, place); });
}

}  // namespace

// The roots must all come from the one text, since their spans are looked up in it. Findings keep
// the order of the walk, which matters to a caller that acts on the first.
std::vector<OldSpelling> OldSpellings::InExpression(const std::vector<const ExprNode*>& roots,
                                                    std::u16string_view text, bool code_form,
                                                    std::vector<const LiteralNode*>* literals) {
  std::vector<OldSpelling> out;
  const WalkTarget target{code_form, out, literals};
  const WalkPlace place{text, TextSpan{}, false, target};
  for (const ExprNode* root : roots) Walk(root, place);
  return out;
}

std::vector<OldSpelling> OldSpellings::InQuotedTemplate(const Template& quoted,
                                                        std::u16string_view text) {
  std::vector<OldSpelling> out;
  for (const TemplateSegment& segment : quoted.Segments) {
    // A reference whose expression did not parse is skipped, so a faulty one does not get a
    // spelling report too.
    if (segment.Kind != TemplateSegmentKind::BareReference || !segment.Expression.Errors.empty())
      continue;
    const TextSpan span = segment.Span;
    std::u16string written;
    if (span.Start >= 0 && static_cast<size_t>(span.Start + span.Length) <= text.size()) {
      written = text.substr(static_cast<size_t>(span.Start), static_cast<size_t>(span.Length));
    }
    // For "Hi $name" the segment covers "$name", and the replacement is "{ $name }".
    out.push_back(
        Found(span, u"WD6019", u"Wrap an interpolated value in { } inside a double-quoted string.",
              QuickFix::Replace(u"Wrap in interpolation braces", span, u"{ " + written + u" }")));
  }
  return out;
}

namespace {

// InParameters past its first test, out of line: it is asked of every element.
[[gnu::noinline]] void DollarParameters(const MarkupElement& element,
                                        std::vector<OldSpelling>& out) {
  const MarkupAttribute* params = element.GetAttribute(u"params");
  if (!params || !params->Value || params->Value->Value().empty()) return;
  const DecodedText& value = *params->Value;
  const std::u16string_view text = value.Value();
  // Only a name written with `$` is reported, and most lists hold none.
  if (text.find(u'$') == std::u16string_view::npos) return;
  // The scan keeps two facts: how many brackets are open, and whether the next visible character
  // would begin a parameter. For "$a, b = $a" it reports the first "$a" but not the second, which
  // is a default value and follows other characters of the same parameter.
  int depth = 0;
  bool at_start = true;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\'' || c == u'"') {
      // A quoted string is jumped over whole, so commas and sigils inside it count for nothing.
      // With no closing quote the rest cannot be told apart from string text, and the scan stops
      // with what it has.
      const size_t close = text.find(c, i + 1);
      if (close == std::u16string_view::npos) break;
      i = close;
      at_start = false;
      continue;
    }
    if (c == u'(' || c == u'[' || c == u'{') ++depth;
    if (c == u')' || c == u']' || c == u'}') --depth;
    // A comma inside brackets separates items of a value, not parameters: in "a = [1, $x], $b"
    // just the last comma starts a new one, so "$x" is not taken for a declaration.
    if (c == u',' && depth == 0) {
      at_start = true;
      continue;
    }
    // White space leaves at_start set, so the space after a comma does not hide the name behind
    // it.
    if (at_start && CharClass::IsWhiteSpace(c)) continue;
    if (at_start && c == u'$' && i + 1 < text.size() &&
        (CharClass::IsLetter(text[i + 1]) || text[i + 1] == u'_')) {
      size_t end = i + 1;
      while (end < text.size() && (CharClass::IsLetter(text[end]) ||
                                   CharClass::IsDigit(text[end]) || text[end] == u'_')) {
        ++end;
      }
      const std::u16string name(text.substr(i + 1, end - i - 1));
      // The scan counts in the decoded value, which may differ in length from what was written, so
      // the span is mapped back before it is reported.
      const TextSpan span =
          value.ToSource(TextSpan(static_cast<int32_t>(i), static_cast<int32_t>(end - i)));
      out.push_back(Found(span, u"WD6010",
                          u"Declare the parameter as " + name +
                              u": a name is declared without $, and read with it (fn double(" +
                              name + u") => $" + name + u" * 2).",
                          QuickFix::Replace(u"Change to " + name, TextSpan(span.Start, 1), u"")));
      // Stops on the name's last character, because the loop's own increment then moves to the one
      // after it.
      i = end - 1;
    }
    at_start = false;
  }
}

}  // namespace

std::vector<OldSpelling> OldSpellings::InParameters(const MarkupElement& element) {
  std::vector<OldSpelling> out;
  // Asked of every element: most are told apart by their length.
  if (StripWendril(element.Name) == u"fn"sv) DollarParameters(element, out);
  return out;
}

std::optional<OldSpelling> OldSpellings::NameListString(const MarkupElement* element,
                                                        const MarkupAttribute* argument,
                                                        const AttributeInfo* info,
                                                        std::optional<std::u16string_view> source) {
  // The source is tested for presence and not read here; positions come from the argument itself.
  if (!element || !argument || !info || !source || !argument->Value) return std::nullopt;
  if (!info->IsNameList() || StripWendril(element->Name) == u"import") return std::nullopt;
  std::u16string_view value = argument->Value->Value();
  const std::u16string_view trimmed = Trimming::Trim(value);
  const bool double_quoted = argument->Quote == u'"';
  const bool single_quoted =
      !double_quoted && trimmed.size() >= 2 && trimmed.front() == u'\'' && trimmed.back() == u'\'';
  // The value has to be written as one string: in double quotes, as a literal, or wholly inside
  // single quotes. Names written bare are left to InArgument.
  if (!double_quoted && !argument->IsLiteral && !single_quoted) return std::nullopt;
  std::u16string text(value);
  if (auto whole = Quotes::TryUnquoteWhole(value)) text = *whole;
  const std::vector<std::u16string> names = NameList::Names(text);
  // A single name is not a list, so it needs no array.
  if (names.size() < 2) return std::nullopt;
  // One name with a character outside this set gives up the whole report, since such text may be
  // more than a plain list and splitting it could change its meaning.
  for (const auto& name : names) {
    for (char16_t c : name) {
      if (!CharClass::IsLetter(c) && !CharClass::IsDigit(c) &&
          std::u16string_view(u"$-./:@_").find(c) == std::u16string_view::npos) {
        return std::nullopt;
      }
    }
  }
  std::vector<std::u16string> items;
  for (const auto& name : names) {
    // For a text kind the names a and $b become ['a', $b]: quoting $b would turn a variable into
    // text. For other kinds both stay bare.
    items.push_back(IsTextKind(info->Kind) && !name.starts_with(u'$') ? SingleQuoted(name) : name);
  }
  const std::u16string array = u"[" + Join(items, u", ") + u"]";
  TextSpan span = TrimmedSpan(*argument);
  if (span.Length == 0) span = TextSpan::FromBounds(span.Start - 1, argument->Span.End());
  std::optional<QuickFix> fix;
  if (double_quoted || argument->IsLiteral || single_quoted) {
    const TextSpan replaced =
        double_quoted
            ? TextSpan::FromBounds(span.Start - (span.Length ? 1 : 0), argument->Span.End())
            : TrimmedSpan(*argument);
    fix = QuickFix::Replace(u"Write " + array, replaced, array);
  }
  return Found(span, u"WD6006",
               u"Write the list as an array: " + argument->Name + u": " + array + u".",
               std::move(fix));
}

// The checks run from the most particular to the most general, and most return once they apply, so
// that one value is not reported under two codes. Moving a check means looking again at what the
// later ones assume has been ruled out.
std::vector<OldSpelling> OldSpellings::InArgument(const MarkupElement* element,
                                                  const MarkupAttribute* argument,
                                                  const AttributeInfo* info,
                                                  std::optional<std::u16string_view> source) {
  std::vector<OldSpelling> out;
  if (!element || !argument || !info || !source || !argument->IsArgument || !argument->Value ||
      argument->Problem) {
    return out;
  }
  // Tried first, so a list written as one string is reported as a list and its text is not
  // examined further.
  if (auto list = NameListString(element, argument, info, source)) {
    out.push_back(std::move(*list));
    return out;
  }
  std::u16string_view value = argument->Value->Value();
  const std::u16string_view trimmed = Trimming::Trim(value);
  if (trimmed.empty()) return out;
  const TextSpan value_span = ValueSpan(*argument, *source);
  const bool quoted = argument->Quote == u'"' || argument->IsLiteral;
  const std::u16string_view bare = StripWendril(element->Name);
  // An unquoted value that names functions is settled in this branch, with one finding for each
  // plain name in it. Without the return at its end, the same names could be reported again as
  // unquoted text.
  if (!quoted && CodeArguments::TakesFunctions(bare, info)) {
    for (const NameEntry& entry : NameList::Split(value)) {
      const std::u16string_view name = entry.Name;
      // An entry that opens with another character, such as "@save" or "$handler", is not a bare
      // name and is passed over.
      if (name.empty() || !(CharClass::IsLetter(name[0]) || name[0] == u'_')) continue;
      if (!std::all_of(name.begin(), name.end(), [](char16_t c) {
            return CharClass::IsLetter(c) || CharClass::IsDigit(c) || c == u'_' || c == u'.';
          })) {
        continue;
      }
      TextSpan span = argument->Value->ToSource(
          TextSpan(entry.Offset, static_cast<int32_t>(entry.Name.size())));
      // Keeps the reported span within the written value, whatever the mapping from decoded text
      // gives.
      span = TextSpan::FromBounds(std::max(span.Start, value_span.Start),
                                  std::min(span.End(), value_span.End()));
      out.push_back(Found(
          span, u"WD6012",
          u"Write @" + std::u16string(name) +
              u": a function is referred to as @name wherever one is named.",
          QuickFix::Replace(u"Write @" + std::u16string(name), TextSpan(span.Start, 0), u"@")));
    }
    return out;
  }
  if (!quoted && info->IsNameList()) {
    // Bare names are reported where the list holds text. A value that opens with "$" is read as a
    // variable and left as it is.
    if (IsTextKind(info->Kind) && !trimmed.starts_with(u'$')) {
      for (const NameEntry& entry : NameList::Split(value)) {
        const TextSpan span = argument->Value->ToSource(
            TextSpan(entry.Offset, static_cast<int32_t>(entry.Name.size())));
        // A quote just before the name in the source means this entry is already written as text.
        if (span.Start > 0 &&
            ((*source)[span.Start - 1] == u'\'' || (*source)[span.Start - 1] == u'"')) {
          continue;
        }
        const std::u16string written = SingleQuoted(entry.Name);
        out.push_back(Found(span, u"WD6009",
                            u"Write text in quotes: " + written +
                                u". A bare word names a variable, a function or a type.",
                            QuickFix::Replace(u"Write " + written, span, written)));
      }
    }
    return out;
  }
  // A path that opens with a slash may stand without quotes where the attribute's type allows it.
  if (!quoted && info->Type == u"slash_path" && trimmed.starts_with(u'/')) return out;
  if (!quoted && CodeArguments::IsText(info->Kind)) {
    const auto options = info->Options();
    // A word among the attribute's declared options is accepted bare, so it must leave before the
    // check for missing quotes.
    if (std::find(options.begin(), options.end(), trimmed) != options.end()) return out;
  }
  std::optional<std::u16string> replacement;
  std::u16string message;
  std::u16string_view code;
  // IsPlainValue keeps numbers, true, false, null and values that open like code out of this
  // branch; what remains is taken for a bare word or phrase.
  if (!quoted && CodeArguments::IsText(info->Kind) && !info->WrittenBare && !argument->IsCode &&
      !IsPlainValue(trimmed)) {
    // Single quotes are the first choice, and hello becomes 'hello'. An apostrophe, "$" or a brace
    // in the text calls for double quotes: it's becomes "it's".
    replacement = trimmed.find(u'\'') == std::u16string_view::npos &&
                          trimmed.find(u'$') == std::u16string_view::npos &&
                          trimmed.find(u'{') == std::u16string_view::npos &&
                          trimmed.find(u'}') == std::u16string_view::npos &&
                          !trimmed.ends_with(u'\\')
                      ? SingleQuoted(trimmed)
                      : u"\"" + std::u16string(trimmed) + u"\"";
    message = u"Write text in quotes: " + argument->Name + u": " + *replacement +
              u". A bare word names a variable, a function or a type.";
    code = u"WD6009";
  } else if (!quoted && info->Kind == AttributeKind::Bool && trimmed != u"true" &&
             trimmed != u"false" && CodeArguments::IsBoolWord(trimmed)) {
    // The word is read for its meaning, so one that FlagText reads as true is rewritten to true; a
    // word it gives no answer for counts as false.
    replacement = FlagText::Read(trimmed).value_or(false) ? u"true" : u"false";
    message = u"Write " + *replacement + u": booleans are true and false everywhere in .wendril.";
    code = u"WD6011";
  } else if (argument->Quote == u'"' && !info->IsNameList() &&
             CodeArguments::IsList(info->Kind, info) && bare != u"import") {
    // The items are kept as written and merely bracketed: "1, 2" in double quotes becomes [1, 2].
    replacement = u"[" + std::u16string(trimmed) + u"]";
    message = u"Write the list as an array: " + argument->Name + u": " + *replacement + u".";
    code = u"WD6006";
  }
  // At most one branch above has filled the replacement. It covers value_span, which starts right
  // after the separator and so takes in the old quotes along with the text.
  if (replacement) {
    out.push_back(Found(value_span, code, message,
                        QuickFix::Replace(u"Write " + *replacement, value_span, *replacement)));
  }
  return out;
}

OldSpellings::ModelOptions OldSpellings::ModelOptionLines(const MarkupElement& model,
                                                          std::u16string_view source,
                                                          OptionKindLookup options) {
  ModelOptions out;
  const TextSpan block = model.ContentSpan;
  if (block.Length <= 0) return out;
  std::vector<const MarkupAttribute*> found;
  for (const auto& attribute : model.Attributes) {
    // Without a lookup nothing qualifies. An attribute with no written name is skipped, as it has
    // no place in the source to sort by or to read a value from.
    if (!options || !options(attribute.Name) || attribute.NameSpan.Length == 0) continue;
    // Options already in the model's brackets lie outside the block and are not collected.
    if (attribute.Span.Start < block.Start || attribute.Span.End() > block.End()) continue;
    found.push_back(&attribute);
  }
  // Sorts by position in the source, so the lines come out in the order they were written,
  // whatever order the element stores its attributes in.
  std::sort(found.begin(), found.end(), [](const MarkupAttribute* a, const MarkupAttribute* b) {
    return a->NameSpan.Start < b->NameSpan.Start;
  });
  for (const MarkupAttribute* attribute : found) {
    const TextSpan span = ValueSpan(*attribute, source);
    std::u16string_view value;
    if (span.Start >= 0 && static_cast<size_t>(span.End()) <= source.size()) {
      value = Trimming::Trim(source.substr(span.Start, span.Length));
    }
    // Used without a null test because the filter above kept just the names this lookup knows; the
    // lookup has to give the same answer both times.
    const AttributeInfo* info = options(attribute->Name);
    std::u16string line;
    const auto flag = FlagText::Read(value);
    // A flag that reads as true needs no value in brackets, so its name alone stands for it. One
    // that reads as false is spelled out, and one that cannot be read keeps its text through the
    // last branch.
    if (info->Kind == AttributeKind::Bool && !value.empty() && flag == true) {
      line = attribute->Name;
    } else if (info->Kind == AttributeKind::Bool && !value.empty() && flag == false) {
      line = attribute->Name + u": false";
    } else {
      line = attribute->Name + u": " + std::u16string(value);
    }
    // The two lists run in step: the line at an index is the rewrite of the attribute at that
    // index.
    out.Attributes.push_back(attribute);
    out.Lines.push_back(std::move(line));
  }
  return out;
}

// For "a.b[0].c" the loop steps from c to the index, then to b and to a, and returns a. A null
// target, or a null part on the way, gives null.
const ExprNode* OldSpellings::AssignmentRoot(const ExprNode* target) {
  while (target) {
    if (const auto* member = target->As<MemberNode>()) {
      target = member->Target;
    } else if (const auto* index = target->As<IndexNode>()) {
      target = index->Target;
    } else {
      break;
    }
  }
  return target;
}

// Tells a name the script spells out from one that carries a sigil: for "$count" the first
// character is "$" and the answer is false. A negative start turns into a huge size_t and fails
// the bounds test.
bool OldSpellings::IsWrittenName(std::u16string_view text, const ExprNode* name) {
  const auto* identifier = name ? name->As<IdentifierNode>() : nullptr;
  if (!identifier || identifier->Span.Length <= 0 || identifier->Name == u"this") return false;
  const auto start = static_cast<size_t>(identifier->Span.Start);
  if (start >= text.size()) return false;
  if (!CharClass::IsLetter(text[start]) && text[start] != u'_') return false;
  return text.substr(start).starts_with(identifier->Name);
}

bool OldSpellings::StartsWithSigil(std::u16string_view text, TextSpan span) {
  return span.Length >= 2 && span.Start >= 0 && static_cast<size_t>(span.Start) < text.size() &&
         text[static_cast<size_t>(span.Start)] == u'$';
}

bool OldSpellings::SourceIs(std::u16string_view text, TextSpan span, std::u16string_view word) {
  // The bounds are tested first because substr throws when the start lies past the end of the
  // text.
  if (span.Start < 0 || span.Length < 0 || static_cast<size_t>(span.End()) > text.size())
    return false;
  return text.substr(static_cast<size_t>(span.Start), static_cast<size_t>(span.Length)) == word;
}

bool OldSpellings::IsPlainValue(std::u16string_view text) {
  if (text == u"true" || text == u"false" || text == u"null") return true;
  // These first characters open a variable, a string, a group, a reference, a list or other code,
  // so the value is not a bare word.
  if (!text.empty() && std::u16string_view(u"$'(@[`{").find(text[0]) != std::u16string_view::npos)
    return true;
  return NumberText::TryRead(text).has_value();
}

// Finds the value as written, quotes included, by stepping from the name's end over spaces, one
// separator and more spaces. For "size: 10" the name ends at 4, the colon moves it to 5, the space
// to 6, and the span is 6 to 8.
TextSpan OldSpellings::ValueSpan(const MarkupAttribute& argument, std::u16string_view source) {
  int32_t at = argument.NameSpan.End();
  const int32_t end = argument.Span.End();
  const auto in = [&](int32_t i) {
    return i >= 0 && static_cast<size_t>(i) < source.size() && i < end;
  };
  while (in(at) && CharClass::IsWhiteSpace(source[at])) ++at;
  if (in(at) && (source[at] == u':' || source[at] == u'=')) ++at;
  while (in(at) && CharClass::IsWhiteSpace(source[at])) ++at;
  // The min keeps the span from running backwards when the name ends beyond the argument; the
  // result is then empty.
  return TextSpan::FromBounds(std::min(at, end), end);
}

// Trims in the decoded value and maps the rest to the source: for "  ab " first is 2 and last is
// 4, a span of two characters. A value of nothing but white space gives an empty span.
TextSpan OldSpellings::TrimmedSpan(const MarkupAttribute& argument) {
  if (!argument.Value) return TextSpan(argument.Span.End(), 0);
  std::u16string_view value = argument.Value->Value();
  size_t first = 0;
  size_t last = value.size();
  while (first < last && CharClass::IsWhiteSpace(value[first])) ++first;
  while (last > first && CharClass::IsWhiteSpace(value[last - 1])) --last;
  return argument.Value->ToSource(
      TextSpan(static_cast<int32_t>(first), static_cast<int32_t>(last - first)));
}

}  // namespace Wendril::Syntax
