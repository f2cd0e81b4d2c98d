/*
 * Ties page rendering to one site folder and holds the state a render shares. The constructor
 * fixes the root, and ResolveSitePath keeps the paths given to it inside that root; file reads and
 * component lookup go through it. The script runtime, the components folder and the component
 * files are worked out on first use and then kept.
 */
#include "Wendril.Web/Pages/PageContext.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Core/Runtime/Interpreter/DependencyTrace.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Syntax/Code/ComponentScript.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Web/Pages/PageException.h"
#include "Wendril.Web/Pages/PageRuntime.h"
#include "Wendril.Web/Pages/PageStrings.h"

namespace Wendril::Web {

namespace {

namespace fs = std::filesystem;
using Syntax::Utf8::Decode;
using Syntax::Utf8::Encode;

// Gives nothing when the file can't be opened, while an empty file gives empty text.
std::optional<std::u16string> ReadWhole(const std::u16string& path) {
  std::ifstream in(fs::path(Encode(path)), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  std::string text = bytes.str();
  // Without this a UTF-8 byte order mark would become the first character of the text.
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  return Decode(text);
}

// False for folders and missing files; file system errors also give false instead of an exception.
bool IsFile(const std::u16string& path) {
  std::error_code error;
  return fs::is_regular_file(fs::path(Encode(path)), error);
}

std::u16string Described(std::optional<std::u16string_view> description) {
  return description ? u" (" + std::u16string(*description) + u")" : u"";
}

}  // namespace

// A request that isn't a map is replaced by an empty one. Trailing slashes are cut from the root,
// so "/srv/site/" becomes "/srv/site", the form ResolveSitePath compares with.
PageContext::PageContext(std::optional<std::u16string> site_folder, Core::Value request)
    : Request(request.IsMap() ? std::move(request) : Core::Value::Object(Core::MapObject::Make())) {
  std::error_code error;
  fs::path root =
      site_folder ? fs::absolute(fs::path(Encode(*site_folder)), error) : fs::current_path(error);
  std::u16string text = Decode(root.lexically_normal().string());
  while (text.size() > 1 && text.back() == u'/') text.pop_back();
  site_root_ = std::move(text);
}

PageContext::~PageContext() = default;

PageRuntime& PageContext::Runtime() {
  if (!runtime_) runtime_ = std::make_unique<PageRuntime>(*this);
  return *runtime_;
}

// Belongs after the render, because NoStore can be set while the page is rendered, as a model form
// does.
PageResult& PageContext::Finish(PageResult& result) const {
  if (NoStore) result.Set(u"Cache-Control", u"private, no-store");
  return result;
}

// Works on the text of the path, so the file need not exist. With the root "/srv/site",
// "/css/../a.css" gives "/srv/site/a.css", while "../other" throws.
std::u16string PageContext::ResolveSitePath(std::u16string_view path,
                                            std::optional<std::u16string_view> description) const {
  if (PageStrings::IsBlank(path)) {
    throw PageException(u"Missing file path" + Described(description) + u".");
  }
  // Leading slashes have to go, since joining an absolute path with fs::path would replace the
  // root.
  std::u16string_view rest = path;
  while (!rest.empty() && (rest.front() == u'/' || rest.front() == u'\\')) rest.remove_prefix(1);
  const fs::path full = (fs::path(Encode(site_root_)) / fs::path(Encode(rest))).lexically_normal();
  std::u16string text = Decode(full.string());
  // The closing slash keeps a neighbour such as "/srv/site2" from matching the root "/srv/site".
  const std::u16string root = site_root_.ends_with(u'/') ? site_root_ : site_root_ + u"/";
  if (text == site_root_ || text + u"/" == root || text.starts_with(root)) return text;
  throw PageException(u"'" + std::u16string(path) + u"' is outside the site folder" +
                      Described(description) + u".");
}

std::u16string PageContext::ReadSiteFile(std::u16string_view path,
                                         std::optional<std::u16string_view> description) const {
  const std::u16string full = ResolveSitePath(path, description);
  std::optional<std::u16string> text = IsFile(full) ? ReadWhole(full) : std::nullopt;
  if (!text) {
    throw PageException(u"File not found: " + std::u16string(path) + Described(description) + u".");
  }
  // Recorded only after a successful read, and under the full path.
  Core::DependencyTrace::Read(full);
  return *text;
}

const std::u16string& PageContext::ComponentsFolder() {
  if (components_folder_) return *components_folder_;
  // Set before the project file is looked for, so a missing or unreadable one leaves this default
  // and the search isn't repeated.
  components_folder_ = u"_components";
  if (std::optional<std::u16string> project = Core::ProjectConfig::Find(site_root_)) {
    if (std::optional<std::u16string> text = ReadWhole(*project)) {
      try {
        components_folder_ = Core::ProjectConfig::Parse(*text, *project).PathFor(u"components");
      } catch (const std::exception&) {
        // A project file that doesn't read keeps the default folder; `serve` reports it.
      }
    }
  }
  return *components_folder_;
}

// Misses are cached too, so a tag without a component is searched for once. The lowercase key
// makes "Card" and "card" share an entry, filled by whichever spelling comes first. If the search
// throws, nothing is cached.
std::optional<std::u16string> PageContext::ComponentFile(std::u16string_view name) {
  const std::u16string key = Syntax::TextCase::ToLowerAscii(name);
  auto found = component_files_.find(key);
  if (found != component_files_.end()) return found->second;
  const std::u16string folder = ComponentsFolder();
  std::optional<std::u16string> file = Syntax::ComponentScript::FindFile(
      folder, name,
      [this](std::u16string_view path) { return IsFile(ResolveSitePath(path, std::nullopt)); },
      [this](std::u16string_view path) -> std::optional<std::u16string> {
        return ReadSiteFile(path, u"component script");
      });
  component_files_.emplace(key, file);
  return file;
}

}  // namespace Wendril::Web
