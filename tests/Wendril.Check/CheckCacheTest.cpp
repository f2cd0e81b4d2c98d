/*
 * Checks that a result is reused only while the file's text, its settings and whatever the
 * analysis asked of the file system stay the same. The first fixture counts analyses over a fake
 * file system, with look_ playing the part of an analysis that reads other files. After changing a
 * file, its tests call Refresh before they check again, so that the cache compares its notes with
 * the files. The second fixture saves a cache to disk, loads it back and alters the saved text to
 * see what Load accepts.
 */
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "Support/FakeFileSystem.h"
#include "Wendril.Check/CheckCache.h"
#include "Wendril.Core/Host/DiskFileSystem.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Check {
namespace {

using Syntax::Diagnostic;
using Syntax::DiagnosticSeverity;

// Counts analyses; each reads what the test's `look` does through the file
// system it is given, and reports one diagnostic.
class CacheTest : public ::testing::Test {
 protected:
  std::vector<Diagnostic> Check(const std::u16string& text,
                                std::optional<std::u16string> settings = u"s") {
    // The path is the same for every call, so only text, settings and noted reads decide about
    // reuse. The analysis must read through the `files` it is handed, as that is where its reads
    // are noted.
    return cache_.Check(u"/p/main.wendril", text, settings, [&](const Core::IFileSystem& files) {
      ++analyses_;
      if (look_) look_(files);
      return std::vector<Diagnostic>{
          Diagnostic({0, 3}, DiagnosticSeverity::Warning, u"WD4007", u"m")};
    });
  }

  // Must stay above cache_, which takes its address: members are built in this order and destroyed
  // in reverse.
  Testing::FakeFileSystem files_;
  CheckCache cache_{&files_};
  // When empty, the analysis reads nothing. Check tests for that first, since calling an empty
  // std::function throws.
  std::function<void(const Core::IFileSystem&)> look_;
  int analyses_ = 0;
};

TEST_F(CacheTest, AnUnchangedFileIsAnalysedOnceAndEachResultIsACopy) {
  auto first = Check(u"$a = 1");
  // Alters the caller's result only; the second check must still give "m" from the cache.
  first.front().Message = u"changed by the caller";
  auto second = Check(u"$a = 1");
  EXPECT_EQ(analyses_, 1);
  EXPECT_EQ(cache_.Reused(), 1);
  EXPECT_EQ(second.front().Message, u"m");
  // Another text or other settings miss.
  Check(u"$a = 2");
  Check(u"$a = 2", u"other");
  Check(u"$a = 2", std::nullopt);
  // One analysis for the first text and one for each of the three calls above. Having no settings
  // is a case of its own, different from any settings text.
  EXPECT_EQ(analyses_, 4);
}

TEST_F(CacheTest, AChangedReadInvalidatesAndAnUnrelatedFileDoesNot) {
  files_.AddFile(u"/p/lib.wendril", u"fn f() {}");
  files_.AddFile(u"/p/other.wendril", u"x");
  look_ = [](const Core::IFileSystem& files) { files.ReadText(u"/p/lib.wendril"); };
  Check(u"t");
  // This file was never read by the analysis, so its change leaves the result in place. The change
  // to lib.wendril further down doesn't.
  files_.AddFile(u"/p/other.wendril", u"y");
  cache_.Refresh();
  Check(u"t");
  EXPECT_EQ(analyses_, 1);
  files_.AddFile(u"/p/lib.wendril", u"fn g() {}");
  cache_.Refresh();
  Check(u"t");
  EXPECT_EQ(analyses_, 2);
}

TEST_F(CacheTest, AMissingFileStaysUnchangedUntilItAppears) {
  look_ = [](const Core::IFileSystem& files) {
    // Two kinds of question end up in the notes: whether a file exists, and a read that fails. The
    // exception is swallowed so that the analysis still finishes with a result.
    if (!files.FileExists(u"/p/gone.wendril")) {
      try {
        files.ReadText(u"/p/missing.wendril");
      } catch (const std::exception&) {
      }
    }
  };
  Check(u"t");
  const auto& entry = cache_.Files().at(u"/p/main.wendril");
  ASSERT_EQ(entry.Notes.Reads.Entries().size(), 1u);
  // A failed read is noted with no value, which still matches as long as the file is missing. The
  // existence question isn't among the reads, hence one entry.
  EXPECT_EQ(entry.Notes.Reads.Entries()[0].second, std::nullopt);
  Check(u"t");
  EXPECT_EQ(analyses_, 1);
  // Only the answer to FileExists changes here. The other file is still missing, yet this is
  // enough for a new analysis.
  files_.AddFile(u"/p/gone.wendril", u"now here");
  cache_.Refresh();
  Check(u"t");
  EXPECT_EQ(analyses_, 2);
}

TEST_F(CacheTest, AScannedFileMattersOnlyThroughTheWordsAnswer) {
  files_.AddFile(u"/p/other.wendril", u"nothing here");
  look_ = [](const Core::IFileSystem& files) {
    // ReadToScan with Scanned ties the result to one answer, whether the word occurs, and not to
    // the whole text.
    std::u16string text = files.ReadToScan(u"/p/other.wendril", u"total");
    files.Scanned(u"/p/other.wendril", u"total", text.find(u"total") != std::u16string::npos);
  };
  Check(u"t");
  // The text differs but still lacks "total", so the answer stays false and the result is reused.
  files_.AddFile(u"/p/other.wendril", u"nothing there");
  cache_.Refresh();
  Check(u"t");
  EXPECT_EQ(analyses_, 1);
  // Capitals count as the word too, so the noted answer no longer holds, even though the find in
  // look_ is case-sensitive.
  files_.AddFile(u"/p/other.wendril", u"the TOTAL");
  cache_.Refresh();
  Check(u"t");
  EXPECT_EQ(analyses_, 2);
}

TEST_F(CacheTest, ListingsIgnoreTheCacheFolderButSeeNewEntries) {
  files_.AddFolder(u"/p/lib");
  look_ = [](const Core::IFileSystem& files) { files.ListDirectories(u"/p"); };
  Check(u"t");
  // Save writes below .wendril, so if this folder counted, saving the cache would make its own
  // listings stale.
  files_.AddFolder(u"/p/.wendril");
  cache_.Refresh();
  Check(u"t");
  EXPECT_EQ(analyses_, 1);
  files_.AddFolder(u"/p/views");
  cache_.Refresh();
  Check(u"t");
  EXPECT_EQ(analyses_, 2);
  // The order in which a file system lists its entries must not matter.
  EXPECT_EQ(RecordingFileSystem::ListHash({u"b", u"a"}),
            RecordingFileSystem::ListHash({u"a", u"b"}));
}

// Save and Load on the disk, in a folder of the test's own.
class CacheFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests of this fixture share the name within a process, so each one starts by emptying
    // the folder.
    folder_ = std::filesystem::temp_directory_path() /
              ("wendril-cache-test-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    root_ = Syntax::Utf8::Decode(folder_.string());
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  // Binary mode keeps line ends as they are, which the exact comparison with "\n" needs. A file
  // that can't be opened reads as empty text.
  std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }

  std::filesystem::path folder_;
  std::u16string root_;
  Core::DiskFileSystem disk_;
};

TEST_F(CacheFileTest, SavedResultsLoadBackAndForeignFilesAreIgnored) {
  CheckCache cache(&disk_);
  // Quotes, a letter outside ASCII and a quick fix make the round trip cover escaping, encoding
  // and nested values.
  Diagnostic diagnostic({2, 3}, DiagnosticSeverity::Error, u"WD6012", u"Write \"elif\" ü",
                        {Syntax::QuickFix::Replace(u"Change to elif", {2, 7}, u"elif")});
  cache.Check(root_ + u"/a.wendril", u"text", u"s",
              [&](const Core::IFileSystem&) { return std::vector<Diagnostic>{diagnostic}; });
  cache.Save(root_);
  EXPECT_EQ(ReadFile(folder_ / ".wendril/cache/.gitignore"),
            "# Made by wendril: caches of this machine's runs.\n*\n");
  std::string saved = ReadFile(folder_ / ".wendril/cache/check.json");
  EXPECT_NE(saved.find("\"severity\":\"Error\""), std::string::npos);
  EXPECT_NE(saved.find("ü"), std::string::npos);

  CheckCache loaded = CheckCache::Load(root_, &disk_);
  ASSERT_EQ(loaded.Files().size(), 1u);
  EXPECT_EQ(loaded.Files().begin()->second.Diagnostics, std::vector<Diagnostic>{diagnostic});
  int analyses = 0;
  // Path, text and settings are those of the saved entry, so this analysis must not run.
  loaded.Check(root_ + u"/a.wendril", u"text", u"s", [&](const Core::IFileSystem&) {
    ++analyses;
    return std::vector<Diagnostic>{};
  });
  EXPECT_EQ(analyses, 0);

  // Each call starts from the saved text again, so changes don't add up. Only the first match is
  // replaced, and `from` must occur, or replace throws.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = saved;
    text.replace(text.find(from), from.size(), to);
    WriteFile(folder_ / ".wendril/cache/check.json", text);
    return CheckCache::Load(root_, &disk_);
  };
  const std::string build =
      "\"build\":\"" + Syntax::Utf8::Encode(CheckCache::CurrentBuild()) + "\"";
  // Another build, another version, an unknown severity and broken JSON each give an empty cache
  // instead of an error.
  EXPECT_TRUE(replaced(build, "\"build\":\"0.9+abc\"").Files().empty());
  EXPECT_TRUE(replaced("\"version\":1", "\"version\":2").Files().empty());
  EXPECT_TRUE(replaced("\"severity\":\"Error\"", "\"severity\":\"Fatal\"").Files().empty());
  EXPECT_TRUE(replaced("{", "[").Files().empty());
  // A negative length costs neither the file nor the entry: -4 is read as 0.
  CheckCache negative = replaced("\"length\":3", "\"length\":-4");
  ASSERT_EQ(negative.Files().size(), 1u);
  EXPECT_EQ(negative.Files().begin()->second.Diagnostics.front().Span.Length, 0);
}

TEST_F(CacheFileTest, AnUnwritableCacheFolderIsLeftAlone) {
  // With a file of this name, no folder can be made below it. Save has to give up quietly, and
  // Load then starts empty.
  WriteFile(folder_ / ".wendril", "a file where the folder would go");
  CheckCache cache(&disk_);
  cache.Check(root_ + u"/a.wendril", u"text", u"s",
              [](const Core::IFileSystem&) { return std::vector<Diagnostic>{}; });
  EXPECT_NO_THROW(cache.Save(root_));
  EXPECT_TRUE(CheckCache::Load(root_, &disk_).Files().empty());
}

}  // namespace
}  // namespace Wendril::Check
