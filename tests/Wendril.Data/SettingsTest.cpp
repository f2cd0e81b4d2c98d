// Connection settings from URLs and connection maps: dialects, server parts, the client
// connection string, and the messages of settings that can't work.
#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Data/DatabaseSettings.h"
#include "Wendril.Data/Dialect.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Data {
namespace {

using Core::Value;

Value Map(std::initializer_list<std::pair<std::u16string, Value>> entries) {
  Ref<Core::MapObject> map = Core::MapObject::Make();
  for (const auto& [k, v] : entries) map->Set(k, v);
  return Value::Object(std::move(map));
}

Value Url(std::u16string url) { return Map({{u"url", Value::Text(url)}}); }

struct UrlCase {
  const char16_t* Url;
  const char16_t* Dialect;
  const char16_t* Connection;
  const char16_t* Where;
};

TEST(DatabaseSettingsTest, ServerUrlsBecomeConnectionStrings) {
  const UrlCase cases[] = {
      {u"PostGres://ann:p%40ss@db.example:6543/shop?sslmode=require", u"postgres",
       u"Host=db.example;Port=6543;Database=shop;Username=ann;Password=p@ss;sslmode=require",
       u"ann@db.example:6543/shop"},
      {u"mysql://root@[::1]/app", u"mysql", u"Server=::1;Port=3306;Database=app;User ID=root",
       u"root@::1:3306/app"},
      {u"mariadb://u:@host", u"mariadb", u"Server=host;Port=3306;User ID=u;Password=",
       u"u@host:3306"},
      {u"postgres://u:a;b@h/d", u"postgres",
       u"Host=h;Port=5432;Database=d;Username=u;Password=\"a;b\"", u"u@h:5432/d"},
      {u"postgres://u:%20lead@h/d?port=7000", u"postgres",
       u"Host=h;Database=d;Username=u;Password=\" lead\";port=7000", u"u@h:5432/d"},
  };
  for (const UrlCase& c : cases) {
    SCOPED_TRACE(Syntax::Utf8::Encode(c.Url));
    const DatabaseSettings s = DatabaseSettings::FromOptions(u"main", Url(c.Url), u"/p");
    EXPECT_EQ(s.Kind->Name(), c.Dialect);
    EXPECT_EQ(Syntax::Utf8::Encode(s.ConnectionString), Syntax::Utf8::Encode(c.Connection));
    EXPECT_EQ(Syntax::Utf8::Encode(s.Where), Syntax::Utf8::Encode(c.Where));
    EXPECT_EQ(s.Where.find(u"ss"), std::u16string::npos) << "no password in the description";
  }
}

TEST(DatabaseSettingsTest, PortsOutsideOneTo65535AreRefused) {
  for (const char16_t* port : {u"0", u"65536", u"abc", u"+5", u""}) {
    SCOPED_TRACE(Syntax::Utf8::Encode(port));
    try {
      DatabaseSettings::FromOptions(u"main", Url(u"postgres://h:" + std::u16string(port) + u"/d"),
                                    u"/p");
      ADD_FAILURE() << "accepted";
    } catch (const Core::WendrilException& e) {
      EXPECT_EQ(e.Type(), u"Config");
      EXPECT_EQ(Syntax::Utf8::Encode(e.Message()),
                "The url of the 'main' database connection has '" + Syntax::Utf8::Encode(port) +
                    "' as its port: use a number such as 5432.");
    }
  }
}

TEST(DatabaseSettingsTest, MapsAndSqliteLocations) {
  const DatabaseSettings map =
      DatabaseSettings::FromOptions(u"main",
                                    Map({{u"driver", Value::Text(u"postgres")},
                                         {u"host", Value::Text(u"db")},
                                         {u"username", Value::Text(u"a")},
                                         {u"password", Value::Text(u"x@y:z")},
                                         {u"options", Map({{u"Port", Value::Text(u"99")}})}}),
                                    u"/p");
  EXPECT_EQ(map.ConnectionString, u"Host=db;Username=a;Password=x@y:z;Port=99");
  const DatabaseSettings file = DatabaseSettings::FromOptions(
      u"main", Map({{u"driver", Value::Text(u"sqlite")}, {u"database", Value::Text(u"x.db")}}),
      u"/p");
  EXPECT_EQ(file.File.value_or(u""), u"/p/x.db");
  EXPECT_EQ(file.ConnectionString, u"Data Source=\"/p/x.db\";Mode=ReadWriteCreate");
  const DatabaseSettings memory =
      DatabaseSettings::FromOptions(u"main", Url(u"sqlite::memory:"), u"/p");
  EXPECT_TRUE(memory.SharedMemory);
  EXPECT_EQ(memory.Where, u"memory");
  EXPECT_EQ(
      memory.ConnectionString,
      DatabaseSettings::FromOptions(u"main", Url(u"sqlite::memory:"), u"/p").ConnectionString);
}

TEST(DatabaseSettingsTest, UnknownDriversAndUrlsSaySoWithAnExample) {
  try {
    DatabaseSettings::FromOptions(u"main", Map({{u"driver", Value::Text(u"postgress")}}), u"/p");
    ADD_FAILURE();
  } catch (const Core::WendrilException& e) {
    EXPECT_EQ(Syntax::Utf8::Encode(e.Message()),
              "'postgress' isn't a database Wendril.Data knows. Did you mean postgres? Use "
              "sqlite, postgres, mysql or mariadb, with a url such as sqlite:data/app.sqlite or "
              "postgres://user:password@127.0.0.1/app.");
  }
  try {
    DatabaseSettings::FromOptions(u"reports", Url(u"nowhere"), u"/p");
    ADD_FAILURE();
  } catch (const Core::WendrilException& e) {
    EXPECT_EQ(e.Type(), u"Config");
    EXPECT_NE(e.Message().find(u"'reports' database connection should start with the database"),
              std::u16string::npos);
  }
  try {
    DatabaseSettings::Resolve(nullptr, u"/nonexistent-project", u"reports");
    ADD_FAILURE();
  } catch (const Core::WendrilException& e) {
    EXPECT_EQ(Syntax::Utf8::Encode(e.Message()),
              "There is no database connection called 'reports'. Add it to your config under "
              "database.connections.reports, with a url such as sqlite:data/reports.sqlite.");
  }
}

TEST(DatabaseSettingsTest, ConnectionValuesQuoteWhatWouldBreakTheString) {
  EXPECT_EQ(DatabaseSettings::ConnectionValue(u"plain"), u"plain");
  EXPECT_EQ(DatabaseSettings::ConnectionValue(u"a=b"), u"\"a=b\"");
  EXPECT_EQ(DatabaseSettings::ConnectionValue(u"say \"hi\""), u"\"say \"\"hi\"\"\"");
  EXPECT_EQ(DatabaseSettings::ConnectionValue(u"trail "), u"\"trail \"");
  EXPECT_EQ(DatabaseSettings::ConnectionValue(u"it's"), u"\"it's\"");
}

}  // namespace
}  // namespace Wendril::Data
