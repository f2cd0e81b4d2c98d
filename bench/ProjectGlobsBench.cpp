// How fast the project's file sets answer for one file: the checker and the
// language server ask IsIncluded for every file of a project.
#include <benchmark/benchmark.h>

#include "Wendril.Core/Projects/ProjectConfig.h"

namespace {

using Wendril::Core::ProjectConfig;

void BM_IsIncluded(benchmark::State& state) {
  ProjectConfig config = ProjectConfig::Default(u"/proj");
  config.Lint.Exclude.push_back(u"drafts/**/*.wendril");
  for (auto _ : state) {
    benchmark::DoNotOptimize(config.IsIncluded(u"/proj/pages/shop/cart/checkout.wendril"));
  }
}
BENCHMARK(BM_IsIncluded);

void BM_GlobMatchesDeepPath(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(ProjectConfig::GlobMatches(
        u"src/**/views/**/*.wd.xml", u"src/app/modules/shop/views/cart/items/list.wd.xml"));
  }
}
BENCHMARK(BM_GlobMatchesDeepPath);

}  // namespace
