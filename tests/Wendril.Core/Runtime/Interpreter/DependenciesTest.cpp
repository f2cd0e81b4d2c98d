// Source fingerprints split a script into parts whose hashes change exactly
// when their own text does; a dependency trace lists the files and
// declarations a run reached; the script cache shares one parse of an
// unchanged file between interpreters and reads a changed one again.
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/DependencyTrace.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptCache.h"
#include "Wendril.Core/Runtime/Interpreter/SourceFingerprint.h"
#include "Wendril.Core/Runtime/Interpreter/StackThread.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Syntax/Convert/ScriptConverter.h"
#include "Wendril.Syntax/Markup/MarkupDocument.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

namespace fs = std::filesystem;
namespace Utf8 = Syntax::Utf8;

// Checks three things that decide whether earlier work on a script can be reused. Fingerprints
// hash a script in parts, and the tests edit one place and look at which hashes move. Dependency
// traces collect, per file, the parts a run reached, using the same keys as the fingerprints, such
// as fn:twice or * for the rest. The script cache is tried with unchanged and changed files, at
// its capacity and from several threads. Install has to run before a test loads a script through
// an interpreter, and TempFolder supplies real files where a test reads from disk.
std::string U8(std::u16string_view text) { return Utf8::Encode(text); }

// Joins the keys in the order Parts holds them and leaves the hashes out, so a test can compare
// the set of parts as one string.
std::string PartKeys(const SourceFingerprint& f) {
  std::string out;
  for (const auto& [key, hash] : f.Parts) out += (out.empty() ? "" : " ") + U8(key);
  return out;
}

// A folder of its own under the system's temporary folder, removed after.
class TempFolder {
 public:
  TempFolder() {
    // The test's name is part of the path, so two tests of one run do not write into the same
    // folder.
    path_ = fs::temp_directory_path() /
            ("wendril-deps-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    // The overload with an error code is used because a destructor must not throw; a folder that
    // can't be removed is left behind.
    fs::remove_all(path_, ignored);
  }
  std::u16string Write(const std::string& name, const std::string& text) const {
    // Binary mode keeps the line breaks as given on every platform. The stream is a temporary that
    // closes at the end of the statement, so the file is complete when the path is returned, and
    // writing the same name again replaces the old text.
    std::ofstream(path_ / name, std::ios::binary) << text;
    return Utf8::Decode((path_ / name).string());
  }

 private:
  fs::path path_;
};

// Registers the converter and the core package's factories. Several tests in one process call it,
// so it has to bear being repeated.
void Install() {
  Syntax::ScriptConverter::Install();
  PackageRegistry::InstallFactories(&CorePackage::Factories());
}

// Holds one of each kind of part: a function, a type with a field and a method, and a statement at
// the top level.
constexpr const char16_t* kScript =
    u"fn main() {\n  echo \"main\"\n}\n\ntype Point {\n  x: number\n  fn area() {\n    "
    u"return 1\n  }\n}\n\necho \"top\"\n";

TEST(SourceFingerprint, Hash) {
  // A Windows line break hashes like a plain one, while a lone carriage return stays a different
  // text.
  const std::u16string h = SourceFingerprint::Hash(u"a\r\nb");
  EXPECT_EQ(h, SourceFingerprint::Hash(u"a\nb"));
  EXPECT_NE(h, SourceFingerprint::Hash(u"a\rb"));
  // No text and empty text share one hash, so a hash alone can't tell a missing text from an empty
  // one.
  EXPECT_EQ(SourceFingerprint::Hash(std::nullopt), SourceFingerprint::Hash(u""));
  // SHA-256 of the empty text, first 12 bytes.
  EXPECT_EQ(U8(SourceFingerprint::Hash(u"")), "e3b0c44298fc1c149afbf4c8");
  // 12 bytes at two hex digits each give 24 characters.
  EXPECT_EQ(h.size(), 24u);
  for (char16_t c : h) EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'));
}

TEST(SourceFingerprint, PartsOfAScript) {
  const SourceFingerprint f = SourceFingerprint::Of(u"/p/a.wendril", kScript);
  // A method is a part of its own, and its key starts with the key of its type.
  EXPECT_EQ(PartKeys(f), "fn:main type:Point type:Point/fn:area");
  // The key * looks up the hash of everything outside the named parts; an unknown key gives no
  // value rather than the hash of an empty text.
  EXPECT_EQ(f.Of(u"*"), f.RestHash);
  EXPECT_EQ(f.Of(u"fn:other"), std::nullopt);
  EXPECT_TRUE(f.TestHashes.empty());

  // Each edit changes exactly the parts whose text it touches.
  struct Edit {
    const char* name;
    std::u16string from;
    std::u16string to;
    std::string changed;
  } edits[] = {
      {"method body", u"return 1", u"return 2", "type:Point/fn:area"},
      {"type's fields", u"x: number", u"y: number", "type:Point"},
      {"function body", u"echo \"main\"", u"echo \"Main\"", "fn:main"},
      {"top-level statement", u"echo \"top\"", u"echo \"Top\"", "*"},
      {"blank line between declarations", u"}\n\ntype", u"}\n\n\ntype", "*"},
  };
  for (const Edit& e : edits) {
    std::u16string text = kScript;
    // Replaces the first match in a fresh copy, so edits do not add up. The searched text must
    // occur in kScript, since replace throws when find returns npos.
    text.replace(text.find(e.from), e.from.size(), e.to);
    const SourceFingerprint g = SourceFingerprint::Of(u"/p/a.wendril", text);
    std::string changed;
    if (g.RestHash != f.RestHash) changed += "*";
    for (const auto& [key, hash] : g.Parts) {
      // A key that f lacks gives no value, which differs from any hash, so a newly added part
      // would be listed too. A part that disappeared would not be, as the loop goes over g.
      if (f.Of(key) != hash) changed += (changed.empty() ? "" : " ") + U8(key);
    }
    EXPECT_EQ(changed, e.changed) << e.name;
  }
}

TEST(SourceFingerprint, WholeTextFingerprints) {
  // Three ways to end up with no parts: a file that is no script, one whose text merely looks like
  // a function, and a script that does not parse. The rest hash then covers the whole text.
  for (auto [path, text] : {std::pair<const char16_t*, const char16_t*>{u"a.json", u"{\"a\": 1}"},
                            {u"notes.md", u"fn main() {}"},
                            {u"broken.wendril", u"fn main( {"}}) {
    const SourceFingerprint f = SourceFingerprint::Of(path, text);
    EXPECT_EQ(f.RestHash, SourceFingerprint::Hash(text)) << U8(path);
    EXPECT_TRUE(f.Parts.empty()) << U8(path);
    EXPECT_TRUE(f.TestHashes.empty()) << U8(path);
  }
}

TEST(SourceFingerprint, NamesOverloadsAndTests) {
  const std::u16string xml =
      u"<wendril>\n  <fn name=\" $greet \"><echo>a</echo></fn>\n  <fn "
      u"name=\"@greet\"><echo>b</echo>"
      u"</fn>\n  <fn><echo>anon</echo></fn>\n  <if test=\"true\">\n    <test "
      u"name=\"t1\"><echo>x</echo>"
      u"</test>\n  </if>\n  <fn name=\"f\"><test name=\"inner\"><echo>y</echo></test></fn>\n"
      u"</wendril>";
  const SourceFingerprint f = SourceFingerprint::Of(u"a.wd.xml", xml);
  // Spaces and a leading $ or @ are dropped from a name, so " $greet " and "@greet" both become
  // fn:greet, and the function without a name gets no key. fn:f comes first although it is
  // declared last: the keys are in sorted order.
  EXPECT_EQ(PartKeys(f), "fn:f fn:greet");
  // Two declarations of one name: one part that depends on both, in order.
  const SourceFingerprint one = SourceFingerprint::Of(
      u"a.wd.xml", u"<wendril>\n  <fn name=\" $greet \"><echo>a</echo></fn>\n</wendril>");
  EXPECT_NE(f.Of(u"fn:greet"), one.Of(u"fn:greet"));
  // The test nested in an if counts; the one inside a function does not.
  ASSERT_EQ(f.TestHashes.size(), 1u);
  // A test's hash is that of its exact markup, from the opening tag to the closing one.
  EXPECT_EQ(f.TestHashes[0], SourceFingerprint::Hash(u"<test name=\"t1\"><echo>x</echo></test>"));

  // Blank lines before a test block leave the rest alone; text before one
  // does not.
  const std::u16string tests =
      u"<wendril>\n  <fn name=\"a\"><echo>a</echo></fn>\n  <test "
      u"name=\"t\"><echo>x</echo></test>\n</wendril>";
  const SourceFingerprint base = SourceFingerprint::Of(u"t.wd.xml", tests);
  std::u16string spaced = tests;
  // The blank lines go in directly before the test block, where they would otherwise end up in the
  // text of the rest.
  spaced.insert(spaced.find(u"<test"), u"\n\n  ");
  EXPECT_EQ(SourceFingerprint::Of(u"t.wd.xml", spaced).RestHash, base.RestHash);
  std::u16string edited = tests;
  edited.insert(edited.find(u"<test"), u"<echo>z</echo>");
  EXPECT_NE(SourceFingerprint::Of(u"t.wd.xml", edited).RestHash, base.RestHash);
}

TEST(SourceFingerprint, WithoutCutsSpans) {
  struct Case {
    std::u16string_view text;
    std::vector<Syntax::TextSpan> spans;
    bool marker;
    std::u16string expected;
  } cases[] = {
      {u"abcdef", {{1, 2}}, true, u"a\u0001def"},
      {u"ab  cdef", {{4, 2}}, false, u"abef"},
      {u"abcdef", {{4, 1}, {1, 1}}, true, u"a\u0001cd\u0001f"},
      {u"abc", {{2, 10}}, true, u"ab\u0001"},
      {u"abc", {}, true, u"abc"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SourceFingerprint::Without(c.text, {0, static_cast<int32_t>(c.text.size())}, c.spans,
                                         c.marker),
              c.expected)
        << U8(c.text);
  }
  // A slice is clipped to the text in the same way: from 2 on, one character is left, and a start
  // past the end gives an empty slice instead of an error.
  EXPECT_EQ(SourceFingerprint::Slice(u"abc", {2, 10}), u"c");
  EXPECT_EQ(SourceFingerprint::Slice(u"abc", {7, 1}), u"");
}

TEST(DependencySet, GrowsAndMerges) {
  DependencySet set;
  set.Add(u"/b", u"fn:x");
  set.Add(u"/a", u"*");
  set.Add(u"/b", u"*");
  set.Add(u"/b", u"fn:x");
  // Merging a set into itself must neither hang nor change it, and merging null is ignored.
  set.AddAll(&set);
  set.AddAll(nullptr);
  const auto files = set.Files();
  ASSERT_EQ(files.size(), 2u);
  // Parts come back sorted and without duplicates, so * stands before fn:x although it was added
  // later.
  EXPECT_EQ(files.at(u"/b"), (std::vector<std::u16string>{u"*", u"fn:x"}));
  DependencySet other;
  other.AddAll(&set);
  EXPECT_EQ(other.Files(), files);
}

TEST(DependencyTrace, ARunReportsItsFilesAndDeclarations) {
  Install();
  TempFolder folder;
  const std::u16string lib =
      folder.Write("lib.wendril", "fn helper() {\n  return 2\n}\nfn unused() {\n  return 3\n}\n");
  const std::u16string main = folder.Write(
      "main.wendril",
      "import \"lib.wendril\"\ntype Point {\n  x: number\n}\nfn twice(n) {\n  return $n * "
      "helper()\n}\n$p = Point(x: 1)\necho twice(4)\n");
  DependencyTrace::Read(main);
  std::shared_ptr<DependencySet> outer = std::make_shared<DependencySet>();
  DependencyTrace::Current(outer);
  auto host = WendrilHost::Text();
  // Scoped collects into a set of its own while the function runs and returns that set, which is
  // why inner and outer can be compared separately below.
  const auto inner = DependencyTrace::Scoped([&] {
    Interpreter interpreter(host);
    interpreter.Run(interpreter.Load(main));
    // An empty path is dropped; the expected map has no entry for it.
    DependencyTrace::Read(u"");
  });
  // Clears the trace for this thread, so later work on it does not report into this test's set.
  DependencyTrace::Current(nullptr);
  EXPECT_EQ(U8(host->OutText()), "8\n");
  // helper is listed because twice calls it, while unused is never reached and stays out. The
  // output fits: twice(4) is 4 * 2 = 8.
  const std::map<std::u16string, std::vector<std::u16string>> expected = {
      {main, {u"*", u"fn:twice", u"type:Point"}},
      {lib, {u"*", u"fn:helper"}},
  };
  EXPECT_EQ(inner->Files(), expected);
  // The outer trace sees what the inner work reached.
  EXPECT_EQ(outer->Files(), expected);

  // Files below this folder of package sources are left out of a trace, so the set stays empty
  // even though a read was reported.
  const auto package = DependencyTrace::Scoped([] {
    DependencyTrace::Read(Utf8::Decode(
        (fs::temp_directory_path() / "wendril-package-sources" / "x.wendril").string()));
  });
  EXPECT_TRUE(package->Files().empty());
}

TEST(DependencyTrace, ThreadsReportIntoTheSetOfTheirStart) {
  auto set = std::make_shared<DependencySet>();
  DependencyTrace::Current(set);
  // The set that is current on the starting thread is carried over to the new one.
  StackThread::RunAndWait(StackThread::kSpawnStack, [] { DependencyTrace::Read(u"/x/y.txt"); });
  DependencyTrace::Current(nullptr);
  // By now no trace is set, and a plain thread is not handed one, so z.txt must not show up in the
  // set.
  std::thread([] { DependencyTrace::Read(u"/x/z.txt"); }).join();
  EXPECT_EQ(set->Files().size(), 1u);
  EXPECT_EQ(set->Files().count(u"/x/y.txt"), 1u);
}

TEST(ScriptCache, SharesOneParseAndReadsChangedFiles) {
  Install();
  TempFolder folder;
  const std::u16string path = folder.Write("a.wendril", "echo \"one\"\n");
  ScriptCache cache;
  InterpreterOptions options;
  options.Scripts = &cache;
  // Every run has a new interpreter, so the cache is all that two runs have in common. The
  // returned document keeps the parse alive after its interpreter is gone, which makes comparing
  // addresses below meaningful.
  auto run = [&](std::shared_ptr<WendrilHost> host) {
    Interpreter interpreter(host, nullptr, options);
    Module& module = interpreter.Load(path);
    interpreter.Run(module);
    return module.Document;
  };
  auto host1 = WendrilHost::Text();
  auto host2 = WendrilHost::Text();
  const auto first = run(host1);
  const auto second = run(host2);
  EXPECT_EQ(first.get(), second.get());
  EXPECT_EQ(U8(host2->OutText()), "one\n");
  EXPECT_EQ(cache.Count(), 1u);

  // The new text is as long as the old one, so the file's size alone could not reveal the change.
  folder.Write("a.wendril", "echo \"two\"\n");
  auto host3 = WendrilHost::Text();
  const auto third = run(host3);
  EXPECT_NE(third.get(), first.get());
  EXPECT_EQ(U8(host3->OutText()), "two\n");
  // The changed file took the place of the old entry instead of adding a second one.
  EXPECT_EQ(cache.Count(), 1u);

  // Without a cache every load parses.
  Interpreter plain(WendrilHost::Text());
  EXPECT_NE(plain.Load(path).Document.get(), third.get());
}

TEST(ScriptCache, LookupsAndBound) {
  Install();
  ScriptCache cache;
  Interpreter interpreter(WendrilHost::Text());
  Module& module = interpreter.LoadText(u"echo 1", u"/s/a.wendril");
  // An entry is found by its path and its exact text together. One module serves for every entry
  // here, since the test is about lookups and counts and not about what is stored.
  cache.Add(u"/s/a.wendril", u"echo 1", module);
  EXPECT_NE(cache.Get(u"/s/a.wendril", u"echo 1"), nullptr);
  EXPECT_EQ(cache.Get(u"/s/a.wendril", u"echo 2"), nullptr);
  // Paths compare exactly: two paths that differ by case are two files.
  EXPECT_EQ(cache.Get(u"/s/A.wendril", u"echo 1"), nullptr);

  // Starts at 1 because the entry added above already takes one place, so the loop fills the cache
  // exactly to its capacity.
  for (size_t i = 1; i < ScriptCache::kCapacity; ++i) {
    cache.Add(u"/s/" + Utf8::Decode(std::to_string(i)), u"echo 1", module);
  }
  EXPECT_EQ(cache.Count(), ScriptCache::kCapacity);
  // Replacing a stored path never empties the cache; a new one does.
  cache.Add(u"/s/a.wendril", u"echo 1", module);
  EXPECT_EQ(cache.Count(), ScriptCache::kCapacity);
  // A new path in a full cache drops all the old entries before it is stored, which leaves a count
  // of 1.
  cache.Add(u"/s/new.wendril", u"echo 1", module);
  EXPECT_EQ(cache.Count(), 1u);
  EXPECT_NE(cache.Get(u"/s/new.wendril", u"echo 1"), nullptr);
}

TEST(ScriptCache, RequestThreadsShareItSafely) {
  Install();
  TempFolder folder;
  const std::u16string path =
      folder.Write("r.wendril", "fn f(n) {\n  return $n + 1\n}\necho f(1)\n");
  ScriptCache cache;
  InterpreterOptions options;
  options.Scripts = &cache;
  std::vector<std::thread> threads;
  // One slot for each thread, made in advance, so the results need no lock.
  std::vector<std::string> outputs(8);
  for (size_t i = 0; i < outputs.size(); ++i) {
    threads.emplace_back([&, i] {
      auto host = WendrilHost::Text();
      Interpreter interpreter(host, nullptr, options);
      interpreter.Run(interpreter.Load(path));
      outputs[i] = U8(host->OutText());
    });
  }
  for (std::thread& t : threads) t.join();
  for (const std::string& out : outputs) EXPECT_EQ(out, "2\n");
  // Threads may miss at the same moment and parse the same file more than once, but they end up
  // with one entry for the path.
  EXPECT_EQ(cache.Count(), 1u);
}

}  // namespace
}  // namespace Wendril::Core
