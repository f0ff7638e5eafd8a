/*
 * Connects each token operation to the function that does the work. The lambdas pass no time
 * limits or listing options, so the defaults declared with those functions apply. Only the PIN
 * flags operation keeps state between calls.
 */
#include "core/worker/token_ops.hpp"

#include <memory>

#include "core/worker/pin_flags_reader.hpp"
#include "core/worker/sign_worker_run.hpp"

namespace kalvex::worker {

TokenOps TokenOps::real() {
  // Only the worker thread calls these, so the reader needs no lock.
  auto reader = std::make_shared<PinFlagsReader>();
  // The lambda shares ownership of the reader, so copies of this struct use the same loaded
  // modules.
  return {
      .list = [] { return list_certs_via_subprocesses(); },
      .sign = [](const std::filesystem::path& module, ByteView hash, ByteView ckaid,
                 const SecretBuffer& pin) { return spawn_sign_worker(module, hash, ckaid, pin); },
      .verify_pin = [](const std::filesystem::path& module,
                       const SecretBuffer& pin) { return spawn_verify_worker(module, pin); },
      .read_pin_flags =
          [reader](const CertRoute& route) { return reader->read(route.module, route.slot_id); },
      .begin_session =
          [](const std::filesystem::path& module, ByteView ckaid, const SecretBuffer& pin) {
            return HeldSession::begin(module, ckaid, pin);
          },
  };
}

}  // namespace kalvex::worker
