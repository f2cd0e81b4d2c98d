/*
 * Checks one script with the project checker and turns each diagnostic into a map of plain script
 * values. The script's text is read once and serves both the check and the conversion of offsets
 * to lines and columns. The nearest project configuration, if one is found, is parsed afresh on
 * each call. Nothing is caught here, so a failure to read or parse reaches the caller instead of
 * giving a shorter list.
 */
#include "Wendril/ScriptCheckValues.h"

#include <algorithm>
#include <filesystem>

#include "Wendril.Check/ProjectChecker.h"
#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Syntax/Text/SourceText.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril {

Core::Value ScriptCheckValues::Of(const std::u16string& path) {
  using Core::Value;
  const std::u16string text = Core::ProjectConfig::DiskReadText(path);
  // Stays empty when no project file is found; the checker then gets a null configuration.
  std::optional<Core::ProjectConfig> config;
  const std::u16string folder = Syntax::Utf8::Decode(
      std::filesystem::path(Syntax::Utf8::Encode(path)).parent_path().string());
  if (std::optional<std::u16string> found = Core::ProjectConfig::Find(folder)) {
    config = Core::ProjectConfig::Parse(Core::ProjectConfig::DiskReadText(*found), *found);
  }
  Check::ProjectChecker checker(nullptr, nullptr, true);
  std::vector<Syntax::Diagnostic> problems =
      checker.Problems(path, text, config ? &*config : nullptr, true);
  // A stable sort keeps problems that start at the same offset in the order the checker gave them.
  std::stable_sort(problems.begin(), problems.end(),
                   [](const auto& a, const auto& b) { return a.Span.Start < b.Span.Start; });
  const Syntax::SourceText source(text);
  auto list = Core::ListObject::Make();
  for (const Syntax::Diagnostic& problem : problems) {
    const Syntax::LinePosition start = source.GetPosition(problem.Span.Start);
    const Syntax::LinePosition end = source.GetPosition(problem.Span.End());
    auto map = Core::MapObject::Make();
    map->Set(u"line", Value::Number(start.Line + 1));
    map->Set(u"column", Value::Number(start.Column + 1));
    map->Set(u"end_line", Value::Number(end.Line + 1));
    map->Set(u"end_column", Value::Number(end.Column + 1));
    map->Set(u"severity",
             Value::Text(Syntax::TextCase::ToLowerAscii(Syntax::SeverityName(problem.Severity))));
    map->Set(u"code", Value::Text(problem.Code));
    map->Set(u"message", Value::Text(problem.Message));
    auto fixes = Core::ListObject::Make();
    // A fix is passed on by its title alone; a problem without fixes gets an empty list, so the
    // key is present in every map.
    for (const auto& fix : problem.Fixes) fixes->Append(Value::Text(fix.Title));
    map->Set(u"fixes", Value::Object(fixes));
    list->Append(Value::Object(map));
  }
  return Value::Object(list);
}

}  // namespace Wendril
