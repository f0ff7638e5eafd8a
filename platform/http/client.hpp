#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "platform/http/error.hpp"

namespace kalvex::http {

class TrustStore;

struct Header {
  std::string name;
  std::string value;
};

enum class Method { Get, Post, Patch, Delete };

struct Request {
  Method method = Method::Get;
  std::string url;
  std::vector<Header> headers;
  Bytes body;  // sent as it is with Post and Patch
};

struct Response {
  int status = 0;
  std::string reason;           // the server's phrase; the standard one where it sent none (HTTP/2)
  std::vector<Header> headers;  // of the final response, in arrival order
  // The body, or why it could not be read whole (over the cap, a broken
  // transfer, the time limit) after the status had arrived.
  Result<Bytes> body;

  // The value of the first header of that name (ASCII case ignored).
  std::optional<std::string_view> header(std::string_view name) const;
};

struct Options {
  std::string user_agent;
  std::chrono::milliseconds connect_timeout{10'000};
  std::chrono::milliseconds total_timeout{30'000};  // the whole exchange, body included
  // A body is never held past this; one whose Content-Length announces more
  // is refused before any of it is read.
  std::size_t max_body_bytes = 16u << 20;
  long max_redirects = 0;   // 0: a redirect answer is returned as it is
  bool https_only = false;  // true: http addresses are refused, redirects included
  // A PEM bundle trusted instead of the system's bundle file; tests trust
  // their own root with it.
  std::optional<std::filesystem::path> ca_file;
  // A PEM bundle trusted besides the system's roots (or besides ca_file).
  std::optional<std::filesystem::path> extra_ca_file;
};

// A blocking HTTP and HTTPS client. TLS certificates and host names are always
// verified, and only http and https URLs are fetched, redirects included. Each
// request runs on a connection of its own, so one Client serves any number of
// threads at once. The system's roots are read once per process, whichever
// clients use them.
class Client {
 public:
  static Result<Client> create(Options options);

  // An error when no response arrived; a Response (whose body may still have
  // failed) once the status and headers are in.
  Result<Response> send(const Request& request) const;

 private:
  explicit Client(Options options);
  Options options_;
  std::shared_ptr<const TrustStore> trust_;
};

}  // namespace kalvex::http
