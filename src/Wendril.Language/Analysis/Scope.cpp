#include "Wendril.Language/Analysis/Scope.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "Wendril.Language/Analysis/TypeShape.h"

namespace Wendril::Language::Analysis {

// A root given no memory gets a resource that refuses: its first list fails at once, instead
// of lists that would never be given back.
Scope::Scope(Scope* parent, int32_t start, int32_t length, std::pmr::memory_resource* memory)
    : memory_(memory   ? memory
              : parent ? parent->memory_
                       : std::pmr::null_memory_resource()),
      Parent(parent),
      Start(start),
      Length(length < 0 ? 0 : length),
      root_(parent ? parent->root_ : this) {
  if (parent) {
    Steps = parent->Steps;
    if (!parent->Children.empty() && parent->Children.back()->Start > start) {
      parent->children_sorted_ = false;
    }
    parent->Children.PushBack(*memory_, this);
    ++root_->changes_;
  } else {
    below_.Assign(*memory_, kBelowWords, 0);
  }
}

void Scope::SetTypeShape(Language::TypeShape* shape) {
  type_shape_ = shape;
  if (shape && Parent) root_->typed_below_ = true;
}

Scope::NameEntry* Scope::FindEntry(const Key& key) {
  const uint64_t hash = key.Hash();
  const std::size_t mask = table_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    NameEntry& entry = table_[i];
    if (entry.Hash == 0) return nullptr;
    if (entry.Hash == hash && Names(entry.Name, key)) return &entry;
  }
}

void Scope::AddEntry(uint64_t hash, FewName name) {
  // At most half full, so that a probe ends soon; the table doubles from 32.
  if ((table_count_ + 1) * 2 > table_.size()) {
    const ArenaList<NameEntry> old = table_;
    table_ = {};
    table_.Assign(*memory_, old.size() < 16 ? 32 : old.size() * 2, NameEntry{});
    table_count_ = 0;
    for (const NameEntry& entry : old) {
      if (entry.Hash) AddEntry(entry.Hash, entry.Name);
    }
  }
  const std::size_t mask = table_.size() - 1;
  std::size_t i = hash & mask;
  while (table_[i].Hash) i = (i + 1) & mask;
  table_[i] = {hash, name};
  ++table_count_;
}

// Nothing is freed: the lists' memory goes with the arena's, and the arena runs no destructor.
static_assert(std::is_trivially_destructible_v<Scope>);

uint32_t Scope::AddText(std::u16string_view name) {
  if (text_size_ + name.size() > text_room_) Grow(declaration_count_, text_size_ + name.size());
  const uint32_t at = text_size_;
  std::copy(name.begin(), name.end(), text_ + at);
  text_size_ += static_cast<uint32_t>(name.size());
  return at;
}

void Scope::Grow(std::size_t declarations, std::size_t text) {
  if (declarations > declaration_room_) {
    std::size_t room = std::max<std::size_t>(declaration_room_ * 2, declarations);
    auto* moved = static_cast<Declaration*>(
        memory_->allocate(room * sizeof(Declaration), alignof(Declaration)));
    std::copy(declarations_, declarations_ + declaration_count_, moved);
    declarations_ = moved;
    declaration_room_ = static_cast<uint32_t>(room);
  }
  if (text > text_room_) {
    std::size_t room = std::max<std::size_t>(text_room_ * 2, text);
    auto* moved =
        static_cast<char16_t*>(memory_->allocate(room * sizeof(char16_t), alignof(char16_t)));
    std::copy(text_, text_ + text_size_, moved);
    text_ = moved;
    text_room_ = static_cast<uint32_t>(room);
  }
}

void Scope::ReserveNames(std::pair<std::size_t, std::size_t> room) {
  if (declaration_count_ != 0) return;
  Grow(room.first, room.second);
  if (room.first <= kFewNames) return;
  // At most half full, as AddEntry keeps it.
  std::size_t size = 32;
  while (size < room.first * 2) size *= 2;
  table_.Assign(*memory_, size, NameEntry{});
}

void Scope::Declare(Symbol* symbol, int32_t visible_from) {
  if (!symbol) return;
  const Key key(symbol->Name);
  if (Parent) {
    const uint32_t bit = BelowBit(key);
    root_->below_[bit / 64] |= uint64_t{1} << (bit % 64);
  }
  const auto index = static_cast<int32_t>(declaration_count_);
  const std::u16string_view name = key.Text;
  int32_t previous = -1;
  if (table_.empty()) {
    if (FewName* same = FindFew(key)) {
      previous = same->Latest;
      same->Latest = index;
      AddDeclaration({symbol, visible_from, previous});
      return;
    }
    if (few_count_ < kFewNames) {
      few_[few_count_++] = {key.Head, AddText(name), static_cast<uint32_t>(name.size()), index};
      AddDeclaration({symbol, visible_from, previous});
      return;
    }
    // The few names move into the table, their texts staying where they are.
    for (std::size_t i = 0; i < few_count_; ++i)
      AddEntry(Core::TextHash(FewText(few_[i])), few_[i]);
    few_count_ = 0;
  }
  if (NameEntry* entry = FindEntry(key)) {
    previous = entry->Name.Latest;
    entry->Name.Latest = index;
  } else {
    AddEntry(key.Hash(), {key.Head, AddText(name), static_cast<uint32_t>(name.size()), index});
  }
  AddDeclaration({symbol, visible_from, previous});
}

// Every declaration chained from a name's latest was made under that name: a declared
// symbol's name is never changed (Symbol::Name), so the chain's names need no comparing.
template <typename Accept>
Symbol* Scope::Own(const Key& key, int32_t offset, Accept accept) const {
  for (int32_t i = LatestOf(key); i >= 0; i = declarations_[i].Previous) {
    Step();
    const Declaration& d = declarations_[i];
    if (d.VisibleFrom <= offset && accept(d.Target)) return d.Target;
  }
  return nullptr;
}

Symbol* Scope::Lookup(std::u16string_view name, int32_t offset, bool with_type_methods) const {
  const Key key(name);
  // Every scope on the way up would miss: the root answers.
  if (OnlyAtRoot(key, with_type_methods)) return root_->AtRoot(key, offset);
  return WalkUp(key, offset, with_type_methods);
}

Symbol* Scope::WalkUp(const Key& key, int32_t offset, bool with_type_methods) const {
  for (const Scope* scope = this; scope->Parent; scope = scope->Parent) {
    if (with_type_methods && scope->type_shape_) {
      if (Symbol* const* method = scope->type_shape_->Methods.Find(key.Text)) return *method;
    }
    if (Symbol* own = scope->Own(key, offset, [](const Symbol*) { return true; })) return own;
  }
  if (with_type_methods && root_->type_shape_) {
    if (Symbol* const* method = root_->type_shape_->Methods.Find(key.Text)) return *method;
  }
  return root_->AtRoot(key, offset);
}

Symbol* Scope::AtRoot(const Key& key, int32_t offset) const {
  if (Symbol* own = Own(key, offset, [](const Symbol*) { return true; })) return own;
  const std::u16string_view name = key.Text;
  if (DerivedSymbols && (name.find(u'.') != std::u16string_view::npos ||
                         name.find(u'|') != std::u16string_view::npos)) {
    return DerivedSymbols->Lookup(name, offset);
  }
  return nullptr;
}

Symbol* Scope::LookupAt(std::u16string_view name, int32_t offset, bool with_type_methods) {
  const Key key(name);
  if (OnlyAtRoot(key, with_type_methods)) return root_->AtRoot(key, offset);
  return Innermost(offset)->WalkUp(key, offset, with_type_methods);
}

Symbol* Scope::LookupAt(std::u16string_view name, int32_t offset, bool with_type_methods,
                        InnermostMemo& memo) {
  const Key key(name);
  if (OnlyAtRoot(key, with_type_methods)) return root_->AtRoot(key, offset);
  return Innermost(offset, memo)->WalkUp(key, offset, with_type_methods);
}

Symbol* Scope::LookupVariable(std::u16string_view name, int32_t offset) const {
  auto accept = [](const Symbol* s) {
    return s->Kind != SymbolKind::Function && s->Kind != SymbolKind::Import;
  };
  const Key key(name);
  for (const Scope* scope = this; scope; scope = scope->Parent) {
    if (Symbol* own = scope->Own(key, offset, accept)) return own;
  }
  return nullptr;
}

std::vector<Symbol*> Scope::OwnDeclarations(std::u16string_view name) const {
  std::vector<Symbol*> out;
  for (int32_t i = LatestOf(Key(name)); i >= 0; i = declarations_[i].Previous) {
    Step();
    out.push_back(declarations_[i].Target);
  }
  return out;
}

Symbol* Scope::LatestOwnDeclaration(std::u16string_view name, bool (*accept)(const Symbol*)) const {
  return Own(Key(name), std::numeric_limits<int32_t>::max(), accept);
}

std::vector<Symbol*> Scope::VisibleAt(int32_t offset, bool with_type_methods) const {
  std::vector<Symbol*> out;
  std::unordered_set<std::u16string> seen;
  auto give = [&](Symbol* symbol) {
    std::u16string key = std::u16string(SymbolKindName(symbol->Kind)) + u":" + symbol->Name;
    if (seen.insert(std::move(key)).second) out.push_back(symbol);
  };
  for (const Scope* scope = this; scope; scope = scope->Parent) {
    if (with_type_methods && scope->type_shape_) {
      for (const auto& entry : scope->type_shape_->Methods) give(entry.Value);
    }
    const std::span<const Declaration> declarations = scope->Declarations();
    for (auto it = declarations.rbegin(); it != declarations.rend(); ++it) {
      Step();
      if (it->VisibleFrom <= offset) give(it->Target);
    }
  }
  return out;
}

Scope* Scope::Innermost(int32_t offset) {
  int32_t first = 0;
  int32_t last = 0;
  return InnermostWithin<false>(offset, first, last);
}

Scope* Scope::Innermost(int32_t offset, InnermostMemo& memo) {
  if (memo.Root == this && memo.Changes == root_->changes_ && memo.First <= offset &&
      offset <= memo.Last) {
    return memo.Answer;
  }

  int32_t first = 0;
  int32_t last = 0;
  Scope* answer = InnermostWithin<true>(offset, first, last);
  memo = {this, root_->changes_, first, last, answer};
  return answer;
}

template <bool kNarrow>
Scope* Scope::InnermostWithin(int32_t offset, int32_t& from, int32_t& to) {
  // Each step down keeps to the offsets that would take the same step.
  int64_t low = std::numeric_limits<int32_t>::min();
  int64_t high = std::numeric_limits<int32_t>::max();
  auto narrow = [&](int64_t first, int64_t last) {
    if (!kNarrow) return;
    low = std::max(low, first);
    high = std::min(high, last);
  };
  auto end = [](const Scope* scope) { return int64_t{scope->Start} + scope->Length; };
  auto done = [&](Scope* answer) {
    from = static_cast<int32_t>(low);
    to = static_cast<int32_t>(high);
    return answer;
  };
  Scope* scope = this;
  while (true) {
    const ArenaList<Scope*>& children = scope->Children;
    if (children.empty()) return done(scope);
    if (!scope->children_sorted_) {
      // Every child is looked at; only this offset is known to go the same way.
      narrow(offset, offset);
      Scope* holding = nullptr;
      bool several = false;
      for (Scope* child : children) {
        Step();
        if (!child->Holds(offset)) continue;
        several = holding != nullptr;
        holding = child;
        if (several) break;
      }
      if (!holding) return done(scope);
      if (!several) {
        scope = holding;
        continue;
      }
      return done(Nearest(children.begin(), children.end(), offset));
    }
    // Children that hold the offset start at or before it; siblings do not
    // overlap, so only the last few of those can reach it (two touch when
    // one ends where the next starts).
    // The first child starting past the offset: the last one found when it
    // still is (its child before starts at or before the offset), else by halving.
    // The walk goes forward, so the child after the last one found is tried next.
    const std::size_t size = children.size();
    auto fits = [&](std::size_t guess) {
      return guess <= size && (guess == 0 || children[guess - 1]->Start <= offset) &&
             (guess == size || children[guess]->Start > offset);
    };
    std::size_t upper = scope->last_upper_.load(std::memory_order_relaxed);
    if (!fits(upper)) {
      if (fits(upper + 1)) {
        ++upper;
      } else {
        upper = static_cast<std::size_t>(
            std::upper_bound(children.begin(), children.end(), offset,
                             [](int32_t o, const Scope* c) { return o < c->Start; }) -
            children.begin());
      }
      scope->last_upper_.store(static_cast<uint32_t>(upper), std::memory_order_relaxed);
    }
    // Every child from the first that reaches the offset up to `upper` holds it.
    std::size_t first = upper;
    while (first > 0) {
      Step();
      if (end(children[first - 1]) < offset) break;
      --first;
    }
    auto next_start = [&] { return upper < size ? int64_t{children[upper]->Start} - 1 : high; };
    if (first == upper) {
      // No child holds it: nor any offset between the child before and the child after.
      if (kNarrow) narrow(upper > 0 ? end(children[upper - 1]) + 1 : low, next_start());
      return done(scope);
    }
    if (upper - first == 1) {
      // One child holds it: as it does the offsets inside it that no sibling reaches.
      Scope* holding = children[first];
      if (kNarrow) {
        narrow(std::max<int64_t>(holding->Start, first > 0 ? end(children[first - 1]) + 1 : low),
               std::min(end(holding), next_start()));
      }
      scope = holding;
      continue;
    }
    narrow(offset, offset);
    return done(Nearest(children.begin() + static_cast<std::ptrdiff_t>(first),
                        children.begin() + static_cast<std::ptrdiff_t>(upper), offset));
  }
}

Scope* Scope::Nearest(Scope* const* first, Scope* const* last, int32_t offset) {
  // Several hold it: the one whose innermost scope is strictly shorter wins, the first on a tie.
  Scope* best_inner = nullptr;
  for (auto it = first; it != last; ++it) {
    if (!(*it)->Holds(offset)) continue;
    Scope* inner = (*it)->Innermost(offset);
    if (!best_inner || inner->Length < best_inner->Length) best_inner = inner;
  }
  return best_inner;
}

}  // namespace Wendril::Language::Analysis
