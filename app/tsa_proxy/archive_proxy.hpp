#pragma once

#include "app/auth/service_address.hpp"
#include "base/secret_buffer.hpp"
#include "core/tsp/tsa_client.hpp"

namespace kalvex::tsa_proxy {

// The engine's archive (document) timestamp authority through the service's
// proxy: the request's digest is sent unchanged with the access token, with
// no refresh and no retry. Each request runs on a short-lived thread of its
// own, bounded by the 30-second client limit. A refusal is Transport
// "archive <code>", e.g. "archive TSA_UNAUTHORIZED".
class KalvexProxyArchiveTsa : public tsp::TsaClient {
 public:
  KalvexProxyArchiveTsa(auth::ServiceAddress service, SecretBuffer access_token)
      : service_(std::move(service)), access_token_(std::move(access_token)) {}

  tsp::TsaResult<Bytes> request_timestamp(ByteView request) override;

 private:
  tsp::TsaResult<Bytes> exchange(ByteView digest) const;

  auth::ServiceAddress service_;
  SecretBuffer access_token_;
};

}  // namespace kalvex::tsa_proxy
