#pragma once

#include "core/batch_signer/batch_signer.hpp"
#include "core/pkcs11/cert_info.hpp"
#include "core/worker/worker_handle.hpp"

namespace kalvex::batch_signer {

// Keeps one logged-in session open for the whole batch: begin starts the
// worker's held session (one login with the PIN, which neither process keeps
// afterwards), sign sends one hash to it, end closes it, on which the token is
// logged out. A sign without a held session answers WorkerUnavailable.
class PersistentSession final : public BatchSigner {
 public:
  PersistentSession(worker::Pkcs11WorkerHandle worker, pkcs11::CertInfo certificate)
      : worker_(std::move(worker)), certificate_(std::move(certificate)) {}
  // Ends any session without waiting for the worker.
  ~PersistentSession() override { worker_.end_session_detached(); }

  pkcs11::Result<void> begin(SecretBuffer pin) override {
    return worker_.begin_session(certificate_, std::move(pin));
  }
  pkcs11::Result<Bytes> sign(const worker::Hash& hash) override {
    return worker_.sign_with_session(hash);
  }
  void end() override { worker_.end_session(); }

 private:
  worker::Pkcs11WorkerHandle worker_;
  pkcs11::CertInfo certificate_;
};

}  // namespace kalvex::batch_signer
