/*
 * Fixes the meaning of path patterns and of the file sets built on them. The first tests take
 * single patterns and the regular expressions they turn into; the next ones resolve paths against
 * a project root and ask which sets they belong to. The listing test joins these over an in-memory
 * tree, whose folder and file queries are handed to the project as callbacks, so no disk is read.
 * The last test covers script names and the file that belongs to a model.
 */
#include <set>

#include <gtest/gtest.h>

#include "ProjectTestSupport.h"

namespace Wendril::Core::Testing {
namespace {

TEST(Globs, GlobMatches) {
  struct Case {
    const char16_t* glob;
    const char16_t* path;
    bool matches;
  } cases[] = {
      {u"*.md", u"docs/guide/intro.md", true},
      {u"docs/*.md", u"docs/guide/intro.md", false},
      {u"docs/*.md", u"docs/intro.md", true},
      {u"docs/**", u"docs/guide/intro.md", true},
      {u"docs/**/*.md", u"docs/guide/intro.md", true},
      {u"docs/**/*.md", u"docs/intro.md", true},
      {u"DOCS", u"docs/guide/intro.md", true},
      {u"./drafts/", u"drafts/a.wendril", true},
      {u"drafts", u"drafts/a.wendril", true},
      {u" .\\drafts\\ ", u"drafts/a.wendril", true},
      {u"a?c", u"axc", true},
      {u"a?c", u"ac", false},
      {u"a?c", u"a/c", false},
      {u"[ab]", u"[ab]/x.md", true},
      {u"[ab]", u"a/x.md", false},
      {u"{a,b}", u"a/x.md", false},
      {u"node_modules", u"web/node_modules/x/y.wendril", true},
      {u"**", u"a/b", true},
      {u"", u"a", false},
      {u"   ", u"a", false},
      {u"/", u"a", false},
      {u"*.md", u"", false},
      {u"a.b", u"axb", false},
      {u"**/x.md", u"x.md", true},
      {u"**/x.md", u"a/b/x.md", true},
      {u"a/**/b", u"a/b", true},
      {u"a/**/b", u"a/x/y/b/c.md", true},
      {u"a/**/b", u"a/xb", false},
      {u"drafts/**", u"drafts", false},
      {u"Docs/*.MD", u"docs/Intro.md", true},
      {u"*.wendril", u"pages/a.wendril.bak", false},
      {u"docs/a*", u"docs/abc/d.md", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProjectConfig::GlobMatches(c.glob, c.path), c.matches)
        << N(c.glob) << " against " << N(c.path);
  }
}

TEST(Globs, Regexes) {
  // A double star with its slash becomes an optional group, so it may stand for no folder at all:
  // docs/intro.md matches with the group empty, docs/guide/intro.md with the group holding guide/.
  EXPECT_EQ(ProjectConfig::PathRegex(u"docs/**/*.md"), u"docs/(.*/)?[^/]*\\.md");
  EXPECT_EQ(ProjectConfig::PathRegex(u"a**"), u"a.*");
  // Inside one segment a double star has no special meaning and is just two single stars, neither
  // of which crosses a slash.
  EXPECT_EQ(ProjectConfig::SegmentRegex(u"**.x?"), u"[^/]*[^/]*\\.x[^/]");
}

ProjectConfig At(std::u16string_view root) {
  ProjectConfig config = ProjectConfig::Default(root);
  return config;
}

TEST(Globs, RelativePaths) {
  ProjectConfig config = At(u"/proj");
  EXPECT_EQ(config.Relative(u"/proj/a/b.md"), u"a/b.md");
  EXPECT_EQ(config.Relative(u"/proj"), u".");
  EXPECT_EQ(config.Relative(u"/proj/x/../y.md"), u"y.md");
  EXPECT_FALSE(config.Relative(u"/other/a.md").has_value());
  // The shared prefix must end at a folder boundary, so /projects does not count as inside /proj.
  EXPECT_FALSE(config.Relative(u"/projects/a.md").has_value());
  EXPECT_FALSE(config.Relative(u"").has_value());
}

TEST(Globs, FileSets) {
  ProjectConfig config = At(u"/proj");
  struct Case {
    const char16_t* path;
    bool included, excluded, format_included, format_excluded, test_included, test_excluded;
  } cases[] = {
      {u"/proj/pages/a.wendril", true, false, true, false, false, false},
      {u"/proj/a.test.wendril", true, false, true, false, true, false},
      {u"/proj/docs/a.md", true, false, false, false, false, false},
      {u"/proj/node_modules/x/a.wendril", false, true, false, true, false, true},
      {u"/proj/.wendril/cache.wendril", false, true, false, false, false, false},
      {u"/proj/AGENTS.md", false, true, false, false, false, false},
      {u"/proj/docs/AGENTS.md", true, false, false, false, false, false},
      {u"/elsewhere/a.wendril", false, false, false, false, false, false},
      {u"/proj/image.png", false, false, false, false, false, false},
  };
  // An excluded path already reports false for IsIncluded, so the separate IsExcluded answer tells
  // a path shut out by a rule, such as the one in node_modules, from one that no pattern asks for,
  // such as image.png. AGENTS.md is shut out at the root but not in docs.
  for (const Case& c : cases) {
    SCOPED_TRACE(N(c.path));
    EXPECT_EQ(config.IsIncluded(c.path), c.included);
    EXPECT_EQ(config.IsExcluded(c.path), c.excluded);
    EXPECT_EQ(config.IsFormatIncluded(c.path), c.format_included);
    EXPECT_EQ(config.IsFormatExcluded(c.path), c.format_excluded);
    EXPECT_EQ(config.IsTestIncluded(c.path), c.test_included);
    EXPECT_EQ(config.IsTestExcluded(c.path), c.test_excluded);
  }
}

// A small in-memory tree of folders and files.
struct Tree {
  std::set<std::u16string> folders;
  std::set<std::u16string> files;
  explicit Tree(std::initializer_list<const char16_t*> paths) {
    for (const char16_t* p : paths) {
      std::u16string path(p);
      files.insert(path);
      // Registers each parent folder: /proj/models/sub/b.wendril adds /proj/models/sub,
      // /proj/models and /proj. The loop must stop at position 0, because at - 1 would wrap round
      // there and the search would start again from the end of the text.
      for (size_t at = path.rfind(u'/'); at != std::u16string::npos && at > 0;
           at = path.rfind(u'/', at - 1)) {
        folders.insert(path.substr(0, at));
      }
    }
  }
  std::vector<std::u16string> Children(const std::u16string& folder, bool want_folders) const {
    std::vector<std::u16string> out;
    const auto& pool = want_folders ? folders : files;
    for (const std::u16string& p : pool) {
      // Keeps direct children only. For /proj/models the search for a further slash starts at
      // index 13, so a.wendril passes and sub/b.wendril does not. The slash added to the prefix
      // keeps out siblings such as /proj/models2.
      if (p.size() > folder.size() + 1 && p.starts_with(folder + u"/") &&
          p.find(u'/', folder.size() + 1) == std::u16string::npos) {
        out.push_back(p);
      }
    }
    return out;
  }
  std::vector<std::u16string> In(const ProjectConfig& config,
                                 std::vector<std::u16string> entries) const {
    return config.FilesIn(
        entries, [this](const std::u16string& p) { return folders.count(p) > 0; },
        [this](const std::u16string& p) { return files.count(p) > 0; },
        [this](const std::u16string& p) { return Children(p, false); },
        [this](const std::u16string& p) { return Children(p, true); });
  }
};

TEST(Globs, FilesIn) {
  Tree tree{u"/proj/models/a.wendril",
            u"/proj/models/sub/b.wendril",
            u"/proj/models/c.test.wendril",
            u"/proj/models/notes.txt",
            u"/proj/models/node_modules/x.wendril",
            u"/proj/models/Bin/y.wendril",
            u"/proj/natives/money.wd.xml",
            u"/proj/readme.md"};
  ProjectConfig config = At(u"/proj");
  // Test scripts, notes.txt, node_modules and Bin are all left out when a folder or a wildcard is
  // expanded.
  std::vector<std::u16string> models{u"/proj/models/a.wendril", u"/proj/models/sub/b.wendril"};
  EXPECT_EQ(tree.In(config, {u"models/**/*.wendril"}), models);
  EXPECT_EQ(tree.In(config, {u"./models/"}), models);
  // The second entry lies inside the first, yet its file is listed once.
  EXPECT_EQ(tree.In(config, {u"models", u"models/a.wendril"}), models);
  EXPECT_EQ(tree.In(config, {u"missing"}), std::vector<std::u16string>{});
  EXPECT_EQ(tree.In(config, {u"readme.md"}), std::vector<std::u16string>{u"/proj/readme.md"});
  EXPECT_EQ(tree.In(config, {u"models/*.wendril"}),
            std::vector<std::u16string>{u"/proj/models/a.wendril"});
  EXPECT_EQ(tree.In(config, {u"  ", u"natives"}),
            std::vector<std::u16string>{u"/proj/natives/money.wd.xml"});
  EXPECT_EQ(tree.In(At(u"/nowhere"), {u"models"}), std::vector<std::u16string>{});
}

TEST(Globs, ScriptNamesAndModelFiles) {
  EXPECT_EQ(ProjectConfig::ScriptName(u"pages/page.WENDRIL"), u"page");
  EXPECT_EQ(ProjectConfig::ScriptName(u"a/b.wd.xml"), u"b");
  EXPECT_EQ(ProjectConfig::ScriptName(u"notes.txt"), u"notes.txt");
  EXPECT_TRUE(ProjectConfig::IsExtensionFileName(u"x/ext.wendril"));
  EXPECT_FALSE(ProjectConfig::IsExtensionFileName(u"x/ext.test.wendril"));
  std::vector<std::u16string> files{u"/p/models/order_line.test.wendril",
                                    u"/p/models/order_line.wd.xml",
                                    u"/p/models/user_profile.wendril"};
  // The test script stands first in the list but is passed over. The model name is compared in its
  // snake_case form and as a whole, so OrderLine finds order_line while Order finds nothing.
  EXPECT_EQ(ProjectConfig::ModelFileFor(files, u"OrderLine"), u"/p/models/order_line.wd.xml");
  EXPECT_EQ(ProjectConfig::ModelFileFor(files, u"UserProfile"), u"/p/models/user_profile.wendril");
  EXPECT_FALSE(ProjectConfig::ModelFileFor(files, u"Order").has_value());
}

}  // namespace
}  // namespace Wendril::Core::Testing
