#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/bulk/batch_config.hpp"
#include "app/commands/bulk_sign/bulk_request.hpp"
#include "app/commands/bulk_sign/level_enricher.hpp"
#include "app/presign_gate/gate.hpp"
#include "core/bulk/cancel_flag.hpp"
#include "core/bulk/events.hpp"
#include "core/worker/worker_handle.hpp"

namespace kalvex::commands::bulk {

// What bulk_sign borrows from the application: the two bulk flags, the
// session, the token worker, the page's channel, and the certificate gate
// and timestamp services, which reach the network and so are handed in.
struct BulkSignServices {
  std::atomic<bool>& running;  // one run at a time
  kalvex::bulk::CancelFlag& cancel;
  std::function<bool()> logged_in;
  worker::TokenWorker& token_worker;
  kalvex::bulk::orchestrator::SignerMode signer_mode;
  // Sends one event on the page's channel; delivery failures are dropped.
  std::function<void(const kalvex::bulk::events::BatchEvent&)> send;

  // The pre-sign gate for the leaf, the token's certificates and the time in
  // Unix seconds.
  std::function<presign_gate::GateResult(ByteView leaf, const std::vector<Bytes>& pool,
                                         std::int64_t now)>
      gate;

  // The proxy's tokens, the stored login of an authority (none when there
  // is none or it cannot be read), and where the enricher's peers are.
  std::shared_ptr<tsa_proxy::TsaTokenSource> session_tokens;
  std::function<std::optional<tsa_credential::TsaCredential>(std::string_view url)> load_credential;
  EnricherPeers peers;
};

// Signs the request's files in one run: admits one run at a time, checks the
// paths, the session and the certificate, places the signer's slot from the
// template, reads the PIN state, resolves where outputs go and the level,
// runs the certificate gate once, and hands the run to the orchestrator.
// Progress goes out as events; the answer is the run's summary, or the
// user's text when the run cannot start. A gate stop is a summary with its
// code. The PIN is zeroed on every exit. Blocks its thread.
std::expected<BulkSignSummary, std::string> bulk_sign(BulkSignArgs args,
                                                      BulkSignServices& services);

}  // namespace kalvex::commands::bulk
