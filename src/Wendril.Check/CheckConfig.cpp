// `wendril check --print-config`: the lint and format settings that apply to a
// file or folder, with the layer that set each. The same text identifies a
// project's settings for the check cache.
#include <algorithm>
#include <tuple>

#include "Wendril.Check/CheckCommand.h"
#include "Wendril.Core/Host/HostServices.h"
#include "Wendril.Core/Host/IFileSystem.h"
#include "Wendril.Core/Output/TextWriter.h"
#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Core/Projects/ProjectConfigException.h"
#include "Wendril.Core/Runtime/Values/ErrorReport.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Check {

using Core::ProjectConfig;

namespace {

// Upper limit for the aligned value column in the settings table. Longer values are printed whole.
constexpr size_t kValueWidth = 40;

// An empty list gives an empty string, so a caller that wants a word such as "(none)" has to
// choose it itself.
std::u16string JoinList(const std::vector<std::u16string>& items) {
  std::u16string text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += u", ";
    text += items[i];
  }
  return text;
}

std::u16string Number(int64_t n) { return Syntax::Utf8::Decode(std::to_string(n)); }

// Never shortens: a text already at or over the width comes back unchanged.
std::u16string Padded(std::u16string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), u' ');
  return text;
}

}  // namespace

// Builds the printout in one string: project, standards, a table of settings, then warnings. Since
// the text also stands for the settings in the check cache, the same settings must give the same
// text every time, so keep the order of rows fixed and put nothing in that varies between runs.
std::u16string CheckCommand::DescribeConfig(const ProjectConfig& config) {
  std::u16string out;
  auto line = [&out](std::u16string_view text) { out.append(text).append(u"\n"); };
  if (config.Path) {
    line(u"Project: " + *config.Path);
  } else {
    line(u"No wendril.json above " + config.Root + u": using the defaults.");
  }
  line(u"");
  line(
      u"Standards (applied in this order; later ones win, and wendril.json wins over all of "
      u"them):");
  if (config.AppliedStandards.empty()) line(u"  (none: \"standard\": [] in wendril.json)");
  for (const auto& standard : config.AppliedStandards) {
    std::u16string text = u"  " + standard.Label;
    // The name is added only when it tells more than the label already does.
    if (standard.Name && *standard.Name != standard.Label) text += u"  \"" + *standard.Name + u"\"";
    if (!standard.Extends.empty()) text += u"  extends " + JoinList(standard.Extends);
    line(text);
    if (standard.Description && !standard.Description->empty()) {
      line(u"      " + *standard.Description);
    }
  }

  // Names the layer that set a key; a key without a recorded source counts as "default".
  auto origin = [&config](std::u16string_view key) -> std::u16string {
    const std::u16string* label = config.SettingSources.Find(key);
    return label ? *label : u"default";
  };
  std::vector<std::tuple<std::u16string, std::u16string, std::u16string>> rows;
  auto row = [&](std::u16string key, std::u16string value) {
    // The layer must be looked up before the next statement moves the key away.
    std::u16string layer = origin(key);
    rows.emplace_back(std::move(key), std::move(value), std::move(layer));
  };
  const auto& lint = config.Lint;
  row(u"lint.warnings_as_errors", lint.WarningsAsErrors ? u"true" : u"false");
  // Without rules there is no single key to look up, so this row is added directly with its layer
  // written out.
  if (lint.Rules.empty()) {
    rows.emplace_back(u"lint.rules",
                      u"(none: every rule at its built-in severity, style rules WD6xxx off)",
                      u"default");
  } else {
    // Copied into a vector so the rules can be sorted without regard to case, whatever order the
    // settings hold them in. Codes that differ only in case keep their relative order.
    std::vector<std::pair<std::u16string, std::u16string>> rules(lint.Rules.begin(),
                                                                 lint.Rules.end());
    std::stable_sort(rules.begin(), rules.end(), [](const auto& a, const auto& b) {
      return Syntax::TextCase::CompareIgnoringCase(a.first, b.first) < 0;
    });
    for (const auto& [code, word] : rules) row(u"lint.rules." + code, word);
  }
  row(u"lint.include", JoinList(lint.Include));
  row(u"lint.exclude", JoinList(lint.Exclude));
  const auto& format = config.Format;
  row(u"format.enabled", format.Enabled ? u"true" : u"false");
  // Tabs win over a width: with tabs on and a width of 4 the row says "tab", with tabs off or
  // unset it says "4". With neither, it says that the editor decides.
  std::u16string indent = format.UseTabs.value_or(false) ? u"tab"
                          : format.IndentWidth           ? Number(*format.IndentWidth)
                                               : u"the editor's tab settings (wendril fmt: 2)";
  // The one row can come from two keys. A recorded source for format.indent is named first,
  // otherwise that of format.tab_width, and "default" if neither has one.
  rows.emplace_back(u"format.indent", indent,
                    config.SettingSources.Find(u"format.indent") ? origin(u"format.indent")
                                                                 : origin(u"format.tab_width"));
  row(u"format.print_width", Number(format.PrintWidth.value_or(80)));
  row(u"format.max_blank_lines", Number(format.MaxBlankLines.value_or(1)));
  row(u"format.end_of_line", format.EndOfLine);
  row(u"format.preserve", format.Preserve.empty() ? u"(none)" : JoinList(format.Preserve));
  // Goes through the known rule names, not the configured ones, so rules nobody set are listed
  // too. A rule is off only when it is explicitly set to false.
  for (const auto& name : Core::FormatSettings::RuleNames()) {
    const bool* on = format.Rules.Find(name);
    row(u"format.rules." + name, on && !*on ? u"off" : u"on");
  }
  row(u"format.include", JoinList(format.Include));
  row(u"format.exclude", JoinList(format.Exclude));

  // The key column fits the longest key, but the value column stops at kValueWidth. Values of 5,
  // 12 and 70 characters give a column of 40, and the longest one pushes only its own layer to the
  // right; without it the column would be 12.
  size_t key_width = 0;
  size_t value_width = 0;
  for (const auto& [key, value, layer] : rows) {
    key_width = std::max(key_width, key.size());
    value_width = std::max(value_width, std::min(value.size(), kValueWidth));
  }
  line(u"");
  for (const auto& [key, value, layer] : rows) {
    line(u"  " + Padded(key, key_width) + u"  " + Padded(value, value_width) + u"  " + layer);
  }
  if (!config.Warnings.empty()) {
    line(u"");
    for (const auto& warning : config.Warnings) line(u"warning: " + warning);
  }
  return out;
}

// Looks at the path before any settings, so a missing one gives a short message and 2, even inside
// a valid project.
int CheckCommand::PrintConfig(const std::optional<std::u16string>& path,
                              Output::TextWriter& writer) {
  const auto& files = Core::HostServices::Files();
  std::u16string target = path.value_or(u".");
  std::u16string full = ProjectConfig::FullPath(target);
  bool folder = files.DirectoryExists(full);
  if (!folder && !files.FileExists(full)) {
    writer.WriteLine(target + u": file not found");
    return 2;
  }
  try {
    std::optional<std::u16string> file = ProjectConfig::Find(full);
    if (file) {
      // The text is complete before Write is called, so a project file that fails to parse leaves
      // only the error report in the output.
      writer.Write(DescribeConfig(ProjectConfig::Parse(ProjectConfig::DiskReadText(*file), *file)));
    } else {
      // The defaults need a folder as their root: a folder is used as it is, and "/work/a.wendril"
      // gives "/work".
      std::u16string root = folder ? full : full.substr(0, full.find_last_of(u'/'));
      writer.Write(DescribeConfig(ProjectConfig::Default(root)));
    }
  } catch (const Core::ProjectConfigException&) {
    Core::ErrorReport::Write(writer, std::current_exception());
    return 2;
  }
  return 0;
}

}  // namespace Wendril::Check
