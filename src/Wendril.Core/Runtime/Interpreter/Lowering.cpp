/*
 * Turns the source text of expressions, templates and parameter lists into the plans the
 * interpreter runs. An entry method parses its text and hands the parse to the module before
 * lowering, because plans keep pointers to its nodes and views of its text; then Lower walks the
 * tree recursively, with LowerTemplate, LowerArguments and LambdaShape for the parts that need
 * more. A parent lowers its children first and then reads their finished plans to set the flags
 * that describe it, such as NumberNodes, PlainArguments or AssignsBack. Broken syntax throws here
 * with its place in the source, while a literal that its type refuses becomes a plan that fails
 * when it is reached.
 */
#include "Wendril.Core/Runtime/Interpreter/Lowering.h"

#include <algorithm>
#include <charconv>
#include <unordered_set>

#include "Wendril.Core/Runtime/Interpreter/ArgumentBinder.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/SpineSum.h"
#include "Wendril.Core/Runtime/Types/TypeRef.h"
#include "Wendril.Core/Runtime/Values/NameTable.h"
#include "Wendril.Core/Runtime/Values/NativeHooks.h"
#include "Wendril.Core/Runtime/Values/RegexValue.h"
#include "Wendril.Core/Runtime/Values/SemanticTypes.h"
#include "Wendril.Core/Runtime/Values/WholeNumbers.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Expressions/ParameterList.h"
#include "Wendril.Syntax/Expressions/Template.h"
#include "Wendril.Syntax/Expressions/TemplateParser.h"
#include "Wendril.Syntax/Markup/MarkupAttribute.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Metadata/EnumValues.h"
#include "Wendril.Syntax/Metadata/NativeTypes.h"
#include "Wendril.Syntax/Metadata/OldSpellings.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/Trimming.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using namespace Wendril::Syntax;

}  // namespace

// Gives one Value for each distinct key text of the module, under the module's lock. The Map case
// of Lower depends on this: it compares the objects behind the key texts instead of the
// characters, so two equal texts must come back as the same object.
Value Lowering::KeyText(std::u16string_view text) {
  std::lock_guard<std::mutex> hold(module_.NameTextsLock);
  // try_emplace puts in an empty value first and tells whether it was new, so the process-wide
  // table is asked only the first time a module meets a text.
  auto [at, added] = module_.NameTexts.try_emplace(std::u16string(text));
  if (added) at->second = NameTable::Process().Get(text);
  return at->second;
}

namespace {

// The tree holds its children through owning or plain pointers; a plan only
// reads them.
template <class T>
const T* Raw(const std::shared_ptr<T>& p) {
  return p.get();
}
template <class T>
const T* Raw(const T* p) {
  return p;
}

BinOp OperatorOf(std::u16string_view op) {
  static const std::pair<std::u16string_view, BinOp> kTable[] = {
      {u"+", BinOp::Add},          {u"-", BinOp::Subtract},   {u"*", BinOp::Multiply},
      {u"/", BinOp::Divide},       {u"%", BinOp::Modulo},     {u"%%", BinOp::FloorModulo},
      {u"~/", BinOp::FloorDivide}, {u"**", BinOp::Power},     {u"<", BinOp::Less},
      {u">", BinOp::Greater},      {u"<=", BinOp::LessEqual}, {u">=", BinOp::GreaterEqual},
      {u"==", BinOp::Equal},       {u"!=", BinOp::NotEqual},  {u"===", BinOp::Same},
      {u"!==", BinOp::NotSame},    {u"in", BinOp::In},
  };
  for (const auto& [text, value] : kTable) {
    if (text == op) return value;
  }
  return BinOp::Unknown;
}

// A number that the big whole number parser accepts is returned as that value. The rest is read as
// a double after dropping underscores and spaces: 1_000.5 becomes 1000.5.
Value NumberOf(std::u16string_view text) {
  Value big;
  if (WholeNumbers::TryParseBig(text, big)) return big;
  std::string ascii;
  for (char16_t c : text) {
    if (c != u'_' && c != u' ') ascii += static_cast<char>(c);
  }
  double number = 0;
  const char* begin = ascii.data();
  // from_chars reads a minus sign but refuses a plus, so a leading + is stepped over; otherwise
  // the number would stay 0.
  if (!ascii.empty() && ascii[0] == '+') ++begin;
  std::from_chars(begin, ascii.data() + ascii.size(), number);
  return Value::Number(number);
}

// Three capitals then digits (GBP950): the shape of an amount name. Whether
// the capitals are a currency the money type itself decides.
bool HasAmountShape(std::u16string_view name) {
  // Four characters is the least that holds three letters and one digit. The loop then wants A to
  // Z at places 0 to 2 and digits from place 3 on, so GBP950 passes while GB950 and GBP9x don't.
  if (name.size() < 4) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    if (i < 3 ? (c < u'A' || c > u'Z') : (c < u'0' || c > u'9')) return false;
  }
  return true;
}

// The money value of a literal text, or false with the type's problem.
bool ReadMoney(std::u16string_view text, Value& value, std::u16string& problem) {
  // When no money type is installed this returns false and leaves the problem untouched, so an
  // empty problem doesn't mean that the text was accepted. Callers go by the result.
  const NativeHooks& hooks = NativeHooks::Get();
  const INativeType* money = hooks.FindType ? hooks.FindType(u"money") : nullptr;
  if (!money) return false;
  std::optional<std::u16string> why;
  if (money->Parse(text, value, why)) return true;
  problem = why.value_or(u"");
  return false;
}

// A name that reads as an amount of a known currency (GBP950, not ZZZ950).
bool IsAmountName(std::u16string_view name) {
  Value value;
  std::u16string problem;
  // The cheap shape test comes first, so the money type is asked only about names that could be
  // amounts.
  return HasAmountShape(name) && ReadMoney(name, value, problem);
}

// The nodes of a number tree an operand is: a variable, a number constant, a member of a
// variable's map or record by a plain name (its node and the variable's), an item of a
// variable's list by a variable or a number constant, or a tree of number operators whose result
// is a number; 0 for anything else.
std::uint32_t NumberOperand(const ExprPlan& operand) {
  switch (operand.Op) {
    case ExprOp::Variable:
      return 1;
    case ExprOp::Member:
      // A null-safe read is left out, and so is a member whose target is more than a variable:
      // $m.x counts 2, $m.x.y counts 0.
      return operand.A && operand.A->Op == ExprOp::Variable && !operand.NullSafe &&
                     operand.NameText.IsText()
                 ? 2
                 : 0;
    case ExprOp::Index: {
      // Its node, the index's and the variable's, or those of the item it reads from.
      if (!operand.A || !operand.B || operand.NullSafe ||
          !(operand.B->Op == ExprOp::Variable ||
            (operand.B->Op == ExprOp::Constant && operand.B->Constant.IsNumber()))) {
        return 0;
      }
      if (operand.A->Op == ExprOp::Variable) return 3;
      // Nested items add two nodes a level, the index and the read itself. $a[$i] is 3, so
      // $a[$i][2] is 3 + 2 = 5. A 0 from the inner read has to stay 0, or an unsuitable target
      // would look like a tree of two nodes.
      const std::uint32_t target = operand.A->Op == ExprOp::Index ? NumberOperand(*operand.A) : 0;
      return target == 0 ? 0 : target + 2;
    }
    case ExprOp::Constant:
      return operand.Constant.IsNumber() ? 1 : 0;
    case ExprOp::Negate:
      // Operands are lowered before the operator that holds them, so the count stored on them is
      // final here. A stored 0 makes the whole tree above it 0 as well.
      return operand.NumberNodes;
    case ExprOp::Binary:
      // A comparison has a count of its own but gives no number, so it can stand at the top of a
      // number tree and not inside one.
      return IsArithmetic(operand.Binary) ? operand.NumberNodes : 0;
    default:
      return 0;
  }
}

// The `NumberNodes` of a `-` or a binary operator whose operands are lowered.
std::uint8_t NumberNodesOf(const ExprPlan& plan) {
  // Adds the operands' counts and one for the operator itself. For $a + $m.x * 2 the product is 2
  // + 1 + 1 = 4 and the sum 1 + 4 + 1 = 6. The plan's A, and B for a binary operator, must be set
  // before the call.
  std::uint32_t nodes = 0;
  if (plan.Op == ExprOp::Negate) {
    nodes = NumberOperand(*plan.A);
    if (nodes == 0) return 0;
  } else if (IsArithmetic(plan.Binary) || IsComparison(plan.Binary)) {
    const std::uint32_t a = NumberOperand(*plan.A), b = NumberOperand(*plan.B);
    if (a == 0 || b == 0) return 0;
    nodes = a + b;
  } else {
    return 0;
  }
  // The count lives in one byte. Operands of 254 nodes give 255, the largest that fits; anything
  // above gives 0, which marks the tree as unsuitable instead of wrapping round to a small wrong
  // count.
  return nodes < 255 ? static_cast<std::uint8_t>(nodes + 1) : 0;
}

// A key read the same way twice: one name, or one text or number constant.
bool SameKey(const ExprPlan& a, const ExprPlan& b) {
  // Two variables match by name. A text and a number never match, so [1] and ['1'] count as
  // different keys. Anything computed, such as [$i + 1], gives false even when both sides are
  // written alike.
  if (a.Op == ExprOp::Variable && b.Op == ExprOp::Variable) return a.Name == b.Name;
  if (a.Op != ExprOp::Constant || b.Op != ExprOp::Constant) return false;
  if (a.Constant.IsText() && b.Constant.IsText()) {
    return a.Constant.TextView() == b.Constant.TextView();
  }
  return a.Constant.IsNumber() && b.Constant.IsNumber() &&
         a.Constant.AsNumber() == b.Constant.AsNumber();
}

// Whether a store's target and a receiver are one entry of one variable's map or list:
// $m.xs and $m.xs, or $m[$k] and $m[$k].
bool SameEntry(const ExprPlan& target, const ExprPlan& receiver) {
  // Both sides must read directly from a variable of the same name, so $m.a.b doesn't match itself
  // here. The two must also be of one form: $m.x and $m['x'] differ in Op and are treated as
  // different entries. A false answer only means that the assignment isn't marked.
  if (target.Op != receiver.Op || target.NullSafe || receiver.NullSafe || !target.A ||
      !receiver.A || target.A->Op != ExprOp::Variable || receiver.A->Op != ExprOp::Variable ||
      target.A->Name != receiver.A->Name) {
    return false;
  }
  if (target.Op == ExprOp::Member) {
    return !target.DotMember && !receiver.DotMember && target.Text == receiver.Text;
  }
  return target.Op == ExprOp::Index && target.B && receiver.B && SameKey(*target.B, *receiver.B);
}

}  // namespace

bool Lowering::ReadTypedLiteral(LiteralKind kind, std::u16string_view text, Value& value,
                                std::u16string& problem) {
  // There are three outcomes: the type converts the text; the type isn't installed, and a regex or
  // the plain text stands in for it; or an installed type refuses, which fills the problem and
  // returns false. Only the last is a failure for the caller.
  const std::u16string_view type = LiteralKinds::TypeName(kind);
  std::optional<std::u16string> why;
  if (SemanticTypes::TryConvert(type, Value::Text(text), value, why)) return true;
  // Reached only after the conversion failed, so this tells a type that isn't there from one that
  // turned the text down.
  if (!NativeHooks::Get().FindType || !NativeHooks::Get().FindType(type)) {
    // Without the native types a regex is still a regex, and the rest stay text.
    Ref<RegexValue> regex;
    std::u16string refused;
    if (kind == LiteralKind::Regex && RegexValue::TryParse(text, regex, refused)) {
      value = Value::Object(regex);
    } else {
      value = Value::Text(text);
    }
    return true;
  }
  problem = std::u16string(text) + u" isn't " + SemanticTypes::Article(type) + u" " +
            std::u16string(type) + u": " + why.value_or(u"") + u".";
  return false;
}

namespace {

// An empty text counts as blank, so empty literal pieces around a template's one part don't turn
// it into text.
bool IsBlank(std::u16string_view text) {
  for (char16_t c : text) {
    if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') return false;
  }
  return true;
}

}  // namespace

// Makes each plan of this class and ties it to its place in the source. Callers hold the returned
// reference while they lower children, which makes more plans, so NewExpr must hand out plans that
// stay where they are. The point is counted in the parsed text and mapped to the source through
// the origin; without an origin text it is used unchanged.
ExprPlan& Lowering::Begin(ExprOp op, const ExprNode* node, const Origin& origin,
                          std::int32_t point) {
  ExprPlan& plan = module_.NewExpr();
  plan.Op = op;
  plan.Node = node;
  plan.Offset = origin.Text ? origin.Text->ToSource(point) : point;
  if (node && origin.Parsed) {
    const std::u16string& text = *origin.Parsed;
    const std::int32_t start = node->Span.Start, length = node->Span.Length;
    // Source is a view into the parsed text, not a copy, so that text has to outlive the plan. A
    // span that doesn't fit the text leaves Source empty instead of making substr throw.
    if (start >= 0 && length >= 0 &&
        static_cast<size_t>(start) + static_cast<size_t>(length) <= text.size()) {
      plan.Source = std::u16string_view(text).substr(start, length);
    }
  }
  return plan;
}

// Takes over the parse and returns the module's kept copy, so a caller must go on with the
// returned reference: plans point at its nodes. Parse errors come before the check for old
// spellings, and only the first one is thrown, placed in the source.
const ParseResult& Lowering::Checked(ParseResult parse, const DecodedText& text) {
  const ParseResult& kept = module_.Keep(std::move(parse));
  if (!kept.Errors.empty()) {
    const SyntaxError& first = kept.Errors.front();
    WendrilException error(first.Wording, u"Syntax");
    Interpreter::Located(error, module_, text.ToSource(first.Span.Start));
    throw error;
  }
  if (module_.IsCode && kept.Text) {
    // The code form has one spelling for each thing; an older one is refused with the new.
    // A bare $name in a double-quoted string is filled in, so it is not refused here.
    std::vector<const ExprNode*> roots(kept.Nodes.begin(), kept.Nodes.end());
    for (const OldSpelling& old : OldSpellings::InExpression(roots, *kept.Text, true)) {
      if (old.Code == u"WD6019") continue;
      WendrilException error(old.Message, u"Syntax");
      Interpreter::Located(error, module_, text.ToSource(old.Span.Start));
      throw error;
    }
  }
  return kept;
}

// The text is copied into a shared string that the parse can hold on to. The origin, with its
// pointer to the caller's text, is needed only while lowering: plans take offsets and views from
// it but don't keep it. An empty root gives a null constant, as Lower does for a missing node.
const ExprPlan* Lowering::Expression(const DecodedText& text) {
  auto shared = std::make_shared<const std::u16string>(text.Value());
  const ParseResult& parse = Checked(ExpressionParser::ParseExpression(shared), text);
  Origin origin{&text, parse.Text};
  return Lower(Raw(parse.Root()), origin);
}

namespace {

bool IsNumberLiteral(const ExprNode* node) {
  const auto* literal = node ? node->As<LiteralNode>() : nullptr;
  return literal && literal->Kind == LiteralKind::Number;
}

// Looks through binary operators only. A name inside a member read, a call or a list isn't found,
// and that is what separates this test from IsRawWord in IsBareCompound.
bool HasBareName(const ExprNode* node) {
  if (!node) return false;
  if (node->Is<IdentifierNode>()) return true;
  const auto* binary = node->As<BinaryNode>();
  return binary && (HasBareName(binary->Left) || HasBareName(binary->Right));
}

}  // namespace

// Where the type reads text (a native type such as semver or ip), numbers joined by dots
// (1.0.0, 10.0.0.1) are words too.
bool Lowering::IsRawWord(const ExprNode* node, bool dotted_numbers) {
  // Tells whether an expression could just as well be plain words as written. SKU-44 is: a name, a
  // word operator and a number. 44-2 isn't, having no word on either side, and SKU-$x isn't,
  // because a variable is neither a word nor a number literal.
  if (!node) return false;
  if (node->Is<IdentifierNode>()) return true;
  // A command followed by an argument list in parentheses is a real call; without one its name may
  // be just a word.
  if (const auto* command = node->As<CommandCallNode>()) return !command->ArgumentList;
  if (const auto* member = node->As<MemberNode>()) {
    return !member->NullSafe &&
           (IsRawWord(member->Target, dotted_numbers) || IsNumberLiteral(member->Target));
  }
  if (const auto* binary = node->As<BinaryNode>()) {
    const bool word_op = binary->Operator == u"-" || binary->Operator == u"+" ||
                         binary->Operator == u"/" || binary->Operator == u".";
    // Accepts a dot between two number literals, which the general test below refuses because it
    // wants a word on at least one side.
    if (dotted_numbers && binary->Operator == u"." &&
        (IsNumberLiteral(binary->Left) || IsRawWord(binary->Left, true)) &&
        (IsNumberLiteral(binary->Right) || IsRawWord(binary->Right, true))) {
      return true;
    }
    const bool left = IsRawWord(binary->Left, dotted_numbers);
    const bool right = IsRawWord(binary->Right, dotted_numbers);
    // Two numbers are arithmetic, not a word.
    return word_op && (left || right) && (left || IsNumberLiteral(binary->Left)) &&
           (right || IsNumberLiteral(binary->Right));
  }
  return false;
}

// Finds words joined by - + or / such as SKU-44, for which Lower makes a Dotted plan instead of
// arithmetic. Both tests are needed: HasBareName alone would accept a name beside a variable, and
// IsRawWord alone would accept a compound whose words are all members or commands, which stays an
// ordinary operator here. The dot is left out since Lower already handles it apart.
bool Lowering::IsBareCompound(const ExprNode* node) {
  const auto* binary = node ? node->As<BinaryNode>() : nullptr;
  if (!binary ||
      !(binary->Operator == u"-" || binary->Operator == u"+" || binary->Operator == u"/")) {
    return false;
  }
  return HasBareName(node) && IsRawWord(node, false);
}

// The native type a declared type reads its values (or, for T[], its items) as, if any.
bool Lowering::ReadsText(std::u16string_view type) {
  while (!type.empty() && (type.back() == u' ' || type.back() == u'?')) type.remove_suffix(1);
  while (!type.empty() && type.front() == u' ') type.remove_prefix(1);
  // By now spaces and the ? at the end are gone, so semver[]? is down to semver[] and becomes
  // semver. One pair of brackets is removed, so a list of lists is looked up with a pair still on
  // it.
  if (type.size() > 2 && type.substr(type.size() - 2) == u"[]") type.remove_suffix(2);
  return Syntax::NativeTypes::Get(type) != nullptr;
}

// Lowers an attribute value for a declared type, or returns nullptr when the text has errors or is
// a raw word. Unlike Expression it doesn't go through Checked, so a text that can't be parsed
// isn't thrown as a syntax error here: the caller must handle nullptr and take the text some other
// way.
const ExprPlan* Lowering::TypedExpression(const DecodedText& text, std::u16string_view type) {
  auto shared = std::make_shared<const std::u16string>(text.Value());
  const ParseResult& parse = module_.Keep(ExpressionParser::ParseExpression(shared));
  const bool dotted = ReadsText(type);
  const ExprNode* root = Raw(parse.Root());
  if (!parse.Errors.empty() || IsRawWord(root, dotted)) return nullptr;
  Origin origin{&text, parse.Text};
  // A list of such words for a list type: each word is an item as written.
  if (const auto* list = root ? root->As<ListNode>() : nullptr; list && dotted) {
    // Reached only when the type reads text. For semver[] the list [1.0.0, $v] gets the constant
    // text 1.0.0, cut from the parsed text by the item's span, and an ordinary plan for $v.
    // Without this 1.0.0 would be lowered as an expression.
    ExprPlan& plan = Begin(ExprOp::List, root, origin, root->Span.Start);
    for (const auto& item : list->Items) {
      const ExprNode* node = Raw(item);
      if (!IsRawWord(node, true)) {
        plan.Items.push_back(Lower(node, origin));
        continue;
      }
      ExprPlan& word = Begin(ExprOp::Constant, node, origin, node->Span.Start);
      word.Constant = Value::Text(parse.Text->substr(node->Span.Start, node->Span.Length));
      plan.Items.push_back(&word);
    }
    return &plan;
  }
  return Lower(root, origin);
}

// Checked throws before the first node is lowered, so a text with an error gives no partial list.
// The plans come back in the order in which they were written.
std::vector<const ExprPlan*> Lowering::ExpressionList(const DecodedText& text) {
  auto shared = std::make_shared<const std::u16string>(text.Value());
  const ParseResult& parse = Checked(ExpressionParser::ParseExpressionList(shared), text);
  Origin origin{&text, parse.Text};
  std::vector<const ExprPlan*> out;
  for (const auto& node : parse.Nodes) out.push_back(Lower(Raw(node), origin));
  return out;
}

// Works as ExpressionList does, but with the statement parser.
std::vector<const ExprPlan*> Lowering::ExpressionStatements(const DecodedText& text) {
  auto shared = std::make_shared<const std::u16string>(text.Value());
  const ParseResult& parse = Checked(ExpressionParser::ParseStatements(shared), text);
  Origin origin{&text, parse.Text};
  std::vector<const ExprPlan*> out;
  for (const auto& node : parse.Nodes) out.push_back(Lower(Raw(node), origin));
  return out;
}

// Each { } part of a template carries its own parse, so errors are looked for part by part instead
// of through Checked, and the first one found is thrown. Error spans are mapped with the whole
// text's ToSource, so they must count from the start of the template and not from the start of the
// part.
const ExprPlan* Lowering::Template(const DecodedText& text, int literals, bool bare_references) {
  auto shared = std::make_shared<const std::u16string>(text.Value());
  auto tpl = std::make_shared<Syntax::Template>(
      TemplateParser::Parse(shared, bare_references, static_cast<TextLiterals>(literals)));
  for (const TemplateSegment& segment : tpl->Segments) {
    if (segment.Kind == TemplateSegmentKind::Literal || segment.Expression.Errors.empty()) continue;
    const SyntaxError& first = segment.Expression.Errors.front();
    WendrilException error(first.Wording, u"Syntax");
    Interpreter::Located(error, module_, text.ToSource(first.Span.Start));
    throw error;
  }
  // The template's parses hold the nodes the plan points at.
  module_.KeepAlive(tpl);
  Origin origin{&text, shared};
  return LowerTemplate(*tpl, origin);
}

// Makes one item for each segment, in order, then decides whether the template gives a value or
// text. Lower also uses it for quoted strings and typed literals, and clears Inclusive afterwards
// in both cases.
const ExprPlan* Lowering::LowerTemplate(const Syntax::Template& tpl, const Origin& origin) {
  ExprPlan& plan = Begin(ExprOp::Template, nullptr, origin, 0);
  for (const TemplateSegment& segment : tpl.Segments) {
    if (segment.Kind == TemplateSegmentKind::Literal) {
      ExprPlan& literal = Begin(ExprOp::Constant, nullptr, origin, segment.Span.Start);
      literal.Constant = Value::Text(segment.Text);
      literal.TemplateLiteral = true;
      plan.Items.push_back(&literal);
      continue;
    }
    // A part's spans belong to the text it was parsed from, so its own text is used when it has
    // one; the view that Begin cuts for Source would otherwise come from the wrong text.
    Origin inner{origin.Text, segment.Expression.Text ? segment.Expression.Text : origin.Parsed};
    const ExprPlan* part = Lower(Raw(segment.Expression.Root()), inner);
    plan.Items.push_back(part);
  }
  // A template that is one { } part and blanks gives that part's value.
  // A bare $name alone is text, not a value.
  int parts = 0;
  // With blanks around it, a lone {$x} keeps all three conditions and passes on the value of $x,
  // such as a list. n={$x} fails on the letters, {$x}{$y} on two parts, and a bare $x on braced.
  bool blanks = true;
  bool braced = false;
  for (const TemplateSegment& segment : tpl.Segments) {
    if (segment.Kind == TemplateSegmentKind::Literal) {
      blanks = blanks && IsBlank(segment.Text);
    } else {
      ++parts;
      braced = braced || segment.Kind == TemplateSegmentKind::Interpolation;
    }
  }
  plan.Inclusive = parts == 1 && blanks && braced;
  return &plan;
}

const ExprPlan* Lowering::SqlTextAsWritten(const ExprPlan& call, const ArgumentNode& argument,
                                           const Origin& origin) {
  // Raw SQL: a double-quoted text given first to `sql` keeps its { } parts as written, so the
  // data package sends each one's value as a parameter instead of pasting it into the SQL.
  if (argument.Name || !call.Arguments.empty() || call.Text != u"sql" || !origin.Parsed ||
      (call.Op != ExprOp::CommandCall && call.Op != ExprOp::MethodCall)) {
    // A nullptr tells LowerArguments to lower the argument in the usual way. The test for the
    // first argument reads the call's own list, so it works only while the caller adds each
    // argument after asking.
    return nullptr;
  }
  const auto* literal = Raw(argument.Value)->As<LiteralNode>();
  if (!literal || literal->Kind != LiteralKind::String || !literal->Template) return nullptr;
  const Syntax::TextSpan span = literal->Span;
  const std::u16string& text = *origin.Parsed;
  // The span must hold at least the two quotes and lie inside the parsed text before its first
  // character is read. That character then tells a double-quoted text from other strings with
  // parts.
  if (span.Length < 2 || static_cast<std::size_t>(span.Start + span.Length) > text.size() ||
      text[static_cast<std::size_t>(span.Start)] != u'"') {
    return nullptr;
  }
  ExprPlan& plan = Begin(ExprOp::Constant, literal, origin, span.Start);
  // Skips the opening quote and takes two characters less than the span, which drops both quotes.
  // The text comes from the source as written, not from the literal's processed text, so the { }
  // parts are still in it.
  plan.Constant = Value::Text(std::u16string_view(text).substr(
      static_cast<std::size_t>(span.Start) + 1, static_cast<std::size_t>(span.Length) - 2));
  return &plan;
}

// The counterpart of SqlTextAsWritten for a string that has no template but does contain a {. It
// makes no plan: the literal's text already holds the parts, and the caller only needs to know
// that they are there to be read.
bool Lowering::SqlTextKeepsParts(const ExprPlan& call, const ArgumentNode& argument) {
  if (argument.Name || !call.Arguments.empty() || call.Text != u"sql" ||
      (call.Op != ExprOp::CommandCall && call.Op != ExprOp::MethodCall)) {
    return false;
  }
  const auto* literal = Raw(argument.Value)->As<LiteralNode>();
  return literal && literal->Kind == LiteralKind::String && !literal->Template &&
         literal->Text.find(u'{') != std::u16string_view::npos;
}

// Lowers the arguments into the call's plan and then sorts the call into the shapes that can be
// bound more directly. The plan's Op and Text must be set before this, because the tests for sql
// read them.
void Lowering::LowerArguments(const NodeList<ArgumentNode>& arguments, const Origin& origin,
                              ExprPlan& plan) {
  for (const auto& argument : arguments) {
    ArgumentPlan out;
    if (argument->Name) {
      out.Name = std::u16string(*argument->Name);
      out.Key = Names::Intern(*out.Name);
    }
    out.IsFlag = argument->IsFlag;
    out.Value = SqlTextAsWritten(plan, *argument, origin);
    // Its { } parts are read by name in the caller's scope, as bare words are: compiled callers
    // give it their variables. A single-quoted SQL text keeps its { } parts too.
    if (out.Value || SqlTextKeepsParts(plan, *argument)) plan.BareArguments = true;
    if (!out.Value) out.Value = Lower(Raw(argument->Value), origin);
    // A bare dot given to a call is first the function of the item; what the
    // callee's parameter takes decides what it becomes (->map(.name) calls it,
    // a user function's untyped parameter reads it on its owner).
    if (out.Value->Op == ExprOp::Lambda && out.Value->DotMember) {
      const_cast<ExprPlan*>(out.Value)->DotMember = false;
    }
    // An argument that may be a word the binder reads as written; calls without one skip
    // asking at each run.
    const ExprPlan& value = *out.Value;
    bool bare = !out.IsFlag && ArgumentBinder::MayBeWord(value);
    // Color.Red looks like words joined by a dot, but when the module declares that enum and
    // member it is a value, so the call needn't be treated as one with bare words.
    if (bare && value.Op == ExprOp::Member) bare = !NamesEnumMember(value);
    // A list is judged by its items: one that may be a word is enough. Lists inside the list
    // aren't looked into, and enum members are left out as above.
    if (bare && value.Op == ExprOp::List) {
      bare = false;
      for (const ExprPlan* item : value.Items) {
        bare = bare || (item && item->Op != ExprOp::List && ArgumentBinder::MayBeWord(*item) &&
                        !(item->Op == ExprOp::Member && NamesEnumMember(*item)));
      }
    }
    plan.BareArguments = plan.BareArguments || bare;
    plan.Arguments.push_back(std::move(out));
  }
  // No names and no possible words. A call without arguments qualifies too, since none_of is true
  // for an empty list.
  plan.PositionalArguments =
      !plan.BareArguments && std::none_of(plan.Arguments.begin(), plan.Arguments.end(),
                                          [](const auto& a) { return a.Name.has_value(); });
  // Narrower still: no flags, no functions, and few enough values for a scope's inline slots.
  // ArgumentCount is filled in only for this shape, so it shouldn't be read unless PlainArguments
  // is set.
  plan.PlainArguments =
      plan.PositionalArguments && plan.Arguments.size() <= Scope::kInlineSlots &&
      std::all_of(plan.Arguments.begin(), plan.Arguments.end(),
                  [](const auto& a) { return !a.IsFlag && a.Value->Op != ExprOp::Lambda; });
  if (plan.PlainArguments) plan.ArgumentCount = static_cast<std::uint8_t>(plan.Arguments.size());
  const std::vector<ArgumentPlan>& given = plan.Arguments;
  // Bare words are out and, since the call isn't positional, at least one argument has a name. Up
  // to 8 arguments are compared pairwise, at most 28 comparisons.
  plan.NamedValues = !plan.BareArguments && !plan.PositionalArguments && given.size() <= 8;
  for (std::size_t i = 0; plan.NamedValues && i < given.size(); ++i) {
    const ExprPlan* value = given[i].Value;
    // A positional value is accepted at the front or after another positional one, so f(1, b: 2)
    // passes and f(b: 2, 1) doesn't. A dot shorthand is refused by its DotWord, because the loop
    // above has already cleared its DotMember.
    plan.NamedValues =
        !given[i].IsFlag && value &&
        !(value->Op == ExprOp::Lambda && value->Function && !value->Function->DotWord.empty()) &&
        (given[i].Name || i == 0 || !given[i - 1].Name);
    // A repeated name ends it: f(a: 1, a: 2) isn't marked. Positional arguments have no name, and
    // an empty optional never equals a filled one, so they can't clash.
    for (std::size_t j = 0; plan.NamedValues && given[i].Name && j < i; ++j) {
      plan.NamedValues = given[j].Name != given[i].Name;
    }
  }
  // Asks for a name on every argument, none of them twice and no flags. It doesn't look at
  // BareArguments or at functions, so a call can have this mark without NamedValues.
  plan.NamedArguments = !given.empty() && given.size() <= 8;
  for (std::size_t i = 0; plan.NamedArguments && i < given.size(); ++i) {
    plan.NamedArguments = given[i].Name && !given[i].IsFlag && given[i].Value;
    for (std::size_t j = 0; plan.NamedArguments && j < i; ++j) {
      plan.NamedArguments = *given[j].Name != *given[i].Name;
    }
  }
}

// True for a member read of a bare name, such as Color.Red, when the module's root has an enum
// element of that name which lists the member. Anything else is false, and the caller then goes on
// treating it as a possible word.
bool Lowering::NamesEnumMember(const ExprPlan& value) {
  if (value.Op != ExprOp::Member || !value.A || value.A->Op != ExprOp::Identifier) return false;
  // The enums are collected on the first question and kept for this object's life, so the root's
  // children must be complete by then. Only direct children of the root are read, and of two enums
  // with one name the later replaces the earlier.
  if (!enums_read_) {
    enums_read_ = true;
    if (module_.Root) {
      for (const auto& node : module_.Root->Children) {
        const Syntax::MarkupElement* element = Syntax::AsElement(node.get());
        if (!element || element->Name != u"enum") continue;
        const std::u16string_view* name = element->GetAttributeValue(u"name");
        const std::u16string_view* values = element->GetAttributeValue(u"values");
        if (name && values) enums_[std::u16string(*name)] = Syntax::EnumValues::Read(*values);
      }
    }
  }
  auto found = enums_.find(value.A->Text);
  if (found == enums_.end()) return false;
  return std::find(found->second.begin(), found->second.end(), value.Text) != found->second.end();
}

// Builds the shape of a written function: its parameters, then its body as statements or as one
// expression. A declared type makes the shape no longer plain. MarkBinding comes last because it
// reads the finished parameters.
std::shared_ptr<FunctionShape> Lowering::LambdaShape(const LambdaNode& node, const Origin& origin) {
  auto shape = module_.NewShape();
  for (const auto& parameter : node.Parameters) {
    ParameterPlan p;
    p.Text = std::u16string(parameter->Name);
    p.Name = Names::Intern(p.Text);
    if (parameter->TypeSource) {
      p.Type = std::u16string(*parameter->TypeSource);
      shape->Plain = false;
    }
    shape->AddParameter(std::move(p));
  }
  const ExprNode* body = Raw(node.Body);
  if (body && body->Is<FunctionBlockNode>()) {
    // Function blocks are stored under their offset in the source, so the body's start must be
    // mapped with ToSource first. The unmapped offset could miss the block or find another one.
    const std::int32_t at =
        origin.Text ? origin.Text->ToSource(body->Span.Start) : body->Span.Start;
    auto found = module_.Document->FunctionBlocks.find(at);
    if (found == module_.Document->FunctionBlocks.end()) {
      WendrilException error(u"This block can't be read here.", u"Syntax");
      Interpreter::Located(error, module_, at);
      throw error;
    }
    // The shape holds a plain pointer to the statements, and the module owns them. The owner is a
    // pointer to void, which can't be deleted by itself, so the deleter casts back to
    // StatementList.
    auto* statements = new StatementList(Statements(*found->second));
    module_.KeepAlive(std::shared_ptr<const void>(
        statements, [](const void* p) { delete static_cast<const StatementList*>(p); }));
    shape->Body = statements;
    shape->Block = found->second;
  } else {
    shape->Expression = Lower(body, origin);
  }
  MarkBinding(*shape);
  return shape;
}

namespace {

// Compares the whole text, so only the exact spelling counts: int is Whole, while int? or int[] is
// Other and left to the full conversion.
PlainType TakenPlainly(std::u16string_view type) {
  if (type == u"number" || type == u"float") return PlainType::Number;
  if (type == u"int") return PlainType::Whole;
  if (type == u"string") return PlainType::Text;
  if (type == u"bool") return PlainType::Flag;
  return PlainType::Other;
}

// A type written as a declared type's name alone, as the conversion reads it: a simple
// reference found by name in the scope.
bool ByName(std::u16string_view text) {
  // The parsed name has to equal the whole text, so a type with anything written around its name
  // doesn't pass. The remaining tests drop built-in, derived and otherwise composed types, and
  // Mask by its name.
  const TypeRefPtr type = TypeRef::Parse(text);
  return type && type->Name == text && type->IsSimple() && !type->IsBuiltIn() &&
         !type->IsDerived() && !type->SetItem && !type->Options && !type->Base &&
         !type->Declared.IsHeap() && type->Name != u"Mask";
}

// A default that only reads: constants and variables under operators. One that could make a
// closure or call would see the call's scope, which a compiled body doesn't have while its
// values are bound.
bool BindsOutsideCall(const ExprPlan* node) {
  // A missing node counts as fine, since most operators leave B or C empty. $a + 1 passes because
  // both sides pass; a call, a function, a list or a member read anywhere below makes the whole
  // default fail.
  if (!node || node->Op == ExprOp::Constant || node->Op == ExprOp::Variable) return true;
  const ExprOp op = node->Op;
  const bool operation = op == ExprOp::Negate || op == ExprOp::Plus || op == ExprOp::Not ||
                         op == ExprOp::Binary || op == ExprOp::And || op == ExprOp::Or ||
                         op == ExprOp::Coalesce || op == ExprOp::Conditional;
  return operation && BindsOutsideCall(node->A) && BindsOutsideCall(node->B) &&
         BindsOutsideCall(node->C);
}

}  // namespace

// Works out from a finished shape which shorter ways of binding a call it allows. It reads Plain,
// Groups, GenericReturn, Catches, Returns and the parameters, so those must be final first; a
// later change to them would leave the flags out of date.
void Lowering::MarkBinding(FunctionShape& shape) {
  // A plain shape doesn't get Binds: it has nothing to convert or fill in. It may still get
  // BindsNames below.
  bool binds = !shape.Plain && !shape.Groups && !shape.GenericReturn && shape.Catches.empty();
  bool numbers = binds;
  bool filled_numbers = binds;
  // Ends up one past the last parameter that has no constant number as its default, which is how
  // many values a call must give before constants can fill the rest. For (a, b = 2, c = 3) it is
  // 1; for (a = 1, b, c = 3) it is 2, because b has to be given.
  std::uint32_t filled_from = 0;
  for (ParameterPlan& p : shape.Parameters) {
    p.Takes = p.Type ? TakenPlainly(*p.Type) : PlainType::None;
    p.ByName = p.Takes == PlainType::Other && ByName(*p.Type);
    p.TypeName = p.ByName ? Names::Intern(*p.Type) : 0;
    binds = binds && !p.Generic && BindsOutsideCall(p.Default);
    // Untyped parameters and those typed number or float count. An int takes Whole, so a single
    // int parameter rules out both number shapes.
    const bool number =
        !p.Rest && !p.Optional && (p.Takes == PlainType::None || p.Takes == PlainType::Number);
    // TakesNumbers allows no defaults at all, whereas the filled form allows them and relies on
    // filled_from to say from where they are constants.
    numbers = numbers && number && !p.Default;
    filled_numbers = filled_numbers && number;
    // A constant reads no scope unless it may be money (GBP9.50 reads one).
    const bool constant_number = p.Default && p.Default->Op == ExprOp::Constant &&
                                 !p.Default->MoneyLiteral && p.Default->Constant.IsNumber();
    if (!constant_number)
      filled_from = static_cast<std::uint32_t>(&p - shape.Parameters.data()) + 1;
  }
  // Two parameters of one name: the general call's later one wins, where bound values keep both.
  std::vector<NameId> names;
  // Sorting a copy puts equal names side by side for adjacent_find and leaves the parameters in
  // their own order, which positional binding depends on.
  for (const ParameterPlan& p : shape.Parameters) names.push_back(p.Name);
  std::sort(names.begin(), names.end());
  const bool distinct = std::adjacent_find(names.begin(), names.end()) == names.end();
  binds = binds && distinct;
  shape.Result = shape.Returns ? TakenPlainly(*shape.Returns) : PlainType::None;
  shape.Binds = binds;
  // Binding by name needs distinct names and nothing else from a plain shape; any other shape must
  // also pass the tests for Binds.
  shape.BindsNames = distinct && (shape.Plain || binds);
  const bool number_result = shape.Result == PlainType::None || shape.Result == PlainType::Number;
  shape.TakesNumbers = binds && numbers && number_result;
  if (binds && filled_numbers && number_result) shape.NumbersFilledFrom = filled_from;
}

// Reads a parameter list attribute into the shape. A missing attribute or value adds nothing. The
// first problem in the list is thrown before any parameter is added.
void Lowering::Parameters(const MarkupAttribute* params, FunctionShape& shape) {
  if (!params || !params->Value) return;
  const DecodedText& text = *params->Value;
  std::vector<ParameterProblem> problems;
  std::vector<ParameterEntry> entries = ParameterList::Read(text.Value(), &problems);
  if (!problems.empty()) {
    WendrilException error(problems.front().Message, u"Syntax");
    Interpreter::Located(error, module_, text.ToSource(problems.front().Start));
    throw error;
  }
  for (ParameterEntry& entry : entries) {
    ParameterPlan p;
    std::u16string name = entry.Name;
    while (!name.empty() && name.front() == u'$') name.erase(0, 1);
    // ...items becomes a rest parameter named items. Three dots alone are too short for this test
    // and go on to the name check as they stand.
    if (name.size() > 3 && name.compare(0, 3, u"...") == 0) {
      name.erase(0, 3);
      p.Rest = true;
    }
    // An entry marked optional is refused here together with bad names. Dollars were removed only
    // from the front, so one that follows the dots, as in ...$items, is still there and is refused
    // too.
    bool good = !entry.IsOptional && !name.empty() &&
                Syntax::CharClass::IsIdentifierStart(name.front()) && name.front() != u'$';
    for (char16_t c : name) good = good && Syntax::CharClass::IsIdentifierChar(c);
    if (!good) {
      // The message quotes the entry as written, default and type included, while the error is
      // placed at the name itself.
      const std::u16string_view written = text.Value().substr(
          static_cast<std::size_t>(entry.Start), static_cast<std::size_t>(entry.Length));
      WendrilException error(u"'" + std::u16string(Syntax::Trimming::Trim(written)) +
                                 u"' isn't a parameter name. Write names like who, count: int, "
                                 u"or greeting = 'Hello'.",
                             u"Syntax");
      Interpreter::Located(error, module_, text.ToSource(entry.NameStart));
      throw error;
    }
    p.Text = name;
    p.Name = Names::Intern(name);
    p.Type = entry.Type;
    p.Optional = entry.IsOptional;
    p.Group = entry.Group;
    p.GroupOptional = entry.IsGroupOptional;
    // A group number of 0 or more means that the parameter belongs to a group; one group is enough
    // to keep MarkBinding from setting Binds.
    if (p.Group >= 0) shape.Groups = true;
    if (entry.Default) {
      DecodedText value(*entry.Default, {});
      // The default was cut out of the list, so its text is placed at its own offset in the
      // source. An error inside it then points at the default and not at the start of the file.
      const std::int32_t at = text.ToSource(entry.DefaultStart);
      DecodedText placed = DecodedText::Plain(*entry.Default, at);
      p.Default = Expression(placed);
    }
    // Plain means names and nothing else, so any extra on one parameter ends it for the whole
    // shape.
    if (p.Type || p.Default || p.Rest || p.Optional || p.Group >= 0) shape.Plain = false;
    shape.AddParameter(std::move(p));
  }
}

namespace {

// Fills a Dotted plan with a money value when its two sides are an amount. Every early return
// leaves the plan as it was, an ordinary dotted expression.
void LowerMoneyLiteral(const BinaryNode& node, ExprPlan& plan) {
  // GBP9.50 written without spaces: an amount name, the dot and digits.
  const auto* name = Raw(node.Left) ? Raw(node.Left)->As<IdentifierNode>() : nullptr;
  const auto* digits = Raw(node.Right) ? Raw(node.Right)->As<LiteralNode>() : nullptr;
  if (!name || !digits || digits->Kind != LiteralKind::Number ||
      !Syntax::CharClass::IsAsciiDigits(digits->Text))
    return;
  // This and the next two tests make sure that name, dot and digits touch: each part must start
  // where the one before it ends. GBP9 . 50 with spaces isn't an amount.
  if (name->Span.Length != static_cast<std::int32_t>(name->Name.size())) return;
  if (name->Span.Start + name->Span.Length != node.OperatorSpan.Start) return;
  if (node.OperatorSpan.Start + node.OperatorSpan.Length != digits->Span.Start) return;
  if (!IsAmountName(name->Name)) return;
  std::u16string text = std::u16string(name->Name) + u"." + std::u16string(digits->Text);
  std::u16string problem;
  plan.MoneyLiteral = true;
  // For GBP9.50 the keys are GBP9 and GBP9.50. A third key is added only when the type refuses the
  // amount and holds the message, so the number of keys tells a good literal from a refused one.
  plan.Keys = {std::u16string(name->Name), text};
  // A literal the money type refuses (JPY1.5) fails when it is reached.
  if (!ReadMoney(text, plan.Constant, problem)) {
    plan.Keys.push_back(u"'" + text + u"' isn't money: " + problem + u".");
  }
}

}  // namespace

// Turns one node and everything below it into plans, one case for each kind of node. It never
// returns null: a missing node becomes the same constant as a null literal, so a parent can read
// its children's plans without testing them. Cases that must tell a part that wasn't written from
// a null value test the node before calling.
const ExprPlan* Lowering::Lower(const ExprNode* node, const Origin& origin) {
  if (!node) {
    ExprPlan& plan = Begin(ExprOp::Constant, nullptr, origin, 0);
    return &plan;
  }
  const std::int32_t start = node->Span.Start;
  switch (node->NodeKind) {
    case ExprKind::Literal: {
      const auto& n = static_cast<const LiteralNode&>(*node);
      // A string with { } parts takes over the template's plan. Inclusive is cleared because a
      // quoted string is text even when it is just one part, and node and offset are changed from
      // the template's start to the literal.
      if (n.Kind == LiteralKind::String && n.Template) {
        const ExprPlan* tpl = LowerTemplate(*n.Template, origin);
        auto& plan = const_cast<ExprPlan&>(*tpl);
        plan.Inclusive = false;
        plan.Node = node;
        plan.Offset = origin.Text ? origin.Text->ToSource(start) : start;
        return &plan;
      }
      ExprPlan& plan = Begin(ExprOp::Constant, node, origin, start);
      switch (n.Kind) {
        case LiteralKind::Number:
          plan.Constant = NumberOf(n.Text);
          break;
        case LiteralKind::String:
          plan.Constant = Value::Text(n.Text);
          break;
        case LiteralKind::Bool:
          plan.Constant = Value::Boolean(n.Text == u"true");
          break;
        case LiteralKind::Null:
          break;
        case LiteralKind::Regex:
        case LiteralKind::Email:
        case LiteralKind::Uuid:
        case LiteralKind::Url:
        case LiteralKind::Duration:
        case LiteralKind::SlashPath:
        case LiteralKind::FilePath:
          // With { } parts the text isn't known yet, so the type's name and the template are kept
          // for the run. Without parts the literal is converted once, here, and a refusal leaves
          // its message in Text.
          if (n.Template) {
            plan.Op = ExprOp::TypedLiteral;
            plan.Text = std::u16string(LiteralKinds::TypeName(n.Kind));
            plan.A = LowerTemplate(*n.Template, origin);
            const_cast<ExprPlan&>(*plan.A).Inclusive = false;
          } else if (!ReadTypedLiteral(n.Kind, n.Text, plan.Constant, plan.Text)) {
            // A literal its type refuses fails where it is reached.
            plan.Op = ExprOp::Invalid;
          }
          break;
      }
      return &plan;
    }
    case ExprKind::Variable: {
      const auto& n = static_cast<const VariableNode&>(*node);
      ExprPlan& plan = Begin(ExprOp::Variable, node, origin, n.NameSpan().Start);
      plan.Text = std::u16string(n.Name);
      plan.Name = Names::Intern(n.Name);
      // The count only goes up here, so comparing it before and after lowering a piece of code
      // tells whether that piece reads the loop variable.
      if (n.Name == u"loop") ++loop_reads_;
      return &plan;
    }
    case ExprKind::Identifier: {
      const auto& n = static_cast<const IdentifierNode&>(*node);
      ExprPlan& plan = Begin(ExprOp::Identifier, node, origin, start);
      plan.Text = std::u16string(n.Name);
      plan.Name = Names::Intern(n.Name);
      // The implicit this of a bare-dot store (.done = true) may be the loop item.
      if (n.Name == u"this" && n.Span.Length == 0) ++dot_reads_;
      // GBP950: an amount, unless the run finds something of that name.
      if (HasAmountShape(n.Name)) {
        std::u16string problem;
        // MoneyLiteral is set only if the money type accepts the name. The problem is dropped on
        // purpose: a name like ZZZ950 is then just an identifier and no error.
        plan.MoneyLiteral = ReadMoney(n.Name, plan.Constant, problem);
      }
      return &plan;
    }
    case ExprKind::List: {
      const auto& n = static_cast<const ListNode&>(*node);
      ExprPlan& plan = Begin(ExprOp::List, node, origin, start);
      for (const auto& item : n.Items) plan.Items.push_back(Lower(Raw(item), origin));
      return &plan;
    }
    case ExprKind::Map: {
      const auto& n = static_cast<const MapNode&>(*node);
      ExprPlan& plan = Begin(ExprOp::Map, node, origin, start);
      for (const auto& entry : n.Entries) {
        // Keys, KeyTexts and Items grow together, so one index reads an entry's name, its shared
        // text and its value.
        plan.Keys.emplace_back(entry->Key);
        plan.KeyTexts.push_back(KeyText(plan.Keys.back()));
        plan.Items.push_back(Lower(Raw(entry->Value), origin));
      }
      // Equal key texts are one object here, so different objects are different keys.
      std::unordered_set<const HeapObject*> seen;
      plan.DistinctKeys = true;
      for (const Value& key : plan.KeyTexts) {
        // A key written twice keeps both entries and only clears the flag. Once it is false the
        // remaining keys aren't looked at.
        plan.DistinctKeys = plan.DistinctKeys && seen.insert(key.Object()).second;
      }
      return &plan;
    }
    case ExprKind::Member: {
      const auto& n = static_cast<const MemberNode&>(*node);
      ExprPlan& plan = Begin(ExprOp::Member, node, origin, n.NameSpan.Start);
      plan.A = Lower(Raw(n.Target), origin);
      plan.Text = std::u16string(n.Name);
      // The name is kept in three forms: plain text, the shared key value and the interned id.
      // NumberOperand counts a member only if the key value is a text.
      plan.NameText = KeyText(plan.Text);
      plan.Name = Names::Intern(n.Name);
      plan.NullSafe = n.NullSafe;
      return &plan;
    }
    case ExprKind::Index: {
      const auto& n = static_cast<const IndexNode&>(*node);
      ExprPlan& plan = Begin(ExprOp::Index, node, origin, start);
      plan.A = Lower(Raw(n.Target), origin);
      plan.B = Lower(Raw(n.Index), origin);
      return &plan;
    }
    case ExprKind::MethodCall: {
      const auto& n = static_cast<const MethodCallNode&>(*node);
      ExprPlan& plan = Begin(ExprOp::MethodCall, node, origin, n.NameSpan.Start);
      plan.A = Lower(Raw(n.Target), origin);
      plan.Text = std::u16string(n.Name);
      LowerArguments(n.Arguments(), origin, plan);
      return &plan;
    }
    case ExprKind::CommandCall: {
      const auto& n = static_cast<const CommandCallNode&>(*node);
      ExprPlan& plan = Begin(ExprOp::CommandCall, node, origin, start);
      plan.Text = std::u16string(n.Name);
      plan.Name = Names::Intern(n.Name);
      // Records whether parentheses were written, so a bare command name can be told from a call
      // without arguments.
      plan.Inclusive = Raw(n.ArgumentList) != nullptr;
      LowerArguments(n.Arguments(), origin, plan);
      return &plan;
    }
    case ExprKind::Call: {
      const auto& n = static_cast<const CallNode&>(*node);
      if (const auto* name = Raw(n.Callee)->As<IdentifierNode>()) {
        // A bare name calls the function or command of that name.
        ExprPlan& plan = Begin(ExprOp::CommandCall, node, origin, start);
        plan.Text = std::u16string(name->Name);
        plan.Name = Names::Intern(name->Name);
        plan.Inclusive = true;
        // On a CommandCall this has nothing to do with null: it marks a call that was written as a
        // bare name with parentheses. The CommandCall case above leaves it unset.
        plan.NullSafe = true;
        LowerArguments(n.ArgumentList->Items, origin, plan);
        return &plan;
      }
      ExprPlan& plan = Begin(ExprOp::Call, node, origin, start);
      plan.A = Lower(Raw(n.Callee), origin);
      LowerArguments(n.ArgumentList->Items, origin, plan);
      return &plan;
    }
    case ExprKind::Pipe: {
      const auto& n = static_cast<const PipeNode&>(*node);
      ExprPlan& plan = Begin(ExprOp::Pipe, node, origin, start);
      plan.A = Lower(Raw(n.Left), origin);
      plan.B = Lower(Raw(n.Right), origin);
      return &plan;
    }
    case ExprKind::Cast: {
      const auto& n = static_cast<const CastNode&>(*node);
      ExprPlan& plan = Begin(ExprOp::Cast, node, origin, start);
      plan.A = Lower(Raw(n.Operand), origin);
      plan.Text = std::u16string(n.TypeSource);
      return &plan;
    }
    case ExprKind::Unary: {
      const auto& n = static_cast<const UnaryNode&>(*node);
      const ExprOp op = n.Operator == u"not" ? ExprOp::Not
                        : n.Operator == u"-" ? ExprOp::Negate
                                             : ExprOp::Plus;
      ExprPlan& plan = Begin(op, node, origin, start);
      plan.A = Lower(Raw(n.Operand), origin);
      // Must come after the operand is lowered, since the count is made from the operand's plan.
      if (op == ExprOp::Negate) plan.NumberNodes = NumberNodesOf(plan);
      return &plan;
    }
    case ExprKind::Binary: {
      const auto& n = static_cast<const BinaryNode&>(*node);
      // The operators that choose which side to evaluate, and the dot, get an op of their own, and
      // their Binary stays Unknown. SKU-44 becomes Dotted as well but keeps Subtract in Binary and
      // both sides lowered, so it can still be read as a subtraction.
      ExprOp op = ExprOp::Binary;
      if (n.Operator == u"and") op = ExprOp::And;
      if (n.Operator == u"or") op = ExprOp::Or;
      if (n.Operator == u"??") op = ExprOp::Coalesce;
      if (n.Operator == u".") op = ExprOp::Dotted;
      // A bare word joined by - + or / (SKU-44) may be a pattern literal: read as a word first.
      if (op == ExprOp::Binary && IsBareCompound(node)) op = ExprOp::Dotted;
      ExprPlan& plan = Begin(op, node, origin, start);
      plan.Binary = OperatorOf(n.Operator);
      plan.Text = std::u16string(n.Operator);
      plan.A = Lower(Raw(n.Left), origin);
      plan.B = Lower(Raw(n.Right), origin);
      if (op == ExprOp::Dotted && n.Operator == u".") LowerMoneyLiteral(n, plan);
      if (op == ExprOp::Binary) plan.NumberNodes = NumberNodesOf(plan);
      return &plan;
    }
    case ExprKind::Chain: {
      const auto& n = static_cast<const ChainNode&>(*node);
      ExprPlan& plan = Begin(ExprOp::Chain, node, origin, start);
      for (const auto& operand : n.Operands) plan.Items.push_back(Lower(Raw(operand), origin));
      for (const auto& link : n.Links) {
        // Links and LinkOffsets are filled together, so the same index gives an operator and its
        // place in the source.
        plan.Links.push_back(OperatorOf(link->Operator));
        plan.LinkOffsets.push_back(origin.Text ? origin.Text->ToSource(link->Span.Start)
                                               : link->Span.Start);
      }
      return &plan;
    }
    case ExprKind::CatchExpression: {
      const auto& n = static_cast<const CatchExpressionNode&>(*node);
      ExprPlan& plan = Begin(ExprOp::Catch, node, origin, start);
      plan.A = Lower(Raw(n.Expression), origin);
      plan.B = Lower(Raw(n.Fallback), origin);
      // An empty Keys means that the catch names no error type.
      if (n.ErrorType) plan.Keys.emplace_back(*n.ErrorType);
      plan.Name = Names::Intern(n.Binding);
      return &plan;
    }
    case ExprKind::TryEach: {
      const auto& n = static_cast<const TryEachNode&>(*node);
      ExprPlan& plan = Begin(ExprOp::TryEach, node, origin, start);
      plan.A = Lower(Raw(n.Subject), origin);
      for (const auto& candidate : n.Candidates)
        plan.Items.push_back(Lower(Raw(candidate), origin));
      // A missing fallback stays a null pointer. Lower would make it a null constant, which
      // couldn't be told from a fallback that was written as null. Throw, Range and Match treat
      // their optional parts the same way.
      plan.B = Raw(n.Fallback) ? Lower(Raw(n.Fallback), origin) : nullptr;
      return &plan;
    }
    case ExprKind::Throw: {
      const auto& n = static_cast<const ThrowNode&>(*node);
      ExprPlan& plan = Begin(ExprOp::Throw, node, origin, start);
      if (n.ErrorType) plan.Text = std::u16string(*n.ErrorType);
      plan.A = Raw(n.Message) ? Lower(Raw(n.Message), origin) : nullptr;
      plan.B = Raw(n.Value) ? Lower(Raw(n.Value), origin) : nullptr;
      return &plan;
    }
    case ExprKind::Conditional: {
      const auto& n = static_cast<const ConditionalNode&>(*node);
      ExprPlan& plan = Begin(ExprOp::Conditional, node, origin, start);
      plan.A = Lower(Raw(n.Condition), origin);
      plan.B = Lower(Raw(n.WhenTrue), origin);
      plan.C = Lower(Raw(n.WhenFalse), origin);
      return &plan;
    }
    case ExprKind::Lambda: {
      const auto& n = static_cast<const LambdaNode&>(*node);
      ExprPlan& plan = Begin(ExprOp::Lambda, node, origin, start);
      ++closures_;
      // Both forms take the item as their one parameter. If the parser gave a body, it already
      // uses the reserved name; if not, the member read is built by hand, so .name becomes
      // fn(item) => item.name.
      if (n.IsItemFunction || n.ItemMember) {
        // The dot shorthand: fn(item) => item.member.
        auto shape = module_.NewShape();
        ParameterPlan p;
        // The name the parser gave the item in the body.
        p.Text = std::u16string(ReservedItemName);
        p.Name = Names::Intern(p.Text);
        shape->AddParameter(p);
        if (Raw(n.Body)) {
          shape->Expression = Lower(Raw(n.Body), origin);
        } else {
          ExprPlan& item = Begin(ExprOp::Variable, node, origin, start);
          item.Name = p.Name;
          item.Text = p.Text;
          ExprPlan& member = Begin(ExprOp::Member, node, origin, n.ItemMemberSpan.Start);
          member.A = &item;
          member.Text = std::u16string(n.ItemMember.value_or(u""));
          member.Name = Names::Intern(member.Text);
          shape->Expression = &member;
        }
        plan.Function = shape;
        // DotMember on the plan says that the shorthand may still be read on its owner, and
        // LowerArguments clears it for a call's argument. DotWord on the shape stays, so the
        // origin as a shorthand can still be seen afterwards.
        if (n.ItemMember) {
          shape->DotWord = std::u16string(*n.ItemMember);
          shape->BareDot = n.IsBareDot();
          plan.DotMember = true;
          plan.Text = std::u16string(*n.ItemMember);
          plan.Inclusive = n.IsBareDot();
          ++dot_reads_;
        }
        return &plan;
      }
      plan.Function = LambdaShape(n, origin);
      return &plan;
    }
    case ExprKind::FunctionBlock: {
      // LambdaShape takes a function's block itself and doesn't lower it here, so a block that
      // reaches this case stands somewhere else. It fails when it is run, not while the module is
      // read.
      ExprPlan& plan = Begin(ExprOp::Invalid, node, origin, start);
      plan.Text = u"A { } block can only be a function's body.";
      return &plan;
    }
    case ExprKind::Range: {
      const auto& n = static_cast<const RangeNode&>(*node);
      ExprPlan& plan = Begin(ExprOp::Range, node, origin, start);
      plan.A = Lower(Raw(n.Start), origin);
      plan.B = Lower(Raw(n.End), origin);
      plan.C = Raw(n.Step) ? Lower(Raw(n.Step), origin) : nullptr;
      plan.Inclusive = n.Inclusive;
      return &plan;
    }
    case ExprKind::Match: {
      const auto& n = static_cast<const MatchNode&>(*node);
      ExprPlan& plan = Begin(ExprOp::Match, node, origin, start);
      plan.A = Lower(Raw(n.Subject), origin);
      for (const auto& arm : n.Arms) {
        MatchArmPlan out;
        for (const auto& pattern : arm->Patterns)
          out.Patterns.push_back(Lower(Raw(pattern), origin));
        out.Guard = Raw(arm->Guard) ? Lower(Raw(arm->Guard), origin) : nullptr;
        out.Body = Lower(Raw(arm->Body), origin);
        plan.Arms.push_back(std::move(out));
      }
      return &plan;
    }
    case ExprKind::Assignment: {
      const auto& n = static_cast<const AssignmentNode&>(*node);
      ExprPlan& plan = Begin(ExprOp::Assign, node, origin, start);
      plan.Text = std::u16string(n.Operator);
      plan.A = Lower(Raw(n.Target), origin);
      plan.B = Lower(Raw(n.Value), origin);
      const std::u16string_view op = n.Operator;
      plan.Binary = op.size() > 1 && op.back() == u'=' && op != u"?\?="
                        ? OperatorOf(op.substr(0, op.size() - 1))
                        : BinOp::Unknown;
      plan.PlainAssign = op == u"=";
      plan.PlainStore =
          plan.PlainAssign && (plan.A->Op == ExprOp::Variable || plan.A->Op == ExprOp::Identifier);
      // $xs = $xs->add(1): the receiver is the very variable that the result replaces, and the
      // call is marked so. The marks below cover the same idea for entries, templates and sums;
      // each compares names and shapes only, so a form that isn't recognised just stays unmarked.
      if (plan.PlainStore && plan.A->Op == ExprOp::Variable && plan.B->Op == ExprOp::MethodCall &&
          plan.B->A && plan.B->A->Op == ExprOp::Variable && plan.B->A->Name == plan.A->Name) {
        // The call was lowered just above and is not shared yet.
        const_cast<ExprPlan&>(*plan.B).AssignsBack = true;
      } else if (plan.PlainAssign && plan.B->Op == ExprOp::MethodCall && plan.B->A &&
                 SameEntry(*plan.A, *plan.B->A)) {
        const_cast<ExprPlan&>(*plan.B).AssignsBackEntry = true;
      } else if (plan.PlainAssign && plan.B->Op == ExprOp::Binary && plan.B->Binary == BinOp::Add &&
                 plan.B->A && plan.B->B && SameEntry(*plan.A, *plan.B->A)) {
        // $m.s = $m.s + piece: the sum replaces the entry its left side reads.
        const_cast<ExprPlan&>(*plan.B).AssignsBackEntry = true;
      }
      // $s = "{$s}piece": the template replaces the variable its first part is.
      if (plan.PlainStore && plan.A->Op == ExprOp::Variable && plan.B->Op == ExprOp::Template &&
          !plan.B->Inclusive && plan.B->Items.size() > 1 &&
          plan.B->Items[0]->Op == ExprOp::Variable && plan.B->Items[0]->Name == plan.A->Name) {
        const_cast<ExprPlan&>(*plan.B).AssignsBack = true;
      }
      // $s = $s + piece, and $s += piece: the sum replaces the variable its left side is.
      if (plan.PlainStore && plan.A->Op == ExprOp::Variable && plan.B->Op == ExprOp::Binary &&
          plan.B->Binary == BinOp::Add && plan.B->A && plan.B->A->Op == ExprOp::Variable &&
          plan.B->A->Name == plan.A->Name) {
        const_cast<ExprPlan&>(*plan.B).AssignsBack = true;
      }
      // $s = $s + a + b: the spine's sums, lowered just above, replace the variable too.
      if (plan.PlainStore && plan.A->Op == ExprOp::Variable) {
        // Sums nest to the left, so $s + $a + $b is ($s + $a) + $b. Walking down the left sides
        // counts 2 pieces and ends at $s, which marks the sum. One piece is the case above. With
        // more than kPieces the walk stops at a sum instead of the variable, and nothing is
        // marked.
        std::size_t pieces = 0;
        const ExprPlan* sum = plan.B;
        while (sum->Op == ExprOp::Binary && sum->Binary == BinOp::Add && sum->A && sum->B &&
               pieces < SpineSum::kPieces) {
          ++pieces;
          sum = sum->A;
        }
        if (pieces > 1 && sum->Op == ExprOp::Variable && sum->Name == plan.A->Name) {
          const_cast<ExprPlan&>(*plan.B).Spine = true;
        }
      }
      // For $s += piece the mark goes on the assignment itself, since its value is only the piece;
      // for $s = $s + piece it went on the sum.
      plan.AssignsBack = plan.Binary == BinOp::Add && plan.A->Op == ExprOp::Variable;
      return &plan;
    }
    // The cases for calls, functions, maps and matches read these nodes directly, so none should
    // come here as an expression of its own. If one does, or the parser left an error node, the
    // plan fails with this message when it is reached.
    case ExprKind::Argument:
    case ExprKind::Parameter:
    case ExprKind::MapEntry:
    case ExprKind::MatchArm:
    case ExprKind::Error: {
      ExprPlan& plan = Begin(ExprOp::Invalid, node, origin, start);
      plan.Text = u"This expression can't be read.";
      return &plan;
    }
  }
  // Reached only for a kind that no case names. It still returns a plan, which keeps the rule that
  // Lower never gives null.
  return &Begin(ExprOp::Invalid, node, origin, start);
}

}  // namespace Wendril::Core
