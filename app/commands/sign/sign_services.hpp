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

#include "app/commands/sign/open_pdf.hpp"
#include "app/commands/sign/progress.hpp"
#include "base/bytes.hpp"
#include "base/secret_buffer.hpp"
#include "core/revocation/fetcher.hpp"
#include "core/tsp/tsa_client.hpp"
#include "core/worker/worker_handle.hpp"

// What sign_pdf borrows from the application: the session, the token worker,
// the page's channel and save dialog, and the certificate gate and timestamp
// services, which reach the network and so are handed in.
namespace kalvex::commands::sign {

// The certificate gate's verdict, in its order.
enum class GateVerdict {
  Valid,
  Expired,
  NotYetValid,
  Revoked,
  Untrusted,
  RevocationUnavailable,
  Malformed
};

// One run of the gate: switched off, or its verdict with the user's text for
// it (none for Valid, and where the gate words none).
struct GateReading {
  bool disabled = false;
  GateVerdict verdict = GateVerdict::RevocationUnavailable;
  std::optional<std::string> message_tr;
};

// A signature-timestamp fetch that failed: its stable code and the user's text.
struct TsFetchFailure {
  std::string code;
  std::string message_tr;
};
using TsrFetch = std::expected<Bytes, TsFetchFailure>;

// Where a B-LTA run's archive timestamp comes from.
struct NoArchive {};
struct DirectArchive {
  std::string url;
};
struct ProxyArchive {
  std::string api_base;
  SecretBuffer access_token;
};
using ArchiveChoice = std::variant<NoArchive, DirectArchive, ProxyArchive>;

struct SignServices {
  // The account session: whether someone is signed in, the access token, and
  // one refresh of it (none when not possible).
  std::function<bool()> logged_in;
  std::function<std::optional<SecretBuffer>()> access_token;
  std::function<std::optional<SecretBuffer>()> refresh_access_token;
  worker::TokenWorker& token_worker;
  std::string api_base_url;
  ProgressSender progress;
  // Asks where to save, proposing the file name.
  std::function<DialogAnswer(std::string_view proposed_name)> save_dialog;

  // The pre-sign gate for the leaf, the other certificates and the time in
  // Unix seconds; how often the user recently signed past it; whether a
  // certificate is a Turkish qualified one (the legal note's condition).
  std::function<GateReading(ByteView leaf, const std::vector<Bytes>& pool, std::int64_t now)> gate;
  std::function<std::uint32_t()> recent_override_count;
  std::function<bool(ByteView certificate)> is_tr_qualified_nes;

  // The signature timestamp over `data` from the service's proxy with an
  // access token, or from an authority by URL with its stored credential
  // when asked for.
  std::function<TsrFetch(std::string_view api_base, const SecretBuffer& token, ByteView data)>
      fetch_proxy_tsr;
  std::function<TsrFetch(std::string_view url, ByteView data, bool use_stored_credential)>
      fetch_direct_tsr;
  // Whether an archive authority URL may be used at all.
  std::function<bool(std::string_view url)> is_valid_tsa_url;

  // The long-term step's peers, built on its blocking task; the error is the
  // text the step fails with.
  std::function<std::expected<std::unique_ptr<revocation::RevocationFetcher>, std::string>()>
      revocation_fetcher;
  std::function<std::expected<std::unique_ptr<tsp::TsaClient>, std::string>(ArchiveChoice)>
      archive_client;
  // The built-in and user trust anchors, the pool the signer's chain is
  // completed from.
  std::function<std::vector<Bytes>()> trusted_root_ders;
};

}  // namespace kalvex::commands::sign
