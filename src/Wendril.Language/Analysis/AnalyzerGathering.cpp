// What a gathering run (reports off) leaves unwalked at a script's top level: the plain
// statements that give nothing it carries, and the assignments of plain values to variables
// that nothing it walks reads. Whatever the run carries (results, the shapes calls pass,
// error fields) comes from functions, calls and error calls; an assignment feeds them only
// through a name they mention, so one whose names appear only in statements left out
// changes nothing the next run is given.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Interpreter/StackThread.h"
#include "Wendril.Core/Runtime/Values/TextHash.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Markup/TextBits.h"
#include "Wendril.Syntax/Text/UnitScan.h"

namespace Wendril::Language {

// Literals compared as views: their length is known without counting.
using namespace std::string_view_literals;

using namespace Wendril::Syntax;

namespace {

// Whether a value computes without calling anything a run carries from: no command, call,
// pipe, error call or throw, no statement block, no assignment inside, no match (its arms
// may declare). Method calls are fine: what a method is given is never carried.
bool PlainValue(const ExprNode* node) {
  if (!node) return true;
  if (Core::StackThread::StackLeft() < TypeInference::kStackReserve) return false;
  switch (node->NodeKind) {
    case ExprKind::Literal:
    case ExprKind::Variable:
    case ExprKind::Identifier:
    case ExprKind::Argument:
    case ExprKind::MethodCall:
    case ExprKind::Member:
    case ExprKind::Index:
    case ExprKind::Unary:
    case ExprKind::Binary:
    case ExprKind::Conditional:
    case ExprKind::Parameter:
    case ExprKind::Lambda:
    case ExprKind::List:
    case ExprKind::MapEntry:
    case ExprKind::Map:
    case ExprKind::Range:
      break;
    case ExprKind::CommandCall:
    case ExprKind::Call:
    case ExprKind::Cast:
    case ExprKind::Chain:
    case ExprKind::CatchExpression:
    case ExprKind::TryEach:
    case ExprKind::Throw:
    case ExprKind::Pipe:
    case ExprKind::FunctionBlock:
    case ExprKind::MatchArm:
    case ExprKind::Match:
    case ExprKind::Assignment:
    case ExprKind::Error:
      return false;
  }
  bool plain = true;
  node->ForEachChild([&plain](const ExprNode* child) { plain = plain && PlainValue(child); });
  return plain;
}

// The seeded text hash: faster on short names than the standard one.
struct WordHash {
  std::size_t operator()(std::u16string_view word) const noexcept { return Core::TextHash(word); }
};

// The ASCII units of a name, by unit: every unit of the walked text is tested.
constexpr std::array<bool, 0x80> kAsciiNameChars = [] {
  std::array<bool, 0x80> chars{};
  for (char16_t c = 0; c < 0x80; ++c) {
    chars[c] = c == u'_' || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
               (c >= u'0' && c <= u'9');
  }
  return chars;
}();

bool IsNameChar(char16_t c) { return c < 0x80 ? kAsciiNameChars[c] : TextBits::IsWordChar(c); }

// The lengths and first units of the names assigned, as bits: most words read are none of
// them, and are passed over without hashing them.
class NameHeads {
 public:
  void Add(std::u16string_view name) {
    if (name.empty()) return;
    bits_[name.size() % kLengths] |= Bit(name.front());
    firsts_ |= Bit(name.front());
  }
  // Whether a word starting with the unit may be one, before its length is known.
  bool MayStart(char16_t first) const { return (firsts_ & Bit(first)) != 0; }
  bool MayHold(const char16_t* word, std::size_t size) const {
    return (bits_[size % kLengths] & Bit(word[0])) != 0;
  }

 private:
  // Names are short: sixteen lengths tell most apart.
  static constexpr std::size_t kLengths = 16;
  static uint64_t Bit(char16_t first) { return uint64_t{1} << (first % 64); }
  std::array<uint64_t, kLengths> bits_{};
  uint64_t firsts_ = 0;
};

// Calls `visit` with the start and end of each word (a run of name units) in [begin, end)
// that starts with a unit `heads` may start a name with. The units are classed eight a step
// where they are all ASCII: a word is told by its start alone, and only the few that may be
// a name are read to their end.
template <typename Visit>
void ForEachCandidate(const char16_t* begin, const char16_t* end, const NameHeads& heads,
                      Visit visit) {
  auto read_from = [&](const char16_t* start) {
    const char16_t* stop = start + 1;
    while (stop < end && IsNameChar(*stop)) ++stop;
    visit(start, stop);
  };
  // Whether the unit before the next one read is a name unit (none before the range).
  bool after_name = false;
  auto step = [&](const char16_t* at) {
    const bool inside = IsNameChar(*at);
    if (inside && !after_name && heads.MayStart(*at)) read_from(at);
    after_name = inside;
  };
  using UnitScan::Units;
  constexpr std::size_t kStep = UnitScan::kStep;
  const char16_t* at = begin;
  for (; end - at >= static_cast<std::ptrdiff_t>(kStep); at += kStep) {
    const Units units = UnitScan::Load(at);
    if (UnitScan::HitsOf(units > 0x7F).Any()) {
      for (std::size_t i = 0; i < kStep; ++i) step(at + i);
      continue;
    }
    // A letter of either case is a lower-case one with the 0x20 bit set.
    const Units letter = (units | 0x20) - u'a';
    const Units digit = units - u'0';
    // Two bits a unit, in the order of the units.
    const std::uint32_t inside =
        UnitScan::HitsOf((letter < 26) | (digit < 10) | (units == u'_')).Bits;
    UnitScan::Hits starts{inside & ~((inside << 2) | (after_name ? 0b11u : 0u))};
    while (starts.Any()) {
      const char16_t* const start = at + starts.TakeFirst();
      if (heads.MayStart(*start)) read_from(start);
    }
    after_name = (inside >> (2 * kStep - 1)) != 0;
  }
  for (; at < end; ++at) step(at);
}

}  // namespace

bool Analyzer::AssignsPlainValues(const MarkupElement& element,
                                  std::pmr::vector<std::u16string_view>& names) {
  if (element.Name != u"do"sv || !element.Attributes.empty() || !element.FunctionBlocks.empty()) {
    return false;
  }
  for (const auto& node : element.Children) {
    const MarkupText* text = AsText(node.get());
    if (!text) return false;
    if (text->IsWhitespace()) continue;
    // An at sign or a pipe may call from inside a text's filled-in parts too.
    if (HoldsAnyOf(text->Text.Value(), u"@|")) return false;
    // Parsed as the walk parses it (the parse serves the later runs).
    const RegionParse& parse = ParseRegion(text->Text, RegionKind::Statements);
    if (!parse.Parse.Errors.empty() || !parse.Calls.empty()) return false;
    for (ExprPtr root : parse.Parse.Nodes) {
      const auto* assignment = root ? root->As<AssignmentNode>() : nullptr;
      if (!assignment || !assignment->Name || !assignment->Target) return false;
      if (!assignment->Target->Is<VariableNode>() && !assignment->Target->Is<IdentifierNode>()) {
        return false;
      }
      if (!PlainValue(assignment->Value)) return false;
      names.push_back(*assignment->Name);
    }
  }
  return true;
}

void Analyzer::PlanGathering() {
  gathering_plan_.clear();
  // The statements of the script's top level, in document order.
  struct Top {
    const MarkupElement* Element;
    // Left out when nothing walked reads them: plain statements always, assignments of
    // plain values unless a walked part names what they assign.
    bool Inert = false;
    bool Assigns = false;
    bool Plain = false;
    bool Walked = false;
  };
  std::pmr::vector<Top> tops(&run_memory_);
  std::pmr::vector<std::u16string_view> names(&run_memory_);
  // The assignments that write each name.
  std::pmr::unordered_map<std::u16string_view, std::pmr::vector<std::size_t>, WordHash> writers(
      &run_memory_);
  // Only the code form writes assignments as statements of their own.
  bool any = false;
  for (const auto& root : analysis_->Markup->Nodes) {
    const MarkupElement* document = AsElement(root.get());
    if (!document) continue;
    for (const auto& node : document->Children) {
      const MarkupElement* element = AsElement(node.get());
      any = any || (element && element->Name == u"do"sv);
    }
  }
  if (!any) return;
  for (const auto& root : analysis_->Markup->Nodes) {
    const MarkupElement* document = AsElement(root.get());
    if (!document) continue;
    for (const auto& node : document->Children) {
      const MarkupElement* element = AsElement(node.get());
      if (!element) continue;
      Top top{element};
      names.clear();
      top.Inert = top.Assigns = AssignsPlainValues(*element, names);
      for (std::u16string_view name : names) writers[name].push_back(tops.size());
      tops.push_back(top);
    }
  }
  // Without such assignments the walk judges the plain statements as it meets them.
  if (writers.empty()) return;
  for (Top& top : tops) {
    top.Plain = !top.Assigns && IsPlainStatement(top.Element->Name);
    if (top.Plain) top.Inert = GivesNoShapes(*top.Element);
  }
  // The names the walked parts mention (as words: comments and strings count too, which
  // only walks more). A name met for the first time makes its assignments walked, and
  // their own words are read in turn; each part is read once. A name's writers are
  // dropped once walked, so a name met again finds nothing (most words are no name
  // assigned here, and only looked up).
  const std::u16string& text = source_->Text();
  NameHeads heads;
  for (const auto& [name, indexes] : writers) heads.Add(name);
  std::pmr::vector<std::size_t> pending(&run_memory_);
  auto read_words = [&](std::size_t from, std::size_t to) {
    const char16_t* const begin = text.data() + std::min(from, text.size());
    const char16_t* const end = text.data() + std::min(to, text.size());
    ForEachCandidate(begin, end, heads, [&](const char16_t* start, const char16_t* stop) {
      const auto size = static_cast<std::size_t>(stop - start);
      if (!heads.MayHold(start, size)) return;
      auto written = writers.find(std::u16string_view(start, size));
      if (written == writers.end()) return;
      for (std::size_t index : written->second) {
        if (tops[index].Walked) continue;
        tops[index].Walked = true;
        pending.push_back(index);
      }
      writers.erase(written);
    });
  };
  auto span_of = [&](const Top& top) {
    const auto start = static_cast<std::size_t>(std::max(0, top.Element->Span.Start));
    return std::pair{start,
                     start + static_cast<std::size_t>(std::max(0, top.Element->Span.Length))};
  };
  // The text outside the parts left out is read first. Top-level statements follow one
  // another; should they not, every assignment is walked.
  std::size_t at = 0;
  for (const Top& top : tops) {
    if (!top.Inert) continue;
    const auto [start, end] = span_of(top);
    if (start < at) {
      gathering_plan_.clear();
      return;
    }
    read_words(at, start);
    at = end;
  }
  read_words(at, text.size());
  while (!pending.empty()) {
    const std::size_t index = pending.back();
    pending.pop_back();
    const auto [start, end] = span_of(tops[index]);
    read_words(start, end);
  }
  for (const Top& top : tops) {
    if (top.Assigns) {
      gathering_plan_.emplace(top.Element, !top.Walked);
    } else if (top.Plain) {
      gathering_plan_.emplace(top.Element, top.Inert);
    }
  }
}

}  // namespace Wendril::Language
