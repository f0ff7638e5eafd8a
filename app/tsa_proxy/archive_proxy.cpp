/*
 * Turns the engine's request into one digest exchange with the proxy. request_timestamp takes the
 * digest out of the request, runs exchange on a worker thread and waits for it; exchange posts the
 * digest, parses the answer and checks that it binds. Failures inside exchange leave as transport
 * errors that carry the underlying code or text.
 */
#include "app/tsa_proxy/archive_proxy.hpp"

#include <exception>
#include <optional>

#include "app/tsa_config/reply_check.hpp"
#include "app/tsa_proxy/proxy_exchange.hpp"
#include "app/tsa_proxy/reply_parser.hpp"
#include "platform/log/log.hpp"
#include "platform/thread/start.hpp"

namespace kalvex::tsa_proxy {
namespace {

constexpr log::Logger kLog{"tsa_proxy"};

}  // namespace

tsp::TsaResult<Bytes> KalvexProxyArchiveTsa::request_timestamp(ByteView request) {
  const auto digest = tsp::tsq_message_imprint(request);
  if (!digest) return std::unexpected(digest.error());
  // Still empty after the join means the worker threw. The exception is caught there because one
  // that leaves a std::thread's function ends the process.
  std::optional<tsp::TsaResult<Bytes>> outcome;
  std::thread worker = thread::start([&] {
    try {
      outcome = exchange(*digest);
    } catch (...) {
      outcome.reset();
    }
  });
  // The worker writes to locals by reference, so it must have finished before outcome is read or
  // this function returns.
  worker.join();
  if (!outcome) return std::unexpected(tsp::TsaError::transport("archive thread panicked"));
  return std::move(*outcome);
}

tsp::TsaResult<Bytes> KalvexProxyArchiveTsa::exchange(ByteView digest) const {
  const auto client = proxy_client(service_);
  if (!client)
    return std::unexpected(tsp::TsaError::transport("archive client: " + client.error().text));
  const auto response = post_digest(*client, service_, access_token_, digest);
  if (!response) {
    return std::unexpected(tsp::TsaError::transport("archive proxy: " + response.error().text));
  }
  auto tsr =
      parse_rfc3161_response(static_cast<std::uint16_t>(response->status), lossy_body(*response));
  if (tsr && !tsa_config::reply_binds(*tsr, digest)) {
    tsr = std::unexpected(BtFetchError::make(kMalformed, tsa_config::kReplyNotBinding));
  }
  if (!tsr) {
    kLog.warn("archive rfc3161 proxy reddetti: http={} kod={}", response->status, tsr.error().code);
    std::string text = "archive ";
    text.append(tsr.error().code);
    return std::unexpected(tsp::TsaError::transport(std::move(text)));
  }
  return std::move(*tsr);
}

}  // namespace kalvex::tsa_proxy
