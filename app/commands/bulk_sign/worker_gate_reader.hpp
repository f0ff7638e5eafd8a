#pragma once

#include <string>

#include "app/bulk/batch_config.hpp"
#include "core/worker/worker_handle.hpp"

namespace kalvex::commands::bulk {

// The PIN state of the signer's token, read again through the token worker
// before each file. A failed read is logged and counts as Ok: the token
// itself still refuses a locked PIN.
class WorkerGateReader final : public kalvex::bulk::orchestrator::PinGateReader {
 public:
  WorkerGateReader(worker::Pkcs11WorkerHandle worker, std::string thumbprint)
      : worker_(std::move(worker)), thumbprint_(std::move(thumbprint)) {}
  pin_gate::PinGate read_gate() override;

 private:
  worker::Pkcs11WorkerHandle worker_;
  std::string thumbprint_;
};

}  // namespace kalvex::commands::bulk
