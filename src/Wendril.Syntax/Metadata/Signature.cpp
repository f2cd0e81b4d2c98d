/*
 * Turns parameter-list text into parameters and answers what a call needs from them: argument
 * counts, groups, binding slots, labels and whether a callback fits. Parsing runs from ParseList
 * to ParseItem, and through ParseInner back to ParseList for a nested callback. Derived answers
 * are worked out on first use and kept in a cache behind a pointer, which copies don't share.
 * Editing a field doesn't clear that cache, so parameters must be complete before the first
 * question is asked.
 */
#include "Wendril.Syntax/Metadata/Signature.h"

#include <atomic>
#include <limits>
#include <mutex>

#include "Wendril.Syntax/Expressions/ParameterList.h"
#include "Wendril.Syntax/Metadata/BindingPlan.h"
#include "Wendril.Syntax/Metadata/NativeTypes.h"
#include "Wendril.Syntax/Metadata/WordUnion.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/TopLevel.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Syntax {

namespace {

constexpr int32_t kUnbounded = std::numeric_limits<int32_t>::max();

}  // namespace

// Both caches are filled by whichever thread asks first; the raw-text kind
// follows the native type table's version.
struct ParameterInfo::Cache {
  // Guards raw_text, a string that can't be read while another thread replaces it; raw_version
  // tells which table version it belongs to.
  std::mutex lock;
  std::atomic<int32_t> raw_version{-1};
  std::optional<std::u16string> raw_text;
  // -1 is not yet known, 0 is no and 1 is yes.
  std::atomic<int8_t> non_empty{-1};
};

ParameterInfo::ParameterInfo() : cache_(std::make_unique<Cache>()) {}
ParameterInfo::ParameterInfo(std::u16string name)
    : Name(std::move(name)), cache_(std::make_unique<Cache>()) {}

// The fields are listed by hand because the cache pointer can't be copied. A field added to the
// class must be added here too, or copies lose it without an error. The packed plain answer is
// left out on purpose: the copy starts with it unknown.
ParameterInfo::ParameterInfo(const ParameterInfo& other)
    : Name(other.Name),
      Description(other.Description),
      Type(other.Type),
      Words(other.Words),
      Fields(other.Fields),
      Callback(other.Callback),
      TypeTarget(other.TypeTarget),
      Default(other.Default),
      Example(other.Example),
      Deprecated(other.Deprecated),
      TypeConstraint(other.TypeConstraint),
      Group(other.Group),
      Optional(other.Optional),
      Rest(other.Rest),
      PositionalOnly(other.PositionalOnly),
      GroupOptional(other.GroupOptional),
      cache_(std::make_unique<Cache>()) {}

ParameterInfo& ParameterInfo::operator=(const ParameterInfo& other) {
  // The copy is complete before it is moved in, so a failed allocation leaves the target as it
  // was.
  if (this != &other) *this = ParameterInfo(other);
  return *this;
}

// A move takes the cache along and leaves the source with none, so the source must be assigned
// again before IsNonEmptyText or RawText is called on it.
ParameterInfo::ParameterInfo(ParameterInfo&&) noexcept = default;
ParameterInfo& ParameterInfo::operator=(ParameterInfo&&) noexcept = default;
ParameterInfo::~ParameterInfo() = default;

std::u16string ParameterInfo::Label() const {
  if (PositionalOnly && Callback) return Callback->FunctionLabel() + (Optional ? u"?" : u"");
  std::u16string out = Name;
  if (Rest)
    out += u"...";
  else if (Optional)
    out += u"?";
  // Words go before Type because a parsed word union also has the type string: order?: asc|desc
  // must not come out as order?: string.
  if (!Words.empty())
    out += u": " + WordUnion::Write(Words);
  else if (Type)
    out += u": " + (Callback ? Callback->FunctionLabel() : *Type);
  return out;
}

// Compares the type with its spaces removed, so string(min: 1) counts but string(min: 2) doesn't.
// Relaxed order is enough: the cached byte stands alone, and threads that race store the same
// answer.
bool ParameterInfo::IsNonEmptyText() const {
  int8_t known = cache_->non_empty.load(std::memory_order_relaxed);
  if (known >= 0) return known == 1;
  bool answer = false;
  if (Type) {
    std::u16string packed;
    for (char16_t c : *Type)
      if (c != u' ') packed += c;
    answer = packed == u"string(min:1)";
  }
  cache_->non_empty.store(answer ? 1 : 0, std::memory_order_relaxed);
  return answer;
}

// Works out the quick-path answer and packs it for Plain(), whose shifts must match the ones here.
// An optional parameter of type string gets Named 2 and Given 2, with LeftOut and Absent set,
// which packs to 0x80030202. A type outside the table, such as string(min: 1), leaves Named at 0,
// so a given value isn't taken as plain.
PlainTakes ParameterInfo::WorkOutPlain() const {
  PlainTakes plain;
  if (Type) {
    std::u16string_view type = *Type;
    if (type.ends_with(u'?')) type.remove_suffix(1);
    static constexpr std::pair<std::u16string_view, BasicType> kNamed[] = {
        {u"number", BasicType::Number}, {u"string", BasicType::Text}, {u"bool", BasicType::Bool},
        {u"list", BasicType::List},     {u"map", BasicType::Map},     {u"any", BasicType::Other}};
    for (const auto& [name, basic] : kNamed) {
      if (type == name) plain.Named = PlainTakes::Bit(basic);
    }
  }
  const bool constrained = TypeConstraint != TypeArgumentConstraint::None;
  if (!constrained && !Callback && Words.empty()) {
    plain.Given = Rest || !Type ? uint8_t(0xFF) : plain.Named;
  }
  plain.LeftOut = Optional && !Rest && !constrained;
  // Unlike LeftOut, this also holds for a rest parameter, and it fails for text that must not be
  // empty.
  plain.Absent = (Optional || Rest) && !constrained && !IsNonEmptyText();
  plain_.packed.store(PlainCache::kKnown | plain.Named | uint32_t(plain.Given) << 8 |
                          uint32_t(plain.LeftOut) << 16 | uint32_t(plain.Absent) << 17,
                      std::memory_order_relaxed);
  return plain;
}

std::optional<std::u16string> ParameterInfo::RawText() const {
  // The version is read before the table is. If the table changes in between, the answer is filed
  // under the older version and the next call works it out again.
  int32_t version = NativeTypes::Version();
  std::lock_guard<std::mutex> guard(cache_->lock);
  if (cache_->raw_version.load(std::memory_order_relaxed) == version) return cache_->raw_text;
  std::optional<std::u16string> answer;
  if (Type) {
    if (*Type == u"word" || *Type == u"type") {
      answer = u"word";
    } else if (NativeTypePtr native = NativeTypes::Get(*Type); native && native->TakesBareWords) {
      answer = native->RawText;
    }
  }
  cache_->raw_text = answer;
  cache_->raw_version.store(version, std::memory_order_relaxed);
  return answer;
}

// Two callbacks fit when their argument ranges overlap: fn(value, key?) takes 1 to 2, so it fits
// fn(a, b) but not fn(a, b, c).
bool ParameterInfo::FitsCallback(const Signature& a, const Signature& b) {
  return a.MaxArgs() >= b.MinArgs() && b.MaxArgs() >= a.MinArgs();
}

// Filled on first use; each built slot list is kept until the signature goes,
// so a reference handed out stays valid when the native table changes.
struct Signature::Cache {
  // Read on every built-in call: `max_args` is stored before `min_args` publishes both, and
  // two threads that race only count the same parameters twice.
  std::atomic<int32_t> min_args{-1};
  std::atomic<int32_t> max_args{-1};
  std::once_flag names_once;
  std::vector<std::u16string> names;
  std::once_flag groups_once;
  // Points into this signature's own Parameters, so adding or removing parameters after the first
  // Groups() call can leave these pointers dangling.
  std::vector<std::vector<const ParameterInfo*>> groups;

  struct SlotSet {
    int32_t version;
    std::vector<BindingSlot> slots;
  };
  std::mutex slots_lock;
  std::atomic<const SlotSet*> slots{nullptr};
  // Owns the sets that `slots` has pointed to, outdated ones included.
  std::vector<std::unique_ptr<SlotSet>> built;
};

Signature::Signature() : cache_(std::make_unique<Cache>()) {}
Signature::Signature(std::vector<ParameterInfo> parameters)
    : Parameters(std::move(parameters)), cache_(std::make_unique<Cache>()) {}
Signature::Signature(const Signature& other)
    : Parameters(other.Parameters), cache_(std::make_unique<Cache>()) {}
// The cache is replaced along with the parameters, since its counts, names and group pointers
// describe the old ones.
Signature& Signature::operator=(const Signature& other) {
  if (this != &other) {
    Parameters = other.Parameters;
    cache_ = std::make_unique<Cache>();
  }
  return *this;
}
// Moving the vector keeps its elements where they are, so group pointers in the moved cache stay
// valid.
Signature::Signature(Signature&&) noexcept = default;
Signature& Signature::operator=(Signature&&) noexcept = default;
Signature::~Signature() = default;

// Counts the parameters that are neither optional nor rest, and stores the maximum on the same
// pass: (a, b?, c...) gives 1 and unbounded. The release store of the minimum comes last, so a
// thread that sees it also sees the maximum.
int32_t Signature::MinArgs() const {
  if (const int32_t known = cache_->min_args.load(std::memory_order_acquire); known >= 0) {
    return known;
  }
  int32_t min = 0;
  bool rest = false;
  for (const ParameterInfo& p : Parameters) {
    if (!p.Optional && !p.Rest) ++min;
    rest = rest || p.Rest;
  }
  cache_->max_args.store(rest ? kUnbounded : static_cast<int32_t>(Parameters.size()),
                         std::memory_order_relaxed);
  cache_->min_args.store(min, std::memory_order_release);
  return min;
}

int32_t Signature::MaxArgs() const {
  // Called for its side effect of filling both counts.
  if (cache_->min_args.load(std::memory_order_acquire) < 0) MinArgs();
  return cache_->max_args.load(std::memory_order_relaxed);
}

const std::vector<std::u16string>& Signature::ParameterNames() const {
  std::call_once(cache_->names_once, [this] {
    for (const ParameterInfo& p : Parameters) cache_->names.push_back(p.Name);
  });
  return cache_->names;
}

bool Signature::HasWordsOrGroups() const {
  for (const ParameterInfo& p : Parameters)
    if (!p.Words.empty() || p.Group >= 0) return true;
  return false;
}

// True when the parameters are names alone, with no types or groups; an empty list counts too.
bool Signature::IsCallback() const {
  for (const ParameterInfo& p : Parameters)
    if (p.Type || p.Group >= 0) return false;
  return true;
}

// Gathers grouped parameters into one list per group number, in order of first appearance: numbers
// 3, 1, 3 give a list of two, then a list of one. Ungrouped parameters are skipped.
const std::vector<std::vector<const ParameterInfo*>>& Signature::Groups() const {
  std::call_once(cache_->groups_once, [this] {
    std::vector<int32_t> numbers;
    for (const ParameterInfo& p : Parameters) {
      if (p.Group < 0) continue;
      size_t at = 0;
      while (at < numbers.size() && numbers[at] != p.Group) ++at;
      if (at == numbers.size()) {
        numbers.push_back(p.Group);
        cache_->groups.emplace_back();
      }
      cache_->groups[at].push_back(&p);
    }
  });
  return cache_->groups;
}

// Returns without locking while the newest set matches the native table's version. Otherwise it
// takes the lock and looks again, because another thread may have built the set while this one
// waited.
const std::vector<BindingSlot>& Signature::BindingSlots() const {
  int32_t version = NativeTypes::Version();
  const Cache::SlotSet* set = cache_->slots.load(std::memory_order_acquire);
  if (set && set->version == version) return set->slots;
  std::lock_guard<std::mutex> guard(cache_->slots_lock);
  set = cache_->slots.load(std::memory_order_relaxed);
  if (set && set->version == version) return set->slots;
  auto built = std::make_unique<Cache::SlotSet>();
  built->version = version;
  built->slots.reserve(Parameters.size());
  for (const ParameterInfo& p : Parameters) built->slots.push_back(BindingSlot::From(p));
  set = built.get();
  // Ownership is settled before the pointer is published, so readers can't be handed a set that a
  // failed push_back then frees.
  cache_->built.push_back(std::move(built));
  cache_->slots.store(set, std::memory_order_release);
  return set->slots;
}

SignatureView Signature::View() const {
  SignatureView view;
  for (const ParameterInfo& parameter : Parameters) {
    view.Parameters.push_back({parameter.Name, parameter.Optional, parameter.Rest});
  }
  view.IsCallback = IsCallback();
  view.MinArgs = MinArgs();
  view.MaxArgs = MaxArgs();
  view.FunctionLabel = FunctionLabel();
  return view;
}

std::u16string Signature::Label() const {
  using P = ParameterInfo;
  return ParameterList::Label<P>(
      Parameters, [](const P& p) { return p.Group; }, [](const P& p) { return p.GroupOptional; },
      [](const P& p) { return p.Name; },
      [](const P& p) -> std::optional<std::u16string> {
        if (!p.Words.empty()) return WordUnion::Write(p.Words);
        return p.Type;
      },
      [](const P& p) { return p.Label(); });
}

// Tells whether the parameters of `other`, passed by position, would suit this signature. Types
// are compared as text after dropping a question mark from this side only: string? here takes
// string, but string here doesn't take string?. An untyped parameter of `other` passes only where
// this side is untyped or any.
bool Signature::AcceptsPositionalCall(const Signature& other) const {
  auto n = static_cast<int32_t>(other.Parameters.size());
  if (MaxArgs() < n) return false;
  for (auto i = static_cast<size_t>(n); i < Parameters.size(); ++i)
    if (!Parameters[i].Optional && !Parameters[i].Rest) return false;
  for (int32_t i = 0; i < n; ++i) {
    if (Parameters.empty()) return false;
    // More arguments than parameters get this far only when there is a rest parameter, and the
    // last parameter then stands for the extra ones.
    const ParameterInfo& mine =
        static_cast<size_t>(i) < Parameters.size() ? Parameters[i] : Parameters.back();
    if (!mine.Words.empty()) return false;
    if (!mine.Type) continue;
    std::u16string_view type = *mine.Type;
    if (type.ends_with(u'?')) type.remove_suffix(1);
    if (type == u"any") continue;
    const std::optional<std::u16string>& theirs = other.Parameters[i].Type;
    if (!theirs || type != *theirs) return false;
  }
  return true;
}

bool Signature::TakesNamesOnly(std::size_t count) const {
  // Such a function takes exactly `count` arguments, each of any type.
  if (IsCallback()) {
    return static_cast<int64_t>(count) >= MinArgs() && MaxArgs() >= static_cast<int64_t>(count);
  }
  // With types or groups present, the count must equal the whole list, optional parameters
  // included.
  return count == Parameters.size();
}

namespace {

// Package signatures nest a callback or two inside another; past this many
// levels a callback's own parameters are left unread (any function fits), so
// a generated text cannot exhaust the stack.
constexpr int32_t kMaxCallbackDepth = 32;

std::vector<ParameterInfo> ParseList(std::u16string_view text, int32_t depth);

// Reads the text between the brackets of a callback, `open` being the index just after the first
// one. The last closing bracket ends it, so nested callbacks stay inside; with none, the rest of
// the text is read.
std::shared_ptr<const Signature> ParseInner(std::u16string_view item, size_t open, int32_t depth) {
  if (depth >= kMaxCallbackDepth) return nullptr;
  size_t close = item.rfind(u')');
  if (close == std::u16string_view::npos || close < open) close = item.size();
  return std::make_shared<const Signature>(ParseList(item.substr(open, close - open), depth + 1));
}

ParameterInfo ParseItem(std::u16string_view raw, int32_t depth) {
  std::u16string_view item = Trimming::Trim(raw);
  ParameterInfo p;
  // Tested before the colon search, because a bare fn(a: string) has a colon that belongs to its
  // inner parameter.
  if (item.starts_with(u"fn(")) {
    p.Name = u"fn";
    p.Type = u"fn";
    p.PositionalOnly = true;
    p.Optional = item.ends_with(u")?");
    p.Callback = ParseInner(item, 3, depth);
    return p;
  }
  std::u16string_view name = item;
  std::optional<std::u16string_view> type;
  // The first colon splits name from type, so size: string(min: 1) keeps the second one within its
  // type.
  size_t colon = item.find(u':');
  if (colon != std::u16string_view::npos) {
    name = Trimming::Trim(item.substr(0, colon));
    type = Trimming::Trim(item.substr(colon + 1));
  }
  if (type) {
    // For order?: asc|desc this stores the words asc and desc with type string, and the name's
    // question mark is handled further down.
    if (std::optional<std::vector<std::u16string>> words = WordUnion::Words(*type)) {
      p.Words = std::move(*words);
      p.Type = u"string";
    } else if (type->size() > 2 && type->starts_with(u"fn(") && type->ends_with(u')')) {
      p.Type = u"fn";
      p.Callback = ParseInner(*type, 3, depth);
      // This branch returns early, so it must take the question mark off the name itself.
      if (name.ends_with(u'?')) {
        p.Optional = true;
        name.remove_suffix(1);
      }
      p.Name = std::u16string(name);
      return p;
    } else {
      p.Type = std::u16string(*type);
    }
  }
  if (name.ends_with(u"...")) {
    p.Rest = true;
    name.remove_suffix(3);
  } else if (name.ends_with(u'?')) {
    p.Optional = true;
    name.remove_suffix(1);
  }
  p.Name = std::u16string(name);
  return p;
}

std::vector<ParameterInfo> ParseList(std::u16string_view text, int32_t depth) {
  std::vector<ParameterInfo> parameters;
  if (Trimming::IsWhiteSpaceOnly(text)) return parameters;
  // A bar may separate the alternatives of a group or just the words of a union. The group reader
  // is tried first, and if it finds no group the text is split at commas as usual.
  if (text.find(u'|') != std::u16string_view::npos) {
    std::vector<ParameterEntry> entries = ParameterList::Read(text);
    bool grouped = false;
    for (const ParameterEntry& e : entries) grouped = grouped || e.Group >= 0;
    if (grouped) {
      for (const ParameterEntry& e : entries) {
        if (e.Group < 0) {
          // The entry's own slice of the text is parsed again, so callbacks and words in it are
          // read as in an ungrouped list.
          parameters.push_back(ParseItem(text.substr(e.Start, e.Length), depth));
          continue;
        }
        ParameterInfo p(e.Name);
        p.Type = e.Type;
        // Marked optional so that MinArgs doesn't count each alternative as required;
        // GroupOptional holds the answer for the group as a whole.
        p.Optional = true;
        p.Group = e.Group;
        p.GroupOptional = e.IsGroupOptional;
        parameters.push_back(std::move(p));
      }
      return parameters;
    }
  }
  // Only top-level commas split, which keeps by: fn(value, key?) in one piece. Blank parts are
  // dropped, so a trailing comma adds no parameter.
  for (const TopLevel::Part& part : TopLevel::Parts(text, u',')) {
    if (Trimming::IsWhiteSpaceOnly(part.Text)) continue;
    parameters.push_back(ParseItem(part.Text, depth));
  }
  return parameters;
}

}  // namespace

Signature Signature::Parse(std::u16string_view text) { return Signature(ParseList(text, 0)); }

}  // namespace Wendril::Syntax
