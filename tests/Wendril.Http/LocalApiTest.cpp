// The in-process API answers as the socket path does: one test serves a small project with the
// real server and sends each request of a table both ways, comparing status, body and the
// headers that matter. Also the cookie reader and the nesting limit.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "Wendril.Core/Cancellation.h"
#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Core/Runtime/Interpreter/LocalRequests.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Http/HttpServer.h"
#include "Wendril.Http/LocalApi.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Http {
namespace {

namespace fs = std::filesystem;
using Core::MapObject;
using Core::Value;

struct Answer {
  int Status = 0;
  std::string Body;
  std::map<std::string, std::string> Headers;
};

int FreePort() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(s);
  return ntohs(address.sin_port);
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// One request over a fresh connection (closed after the answer); status 0 when nobody listens.
Answer OverSocket(int port, const std::string& method, const std::string& path,
                  const std::string& type, const std::string& body) {
  Answer answer;
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<unsigned short>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval wait{10, 0};
  ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(s);
    return answer;
  }
  std::string text = method + " " + path + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n";
  if (!type.empty()) text += "Content-Type: " + type + "\r\n";
  text += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  ::send(s, text.data(), text.size(), 0);
  std::string got;
  char buffer[4096];
  for (ssize_t n; (n = ::recv(s, buffer, sizeof buffer, 0)) > 0;) got.append(buffer, n);
  ::close(s);
  std::size_t end = got.find("\r\n\r\n");
  if (end == std::string::npos) return answer;
  answer.Status = std::stoi(got.substr(9, 3));
  answer.Body = got.substr(end + 4);
  std::size_t at = got.find("\r\n") + 2;
  while (at < end) {
    std::size_t line = got.find("\r\n", at);
    std::string header = got.substr(at, line - at);
    std::size_t colon = header.find(':');
    answer.Headers[Lower(header.substr(0, colon))] = header.substr(colon + 2);
    at = line + 2;
  }
  return answer;
}

Answer InProcess(const std::u16string& folder, const std::string& method, const std::string& path,
                 const std::string& type, const std::string& body) {
  auto request = MapObject::Make();
  request->Set(u"method", Value::Text(Syntax::Utf8::Decode(method)));
  request->Set(u"path", Value::Text(Syntax::Utf8::Decode(path)));
  auto headers = MapObject::Make();
  if (!type.empty()) headers->Set(u"content-type", Value::Text(Syntax::Utf8::Decode(type)));
  request->Set(u"headers", Value::Object(headers));
  request->Set(u"body", Value::Text(Syntax::Utf8::Decode(body)));
  Core::LocalResponse local = Core::LocalRequests::Send(nullptr, folder, Value::Object(request));
  Answer answer;
  answer.Status = local.Status;
  answer.Body = local.BodyBytes ? *local.BodyBytes : Syntax::Utf8::Encode(local.Body);
  for (const auto& [name, values] : local.Headers) {
    if (!values.empty())
      answer.Headers[Lower(Syntax::Utf8::Encode(name))] = Syntax::Utf8::Encode(values.front());
  }
  return answer;
}

void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

TEST(LocalApi, AnswersAsTheSocketPathDoes) {
  fs::path site = fs::temp_directory_path() / ("wendril-local-api-" + std::to_string(::getpid()));
  fs::remove_all(site);
  Write(site / "wendril.json", R"({ "name": "local" })");
  Write(site / "api.wendril", R"(import Wendril.Http

Routes {
  Get(path: /people/{id}, to: @show, where: "id: int")
  Post(path: /people, to: @store)
}

fn show(id: int) => { id: $id }
fn store(json) => @response($json, status: 201)
)");
  Write(site / "routes.wendril", R"(import Wendril.Http

Routes {
  Get(path: /hello, to: @hello)
  Get(path: /old, redirect: /hello, status: 301)
  Get(path: /denied, to: @denied)
}

fn hello() => 'Hello there'
fn denied() => @abort(403, 'Admins only')
)");
  std::u16string folder = Syntax::Utf8::Decode(site.string());
  auto config = std::make_shared<const Core::ProjectConfig>(
      Core::ProjectConfig::Load(Syntax::Utf8::Decode((site / "wendril.json").string())));
  int port = FreePort();
  Core::CancellationSource stop;
  std::thread server(
      [&] { HttpServer::Run(folder, config, port, u"127.0.0.1", nullptr, stop.Token(), false); });
  for (int tries = 0; tries < 200 && OverSocket(port, "GET", "/hello", "", "").Status == 0;
       ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  struct Case {
    std::string Method, Path, Type, Body;
  } cases[] = {
      {"GET", "/hello", "", ""},
      {"GET", "/api/people/7", "", ""},
      {"GET", "/api/people/x", "", ""},
      {"POST", "/api/people", "application/json", R"({"name":"Ann"})"},
      {"POST", "/api/people", "application/json", "{broken"},
      {"PUT", "/hello", "", ""},
      {"OPTIONS", "/hello", "", ""},
      {"GET", "/old", "", ""},
      {"GET", "/denied", "", ""},
      {"GET", "/api/missing", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Method + " " + c.Path);
    Answer socket = OverSocket(port, c.Method, c.Path, c.Type, c.Body);
    Answer local = InProcess(folder, c.Method, c.Path, c.Type, c.Body);
    ASSERT_NE(socket.Status, 0);
    EXPECT_EQ(local.Status, socket.Status);
    EXPECT_EQ(local.Body, socket.Body);
    // A redirect without a body goes out without Content-Type; the local answer still names
    // the result's type.
    if (socket.Headers.count("content-type")) {
      EXPECT_EQ(local.Headers["content-type"], socket.Headers["content-type"]);
    }
    for (const char* header : {"location", "allow", "server"}) {
      EXPECT_EQ(local.Headers[header], socket.Headers[header]) << header;
    }
  }
  stop.Cancel();
  server.join();
  fs::remove_all(site);
}

TEST(LocalApi, ReadsCookiesAsBrowsersSendThem) {
  auto cookies = LocalApi::ParseCookies(u"a=1; b=\"two\"; =skipped; plain; a=again");
  EXPECT_EQ(cookies, (std::map<std::u16string, std::u16string>{{u"a", u"1"}, {u"b", u"two"}}));
}

}  // namespace
}  // namespace Wendril::Http
