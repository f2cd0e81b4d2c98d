// The checker over route files: middleware lists name built-ins (with their arguments), the
// project's groups and functions that take a request and the next step, and a route's data is
// a record of a declared type, in both forms.
#include <string>
#include <vector>

#include "../Wendril.Language/Analysis/AnalysisFixture.h"
#include "Wendril.Http/HttpPackage.h"

namespace Wendril::Language::Testing {
namespace {

class MiddlewareCheckTest : public AnalysisTest {
 protected:
  static void SetUpTestSuite() {
    static const std::vector<Core::PackageRegistry::Entry> packages = [] {
      std::vector<Core::PackageRegistry::Entry> list = Core::CorePackage::Factories();
      list.push_back({u"Wendril.Http", &Http::HttpPackage::Make});
      return list;
    }();
    Core::PackageRegistry::InstallFactories(&packages);
  }

  void SetUp() override {
    files_.AddFile(u"/project/wendril.json",
                   u"{\"name\": \"site\", \"http\": {\"groups\": {\"admin\": [\"auth\"]}}}");
    files_.AddFile(u"/project/controllers/people.wendril",
                   u"fn guard(request: map, next: fn) => $next($request)\n");
    files_.AddFile(u"/project/area.wendril", u"type Area {\n  section: string\n}\n");
    // The checks of these tables only: parameter types are written or not on purpose.
    left_out_ = {u"WD6007"};
  }

  // Routes of each form around the same middleware attributes.
  static FormsCase Routes(const char* name, const std::u16string& code_routes,
                          const std::u16string& xml_routes, std::vector<std::string> expected) {
    const std::u16string functions_code =
        u"fn home() => 'x'\nfn stamp(request: map, next: fn) => $next($request)\n"
        u"fn one(request: map) => $request\nfn rest(request, ...more) => $request\n";
    const std::u16string functions_xml =
        u"<fn name=\"home\" value=\"'x'\"/>"
        u"<fn name=\"stamp\" params=\"request: map, next: fn\" value=\"$next($request)\"/>"
        u"<fn name=\"one\" params=\"request: map\" value=\"$request\"/>"
        u"<fn name=\"rest\" params=\"request, ...more\" value=\"$request\"/>";
    return {name,
            u"import Wendril.Http\nimport \"controllers/people.wendril\" as people\nRoutes {\n" +
                code_routes + u"}\n" + functions_code,
            u"<Wendril.Routes><import package=\"Wendril.Http\"/>"
            u"<import path=\"controllers/people.wendril\" as=\"people\"/>" +
                xml_routes + functions_xml + u"</Wendril.Routes>",
            std::move(expected)};
  }
};

TEST_F(MiddlewareCheckTest, Lists) {
  const std::vector<FormsCase> cases = {
      Routes("built-ins with arguments, a group, functions of the file and of an import",
             u"Middleware(use: [log, throttle:30, admin, stamp, @stamp, people.guard, rest])\n"
             u"Get(path: /a, to: @home, middleware: auth)\n"
             u"Get(path: /b, to: @home, middleware: 'cache_control:private;60')\n"
             u"Group(prefix: /c, middleware: [guest, ADMIN]) {\n}\n",
             u"<Middleware use=\"log, throttle:30, admin, stamp, @stamp, people.guard, rest\"/>"
             u"<Get path=\"/a\" to=\"@home\" middleware=\"auth\"/>"
             u"<Get path=\"/b\" to=\"@home\" middleware=\"cache_control:private;60\"/>"
             u"<Group prefix=\"/c\" middleware=\"[guest, ADMIN]\"></Group>",
             {}),
      Routes("a misspelt built-in, its argument left out of the name",
             u"Get(path: /a, to: @home, middleware: [trotle:5])\n",
             u"<Get path=\"/a\" to=\"@home\" middleware=\"trotle:5\"/>",
             {"WD4005 e 'trotle' No middleware named 'trotle'. Did you mean throttle? [Change to "
              "throttle: throttle]"}),
      Routes("a misspelt function of the file", u"Get(path: /a, to: @home, middleware: stmap)\n",
             u"<Get path=\"/a\" to=\"@home\" middleware=\"stmap\"/>",
             {"WD4005 e 'stmap' No middleware named 'stmap'. Did you mean stamp? [Change to "
              "stamp: stamp]"}),
      Routes("a name nothing comes near", u"Get(path: /a, to: @home, middleware: [auth, zzqx])\n",
             u"<Get path=\"/a\" to=\"@home\" middleware=\"auth, zzqx\"/>",
             {"WD4005 e 'zzqx' No middleware named 'zzqx'. Use a built-in (log, cors, auth, guest, "
              "csrf, signed, verified, throttle, etag, cache_control, cache_response), a group, or "
              "a function taking ($request, $next)."}),
      Routes("a function that can't take the next step",
             u"Get(path: /a, to: @home, middleware: one)\n",
             u"<Get path=\"/a\" to=\"@home\" middleware=\"one\"/>",
             {"WD5005 e 'one' 'one' must accept fn(request: map, next: fn) here."}),
      Routes("a member the import lacks", u"Get(path: /a, to: @home, middleware: people.gaurd)\n",
             u"<Get path=\"/a\" to=\"@home\" middleware=\"people.gaurd\"/>",
             {"WD4005 e 'gaurd' The import 'people' has no 'gaurd'. [Change to guard: guard]"}),
  };
  ExpectReportsInBothForms(cases);
}

// As a run refuses them: a map, a model's record or any other kind of value.
TEST_F(MiddlewareCheckTest, RouteDataIsADeclaredRecord) {
  const auto routes = [](const char* name, std::u16string_view code, std::u16string_view xml,
                         std::vector<std::string> expected) {
    return FormsCase{name,
                     u"import Wendril.Http\nimport \"area.wendril\"\nRoutes {\n  Get(path: /a, to: "
                     u"@home, data: " +
                         std::u16string(code) + u")\n}\nfn home() => 'x'\n",
                     u"<Wendril.Routes><import package=\"Wendril.Http\"/><import "
                     u"path=\"area.wendril\"/><Get path=\"/a\" to=\"@home\" data=\"" +
                         std::u16string(xml) +
                         u"\"/><fn name=\"home\" value=\"'x'\"/></Wendril.Routes>",
                     std::move(expected)};
  };
  const std::string refused = "'data' requires a value of a declared record type.";
  const std::vector<FormsCase> cases = {
      routes("a record", u"Area(section: 'people')", u"Area(section: 'people')", {}),
      routes("a map", u"{section: 'people'}", u"{section: 'people'}",
             {"WD5005 e '{section: 'people'}' " + refused}),
      routes("text", u"'people'", u"'people'", {"WD5005 e ''people'' " + refused}),
  };
  ExpectReportsInBothForms(cases);
}

TEST_F(MiddlewareCheckTest, DeprecatedFunction) {
  EXPECT_EQ(
      Reports(u"import Wendril.Http\nRoutes {\n  Get(path: /a, to: @home, middleware: old)\n}\n"
              u"fn home() => 'x'\n/// Stamps the old way.\n/// @deprecated Use stamp.\n"
              u"fn old(request: map, next: fn) => $next($request)\n",
              u"/project/main.wendril"),
      std::vector<std::string>{"WD4008 w 'old' @old is deprecated. Use stamp."});
}

TEST_F(MiddlewareCheckTest, WordedByForm) {
  // A quoted name in a bracketed list is the XML form's habit; the code form writes it bare.
  EXPECT_EQ(Reports(u"import Wendril.Http\nRoutes {\n  Get(path: /a, to: @home, middleware: "
                    u"[auth, 'stamp'])\n}\nfn home() => 'x'\n"
                    u"fn stamp(request: map, next: fn) => $next($request)\n",
                    u"/project/main.wendril"),
            std::vector<std::string>{"WD6012 e ''stamp'' Write stamp without quotes: a list of "
                                     "names holds bare names, [stamp]. [Write stamp: stamp]"});
  EXPECT_EQ(Reports(u"<Wendril.Routes><import package=\"Wendril.Http\"/>"
                    u"<Get path=\"/a\" to=\"@home\" middleware=\"[auth, 'stamp']\"/>"
                    u"<fn name=\"home\" value=\"'x'\"/>"
                    u"<fn name=\"stamp\" params=\"request: map, next: fn\" "
                    u"value=\"$next($request)\"/></Wendril.Routes>",
                    u"/project/main.wd.xml"),
            std::vector<std::string>{});
  EXPECT_EQ(Reports(u"import Wendril.Http\nRoutes {\n  Get(path: /a, to: @home, middleware: "
                    u"ctrl.guard)\n}\nfn home() => 'x'\n",
                    u"/project/main.wendril"),
            std::vector<std::string>{"WD4005 e 'ctrl' Nothing is imported as 'ctrl'. Import it "
                                     "with import \"...\" as ctrl."});
  EXPECT_EQ(Reports(u"<Wendril.Routes><import package=\"Wendril.Http\"/>"
                    u"<Get path=\"/a\" to=\"@home\" middleware=\"ctrl.guard\"/>"
                    u"<fn name=\"home\" value=\"'x'\"/></Wendril.Routes>",
                    u"/project/main.wd.xml"),
            std::vector<std::string>{"WD4005 e 'ctrl' Nothing is imported as 'ctrl'. Import it "
                                     "with <import path=\"...\" as=\"ctrl\" />."});
}

}  // namespace
}  // namespace Wendril::Language::Testing
