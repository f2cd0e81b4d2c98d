#include "Wendril.Core/Runtime/Interpreter/ComponentSource.h"

#include <deque>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/RunPlans.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Grammar/StringBlock.h"

namespace Wendril::Core {

namespace {

// The scans of source blocks by function element and value text, shared by
// every interpreter of the process. An entry holds the tree its texts live
// in weakly: once that tree is freed its addresses may be reused, so an
// entry whose tree is gone, or whose text differs, is scanned again.
class ScanCache {
 public:
  using Scan = ComponentSource::Scan;

  static ScanCache& Get() {
    static ScanCache cache;
    return cache;
  }

  // The scan, or null when the value holds no usable source block.
  std::shared_ptr<const Scan> Find(const Syntax::MarkupElement& function,
                                   const Syntax::DecodedText& value, const Module& module) {
    const Key key{&function, &value};
    {
      std::lock_guard<std::mutex> hold(lock_);
      auto found = entries_.find(key);
      if (found != entries_.end() && Fresh(found->second, value)) return found->second.Made;
    }
    // Scanned outside the lock; a racing thread's scan is as good.
    Entry entry{module.Document, std::u16string(value.Value()), value.ToSource(0),
                Scanned(function, value)};
    std::shared_ptr<const Scan> made = entry.Made;
    std::lock_guard<std::mutex> hold(lock_);
    auto [at, fresh] = entries_.try_emplace(key);
    at->second = std::move(entry);
    if (fresh) {
      order_.push_back(key);
      while (entries_.size() > ComponentSource::kCacheBound) {
        entries_.erase(order_.front());
        order_.pop_front();
      }
    }
    return made;
  }

  std::size_t Size() {
    std::lock_guard<std::mutex> hold(lock_);
    return entries_.size();
  }

 private:
  struct Key {
    const void* Function;
    const void* Value;
    bool operator==(const Key& other) const {
      return Function == other.Function && Value == other.Value;
    }
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const {
      const std::hash<const void*> hash;
      return hash(key.Function) * 31 + hash(key.Value);
    }
  };
  struct Entry {
    std::weak_ptr<const void> Tree;
    std::u16string Text;
    std::int32_t Start = 0;
    std::shared_ptr<const Scan> Made;
  };

  static bool Fresh(const Entry& entry, const Syntax::DecodedText& value) {
    return !entry.Tree.expired() && entry.Start == value.ToSource(0) && entry.Text == value.Value();
  }

  static std::shared_ptr<const Scan> Scanned(const Syntax::MarkupElement& function,
                                             const Syntax::DecodedText& value) {
    const auto block = Syntax::ComponentScript::SourceBlock(function, value.Value());
    if (!block || block->Problem) return nullptr;
    auto scan = std::make_shared<Scan>();
    scan->Text = Syntax::ComponentScript::BlockText(*block, value);
    scan->IsLatex = Syntax::StringBlock::ValueType(block->Language()) == u"latex";
    if (scan->IsLatex) scan->Values = Syntax::ComponentScript::LatexValues(scan->Text);
    return scan;
  }

  std::mutex lock_;
  std::unordered_map<Key, Entry, KeyHash> entries_;
  // Keys in the order they came, oldest first: the first to go past the bound.
  std::deque<Key> order_;
};

}  // namespace

std::optional<ComponentSource> ComponentSource::Make(const Syntax::MarkupElement& function,
                                                     const Syntax::DecodedText& value,
                                                     Core::Scope& scope, Module& module) {
  std::shared_ptr<const Scan> scan = ScanCache::Get().Find(function, value, module);
  if (!scan) return std::nullopt;
  ComponentSource source;
  source.Body = std::move(scan);
  source.Scope = ScopeRef(&scope);
  source.From = &module;
  return source;
}

std::size_t ComponentSource::CacheSize() { return ScanCache::Get().Size(); }

std::u16string ComponentSource::Fill(Interpreter& interpreter, const Escape& escape) const {
  const EvalContext context{From};
  if (!IsLatex()) {
    const auto& plans = RunPlansOf(interpreter, *From, Text(), RunPlanKind::Template);
    const ExprPlan& plan = *plans.front();
    std::u16string out;
    if (plan.Op == ExprOp::Template) {
      interpreter.AppendTemplate(plan, *Scope, context, out);
    } else {
      Values::AppendStr(interpreter.Evaluate(plan, *Scope, context), out);
    }
    return out;
  }
  std::u16string_view body = Text().Value();
  std::u16string out;
  size_t at = 0;
  for (const Syntax::ComponentScript::LatexValue& value : *Values()) {
    out.append(body, at, static_cast<size_t>(value.Open) + 1 - at);
    const auto& plans = RunPlansOf(interpreter, *From, value.Expression, RunPlanKind::Expression);
    const Value result = interpreter.Evaluate(*plans.front(), *Scope, context);
    if (auto escaped = escape ? escape(Values::ToStr(result)) : Values::ToStr(result)) {
      out += *escaped;
    }
    at = static_cast<size_t>(value.Close);
  }
  out.append(body, at);
  return out;
}

}  // namespace Wendril::Core
