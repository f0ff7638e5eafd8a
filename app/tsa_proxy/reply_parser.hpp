#pragma once

#include <cstdint>
#include <expected>
#include <string_view>

#include "app/tsa_proxy/bt_fetch_error.hpp"
#include "base/bytes.hpp"

namespace kalvex::tsa_proxy {

// The proxy's answer as a DER TimeStampResp with PKIStatus granted. A non-200
// answer is TSA_BLOCKED when its body is an HTML page (a network filter
// answered instead of the service), else coded by status. A 200 answer
// carries {"data":{"timestamp_token_base64":...}}, the Base64 of either a
// bare token (ContentInfo) or a whole TimeStampResp of status 0 or 1; either
// way the token is wrapped into a new granted response.
std::expected<Bytes, BtFetchError> parse_rfc3161_response(std::uint16_t status,
                                                          std::string_view body);

}  // namespace kalvex::tsa_proxy
