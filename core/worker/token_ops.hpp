#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "base/bytes.hpp"
#include "base/secret_buffer.hpp"
#include "core/pkcs11/error.hpp"
#include "core/worker/listing.hpp"

namespace kalvex::worker {

// The token operations the worker thread performs. The real ones start
// listing children and sign-worker runs and load modules for the PIN flags;
// tests wrap them to count what the thread starts.
struct TokenOps {
  std::function<CertListing()> list;
  std::function<pkcs11::Result<Bytes>(const std::filesystem::path& module, ByteView hash,
                                      ByteView ckaid, const SecretBuffer& pin)>
      sign;
  std::function<pkcs11::Result<void>(const std::filesystem::path& module, const SecretBuffer& pin)>
      verify_pin;
  std::function<pkcs11::Result<std::uint64_t>(const CertRoute& route)> read_pin_flags;

  static TokenOps real();
};

}  // namespace kalvex::worker
