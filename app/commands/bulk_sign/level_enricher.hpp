#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/auth/service_address.hpp"
#include "app/bulk/batch_config.hpp"
#include "app/commands/timestamp/archive_choice.hpp"
#include "app/tsa_credential/credential.hpp"
#include "app/tsa_direct/direct_exchange.hpp"
#include "app/tsa_proxy/bt_fetch.hpp"
#include "base/bytes.hpp"

namespace kalvex::commands::bulk {

// The service's timestamp proxy with the signed-in account's tokens.
struct ProxyTsa {
  std::shared_ptr<tsa_proxy::TsaTokenSource> tokens;
};
// An authority the user chose, with its stored login when one was asked for.
struct DirectBulkTsa {
  std::string url;
  std::optional<tsa_credential::TsaCredential> credential;
};
using BulkTsaSource = std::variant<ProxyTsa, DirectBulkTsa>;

// What the enricher talks to besides the authority: the account service, and
// the CA trusted for https authorities in tests.
struct EnricherPeers {
  auth::ServiceAddress service;
  tsa_direct::DirectSettings direct;
};

// Signature timestamps and long-term upgrades through the timestamp
// services' clients, with their checks: a reply must bind the signature's
// digest, and a credential goes over https only.
class BackendLevelEnricher final : public kalvex::bulk::orchestrator::LevelEnricher {
 public:
  // `pool`: the token's certificates, offered to chain building besides the
  // built-in anchors; `lta`: an archive timestamp is wanted.
  BackendLevelEnricher(std::vector<Bytes> pool, BulkTsaSource source, bool lta, EnricherPeers peers)
      : pool_(std::move(pool)), source_(std::move(source)), lta_(lta), peers_(std::move(peers)) {}

  // Through the proxy a session without an access token is refreshed once
  // first; a refused token is refreshed and the fetch repeated once.
  std::optional<Bytes> timestamp(ByteView signature) override;
  // Validation data for the signer's chain and, for B-LTA with an archive
  // source, a document timestamp; on the blocking pool.
  std::optional<Upgraded> upgrade(ByteView signed_pdf, ByteView signer_der) override;

 private:
  commands::timestamp::ArchiveChoice archive_choice();

  std::vector<Bytes> pool_;
  BulkTsaSource source_;
  bool lta_;
  EnricherPeers peers_;
};

}  // namespace kalvex::commands::bulk
