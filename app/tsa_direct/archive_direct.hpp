#pragma once

#include <string>

#include "app/tsa_credential/credential.hpp"
#include "app/tsa_direct/direct_exchange.hpp"
#include "core/tsp/tsa_client.hpp"

namespace kalvex::tsa_direct {

// The engine's archive timestamp authority at an https URL that wants the
// signature authority's stored credential: each request is one direct
// exchange with HTTP Basic authentication. A refusal is Transport
// "archive <code>", e.g. "archive TSA_AUTH_FAILED".
class DirectArchiveTsa : public tsp::TsaClient {
 public:
  DirectArchiveTsa(std::string url, tsa_credential::TsaCredential credential,
                   DirectSettings settings)
      : url_(std::move(url)), credential_(std::move(credential)), settings_(std::move(settings)) {}

  tsp::TsaResult<Bytes> request_timestamp(ByteView request) override;

 private:
  std::string url_;
  std::optional<tsa_credential::TsaCredential> credential_;
  DirectSettings settings_;
};

}  // namespace kalvex::tsa_direct
