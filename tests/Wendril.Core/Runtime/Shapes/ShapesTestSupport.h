// What the declared-type tests share: a module, an evaluator of literals and
// names, and declaring types from script text of either form.
#pragma once

#include <memory>
#include <string>

#include "Wendril.Core/Runtime/Shapes/ShapeEvaluator.h"
#include "Wendril.Core/Runtime/Shapes/TypeScope.h"
#include "Wendril.Core/Runtime/Types/TypeContext.h"
#include "Wendril.Syntax/Markup/MarkupDocument.h"

namespace Wendril::Core::Testing {

class TestModule final : public ITypeModule {
 public:
  explicit TestModule(std::u16string directory = u".") : directory_(std::move(directory)) {}
  std::optional<std::u16string> Path() const override { return PathText; }
  std::optional<std::u16string> PathText;
  std::u16string Directory() const override { return directory_; }
  std::optional<std::u16string> Text() const override { return std::nullopt; }
  const Syntax::MarkupDocument* Document() const override { return nullptr; }

 private:
  std::u16string directory_;
};

// Literals (numbers, quoted texts, true, false, null, JSON lists and maps)
// and bare names looked up in the scope; enough for defaults and validators.
class LiteralEvaluator final : public IShapeEvaluator {
 public:
  Value Evaluate(std::u16string_view text, const ITypeScope* scope,
                 const ITypeModule* module) override;
  // Functions are not literals: calls, factories and construct blocks are
  // refused, as they would be by mistake.
  Value Call(const Value&, const std::vector<Value>&, const ITypeScope*,
             const ITypeModule*) override;
  Value RunFactory(const RefinedType& type, const Value& value) override;
  bool FactoryChecked(const RefinedType&, const Value&) override { return false; }
  void RunConstruct(const Syntax::MarkupElement& block, const ITypeScope* scope,
                    const ITypeModule* module) override;
  // { name } and {! name } parts evaluated; enough for element text.
  std::u16string Interpolate(std::u16string_view text, const ITypeScope* scope,
                             const ITypeModule* module,
                             const std::function<std::u16string(std::u16string_view)>* escape,
                             const std::function<std::u16string(const Value&)>& to_text,
                             bool flag) override;
  // The rule checks' services, when a test gives some; none by default.
  ITypeInterpreter* Rules() override { return RulesService; }
  ITypeInterpreter* RulesService = nullptr;
  // The construct blocks run, with the names their scope held.
  std::vector<std::vector<std::u16string>> Constructed;
};

// A scope and module in which script text declares its types.
class Declarations {
 public:
  explicit Declarations(std::u16string directory = u".");
  // Parses the text (code form when `code`) and declares every top-level type.
  void Run(std::u16string_view text, bool code = false);
  Value Get(std::u16string_view name) const;

  TypeScope Scope{nullptr};
  TestModule Module;
  LiteralEvaluator Evaluator;

 private:
  std::vector<std::shared_ptr<Syntax::MarkupDocument>> documents_;
};

}  // namespace Wendril::Core::Testing
