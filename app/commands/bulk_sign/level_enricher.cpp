/*
 * Adds a timestamp to a bulk run's signatures and raises timestamped PDFs to long-term levels. The
 * variant in source_ picks the route for both steps: the service's proxy with account tokens, or a
 * directly addressed authority with its own login. A failed exchange is logged as a warning and
 * comes back as an empty optional, so the caller learns that a step failed but not why. The
 * upgrade settles its archive source first, then hands the slow work to a blocking task.
 */
#include "app/commands/bulk_sign/level_enricher.hpp"

#include "app/commands/timestamp/archive_choice.hpp"
#include "app/revocation_proxy/http_revocation_fetcher.hpp"
#include "core/pades/chain_build.hpp"
#include "core/pades/error.hpp"
#include "core/pades/lta.hpp"
#include "core/verify/roots/builtin.hpp"
#include "platform/log/log.hpp"
#include "platform/runtime/tasks.hpp"

namespace kalvex::commands::bulk {
namespace {

constexpr log::Logger kLog{"kalvex_imza_devod::commands::bulk"};

namespace ts = commands::timestamp;

// The account's token, or when none is held, the one a refresh gives.
std::optional<SecretBuffer> held_or_refreshed(tsa_proxy::TsaTokenSource& tokens) {
  auto token = tokens.access_token();
  if (!token) token = tokens.refresh_access_token();
  return token;
}

// A source whose missing token is refreshed once before the fetch.
class RefreshWhenNone final : public tsa_proxy::TsaTokenSource {
 public:
  explicit RefreshWhenNone(tsa_proxy::TsaTokenSource& tokens) : tokens_(tokens) {}
  std::optional<SecretBuffer> access_token() override { return held_or_refreshed(tokens_); }
  std::optional<SecretBuffer> refresh_access_token() override {
    return tokens_.refresh_access_token();
  }

 private:
  tsa_proxy::TsaTokenSource& tokens_;
};

std::optional<tsa_credential::TsaCredential> copy_of(
    const std::optional<tsa_credential::TsaCredential>& credential) {
  if (!credential) return std::nullopt;
  // The password is rebuilt from its bytes, so source_ keeps its own login for the next file while
  // this copy can be moved away.
  return tsa_credential::TsaCredential{credential->username,
                                       SecretBuffer(credential->password.bytes())};
}

}  // namespace

std::optional<Bytes> BackendLevelEnricher::timestamp(ByteView signature) {
  if (const auto* proxy = std::get_if<ProxyTsa>(&source_)) {
    // The wrapper only refers to the shared token source and lives for this one fetch. The fetch
    // sees no token only when the refresh gave none either.
    RefreshWhenNone tokens(*proxy->tokens);
    auto reply = tsa_proxy::fetch_with_token_refresh(tokens, peers_.service, signature);
    if (!reply) {
      kLog.warn("bulk B-T timestamp failed: {}", reply.error().message_tr);
      return std::nullopt;
    }
    return std::move(*reply);
  }
  const auto& direct = std::get<DirectBulkTsa>(source_);
  auto reply =
      tsa_direct::fetch_direct_tsr(direct.url, signature, direct.credential, peers_.direct);
  if (!reply) {
    kLog.warn("bulk B-T direct timestamp failed: {}", reply.error().message_tr);
    return std::nullopt;
  }
  return std::move(*reply);
}

ts::ArchiveChoice BackendLevelEnricher::archive_choice() {
  if (!lta_) return ts::NoArchive{};
  if (const auto* direct = std::get_if<DirectBulkTsa>(&source_)) {
    return ts::DirectArchive{direct->url, copy_of(direct->credential)};
  }
  auto token = held_or_refreshed(*std::get<ProxyTsa>(source_).tokens);
  // No token even after a refresh drops the archive timestamp but not the upgrade: the file still
  // gets its validation data, and archived becomes false.
  if (!token) return ts::NoArchive{};
  return ts::ProxyArchive{peers_.service, std::move(*token)};
}

std::optional<BackendLevelEnricher::Upgraded> BackendLevelEnricher::upgrade(ByteView signed_pdf,
                                                                            ByteView signer_der) {
  // Works on a copy because upgrade can run once per file; appending the roots to pool_ itself
  // would add them again each time.
  std::vector<Bytes> pool = pool_;
  for (Bytes& root : verify::roots::all_trusted_root_ders()) pool.push_back(std::move(root));
  auto chain = pades::chain_build::build_signer_chain(signer_der, pool);
  ts::ArchiveChoice choice = archive_choice();
  const bool archived = !std::holds_alternative<ts::NoArchive>(choice);
  auto upgraded = runtime::run_blocking(
      [pdf = Bytes(signed_pdf.begin(), signed_pdf.end()), chain = std::move(chain),
       choice = std::move(choice),
       settings = peers_.direct]() mutable -> std::expected<Bytes, std::string> {
        auto fetcher = revocation_proxy::HttpRevocationFetcher::create();
        if (!fetcher) return std::unexpected(revocation::diagnostic(fetcher.error()));
        auto client = ts::into_client(std::move(choice), settings);
        if (!client) return std::unexpected(std::move(client.error()));
        auto raised = pades::lta::finalize_ltv_from_signed(pdf, chain, *fetcher, client->get());
        if (!raised) return std::unexpected(pades::diagnostic(raised.error()));
        return std::move(*raised);
      });
  // There are two layers of failure: an empty outer optional means the task delivered no result
  // and has no text to log, while the inner expected carries the error of a step that ran.
  if (!upgraded) return std::nullopt;
  if (!*upgraded) {
    kLog.warn("bulk LTV/LTA upgrade failed, B-T kept: {}", upgraded->error());
    return std::nullopt;
  }
  return Upgraded{std::move(**upgraded), archived};
}

}  // namespace kalvex::commands::bulk
