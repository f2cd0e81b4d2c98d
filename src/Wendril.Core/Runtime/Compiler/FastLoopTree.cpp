// Fast loops in compiled methods: the tree tier asks the planner for each
// while and for it builds, and a loop with a fast form runs as one tree
// statement, on its typed plan or on its general statements.
#include <limits>

#include "Wendril.Core/Runtime/Compiler/FastBlocks.h"
#include "Wendril.Core/Runtime/Compiler/FastLoop.h"
#include "Wendril.Core/Runtime/Compiler/FastLoopShape.h"
#include "Wendril.Core/Runtime/Compiler/TreeTier.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {
namespace {

class FastTreeLoop final : public TreeStatement {
 public:
  FastTreeLoop(const FastBlocks& blocks, const ElementPlan& element, const FastLoop& fast,
               const TreeTurns* turns, const TreeWhileTurns* first)
      : blocks_(blocks),
        element_(element),
        fast_(fast),
        turns_(turns),
        first_(first),
        is_while_(element.Name == u"while") {
    const AttributePlan* in = element.Attribute(u"in");
    range_ = in && in->Expression && in->Expression->Op == ExprOp::Range;
  }
  Completion Exec(Env& env, ElementResult& chain) const override {
    blocks_.Owner().Step();
    try {
      Completion passed = Completion::Normal;
      if (is_while_) {
        chain = {};
        // A loop its plans left to the tree runs every turn there.
        if (first_ && first_->First(env,
                                    fast_.Yielded() ? std::numeric_limits<std::int64_t>::max()
                                                    : FastLoop::kTreeTurns,
                                    passed)) {
          return passed;
        }
        fast_.RunWhile(env, passed, true, first_ != nullptr, first_);
        return passed;
      }
      NumberRange::Walk numbers;
      Value made;
      std::size_t turns = 0;
      // A short walk is the tree's.
      if (range_ && fast_.Source()->Walk(env, numbers, made)) {
        if (turns_ && (numbers.Count <= FastLoop::kShortWalk || fast_.Yielded())) {
          return turns_->Numbers(env, numbers, chain);
        }
        fast_.RunRange(env, numbers, passed, turns, true, turns_);
      } else {
        const Value source = Values::Unwrap(range_ ? made : fast_.Source()->Eval(env));
        if (turns_ && (FastLoop::ShortWalk(source) || fast_.Yielded())) {
          return turns_->Walk(env, source, chain);
        }
        fast_.RunFor(env, source, passed, turns, true, turns_);
      }
      chain = {1, static_cast<std::uint8_t>(turns > 0), Completion::Normal};
      return passed;
    } catch (WendrilException& error) {
      Placement::Element(error, blocks_.From(), element_.Offset);
      return TreeCompile::Raise(error);
    } catch (...) {
      Placement::AtElement(blocks_.Owner(), blocks_.From(), element_.Offset);
    }
  }

 private:
  const FastBlocks& blocks_;
  const ElementPlan& element_;
  const FastLoop& fast_;
  // A for loop's turns as tree statements, for short walks.
  const TreeTurns* turns_;
  // A while loop's first turns as tree statements.
  const TreeWhileTurns* first_;
  bool is_while_;
  // The source is a range, whose numbers the walk takes without making it.
  bool range_ = false;
};

const TreeStatement* Plan(Tree& tree, const ElementPlan& element, Lex& level) {
  const FastLoop* fast = FastLoop::Make(tree.Blocks(), element, &level, true);
  if (!fast) return nullptr;
  const bool is_for = element.Name == u"for";
  const TreeTurns* turns = is_for ? TreeCompile::ForTurns(tree, element, level) : nullptr;
  const TreeWhileTurns* first = is_for ? nullptr : TreeCompile::WhileTurns(tree, element, level);
  return tree.Blocks().Make<FastTreeLoop>(tree.Blocks(), element, *fast, turns, first);
}

}  // namespace

void FastLoop::Install() { TreeCompile::InstallLoopPlanner(&Plan); }

const Expr* FastLoop::Source() const { return shape_->GeneralSource; }

Module& FastLoop::From() const { return blocks_.From(); }

const EvalContext& FastLoop::Context() const { return blocks_.Context(); }

}  // namespace Wendril::Core
