// Null flow: a member read or method call on a value that may be null (a
// function declared to return an optional type, an optional field, a
// variable or parameter declared optional) is a warning unless the code
// visibly guards it. The analysis is textual and local: a variable is
// followed back to its last plain assignment, guards are conditions on the
// same text (white space aside), and anything unclear stays silent.
#include <unordered_map>
#include <unordered_set>

#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Catalog/LanguageCatalog.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Metadata/CallableInfo.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Language {

// Literals compared as views: their length is known without counting.
using namespace std::string_view_literals;

using namespace Wendril::Syntax;

// The element children of one parent as the statement guards read them,
// worked out once per parent.
struct Analyzer::NullFlowSiblings {
  // Kept in document order, so comparing two places tells which sibling comes first.
  std::vector<const MarkupElement*> Elements;
  // Gives an element's place, which is the same in Elements, Previous and Next because the three
  // grow together.
  std::unordered_map<const MarkupElement*, std::size_t> Index;
  // The sibling element before and after each (comments and blank text
  // between don't count, other text does), or null.
  std::vector<const MarkupElement*> Previous;
  // Filled in late: an entry stays null until the following sibling element is read.
  std::vector<const MarkupElement*> Next;
  // Indexes of the `if` elements that always leave and have no branch after them.
  std::vector<std::size_t> EarlyExits;
};

// What the null checks work out once and reuse for the rest of the analysis. The sibling tables
// are keyed by element address, so the markup must neither move nor change while this is kept.
struct Analyzer::NullFlowState {
  // Asked with a view of a method's name, so a lookup builds no text.
  std::optional<
      std::unordered_set<std::u16string, Catalog::LanguageCatalog::ExactHash, std::equal_to<>>>
      takes_null;
  // SiblingsOf hands out references into this map; an unordered_map keeps them valid as it grows.
  std::unordered_map<const MarkupElement*, NullFlowSiblings> siblings;
};

namespace {

// Each assignment followed adds one to the depth, which starts at 0, so four are followed and a
// fifth ends in silence. The bound also ends a walk in which an assigned value leads back to the
// same variable.
constexpr int kMaxFollowed = 4;

// A span outside the text gives an empty view; the test has to come first because substr throws
// when the start lies past the end.
std::u16string_view SpanText(std::u16string_view text, TextSpan span) {
  if (span.Start < 0 || span.Length < 0 || span.End() > static_cast<int32_t>(text.size())) {
    return {};
  }
  return text.substr(static_cast<std::size_t>(span.Start), static_cast<std::size_t>(span.Length));
}

bool IsNullLiteral(ExprPtr node) {
  const auto* literal = node ? node->As<LiteralNode>() : nullptr;
  return literal && literal->Kind == LiteralKind::Null;
}

// "User? " counts as optional, since the blanks are trimmed first; a missing type does not.
bool EndsOptional(const std::optional<std::u16string>& type) {
  return type && Trimming::Trim(*type).ends_with(u'?');
}

bool IsAnd(std::u16string_view op) { return op == u"&&"sv || op == u"and"sv; }
bool IsOr(std::u16string_view op) { return op == u"||"sv || op == u"or"sv; }

// The root of the region that holds the node.
ExprPtr RootHolding(const ExpressionRegion& region, ExprPtr node) {
  for (ExprPtr root : region.Parse->Nodes) {
    if (root && root->Span.Start <= node->Span.Start && node->Span.End() <= root->Span.End()) {
      return root;
    }
  }
  return nullptr;
}

}  // namespace

// Makes texts comparable whatever their spacing: "$user . name" and "$user.name" both give
// "$user.name". A span outside the text gives an empty string, on which CheckMaybeNull gives up.
std::u16string Analyzer::Squeeze(TextSpan span, std::u16string_view text) {
  std::u16string out;
  if (span.Start < 0 || span.End() > static_cast<int32_t>(text.size())) return out;
  for (char16_t c : SpanText(text, span)) {
    if (!CharClass::IsWhiteSpace(c)) out.push_back(c);
  }
  return out;
}

Analyzer::NullFlowState& Analyzer::NullFlow() {
  if (!null_flow_) null_flow_ = std::make_shared<NullFlowState>();
  return *null_flow_;
}

// A method counts as callable on null when the catalog has one of that exact name with receiver
// type `any`, even if other receivers have a method of the same name. The set of names is built at
// the first question.
bool Analyzer::TakesNull(std::u16string_view method) {
  auto& names = NullFlow().takes_null;
  if (!names) {
    names.emplace();
    for (const auto& callable : catalog_.Methods()) {
      if (callable->ReceiverType == u"any"sv) names->insert(callable->Name);
    }
  }
  return names->find(method) != names->end();
}

// Looks for a reason the target may be null, then for a guard, and reports only when there is a
// reason and no guard. `operation` goes into the message as it stands, so it must read well before
// "on null stops the script".
void Analyzer::CheckMaybeNull(ExprPtr target, std::u16string_view operation,
                              const ExpressionRegion& region) {
  // A run whose reports are thrown away has nothing to learn here.
  if (!reports_ || !target || region.Parse->Nodes.empty() || FaultsHandled()) return;
  ExprPtr root = RootHolding(region, target);
  if (!root) return;
  // The text is both the verdict and the reason shown in brackets; without one there is nothing to
  // report.
  std::optional<std::u16string> source = NullSource(target, region, 0);
  if (!source) return;
  const std::u16string_view text = region.Source.Value();
  const std::u16string squeezed = Squeeze(target->Span, text);
  if (squeezed.empty()) return;
  // Guards in the same expression are tried first, then those of the markup around it.
  if (GuardedWithin(root, target, squeezed, text) ||
      GuardedByStatements(region.Element, squeezed)) {
    return;
  }
  const std::u16string shown(Trimming::Trim(SpanText(text, target->Span)));
  // A variable or member can be tested by repeating its text, while a call would run a second
  // time.
  const std::u16string hint =
      target->Is<VariableNode>() || target->Is<MemberNode>()
          ? u"Check it first (if " + shown + u" != null), or give a default with ??."
          : u"Keep it in a variable and check that first, or give a default with ??.";
  Report(region.ToSource(target->Span), DiagnosticSeverity::Warning, u"WD5018",
         Wording::Format(shown, u" may be null (", *source, u"), and ", std::u16string(operation),
                         u" on null stops the script. ", hint));
}

// Gives the reason a value may be null as a phrase for the message, such as "@find() returns
// User?", or nothing when the code doesn't show one. Calls, members and variables are judged;
// other kinds of node give nothing.
std::optional<std::u16string> Analyzer::NullSource(ExprPtr node, const ExpressionRegion& region,
                                                   int depth) {
  if (!node || depth > kMaxFollowed || !region.Scope) return std::nullopt;
  if (const auto* call = node->As<CommandCallNode>()) {
    // Node positions count from the start of the region but scopes are laid out in source
    // positions, so each lookup converts first.
    const int32_t at = region.ToSource(node->Span.Start);
    const Symbol* function = region.Scope->Innermost(at)->Lookup(call->Name, at, false);
    if (!function || function->Kind != SymbolKind::Function || !function->Element) {
      return std::nullopt;
    }
    const std::u16string_view* returns = function->Element->GetAttributeValue(u"returns"sv);
    if (!returns) return std::nullopt;
    const std::u16string_view type = Trimming::Trim(*returns);
    if (!type.ends_with(u'?')) return std::nullopt;
    return u"@" + std::u16string(call->Name) + u"() returns " + std::u16string(type);
  }
  if (const auto* member = node->As<MemberNode>()) {
    // A null-safe read gives no reason, whatever its field is declared as.
    if (member->NullSafe || member->Name.empty()) return std::nullopt;
    const TypeShape* shape = Infer(member->Target, region);
    if (!shape || shape->Table()) return std::nullopt;
    const FieldInfo* field = shape->Fields.Find(member->Name);
    if (!field || !field->Nullable) return std::nullopt;
    const std::optional<std::u16string> type = field->ValueType();
    // A nullable field that holds a collection is passed over too: "string[]?" gives no warning.
    if (!type || IsCollection(*type)) return std::nullopt;
    // Only a plain variable is traced back to the value it was made from; in `$a.b.c` the target
    // `$a.b` is a member, so the field's declaration decides.
    if (const auto* variable = member->Target->As<VariableNode>();
        variable && GivenWhenMade(*variable, member->Name, region)) {
      return std::nullopt;
    }
    return shape->Name.value_or(u"its type") + u"." + std::u16string(member->Name) + u" is " +
           *type;
  }
  if (const auto* variable = node->As<VariableNode>()) {
    return VariableNullSource(*variable, region, depth);
  }
  return std::nullopt;
}

// The last assignment outweighs the declaration: a variable declared `User?` but last assigned
// from a function that returns `User` gives no reason. The declared type is read only when no
// assigned value is found. NullSource has already made sure that the region has a scope.
std::optional<std::u16string> Analyzer::VariableNullSource(const VariableNode& node,
                                                           const ExpressionRegion& region,
                                                           int depth) {
  const int32_t at = region.ToSource(node.Span.Start);
  const Symbol* symbol = region.Scope->Innermost(at)->Lookup(node.Name, at, false);
  if (!symbol || (symbol->Kind != SymbolKind::Variable && symbol->Kind != SymbolKind::Parameter)) {
    return std::nullopt;
  }
  const std::optional<std::u16string>& declared =
      symbol->Kind == SymbolKind::Parameter ? symbol->ParameterType() : symbol->VariableType();
  const Assigned last = LastAssignment(*symbol, at);
  if (last.Value) {
    // A plain null assigned last gives no reason, even when the declared type is optional.
    if (IsNullLiteral(last.Value)) return std::nullopt;
    // The value is judged in the region it was written in, because its spans count from there.
    return NullSource(last.Value, *last.Region, depth + 1);
  }
  if (!EndsOptional(declared)) return std::nullopt;
  return u"$" + symbol->Name + u" is declared " + std::u16string(Trimming::Trim(*declared));
}

// Goes by order in the text, not by order of running: an assignment inside an earlier branch
// counts like any other. Callers must test Value, which is null when nothing was found.
Analyzer::Assigned Analyzer::LastAssignment(const Symbol& symbol, int32_t position) {
  // Sorted by start: the latest one before the use that writes this very
  // variable wins, found walking back from the use.
  const std::vector<DocumentAnalysis::Assignment>& all = analysis_->AssignmentsTo(symbol.Name);
  // Finds the first assignment at or after the use. With starts 10, 40 and 90 and a use at 60 it
  // lands on 90, and the walk back begins at 40.
  auto end = std::lower_bound(
      all.begin(), all.end(), position,
      [](const DocumentAnalysis::Assignment& a, int32_t offset) { return a.Start < offset; });
  while (end != all.begin()) {
    --end;
    ++analysis_->Steps;
    if (SameSymbol(*end->Region, symbol, end->Check)) return {end->Value, end->Region};
  }
  return {};
}

// Compares the symbol itself and not its name, so an assignment to another variable of the same
// name in a different scope is not mistaken for this one.
bool Analyzer::SameSymbol(const ExpressionRegion& region, const Symbol& symbol, int32_t offset) {
  if (!region.Scope) return false;
  if (region.Scope->Innermost(offset)->Lookup(symbol.Name, offset, false) == &symbol) return true;
  return region.Scope->Lookup(symbol.Name, offset, false) == &symbol;
}

// True when the variable's last assigned value is a call that was given this field with something
// other than a literal null, either as a named argument or as an entry of a map argument. The
// first mention of the field decides; if there is none, the answer is false.
bool Analyzer::GivenWhenMade(const VariableNode& node, std::u16string_view field,
                             const ExpressionRegion& region) {
  const int32_t at = region.ToSource(node.Span.Start);
  const Symbol* symbol = region.Scope->Innermost(at)->Lookup(node.Name, at, false);
  if (!symbol) return false;
  const Assigned last = LastAssignment(*symbol, at);
  NodeList<ArgumentNode> arguments;
  if (const auto* call = last.Value ? last.Value->As<CallNode>() : nullptr) {
    arguments = call->ArgumentList->Items;
  } else if (const auto* command = last.Value ? last.Value->As<CommandCallNode>() : nullptr) {
    arguments = command->Arguments();
  }
  for (const ArgumentNode* argument : arguments) {
    // A named argument either is the field or is skipped whole, so a map passed under another name
    // is not searched.
    if (argument->Name) {
      if (*argument->Name == field) return argument->Value && !IsNullLiteral(argument->Value);
      continue;
    }
    const auto* map = argument->Value ? argument->Value->As<MapNode>() : nullptr;
    if (!map) continue;
    for (const MapEntryNode* entry : map->Entries) {
      if (entry->Key == field) return entry->Value && !IsNullLiteral(entry->Value);
    }
  }
  return false;
}

// Trims on both sides of the question marks, so "map ?" becomes "map" and "string[]?" becomes
// "string[]"; both are collections.
bool Analyzer::IsCollection(std::u16string_view type) {
  type = Trimming::Trim(type);
  while (type.ends_with(u'?')) type.remove_suffix(1);
  type = Trimming::Trim(type);
  return type.ends_with(u"[]") || type == u"list"sv || type == u"map"sv || type == u"set"sv ||
         type.starts_with(u"set(") || type.starts_with(u"map(") || type.starts_with(u"list(");
}

// Tells whether the condition turning out as `when_true` says proves the squeezed text non-null.
// False means only that nothing is proved. `text` must be the text the condition was parsed from,
// since its spans index into it.
bool Analyzer::Guards(ExprPtr condition, std::u16string_view squeezed, bool when_true,
                      std::u16string_view text) {
  if (!condition) return false;
  if (const auto* binary = condition->As<BinaryNode>()) {
    const std::u16string_view op = binary->Operator;
    if (op == u"!="sv || op == u"=="sv || op == u"!=="sv || op == u"==="sv) {
      ExprPtr subject = nullptr;
      if (IsNullLiteral(binary->Right)) {
        subject = binary->Left;
      } else if (IsNullLiteral(binary->Left)) {
        subject = binary->Right;
      }
      if (!subject || Squeeze(subject->Span, text) != squeezed) return false;
      // `$u != null` proves it when true, `$u == null` when false.
      return op == u"!="sv || op == u"!=="sv ? when_true : !when_true;
    }
    // A true "and" means both sides held, so either may give the proof; a false one doesn't tell
    // which side failed.
    if (IsAnd(op)) {
      if (!when_true) return false;
      return Guards(binary->Left, squeezed, true, text) ||
             Guards(binary->Right, squeezed, true, text);
    }
    // The mirror case: a false "or" means both sides failed, so `$u == null or $u.age < 3` proves
    // `$u` when false.
    if (IsOr(op)) {
      if (when_true) return false;
      return Guards(binary->Left, squeezed, false, text) ||
             Guards(binary->Right, squeezed, false, text);
    }
    if (op == u"is"sv) {
      return when_true && binary->Left && Squeeze(binary->Left->Span, text) == squeezed;
    }
  }
  if (const auto* unary = condition->As<UnaryNode>();
      unary && (unary->Operator == u"not"sv || unary->Operator == u"!"sv)) {
    // Negation swaps the outcome asked about: `not` before `$u == null` being true asks whether
    // `$u == null` being false is a proof, and it is.
    return Guards(unary->Operand, squeezed, !when_true, text);
  }
  if (condition->Is<CastNode>() || condition->Is<LambdaNode>()) return false;
  // A bare value used as a condition proves itself when it holds, as in `$u ? $u.name : ""`.
  return when_true && Squeeze(condition->Span, text) == squeezed;
}

// Walks from the root of the expression down to the target and asks at each node on the way
// whether the target is evaluated only after a test that proves it. It stops at the target, as
// nothing below that can guard it.
bool Analyzer::GuardedWithin(ExprPtr node, ExprPtr target, std::u16string_view squeezed,
                             std::u16string_view text) {
  if (!node || node == target) return false;
  const int32_t at = target->Span.Start;
  auto inside = [at](ExprPtr part) {
    return part && part->Span.Start <= at && at <= part->Span.End();
  };
  if (!inside(node)) return false;
  if (const auto* binary = node->As<BinaryNode>()) {
    // The right side of "and" runs only when the left was true, that of "or" only when it was
    // false, so each asks Guards for that outcome.
    if (IsAnd(binary->Operator) && inside(binary->Right) &&
        Guards(binary->Left, squeezed, true, text)) {
      return true;
    }
    if (IsOr(binary->Operator) && inside(binary->Right) &&
        Guards(binary->Left, squeezed, false, text)) {
      return true;
    }
  } else if (const auto* conditional = node->As<ConditionalNode>()) {
    if (inside(conditional->WhenTrue) && Guards(conditional->Condition, squeezed, true, text)) {
      return true;
    }
    if (inside(conditional->WhenFalse) && Guards(conditional->Condition, squeezed, false, text)) {
      return true;
    }
  }
  bool guarded = false;
  node->ForEachChild([&](ExprPtr child) {
    // Once a guard is found the remaining children are skipped; those that don't hold the target
    // return at once.
    if (!guarded && child) guarded = GuardedWithin(child, target, squeezed, text);
  });
  return guarded;
}

// Builds the parent's table on the first request. The entry is in the map before it is filled, so
// nothing called while filling may ask for the same parent.
const Analyzer::NullFlowSiblings& Analyzer::SiblingsOf(const MarkupElement& parent) {
  auto [entry, made] = NullFlow().siblings.try_emplace(&parent);
  NullFlowSiblings& table = entry->second;
  if (!made) return table;
  const MarkupElement* last = nullptr;
  for (const auto& child : parent.Children) {
    ++analysis_->Steps;
    if (const MarkupElement* element = AsElement(child.get())) {
      table.Index.emplace(element, table.Elements.size());
      table.Previous.push_back(last);
      table.Next.push_back(nullptr);
      // Links both ways when the later sibling arrives: for `if`, blank text, `else`, the `if`
      // gets `else` as its next. Other text between them resets `last` and leaves both links null.
      if (last) table.Next[table.Index[last]] = element;
      table.Elements.push_back(element);
      last = element;
    } else if (const MarkupText* text = AsText(child.get()); text && !text->IsWhitespace()) {
      last = nullptr;
    }
  }
  // Needs a second pass because an element's next sibling is unknown until the whole list is read.
  // Places are added in rising order, which GuardedByStatements relies on to stop early.
  for (std::size_t i = 0; i < table.Elements.size(); ++i) {
    const MarkupElement* element = table.Elements[i];
    const MarkupElement* next = table.Next[i];
    const bool branch_after = next && (next->Name == u"elif"sv || next->Name == u"else"sv);
    if (element->Name == u"if"sv && !branch_after && ExitsAlways(*element)) {
      table.EarlyExits.push_back(i);
    }
  }
  return table;
}

bool Analyzer::HasElse(const MarkupElement& if_element) {
  if (!if_element.Parent) return false;
  const NullFlowSiblings& table = SiblingsOf(*if_element.Parent);
  auto found = table.Index.find(&if_element);
  if (found == table.Index.end()) return false;
  const MarkupElement* next = table.Next[found->second];
  return next && (next->Name == u"elif"sv || next->Name == u"else"sv);
}

// Only the last child element is looked at: an `if` ending in `return` leaves, while one ending in
// a nested `if` is not taken to, whatever that one holds. An empty `if` doesn't leave.
bool Analyzer::ExitsAlways(const MarkupElement& if_element) {
  const MarkupElement* last = nullptr;
  for (const auto& child : if_element.Children) {
    if (const MarkupElement* element = AsElement(child.get())) last = element;
  }
  if (!last) return false;
  const std::u16string& name = last->Name;
  return name == u"return"sv || name == u"throw"sv || name == u"break"sv || name == u"continue"sv ||
         name == u"exit"sv;
}

bool Analyzer::TestGuards(const MarkupElement& element, std::u16string_view squeezed,
                          bool when_true) {
  const ExpressionRegion* test = analysis_->AttributeRegion(&element, u"test");
  if (!test || test->Parse->Nodes.empty()) return false;
  return Guards(test->Parse->Nodes.front(), squeezed, when_true, test->Source.Value());
}

// A later branch runs only when every test before it failed, so one test whose failure proves the
// value is enough. After `if` with `$u == null`, the `else` has a non-null `$u`.
bool Analyzer::EarlierBranchesGuard(const MarkupElement& branch, std::u16string_view squeezed) {
  if (!branch.Parent) return false;
  // The branches before it, back to the `if` that opens the chain.
  const NullFlowSiblings& table = SiblingsOf(*branch.Parent);
  auto found = table.Index.find(&branch);
  const MarkupElement* earlier =
      found == table.Index.end() ? nullptr : table.Previous[found->second];
  while (earlier && (earlier->Name == u"elif"sv || earlier->Name == u"if"sv)) {
    if (TestGuards(*earlier, squeezed, false)) return true;
    // The opening `if` ends the chain; what stands before it is another statement.
    if (earlier->Name == u"if"sv) break;
    earlier = table.Previous[table.Index.at(earlier)];
  }
  return false;
}

// Climbs from the element to the top of the markup. At each level it asks whether the parent's
// test, the branches before the parent, or an earlier sibling that leaves proves the value.
bool Analyzer::GuardedByStatements(const MarkupElement* element, std::u16string_view squeezed) {
  // An elif's own test runs only when the tests before it failed.
  if (element && element->Name == u"elif"sv && EarlierBranchesGuard(*element, squeezed))
    return true;
  for (const MarkupElement* p = element; p && p->Parent; p = p->Parent) {
    const MarkupElement& s = *p->Parent;
    if ((s.Name == u"if"sv || s.Name == u"elif"sv || s.Name == u"while"sv) &&
        TestGuards(s, squeezed, true)) {
      return true;
    }
    if ((s.Name == u"elif"sv || s.Name == u"else"sv) && EarlierBranchesGuard(s, squeezed)) {
      return true;
    }
    const NullFlowSiblings& table = SiblingsOf(s);
    if (auto found = table.Index.find(p); found != table.Index.end()) {
      // An `if` on `$u == null` that returns proves `$u` for all siblings after it. With exits at
      // places 1 and 4 and this element at 3, only 1 is tested.
      for (std::size_t exit : table.EarlyExits) {
        if (exit >= found->second) break;
        if (TestGuards(*table.Elements[exit], squeezed, false)) return true;
      }
    }
    // A function body runs when it is called, not where it stands, so guards outside it prove
    // nothing. The test comes last so that early exits directly in the body still count.
    if (s.Name == u"fn"sv || s.Name == u"method"sv || s.Name == u"construct"sv ||
        s.GetAttribute(u"params"sv)) {
      return false;
    }
  }
  return false;
}

}  // namespace Wendril::Language
