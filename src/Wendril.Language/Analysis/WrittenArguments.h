// The arguments of one call as the binder's checks take them (a list of the nodes), in a list
// this thread keeps from one call's check to the next: calls are checked one after another, so
// one list's storage serves them all instead of an allocation a call. A check begun inside
// another's takes a list of its own from the same store.
#pragma once

#include <memory>
#include <vector>

#include "Wendril.Syntax/Expressions/ExprNodes.h"

namespace Wendril::Language {

class WrittenArguments {
 public:
  using List = std::vector<const Syntax::ArgumentNode*>;

  template <typename Arguments>
  explicit WrittenArguments(const Arguments& arguments) : list_(Take()) {
    list_->assign(arguments.begin(), arguments.end());
  }
  ~WrittenArguments() { Spares().push_back(std::move(list_)); }
  WrittenArguments(const WrittenArguments&) = delete;
  WrittenArguments& operator=(const WrittenArguments&) = delete;

  const List& Nodes() const { return *list_; }

 private:
  static std::vector<std::unique_ptr<List>>& Spares() {
    thread_local std::vector<std::unique_ptr<List>> spares;
    return spares;
  }
  static std::unique_ptr<List> Take() {
    std::vector<std::unique_ptr<List>>& spares = Spares();
    if (spares.empty()) return std::make_unique<List>();
    std::unique_ptr<List> list = std::move(spares.back());
    spares.pop_back();
    return list;
  }

  std::unique_ptr<List> list_;
};

}  // namespace Wendril::Language
