/*
 * Checks which files and projects a check covers, and how a project's settings shape its
 * diagnostics and the printed configuration. The path tests run on a fake file system and give
 * FilesIn a lookup that names the project of a path, or null for none. The analysis tests pass the
 * source text in directly, so their paths matter only for exclusion.
 */
#include <gtest/gtest.h>

#include "Support/FakeFileSystem.h"
#include "Wendril.Check/CheckCommand.h"
#include "Wendril.Check/ProjectChecker.h"
#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Language/Analysis/DocumentAnalysis.h"

namespace Wendril::Check {
namespace {

using Core::ProjectConfig;

// The checker reads elements through the catalogue of the installed packages,
// which is made once per process: the core package is there before any test.
const bool core_installed = [] {
  Core::PackageRegistry::InstallFactories(&Core::CorePackage::Factories());
  return true;
}();

// For tests where the order doesn't matter. Capitals sort before small letters, which is why
// B.WD.XML comes ahead of a.wendril below.
std::vector<std::u16string> Sorted(std::vector<std::u16string> paths) {
  std::sort(paths.begin(), paths.end());
  return paths;
}

TEST(ProjectCheckerTest, OutsideProjectsScriptsCountAndPagesOnlyInSites) {
  Testing::FakeFileSystem files;
  files.AddFile(u"/w/a.wendril", u"");
  // Counts as a script, so endings are compared without regard to case.
  files.AddFile(u"/w/B.WD.XML", u"");
  files.AddFile(u"/w/index.html", u"");
  files.AddFile(u"/w/sub/_layout.html", u"");
  files.AddFile(u"/w/sub/page.md", u"");
  files.AddFile(u"/w/_templates/t.wendril", u"");
  files.AddFile(u"/w/notes.txt", u"");
  auto none = [](const std::u16string&) -> const ProjectConfig* { return nullptr; };
  // Only the checked folder itself is tested for site markers.
  EXPECT_EQ(Sorted(ProjectChecker::FilesIn(u"/w", none, &files)),
            (std::vector<std::u16string>{u"/w/B.WD.XML", u"/w/a.wendril"}));
  // Checked by itself, this folder counts as a site and its pages are listed. Seen from /w, the
  // same pages were left out.
  EXPECT_EQ(Sorted(ProjectChecker::FilesIn(u"/w/sub", none, &files)),
            (std::vector<std::u16string>{u"/w/sub/_layout.html", u"/w/sub/page.md"}));
}

TEST(ProjectCheckerTest, InsideAProjectItsIncludeAndExcludeDecide) {
  Testing::FakeFileSystem files;
  files.AddFile(u"/p/_templates/t.wendril", u"");
  files.AddFile(u"/p/skip/s.wendril", u"");
  files.AddFile(u"/p/page.html", u"");
  // Left out although the exclusion list below doesn't name this folder.
  files.AddFile(u"/p/.wendril/x.wendril", u"");
  ProjectConfig config;
  config.Path = u"/p/wendril.json";
  config.Root = u"/p";
  // Replaces the default list, which holds _templates, and so the script in _templates is checked
  // here. The page counts without any site marker.
  config.Lint.Exclude = {u"skip"};
  auto lookup = [&](const std::u16string&) { return &config; };
  EXPECT_EQ(Sorted(ProjectChecker::FilesIn(u"/p", lookup, &files)),
            (std::vector<std::u16string>{u"/p/_templates/t.wendril", u"/p/page.html"}));
}

TEST(ProjectCheckerTest, AllFilesVisitsTheLastListedFolderFirst) {
  Testing::FakeFileSystem files;
  files.AddFile(u"/r/top.wendril", u"");
  files.AddFile(u"/r/a/one.wendril", u"");
  files.AddFile(u"/r/b/two.wendril", u"");
  // Not sorted, because the order is the point: a folder's own files come first, then its
  // subfolders from the last listed to the first.
  EXPECT_EQ(
      ProjectChecker::AllFiles(u"/r", files),
      (std::vector<std::u16string>{u"/r/top.wendril", u"/r/b/two.wendril", u"/r/a/one.wendril"}));
}

TEST(ProjectCheckerTest, ProjectsInLooksUpFirstThenDownToTheDepth) {
  Testing::FakeFileSystem files;
  // Four folders below /w, just within the depth given as 4. The next one lies five down and isn't
  // found.
  files.AddFile(u"/w/1/2/3/4/wendril.json", u"{}");
  files.AddFile(u"/w/a/b/c/d/e/wendril.json", u"{}");
  files.AddFile(u"/w/node_modules/x/wendril.json", u"{}");
  files.AddFile(u"/w/.git/wendril.json", u"{}");
  files.AddFile(u"/w/near/wendril.json", u"{}");
  // Not in the result: the search doesn't go on below a folder that is already a project.
  files.AddFile(u"/w/near/inner/wendril.json", u"{}");
  EXPECT_EQ(ProjectChecker::ProjectsIn(u"/w", &files, 4),
            (std::vector<std::u16string>{u"/w/near", u"/w/1/2/3/4"}));
  // From inside a project the search goes up and stops at the nearest one, so /w/near isn't
  // reported.
  EXPECT_EQ(ProjectChecker::ProjectsIn(u"/w/near/inner/deeper", &files, 4),
            (std::vector<std::u16string>{u"/w/near/inner"}));
}

TEST(ProjectCheckerTest, AnalyzeAppliesLintSettingsAndExclusion) {
  ProjectChecker checker(nullptr, nullptr, true);
  ProjectConfig config;
  config.Root = u"/p";
  config.Lint.Exclude = {u"skip"};
  // The repeated parameter name gives exactly one diagnostic, so an empty result below can only
  // come from the exclusion.
  const std::u16string bad = u"fn f(a, a) {\n}\n";
  EXPECT_EQ(checker.Analyze(bad, u"/p/a.wendril", &config, std::nullopt, u"")->Diagnostics.size(),
            1u);
  EXPECT_TRUE(
      checker.Analyze(bad, u"/p/skip/a.wendril", &config, std::nullopt, u"")->Diagnostics.empty());
  // Named explicitly: exclusion ignored.
  EXPECT_EQ(checker.Problems(u"/p/skip/a.wendril", bad, &config, true).size(), 1u);
  EXPECT_TRUE(checker.Problems(u"/p/skip/a.wendril", bad, &config, false).empty());
}

TEST(DescribeConfigTest, RowsLineUpAndAnEmptyStandardListSaysSo) {
  // Only these settings come from the file. In the printed rows the last column names the layer a
  // value comes from, wendril.json or default.
  ProjectConfig config = ProjectConfig::Parse(
      u"{\"standard\": [], \"lint\": {\"include\": [\"scripts/**/*.wendril\", "
      u"\"pages/**/*.html\", \"more/**/*.md\"]}, \"format\": {\"rules\": {\"spacing\": false}}}",
      u"/p/wendril.json");
  std::u16string text = CheckCommand::DescribeConfig(config);
  EXPECT_NE(text.find(u"  (none: \"standard\": [] in wendril.json)\n"), std::u16string::npos);
  EXPECT_NE(text.find(u"  lint.rules                             (none: every rule at its built-in "
                      u"severity, style rules WD6xxx off)  default\n"),
            std::u16string::npos);
  // The JSON value false is printed as "off", and padding brings the layer into line with the
  // other rows.
  EXPECT_NE(text.find(u"  format.rules.spacing                   off                               "
                      u"        wendril.json\n"),
            std::u16string::npos);
  // A long value pushes only its own layer to the right.
  EXPECT_NE(
      text.find(u"  lint.include                           scripts/**/*.wendril, pages/**/*.html, "
                u"more/**/*.md  wendril.json\n"),
      std::u16string::npos);
  EXPECT_NE(text.find(u"  lint.exclude                           _templates, node_modules, .git    "
                      u"        default\n"),
            std::u16string::npos);
  EXPECT_TRUE(text.starts_with(u"Project: /p/wendril.json\n\nStandards"));
}

}  // namespace
}  // namespace Wendril::Check
