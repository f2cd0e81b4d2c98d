/*
 * Checks how a page in the browser learns that a file changed. Counts decides by path which
 * changes matter, Schedule gathers them on a timer, and WaitForChange blocks until the counter
 * differs from the one the caller has seen, the time is up or the token fires. Inject puts the
 * script tag with the current revision into HTML answers. The watcher tests use real files and
 * real time, so their waits are long where a change must come and short where none may.
 */
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Web/Pages/BrowserReload.h"
#include "Wendril.Web/Pages/PageResult.h"

namespace Wendril::Web {
namespace {

using namespace std::chrono_literals;

TEST(BrowserReload, CountsPageFilesButNotToolsOrHiddenFolders) {
  // Extensions and folder names are compared without case, and a tool or hidden folder excludes a
  // path at any depth. Only whole folder names count, so bin.html is a page although bin/ is left
  // out. The last row has backslashes, which separate folders too.
  struct Case {
    std::u16string_view Path;
    bool Counts;
  };
  const Case cases[] = {
      {u"index.html", true},
      {u"pages/blog/post.MD", true},
      {u"app/main.wendril", true},
      {u"style.CSS", true},
      {u"fonts/a.woff2", true},
      {u"notes.txt", false},
      {u"data/app.db", false},
      {u"README", false},
      {u".git/index.html", false},
      {u".GIT/x.js", false},
      {u"node_modules/x/a.js", false},
      {u"Node_Modules/a.js", false},
      {u"bin/page.html", false},
      {u"src/OBJ/page.html", false},
      {u".hidden.html", false},
      {u"AGENTS.md", false},
      {u"docs/agents.MD", false},
      {u"claude.md", false},
      {u"bin.html", true},
      {u"sub\\node_modules\\a.js", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BrowserReload::Counts(c.Path), c.Counts) << Syntax::Utf8::Encode(c.Path);
  }
}

TEST(BrowserReload, InjectsTheTagOnlyIntoHtmlPageAnswers) {
  const std::u16string tag =
      u"<script src=\"/_wendril/reload.js\" data-revision=\"r-1\" defer></script>";
  // What names the row in a failure. An empty Header means that no extra header is set. A header
  // that marks a download or a compressed body stops the change, and so does a status that isn't
  // meant to show a page.
  struct Case {
    const char* What;
    std::u16string_view Method;
    int Status;
    std::u16string_view Type;
    std::u16string_view Header;
    std::u16string Body;
    std::u16string Expected;
  };
  const std::u16string page = u"<html><body>x</body></html>";
  // The tag goes before the closing body tag. Without one it goes to the end, and with two it goes
  // before the last.
  const std::u16string injected = u"<html><body>x" + tag + u"</body></html>";
  const Case cases[] = {
      {"page", u"GET", 200, u"text/html; charset=utf-8", u"", page, injected},
      {"upper case type", u"GET", 200, u" TEXT/HTML ", u"", page, injected},
      {"not found", u"GET", 404, u"text/html", u"", page, injected},
      {"error", u"GET", 500, u"text/html", u"", page, injected},
      {"redirect", u"GET", 302, u"text/html", u"", page, page},
      {"no content", u"GET", 204, u"text/html", u"", page, page},
      {"reset", u"GET", 205, u"text/html", u"", page, page},
      {"json", u"GET", 200, u"application/json", u"", page, page},
      {"download", u"GET", 200, u"text/html", u"Content-Disposition", page, page},
      {"compressed", u"GET", 200, u"text/html", u"content-encoding", page, page},
      {"head", u"HEAD", 200, u"text/html", u"", page, page},
      {"post", u"POST", 200, u"text/html", u"", page, page},
      {"empty", u"GET", 200, u"text/html", u"", u"", u""},
      {"no body tag", u"GET", 200, u"text/html", u"", u"<p>x</p>", u"<p>x</p>" + tag},
      {"two body tags", u"GET", 200, u"text/html", u"", u"a</body>b</BODY>c",
       u"a</body>b" + tag + u"</BODY>c"},
  };
  for (const Case& c : cases) {
    PageResult result;
    result.Status = c.Status;
    result.ContentType = c.Type;
    result.Body = c.Body;
    if (!c.Header.empty()) result.Set(c.Header, u"x");
    // These three headers describe the body as it was before the change. They are set in every
    // row, so a row that must stay untouched shows that they were kept.
    result.Set(u"ETag", u"\"abc\"");
    result.Set(u"Content-Length", u"10");
    result.Set(u"Cache-Control", u"max-age=60");
    BrowserReload::Inject(result, c.Method, u"r-1");
    EXPECT_EQ(Syntax::Utf8::Encode(result.Body), Syntax::Utf8::Encode(c.Expected)) << c.What;
    // The headers must follow the body. A changed body makes the old tag and length wrong, so both
    // have to go, and the page mustn't be stored because it carries a revision. An unchanged body
    // keeps all three.
    bool changed = result.Body != c.Body;
    EXPECT_EQ(result.Header(u"ETag") == nullptr, changed) << c.What;
    EXPECT_EQ(result.Header(u"Content-Length") == nullptr, changed) << c.What;
    EXPECT_EQ(*result.Header(u"Cache-Control"), changed ? u"no-store" : u"max-age=60") << c.What;
  }
}

// A folder of its own for a watcher, removed afterwards.
struct Folder {
  // The object's address is part of the name, so two folders alive in the same process can't meet.
  // The pages folder exists before a watcher starts, which lets a test add a deeper one later.
  Folder() {
    Path = std::filesystem::temp_directory_path() /
           ("wendril-reload-" + std::to_string(::getpid()) + "-" +
            std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(Path / "pages");
  }
  ~Folder() { std::filesystem::remove_all(Path); }
  // Makes missing parent folders first, so one call can produce both a folder event and a file
  // event.
  void Write(const std::string& name) const {
    std::filesystem::create_directories((Path / name).parent_path());
    std::ofstream(Path / name) << "changed";
  }
  std::u16string Root() const { return Syntax::Utf8::Decode(Path.string()); }
  std::filesystem::path Path;
};

TEST(BrowserReload, ABurstOfEventsGivesOneRevision) {
  Folder folder;
  BrowserReload reload(folder.Root());
  auto first = reload.Snapshot();
  EXPECT_EQ(first.Counter, 0u);
  // The text is 32 characters, a hyphen and the counter, here 34 in all.
  EXPECT_EQ(first.Text.size(), 34u);
  EXPECT_EQ(first.Text.substr(32), u"-0");
  // Ten calls in a row fall into one quiet period and must raise the counter once, from 0 to 1.
  for (int i = 0; i < 10; ++i) reload.Schedule();
  ASSERT_TRUE(reload.WaitForChange(0, 10s, Core::CancellationToken()));
  // Nothing more arrives once the burst has given its revision.
  EXPECT_FALSE(reload.WaitForChange(1, 500ms, Core::CancellationToken()));
  // The first 32 characters stay the same for one watcher, and just the number after them moves.
  EXPECT_EQ(reload.Snapshot().Text, first.Text.substr(0, 32) + u"-1");
}

TEST(BrowserReload, FileChangesBelowTheRootMakeRevisionsAndOthersDoNot) {
  Folder folder;
  BrowserReload reload(folder.Root());
  // Ignored changes, then a quiet spell: they must not have armed the timer.
  folder.Write("notes.txt");
  folder.Write(".git/index.html");
  folder.Write("node_modules/lib/a.js");
  folder.Write("AGENTS.md");
  // The wait has to run out: a true here would mean that one of the four ignored files made a
  // revision.
  EXPECT_FALSE(reload.WaitForChange(0, 500ms, Core::CancellationToken()));
  // A page file in a folder made after the watch began counts.
  folder.Write("pages/blog/new.html");
  ASSERT_TRUE(reload.WaitForChange(0, 10s, Core::CancellationToken()));
  // Creating the folder and writing the file gives several events but a single revision.
  EXPECT_EQ(reload.Snapshot().Counter, 1u);
  // A renamed file counts by its new name.
  std::filesystem::rename(folder.Path / "notes.txt", folder.Path / "notes.md");
  ASSERT_TRUE(reload.WaitForChange(1, 10s, Core::CancellationToken()));
  // After this the watcher must make no more revisions, even for a page file at the root.
  reload.Dispose();
  folder.Write("index.html");
  EXPECT_FALSE(reload.WaitForChange(2, 500ms, Core::CancellationToken()));
}

TEST(BrowserReload, AFiredTokenEndsTheWait) {
  Folder folder;
  BrowserReload reload(folder.Root());
  Core::CancellationSource source;
  // The token has fired before the wait begins, so the call must notice it at the start and not
  // after the 60 seconds.
  source.Cancel();
  EXPECT_FALSE(reload.WaitForChange(0, 60s, source.Token()));
}

}  // namespace
}  // namespace Wendril::Web
