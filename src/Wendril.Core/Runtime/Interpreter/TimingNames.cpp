#include "Wendril.Core/Runtime/Interpreter/TimingNames.h"

#include <memory>
#include <unordered_map>

#include "Wendril.Core/Runtime/Interpreter/Functions.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Interpreter/Plans.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core::TimingNames {

std::optional<std::u16string> Where(const Module* module, std::int32_t offset) {
  if (!module) return std::nullopt;
  if (!module->Source) return module->DisplayName;
  const std::int32_t line = module->PositionOf(offset).first;
  if (line <= 0) return module->DisplayName;
  return module->DisplayName + u":" + Syntax::Utf8::Decode(std::to_string(line));
}

TimingRecorder::Frame Enter(TimingRecorder& recorder, TimingKind kind, std::u16string_view name,
                            std::optional<std::u16string_view> where) {
  return recorder.Enter(recorder.Key(kind, name), where);
}

TimingRecorder::Frame Function(TimingRecorder& recorder, const UserFunction& function) {
  // Keys are cached per thread by the function's definition, so a call costs
  // a look-up, not a name; every closure of one lambda shares its key. The
  // weak reference tells a definition from a later one at the same address: the
  // shape's own, or for a lambda, which borrows its plan's shape, its module's.
  struct Cached {
    std::weak_ptr<const void> Shape;
    TimingKey* Key = nullptr;
  };
  thread_local std::uint64_t owner = 0;
  thread_local std::unordered_map<const FunctionShape*, Cached> cache;
  if (owner != recorder.Serial()) {
    cache.clear();
    owner = recorder.Serial();
  }
  const FunctionShape* shape = function.Shape.get();
  Cached& cached = cache[shape];
  if (!cached.Key || cached.Shape.expired()) {
    const std::int32_t offset = function.Declared ? function.Declared->Offset : 0;
    std::optional<std::u16string> where = Where(function.Where, offset);
    cached.Key = function.IsLambda ? &recorder.Key(TimingKind::Lambda, u"fn", where)
                                   : &recorder.Key(TimingKind::Function, function.Name(), where);
    cached.Shape = function.Shape.use_count() != 0 ? std::shared_ptr<const void>(function.Shape)
                   : function.Where                ? function.Where->Life
                                                   : nullptr;
  }
  return recorder.Enter(*cached.Key);
}

TimingRecorder::Frame Method(TimingRecorder& recorder, std::u16string_view type,
                             std::u16string_view name) {
  std::u16string key = type.empty() || type == u"any" ? u"" : std::u16string(type);
  key += u"->";
  key += name;
  return recorder.Enter(recorder.Key(TimingKind::Method, key));
}

TimingRecorder::Frame Element(TimingRecorder& recorder, std::u16string_view name) {
  return recorder.Enter(recorder.Key(TimingKind::Element, name == u"do" ? u"statements" : name));
}

}  // namespace Wendril::Core::TimingNames
