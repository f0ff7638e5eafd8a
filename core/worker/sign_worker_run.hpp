#pragma once

#include <chrono>
#include <filesystem>

#include "base/bytes.hpp"
#include "base/secret_buffer.hpp"
#include "core/pkcs11/error.hpp"

namespace kalvex::worker {

// How long a run may take once the PIN is written; the child is killed then.
inline constexpr std::chrono::seconds kSignWorkerLimit{60};

// One run of the sign-worker for a signature: the module, the 32-byte hash,
// the key's CKA_ID (possibly empty) and the PIN, which reaches the child only
// on its standard input. Gives the raw signature bytes.
pkcs11::Result<Bytes> spawn_sign_worker(const std::filesystem::path& module, ByteView hash,
                                        ByteView ckaid, const SecretBuffer& pin,
                                        std::chrono::seconds limit = kSignWorkerLimit);

// One run in the check-only mode: logs in with the PIN and out again.
pkcs11::Result<void> spawn_verify_worker(const std::filesystem::path& module,
                                         const SecretBuffer& pin,
                                         std::chrono::seconds limit = kSignWorkerLimit);

}  // namespace kalvex::worker
