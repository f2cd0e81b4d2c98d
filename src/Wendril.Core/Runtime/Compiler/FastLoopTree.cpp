// Fast loops in compiled methods: the tree tier asks the planner for each
// while and for it builds, and a loop with a fast form runs as one tree
// statement, on its typed plan or on its general statements.
#include "Wendril.Core/Runtime/Compiler/FastBlocks.h"
#include "Wendril.Core/Runtime/Compiler/FastLoop.h"
#include "Wendril.Core/Runtime/Compiler/FastLoopShape.h"
#include "Wendril.Core/Runtime/Compiler/TreeTier.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {
namespace {

class FastTreeLoop final : public TreeStatement {
 public:
  FastTreeLoop(const FastBlocks& blocks, const ElementPlan& element, const FastLoop& fast)
      : blocks_(blocks), element_(element), fast_(fast), is_while_(element.Name == u"while") {}
  Completion Exec(Env& env, ElementResult& chain) const override {
    blocks_.Owner().Step();
    try {
      Completion passed = Completion::Normal;
      if (is_while_) {
        fast_.RunWhile(env, passed, true);
        chain = {};
        return passed;
      }
      const Value source = Values::Unwrap(fast_.Source()->Eval(env));
      std::size_t turns = 0;
      fast_.RunFor(env, source, passed, turns, true);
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
  bool is_while_;
};

const TreeStatement* Plan(Tree& tree, const ElementPlan& element, Lex& level) {
  const FastLoop* fast = FastLoop::Make(tree.Blocks(), element, &level, true);
  if (!fast) return nullptr;
  return tree.Blocks().Make<FastTreeLoop>(tree.Blocks(), element, *fast);
}

}  // namespace

void FastLoop::Install() { TreeCompile::InstallLoopPlanner(&Plan); }

const Expr* FastLoop::Source() const { return shape_->GeneralSource; }

Module& FastLoop::From() const { return blocks_.From(); }

const EvalContext& FastLoop::Context() const { return blocks_.Context(); }

}  // namespace Wendril::Core
