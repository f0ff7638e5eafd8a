/*
 * Runs a Python peer script as a child process, learns its port from its standard output and then
 * talks to it over HTTP. Peer::start goes through spawn, port announcement, control client and
 * health request in that order, and a failure on the way comes back as text. Later calls to the
 * peer's own endpoints pass through control, which decides what counts as an answer. The log is
 * read from its file rather than from the peer, so it can still be read after stop.
 */
#include "tests/support/peer.hpp"

#include <fmt/format.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <fstream>
#include <sstream>

#include "base/base64.hpp"
#include "base/json.hpp"
#include "tests/support/tools.hpp"

namespace kalvex::testing {
namespace {

constexpr std::chrono::seconds kStartLimit{15};

// Kills the child before reading: a live peer keeps its stderr open, and reading to the end would
// wait for it. This also gives the stream away, so it is only fit for a peer that is being given
// up.
std::string stderr_of(process::Child& child) {
  child.kill();
  child.wait();
  const Bytes text = process::read_to_end(child.release_stderr(), 64 * 1024);
  return std::string(as_text(text));
}

// Waits for the "listening <port>" line a peer prints once it accepts
// connections.
std::expected<std::uint16_t, std::string> read_announcement(process::Child& child,
                                                            std::string_view script) {
  // One deadline covers the whole wait, so a peer that keeps printing without a newline cannot
  // extend it.
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  std::string line;
  while (line.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The remaining time is cut to whole milliseconds, so less than 1 ms counts as expired and
    // poll is never called with a zero or negative limit.
    if (left.count() <= 0) {
      return std::unexpected(fmt::format("{} announced no port within {} s: {}", script,
                                         kStartLimit.count(), stderr_of(child)));
    }
    pollfd fd{child.stdout_fd(), POLLIN, 0};
    const int ready = ::poll(&fd, 1, static_cast<int>(left.count()));
    if (ready <= 0) continue;  // interrupted or timed out: the deadline decides
    char chunk[256];
    const ssize_t n = ::read(child.stdout_fd(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    // Zero bytes means the peer closed its output, usually by exiting, so its stderr is the best
    // explanation at hand.
    if (n <= 0) {
      return std::unexpected(
          fmt::format("{} ended before listening: {}", script, stderr_of(child)));
    }
    // The announcement may arrive in pieces, such as "listen" and "ing 40123\n"; they are joined
    // until the newline is there.
    line.append(chunk, static_cast<std::size_t>(n));
  }
  constexpr std::string_view kPrefix = "listening ";
  std::uint16_t port = 0;
  const char* digits = line.data() + kPrefix.size();
  const auto parsed = std::from_chars(digits, line.data() + line.find('\n'), port);
  // A number beyond 16 bits, such as 70000, fails with a range error instead of being cut down to
  // a wrong port. Port 0 is refused as well, since no client can connect to it.
  if (!line.starts_with(kPrefix) || parsed.ec != std::errc{} || port == 0) {
    return std::unexpected(fmt::format("{} announced {:?}, not a port", script, line));
  }
  return port;
}

// Turns the journal into requests, in its order. Missing members become empty values, but one body
// that cannot be decoded fails the whole journal, so a caller never gets a partial list.
std::expected<std::vector<RecordedRequest>, std::string> parse_journal(std::string_view text) {
  const auto parsed = json::parse_strict(text);
  if (!parsed || !parsed->is_array()) return std::unexpected("the journal is no JSON array");
  std::vector<RecordedRequest> out;
  for (const json::Value& entry : *parsed) {
    RecordedRequest request;
    request.method = entry.value("method", "");
    request.path = entry.value("path", "");
    if (const auto headers = entry.find("headers"); headers != entry.end()) {
      for (const auto& [name, value] : headers->items()) {
        request.headers[name] = value.get<std::string>();
      }
    }
    // Bodies travel as Base64 because JSON strings cannot carry arbitrary bytes.
    const auto body = base64::decode(entry.value("body", ""));
    if (!body) return std::unexpected("a journal body is no Base64");
    request.body = *body;
    out.push_back(std::move(request));
  }
  return out;
}

}  // namespace

Peer::Peer(process::Child child, std::uint16_t port, PeerSpec spec, http::Client client)
    : child_(std::move(child)), port_(port), spec_(std::move(spec)), client_(std::move(client)) {}

// An announced port only shows that the script got as far as listening; the health request then
// proves that HTTP, and TLS where configured, works from end to end.
std::expected<Peer, std::string> Peer::start(PeerSpec spec) {
  // The script path must come first: Python takes what follows it as the script's own arguments.
  std::vector<std::string> args{(peers_dir() / spec.script).string()};
  args.insert(args.end(), spec.args.begin(), spec.args.end());
  args.insert(args.end(), {"--log", spec.log_file.string()});
  if (spec.tls) {
    args.insert(args.end(),
                {"--tls-cert", spec.tls->cert_chain.string(), "--tls-key", spec.tls->key.string()});
  }
  process::SpawnOptions spawn;
  spawn.program = python3();
  spawn.args = std::move(args);
  spawn.pipe_stdin = true;  // the peer ends when this process does, however it ends
  auto child = process::Child::spawn(spawn);
  if (!child) {
    return std::unexpected(fmt::format("cannot start {} with {}: {}", spec.script,
                                       python3().string(), child.error().text));
  }
  const auto port = read_announcement(*child, spec.script);
  if (!port) return std::unexpected(port.error());

  http::Options options;
  options.user_agent = "kalvex-test-support";
  options.connect_timeout = std::chrono::seconds(5);
  options.total_timeout = std::chrono::seconds(10);
  // The peer's certificate comes from a test root that the system does not know, so the control
  // client has to be given it.
  if (spec.tls) options.ca_file = spec.tls->ca_file;
  auto client = http::Client::create(options);
  if (!client) return std::unexpected(fmt::format("control client: {}", client.error().text));

  // spec is moved from here on, which is why the message below takes the script name from the
  // peer.
  Peer peer(std::move(*child), *port, std::move(spec), std::move(*client));
  const auto health = peer.control(http::Method::Get, "/__health");
  if (!health) {
    return std::unexpected(fmt::format("{} does not answer: {}; its log: {}", peer.spec_.script,
                                       health.error(), peer.log()));
  }
  return peer;
}

// The path is appended as it stands and needs its own leading slash: "/x" gives a URL ending in
// ":40123/x", while "x" would run into the port number.
std::string Peer::url(std::string_view path) const {
  return fmt::format("{}://127.0.0.1:{}{}", spec_.tls ? "https" : "http", port_, path);
}

// Succeeds only with status 200 and a body present, so callers may dereference the body without a
// check of their own.
std::expected<http::Response, std::string> Peer::control(http::Method method, std::string_view path,
                                                         std::string_view body) const {
  http::Request request;
  request.method = method;
  request.url = url(path);
  request.body = to_bytes(body);
  auto response = client_.send(request);
  if (!response) return std::unexpected(response.error().text);
  if (response->status != 200 || !response->body) {
    return std::unexpected(fmt::format("{} answered {}", path, response->status));
  }
  return std::move(*response);
}

std::expected<std::string, std::string> Peer::control_call(http::Method method,
                                                           std::string_view path,
                                                           std::string_view body) const {
  const auto response = control(method, path, body);
  if (!response) return std::unexpected(response.error());
  return std::string(as_text(*response->body));
}

// Fetches the journal anew on each call, so two calls may differ if requests arrived in between.
std::expected<std::vector<RecordedRequest>, std::string> Peer::requests() const {
  const auto response = control(http::Method::Get, "/__requests");
  if (!response) return std::unexpected(response.error());
  return parse_journal(as_text(*response->body));
}

std::expected<void, std::string> Peer::clear_requests() const {
  const auto response = control(http::Method::Post, "/__requests/clear");
  if (!response) return std::unexpected(response.error());
  return {};
}

// A log file that cannot be opened gives an empty string, so this can be used while reporting
// another failure.
std::string Peer::log() const {
  std::ifstream in(spec_.log_file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The wait after the kill collects the child, so it is gone when this returns and does not stay
// behind as a zombie.
void Peer::stop() {
  child_.kill();
  child_.wait();
}

}  // namespace kalvex::testing
