#pragma once

#include <optional>

#include "core/batch_signer/batch_signer.hpp"
#include "core/pkcs11/cert_info.hpp"
#include "core/worker/worker_handle.hpp"

namespace kalvex::batch_signer {

// Keeps the PIN in memory between documents and makes one complete sign-worker
// run, with its own login, per document; nothing stays logged in between.
class CachedPinRelogin final : public BatchSigner {
 public:
  CachedPinRelogin(worker::Pkcs11WorkerHandle worker, pkcs11::CertInfo certificate)
      : worker_(std::move(worker)), certificate_(std::move(certificate)) {}

  // Stores the PIN, zeroing one stored before. Touches no token.
  pkcs11::Result<void> begin(SecretBuffer pin) override;
  // PinRequired without a stored PIN; otherwise the worker's Sign answer. A
  // failed signature keeps the PIN for the next document.
  pkcs11::Result<Bytes> sign(const worker::Hash& hash) override;
  // Zeroes and forgets the PIN.
  void end() override;

  bool holds_pin() const { return pin_.has_value(); }

 private:
  worker::Pkcs11WorkerHandle worker_;
  pkcs11::CertInfo certificate_;
  std::optional<SecretBuffer> pin_;
};

}  // namespace kalvex::batch_signer
