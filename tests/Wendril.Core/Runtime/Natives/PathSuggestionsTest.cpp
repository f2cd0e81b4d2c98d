/*
 * Checks what the editor offers while a path is being typed: files and folders for file_path, the
 * project's routes for slash_path. Both types get a NativeValueContext and ask it for what they
 * need through callbacks, so the tests supply a made-up folder tree and route list and no disk is
 * read. Shown turns the suggestions into one line, which makes their order part of each check.
 */
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Natives/NativeTypeRegistry.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Encode;

// "value (detail)+" for each suggestion, "+" marking those that ask again.
std::string Shown(const std::vector<NativeValueSuggestion>& suggestions) {
  std::string out;
  for (const auto& s : suggestions) {
    if (!out.empty()) out += " | ";
    // A suggestion without a detail shows as (-), so it can't be mistaken for one with an empty
    // detail.
    out += Encode(s.Value) + " (" + Encode(s.Detail.value_or(u"-")) + ")" +
           (s.SuggestAgain ? "+" : "");
  }
  return out;
}

// A project on disk, as the editor's folder listing sees it.
NativeValueContext Project(std::u16string typed) {
  // Static, so the lambda below can use it without a capture and after this function has returned.
  // The data folder lists full paths and the others bare names; suggestions must come out alike
  // for both.
  static const std::map<std::u16string, std::vector<std::u16string>> kFolders = {
      {u"/work/app",
       {u"data/", u"Docs/", u".hidden/", u"main.wendril", u"notes.md", u"my file.txt",
        u"archive/"}},
      {u"/work/app/data", {u"/work/app/data/input.csv", u"/work/app/data/Inbox/"}},
      {u"/work", {u"shared/", u"app/"}},
      {u"/home/me", {u"notes.md", u".profile"}},
  };
  NativeValueContext context;
  context.File = u"/work/app/main.wendril";
  context.HomeFolder = u"/home/me";
  context.Text = std::move(typed);
  context.ListFolder =
      [](const std::u16string& folder) -> std::optional<std::vector<std::u16string>> {
    // Drops slashes at the end so that /work/app/ finds /work/app, but leaves a lone / as it is.
    std::u16string key = folder;
    while (key.size() > 1 && key.back() == u'/') key.pop_back();
    auto it = kFolders.find(key);
    // An unknown folder gives no list at all, which ends as no suggestions rather than an error.
    if (it == kFolders.end()) return std::nullopt;
    return it->second;
  };
  return context;
}

TEST(PathSuggestionsTest, FilePathsFolderByFolder) {
  const NativeType* type = NativeTypeRegistry::Get(u"file_path");
  struct Case {
    std::u16string typed;
    std::string shown;
  } cases[] = {
      {u".", "./ (folder)+ | ../ (folder)+"},
      {u"~", "~/ (folder)+"},
      {u"",
       "./archive/ (folder)+ | ./data/ (folder)+ | ./Docs/ (folder)+ | ./main.wendril (file) "
       "| ./notes.md (file)"},
      {u"./d", "./data/ (folder)+ | ./Docs/ (folder)+"},
      {u"./.", "./.hidden/ (folder)+"},
      {u"./data/", "./data/Inbox/ (folder)+ | ./data/input.csv (file)"},
      {u"./data/in", "./data/Inbox/ (folder)+ | ./data/input.csv (file)"},
      {u"../", "../app/ (folder)+ | ../shared/ (folder)+"},
      {u"~/", "~/notes.md (file)"},
      {u"./missing/", ""},
  };
  // Folders come before files, each sorted without regard to case, so data precedes Docs. Names
  // starting with a dot appear once the typed name starts with one, and my file.txt isn't offered.
  for (const auto& c : cases) {
    EXPECT_EQ(Shown(type->Suggest(Project(c.typed))), c.shown) << Encode(c.typed);
  }
  NativeValueContext unsaved = Project(u"./");
  // Without a saved file there is no folder for ./ to start from.
  unsaved.File.reset();
  EXPECT_EQ(Shown(type->Suggest(unsaved)), "");
}

TEST(PathSuggestionsTest, SlashPathsFromRoutes) {
  const NativeType* type = NativeTypeRegistry::Get(u"slash_path");
  NativeValueContext context;
  // With no route source, the root is still offered.
  EXPECT_EQ(Shown(type->Suggest(context)), "/ (-)");
  context.Routes = [](const NativeValueContext&) -> std::optional<std::vector<NativeRoute>> {
    return std::vector<NativeRoute>{{u"GET", u"/docs", u"pages/docs.wendril"},
                                    {u"POST", u"/docs", u"pages/other.wendril"},
                                    {u"GET", u"/", u""},
                                    {u"GET", u"/docs", u""}};
  };
  // Routes with the same path become one suggestion: its methods are listed once each, and the
  // file is that of the first route. The root has no file, so it gets no arrow.
  EXPECT_EQ(Shown(type->Suggest(context)),
            "/docs (GET, POST \xE2\x86\x92 pages/docs.wendril) | / (GET)");
}

}  // namespace
}  // namespace Wendril::Core
