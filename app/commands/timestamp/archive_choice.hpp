#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "app/auth/service_address.hpp"
#include "app/commands/timestamp/timestamp_source.hpp"
#include "app/tsa_credential/credential.hpp"
#include "app/tsa_direct/direct_exchange.hpp"
#include "base/secret_buffer.hpp"
#include "core/tsp/tsa_client.hpp"

// Where a B-LTA run's archive (document) timestamp comes from, decided
// before the engine's long-term step and turned into its TsaClient there.
namespace kalvex::commands::timestamp {

struct NoArchive {};

struct DirectArchive {
  std::string url;  // the archive authority as the user gave it
  // The signature authority's stored credential, when this is the same
  // authority (see direct_archive); sent over https only.
  std::optional<tsa_credential::TsaCredential> credential;
};

struct ProxyArchive {
  auth::ServiceAddress service;
  SecretBuffer access_token;
};

using ArchiveChoice = std::variant<NoArchive, DirectArchive, ProxyArchive>;

// Direct for `url`, with the signature source's stored credential when the
// source is a direct authority with use_stored_credential whose URL, trimmed,
// is this one trimmed (the credential is read from the keychain then; a
// failed read sends none).
DirectArchive direct_archive(std::string url, const std::optional<TimestampSource>& source);

// The engine's client for the choice; none for NoArchive. Direct is the
// engine's HttpTsaClient (plain HTTP, or TLS for https, default port 80 or
// 443), or with a credential over https a client sending it. A URL the
// client cannot take fails with the engine error's diagnostic form, e.g.
// Transport("invalid port") or Transport("empty host"). `settings` trust a
// test CA for https.
std::expected<std::unique_ptr<tsp::TsaClient>, std::string> into_client(
    ArchiveChoice choice, const tsa_direct::DirectSettings& settings = {});

}  // namespace kalvex::commands::timestamp
