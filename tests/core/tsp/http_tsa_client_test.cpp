/*
 * Covers the two parts of the timestamp client that need no network: splitting a URL into host,
 * port, path and TLS flag, and turning raw HTTP response bytes into a body. Both tests run tables
 * of inputs in which a refusal is matched by its exact error text.
 */
#include "core/tsp/http_tsa_client.hpp"

#include <gtest/gtest.h>

namespace kalvex::tsp {
namespace {

TEST(HttpTsaClientUrl, SplitsHostPortAndPathAndHonoursTheScheme) {
  struct Case {
    std::string_view url;
    std::string host, path;
    std::uint16_t port;
    bool tls;
  };
  // Without a port the scheme decides: 80 for http, 443 for https. A URL with no scheme is taken
  // as http, the scheme's case does not matter, and a missing path becomes "/".
  const Case cases[] = {
      {"http://tsa.example:8080/ts?x=1", "tsa.example", "/ts?x=1", 8080, false},
      {"http://tsa.example", "tsa.example", "/", 80, false},
      {"tsa.example/stamp", "tsa.example", "/stamp", 80, false},
      {"https://tsa.example/ts", "tsa.example", "/ts", 443, true},
      {"HTTPS://tsa.example:8443", "tsa.example", "/", 8443, true},
      {"http://127.0.0.1:+81/", "127.0.0.1", "/", 81, false},
  };
  for (const auto& c : cases) {
    auto client = HttpTsaClient::from_url(c.url);
    ASSERT_TRUE(client) << c.url << ": " << tsp::display(client.error());
    EXPECT_EQ(client->host(), c.host) << c.url;
    EXPECT_EQ(client->path(), c.path) << c.url;
    EXPECT_EQ(client->port(), c.port) << c.url;
    EXPECT_EQ(client->tls(), c.tls) << c.url;
  }
  // A colon with no digits after it is an error and does not fall back to the default port. 70000
  // is refused because a port has to fit in 16 bits, whose largest value is 65535.
  const std::pair<std::string_view, std::string_view> refused[] = {
      {"http://tsa.example:/", "invalid port"},
      {"http://tsa.example:70000/", "invalid port"},
      {"http://tsa.example:-1/", "invalid port"},
      {"http://:80/", "empty host"},
      {"http:///ts", "empty host"},
      {"ftp://tsa.example/", "unsupported scheme: ftp"},
  };
  for (const auto& [url, text] : refused) {
    auto client = HttpTsaClient::from_url(url);
    ASSERT_FALSE(client) << url;
    EXPECT_EQ(client.error().kind, tsp::TsaErrorKind::Transport);
    EXPECT_EQ(client.error().text, text) << url;
  }
}

TEST(HttpTsaResponse, AcceptsStatus200AndDecodesChunkedBodies) {
  struct Case {
    std::string_view response;
    std::string result;  // body, or "!" and the error text
  };
  // The third row has an extension after the size, which is ignored, and no closing zero chunk,
  // yet both chunks are returned. In the overrun row the size line announces 9 bytes but only 7
  // follow, the line end included. The "!chunk size" row has no line end after which a chunk could
  // start.
  const Case cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc", "abc"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: CHUNKED\r\n\r\n5\r\nhello\r\n0\r\n\r\n", "hello"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;ext=1\r\nhello\r\n3\r\nabc\r\n",
       "helloabc"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n", "!bad chunk size"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nhello\r\n", "!chunk overrun"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nhello", "!chunk size"},
      {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n",
       "!http status: HTTP/1.1 404 Not Found"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\nabc", "!no header terminator"},
      {"HTTP/1.1 200 OK\r\n\r\n", "!empty body"},
  };
  for (const auto& c : cases) {
    auto body = response_body(as_bytes(c.response));
    // Body and error share one string so that a row needs a single expected value; the "!" keeps
    // an error text from passing as a body.
    EXPECT_EQ(body ? std::string(as_text(*body)) : "!" + body.error().text, c.result) << c.response;
  }
}

}  // namespace
}  // namespace kalvex::tsp
