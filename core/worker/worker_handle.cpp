/*
 * Turns each token operation into a command for one worker thread and waits for the answer. An
 * operation opens a one-shot pair, moves the sending half into its command and passes both command
 * and receiving half to request(), which queues the one and waits on the other. start() makes the
 * channel and the thread; spawn() detaches that thread, while TokenWorker keeps it to join in its
 * destructor. TokenWorker starts at most one thread and gives out copies of the handle it holds.
 */
#include "core/worker/worker_handle.hpp"

#include <pthread.h>

#include <system_error>
#include <thread>

#include "core/worker/worker_loop.hpp"
#include "platform/thread/start.hpp"

namespace kalvex::worker {
namespace {

pkcs11::PkcsError unavailable() {
  return pkcs11::PkcsError::of(pkcs11::PkcsErrorKind::WorkerUnavailable);
}

}  // namespace

// The returned thread must be joined or detached before it is destroyed, since destroying a
// joinable std::thread terminates the program.
std::expected<std::pair<Pkcs11WorkerHandle, std::thread>, std::string> Pkcs11WorkerHandle::start(
    TokenOps ops) {
  auto [sender, receiver] = runtime::Channel<Pkcs11Command>::open();
  std::thread worker;
  try {
    worker = thread::start(worker_loop, std::move(receiver), std::move(ops));
  } catch (const std::system_error& e) {
    return std::unexpected(std::string("spawn pkcs11-worker thread: ") + e.what());
  }
  ::pthread_setname_np(worker.native_handle(), "pkcs11-worker");
  return std::pair{Pkcs11WorkerHandle(std::move(sender)), std::move(worker)};
}

std::expected<Pkcs11WorkerHandle, std::string> Pkcs11WorkerHandle::spawn(TokenOps ops) {
  auto started = start(std::move(ops));
  if (!started) return std::unexpected(started.error());
  started->second.detach();
  return std::move(started->first);
}

// Callers name T because it cannot be deduced from the nested Receiver type. The answer has two
// layers: an empty one means that no reply came, while a reply holding an error is the worker's
// own and passes through unchanged.
template <class T, class Command>
pkcs11::Result<T> Pkcs11WorkerHandle::request(
    Command command, typename runtime::OneShot<pkcs11::Result<T>>::Receiver reply) const {
  if (!sender_.send(std::move(command))) return std::unexpected(unavailable());
  auto answer = reply.wait();
  if (!answer) return std::unexpected(unavailable());
  return std::move(*answer);
}

pkcs11::Result<std::vector<pkcs11::CertInfo>> Pkcs11WorkerHandle::list_certs() const {
  auto [tx, rx] = runtime::OneShot<pkcs11::Result<std::vector<pkcs11::CertInfo>>>::open();
  return request<std::vector<pkcs11::CertInfo>>(ListCerts{std::move(tx)}, std::move(rx));
}

pkcs11::Result<PinFlagsReading> Pkcs11WorkerHandle::pin_flags(
    std::optional<std::string> thumbprint) const {
  auto [tx, rx] = runtime::OneShot<pkcs11::Result<PinFlagsReading>>::open();
  return request<PinFlagsReading>(PinFlags{std::move(thumbprint), std::move(tx)}, std::move(rx));
}

pkcs11::Result<Bytes> Pkcs11WorkerHandle::sign(pkcs11::CertInfo certificate, const Hash& hash,
                                               SecretBuffer pin) const {
  auto [tx, rx] = runtime::OneShot<pkcs11::Result<Bytes>>::open();
  return request<Bytes>(Sign{std::move(certificate), hash, std::move(pin), std::move(tx)},
                        std::move(rx));
}

pkcs11::Result<pkcs11::ModuleVendor> Pkcs11WorkerHandle::vendor() const {
  auto [tx, rx] = runtime::OneShot<pkcs11::Result<pkcs11::ModuleVendor>>::open();
  return request<pkcs11::ModuleVendor>(Vendor{std::move(tx)}, std::move(rx));
}

pkcs11::Result<void> Pkcs11WorkerHandle::verify_pin(pkcs11::CertInfo certificate,
                                                    SecretBuffer pin) const {
  auto [tx, rx] = runtime::OneShot<pkcs11::Result<void>>::open();
  return request<void>(VerifyPin{std::move(certificate), std::move(pin), std::move(tx)},
                       std::move(rx));
}

pkcs11::Result<void> Pkcs11WorkerHandle::begin_session(pkcs11::CertInfo certificate,
                                                       SecretBuffer pin) const {
  auto [tx, rx] = runtime::OneShot<pkcs11::Result<void>>::open();
  return request<void>(BeginSession{std::move(certificate), std::move(pin), std::move(tx)},
                       std::move(rx));
}

pkcs11::Result<Bytes> Pkcs11WorkerHandle::sign_with_session(const Hash& hash) const {
  auto [tx, rx] = runtime::OneShot<pkcs11::Result<Bytes>>::open();
  return request<Bytes>(SignWithSession{hash, std::move(tx)}, std::move(rx));
}

void Pkcs11WorkerHandle::end_session() const {
  auto [tx, rx] = runtime::OneShot<Done>::open();
  // Done is not a pkcs11::Result, so this bypasses request(); after a failed send there is no
  // reply to wait for.
  if (sender_.send(EndSession{std::move(tx)})) (void)rx.wait();
}

void Pkcs11WorkerHandle::end_session_detached() const {
  auto [tx, rx] = runtime::OneShot<Done>::open();
  (void)sender_.send(EndSession{std::move(tx)});
}

TokenWorker::~TokenWorker() {
  // Must precede the join: while handle_ holds a sender the channel stays open, and join() would
  // never return.
  handle_.reset();  // the loop ends once the handles taken from it are gone too
  if (thread_.joinable()) thread_.join();
}

std::expected<Pkcs11WorkerHandle, std::string> TokenWorker::handle() {
  // Checking and starting under one lock keeps two first callers from starting two threads.
  std::lock_guard lock(mutex_);
  if (!handle_) {
    // Passes a copy, so ops_ is still whole for another try after a failed start.
    auto started = Pkcs11WorkerHandle::start(ops_);
    if (!started) return std::unexpected(started.error());
    handle_ = std::move(started->first);
    thread_ = std::move(started->second);
  }
  return *handle_;
}

}  // namespace kalvex::worker
