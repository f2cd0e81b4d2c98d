// The application's views: the views folder and the lookup of a view name among the site's
// page files.
#include <filesystem>

#include "Wendril.Core/Runtime/Interpreter/HostConfig.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Http/HttpApp.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Web/Pages/PageSite.h"

namespace Wendril::Http {
namespace {

namespace fs = std::filesystem;

// Order is preference: for a name without an extension, the earlier ending wins when several of
// the files exist.
constexpr std::u16string_view kViewExtensions[] = {u".html", u".htm", u".md"};

// Whitespace goes first and slashes second, so " /views/ " becomes "views". Text made of nothing
// but these characters comes back empty, which the callers read as having no views folder.
std::u16string TrimmedViews(std::u16string views) {
  auto space = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  while (!views.empty() && space(views.front())) views.erase(0, 1);
  while (!views.empty() && space(views.back())) views.pop_back();
  auto slash = [](char16_t c) { return c == u'/' || c == u'\\'; };
  while (!views.empty() && slash(views.front())) views.erase(0, 1);
  while (!views.empty() && slash(views.back())) views.pop_back();
  return views;
}

std::u16string Slashed(std::u16string_view name) {
  std::u16string text(name);
  for (char16_t& c : text) {
    if (c == u'\\') c = u'/';
  }
  return text;
}

bool IsFile(const std::u16string& path) {
  // The error code overload keeps a missing or unreadable path from throwing; it simply counts as
  // no file.
  std::error_code error;
  return fs::is_regular_file(Syntax::Utf8::Encode(path), error);
}

}  // namespace

void HttpApp::CopyStartupConfig(Core::WendrilHost& host) {
  std::shared_ptr<Core::WendrilHost> startup;
  {
    // The lock covers just the pointer copy. The local shared_ptr keeps the startup host alive
    // while its settings are copied without the lock held.
    std::lock_guard guard(startup_lock_);
    startup = startup_host_;
  }
  if (startup) Core::HostConfig::CopyTo(*startup, host);
}

std::optional<std::u16string> HttpApp::ViewsFolder() const {
  std::u16string views = TrimmedViews(Settings().Views);
  if (views.empty()) return std::nullopt;
  std::error_code error;
  if (!fs::is_directory(Syntax::Utf8::Encode(SiteRoot + u"/" + views), error)) return std::nullopt;
  return views;
}

// With a views folder "views", the name "people/show" gives views/people/show.html, .htm and .md,
// then the same three directly under the site root. The list is in search order and nothing here
// checks the disk.
std::vector<std::u16string> HttpApp::ViewCandidates(std::u16string_view name) const {
  std::u16string base = Slashed(name);
  while (!base.empty() && base.front() == u'/') base.erase(0, 1);
  std::vector<std::u16string> names;
  for (std::u16string_view extension : kViewExtensions) {
    // A name that already carries a known extension stands for itself, so "show.md" is not also
    // tried as "show.md.html".
    if (Syntax::TextCase::EndsWithIgnoringCase(base, extension)) names = {base};
  }
  if (names.empty()) {
    for (std::u16string_view extension : kViewExtensions) {
      names.push_back(base + std::u16string(extension));
    }
  }
  const std::u16string views = TrimmedViews(Settings().Views);
  if (views.empty()) return names;
  std::vector<std::u16string> candidates;
  for (const auto& each : names) candidates.push_back(views + u"/" + each);
  candidates.insert(candidates.end(), names.begin(), names.end());
  return candidates;
}

std::optional<std::u16string> HttpApp::FindView(std::u16string_view name) const {
  const std::u16string slashed = Slashed(name);
  // Backslashes were turned into slashes first, so "a\..\b" is split like "a/../b". A blank name
  // or a ".." segment throws before any file is looked up, while a well-formed name without a file
  // gives nullopt.
  bool bad = slashed.find_first_not_of(u" \t\r\n") == std::u16string::npos;
  for (const auto& segment : Web::PageSite::Segments(slashed)) bad = bad || segment == u"..";
  if (bad) {
    throw Core::WendrilException(u"'" + std::u16string(name) +
                                     u"' isn't a view name. Views are paths inside the site "
                                     u"folder, such as people/show.",
                                 u"Argument");
  }
  for (const auto& candidate : ViewCandidates(name)) {
    if (IsFile(SiteRoot + u"/" + candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace Wendril::Http
