#pragma once

#include <expected>
#include <optional>

#include "app/auth/service_address.hpp"
#include "app/tsa_proxy/bt_fetch_error.hpp"
#include "base/bytes.hpp"
#include "base/secret_buffer.hpp"

// The signature timestamp through the service's proxy. Both calls block
// their thread for up to 30 seconds per request.
namespace kalvex::tsa_proxy {

// A DER TimeStampResp (granted) whose token binds SHA-256 of `data`, or why
// not. A reply whose token does not bind that digest, or whose signature
// does not verify, is TSA_MALFORMED like any unusable reply.
std::expected<Bytes, BtFetchError> fetch_bt_tsr(const auth::ServiceAddress& service,
                                                const SecretBuffer& access_token, ByteView data);

// Where a fetch gets its tokens: the session's current one, and a new one
// after one refresh (none when that is not possible).
class TsaTokenSource {
 public:
  virtual ~TsaTokenSource() = default;
  virtual std::optional<SecretBuffer> access_token() = 0;
  virtual std::optional<SecretBuffer> refresh_access_token() = 0;
};

// fetch_bt_tsr with the source's token; when the service refuses it
// (TSA_UNAUTHORIZED), one refresh and one more fetch. No token at all is
// TSA_UNAUTHORIZED without a request.
std::expected<Bytes, BtFetchError> fetch_with_token_refresh(TsaTokenSource& tokens,
                                                            const auth::ServiceAddress& service,
                                                            ByteView data);

}  // namespace kalvex::tsa_proxy
