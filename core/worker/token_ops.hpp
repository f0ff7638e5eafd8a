#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "base/bytes.hpp"
#include "base/secret_buffer.hpp"
#include "core/pkcs11/error.hpp"
#include "core/worker/held_session.hpp"
#include "core/worker/listing.hpp"

namespace kalvex::worker {

// The token operations the worker thread performs. The real ones start
// listing children, sign-worker runs and held sessions and load modules for
// the PIN flags;
// tests wrap them to count what the thread starts.
struct TokenOps {
  std::function<CertListing()> list;
  std::function<pkcs11::Result<Bytes>(const std::filesystem::path& module, ByteView hash,
                                      ByteView ckaid, const SecretBuffer& pin)>
      sign;
  std::function<pkcs11::Result<void>(const std::filesystem::path& module, const SecretBuffer& pin)>
      verify_pin;
  std::function<pkcs11::Result<std::uint64_t>(const CertRoute& route)> read_pin_flags;
  std::function<pkcs11::Result<HeldSession>(const std::filesystem::path& module, ByteView ckaid,
                                            const SecretBuffer& pin)>
      begin_session;

  static TokenOps real();
};

}  // namespace kalvex::worker
