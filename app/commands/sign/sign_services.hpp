#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/auth/service_address.hpp"
#include "app/commands/sign/open_pdf.hpp"
#include "app/commands/sign/progress.hpp"
#include "app/commands/timestamp/archive_choice.hpp"
#include "app/commands/timestamp/ts_fetch_failure.hpp"
#include "app/presign_gate/gate.hpp"
#include "base/bytes.hpp"
#include "base/secret_buffer.hpp"
#include "core/worker/worker_handle.hpp"

// What sign_pdf borrows from the application: the session, the token worker,
// the page's channel and save dialog, the certificate gate and the service's
// timestamp proxy.
namespace kalvex::commands::sign {

using timestamp::ArchiveChoice;
using timestamp::TsFetchFailure;
using TsrFetch = std::expected<Bytes, TsFetchFailure>;

struct SignServices {
  // The account session: whether someone is signed in, the access token, and
  // one refresh of it (none when not possible).
  std::function<bool()> logged_in;
  std::function<std::optional<SecretBuffer>()> access_token;
  std::function<std::optional<SecretBuffer>()> refresh_access_token;
  worker::TokenWorker& token_worker;
  auth::ServiceAddress service;  // of the account service and its timestamp proxy
  ProgressSender progress;
  // Asks where to save, proposing the file name.
  std::function<DialogAnswer(std::string_view proposed_name)> save_dialog;

  // The pre-sign certificate gate for the leaf, the other certificates and
  // the time in Unix seconds (presign_gate::collect_and_evaluate).
  std::function<presign_gate::GateResult(ByteView leaf, const std::vector<Bytes>& pool,
                                         std::int64_t now)>
      gate;

  // The signature timestamp over `data` from the service's proxy with an
  // access token.
  std::function<TsrFetch(const auth::ServiceAddress& service, const SecretBuffer& token,
                         ByteView data)>
      fetch_proxy_tsr;
};

}  // namespace kalvex::commands::sign
