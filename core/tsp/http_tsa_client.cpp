/*
 * Sends a timestamp request to an authority over HTTP and returns the body of its reply. from_url
 * splits the URL once into scheme, host, port and path, and request_timestamp then takes the plain
 * or the TLS route by the stored flag. The plain route writes the request by hand and passes the
 * raw reply to response_body, which calls dechunk when needed; the TLS route leaves this to the
 * HTTP client. Failures on both routes come back as transport errors, an empty body among them.
 */
#include "core/tsp/http_tsa_client.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "platform/http/client.hpp"
#include "platform/net/tcp_exchange.hpp"

namespace kalvex::tsp {
namespace {

// 16 shifted left by 20 is 16777216 bytes, the limit on a reply for both routes.
constexpr std::size_t kMaxResponse = 16u << 20;

std::unexpected<TsaError> transport(std::string text) {
  return std::unexpected(TsaError::transport(std::move(text)));
}

// Accepts one leading "+", which from_chars itself refuses. The whole text must be used up, so
// "80a" fails in base 10 because parsing stops before the "a".
bool parse_unsigned(std::string_view text, int base, std::uint64_t& out) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
  return ec == std::errc{} && end == text.data() + text.size();
}

bool contains_ignoring_case(std::string_view haystack, std::string_view needle) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return !std::ranges::search(haystack, needle, {}, lower, lower).empty();
}

}  // namespace

TsaResult<HttpTsaClient> HttpTsaClient::from_url(std::string_view url,
                                                 std::optional<std::filesystem::path> ca_file) {
  HttpTsaClient client;
  client.ca_file_ = std::move(ca_file);
  // Without a scheme the client keeps its defaults, plain HTTP on port 80, and the whole text is
  // host and path.
  std::string_view rest = url;
  if (const std::size_t scheme_end = url.find("://"); scheme_end != std::string_view::npos) {
    std::string scheme(url.substr(0, scheme_end));
    std::ranges::transform(scheme, scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    // Sending an https:// request in clear would leak it and reach the wrong port.
    if (scheme == "https") {
      client.tls_ = true;
      client.port_ = 443;
    } else if (scheme != "http") {
      return transport("unsupported scheme: " + scheme);
    }
    rest = url.substr(scheme_end + 3);
  }
  // For "host:8080/ts" the authority is "host:8080" and the path "/ts"; without a slash the path
  // is "/".
  const std::size_t slash = rest.find('/');
  const std::string_view authority = rest.substr(0, slash);
  client.path_ = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  std::string_view host = authority;
  // A port in the URL replaces the scheme's default. A colon with nothing behind it is an invalid
  // port, not the default one.
  if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    std::uint64_t port = 0;
    if (!parse_unsigned(authority.substr(colon + 1), 10, port) || port > 65535) {
      return transport("invalid port");
    }
    // The range check above keeps this cast from losing bits.
    client.port_ = static_cast<std::uint16_t>(port);
  }
  if (host.empty()) return transport("empty host");
  client.host_ = std::string(host);
  return client;
}

TsaResult<Bytes> HttpTsaClient::request_timestamp(ByteView request) {
  return tls_ ? request_tls(request) : request_plain(request);
}

TsaResult<Bytes> HttpTsaClient::request_plain(ByteView request) const {
  // Connection: close asks the server to end the connection after one reply. That suits
  // response_body, which takes all bytes behind the head as the body and reads no Content-Length.
  std::string head = fmt::format(
      "POST {} HTTP/1.1\r\nHost: {}\r\nContent-Type: application/timestamp-query\r\nAccept: "
      "application/timestamp-reply\r\nContent-Length: {}\r\nConnection: close\r\n\r\n",
      path_, host_, request.size());
  Bytes message = to_bytes(head);
  message.insert(message.end(), request.begin(), request.end());
  auto response = net::tcp_exchange(host_, port_, message, timeout_, kMaxResponse);
  if (!response) return transport(response.error().text);
  return response_body(*response);
}

TsaResult<Bytes> HttpTsaClient::request_tls(ByteView request) const {
  http::Options options;
  options.connect_timeout = timeout_;
  // With the 20 second default this allows 60 seconds for the whole request.
  options.total_timeout = 3 * timeout_;
  options.max_body_bytes = kMaxResponse;
  options.ca_file = ca_file_;
  auto client = http::Client::create(std::move(options));
  if (!client) return transport(http::display(client.error()));
  const std::string url = fmt::format("https://{}:{}{}", host_, port_, path_);
  auto response = client->send(
      {http::Method::Post,
       url,
       {{"Content-Type", "application/timestamp-query"}, {"Accept", "application/timestamp-reply"}},
       Bytes(request.begin(), request.end())});
  if (!response) return transport(http::display(response.error()));
  if (response->status != 200) {
    return transport(fmt::format("http status: {} {}", response->status, response->reason));
  }
  // The body carries its own result, so a reply with status 200 can still have failed while it was
  // read.
  if (!response->body) return transport("read: " + http::display(response->body.error()));
  if (response->body->empty()) return transport("empty body");
  return std::move(*response->body);
}

TsaResult<Bytes> response_body(ByteView response) {
  const std::string_view text = as_text(response);
  const std::size_t end_of_head = text.find("\r\n\r\n");
  if (end_of_head == std::string_view::npos) return transport("no header terminator");
  const std::string_view head = text.substr(0, end_of_head);
  // When the head is a status line alone there is no line feed, and substr takes all of it.
  // Otherwise a carriage return stays at the end and is trimmed for the error text.
  const std::string_view status_line = head.substr(0, head.find('\n'));
  if (status_line.find("200") == std::string_view::npos) {
    return transport("http status: " +
                     std::string(text::trim(utf8::lossy(status_line), text::kBlanksAndLineBreaks)));
  }
  const ByteView raw_body = response.subspan(end_of_head + 4);
  Bytes body(raw_body.begin(), raw_body.end());
  if (contains_ignoring_case(head, "chunked")) {
    auto decoded = dechunk(body);
    if (!decoded) return decoded;
    body = std::move(*decoded);
  }
  // Tested after decoding, so a chunked reply that holds only the zero-size chunk counts as empty.
  if (body.empty()) return transport("empty body");
  return body;
}

// Each round reads a size line, copies that many bytes and skips the line break behind them. For
// "4", CRLF, "abcd", CRLF, "0", CRLF the data starts at 3, pos moves to 9, and the zero size there
// ends the loop.
TsaResult<Bytes> dechunk(ByteView body) {
  Bytes out;
  std::size_t pos = 0;
  const std::string_view text = as_text(body);
  while (true) {
    const std::size_t line_end = text.find("\r\n", pos);
    if (body.size() - pos < 2 || line_end == std::string_view::npos) return transport("chunk size");
    std::string size_line = utf8::lossy(text.substr(pos, line_end - pos));
    std::string_view size_text = text::trim(size_line, text::kBlanksAndLineBreaks);
    // A chunk extension is cut off at the semicolon: "1a;name=v" leaves "1a", which is 26 bytes.
    size_text = text::trim(size_text.substr(0, size_text.find(';')), text::kBlanksAndLineBreaks);
    std::uint64_t size = 0;
    if (!parse_unsigned(size_text, 16, size)) return transport("bad chunk size");
    if (size == 0) return out;
    const std::size_t data = line_end + 2;
    // Since the CRLF was found, data is at most the body size and the subtraction cannot wrap.
    // Adding the size to data instead could overflow with a huge size.
    if (size > body.size() - data) return transport("chunk overrun");
    out.insert(out.end(), body.begin() + data, body.begin() + data + size);
    pos = data + size + 2;
    // Going on only while pos is below the body size keeps the subtraction at the top of the loop
    // from wrapping.
    if (pos >= body.size()) return out;
  }
}

}  // namespace kalvex::tsp
