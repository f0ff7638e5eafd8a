#pragma once

#include <utility>

#include "core/pkcs11/error.hpp"
#include "platform/runtime/tasks.hpp"

namespace kalvex::commands::sign {

// A request to the token worker made before its answer is needed, so that
// the token works while the signature's other steps go on. The request waits
// for the worker on the blocking pool; it holds nothing of the attempt, so an
// attempt that ends early may drop it.
template <class T>
class TokenAnswerAhead {
 public:
  // `ask` makes the request on a worker handle of its own and returns its answer.
  template <class Ask>
  explicit TokenAnswerAhead(Ask ask) : pending_(runtime::spawn_blocking(std::move(ask))) {}

  // The worker's answer; a request that ended without one counts as a worker
  // that is gone.
  pkcs11::Result<T> get() {
    auto answer = pending_.wait();
    if (!answer || !*answer) {
      return std::unexpected(pkcs11::PkcsError::of(pkcs11::PkcsErrorKind::WorkerUnavailable));
    }
    return std::move(**answer);
  }

 private:
  typename runtime::OneShot<runtime::TaskResult<pkcs11::Result<T>>>::Receiver pending_;
};

}  // namespace kalvex::commands::sign
