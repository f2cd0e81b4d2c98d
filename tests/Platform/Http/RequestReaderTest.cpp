// What the server refuses before any handler runs, read the way the server reads.
#include <gtest/gtest.h>

#include "Platform/Http/RequestReader.h"

namespace Wendril::Platform::Http {
namespace {

// Each row pairs the raw bytes of one request with the status that Read must return, where 0 means
// the request was accepted.
TEST(RequestReader, RefusesBadRequests) {
  struct Case {
    std::string Bytes;
    int Status;
  };
  // The limits are set low so that short rows can cross them. A Content-Length of 17 against 16
  // body bytes gives 413 though no body follows, and a 2000-character header against 1024 gives
  // 431.
  ServerLimits limits;
  limits.HeaderBytes = 1024;
  limits.BodyBytes = 16;
  const Case cases[] = {
      {"GET /a?b=1 HTTP/1.1\r\nHost: x\r\n\r\n", 0},
      {"POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", 0},
      {"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n",
       400},
      {"POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\n\r\nabc", 400},
      {"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", 400},
      {"GET /a%00b HTTP/1.1\r\nHost: x\r\n\r\n", 400},
      {"GET /a%0d%0aSet-Cookie:x HTTP/1.1\r\nHost: x\r\n\r\n", 400},
      {"GET http://elsewhere/ HTTP/1.1\r\nHost: x\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nX-Big: " + std::string(2000, 'x') + "\r\n\r\n", 431},
      {"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 17\r\n\r\n", 413},
      {"not http at all\r\n\r\n", 400},
  };
  for (const Case& c : cases) {
    HttpRequest request;
    EXPECT_EQ(RequestReader::Read(c.Bytes, limits, request), c.Status) << c.Bytes.substr(0, 70);
  }
  // Reads the second row again, so that row must keep its place in the table. Its body arrives as
  // one chunk of 3 bytes and a closing chunk of 0, and Body must hold only the joined data.
  HttpRequest chunked;
  RequestReader::Read(cases[1].Bytes, limits, chunked);
  EXPECT_EQ(chunked.Body, "abc");
  EXPECT_EQ(chunked.Header("transfer-encoding"), "chunked");
}

}  // namespace
}  // namespace Wendril::Platform::Http
