#pragma once

#include "app/sign_worker/request.hpp"
#include "base/secret_buffer.hpp"

namespace kalvex::sign_worker {

// The held session: logs in once with `pin` (then zeroed), prints the ready
// line and answers one line per hash line of standard input until it ends;
// then logs out, finalises the module and gives exit code 0. A failure before
// the ready line is the run's failure.
Result<void> run_session(const Request& request, SecretBuffer pin);

}  // namespace kalvex::sign_worker
