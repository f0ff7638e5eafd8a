#pragma once

#include "base/bytes.hpp"
#include "base/secret_buffer.hpp"
#include "core/pkcs11/error.hpp"
#include "core/worker/command.hpp"

namespace kalvex::batch_signer {

// Signs many documents with one certificate and one PIN entry: begin with the
// PIN, sign one 32-byte hash per document, end. Used by one task at a time.
class BatchSigner {
 public:
  virtual ~BatchSigner() = default;
  virtual pkcs11::Result<void> begin(SecretBuffer pin) = 0;
  virtual pkcs11::Result<Bytes> sign(const worker::Hash& hash) = 0;
  virtual void end() = 0;
};

}  // namespace kalvex::batch_signer
