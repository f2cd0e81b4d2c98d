// The page rendering peer comparison's driver (installed as `wendril_pages`): renders a page of
// a site folder with a list of records, in process, as a request would (a fresh page context
// each time). Usage: wendril_pages SITE PAGE ROWS REPS. After one untimed warm-up render, REPS
// timed renders; prints one JSON line with the best time in seconds and the HTML's length.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Web/Pages/PageContext.h"
#include "Wendril.Web/Pages/PageRenderer.h"

using namespace Wendril;
using Clock = std::chrono::steady_clock;

namespace {

Core::Value Rows(int count) {
  auto list = Core::ListObject::Make();
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    auto row = Core::MapObject::Make();
    row->Set(u"id", Core::Value::Number(i));
    row->Set(u"name", Core::Value::Text(Syntax::Utf8::Decode("Person <" + n + ">")));
    row->Set(u"email", Core::Value::Text(Syntax::Utf8::Decode("person" + n + "@example.com")));
    row->Set(u"score", Core::Value::Number(i * 1.5));
    row->Set(u"state", Core::Value::Text(i % 3 ? u"odd" : u"even"));
    row->Set(u"active", Core::Value::Boolean(i % 2 == 0));
    list->Append(Core::Value::Object(row));
  }
  return Core::Value::Object(list);
}

std::size_t Render(const std::u16string& site, const std::u16string& page,
                   const Core::Value& rows) {
  Web::PageContext context(site, Core::Value());
  const std::vector<std::pair<std::u16string, Core::Value>> extra = {{u"rows", rows}};
  return Web::PageRenderer::RenderFile(context, page, nullptr, &extra).Body.size();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: wendril_pages SITE PAGE ROWS REPS\n");
    return 2;
  }
  Core::PackageRegistry::InstallFactories(&Core::CorePackage::Factories());
  const std::u16string site = Syntax::Utf8::Decode(argv[1]);
  const std::u16string page = Syntax::Utf8::Decode(argv[2]);
  const Core::Value rows = Rows(std::atoi(argv[3]));
  const int reps = std::atoi(argv[4]);
  std::size_t length = Render(site, page, rows);
  double best = 1e300;
  for (int i = 0; i < reps; ++i) {
    auto start = Clock::now();
    length = Render(site, page, rows);
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::printf("{\"best\":%.9f,\"length\":%zu}\n", best, length);
  return 0;
}
