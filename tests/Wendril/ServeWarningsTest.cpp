/*
 * Checks the warnings given when serving: which addresses count as loopback, which hosts and
 * environments draw a warning, and what is said when container storage isn't configured.
 * Environment variables come from a map through a reader function, so the results don't hang on
 * the machine running the tests. Messages are mostly compared in full, so a change of wording has
 * to be made here too.
 */
#include <map>

#include <gtest/gtest.h>

#include "Wendril/ServeWarnings.h"

namespace Wendril {
namespace {

// The lambda holds its own copy of the map, so the reader outlives the argument. A missing name
// gives nullopt, while a name set to empty text gives that text; the cases below use both.
ReadVariable Vars(std::map<std::u16string, std::u16string> values) {
  return [values](const std::u16string& name) -> std::optional<std::u16string> {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

TEST(ServeWarningsTest, AddressesAndLoopback) {
  struct Case {
    std::u16string Text;
    bool Ip;
    bool Loopback;
  };
  const Case cases[] = {
      {u"127.0.0.1", true, true}, {u"127.8.0.1", true, true},   {u"::1", true, true},
      {u"0.0.0.0", true, false},  {u"::", true, false},         {u"192.168.1.300", false, false},
      {u"example", false, false}, {u"localhost", false, false}, {u"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ServeWarnings::IsIpAddress(c.Text), c.Ip)
        << std::string(c.Text.begin(), c.Text.end());
    EXPECT_EQ(ServeWarnings::IsLoopbackAddress(c.Text), c.Loopback)
        << std::string(c.Text.begin(), c.Text.end());
  }
}

// The same open host warns outside Docker but not with the Docker flag set, and a missing host
// gives no warning.
TEST(ServeWarningsTest, WarningsDependOnHostEnvironmentAndDocker) {
  const std::u16string reachable =
      u"Warning: serving on 0.0.0.0, which other computers can reach, outside production: "
      u"visitors see each error's message, file and line. Use --env production on a public "
      u"server.";
  auto none = Vars({});
  EXPECT_EQ(ServeWarnings::For(u"0.0.0.0", std::nullopt, false, none),
            std::vector<std::u16string>{reachable});
  EXPECT_TRUE(ServeWarnings::For(u"0.0.0.0", std::nullopt, true, none).empty());
  EXPECT_TRUE(ServeWarnings::For(u"127.0.0.1", u"staging", false, none).empty());
  EXPECT_TRUE(ServeWarnings::For(std::nullopt, std::nullopt, false, none).empty());
  // The environment name matches in capitals too, and an empty secret counts as unset.
  auto production =
      ServeWarnings::For(u"0.0.0.0", u"PRODUCTION", false, Vars({{u"WENDRIL_SECRET", u""}}));
  // Must stop the test on failure, as the next line reads the first element.
  ASSERT_EQ(production.size(), 1u);
  EXPECT_EQ(production[0].substr(0, 35), u"Warning: WENDRIL_SECRET isn't set, ");
  EXPECT_TRUE(
      ServeWarnings::For(std::nullopt, u"production", false, Vars({{u"WENDRIL_SECRET", u"k"}}))
          .empty());
}

// A value of only spaces counts as unset, so the second case names both variables in one message.
TEST(ServeWarningsTest, DockerStorageNamesWhatIsMissing) {
  const std::u16string tail =
      u"Set WENDRIL_STORAGE_ROOT=/var/lib/wendril/storage and "
      u"WENDRIL_PROJECT_DATA_ROOT=/var/lib/wendril/project and mount a volume at "
      u"/var/lib/wendril. See \"Docker files from before 0.27\" in docs/projects.md.";
  EXPECT_EQ(ServeWarnings::DockerStorage(
                Vars({{u"WENDRIL_STORAGE_ROOT", u"/s"}, {u"WENDRIL_PROJECT_DATA_ROOT", u"/p"}})),
            std::nullopt);
  EXPECT_EQ(ServeWarnings::DockerStorage(Vars({{u"WENDRIL_STORAGE_ROOT", u" "}})),
            u"Warning: WENDRIL_STORAGE_ROOT and WENDRIL_PROJECT_DATA_ROOT aren't set in this "
            u"container, so signed-up users, sessions and @storage() files are kept inside the "
            u"container and are lost when it is recreated. " +
                tail);
  EXPECT_EQ(ServeWarnings::DockerStorage(Vars({{u"WENDRIL_STORAGE_ROOT", u"/s"}})),
            u"Warning: WENDRIL_PROJECT_DATA_ROOT isn't set in this container, so relative auth "
            u"and SQLite paths are kept inside the container and are lost when it is recreated. " +
                tail);
}

}  // namespace
}  // namespace Wendril
