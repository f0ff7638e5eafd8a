#pragma once

#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/worker/command.hpp"
#include "core/worker/token_ops.hpp"
#include "platform/runtime/channel.hpp"

namespace kalvex::worker {

// The sending end of the token worker's channel. Copies are cheap and feed the
// same thread, which ends when the last copy is gone. Each operation sends one
// command and blocks until its reply comes; a thread that is gone or dropped
// the reply gives WorkerUnavailable.
class Pkcs11WorkerHandle {
 public:
  // Starts the "pkcs11-worker" thread (detached) on a new channel. Failure:
  // "spawn pkcs11-worker thread: <reason>".
  static std::expected<Pkcs11WorkerHandle, std::string> spawn(TokenOps ops = TokenOps::real());

  pkcs11::Result<std::vector<pkcs11::CertInfo>> list_certs() const;
  // The flags of the token behind `thumbprint`, or of the first route without one.
  pkcs11::Result<PinFlagsReading> pin_flags(std::optional<std::string> thumbprint = {}) const;
  pkcs11::Result<Bytes> sign(pkcs11::CertInfo certificate, const Hash& hash,
                             SecretBuffer pin) const;
  // The vendor of the first route.
  pkcs11::Result<pkcs11::ModuleVendor> vendor() const;
  pkcs11::Result<void> verify_pin(pkcs11::CertInfo certificate, SecretBuffer pin) const;
  pkcs11::Result<void> begin_session(pkcs11::CertInfo certificate, SecretBuffer pin) const;
  pkcs11::Result<Bytes> sign_with_session(const Hash& hash) const;
  // Waits for the completion; a gone thread is ignored.
  void end_session() const;
  // Sends EndSession and drops the reply, for releases that must not block.
  void end_session_detached() const;

 private:
  friend class TokenWorker;

  explicit Pkcs11WorkerHandle(runtime::Channel<Pkcs11Command>::Sender sender)
      : sender_(std::move(sender)) {}

  // As spawn, with the thread left to the caller to join.
  static std::expected<std::pair<Pkcs11WorkerHandle, std::thread>, std::string> start(TokenOps ops);

  template <class T, class Command>
  pkcs11::Result<T> request(Command command,
                            typename runtime::OneShot<pkcs11::Result<T>>::Receiver reply) const;

  runtime::Channel<Pkcs11Command>::Sender sender_;
};

// The application's token-worker state: empty until the first handle() call
// starts the thread; a failed start leaves it empty for the next call.
class TokenWorker {
 public:
  explicit TokenWorker(TokenOps ops = TokenOps::real()) : ops_(std::move(ops)) {}
  // Ends the thread and waits for its end, a held session's logout included:
  // a thread still ending while the process exits runs OpenSSL's per-thread
  // clean-up (a module read in-process uses OpenSSL on it) against what
  // exit() is freeing. Every handle taken from it must be gone by then.
  ~TokenWorker();

  std::expected<Pkcs11WorkerHandle, std::string> handle();

 private:
  std::mutex mutex_;
  TokenOps ops_;
  std::optional<Pkcs11WorkerHandle> handle_;
  std::thread thread_;
};

}  // namespace kalvex::worker
