/*
 * Puts a site's HTTP application to work for commands: serving it, listing its routes as text or
 * JSON, and writing its OpenAPI description. Each of the three installs the package list first,
 * then builds an HttpApp from the site folder and project config. Serving keeps one app for the
 * whole run, gives the page server a handler that refers to it, and registers it with LocalApi
 * until the server returns. The other two use a short-lived app and report failures on the error
 * writer, returning 2 when there is no app or no route file and 1 when later work fails.
 */
#include "Wendril.Http/HttpServer.h"

#include <fstream>

#include "Wendril.Core/Output/CliOutput.h"
#include "Wendril.Core/Output/TextWriter.h"
#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Core/Runtime/Values/ErrorReport.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Http/HttpApp.h"
#include "Wendril.Http/HttpPackage.h"
#include "Wendril.Http/LocalApi.h"
#include "Wendril.Http/RouteCatalog.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Web/Pages/PageServer.h"
#include "Wendril.Web/Pages/PageSite.h"

namespace Wendril::Http {
namespace {

std::u16string Digits(long long value) { return Syntax::Utf8::Decode(std::to_string(value)); }

// Names are compared exactly, so DELETE, a lower-case name and the ANY that Print shows for a
// route without methods share the last style.
std::u16string_view MethodStyle(std::u16string_view method) {
  if (method == u"GET") return u"34";
  if (method == u"HEAD" || method == u"OPTIONS") return u"90";
  if (method == u"POST" || method == u"PUT" || method == u"PATCH") return u"33";
  return u"31";
}

// Without a slash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole path comes back.
// "/site/api.wendril" gives "api.wendril".
std::u16string FileName(const std::u16string& path) {
  return path.substr(path.find_last_of(u'/') + 1);
}

}  // namespace

// Leaves an installed list alone if it already names this package, so a fuller list set by the
// program stays in place. With no list, or one that lacks this package, the core list plus this
// package is installed.
void HttpServer::InstallPackages() {
  // The program installs its one list, which holds this package, before it serves.
  if (const auto* installed = Core::PackageRegistry::InstalledFactories()) {
    for (const auto& entry : *installed) {
      if (entry.Name == u"Wendril.Http") return;
    }
  }
  // Static because the registry is handed its address and the list has to outlive this call. The
  // lambda fills it once, on first use.
  static const std::vector<Core::PackageRegistry::Entry> kPackages = [] {
    std::vector<Core::PackageRegistry::Entry> list = Core::CorePackage::Factories();
    list.push_back({u"Wendril.Http", &HttpPackage::Make});
    return list;
  }();
  Core::PackageRegistry::InstallFactories(&kPackages);
}

// Blocks in PageServer::Run and returns its exit code. output may be null: then no start-up lines
// are printed and a script error in the routes passes without a message here.
int HttpServer::Run(const std::u16string& site_folder,
                    std::shared_ptr<const Core::ProjectConfig> config, int port,
                    const std::u16string& host, Output::TextWriter* output,
                    const Core::CancellationToken& token, bool production,
                    const std::optional<std::u16string>& reload_folder) {
  InstallPackages();
  HttpApp app(site_folder, std::move(config), output);
  app.Production = production;
  Web::PageSite& site = app.Site();
  site.HideErrorDetails = production;
  site.Timeout = app.Settings().Timeout;
  // Header texts from the settings may hold a {client_origins} placeholder, which is replaced by
  // nothing here. The gap it leaves is then closed: "a {client_origins} b" becomes "a  b" and then
  // "a b". A text that was only the placeholder ends up empty, and the header is still added.
  for (const auto& [name, value] : app.Settings().Headers.Entries()) {
    std::u16string text = value;
    // 16 is the length of the placeholder with its braces. Each search starts from the front
    // again, and the loop ends because every pass shortens the text.
    for (std::size_t at; (at = text.find(u"{client_origins}")) != std::u16string::npos;) {
      text.replace(at, 16, u"");
    }
    // Each pass turns two spaces into one, so a run of three needs two passes.
    for (std::size_t at; (at = text.find(u"  ")) != std::u16string::npos;)
      text.replace(at, 2, u" ");
    while (!text.empty() && text.front() == u' ') text.erase(0, 1);
    while (!text.empty() && text.back() == u' ') text.pop_back();
    site.Headers.emplace_back(name, text);
  }
  std::optional<Output::CliOutput> terminal;
  if (output) terminal.emplace(output);
  // Asking for the table before serving brings route errors out at start-up. A WendrilException is
  // reported and the server still starts; an exception of another type leaves Run.
  if (!app.RouteFiles.empty()) {
    try {
      auto table = app.Table();
      if (terminal) {
        std::u16string names;
        for (const auto& file : app.RouteFiles) {
          names += (names.empty() ? u"" : u", ") + FileName(file.Path);
        }
        terminal->Info(u"Routes: " + Digits(static_cast<long long>(table->Routes().size())) +
                       u" from " + names + u" (wendril routes lists them).");
        if (app.ServesOpenApi()) {
          terminal->Info(
              u"API docs: [/_api], made from the routes (/_openapi.json and /_openapi.yaml for "
              u"tools).");
        }
      }
    } catch (const Core::WendrilException&) {
      if (output) {
        Core::ErrorReport::Write(
            *output, u"The routes have an error; requests get an error page until it is fixed.",
            std::current_exception());
      }
    }
  }
  // Stays empty for a site without route files. Otherwise it holds app by reference, which works
  // because app outlives the call to PageServer::Run below.
  Web::PageServer::Handler handler;
  if (!app.RouteFiles.empty()) {
    handler = [&app](Web::PageRequest& request) { return app.Handle(request); };
  }
  // Scripts in this process reach the running application without a socket.
  LocalApi::Install();
  LocalApi::Start(app);
  // Declared after app, so it is destroyed first: LocalApi drops its pointer before the app goes
  // away, also when PageServer::Run throws.
  struct Unregister {
    HttpApp& App;
    ~Unregister() { LocalApi::Stop(App); }
  } unregister{app};
  return Web::PageServer::Run(site, port, host, output, handler, token, nullptr, reload_folder);
}

int HttpServer::WriteOpenApi(const std::u16string& site_folder,
                             std::shared_ptr<const Core::ProjectConfig> config, bool yaml,
                             const std::optional<std::u16string>& output_file,
                             Output::TextWriter& output, Output::TextWriter& error) {
  InstallPackages();
  std::unique_ptr<HttpApp> app;
  try {
    app = std::make_unique<HttpApp>(site_folder, std::move(config), nullptr);
  } catch (...) {
    Core::ErrorReport::Write(error, std::current_exception());
    return 2;
  }
  if (app->RouteFiles.empty()) {
    error.WriteLine(u"There are no route files in " + app->SiteRoot +
                    u", so there is no API to describe. Add api.wendril (or routes.wendril) with "
                    u"import Wendril.Http and a Routes { } block.");
    return 2;
  }
  std::u16string text;
  std::size_t paths = 0;
  try {
    text = app->OpenApiText(yaml, &paths);
  } catch (...) {
    Core::ErrorReport::Write(error, std::current_exception());
    return 1;
  }
  // Without an output file the description goes to the output writer alone, with no closing
  // message, so that it can be piped on as it is.
  if (!output_file) {
    output.Write(text);
    output.Flush();
    return 0;
  }
  // Binary mode keeps the line ends exactly as the text has them.
  std::ofstream file(Syntax::Utf8::Encode(*output_file), std::ios::binary | std::ios::trunc);
  std::string bytes = Syntax::Utf8::Encode(text);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing before the test flushes what is still buffered, so the one check below covers a failed
  // open, write or flush.
  file.close();
  if (!file) {
    error.WriteLine(u"Could not write " + *output_file + u".");
    return 1;
  }
  output.WriteLine(u"Wrote " + *output_file + u" (" + Digits(static_cast<long long>(paths)) +
                   u" paths).");
  output.Flush();
  return 0;
}

// Builds the whole listing in memory and returns it with bare \n line ends. A null terminal gives
// a listing without colour and without a set width.
std::u16string HttpServer::Print(const RouteTable& table, const std::u16string& site_root,
                                 const Output::CliOutput* terminal, bool verbose) {
  Output::StringWriter buffer;
  bool colour = terminal && terminal->Style().Enabled;
  Output::CliOutput out(&buffer, colour,
                        terminal ? std::optional<int>(terminal->Width()) : std::nullopt);
  const Output::CliStyle& style = out.Style();
  // Three is the length of ANY, the text for a route without methods. The width is measured on the
  // plain MethodsText, since style codes would add characters that take no room on screen.
  int width = 3;
  for (const auto& route : table.Routes()) {
    width = std::max(width, static_cast<int>(route->MethodsText().size()));
  }
  buffer.Write(u"\n");
  for (const auto& route : table.Routes()) {
    std::u16string methods;
    std::vector<std::u16string> names = route->Methods;
    if (names.empty()) names.push_back(u"ANY");
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i > 0) methods += style.Apply(u"|", u"90");
      methods += style.Apply(names[i], MethodStyle(names[i]));
    }
    std::u16string left = Output::CliStyle::Pad(methods, width) + u"  ";
    const std::u16string& pattern = route->Pattern->Text;
    std::size_t at = 0;
    // Styles each {parameter} and copies the rest. For "/users/{id}/posts", open is 7 and close is
    // 10: "/users/" is copied, "{id}" is styled, at becomes 11, and "/posts" is added by the
    // branch that ends the loop. A brace that is never closed also lands in that branch and is
    // shown plain.
    while (at < pattern.size()) {
      std::size_t open = pattern.find(u'{', at);
      std::size_t close = open == std::u16string::npos ? open : pattern.find(u'}', open);
      if (close == std::u16string::npos) {
        left += pattern.substr(at);
        break;
      }
      left += pattern.substr(at, open - at);
      left += style.Apply(pattern.substr(open, close - open + 1), u"33");
      at = close + 1;
    }
    std::u16string right = route->Name ? *route->Name + u" " + style.Apply(u"›", u"90") + u" " +
                                             style.Apply(route->Target(), u"90")
                                       : style.Apply(route->Target(), u"90");
    out.TwoColumn(left, right);
    if (verbose) {
      std::u16string indent(static_cast<std::size_t>(width) + 4, u' ');
      if (!route->Middleware.empty()) {
        std::u16string list;
        for (const auto& middleware : route->Middleware) {
          list += (list.empty() ? u"" : u", ") + middleware.ToString();
        }
        buffer.Write(indent + style.Apply(u"⇂ " + list, u"90") + u"\n");
      }
      if (!route->File.empty()) {
        std::u16string file = route->File;
        // The slash in the prefix keeps a sibling folder from matching: with root "/srv/site",
        // "/srv/site/api.wendril" is cut to "api.wendril", while a path in "/srv/site2" stays
        // whole.
        if (file.starts_with(site_root + u"/")) file = file.substr(site_root.size() + 1);
        buffer.Write(indent + style.Apply(u"⇂ " + file + u":" + Digits(route->Line), u"90") +
                     u"\n");
      }
    }
  }
  std::size_t count = table.Routes().size();
  // Only a count of one drops the s, so an empty table reads "Showing [0] routes".
  std::u16string footer =
      u"Showing [" + Digits(static_cast<long long>(count)) + u"] route" + (count == 1 ? u"" : u"s");
  buffer.Write(u"\n" + Output::CliStyle::PadLeft(style.Apply(footer, u"1"), out.Width() - 2) +
               u"\n");
  return buffer.Text();
}

int HttpServer::ListRoutes(const std::u16string& site_folder,
                           std::shared_ptr<const Core::ProjectConfig> config,
                           Output::TextWriter& output, Output::TextWriter& error, bool verbose,
                           bool json) {
  InstallPackages();
  std::unique_ptr<HttpApp> app;
  try {
    app = std::make_unique<HttpApp>(site_folder, std::move(config), nullptr);
  } catch (...) {
    Core::ErrorReport::Write(error, std::current_exception());
    return 2;
  }
  if (app->RouteFiles.empty()) {
    Output::CliOutput(&error).Error(
        u"There are no route files in [" + app->SiteRoot +
        u"]. Add routes.wendril (or api.wendril) with import Wendril.Http and a Routes { } "
        u"block, or routes.wd.xml starting with <Wendril.Routes>.");
    return 2;
  }
  std::shared_ptr<const RouteTable> table;
  try {
    table = json ? app->Table() : app->LoadRoutes();
  } catch (...) {
    Core::ErrorReport::Write(error, std::current_exception());
    return 1;
  }
  if (json) {
    auto entries = Core::ListObject::Make(RouteCatalog::Entries(*table, nullptr, false));
    output.Write(Core::Values::ToJson(Core::Value::Object(entries), true));
    output.WriteLine(u"");
    output.Flush();
    return 0;
  }
  // Print writes to a buffer of its own, so it is given this terminal to take the colour setting
  // and width of the real output.
  Output::CliOutput terminal(&output);
  std::u16string text = Print(*table, app->SiteRoot, &terminal, verbose);
  std::u16string lines;
  // Print's bare \n is exchanged for the line end of the output writer; other characters pass
  // unchanged.
  for (char16_t c : text) {
    if (c == u'\n') {
      lines += output.NewLine();
    } else {
      lines += c;
    }
  }
  output.Write(lines);
  output.Flush();
  return 0;
}

}  // namespace Wendril::Http
