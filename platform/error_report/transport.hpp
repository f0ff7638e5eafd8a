#pragma once

#include <atomic>
#include <string>

namespace kalvex::error_report {

struct PostResult {
  long status = 0;    // the HTTP status, 0 when no answer came
  std::string error;  // the transport's message when the exchange failed
};

// One POST of an envelope, TLS verified, no redirects, bounded in time. The
// transfer stops early once `abort` becomes true.
PostResult post_envelope(const std::string& url, const std::string& auth_header,
                         const std::string& body, const std::atomic<bool>& abort);

}  // namespace kalvex::error_report
