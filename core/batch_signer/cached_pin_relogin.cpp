#include "core/batch_signer/cached_pin_relogin.hpp"

namespace kalvex::batch_signer {

pkcs11::Result<void> CachedPinRelogin::begin(SecretBuffer pin) {
  pin_.reset();  // the old buffer zeroes itself here, before the new one is stored
  pin_.emplace(std::move(pin));
  return {};
}

pkcs11::Result<Bytes> CachedPinRelogin::sign(const worker::Hash& hash) {
  if (!pin_) return std::unexpected(pkcs11::PkcsError::of(pkcs11::PkcsErrorKind::PinRequired));
  return worker_.sign(certificate_, hash, SecretBuffer(pin_->bytes()));
}

void CachedPinRelogin::end() { pin_.reset(); }

}  // namespace kalvex::batch_signer
