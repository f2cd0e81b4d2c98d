#include "Wendril.Core/Runtime/Interpreter/TimingNames.h"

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
  const std::int32_t offset = function.Declared ? function.Declared->Offset : 0;
  if (function.IsLambda) {
    std::optional<std::u16string> where = Where(function.Where, offset);
    return recorder.Enter(recorder.Key(TimingKind::Lambda, u"fn", where));
  }
  std::optional<std::u16string> where = Where(function.Where, offset);
  return recorder.Enter(recorder.Key(TimingKind::Function, function.Name(), where));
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
