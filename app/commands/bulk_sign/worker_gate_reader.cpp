/*
 * Asks the token worker for the flags of the token behind a thumbprint and maps them to a PIN
 * state, falling back to Ok when the read fails.
 */
#include "app/commands/bulk_sign/worker_gate_reader.hpp"

#include "platform/log/log.hpp"

namespace kalvex::commands::bulk {
namespace {

constexpr log::Logger kLog{"kalvex_imza_devod::commands::bulk"};

}  // namespace

pin_gate::PinGate WorkerGateReader::read_gate() {
  const auto reading = worker_.pin_flags(thumbprint_);
  if (!reading) {
    kLog.warn("bulk defensive PIN re-read failed, treating as Ok: {}",
              pkcs11::display(reading.error()));
    return pin_gate::PinGate::Ok;
  }
  return pin_gate::from_token_flags(reading->flags);
}

}  // namespace kalvex::commands::bulk
