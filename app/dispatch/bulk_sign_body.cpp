/*
 * Runs one bulk signing call from payload to summary. The request record is moved out of the
 * payload, converted, wiped and then read into typed arguments; a reading error rejects the call
 * before any service is set up. The run borrows the application state through BulkSignServices,
 * sends its events over the page's channel while it works, and ends in a summary or an error text.
 */
#include <fmt/format.h>

#include "app/auth/service_address.hpp"
#include "app/commands/bulk_sign/bulk_sign.hpp"
#include "app/commands/bulk_sign/session_tokens.hpp"
#include "app/dispatch/bodies.hpp"
#include "app/dispatch/payload_wipe.hpp"
#include "app/presign_gate/gate.hpp"
#include "platform/log/log.hpp"

namespace kalvex::dispatch::bodies {
namespace {

namespace bulk = commands::bulk;

constexpr log::Logger kLog{"kalvex_imza_devod::commands::bulk"};

// The account service as the proxy reaches it; an unusable test hook leaves
// it empty, so proxy timestamps fail as unreachable.
auth::ServiceAddress proxy_service() {
  auto service = auth::service_address();
  if (service) return std::move(*service);
  kLog.warn("bulk: service address unusable: {}", service.error());
  return {};
}

// A load that yields nothing becomes nullopt, so the run sees "no credential" and gets no reason
// for it.
std::optional<tsa_credential::TsaCredential> stored_credential(std::string_view url) {
  auto credential = tsa_credential::load_credential(url);
  if (!credential) return std::nullopt;
  return std::move(*credential);
}

}  // namespace

Outcome bulk_sign(Invocation& in) {
  // Out of the payload, so that the PIN the reader takes is in no other copy.
  Json record = take_record(in.payload, "args");
  json::Value request(record);
  // Has to follow the conversion above, which still reads the record's strings.
  wipe_strings(record);
  auto args = bulk::read_bulk_sign_args(request);
  if (!args) {
    return std::unexpected(
        Json(fmt::format("invalid args `args` for command `{}`: {}", in.command, args.error())));
  }
  const shell::ChannelSink channel = in.reply.channel(in.args.channel("channel").value());
  ManagedState& state = in.app.state;
  // `state` is captured by reference, so logged_in asks for the current session status at each
  // call, not the one at the start. The channel is captured by value and stays with the send
  // callback. The proxy address is looked up once, here, for the whole run.
  bulk::BulkSignServices services{
      .running = state.bulk_running,
      .cancel = state.bulk_cancel,
      .logged_in = [&state] { return state.session->session_status().logged_in; },
      .token_worker = state.token_worker,
      .signer_mode = kalvex::bulk::orchestrator::SignerMode::PersistentSession,
      .send =
          [channel](const kalvex::bulk::events::BatchEvent& event) {
            channel.send(Json::parse(kalvex::bulk::events::to_json(event)));
          },
      .gate = presign_gate::collect_and_evaluate,
      .session_tokens = std::make_shared<bulk::SessionTokens>(*state.session),
      .load_credential = stored_credential,
      .peers = {proxy_service(), {}},
  };
  auto summary = bulk::bulk_sign(std::move(*args), services);
  if (!summary) return std::unexpected(Json(std::move(summary.error())));
  // The summary is already JSON text, so it is wrapped as JsonText and not parsed again.
  return JsonText(bulk::summary_json(*summary));
}

}  // namespace kalvex::dispatch::bodies
